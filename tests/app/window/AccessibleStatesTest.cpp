// What a screen reader reads of the states of a window's controls, built with the application's
// real parts: whether a stream is plotted and shown expanded, which device the picker has chosen
// (and where a move of the choice went), whether Auto capture is on and how to press it, and
// that a pop-out is a window; that a setting name adding a slider is a button.
#include "tests/app/support/WindowTestSupport.h"

#include "app/appearance/WindowPreferences.h"
#include "app/window/DevicePickerLayer.h"
#include "app/window/DocumentContentView.h"
#include "app/window/PlotPaneView.h"
#include "app/window/PopoutWindows.h"
#include "app/window/ToggleToolButton.h"
#include "app/window/WindowToolbar.h"
#include "settings/CaptureResultPane.h"
#include "settings/LogSidebar.h"
#include "settings/RPCSliderControlRow.h"
#include "settings/RpcRow.h"
#include "settings/SteppableRPCField.h"
#include "sidebar/DevicePicker.h"
#include "sidebar/DevicePickerRows.h"
#include "sidebar/StreamRows.h"
#include "sidebar/StreamSidebar.h"
#include "tests/support/ScreenReader.h"
#include "widgets/GraphControls.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSet>
#include <QTest>
#include <QToolButton>
#include <QWindow>

namespace {

QAccessibleInterface* readerOf(QObject* object) {
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(object);
    EXPECT_TRUE(element);
    return element;
}

class AccessibleStatesTest : public WindowTest {
protected:
    RealWindowParts parts;

    void press(DocumentWindow* w, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(w->windowHandle(), key, modifiers);
        scheduler.runPending();
        QCoreApplication::processEvents();
    }
    // What a reader says on arriving at a stop: its name, then the named places around it.
    static QStringList heard(QWidget* stop) {
        QStringList names;
        for (QAccessibleInterface* at = QAccessible::queryAccessibleInterface(stop);
             at && at->role() != QAccessible::Window; at = at->parent()) {
            const QString name = at->text(QAccessible::Name);
            if (!name.isEmpty())
                names << name;
        }
        return names;
    }
    // A connected window with one setting and the log pane shown.
    DocumentWindow* openWithLogPane(const RpcInfo& setting) {
        UserDefaults::shared().setValue(WindowPreferences::showLogPanel, true);
        DocumentWindow* w = openNew();
        w->resize(1366, 768);
        w->setShowingDevicePicker(false);
        w->bridge().handleMetadataDevices(MetadataEvent{{oneColumnDevice({setting})}});
        return w;
    }
    bool tabTo(DocumentWindow* w, QWidget* target) {
        for (int i = 0; i < 60 && QApplication::focusWidget() != target; ++i)
            press(w, Qt::Key_Tab);
        return QApplication::focusWidget() == target;
    }
};

} // namespace

