// Every kind of control that takes the keyboard shows it with a ring that can be seen: at least
// two pixels wide all round, and 3:1 or more against the colours on both sides of it, in the
// light theme and the dark one. Measured from the window's own pixels, the control focused as Tab
// focuses it against the same window with the focus elsewhere.
#include "tests/app/support/WindowTestSupport.h"

#include "app/appearance/Theme.h"
#include "app/appearance/WindowPreferences.h"
#include "app/window/DevicePickerLayer.h"
#include "app/window/DocumentContentView.h"
#include "app/window/PlotArea.h"
#include "app/window/PlotPaneView.h"
#include "settings/CaptureResultPane.h"
#include "settings/LogSidebar.h"
#include "settings/RPCSliderControlRow.h"
#include "settings/RpcRow.h"
#include "settings/SettingsWidgets.h"
#include "settings/SteppableRPCField.h"
#include "sidebar/DevicePicker.h"
#include "sidebar/PlotSettingsWindow.h"
#include "sidebar/StreamRows.h"
#include "sidebar/StreamSidebar.h"
#include "tests/support/SteppedAnimationDriver.h"
#include "widgets/GraphControls.h"
#include "widgets/SegmentButton.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

double luminance(QRgb colour) {
    const auto channel = [](int value) {
        const double v = value / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(colour)) + 0.7152 * channel(qGreen(colour)) +
           0.0722 * channel(qBlue(colour));
}

double contrast(QRgb a, QRgb b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The ring on one side of a control, read along the line through the middle of that side from
// a few pixels outside the control to its middle: the widest run of pixels the focus changed
// (1.5:1 or more against the same pixel unfocused) that keep one colour; how wide it is, and its
// weakest contrast against the pixel just outside it and the pixel just inside it.
struct SideRing {
    int width = 0;
    double againstOutside = 0;
    double againstInside = 0;
    // The outermost pixel the focus changed against the pixel just outside it: a thin line the
    // focus draws round the ring (a recoloured outline) is what the eye finds first, and must
    // stand out as well.
    double outermostAgainstOutside = 100;
    // Against the surface just outside the control: a ring in the
    // surface's own colour, parted from it only by a thin line, reads as a gap beside that line.
    double againstSurface = 0;
};

constexpr int margin = 6; // pixels of the window grabbed around the control

SideRing readSide(const QImage& focused, const QImage& unfocused, QPoint from, QPoint step,
                  int length) {
    const auto at = [&](const QImage& image, int i) {
        const QPoint p = from + step * i;
        return image.valid(p) ? image.pixel(p) : QRgb(0);
    };
    const auto changed = [&](int i) { return contrast(at(focused, i), at(unfocused, i)) >= 1.5; };
    // Each run of changed pixels of one colour; the ring is the widest (the focus may also
    // recolour a control's own outline beside it).
    SideRing best;
    // Recoloured, even at a like lightness (a grey outline turned blue), and not just
    // turned into what lies outside it (an outline the ring takes the place of).
    const auto apart = [](QRgb a, QRgb b) {
        return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                         std::abs(qBlue(a) - qBlue(b))}) > 32;
    };
    int outermost = 1;
    while (outermost < length && !(apart(at(focused, outermost), at(unfocused, outermost)) &&
                                   apart(at(focused, outermost), at(focused, outermost - 1))))
        ++outermost;
    for (int start = 1; start < length; ++start) {
        if (!changed(start))
            continue;
        const QRgb colour = at(focused, start);
        int end = start;
        while (end + 1 < length && changed(end + 1) &&
               contrast(at(focused, end + 1), colour) < 1.25)
            ++end;
        // The ring's colour may go on past the pixels it changed (over an outline of the same
        // colour): what is around it starts where the colour ends.
        int outer = start, inner = end;
        while (outer - 1 > 0 && contrast(at(focused, outer - 1), colour) < 1.25)
            --outer;
        while (inner + 1 < length && contrast(at(focused, inner + 1), colour) < 1.25)
            ++inner;
        SideRing ring;
        ring.width = end - start + 1;
        ring.againstOutside = ring.againstInside = ring.againstSurface = 100;
        for (int i = start; i <= end; ++i) {
            ring.againstOutside =
                std::min(ring.againstOutside, contrast(at(focused, i), at(focused, outer - 1)));
            ring.againstInside =
                std::min(ring.againstInside, contrast(at(focused, i), at(focused, inner + 1)));
            ring.againstSurface =
                std::min(ring.againstSurface, contrast(at(focused, i), at(focused, margin - 1)));
        }
        if (ring.width > best.width)
            best = ring;
        start = end;
    }
    if (outermost < length)
        best.outermostAgainstOutside = contrast(at(focused, outermost), at(focused, outermost - 1));
    return best;
}

