// The main tasks of a window done with the keyboard alone, through the application's real parts:
// plotting a column from the stream list, using a setting's switch and buttons, seeking in a
// saved log, reading the log pane.
#include "tests/app/support/WindowTestSupport.h"

#include "app/appearance/WindowPreferences.h"
#include "app/plotarea/PlotCanvasFrameHost.h"
#include "app/window/DocumentContentView.h"
#include "app/window/PlotArea.h"
#include "app/window/PlotPaneView.h"
#include "app/window/WindowToolbar.h"
#include "app/window/PopoutWindows.h"
#include "core/UserDefaults.h"
#include "plot/PlotCanvas.h"
#include "settings/CaptureResultPane.h"
#include "settings/LogSidebar.h"
#include "settings/RPCSliderControlRow.h"
#include "settings/RpcRow.h"
#include "settings/SteppableRPCField.h"
#include "sidebar/PlotSettingsWindow.h"
#include "sidebar/PreferenceListRows.h"
#include "sidebar/PreferenceRules.h"
#include "sidebar/StreamRows.h"
#include "sidebar/StreamSidebar.h"
#include "tests/support/ScreenReader.h"
#include "widgets/GraphControls.h"
#include "widgets/SegmentButton.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <map>

namespace {

ColumnInfo column(int index, const char* name) {
    return ColumnInfo{{QStringLiteral("/"), 1, index},
                      QString::fromLatin1(name),
                      {},
                      QStringLiteral("f32"),
                      {},
                      std::nullopt};
}

// A device with one stream of the columns x and y, and the given settings.
DeviceInfo deviceWithStream(std::vector<RpcInfo> rpcs = {}) {
    DeviceInfo device = makeDevice(QStringLiteral("/"), std::move(rpcs));
    StreamInfo stream;
    stream.streamId = 1;
    stream.name = QStringLiteral("Motion");
    stream.nColumns = 2;
    stream.columns = {column(0, "x"), column(1, "y")};
    device.streams.push_back(stream);
    return device;
}

bool paneHolds(const PlotPaneSelection& pane, int columnIndex) {
    return std::any_of(pane.columns.begin(), pane.columns.end(),
                       [&](const ColumnKey& key) { return key.columnIndex == columnIndex; });
}

class KeyboardTasksTest : public WindowTest {
protected:
    RealWindowParts parts;

    // A live window in front, connected to a device with a stream and the given settings.
    DocumentWindow* openConnected(std::vector<RpcInfo> rpcs = {}) {
        DocumentWindow* w = openNew();
        w->resize(1100, 760);
        w->setShowingDevicePicker(false);
        w->bridge().handleMetadataDevices(MetadataEvent{{deviceWithStream(std::move(rpcs))}});
        scheduler.runPending();
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        QCoreApplication::processEvents();
        return w;
    }

    // The key as the platform delivers it: to the window, which hands it to the focused widget.
    QWidget* press(QWidget* w, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(w->windowHandle(), key, modifiers);
        scheduler.runPending();
        QCoreApplication::processEvents();
        return QApplication::focusWidget();
    }

    static StreamSidebar* sidebarOf(DocumentWindow* w) { return w->findChild<StreamSidebar*>(); }

    // The window's settings sheet, opened and in front.
    PlotSettingsWindow* openSheet(DocumentWindow* w) {
        w->setShowingPlotSettings(true);
        scheduler.runPending();
        auto* sheet = w->findChild<PlotSettingsWindow*>();
        if (!sheet)
            return nullptr;
        sheet->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(sheet));
        QCoreApplication::processEvents();
        return sheet;
    }

    // A saved log's window in front, at this playback, with Tab brought to its live scrubber;
    // null where Tab does not reach one.
    QSlider* tabToScrubber(DocumentWindow* w, const PlaybackEvent& playback) {
        w->resize(1100, 760);
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        w->bridge().handlePlaybackEvent(playback);
        scheduler.runPending();
        QCoreApplication::processEvents();
        auto* scrubber = w->content().plotArea().findChild<QSlider*>();
        if (!scrubber || !scrubber->isEnabled())
            return nullptr;
        QWidget* focus = nullptr;
        for (int i = 0; i < 10 && focus != scrubber; ++i)
            focus = press(w, Qt::Key_Tab);
        return focus == scrubber ? scrubber : nullptr;
    }

    static StreamColumnRow* columnRowOf(DocumentWindow* w, int index) {
        return sidebarOf(w)->columnRow(ColumnKey{QStringLiteral("/"), 1, index});
    }

    // The menu a key opened, with its item of this text triggered.
    static bool chooseFromOpenMenu(const QString& text) {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return false;
        for (QAction* action : menu->actions())
            if (action->text() == text && action->isEnabled()) {
                action->trigger();
                menu->close();
                return true;
            }
        menu->close();
        return false;
    }
};

} // namespace

// Down in the search field goes into the stream list; Up and Down move between the stream and
// its columns, Left and Right close and open the stream, Up from the top goes back to the
// field, and Space on a column takes it out of the plot and puts it back, as a click does.
TEST_F(KeyboardTasksTest, StreamListIsWalkedAndUsedWithTheArrowKeys) {
    DocumentWindow* w = openConnected();
    StreamSidebar* sidebar = sidebarOf(w);
    ASSERT_TRUE(sidebar);
    sidebar->searchField()->setFocus(Qt::ShortcutFocusReason);
    auto* stream = w->findChild<StreamHeaderRow*>();
    ASSERT_TRUE(stream);
    const QString streamId = QStringLiteral("sim://test#/#stream-1");
    const auto isExpanded = [&] { return sidebar->expandedStreamIDs().count(streamId) > 0; };
    ASSERT_TRUE(isExpanded());
    StreamColumnRow* x = columnRowOf(w, 0);
    StreamColumnRow* y = columnRowOf(w, 1);
    ASSERT_TRUE(x && y);

    EXPECT_EQ(press(w, Qt::Key_Down), stream);
    EXPECT_EQ(press(w, Qt::Key_Down), x);
    EXPECT_EQ(press(w, Qt::Key_Down), y);
    EXPECT_EQ(press(w, Qt::Key_Down), y) << "the last row stays";
    EXPECT_EQ(press(w, Qt::Key_Left), stream) << "Left on a column goes to its stream";
    EXPECT_EQ(press(w, Qt::Key_Right), x) << "Right on an open stream goes to its first column";
    EXPECT_EQ(press(w, Qt::Key_Up), stream);
    EXPECT_EQ(press(w, Qt::Key_Up), sidebar->searchField());

    // The first plot holds both columns; Space on x takes x out and puts it back.
    ASSERT_EQ(w->bridge().plotPanes().size(), 1u);
    ASSERT_TRUE(paneHolds(w->bridge().plotPanes().front(), 0));
    press(w, Qt::Key_Down);
    ASSERT_EQ(press(w, Qt::Key_Down), x);
    press(w, Qt::Key_Space);
    EXPECT_FALSE(paneHolds(w->bridge().plotPanes().front(), 0));
    EXPECT_TRUE(paneHolds(w->bridge().plotPanes().front(), 1));
    press(w, Qt::Key_Return);
    EXPECT_TRUE(paneHolds(w->bridge().plotPanes().front(), 0));

    // Left on the stream closes it, Right opens it again.
    press(w, Qt::Key_Left);
    ASSERT_EQ(QApplication::focusWidget(), stream);
    press(w, Qt::Key_Left);
    EXPECT_FALSE(isExpanded());
    EXPECT_FALSE(sidebar->columnRow(ColumnKey{QStringLiteral("/"), 1, 0}));
    press(w, Qt::Key_Right);
    EXPECT_TRUE(isExpanded());
    EXPECT_EQ(QApplication::focusWidget(), stream);
}