// A stream's chevron reads expanded or collapsed as it shows the columns; the stream and column
// rows read checked while the column is plotted, and not once it leaves the plots.
TEST_F(AccessibleStatesTest, StreamRowsSayWhetherTheyArePlottedAndExpanded) {
    DocumentWindow* w = openNew();
    w->resize(1100, 760);
    w->setShowingDevicePicker(false);
    w->bridge().handleMetadataDevices(MetadataEvent{{oneColumnDevice()}});
    scheduler.runPending();
    QCoreApplication::processEvents();
    auto* sidebar = w->findChild<StreamSidebar*>();
    ASSERT_TRUE(sidebar);
    auto* header = w->findChild<StreamHeaderRow*>();
    ASSERT_TRUE(header);
    ASSERT_TRUE(header->isExpanded());
    QAccessibleInterface* chevron = readerOf(header->disclosureButton());
    ASSERT_TRUE(chevron);
    EXPECT_TRUE(chevron->state().expandable);
    EXPECT_TRUE(chevron->state().expanded);
    EXPECT_FALSE(chevron->state().collapsed);
    EXPECT_TRUE(chevron->actionInterface() && chevron->actionInterface()->actionNames().contains(
                                                  QAccessibleActionInterface::pressAction()));
    header->disclosureButton()->click();
    scheduler.runPending();
    QCoreApplication::processEvents();
    header = w->findChild<StreamHeaderRow*>();
    ASSERT_TRUE(header);
    ASSERT_FALSE(header->isExpanded());
    chevron = readerOf(header->disclosureButton());
    ASSERT_TRUE(chevron);
    EXPECT_FALSE(chevron->state().expanded);
    EXPECT_TRUE(chevron->state().collapsed);
    header->disclosureButton()->click();
    scheduler.runPending();
    QCoreApplication::processEvents();

    const ColumnKey x{QStringLiteral("/"), 1, 0};
    StreamColumnRow* column = sidebar->columnRow(x);
    ASSERT_TRUE(column);
    header = w->findChild<StreamHeaderRow*>();
    const auto plotted = [](QWidget* row) {
        QAccessibleInterface* element = readerOf(row);
        return element && element->state().checkable && element->state().checked;
    };
    const bool plottedAtFirst =
        !w->bridge().plotPanes().empty() && !w->bridge().plotPanes().front().columns.empty();
    EXPECT_EQ(plotted(column), plottedAtFirst);
    EXPECT_EQ(plotted(header), plottedAtFirst);
    // A click on the column puts it in the lowest plot, or takes it out.
    column->activate();
    scheduler.runPending();
    QCoreApplication::processEvents();
    column = sidebar->columnRow(x);
    header = w->findChild<StreamHeaderRow*>();
    ASSERT_TRUE(column && header);
    EXPECT_EQ(plotted(column), !plottedAtFirst);
    EXPECT_EQ(plotted(header), !plottedAtFirst);
    QAccessibleInterface* columnElement = readerOf(column);
    ASSERT_TRUE(columnElement);
    EXPECT_TRUE(columnElement->state().checkable);
}

// The picker's rows are named by their device and read as selectable, the chosen one selected;
// Down in the list moves the choice, and the rows read it.
TEST_F(AccessibleStatesTest, PickerRowsAreNamedAndReadTheirChoice) {
    DocumentWindow* w = openNew();
    w->resize(1100, 760);
    w->bridge().addRememberedDeviceURL(QStringLiteral("tcp://10.0.0.7:5555"));
    w->bridge().handleDeviceList(DeviceListEvent{{AvailableDevice{
        QStringLiteral("sim://demo"), QStringLiteral("Demo"), QStringLiteral("sim"), {}, {}}}});
    scheduler.runPending();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    auto* picker = qobject_cast<DevicePicker*>(w->content().pickerLayer().card());
    ASSERT_TRUE(picker);
    DevicePickerRow* remembered = picker->rowFor(QStringLiteral("tcp://10.0.0.7:5555"));
    DevicePickerRow* demo = picker->rowFor(QStringLiteral("sim://demo"));
    ASSERT_TRUE(remembered && demo);
    QAccessibleInterface* demoElement = readerOf(demo);
    QAccessibleInterface* rememberedElement = readerOf(remembered);
    ASSERT_TRUE(demoElement && rememberedElement);
    EXPECT_EQ(demoElement->text(QAccessible::Name), QStringLiteral("Demo"));
    EXPECT_FALSE(rememberedElement->text(QAccessible::Name).isEmpty());
    EXPECT_EQ(demoElement->role(), QAccessible::ListItem);
    EXPECT_TRUE(demoElement->state().selectable);
    EXPECT_TRUE(rememberedElement->state().selected);
    EXPECT_FALSE(demoElement->state().selected);

    auto* list = picker->findChild<QScrollArea*>();
    ASSERT_TRUE(list);
    list->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w->windowHandle(), Qt::Key_Down);
    scheduler.runPending();
    ASSERT_TRUE(demo->isSelected());
    EXPECT_TRUE(readerOf(demo)->state().selected);
    EXPECT_FALSE(readerOf(remembered)->state().selected);
}