// One kind of control: how to find it, the part of it the ring goes round (its whole rectangle
// unless given) and where the focus goes to leave it.
struct Kind {
    const char* name;
    std::function<QWidget*()> control;
    std::function<QWidget*()> elsewhere;
    std::function<QRect(QWidget*)> ringedPart = {};
};

class FocusRingsTest : public WindowTest {
protected:
    RealWindowParts parts;
    SteppedAnimationDriver animations;

    void settle() {
        for (int i = 0; i < 4; ++i) {
            scheduler.runPending();
            QCoreApplication::processEvents();
            animations.step(200);
        }
        QCoreApplication::processEvents();
    }
    void activate(QWidget* window) {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        settle();
    }

    // The window's pixels around the ringed part, as shown with the focus where it is now.
    static QImage around(QWidget* window, const QRect& part) {
        return window->grab(part.adjusted(-margin, -margin, margin, margin))
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }

    void measure(const Kind& kind) {
        SCOPED_TRACE(kind.name);
        QWidget* control = kind.control();
        ASSERT_TRUE(control);
        QWidget* window = control->window();
        // As a key gives it (Tab, or a shortcut such as Ctrl+F): the window then shows the focus.
        control->setFocus(Qt::ShortcutFocusReason);
        settle();
        ASSERT_TRUE(control->hasFocus());
        ASSERT_TRUE(control->isVisible());
        const QRect local = kind.ringedPart ? kind.ringedPart(control) : control->rect();
        const QRect part(control->mapTo(window, local.topLeft()), local.size());
        const QImage focused = around(window, part);
        QWidget* other = kind.elsewhere();
        ASSERT_TRUE(other && other != control);
        other->setFocus(Qt::ShortcutFocusReason);
        settle();
        ASSERT_FALSE(control->hasFocus());
        const QImage unfocused = around(window, part);
        ASSERT_EQ(focused.size(), unfocused.size());
        const QRect inImage(QPoint(margin, margin), part.size());
        const QPoint middle = inImage.center();
        // The ring lies just inside the control's edge: read from outside it to 6 pixels in.
        const int across = margin + 6;
        const struct {
            const char* side;
            QPoint from, step;
        } sides[] = {
            {"left", {inImage.left() - margin, middle.y()}, {1, 0}},
            {"right", {inImage.right() + margin, middle.y()}, {-1, 0}},
            {"top", {middle.x(), inImage.top() - margin}, {0, 1}},
            {"bottom", {middle.x(), inImage.bottom() + margin}, {0, -1}},
        };
        for (const auto& side : sides) {
            SCOPED_TRACE(side.side);
            const SideRing ring = readSide(focused, unfocused, side.from, side.step, across);
            EXPECT_GE(ring.width, 2);
            EXPECT_GE(ring.againstOutside, 3.0);
            EXPECT_GE(ring.againstInside, 3.0);
            EXPECT_GE(ring.outermostAgainstOutside, 3.0);
            EXPECT_GE(ring.againstSurface, 3.0);
        }
    }

    void setTheme(const char* theme) {
        UserDefaults::shared().setValue(WindowPreferences::theme, QString::fromLatin1(theme));
        QCoreApplication::processEvents();
    }
};

// A check box rings its label: the part right of its box.
QRect checkBoxRing(QWidget* control) {
    auto* box = static_cast<QCheckBox*>(control);
    QStyleOptionButton option;
    option.initFrom(box);
    option.text = box->text();
    const QRect label = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
    return label.adjusted(-3, 0, 0, 0).intersected(box->rect());
}

