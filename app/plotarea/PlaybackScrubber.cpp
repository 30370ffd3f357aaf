#include "app/plotarea/PlaybackScrubber.h"

#include "app/appearance/CorvaneStyle.h"
#include "session/BridgeClient.h"
#include "widgets/PaletteFollower.h"
#include "widgets/SlideOverCover.h"
#include "widgets/StatusFormatters.h"
#include "widgets/SymbolIcons.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProxyStyle>
#include <QSlider>

#include <algorithm>
#include <cmath>
#include <mutex>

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

// The scrubber as a screen reader hears it: the playback time it stands at, written as the
// status bar writes times ("1:59"), with the seconds from the log's start as its value, instead
// of the slider's steps (0 ... 100000). Read from the slider's step, which is new when the slider
// announces a change, before the session has moved.
class AccessibleScrubber final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    AccessibleScrubber(QSlider* slider, PlaybackScrubber* scrubber)
        : QAccessibleWidget(slider, QAccessible::Slider), scrubber_(scrubber) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return formatPlaybackTime(currentValue().toDouble());
        return QAccessibleWidget::text(t);
    }

    QVariant currentValue() const override { return secondsAt(slider()->value()); }
    // Seeking is the keys' and the pointer's.
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return secondsAt(slider()->maximum()); }
    QVariant minimumValue() const override { return secondsAt(slider()->minimum()); }
    QVariant minimumStepSize() const override {
        return secondsAt(slider()->minimum() + slider()->singleStep()) -
               secondsAt(slider()->minimum());
    }

private:
    QSlider* slider() const { return static_cast<QSlider*>(widget()); }
    double secondsAt(int step) const { return scrubber_ ? scrubber_->secondsIntoLog(step) : 0; }

    QPointer<PlaybackScrubber> scrubber_;
};

QAccessibleInterface* accessibleScrubberFactory(const QString&, QObject* object) {
    auto* slider = qobject_cast<QSlider*>(object);
    auto* scrubber = slider ? qobject_cast<PlaybackScrubber*>(slider->parent()) : nullptr;
    if (scrubber && scrubber->slider() == slider)
        return new AccessibleScrubber(slider, scrubber);
    return nullptr;
}

} // namespace

PlaybackScrubber::PlaybackScrubber(BridgeClient& bridge, QWidget* parent)
    : QWidget(parent), bridge_(bridge) {
    static std::once_flag factoryInstalled;
    std::call_once(factoryInstalled,
                   [] { QAccessible::installFactory(accessibleScrubberFactory); });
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
    // The slider ends left of the log pane, which slides over the plot area's right-hand side.
    SlideOverCover::keepLayoutClear(this);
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

double PlaybackScrubber::secondsIntoLog(int step) const {
    if (!live_)
        return 0;
    const auto [lower, upper] = bridge_.playbackSliderRange();
    return positionFor(step, lower, upper) - bridge_.playbackStart();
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