// A row reached with the keys shows it: a ring around the row.
TEST_F(KeyboardTasksTest, StreamRowReachedByTheKeysShowsTheFocus) {
    DocumentWindow* w = openConnected();
    sidebarOf(w)->searchField()->setFocus(Qt::ShortcutFocusReason);
    StreamColumnRow* x = columnRowOf(w, 0);
    ASSERT_TRUE(x);
    const QImage resting = x->grab().toImage();
    press(w, Qt::Key_Down);
    ASSERT_EQ(press(w, Qt::Key_Down), x);
    EXPECT_NE(resting, x->grab().toImage());
}

// The Menu key and Shift+F10 on a column open its plot menu: "New Plot" there makes a plot of
// that column; on the stream, of all its columns.
TEST_F(KeyboardTasksTest, RowMenuKeysOpenThePlotMenu) {
    DocumentWindow* w = openConnected();
    sidebarOf(w)->searchField()->setFocus(Qt::ShortcutFocusReason);
    press(w, Qt::Key_Down);
    press(w, Qt::Key_Down);
    ASSERT_EQ(press(w, Qt::Key_Down), columnRowOf(w, 1));
    press(w, Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_TRUE(chooseFromOpenMenu(QStringLiteral("New Plot")));
    scheduler.runPending();
    ASSERT_EQ(w->bridge().plotPanes().size(), 2u);
    const PlotPaneSelection added = w->bridge().plotPanes().back();
    EXPECT_EQ(added.columns.size(), 1u);
    EXPECT_TRUE(paneHolds(added, 1));

    press(w, Qt::Key_Up);
    ASSERT_EQ(press(w, Qt::Key_Up), w->findChild<StreamHeaderRow*>());
    press(w, Qt::Key_Menu);
    ASSERT_TRUE(chooseFromOpenMenu(QStringLiteral("New Plot")));
    scheduler.runPending();
    ASSERT_EQ(w->bridge().plotPanes().size(), 3u);
    EXPECT_EQ(w->bridge().plotPanes().back().columns.size(), 2u);
}

// Tab from a row goes on as Tab from the search field does (to the first setting: its name,
// which adds the setting's slider); Shift-Tab goes back to the search field.
TEST_F(KeyboardTasksTest, TabFromAStreamRowGoesOnFromTheSearchField) {
    DocumentWindow* w = openConnected({makeSetting("/", "gain", "f32", 1.5)});
    StreamSidebar* sidebar = sidebarOf(w);
    RpcRow* gain = w->findChild<RpcRow*>();
    ASSERT_TRUE(gain && gain->valueField());
    sidebar->searchField()->setFocus(Qt::ShortcutFocusReason);
    press(w, Qt::Key_Down);
    ASSERT_EQ(press(w, Qt::Key_Down), columnRowOf(w, 0));
    EXPECT_EQ(press(w, Qt::Key_Tab), gain->nameLabel());

    sidebar->searchField()->setFocus(Qt::ShortcutFocusReason);
    press(w, Qt::Key_Down);
    ASSERT_EQ(press(w, Qt::Key_Down), columnRowOf(w, 0));
    EXPECT_EQ(press(w, Qt::Key_Tab, Qt::ShiftModifier), sidebar->searchField());
}

// Tab reaches every setting control the keyboard can use, in the order of the rows: the names
// that add a slider, fields, writable switches, action and capture buttons, then the plot pane;
// Space on a switch writes it, on a capture button triggers the capture; a read-only switch is
// passed by.
TEST_F(KeyboardTasksTest, TabReachesTheSwitchesAndButtonsOfSettings) {
    const RpcInfo capture = makeSetting("/", "waveform.capture", "capture");
    DocumentWindow* w =
        openConnected({makeSetting("/", "gain", "f32", 1.5), makeSetting("/", "fan", "bool"),
                       makeSetting("/", "locked", "bool", std::nullopt, true, false),
                       makeSetting("/", "calibrate", "unit"), capture});
    const auto control = [w](const QString& name) -> QWidget* {
        for (RpcRow* row : w->findChildren<RpcRow*>())
            if (row->rpc().name == name)
                return row->valueField() ? static_cast<QWidget*>(row->valueField())
                                         : row->controlButton();
        return nullptr;
    };
    for (const char* name : {"gain", "fan", "locked", "calibrate", "waveform.capture"})
        ASSERT_TRUE(control(QString::fromLatin1(name))) << name;
    QWidget* search = sidebarOf(w)->searchField();
    search->setFocus(Qt::ShortcutFocusReason);
    scheduler.runPending();
    QWidget* gainName = nullptr;
    for (RpcRow* row : w->findChildren<RpcRow*>())
        if (row->rpc().name == QStringLiteral("gain"))
            gainName = row->nameLabel();
    ASSERT_EQ(w->bridge().plotPanes().size(), 1u);
    PlotPaneView* pane = w->content().plotArea().stack().paneView(w->bridge().plotPanes()[0].id);
    ASSERT_TRUE(pane && pane->railStop());

    EXPECT_EQ(press(w, Qt::Key_Tab), gainName);
    EXPECT_EQ(press(w, Qt::Key_Tab), control("gain"));
    EXPECT_EQ(press(w, Qt::Key_Tab), control("fan"));
    EXPECT_EQ(press(w, Qt::Key_Tab), control("calibrate"));
    EXPECT_EQ(press(w, Qt::Key_Tab), control("waveform.capture"));
    EXPECT_EQ(press(w, Qt::Key_Tab), pane->railStop());
    QWidget* toolbar = w->findChild<WindowToolbar*>()->tabStop();
    ASSERT_TRUE(toolbar);
    EXPECT_EQ(press(w, Qt::Key_Tab), toolbar);
    EXPECT_EQ(press(w, Qt::Key_Tab), search);
    EXPECT_EQ(press(w, Qt::Key_Tab, Qt::ShiftModifier), toolbar);
    EXPECT_EQ(press(w, Qt::Key_Tab, Qt::ShiftModifier), pane->railStop());
    EXPECT_EQ(press(w, Qt::Key_Tab, Qt::ShiftModifier), control("waveform.capture"));
    EXPECT_EQ(press(w, Qt::Key_Tab, Qt::ShiftModifier), control("calibrate"));
    EXPECT_EQ(press(w, Qt::Key_Tab, Qt::ShiftModifier), control("fan"));

    RecordingRuntime& runtime = runtimeOf();
    runtime.rpcCalls.clear();
    press(w, Qt::Key_Space);
    EXPECT_EQ(runtime.rpcCalls, (std::vector<std::pair<QString, QString>>{
                                    {QStringLiteral("/"), QStringLiteral("fan")}}));
    EXPECT_TRUE(static_cast<QAbstractButton*>(control("fan"))->isChecked());

    press(w, Qt::Key_Tab);
    ASSERT_EQ(press(w, Qt::Key_Tab), control("waveform.capture"));
    press(w, Qt::Key_Space);
    EXPECT_EQ(w->activeCaptureRPCID(), std::optional<QString>(capture.id()));
}

// A capture is triggered and captured automatically with the keys alone, in the window's capture
// pane and in the capture's own window (which opens on Trigger): Tab reaches the rail's buttons,
// which show while one of them has the focus (each ringed when focused), Space and Return press
// them; the rail fades again when the focus leaves it.
TEST_F(KeyboardTasksTest, CaptureRailIsUsedWithTheKeys) {
    const RpcInfo capture = makeSetting("/", "waveform.capture", "capture");
    DocumentWindow* w = openConnected({capture});
    RecordingRuntime& runtime = runtimeOf();
    const std::pair<QString, QString> captureCall{QStringLiteral("/"),
                                                  QStringLiteral("waveform.capture")};
    QWidget* search = sidebarOf(w)->searchField();
    search->setFocus(Qt::ShortcutFocusReason);
    scheduler.runPending();
    QAbstractButton* captureButton = w->findChild<RpcRow*>()->controlButton();
    ASSERT_EQ(press(w, Qt::Key_Tab), captureButton);
    press(w, Qt::Key_Space);
    ASSERT_EQ(w->activeCaptureRPCID(), std::optional<QString>(capture.id()));
    auto* pane = w->findChild<CaptureResultPane*>();
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->rail()->contentOpacity(), 0.0);

    // In the window: after the setting's button and the plot pane above the capture, the
    // capture pane's Trigger, Auto, Window, Move Capture and Close.
    runtime.rpcCalls.clear();
    const QImage unfocused = pane->triggerButton()->grab().toImage();
    PlotPaneView* plot = w->content().plotArea().stack().paneView(w->bridge().plotPanes()[0].id);
    ASSERT_TRUE(plot);
    ASSERT_EQ(press(w, Qt::Key_Tab), plot->railStop());
    ASSERT_EQ(press(w, Qt::Key_Tab), pane->triggerButton());
    EXPECT_EQ(pane->rail()->contentOpacity(), 1.0);
    EXPECT_NE(pane->triggerButton()->grab().toImage(), unfocused);
    press(w, Qt::Key_Space);
    EXPECT_EQ(runtime.rpcCalls, (std::vector<std::pair<QString, QString>>{captureCall}));
    ASSERT_EQ(press(w, Qt::Key_Tab), pane->autoButton());
    EXPECT_EQ(pane->triggerButton()->grab().toImage(), unfocused);
    press(w, Qt::Key_Return);
    EXPECT_TRUE(w->captureAutoEnabled());
    press(w, Qt::Key_Space);
    EXPECT_FALSE(w->captureAutoEnabled());
    EXPECT_EQ(press(w, Qt::Key_Tab), pane->windowButton());
    EXPECT_EQ(press(w, Qt::Key_Tab), pane->gripButton());
    EXPECT_EQ(press(w, Qt::Key_Tab), pane->closeButton());
    QWidget* toolbar = w->findChild<WindowToolbar*>()->tabStop();
    ASSERT_TRUE(toolbar);
    EXPECT_EQ(press(w, Qt::Key_Tab), toolbar);
    EXPECT_EQ(pane->rail()->contentOpacity(), 0.0);
    EXPECT_EQ(press(w, Qt::Key_Tab), search);
    EXPECT_EQ(press(w, Qt::Key_Tab, Qt::ShiftModifier), toolbar);
    EXPECT_EQ(press(w, Qt::Key_Tab, Qt::ShiftModifier), pane->closeButton());
    EXPECT_EQ(pane->rail()->contentOpacity(), 1.0);

    // In the capture's window, where the pane is all there is.
    w->popOutCapture(capture);
    scheduler.runPending();
    // Held so that a key that closed the window stops the case instead of the next key calling
    // into it.
    const QPointer<QWidget> popout = w->popouts().capturePopout(capture.id());
    ASSERT_TRUE(popout);
    popout->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(popout));
    const QPointer<CaptureResultPane> popoutPane = popout->findChild<CaptureResultPane*>();
    ASSERT_TRUE(popoutPane);
    // It opens on Trigger, its first stop, with the rail shown.
    runtime.rpcCalls.clear();
    ASSERT_EQ(QApplication::focusWidget(), popoutPane->triggerButton());
    EXPECT_EQ(popoutPane->rail()->contentOpacity(), 1.0);
    press(popout, Qt::Key_Return);
    EXPECT_EQ(runtime.rpcCalls, (std::vector<std::pair<QString, QString>>{captureCall}));
    ASSERT_TRUE(popout && popoutPane) << "Return closed the capture window";
    ASSERT_EQ(press(popout, Qt::Key_Tab), popoutPane->autoButton());
    press(popout, Qt::Key_Space);
    ASSERT_TRUE(popout && popoutPane) << "Space closed the capture window";
    EXPECT_TRUE(popoutPane->isAutoEnabled());
    EXPECT_TRUE(popoutPane->isAutoCaptureRunning());
    press(popout, Qt::Key_Space);
    EXPECT_FALSE(popoutPane->isAutoEnabled());
}