// The capture's Auto button reads as a checkable button, checked while Auto capture is on, and
// its Press action switches it as a click does; the capture's own window, and a plot's, read as
// windows.
TEST_F(AccessibleStatesTest, AutoButtonIsACheckedToggleAndPopoutsAreWindows) {
    DocumentWindow* w = openNew();
    w->setShowingDevicePicker(false);
    const RpcInfo capture = makeSetting("/", "waveform.capture", "capture");
    w->bridge().handleMetadataDevices(MetadataEvent{{oneColumnDevice({capture})}});
    scheduler.runPending();
    w->popOutCapture(capture);
    scheduler.runPending();
    PopoutWindow* popout = w->popouts().capturePopout(capture.id());
    ASSERT_TRUE(popout);
    auto* pane = popout->findChild<CaptureResultPane*>();
    ASSERT_TRUE(pane);
    QAccessibleInterface* autoElement = readerOf(pane->autoButton());
    ASSERT_TRUE(autoElement);
    EXPECT_TRUE(autoElement->state().checkable);
    EXPECT_FALSE(autoElement->state().checked);
    QAccessibleActionInterface* actions = autoElement->actionInterface();
    ASSERT_TRUE(actions);
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(pane->isAutoEnabled());
    EXPECT_TRUE(readerOf(pane->autoButton())->state().checked);
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_FALSE(pane->isAutoEnabled());

    QAccessibleInterface* captureWindow = readerOf(popout);
    ASSERT_TRUE(captureWindow);
    EXPECT_EQ(captureWindow->role(), QAccessible::Window);
    EXPECT_EQ(captureWindow->text(QAccessible::Name), popout->windowTitle());

    ASSERT_FALSE(w->bridge().plotPanes().empty());
    const std::int64_t paneId = w->bridge().plotPanes().front().id;
    w->popOutPlot(paneId);
    scheduler.runPending();
    PopoutWindow* plot = w->popouts().plotPopout(paneId);
    ASSERT_TRUE(plot);
    QAccessibleInterface* plotWindow = readerOf(plot);
    ASSERT_TRUE(plotWindow);
    EXPECT_EQ(plotWindow->role(), QAccessible::Window);
}

// A setting's name that adds its slider reads as a button, and its Press action adds the slider
// as a click does, then takes it away again.
TEST_F(AccessibleStatesTest, SettingNameThatAddsASliderIsAButtonWithPress) {
    DocumentWindow* w = openNew();
    w->setShowingDevicePicker(false);
    w->bridge().handleMetadataDevices(
        MetadataEvent{{oneColumnDevice({makeSetting("/", "gain", "f32", 1.5)})}});
    scheduler.runPending();
    QCoreApplication::processEvents();
    auto* row = w->findChild<RpcRow*>();
    ASSERT_TRUE(row);
    QAccessibleInterface* name = readerOf(row->nameLabel());
    ASSERT_TRUE(name);
    EXPECT_EQ(name->role(), QAccessible::Button);
    EXPECT_EQ(name->text(QAccessible::Name), QStringLiteral("gain"));
    QAccessibleActionInterface* actions = name->actionInterface();
    ASSERT_TRUE(actions);
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    ASSERT_TRUE(w->rpcSliders().empty());
    actions->doAction(QAccessibleActionInterface::pressAction());
    scheduler.runPending();
    EXPECT_EQ(w->rpcSliders().size(), 1u);
    row = w->findChild<RpcRow*>();
    ASSERT_TRUE(row);
    name = readerOf(row->nameLabel());
    ASSERT_TRUE(name && name->actionInterface());
    name->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    scheduler.runPending();
    EXPECT_TRUE(w->rpcSliders().empty());
}

