// The symbols a window shows are drawn ones: no control, badge, menu or rail of a window built
// with the application's real parts falls back to the placeholder square, in any of the states
// walked here.
#include "tests/app/support/WindowTestSupport.h"

#include "app/window/DevicePickerLayer.h"
#include "app/window/DocumentContentView.h"
#include "app/window/PlotArea.h"
#include "app/window/PlotPaneView.h"
#include "app/window/PopoutWindows.h"
#include "app/window/WindowToolbar.h"
#include "settings/RpcRow.h"
#include "sidebar/DevicePicker.h"
#include "sidebar/DevicePickerRows.h"
#include "sidebar/StreamRows.h"
#include "tests/support/LogProgress.h"
#include "tests/support/SteppedAnimationDriver.h"
#include "widgets/GraphControls.h"

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

// Collects the warnings of symbols drawn as the placeholder while it lives.
class PlaceholderWarnings {
public:
    PlaceholderWarnings() {
        names_ = &names;
        previous_ = qInstallMessageHandler(&PlaceholderWarnings::handle);
    }
    ~PlaceholderWarnings() {
        qInstallMessageHandler(previous_);
        names_ = nullptr;
    }
    PlaceholderWarnings(const PlaceholderWarnings&) = delete;
    PlaceholderWarnings& operator=(const PlaceholderWarnings&) = delete;

    QStringList names;

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (type == QtWarningMsg && text.startsWith(QStringLiteral("No symbol is drawn for"))) {
            if (names_ && !names_->contains(text))
                names_->append(text);
            return;
        }
        if (previous_)
            previous_(type, context, text);
    }

    static inline QStringList* names_ = nullptr;
    static inline QtMessageHandler previous_ = nullptr;
};

// A device with a stream of one column and settings of each kind of control.
DeviceInfo richDevice() {
    return oneColumnDevice({makeSetting("/", "gain", "f32", 1.5),
                            makeSetting("/", "enabled", "bool"), makeSetting("/", "reset", "unit"),
                            makeSetting("/", "data.capture", "capture")});
}

class WindowSymbolsTest : public WindowTest {
protected:
    RealWindowParts parts;

    // Paints the window and every pop-out it has, as the screen would show them.
    static void paintEverything() {
        QCoreApplication::processEvents();
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible())
                top->grab();
    }
    // Paints a menu's items with their icons.
    static void paintMenu(QMenu* menu) {
        ASSERT_TRUE(menu);
        ASSERT_FALSE(menu->actions().isEmpty());
        menu->grab();
        for (QAction* action : menu->actions())
            if (!action->icon().isNull())
                action->icon().pixmap(16, 16);
    }
};

} // namespace

TEST_F(WindowSymbolsTest, EverySymbolShownIsDrawn) {
    const PlaceholderWarnings placeholders;
    SteppedAnimationDriver animations; // rails fade in on virtual time

    // The picker: a remembered URL (edited, too) and a device found.
    DocumentWindow* w = openNew();
    w->resize(1100, 760);
    w->bridge().addRememberedDeviceURL(QStringLiteral("tcp://10.0.0.7:5555"));
    w->bridge().handleDeviceList(DeviceListEvent{{AvailableDevice{
        QStringLiteral("sim://demo"), QStringLiteral("Demo"), QStringLiteral("sim"), {}, {}}}});
    scheduler.runPending();
    paintEverything();
    auto* picker = qobject_cast<DevicePicker*>(w->content().pickerLayer().card());
    ASSERT_TRUE(picker);
    DevicePickerRow* remembered = picker->rowFor(QStringLiteral("tcp://10.0.0.7:5555"));
    ASSERT_TRUE(remembered);
    QTest::mouseClick(remembered->editButton(), Qt::LeftButton);
    scheduler.runPending();
    paintEverything();

    // Connected and streaming: the stream and settings columns, a slider, a capture, the log
    // pane, two plots with their rails shown, logging, then paused.
    w->setShowingDevicePicker(false);
    const DeviceInfo device = richDevice();
    w->bridge().handleMetadataDevices(MetadataEvent{{device}});
    w->bridge().handleStatusEvent(StatusEvent{QStringLiteral("streaming"), {}});
    w->bridge().addPlotPane();
    scheduler.runPending();
    w->toggleRPCSlider(device.rpcs[0]);
    w->openCaptureView(device.rpcs[3]);
    QAction* log = w->windowToolbar().logAction();
    ASSERT_TRUE(log);
    log->trigger();
    w->setDataLoggingEnabled(true);
    w->bridge().handleLogProgressEvent(logProgress(1, 14));
    scheduler.runPending();
    const std::vector<PlotPaneSelection> panes = w->bridge().plotPanes();
    ASSERT_EQ(panes.size(), 2u);
    for (const PlotPaneSelection& pane : panes) {
        PlotPaneView* view = w->content().plotArea().stack().paneView(pane.id);
        ASSERT_TRUE(view);
        paintMenu(view->grip()->menu());
    }
    // Every rail (the plots' and the capture's) as the pointer over it shows it.
    const QList<FadingGraphControlPane*> rails = w->findChildren<FadingGraphControlPane*>();
    ASSERT_GE(rails.size(), 3);
    for (FadingGraphControlPane* rail : rails)
        rail->setHovering(true);
    animations.step(1000);
    paintEverything();
    // A collapsed stream, and a setting made a favourite.
    StreamHeaderRow* stream = nullptr;
    for (StreamHeaderRow* section : w->findChildren<StreamHeaderRow*>())
        if (section->isVisible())
            stream = section;
    ASSERT_TRUE(stream);
    QTest::mouseClick(stream->disclosureButton(), Qt::LeftButton);
    scheduler.runPending();
    paintEverything();
    w->windowToolbar().pauseAction()->trigger();
    scheduler.runPending();
    paintEverything();
    const QList<RpcRow*> rows = w->findChildren<RpcRow*>();
    ASSERT_FALSE(rows.isEmpty());
    for (RpcRow* row : rows) {
        const std::unique_ptr<QMenu> menu(row->makeContextMenu(nullptr));
        paintMenu(menu.get());
    }
    {
        const std::unique_ptr<QMenu> menu(rows.front()->makeContextMenu(nullptr));
        QAction* favorite = nullptr;
        for (QAction* action : menu->actions())
            if (action->text() == QStringLiteral("Favorite"))
                favorite = action;
        ASSERT_TRUE(favorite);
        favorite->trigger();
        scheduler.runPending();
    }
    for (RpcRow* row : w->findChildren<RpcRow*>()) {
        const std::unique_ptr<QMenu> menu(row->makeContextMenu(nullptr));
        paintMenu(menu.get());
    }

    // Pop-outs: a plot and a slider in windows of their own.
    w->popOutPlot(panes.front().id);
    w->popOutSlider(device.rpcs[0]);
    scheduler.runPending();
    paintEverything();

    // A saved log's window: inspecting, with its playback scrubber.
    DocumentWindow* saved = openSaved(QByteArray("log"), QStringLiteral("run.vyr"));
    saved->resize(1100, 760);
    saved->bridge().handleMetadataDevices(MetadataEvent{{richDevice()}});
    scheduler.runPending();
    paintEverything();

    EXPECT_EQ(placeholders.names, QStringList{});
}