namespace {

// Chooses an item of the menu that `open` shows, whether it runs in its own event loop or pops
// up and returns; false when no menu came or the item was not there enabled.
bool chooseFromMenuOpenedBy(const QString& item, const std::function<void()>& open) {
    bool chosen = false;
    QTimer::singleShot(0, qApp, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction* action : menu->actions())
            if (action->text() == item && action->isEnabled()) {
                menu->close();
                action->trigger();
                chosen = true;
                return;
            }
        menu->close();
    });
    open();
    QCoreApplication::processEvents();
    return chosen;
}

} // namespace

// Move Capture is reached with Tab after the rail's Window button (a capture's own window has
// no grip: it is already in a window); Space and Return open its menu as a click does, Move Up and
// Move Down disabled (a capture has no neighbours to pass), and its Open in Window pops the capture
// out.
TEST_F(KeyboardTasksTest, MoveCaptureIsUsedWithTheKeys) {
    const RpcInfo capture = makeSetting("/", "waveform.capture", "capture");
    DocumentWindow* w = openConnected({capture});
    w->openCaptureView(capture);
    scheduler.runPending();
    // The items of the menu that `key` opens on the grip, with whether each is enabled.
    const auto menuOpenedBy = [&](QWidget* window, Qt::Key key) {
        std::map<QString, bool> items;
        QTimer::singleShot(0, qApp, [&] {
            if (auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (QAction* action : shown->actions())
                    if (!action->isSeparator())
                        items[action->text()] = action->isEnabled();
                shown->close();
            }
        });
        press(window, key);
        QCoreApplication::processEvents();
        // The closed menu hands the keyboard back to the window it came from.
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        return items;
    };
    const std::map<QString, bool> gripItems{
        {"Move Up", false}, {"Move Down", false}, {"Open in Window", true}};

    auto* pane = w->findChild<CaptureResultPane*>();
    ASSERT_TRUE(pane);
    GraphRailGripMenu* grip = pane->gripButton();
    ASSERT_TRUE(grip);
    EXPECT_EQ(grip->accessibleName(), "Move Capture");
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
        SCOPED_TRACE(key == Qt::Key_Space ? "Space" : "Return");
        pane->windowButton()->setFocus(Qt::TabFocusReason);
        scheduler.runPending();
        ASSERT_EQ(press(w, Qt::Key_Tab), grip);
        EXPECT_EQ(pane->rail()->contentOpacity(), 1.0);
        EXPECT_EQ(menuOpenedBy(w, key), gripItems);
    }
    ASSERT_EQ(press(w, Qt::Key_Tab, Qt::ShiftModifier), pane->windowButton());
    ASSERT_EQ(press(w, Qt::Key_Tab), grip);
    ASSERT_TRUE(
        chooseFromMenuOpenedBy(QStringLiteral("Open in Window"), [&] { press(w, Qt::Key_Space); }));
    scheduler.runPending();
    EXPECT_TRUE(w->popouts().capturePopout(capture.id()));
}