// Once Tab has passed the log pane's full list, the messages that keep arriving while the user
// types in a setting's field claim no focus: a screen reader stays with the field instead of
// jumping to the list at every line (as the list's current message, trimmed away at the bottom,
// moved on to the next oldest with each line).
TEST_F(AccessibleStatesTest, ArrivingLogLinesLeaveTheReaderOnTheFieldBeingTyped) {
    ScreenReader reader;
    DocumentWindow* w = openWithLogPane(makeSetting("/", "gain", "f32", 1.5));
    int line = 0;
    const auto arrive = [&] {
        w->bridge().handleLogMessage(VyrLogMessageEvent{
            QStringLiteral("/"), double(line), QStringLiteral("sample ") + QString::number(line)});
        ++line;
    };
    // A device that has talked for a while: the list holds as many lines as it keeps.
    std::size_t kept = 0;
    do {
        kept = w->bridge().logMessages().size();
        arrive();
    } while (w->bridge().logMessages().size() > kept);
    scheduler.runPending();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    QCoreApplication::processEvents();
    auto* log = w->findChild<LogSidebar*>();
    auto* row = w->findChild<RpcRow*>();
    ASSERT_TRUE(log && row && row->valueField());
    ASSERT_TRUE(log->list()->isVisible());
    ASSERT_TRUE(tabTo(w, log->list()));
    ASSERT_TRUE(tabTo(w, row->valueField()));
    reader.clear();
    // Typing while lines come, until the list has turned over once and more.
    const int lines = int(kept) + 29;
    for (int i = 0; i < lines; ++i) {
        arrive();
        press(w, Qt::Key(Qt::Key_0 + i % 10));
    }
    ASSERT_EQ(QApplication::focusWidget(), row->valueField());
    int onTheList = 0, elsewhere = 0;
    for (const ScreenReader::Event& event : reader.events()) {
        if (event.type != QAccessible::Focus)
            continue;
        auto* target = qobject_cast<QWidget*>(event.object.data());
        if (target && (target == log->list() || log->list()->isAncestorOf(target)))
            ++onTheList;
        if (target != event.keyboardFocus)
            ++elsewhere;
    }
    EXPECT_EQ(onTheList, 0);
    EXPECT_EQ(elsewhere, 0);
}

// Every toggle of a window, switched by a click, tells a screen reader its new state: a state
// change that reads the new state (never a passing one), and, where its description says the
// state ("FFT off" becoming "FFT on"), that the description changed, so a reader that keeps
// what it read does not go on saying the old one.
TEST_F(AccessibleStatesTest, EveryToggleAnnouncesItsNewState) {
    ScreenReader reader;
    DocumentWindow* w = openNew();
    w->resize(1366, 768);
    w->setShowingDevicePicker(false);
    const RpcInfo capture = makeSetting("/", "waveform.capture", "capture");
    w->bridge().handleMetadataDevices(
        MetadataEvent{{oneColumnDevice({makeSetting("/", "enabled", "bool"), capture})}});
    scheduler.runPending();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    QCoreApplication::processEvents();
    RpcRow* switchRow = nullptr;
    RpcRow* captureRow = nullptr;
    for (RpcRow* row : w->findChildren<RpcRow*>())
        (row->rpc().name == QStringLiteral("enabled") ? switchRow : captureRow) = row;
    ASSERT_TRUE(switchRow && captureRow && captureRow->controlButton());
    captureRow->controlButton()->click();
    scheduler.runPending();
    QCoreApplication::processEvents();
    auto* pane = w->findChild<PlotPaneView*>();
    auto* capturePane = w->findChild<CaptureResultPane*>();
    auto* logToggle = w->windowToolbar().findChild<ToggleToolButton*>();
    ASSERT_TRUE(pane && capturePane && logToggle);

    const std::vector<std::pair<const char*, std::function<QWidget*()>>> toggles{
        {"Offset", [&] { return pane->toggle(QStringLiteral("Offset")); }},
        {"Labels", [&] { return pane->toggle(QStringLiteral("Labels")); }},
        {"FFT on", [&] { return pane->toggle(QStringLiteral("FFT")); }},
        {"Log X", [&] { return pane->toggle(QStringLiteral("Log X")); }},
        {"Log Y", [&] { return pane->toggle(QStringLiteral("Log Y")); }},
        {"FFT off", [&] { return pane->toggle(QStringLiteral("FFT")); }},
        {"Auto", [&] { return capturePane->autoButton(); }},
        {"Log Data",
         [&] { return w->windowToolbar().widgetForAction(w->windowToolbar().logDataAction()); }},
        {"Log", [&] { return logToggle; }},
        {"setting switch", [&] { return switchRow->controlButton(); }},
        {"column row",
         [&] {
             return w->findChild<StreamSidebar*>()->columnRow({QStringLiteral("/"), 1, 0});
         }},
    };
    for (const auto& [label, find] : toggles) {
        SCOPED_TRACE(label);
        QWidget* toggle = find();
        ASSERT_TRUE(toggle && toggle->isVisible());
        QAccessibleInterface* element = readerOf(toggle);
        ASSERT_TRUE(element && element->state().checkable);
        const bool was = element->state().checked;
        const QString description = element->text(QAccessible::Description);
        reader.clear();
        QTest::mouseClick(toggle, Qt::LeftButton);
        scheduler.runPending();
        QCoreApplication::processEvents();
        toggle = find();
        ASSERT_TRUE(toggle);
        element = readerOf(toggle);
        ASSERT_TRUE(element);
        const bool now = element->state().checked;
        EXPECT_NE(now, was);
        int told = 0;
        for (const ScreenReader::Event& event : reader.about(toggle, QAccessible::StateChanged)) {
            if (!event.changed.checked)
                continue;
            ++told;
            EXPECT_EQ(event.state.checked, now);
        }
        EXPECT_GE(told, 1);
        const QString describedNow = element->text(QAccessible::Description);
        if (describedNow != description) {
            const auto changes = reader.about(toggle, QAccessible::DescriptionChanged);
            EXPECT_FALSE(changes.empty()) << describedNow.toStdString();
            EXPECT_TRUE(!changes.empty() && changes.back().description == describedNow);
        }
    }
}

