#include "app/plotarea/PlaybackScrubber.h"

#include "app/appearance/CorvaneStyle.h"
#include "session/BridgeClient.h"
#include "widgets/PaletteFollower.h"
#include "widgets/SymbolIcons.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProxyStyle>
#include <QSlider>

#include <algorithm>
#include <cmath>

namespace {

// A click on the track moves the handle there and keeps dragging from that point, as the
// platform's sliders do, instead of stepping a page towards the click.
class SeekOnClickStyle final : public QProxyStyle {
public:
    SeekOnClickStyle() : QProxyStyle(new CorvaneStyle) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == QStyle::SH_Slider_AbsoluteSetButtons)
            return Qt::LeftButton;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

PlaybackScrubber::PlaybackScrubber(BridgeClient& bridge, QWidget* parent)
    : QWidget(parent), bridge_(bridge) {
    setToolTip(QStringLiteral("Scrub through the loaded log"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(8);
    auto* icon = new QLabel(this);
    followPalette(icon, [icon] {
        QColor dim = icon->palette().color(QPalette::WindowText);
        dim.setAlphaF(0.6f);
        icon->setPixmap(
            SymbolIcons::pixmap("backward.end"_symbol, 14, dim, icon->devicePixelRatioF()));
    });
    row->addWidget(icon);
    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setAccessibleName(QStringLiteral("Playback position"));
    slider_->setRange(0, steps);
    auto* style = new SeekOnClickStyle;
    style->setParent(slider_);
    slider_->setStyle(style);
    row->addWidget(slider_, 1);
    connect(slider_, &QSlider::valueChanged, this, [this](int step) {
        if (updating_ || !live_)
            return;
        const auto [lower, upper] = bridge_.playbackSliderRange();
        bridge_.setPlaybackPosition(positionFor(step, lower, upper));
    });
    connect(&bridge_, &BridgeClient::stateChanged, this, &PlaybackScrubber::refresh);
    refresh();
}

double PlaybackScrubber::positionFor(int step, double lower, double upper) {
    return lower + (upper - lower) * double(step) / steps;
}

int PlaybackScrubber::stepsFor(double seconds, double lower, double upper) {
    if (!(upper > lower) || !(seconds > 0))
        return 1;
    return int(std::clamp(std::round(seconds / (upper - lower) * steps), 1.0, double(steps)));
}

int PlaybackScrubber::stepFor(double position, double lower, double upper) {
    if (!(upper > lower) || !std::isfinite(position))
        return 0;
    return int(std::lround(std::clamp((position - lower) / (upper - lower), 0.0, 1.0) * steps));
}

void PlaybackScrubber::refresh() {
    live_ = bridge_.playbackEnd() - bridge_.playbackStart() > bridge_.maximumWindowSeconds();
    updating_ = true;
    slider_->setEnabled(live_);
    if (live_) {
        const auto [lower, upper] = bridge_.playbackSliderRange();
        // The keys and the wheel seek by what the plots show: an arrow by a tenth of the
        // longest pane window, Page Up and Page Down by the whole of it.
        const double window = bridge_.maximumWindowSeconds();
        slider_->setSingleStep(stepsFor(window / 10, lower, upper));
        slider_->setPageStep(stepsFor(window, lower, upper));
        if (!slider_->isSliderDown())
            slider_->setValue(stepFor(bridge_.playbackPosition(), lower, upper));
    } else {
        slider_->setValue(0);
    }
    updating_ = false;
}