// A plot pane is one Tab stop, in the window and in the plot's own window: its rail shows while
// it has the focus, the control ringed; the arrows walk Offset, Labels, FFT, Log X, Log Y,
// Window, Move and Close plot; Space and Return press them; the Menu key opens the plot's menu
// (Copy View Data). A plot's own window takes the first Tab on its pane.
TEST_F(KeyboardTasksTest, PlotPaneRailIsUsedWithTheKeys) {
    DocumentWindow* w = openConnected();
    RecordingRuntime& runtime = runtimeOf();
    BridgeClient& bridge = w->bridge();
    bridge.addPlotPane();
    scheduler.runPending();
    QCoreApplication::processEvents();
    ASSERT_EQ(bridge.plotPanes().size(), 2u);
    const std::int64_t first = bridge.plotPanes()[0].id;
    PlotPaneView* top = w->content().plotArea().stack().paneView(first);
    PlotPaneView* bottom = w->content().plotArea().stack().paneView(bridge.plotPanes()[1].id);
    ASSERT_TRUE(top && bottom);
    QWidget* offset = top->toggle(QStringLiteral("Offset"));
    top->rail().setHovering(true);
    const QImage resting = offset->grab().toImage();
    const QImage restingGrip = top->grip()->grab().toImage();
    const QImage restingClose = top->closeButton()->grab().toImage();
    top->rail().setHovering(false);

    sidebarOf(w)->searchField()->setFocus(Qt::ShortcutFocusReason);
    scheduler.runPending();
    QWidget* focus = nullptr;
    for (int i = 0; i < 20 && !(focus && top->rail().isAncestorOf(focus)); ++i)
        focus = press(w, Qt::Key_Tab);
    ASSERT_EQ(focus, offset);
    EXPECT_EQ(top->rail().contentOpacity(), 1.0);
    EXPECT_NE(offset->grab().toImage(), resting);
    // One stop per pane: Tab goes on past the pane to the next one, Shift+Tab back.
    focus = press(w, Qt::Key_Tab);
    EXPECT_FALSE(top->rail().isAncestorOf(focus));
    EXPECT_EQ(top->rail().contentOpacity(), 0.0);
    for (int i = 0; i < 20 && !(focus && bottom->rail().isAncestorOf(focus)); ++i)
        focus = press(w, Qt::Key_Tab);
    EXPECT_EQ(focus, bottom->toggle(QStringLiteral("Offset")));
    EXPECT_EQ(bottom->rail().contentOpacity(), 1.0);
    for (int i = 0; i < 20 && !(focus && top->rail().isAncestorOf(focus)); ++i)
        focus = press(w, Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(focus, offset);

    press(w, Qt::Key_Space);
    EXPECT_EQ(w->effectiveVerticalAxisMode(first), VerticalAxisMode::shared);
    ASSERT_EQ(press(w, Qt::Key_Right), top->toggle(QStringLiteral("Labels")));
    press(w, Qt::Key_Return);
    EXPECT_TRUE(w->independentAxisLabels(first));
    ASSERT_EQ(press(w, Qt::Key_Right), top->toggle(QStringLiteral("FFT")));
    press(w, Qt::Key_Space);
    ASSERT_EQ(bridge.viewConfig(first).mode, PlotMode::fft);
    // In a spectrum Log X and Log Y stand where Offset and Labels were.
    ASSERT_EQ(press(w, Qt::Key_Left), top->toggle(QStringLiteral("Log Y")));
    const bool logY = bridge.viewConfig(first).fftLogY;
    press(w, Qt::Key_Space);
    EXPECT_NE(bridge.viewConfig(first).fftLogY, logY);
    ASSERT_EQ(press(w, Qt::Key_Left), top->toggle(QStringLiteral("Log X")));
    // Tab leaves the pane; coming back lands on the control last used.
    press(w, Qt::Key_Tab);
    ASSERT_EQ(press(w, Qt::Key_Tab, Qt::ShiftModifier), top->toggle(QStringLiteral("Log X")));

    // Move: the grip's menu moves the pane down.
    press(w, Qt::Key_Right);
    press(w, Qt::Key_Right);
    ASSERT_EQ(press(w, Qt::Key_Right), top->windowButton());
    ASSERT_EQ(press(w, Qt::Key_Right), top->grip());
    EXPECT_NE(top->grip()->grab().toImage(), restingGrip);
    ASSERT_EQ(press(w, Qt::Key_Right), top->closeButton());
    EXPECT_NE(top->closeButton()->grab().toImage(), restingClose);
    ASSERT_EQ(press(w, Qt::Key_Left), top->grip());
    ASSERT_TRUE(
        chooseFromMenuOpenedBy(QStringLiteral("Move Down"), [&] { press(w, Qt::Key_Space); }));
    EXPECT_EQ(bridge.plotPanes()[1].id, first);

    // The Menu key opens the plot's menu, whose Copy View Data asks for the pane's data.
    PlotCanvas& canvas = top->host().canvas();
    PlotCanvasInputs shown = canvas.inputs();
    shown.series = {
        PlotSeries{ColumnKey{QStringLiteral("/"), 1, 0}, QStringLiteral("x"), QString()}};
    canvas.setInputs(shown);
    top->grip()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(
        chooseFromMenuOpenedBy(QStringLiteral("Copy View Data"), [&] { press(w, Qt::Key_Menu); }));
    EXPECT_EQ(runtime.viewDataPanes, std::vector<std::int64_t>{first});
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));

    // Window pops the plot out; it opens on its rail's stop, shown. The rail is that window's
    // only stop, entered once as in every window: Tab and Shift+Tab stay on it, the arrows walk
    // it; Close plot (Left from the first control goes round to it) closes the plot.
    top->windowButton()->setFocus(Qt::TabFocusReason);
    press(w, Qt::Key_Return);
    const QPointer<PopoutWindow> popout = w->popouts().plotPopout(first);
    ASSERT_TRUE(popout);
    popout->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(popout));
    const QPointer<PlotPaneView> popoutPane = popout->findChild<PlotPaneView*>();
    ASSERT_TRUE(popoutPane);
    ASSERT_EQ(QApplication::focusWidget(), popoutPane->toggle(QStringLiteral("Log X")));
    EXPECT_EQ(popoutPane->rail().contentOpacity(), 1.0);
    const bool logX = bridge.viewConfig(first).fftLogX;
    press(popout, Qt::Key_Space);
    EXPECT_NE(bridge.viewConfig(first).fftLogX, logX);
    ASSERT_TRUE(popout && popoutPane) << "Space closed the plot window";
    EXPECT_EQ(press(popout, Qt::Key_Tab), popoutPane->toggle(QStringLiteral("Log X")));
    EXPECT_EQ(press(popout, Qt::Key_Right), popoutPane->toggle(QStringLiteral("Log Y")));
    EXPECT_EQ(press(popout, Qt::Key_Tab, Qt::ShiftModifier),
              popoutPane->toggle(QStringLiteral("Log Y")));
    ASSERT_EQ(press(popout, Qt::Key_Left), popoutPane->toggle(QStringLiteral("Log X")));
    ASSERT_EQ(press(popout, Qt::Key_Left), popoutPane->closeButton());
    press(popout, Qt::Key_Return);
    EXPECT_EQ(bridge.plotPanes().size(), 1u);
    EXPECT_NE(bridge.plotPanes()[0].id, first);
}