// While a device streams and its settings answer, the stream chevrons, the setting controls and
// the slider's fields keep their names: a screen reader is told of no renaming (it was told, five
// times a second, that every chevron had been renamed to the name it had).
TEST_F(AccessibleStatesTest, StreamingValuesRenameNothing) {
    DocumentWindow* w = openNew();
    w->resize(1366, 768);
    w->setShowingDevicePicker(false);
    const RpcInfo gain = makeSetting("/", "gain", "f32", 1.5);
    w->bridge().handleMetadataDevices(
        MetadataEvent{{oneColumnDevice({gain, makeSetting("/", "on", "bool")})}});
    scheduler.runPending();
    w->toggleRPCSlider(gain);
    scheduler.runPending();
    ASSERT_EQ(w->rpcSliders().size(), 1u);
    QCoreApplication::processEvents();
    ScreenReader reader;
    for (int i = 0; i < 10; ++i) {
        w->bridge().handleStreamValuesEvent(
            StreamValuesEvent{{{ColumnKey{QStringLiteral("/"), 1, 0}, double(i)}}}, {});
        RpcResultEvent answer;
        answer.ok = true;
        answer.route = QStringLiteral("/");
        answer.name = QStringLiteral("gain");
        answer.value = JSONValue::number(2.0 + i);
        w->bridge().handleRpcResult(answer);
        scheduler.advanceSeconds(0.2);
        QCoreApplication::processEvents();
    }
    auto* stream = w->findChild<StreamHeaderRow*>();
    ASSERT_TRUE(stream);
    // The values arrived and show.
    ASSERT_NE(w->findChild<StreamSidebar*>()->columnRow({QStringLiteral("/"), 1, 0})->valueText(),
              QStringLiteral("---"));
    QStringList renamed;
    for (const ScreenReader::Event& event : reader.events())
        if (event.type == QAccessible::NameChanged && event.object &&
            qobject_cast<QWidget*>(event.object.data()) &&
            w->isAncestorOf(qobject_cast<QWidget*>(event.object.data())) &&
            !qobject_cast<QLabel*>(event.object.data()))
            renamed << QString::fromLatin1(event.object->metaObject()->className());
    EXPECT_TRUE(renamed.isEmpty()) << renamed.join(", ").toStdString();
}