RpcRow* rowOf(QWidget* window, const QString& name) {
    for (RpcRow* row : window->findChildren<RpcRow*>())
        if (row->rpc().name == name)
            return row;
    return nullptr;
}

} // namespace

// The document window's fields, buttons, switches, rows and lists, the rails of a plot and a
// capture, a slider's fields, the log pane, the value fields greyed once the device is gone, a
// saved log's scrubber, the device picker and the settings sheet.
TEST_F(FocusRingsTest, FocusRingsStandOutInBothThemes) {
    Theme::shared().install(); // the application's own style
    for (const char* theme : {"light", "dark"}) {
        SCOPED_TRACE(theme);
        setTheme(theme);

        DocumentWindow* w = openNew();
        w->resize(1500, 980);
        w->setShowingDevicePicker(false);
        const RpcInfo gain = makeSetting("/", "gain", "f32", 1.5);
        const RpcInfo capture = makeSetting("/", "waveform.capture", "capture");
        w->bridge().handleMetadataDevices(
            MetadataEvent{{oneColumnDevice({gain, makeSetting("/", "enabled", "bool"), capture})}});
        for (int i = 0; i < 3; ++i)
            w->bridge().handleLogMessage(
                VyrLogMessageEvent{QStringLiteral("/"), double(i), QStringLiteral("started")});
        if (w->rpcSliders().empty()) // the device's board may have brought it back
            w->toggleRPCSlider(gain);
        w->openCaptureView(capture);
        activate(w);
        auto* sidebar = w->findChild<StreamSidebar*>();
        auto* slider = w->findChild<RPCSliderControlRow*>();
        auto* pane = w->findChild<PlotPaneView*>();
        auto* capturePane = w->findChild<CaptureResultPane*>();
        ASSERT_TRUE(sidebar && slider && pane && capturePane);
        // The rails show while the pointer is over them; it rests there for both pictures.
        pane->rail().setHovering(true);
        capturePane->rail()->setHovering(true);
        const auto search = [sidebar]() -> QWidget* { return sidebar->searchField(); };
        const auto field = [w]() -> QWidget* {
            return rowOf(w, QStringLiteral("gain"))->valueField();
        };
        const std::vector<Kind> live{
            {"search field", search, field},
            {"setting field", field, search},
            {"setting name", [w] { return rowOf(w, QStringLiteral("gain"))->nameLabel(); }, search},
            {"setting switch", [w] { return rowOf(w, QStringLiteral("enabled"))->controlButton(); },
             search},
            {"setting button",
             [w] { return rowOf(w, QStringLiteral("waveform.capture"))->controlButton(); }, search},
            {"stream row", [w] { return w->findChild<StreamHeaderRow*>(); }, search},
            {"column row",
             [sidebar] {
                 return sidebar->columnRow({QStringLiteral("/"), 1, 0});
             },
             search},
            {"slider value field", [slider] { return slider->valueField(); }, search},
            {"slider bound field", [slider] { return slider->minimumField(); }, search},
            {"slider remove", [slider] { return slider->removeButton(); }, search},
            {"plot rail", [pane] { return pane->railStop(); }, search},
            {"capture trigger", [capturePane] { return capturePane->triggerButton(); }, search},
            {"capture auto", [capturePane] { return capturePane->autoButton(); }, search},
            {"capture move", [capturePane] { return capturePane->gripButton(); }, search},
            {"capture close", [capturePane] { return capturePane->closeButton(); }, search},
        };
        for (const Kind& kind : live)
            measure(kind);

        // The log pane, shown over the plots' right-hand side.
        UserDefaults::shared().setValue(WindowPreferences::showLogPanel, true);
        settle();
        auto* logPane = w->findChild<LogSidebar*>();
        ASSERT_TRUE(logPane);
        const std::vector<Kind> logKinds{
            {"log clear", [logPane] { return logPane->clearButton(); }, search},
            {"log list", [logPane] { return logPane->list(); }, search,
             [logPane](QWidget*) {
                 QListView* list = logPane->list();
                 const QRect row = list->visualRect(list->currentIndex());
                 return QRect(list->viewport()->mapTo(list, row.topLeft()), row.size());
             }},
        };
        for (const Kind& kind : logKinds)
            measure(kind);
        UserDefaults::shared().setValue(WindowPreferences::showLogPanel, false);

        // The device gone: the greyed value fields that keep the keyboard, or that Tab passes
        // through, show it as every other stop does.
        w->bridge().handleStatusEvent(StatusEvent{"disconnected", "disconnected"});
        settle();
        ASSERT_TRUE(static_cast<QLineEdit*>(field())->isReadOnly());
        ASSERT_TRUE(slider->valueField()->isReadOnly());
        const std::vector<Kind> greyed{
            {"greyed setting field", field, search},
            {"greyed slider value field", [slider] { return slider->valueField(); }, search},
        };
        for (const Kind& kind : greyed)
            measure(kind);

        // The settings sheet.
        w->setShowingPlotSettings(true);
        settle();
        auto* sheet = w->findChild<PlotSettingsWindow*>();
        ASSERT_TRUE(sheet);
        activate(sheet);
        const auto done = [sheet]() -> QWidget* {
            for (QPushButton* button : sheet->findChildren<QPushButton*>())
                if (button->text() == QStringLiteral("Done"))
                    return button;
            return nullptr;
        };
        const auto number = [sheet]() -> QWidget* { return sheet->defaultWindowField(); };
        const std::vector<Kind> settings{
            {"segmented choice", [sheet] { return sheet->themeGroup()->checkedButton(); }, number},
            {"check box", [sheet] { return sheet->fpcsToggle(); }, number, checkBoxRing},
            {"number field", number, done},
            {"setting slider", [sheet] { return sheet->resolutionSlider(); }, number},
            {"push button", done, number},
        };
        for (const Kind& kind : settings) {
            // Shown where the sheet scrolls to.
            if (QWidget* control = kind.control())
                if (auto* scroll = sheet->findChild<QScrollArea*>())
                    scroll->ensureWidgetVisible(control, 0, 40);
            measure(kind);
        }
        sheet->close();
        closeWindows();

        // A saved log's playback scrubber.
        DocumentWindow* saved = openSaved(QByteArray("log"), QStringLiteral("run.vyr"));
        saved->resize(1100, 760);
        activate(saved);
        saved->bridge().handlePlaybackEvent(PlaybackEvent{0, 600, 600, std::nullopt, std::nullopt});
        saved->bridge().handleMetadataDevices(MetadataEvent{{oneColumnDevice()}});
        settle();
        auto* savedSearch = saved->findChild<StreamSidebar*>();
        ASSERT_TRUE(savedSearch);
        measure({"scrubber", [saved] { return saved->content().plotArea().findChild<QSlider*>(); },
                 [savedSearch] { return savedSearch->searchField(); }});
        closeWindows();

        // The device picker of a new window.
        DocumentWindow* fresh = openNew();
        fresh->resize(1100, 760);
        fresh->bridge().handleDeviceList(DeviceListEvent{{AvailableDevice{
            QStringLiteral("sim://demo"), QStringLiteral("Demo"), QStringLiteral("sim"), {}, {}}}});
        activate(fresh);
        auto* picker = qobject_cast<DevicePicker*>(fresh->content().pickerLayer().card());
        ASSERT_TRUE(picker);
        const auto list = [picker]() -> QWidget* { return picker->findChild<QScrollArea*>(); };
        const auto cancel = [picker]() -> QWidget* { return picker->cancelButton(); };
        const std::vector<Kind> pickerKinds{
            {"picker list", list, cancel},
            {"picker default button", [picker] { return picker->connectButton(); }, list},
            {"picker button", cancel, list},
            {"picker tool button", [picker] { return picker->addButton(); }, list},
            {"picker check box", [picker] { return picker->logToggle(); }, list, checkBoxRing},
        };
        for (const Kind& kind : pickerKinds)
            measure(kind);
        closeWindows();
    }
    setTheme("system");
}