// A window slider is added, ranged and removed with the keys alone: Tab reaches the setting's
// name (ringed), Space adds its slider to the tray; in the tray Tab reaches Min, the value field,
// Max and the remove button in the order they stand, the typed bounds apply, and Return on the
// remove button takes the slider away.
TEST_F(KeyboardTasksTest, WindowSliderIsAddedRangedAndRemovedWithTheKeys) {
    const RpcInfo gain = makeSetting("/", "gain", "f32", 1.5);
    DocumentWindow* w = openConnected({gain});
    auto* row = w->findChild<RpcRow*>();
    ASSERT_TRUE(row);
    QWidget* name = row->nameLabel();
    const QImage resting = name->grab().toImage();
    sidebarOf(w)->searchField()->setFocus(Qt::ShortcutFocusReason);
    scheduler.runPending();

    ASSERT_EQ(press(w, Qt::Key_Tab), name);
    EXPECT_NE(name->grab().toImage(), resting);
    press(w, Qt::Key_Space);
    ASSERT_EQ(w->rpcSliders().size(), 1u);
    auto* slider = w->findChild<RPCSliderControlRow*>();
    ASSERT_TRUE(slider);
    ASSERT_EQ(press(w, Qt::Key_Tab), row->valueField());
    ASSERT_EQ(press(w, Qt::Key_Tab), slider->minimumField());
    slider->minimumField()->selectAll();
    QTest::keyClicks(slider->minimumField(), QStringLiteral("-4"));
    ASSERT_EQ(press(w, Qt::Key_Tab), slider->valueField());
    ASSERT_EQ(press(w, Qt::Key_Tab), slider->maximumField());
    slider->maximumField()->selectAll();
    QTest::keyClicks(slider->maximumField(), QStringLiteral("9"));
    const QImage restingRemove = slider->removeButton()->grab().toImage();
    ASSERT_EQ(press(w, Qt::Key_Tab), slider->removeButton());
    EXPECT_NE(slider->removeButton()->grab().toImage(), restingRemove);
    ASSERT_EQ(w->rpcSliders().size(), 1u);
    EXPECT_EQ(w->rpcSliders().front().minimum, -4.0);
    EXPECT_EQ(w->rpcSliders().front().maximum, 9.0);
    // And back the same way.
    EXPECT_EQ(press(w, Qt::Key_Tab, Qt::ShiftModifier), slider->maximumField());
    EXPECT_EQ(press(w, Qt::Key_Tab, Qt::ShiftModifier), slider->valueField());
    EXPECT_EQ(press(w, Qt::Key_Tab, Qt::ShiftModifier), slider->minimumField());
    press(w, Qt::Key_Tab);
    press(w, Qt::Key_Tab);
    ASSERT_EQ(press(w, Qt::Key_Tab), slider->removeButton());
    press(w, Qt::Key_Return);
    EXPECT_TRUE(w->rpcSliders().empty());
}