// Two panes reached with Tab both stop on their rail's Offset, and a screen reader tells them
// apart: the rail around each stop is a tool bar named by its pane's place and traces, as the
// legend names them.
TEST_F(AccessibleStatesTest, EachPanesStopIsNamedByItsTraces) {
    DocumentWindow* w = openNew();
    w->resize(1366, 900);
    w->setShowingDevicePicker(false);
    DeviceInfo device = oneColumnDevice();
    const ColumnKey x{QStringLiteral("/"), 1, 0}, y{QStringLiteral("/"), 1, 1};
    device.streams[0].nColumns = 2;
    device.streams[0].columns.push_back(
        ColumnInfo{y, QStringLiteral("y"), {}, QStringLiteral("f32"), {}, std::nullopt});
    w->bridge().handleMetadataDevices(MetadataEvent{{device}});
    scheduler.runPending();
    ASSERT_EQ(w->bridge().plotPanes().size(), 1u);
    const std::int64_t first = w->bridge().plotPanes().front().id;
    w->bridge().setColumns({x}, first, true);
    w->bridge().setColumns({y}, first, false);
    ASSERT_TRUE(w->bridge().addPlotPane({y}));
    scheduler.runPending();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    QCoreApplication::processEvents();
    const auto views = w->findChildren<PlotPaneView*>();
    ASSERT_EQ(views.size(), 2);

    std::map<std::int64_t, QStringList> said;
    for (PlotPaneView* view : views) {
        QWidget* stop = view->railStop();
        ASSERT_TRUE(stop);
        ASSERT_TRUE(tabTo(w, stop));
        said[view->paneId()] = heard(stop);
        EXPECT_EQ(said[view->paneId()].value(0), QStringLiteral("Offset"));
        QAccessibleInterface* rail = QAccessible::queryAccessibleInterface(&view->rail());
        ASSERT_TRUE(rail);
        EXPECT_EQ(rail->role(), QAccessible::ToolBar);
    }
    const std::int64_t second = w->bridge().plotPanes().back().id;
    EXPECT_TRUE(said[first].contains(QStringLiteral("Plot 1: Test Motion.x")))
        << said[first].join(" < ").toStdString();
    EXPECT_TRUE(said[second].contains(QStringLiteral("Plot 2: Test Motion.y")))
        << said[second].join(" < ").toStdString();
}

// The same with the sliders: every slider's remove button reads "Remove setting slider", and
// the row around it, a group named by its setting, says which slider it takes away.
TEST_F(AccessibleStatesTest, EachSlidersRemoveIsNamedByItsSetting) {
    DocumentWindow* w = openNew();
    w->resize(1366, 900);
    w->setShowingDevicePicker(false);
    const RpcInfo gain = makeSetting("/", "gain", "f32", 1.5);
    const RpcInfo offset = makeSetting("/", "offset", "f32", 0.5);
    w->bridge().handleMetadataDevices(MetadataEvent{{oneColumnDevice({gain, offset})}});
    scheduler.runPending();
    w->toggleRPCSlider(gain);
    w->toggleRPCSlider(offset);
    scheduler.runPending();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    QCoreApplication::processEvents();
    const auto rows = w->findChildren<RPCSliderControlRow*>();
    ASSERT_EQ(rows.size(), 2);
    for (RPCSliderControlRow* row : rows) {
        ASSERT_TRUE(tabTo(w, row->removeButton()));
        const QStringList said = heard(row->removeButton());
        EXPECT_EQ(said.value(0), QStringLiteral("Remove setting slider"));
        const QString setting = row->configuration().name;
        EXPECT_TRUE(said.contains(setting + QStringLiteral(" slider")))
            << said.join(" < ").toStdString();
    }
}