// The Menu key and Shift+F10 on a setting's button open the setting's menu: on a capture button
// "Open Capture in Window" opens the capture's window.
TEST_F(KeyboardTasksTest, MenuKeysOnASettingButtonOpenItsMenu) {
    const RpcInfo capture = makeSetting("/", "waveform.capture", "capture");
    DocumentWindow* w = openConnected({capture});
    QAbstractButton* button = w->findChild<RpcRow*>()->controlButton();
    ASSERT_TRUE(button);
    QWidget* search = sidebarOf(w)->searchField();
    search->setFocus(Qt::ShortcutFocusReason);
    scheduler.runPending();
    ASSERT_EQ(press(w, Qt::Key_Tab), button);
    press(w, Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_TRUE(chooseFromOpenMenu(QStringLiteral("Open Capture in Window")));
    scheduler.runPending();
    EXPECT_TRUE(w->popouts().capturePopout(capture.id()));
}

// The toolbar's commands that no menu item gave have keys now: Plot > Add Graph and, while
// connected, Device > Disconnect, reached from the menu bar with Alt, the arrows and Return.
TEST_F(KeyboardTasksTest, ToolbarCommandsAreReachedFromTheMenuBar) {
    DocumentWindow* w = openConnected();
    RecordingRuntime& runtime = runtimeOf();
    w->bridge().handleStatusEvent(StatusEvent{"streaming", "streaming"});
    scheduler.runPending();
    // Opens the menu by its letter, walks down to the item and chooses it.
    const auto choose = [&](Qt::Key menuLetter, const QString& item) {
        press(w, menuLetter, Qt::AltModifier);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return false;
        for (int i = 0; i < 12 && !(menu->activeAction() && menu->activeAction()->text() == item);
             ++i)
            press(menu, Qt::Key_Down);
        if (!menu->activeAction() || menu->activeAction()->text() != item) {
            menu->close();
            return false;
        }
        press(menu, Qt::Key_Return);
        return true;
    };

    const std::size_t panes = w->bridge().plotPanes().size();
    ASSERT_TRUE(choose(Qt::Key_P, QStringLiteral("Add Graph")));
    EXPECT_EQ(w->bridge().plotPanes().size(), panes + 1);

    ASSERT_EQ(runtime.disconnects, 0);
    ASSERT_TRUE(choose(Qt::Key_D, QStringLiteral("Disconnect")));
    EXPECT_EQ(runtime.disconnects, 1);
    // Not connected, the window ignores it, as the toolbar's button then connects instead.
    w->bridge().handleStatusEvent(StatusEvent{"disconnected", "disconnected"});
    scheduler.runPending();
    ASSERT_TRUE(choose(Qt::Key_D, QStringLiteral("Disconnect")));
    EXPECT_EQ(runtime.disconnects, 1);
}

// A saved log is sought with the keys: an arrow moves a tenth of the plotted window, Page Up and
// Page Down the whole window, Home and End to the ends.
TEST_F(KeyboardTasksTest, ScrubberSeeksByWhatThePlotsShow) {
    DocumentWindow* w = openSaved(QByteArray("log"));
    ASSERT_TRUE(tabToScrubber(w, PlaybackEvent{0, 600, 600, std::nullopt, std::nullopt}));
    BridgeClient& bridge = w->bridge();
    ASSERT_DOUBLE_EQ(bridge.maximumWindowSeconds(), 10);

    press(w, Qt::Key_Left);
    EXPECT_NEAR(bridge.playbackPosition(), 599, 0.05);
    press(w, Qt::Key_PageDown);
    EXPECT_NEAR(bridge.playbackPosition(), 589, 0.05);
    press(w, Qt::Key_PageUp);
    press(w, Qt::Key_Right);
    EXPECT_NEAR(bridge.playbackPosition(), 600, 0.05);
    press(w, Qt::Key_Home);
    EXPECT_NEAR(bridge.playbackPosition(), 10, 0.05);
}

// A screen reader hears the scrubber's place as the playback time from the log's start, as the
// status bar writes times, and reads its value in seconds, not in the slider's steps.
TEST_F(KeyboardTasksTest, TheScrubberIsHeardAsThePlaybackTime) {
    DocumentWindow* w = openSaved(QByteArray("log"));
    ScreenReader reader;
    // A log whose times begin at 100 s and last ten minutes.
    QSlider* scrubber =
        tabToScrubber(w, PlaybackEvent{100, 700, 700, std::nullopt, std::nullopt});
    ASSERT_TRUE(scrubber);
    BridgeClient& bridge = w->bridge();
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(scrubber);
    ASSERT_TRUE(element && element->valueInterface());
    EXPECT_EQ(element->text(QAccessible::Value), QStringLiteral("10:00"));
    EXPECT_DOUBLE_EQ(element->valueInterface()->minimumValue().toDouble(), 10);
    EXPECT_DOUBLE_EQ(element->valueInterface()->maximumValue().toDouble(), 600);

    const struct {
        Qt::Key key;
        const char* heard;
        double seconds;
    } steps[] = {{Qt::Key_Left, "9:59", 599}, {Qt::Key_PageDown, "9:49", 589},
                 {Qt::Key_Home, "0:10", 10}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.heard);
        reader.clear();
        press(w, step.key);
        const auto changes = reader.about(scrubber, QAccessible::ValueChanged);
        ASSERT_FALSE(changes.empty());
        EXPECT_EQ(changes.back().valueText, QString::fromLatin1(step.heard));
        EXPECT_NEAR(changes.back().currentValue.toDouble(), step.seconds, 0.05);
        EXPECT_NEAR(bridge.playbackPosition(), 100 + step.seconds, 0.05);
    }
}

// The log pane's list reached with Tab shows where the keys act, also after new messages pushed
// the row that was current out of sight.
TEST_F(KeyboardTasksTest, LogListShowsItsFocusAfterMessagesMovedOn) {
    UserDefaults::shared().setValue(WindowPreferences::showLogPanel, true);
    DocumentWindow* w = openConnected();
    const auto message = [&](int i) {
        w->bridge().handleLogMessage(
            VyrLogMessageEvent{QStringLiteral("/"), double(i), QStringLiteral("message")});
    };
    for (int i = 0; i < 3; ++i)
        message(i);
    scheduler.runPending();
    QCoreApplication::processEvents();
    QListView* list = w->findChild<LogSidebar*>()->list();
    ASSERT_TRUE(list->isVisible());
    list->setFocus(Qt::TabFocusReason);
    list->clearFocus();
    sidebarOf(w)->searchField()->setFocus(Qt::ShortcutFocusReason);
    // Enough new messages, coming in at the top, to push the current one out of sight.
    for (int i = 3; i < 80; ++i)
        message(i);
    scheduler.runPending();
    QCoreApplication::processEvents();
    QWidget* focus = nullptr;
    for (int i = 0; i < 20 && focus != list; ++i)
        focus = press(w, Qt::Key_Tab);
    ASSERT_EQ(focus, list);
    const QImage focused = list->viewport()->grab().toImage();
    ASSERT_NE(press(w, Qt::Key_Tab), list);
    EXPECT_NE(focused, list->viewport()->grab().toImage());
    UserDefaults::shared().setValue(WindowPreferences::showLogPanel, false);
}

// A message read with the keyboard stays in sight while new lines come in above it: Tab to the
// log list, Down to a message, then sixty new lines one after another, more than the list
// shows; the focused message moves down only while the list has no room to scroll, then keeps its
// place, and the list follows the newest again once the keyboard leaves.
TEST_F(KeyboardTasksTest, TheFocusedLogMessageStaysInSightAsNewLinesArrive) {
    UserDefaults::shared().setValue(WindowPreferences::showLogPanel, true);
    DocumentWindow* w = openConnected();
    const auto message = [&](int i) {
        w->bridge().handleLogMessage(VyrLogMessageEvent{QStringLiteral("/"), double(i),
                                                        QStringLiteral("message %1").arg(i)});
        scheduler.runPending();
        QCoreApplication::processEvents();
    };
    for (int i = 0; i < 3; ++i)
        message(i);
    QListView* list = w->findChild<LogSidebar*>()->list();
    ASSERT_TRUE(list->isVisible());
    QWidget* focus = nullptr;
    for (int i = 0; i < 20 && focus != list; ++i)
        focus = press(w, Qt::Key_Tab);
    ASSERT_EQ(focus, list);
    press(w, Qt::Key_Down);
    const QPersistentModelIndex read = list->currentIndex();
    ASSERT_TRUE(read.isValid());
    const QString text = read.data().toString();
    const int lines = 60;
    int top = list->visualRect(read).top();
    for (int i = 3; i < 3 + lines; ++i) {
        const bool scrolls = list->verticalScrollBar()->value() > 0;
        message(i);
        ASSERT_EQ(list->currentIndex(), QModelIndex(read)) << "line " << i;
        EXPECT_EQ(read.data().toString(), text);
        const QRect place = list->visualRect(read);
        EXPECT_TRUE(list->viewport()->rect().contains(place)) << "line " << i;
        if (scrolls) {
            EXPECT_EQ(place.top(), top) << "line " << i;
        }
        top = place.top();
    }
    ASSERT_GT(list->verticalScrollBar()->maximum(), 0) << "the lines never filled the list";
    // The keyboard gone, the newest line is at the top again.
    sidebarOf(w)->searchField()->setFocus(Qt::ShortcutFocusReason);
    message(3 + lines);
    EXPECT_EQ(list->indexAt(QPoint(1, 1)).data().toString(),
              QStringLiteral("message %1").arg(3 + lines));
    UserDefaults::shared().setValue(WindowPreferences::showLogPanel, false);
}