// The stream chevrons follow one rule in every window: they are no Tab stops (the stream list is
// reached from the search field with Down, and Left and Right close and open a stream), in a
// live window with settings as in a saved log's window, where Tab went through them. The row
// the keyboard is on says whether its stream is open.
TEST_F(AccessibleStatesTest, StreamChevronsAreNoTabStopsInAnyWindow) {
    struct Case {
        const char* window;
        std::function<DocumentWindow*()> open;
    };
    const std::vector<Case> cases{
        {"live",
         [&] {
             DocumentWindow* w = openNew();
             w->setShowingDevicePicker(false);
             w->bridge().handleMetadataDevices(
                 MetadataEvent{{oneColumnDevice({makeSetting("/", "gain", "f32", 1.5)})}});
             return w;
         }},
        {"saved log",
         [&] {
             DocumentWindow* w = openSaved(QByteArray("log"), QStringLiteral("run.vyr"));
             w->bridge().handleStatusEvent(
                 StatusEvent{QStringLiteral("inspection"), QStringLiteral("Inspecting")});
             w->bridge().handleMetadataDevices(MetadataEvent{{oneColumnDevice()}});
             return w;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        DocumentWindow* w = c.open();
        w->resize(1100, 760);
        scheduler.runPending();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        QCoreApplication::processEvents();
        QSet<QWidget*> chevrons;
        for (StreamHeaderRow* stream : w->findChildren<StreamHeaderRow*>())
            chevrons.insert(stream->disclosureButton());
        ASSERT_FALSE(chevrons.isEmpty());
        ASSERT_TRUE((*chevrons.begin())->isVisible());
        int reached = 0;
        for (int i = 0; i < 40; ++i) {
            press(w, Qt::Key_Tab);
            reached += chevrons.contains(QApplication::focusWidget()) ? 1 : 0;
        }
        EXPECT_EQ(reached, 0);
        // The stream's row, where the keyboard opens and closes it, says whether it is open.
        auto* search = w->findChild<StreamSidebar*>()->searchField();
        ASSERT_TRUE(tabTo(w, search));
        press(w, Qt::Key_Down);
        auto* row = qobject_cast<StreamHeaderRow*>(QApplication::focusWidget());
        ASSERT_TRUE(row);
        const bool open = row->isExpanded();
        EXPECT_TRUE(readerOf(row)->state().expandable);
        EXPECT_EQ(readerOf(row)->state().expanded, open);
        EXPECT_EQ(readerOf(row)->state().collapsed, !open);
        press(w, open ? Qt::Key_Left : Qt::Key_Right);
        row = qobject_cast<StreamHeaderRow*>(QApplication::focusWidget());
        ASSERT_TRUE(row);
        EXPECT_EQ(row->isExpanded(), !open);
        EXPECT_EQ(readerOf(row)->state().expanded, !open);
        EXPECT_EQ(readerOf(row)->state().collapsed, open);
        closeWindows();
    }
}

namespace {

QString readerLine(QAccessibleInterface* at) {
    return at->text(QAccessible::Name) + QStringLiteral(" (") +
           (at->object() ? QString::fromLatin1(at->object()->metaObject()->className())
                         : QStringLiteral("item")) +
           QStringLiteral(")");
}

// Everything under a window that tells a screen reader it holds the keyboard focus.
void collectFocused(QAccessibleInterface* at, QStringList& found, int depth = 0) {
    if (!at || !at->isValid() || depth > 60)
        return;
    if (at->state().focused)
        found << readerLine(at);
    for (int i = 0; i < at->childCount(); ++i)
        collectFocused(at->child(i), found, depth + 1);
}

QStringList readFocused(QWidget* window) {
    QStringList found;
    collectFocused(QAccessible::queryAccessibleInterface(window), found);
    return found;
}

QStringList heldBy(QWidget* stop) {
    return {readerLine(QAccessible::queryAccessibleInterface(stop))};
}

} // namespace

// Once the log pane's list has had the keyboard (its message became the current row), wherever
// the keyboard goes on to, only that control reads as focused, and nothing while the window is
// not active: the message left behind does not go on telling a screen reader it holds the focus
// while the ring is on the search field or a setting's switch. Back in the list, the message it
// left reads focused again. Left by Tab, by a click, from the message's open text, and by
// another window.
TEST_F(AccessibleStatesTest, OnlyTheControlWithTheKeyboardReadsFocused) {
    ScreenReader reader;
    DocumentWindow* w = openWithLogPane(makeSetting("/", "enabled", "bool"));
    w->bridge().handleLogMessage(VyrLogMessageEvent{
        QStringLiteral("/"), 1.023, QStringLiteral("Link up; 0 status reports sent")});
    scheduler.runPending();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    QCoreApplication::processEvents();
    auto* log = w->findChild<LogSidebar*>();
    ASSERT_TRUE(log);
    QListView* list = log->list();
    ASSERT_TRUE(list->isVisible());
    auto* search = w->findChild<QLineEdit*>();
    ASSERT_TRUE(search);
    const QString message = QStringLiteral("Link up; 0 status reports sent (item)");
    const QStringList onTheMessage{QStringLiteral("Log messages (QListView)"), message};

    // Tab: round the window from the list and back into it.
    ASSERT_TRUE(tabTo(w, list));
    EXPECT_EQ(readFocused(w), onTheMessage);
    QSet<QWidget*> stops;
    for (;;) {
        press(w, Qt::Key_Tab);
        QWidget* stop = QApplication::focusWidget();
        ASSERT_TRUE(stop);
        if (stop == list || stops.size() >= 60)
            break;
        stops << stop;
        EXPECT_EQ(readFocused(w), heldBy(stop))
            << "with the keyboard on " << stop->metaObject()->className();
    }
    EXPECT_GT(stops.size(), 2);
    EXPECT_EQ(QApplication::focusWidget(), list);
    EXPECT_EQ(readFocused(w), onTheMessage);

    // A click on the search field, and one back on the message.
    const QRect row = list->visualRect(list->model()->index(0, 0));
    QTest::mouseClick(search, Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), search);
    EXPECT_EQ(readFocused(w), heldBy(search));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    ASSERT_EQ(QApplication::focusWidget(), list);
    EXPECT_EQ(readFocused(w), onTheMessage);

    // A click on the stream page's background takes the keyboard from the list (ending an
    // edit, as a click elsewhere does): the page alone reads focused, not its inner parts.
    auto* page = w->findChild<StreamSidebar*>()->findChild<QScrollArea*>();
    ASSERT_TRUE(page);
    QTest::mouseClick(page->viewport(), Qt::LeftButton, {},
                      QPoint(page->viewport()->width() / 2, page->viewport()->height() - 4));
    ASSERT_EQ(QApplication::focusWidget(), page);
    EXPECT_EQ(readFocused(w), heldBy(page));

    // The message's open text (a double click), then a click on the search field.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row.center());
    auto* text = list->findChild<QPlainTextEdit*>(QStringLiteral("logMessageText"));
    ASSERT_TRUE(text);
    QTest::mouseClick(search, Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), search);
    EXPECT_EQ(readFocused(w), heldBy(search));

    // Another window takes the keyboard while the list has it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    ASSERT_EQ(QApplication::focusWidget(), list);
    DocumentWindow* other = openNew();
    other->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(other));
    EXPECT_EQ(readFocused(w), QStringList{});
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    ASSERT_EQ(QApplication::focusWidget(), list);
    EXPECT_EQ(readFocused(w), onTheMessage);
}