// The settings sheet scrolls to the control the keyboard reached, also when Tab comes round
// from "Done" into its page: Shift-Tab to the last field, Tab to the first choice.
TEST_F(KeyboardTasksTest, SettingsSheetScrollsToTheControlTabReached) {
    DocumentWindow* w = openConnected();
    w->setShowingPlotSettings(true);
    scheduler.runPending();
    const QPointer<PlotSettingsWindow> sheet = w->findChild<PlotSettingsWindow*>();
    ASSERT_TRUE(sheet && sheet->isVisible());
    sheet->resize(480, 520);
    sheet->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
    QCoreApplication::processEvents();
    // Whole within the page's visible part.
    const auto onScreen = [](QWidget* control) {
        QWidget* viewport = control->parentWidget();
        while (viewport && !qobject_cast<QScrollArea*>(viewport->parentWidget()))
            viewport = viewport->parentWidget();
        if (!viewport)
            return false;
        const QRect shown(control->mapTo(viewport, QPoint()), control->size());
        return viewport->rect().contains(shown);
    };
    QWidget* last = sheet->urlAddRow()->field();
    ASSERT_FALSE(onScreen(last));
    QPushButton* done = nullptr;
    for (QPushButton* button : sheet->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Done"))
            done = button;
    ASSERT_TRUE(done);
    done->setFocus(Qt::OtherFocusReason);
    ASSERT_EQ(press(sheet, Qt::Key_Tab, Qt::ShiftModifier), last);
    EXPECT_TRUE(onScreen(last));
    press(sheet, Qt::Key_Tab);
    ASSERT_TRUE(sheet) << "Tab closed the preferences window";
    QWidget* first = press(sheet, Qt::Key_Tab);
    ASSERT_TRUE(first);
    EXPECT_NE(first, done);
    EXPECT_TRUE(onScreen(first)) << first->accessibleName().toStdString();
}

// A segmented choice of the settings sheet is one Tab stop, entered at the chosen segment from
// either side, as a group of radio buttons is: in a new sheet (the default detrend, "Quadratic",
// is the last segment) and after the choice changed elsewhere while another segment had been
// the focused one. The arrows move the choice from there.
TEST_F(KeyboardTasksTest, SegmentedChoiceIsEnteredAtItsChoice) {
    DocumentWindow* w = openConnected();
    // Held so that a key that closed the sheet stops the case instead of the next key calling
    // into it.
    const QPointer<PlotSettingsWindow> sheet = openSheet(w);
    ASSERT_TRUE(sheet && sheet->isActiveWindow());
    const auto segment = [&sheet](const QString& name) -> SegmentButton* {
        if (!sheet)
            return nullptr;
        for (SegmentButton* button : sheet->findChildren<SegmentButton*>())
            if (button->accessibleName() == name)
                return button;
        return nullptr;
    };
    // The segments Tab reaches in one round of the sheet, each way.
    const auto segmentsReached = [&](Qt::KeyboardModifiers modifiers) {
        QStringList reached;
        for (int i = 0; i < 80 && sheet; ++i)
            if (auto* s = qobject_cast<SegmentButton*>(press(sheet, Qt::Key_Tab, modifiers)))
                if (!reached.contains(s->accessibleName()))
                    reached << s->accessibleName();
        reached.sort();
        return reached;
    };
    struct Case {
        std::optional<DetrendMethod> chooseDetrend;
        const char* chooseTheme;
        QStringList reached;
    };
    const Case cases[] = {
        {std::nullopt, nullptr, {"Detrend: Quadratic", "Theme: System"}},
        {DetrendMethod::mean, "dark", {"Detrend: Mean", "Theme: Dark"}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(sheet) << "a key closed the preferences window";
        if (c.chooseDetrend)
            w->bridge().setDetrend(*c.chooseDetrend);
        if (c.chooseTheme)
            UserDefaults::shared().setValue(PreferenceRules::themeKey,
                                            QString::fromLatin1(c.chooseTheme));
        scheduler.runPending();
        QCoreApplication::processEvents();
        EXPECT_EQ(segmentsReached({}), c.reached);
        EXPECT_EQ(segmentsReached(Qt::ShiftModifier), c.reached);
    }

    // From the chosen "Mean", Left chooses "None", and Tab goes on past the choice.
    ASSERT_TRUE(sheet) << "a key closed the preferences window";
    QWidget* mean = segment(QStringLiteral("Detrend: Mean"));
    QWidget* none = segment(QStringLiteral("Detrend: None"));
    ASSERT_TRUE(mean && none);
    for (int i = 0; i < 80 && QApplication::focusWidget() != mean; ++i)
        press(sheet, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), mean);
    EXPECT_EQ(press(sheet, Qt::Key_Left), none);
    ASSERT_TRUE(sheet) << "Left closed the preferences window";
    EXPECT_TRUE(segment(QStringLiteral("Detrend: None"))->isChecked());
    EXPECT_EQ(w->bridge().viewConfig().detrend, DetrendMethod::none);
    EXPECT_FALSE(qobject_cast<SegmentButton*>(press(sheet, Qt::Key_Tab)));
    EXPECT_EQ(press(sheet, Qt::Key_Tab, Qt::ShiftModifier), none);
    UserDefaults::shared().setValue(PreferenceRules::themeKey, QStringLiteral("system"));
}

// Return in a number field of the settings sheet applies the number and leaves the focus in the
// field, ringed, showing what was stored; the next Tab goes on from there, as it would have
// before the edit.
TEST_F(KeyboardTasksTest, ReturnInAPreferenceNumberKeepsTheFocusInTheField) {
    DocumentWindow* w = openConnected();
    const QPointer<PlotSettingsWindow> sheet = openSheet(w);
    ASSERT_TRUE(sheet && sheet->isActiveWindow());
    namespace P = PreferenceRules;
    struct Case {
        const char* name;
        QLineEdit* field;
        QString key;
        double typed;
        double stored;
    };
    const Case cases[] = {
        {"Default window", sheet->defaultWindowField(), P::defaultWindowSecondsKey, 2.4, 2},
        {"Float precision", sheet->floatPrecisionField(), P::floatPrecisionKey, 0, 0.001},
        {"Slider rate", sheet->sliderRateField(), P::sliderRateKey, 500, 120},
        {"Capture delay", sheet->captureDelayField(), P::captureDelayKey, 0.75, 0.75},
        {"Scrollback", sheet->scrollbackField(), P::logLineLimitKey, 250000, 100000},
    };
    const QLocale locale;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(sheet) << "a key closed the preferences window";
        // The stop after the field, and back into the field, with the keys.
        c.field->setFocus(Qt::TabFocusReason);
        QWidget* next = press(sheet, Qt::Key_Tab);
        ASSERT_TRUE(next && next != c.field);
        ASSERT_EQ(press(sheet, Qt::Key_Tab, Qt::ShiftModifier), c.field);
        press(sheet, Qt::Key_A, Qt::ControlModifier);
        QLocale typing = locale;
        typing.setNumberOptions(QLocale::OmitGroupSeparator);
        for (const QChar k : typing.toString(c.typed, 'f', QLocale::FloatingPointShortest))
            QTest::keyClick(sheet->windowHandle(), k.toLatin1());
        EXPECT_EQ(press(sheet, Qt::Key_Return), c.field);
        ASSERT_TRUE(sheet) << "Return closed the preferences window";
        EXPECT_EQ(UserDefaults::shared().doubleValue(c.key, -1), c.stored);
        EXPECT_EQ(c.field->text(), locale.toString(c.stored, 'f', QLocale::FloatingPointShortest));
        // Ringed: the window still shows where the keyboard is.
        EXPECT_TRUE(sheet->testAttribute(Qt::WA_KeyboardFocusChange));
        EXPECT_EQ(press(sheet, Qt::Key_Tab), next);
    }
}