// In the device picker too, only the control with the keyboard reads focused (with the chosen
// row while that is the device list): not the card it stands on, nor the list's inner parts.
TEST_F(AccessibleStatesTest, OnlyThePickersControlWithTheKeyboardReadsFocused) {
    DocumentWindow* w = openNew();
    w->resize(1366, 768);
    w->bridge().handleDeviceList(DeviceListEvent{{AvailableDevice{
        QStringLiteral("sim://demo"), QStringLiteral("Demo"), QStringLiteral("sim"), {}, {}}}});
    scheduler.runPending();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    QCoreApplication::processEvents();
    auto* picker = qobject_cast<DevicePicker*>(w->content().pickerLayer().card());
    ASSERT_TRUE(picker);
    auto* list = picker->findChild<QScrollArea*>();
    ASSERT_TRUE(list);
    QSet<QWidget*> stops;
    for (int i = 0; i < 12; ++i) {
        press(w, Qt::Key_Tab);
        QWidget* stop = QApplication::focusWidget();
        ASSERT_TRUE(stop);
        stops << stop;
        QStringList expected = heldBy(stop);
        if (stop == list)
            expected << QStringLiteral("Demo (DevicePickerRow)");
        EXPECT_EQ(readFocused(w), expected)
            << "with the keyboard on " << stop->metaObject()->className();
    }
    EXPECT_TRUE(stops.contains(list));
}
