/*
 * Tests the settings sidebar widgets against a FakeSession. Each test builds rows, sections or tab
 * monitors on the session's bridge and scheduler, drives them with focus values, key presses and
 * clicks, and checks the widgets and the writes and reads the session records. The fixture points
 * UserDefaults at a file in the temp directory and clears the favourites and details keys first,
 * so stored values do not carry between tests. A focus move asked for through the RpcFocusBinding
 * only happens once the scheduler runs its pending work, so tests call runPending before checking
 * hasFocus.
 */
#include "FakeSession.h"
#include "tests/support/KeyPress.h"

#include "core/UserDefaults.h"
#include "settings/RPCFavorites.h"
#include "settings/RpcRow.h"
#include "settings/SettingsSidebarSections.h"
#include "settings/SettingsWidgets.h"
#include "settings/SteppableRPCField.h"
#include "settings/TabFocusMonitor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Shared fixture: one fake session and one focus binding per test, handed to every row, section
// and monitor the test builds.
class SettingsPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // This must run before the removals below so that they clear keys in the test file.
        UserDefaults::useFile(
            QDir::temp().filePath(QStringLiteral("settings-panel-defaults.json")));
        // With no favourites stored, sections list settings in device order unless a test sets
        // favourites itself.
        UserDefaults::shared().remove(QString::fromLatin1(RPCFavorites::defaultsKey));
        UserDefaults::shared().remove(QStringLiteral("view.showRPCDetails"));
    }

    // Shows a widget in an active window so keyboard focus works.
    void activate(QWidget& window) {
        window.show();
        // Qt reports hasFocus only for widgets in the active window, so the focus checks depend on
        // this call.
        QApplication::setActiveWindow(&window);
        window.activateWindow();
    }

    // Gives the bridge and scheduler that widgets are built on, and records the calls that tests
    // read back through writes() and reads().
    FakeSession session;
    RpcFocusBinding focus;
};

// Builds "route#name" for each row in display order, so route "/" and name "gain" give "/#gain".
// This is the same form as the editable ids, so the two lists can be compared directly.
QStringList rowNames(SettingsSidebarSections& sections) {
    QStringList out;
    for (RpcRow* row : sections.rowsInOrder())
        out << row->rpc().route + u'#' + row->rpc().name;
    return out;
}

} // namespace

// Each case gives a setting, the control kind its row must pick, and the word its details text
// must end with. For fields that word is also the placeholder. The case also gives the button
// title and whether the field accepts input. The type "unit" with the trailing flags true,false
// comes out as a disabled "string" field.
TEST_F(SettingsPanelTest, RowControlByKind) {
    struct Case {
        RpcInfo rpc;
        RpcRow::ControlKind kind;
        const char* typeWord;
        const char* buttonText; // for buttons
        bool fieldEnabled;
    };
    const Case cases[] = {
        {makeRpc("/", "gain", "f32"), RpcRow::ControlKind::field, "f32", "", true},
        {makeRpc("/", "label", "unit", true, false), RpcRow::ControlKind::field, "string", "",
         false},
        {makeRpc("/", "legacy", "missing"), RpcRow::ControlKind::field, "missing", "", false},
        {makeRpc("/", "motor.home.start", "unit"), RpcRow::ControlKind::action, "action", "start",
         false},
        {makeRpc("/", "scope.capture", "unit"), RpcRow::ControlKind::capture, "action", "Capture",
         false},
        {makeRpc("/", "scope", "capture"), RpcRow::ControlKind::capture, "capture", "Capture",
         false},
        {makeRpc("/", "enabled", "bool"), RpcRow::ControlKind::switchToggle, "bool", "", false},
    };
    UserDefaults::shared().setValue("view.showRPCDetails", true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rpc.name.toStdString());
        RpcRow row(session.bridge, &focus, session.scheduler);
        row.setRow(c.rpc, true, false, false);
        EXPECT_EQ(row.controlKind(), c.kind);
        EXPECT_TRUE(row.detailsText().endsWith(QString::fromLatin1(c.typeWord)));
        // Fields are checked for enabled state and placeholder. Action and capture rows are
        // checked for their button title. A switch row has neither control.
        if (c.kind == RpcRow::ControlKind::field) {
            ASSERT_TRUE(row.valueField());
            EXPECT_EQ(row.valueField()->isEnabled(), c.fieldEnabled);
            EXPECT_EQ(row.valueField()->placeholderText(), QString::fromLatin1(c.typeWord));
        } else if (c.kind != RpcRow::ControlKind::switchToggle) {
            ASSERT_TRUE(row.controlButton());
            // An action's title is its last dotted segment, so "motor.home.start" shows "start".
            // Both capture forms show "Capture".
            EXPECT_EQ(row.controlButton()->text(), QString::fromLatin1(c.buttonText));
        }
    }
}

// A row set with the flags false,true,true paints its name in the favourite colour and offers
// Reload, Remove Favorite and Open Slider in Window. A "gain.max" row gets only two actions, and
// that count includes separators.
TEST_F(SettingsPanelTest, RowMenuAndNameColour) {
    RpcRowActions actions;
    QStringList opened;
    actions.onOpenSliderWindow = [&](const RpcInfo& rpc) { opened << rpc.name; };
    RpcRow row(session.bridge, &focus, session.scheduler);
    row.setActions(actions);
    row.setRow(makeRpc("/", "gain", "f32"), false, true, true);
    EXPECT_EQ(row.nameLabel()->textColor(), favoriteRPCTextColor());
    // The test owns the returned menu, and the unique_ptr deletes it at scope end.
    std::unique_ptr<QMenu> menu(row.makeContextMenu(nullptr));
    QStringList titles;
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator())
            titles << action->text();
    }
    EXPECT_EQ(titles, (QStringList{"Reload", "Remove Favorite", "Open Slider in Window"}));

    RpcRow maxRow(session.bridge, &focus, session.scheduler);
    maxRow.setActions(actions);
    maxRow.setRow(makeRpc("/", "gain.max", "f32"), false, false, false);
    std::unique_ptr<QMenu> maxMenu(maxRow.makeContextMenu(nullptr));
    EXPECT_EQ(maxMenu->actions().size(), 2);
}

// While the field has the focus, a new value replaces a text the user has not changed (wholly
// selected, so typing replaces it) and never what the user typed; focus leaving writes only what
// was typed.
TEST_F(SettingsPanelTest, ValueWhileFocusedKeepsOnlyTypedDraftsAndFocusLossWritesThem) {
    // The value 1.5 is shown with three decimals, as "1.500".
    auto gain = makeRpc("/", "gain", "f32", true, true, JSONValue::number(1.5));
    session.setDevices({makeDevice("/", {gain})});
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* row = new RpcRow(session.bridge, &focus, session.scheduler, &window);
    // A second focusable widget in the same window, so focus has somewhere to go when it leaves
    // the row.
    auto* other = new QLineEdit(&window);
    layout->addWidget(row);
    layout->addWidget(other);
    row->setRow(gain, false, false, false);
    activate(window);
    EXPECT_EQ(row->valueField()->text(), "1.500");

    // The window's focus value moves the keyboard focus one turn later.
    focus.setValue(row->focusTag());
    // Setting the binding alone has not yet moved the keyboard focus.
    EXPECT_FALSE(row->valueField()->hasFocus());
    session.scheduler.runPending();
    EXPECT_TRUE(row->valueField()->hasFocus());

    // The text is untouched and fully selected, so the new value replaces it, updates the argument
    // and stays fully selected.
    gain.value = JSONValue::number(2.25);
    row->setRow(gain, false, false, false);
    EXPECT_EQ(row->argument(), "2.250");
    EXPECT_EQ(row->valueField()->text(), "2.250");
    EXPECT_EQ(row->valueField()->selectedText(), "2.250");

    // Focus leaving without typing writes nothing.
    other->setFocus();
    session.scheduler.runPending();
    // Focus leaving the field clears the binding's value.
    EXPECT_FALSE(focus.value().has_value());
    EXPECT_TRUE(session.writes().isEmpty());

    // What is typed stays while a value arrives, and is written when the focus leaves.
    row->valueField()->setFocus();
    session.scheduler.runPending();
    // Selecting everything first makes the typed "3" replace the whole text.
    row->valueField()->selectAll();
    QTest::keyClicks(row->valueField(), "3");
    gain.value = JSONValue::number(4);
    row->setRow(gain, false, false, false);
    EXPECT_EQ(row->valueField()->text(), "3");
    // The incoming 4 still updates the committed argument while the typed draft stays in the
    // field.
    EXPECT_EQ(row->committedArgument(), "4.000");
    other->setFocus();
    session.scheduler.runPending();
    // Writes are recorded as "route#name=text".
    EXPECT_EQ(session.writes(), QStringList{"/#gain=3"});
}

// Return writes the field's text. Up and Down step the digit left of the caret and write at once.
// A read-only setting issues no calls.
TEST_F(SettingsPanelTest, ReturnAndArrowKeysWrite) {
    auto gain = makeRpc("/", "gain", "f32", true, true, JSONValue::number(1.5));
    auto fixed = makeRpc("/", "fixed", "i32", true, false, JSONValue::number(4));
    session.setDevices({makeDevice("/", {gain, fixed})});
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* row = new RpcRow(session.bridge, &focus, session.scheduler, &window);
    auto* readOnly = new RpcRow(session.bridge, &focus, session.scheduler, &window);
    layout->addWidget(row);
    layout->addWidget(readOnly);
    row->setRow(gain, false, false, false);
    readOnly->setRow(fixed, false, false, false);
    activate(window);
    row->valueField()->setFocus();
    session.scheduler.runPending();

    // Return writes even an unchanged text; the field keeps the focus.
    pressKey(row->valueField(), Qt::Key_Return);
    pressKey(row->valueField(), Qt::Key_Return);
    // The recorded write carries "1.5" while the field shows "1.500".
    EXPECT_EQ(session.writes(), (QStringList{"/#gain=1.5", "/#gain=1.5"}));
    EXPECT_TRUE(row->valueField()->hasFocus());

    // Up with the caret after the 5 steps it and sends at once; Shift+Up does not step.
    session.calls.clear();
    // In "1.500" position 3 sits just after the 5, so the tenths digit is stepped: 1.5 + 0.1 gives
    // "1.600", and the caret stays at 3.
    row->valueField()->setCursorPosition(3);
    pressKey(row->valueField(), Qt::Key_Up);
    EXPECT_EQ(row->valueField()->text(), "1.600");
    EXPECT_EQ(row->valueField()->cursorPosition(), 3);
    EXPECT_EQ(session.writes(), QStringList{"/#gain=1.6"});
    pressKey(row->valueField(), Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(row->valueField()->text(), "1.600");

    // A read-only setting writes nothing.
    session.calls.clear();
    // updateRPC on the row built from the "fixed" setting makes no call of any kind, not just no
    // write.
    readOnly->updateRPC();
    EXPECT_TRUE(session.calls.empty());
}

// The emoji takes two UTF-16 code units, so caret positions are taken from QString::size. With the
// caret after "12", the units digit steps, so 12.5 becomes 13.5 and the caret stays after the new
// "13". onStep gets one call. Text without a number makes step return false.
TEST_F(SettingsPanelTest, StepperKeepsCaretAfterWideCharacters) {
    SteppableRPCField field(&focus, RpcFocusField::rpc("/#x"), session.scheduler);
    field.setText(QString::fromUtf8("😀 12.5"));
    field.setCursorPosition(int(QString::fromUtf8("😀 12").size()));
    QStringList stepped;
    field.onStep = [&](const QString& text) { stepped << text; };
    EXPECT_TRUE(field.step(+1));
    EXPECT_EQ(field.text(), QString::fromUtf8("😀 13.5"));
    EXPECT_EQ(field.cursorPosition(), int(QString::fromUtf8("😀 13").size()));
    EXPECT_EQ(stepped.size(), 1);
    field.setText("no number");
    field.setCursorPosition(2);
    EXPECT_FALSE(field.step(+1));
}

TEST_F(SettingsPanelTest, SectionsOrderFavouritesAndKeepRowsById) {
    // A bare "gain" matches gain on every device, while "/#rate" matches only the root's rate. The
    // root therefore lists gain, rate, offset, and "/1" lists gain, then offset and rate in their
    // own order.
    UserDefaults::shared().setValue(RPCFavorites::defaultsKey, QStringLiteral("gain\n/#rate"));
    session.setDevices({
        makeDevice("/", {makeRpc("/", "offset", "f32"), makeRpc("/", "rate", "u32"),
                         makeRpc("/", "gain", "f32")}),
        makeDevice("/1", {makeRpc("/1", "offset", "f32"), makeRpc("/1", "rate", "u32"),
                          makeRpc("/1", "gain", "f32")}),
    });
    SettingsSidebarSections sections(session.bridge, &focus, session.scheduler);
    QStringList published;
    QObject::connect(&sections, &SettingsSidebarSections::editableSettingIDsChanged,
                     [&](const QStringList& ids) { published = ids; });
    sections.refresh();
    EXPECT_EQ(rowNames(sections),
              (QStringList{"/#gain", "/#rate", "/#offset", "/1#gain", "/1#offset", "/1#rate"}));
    // The published editable ids follow the row display order.
    EXPECT_EQ(sections.editableSettingIDs(), rowNames(sections));

    // A row keeps its identity (and its draft) when the order changes around it.
    RpcRow* offsetRow = sections.row("/#offset");
    // Changing only the stored favourites reorders the rows with no refresh call, and the row
    // object for "/#offset" is reused.
    UserDefaults::shared().setValue(RPCFavorites::defaultsKey, QStringLiteral("offset"));
    EXPECT_EQ(sections.row("/#offset"), offsetRow);
    EXPECT_EQ(rowNames(sections).first(), "/#offset");

    // Favouriting from a row stores the bare name.
    sections.toggleFavorite(makeRpc("/1", "rate", "u32"));
    EXPECT_EQ(RPCFavorites::storedIds(), (QStringList{"offset", "rate"}));

    // A search without matches hides the section and publishes no ids.
    sections.setSearchText("nothing-matches");
    EXPECT_FALSE(sections.isSectionShown());
    // The ids published last are empty while nothing matches.
    EXPECT_TRUE(published.isEmpty());
    // The search ignores the leading space and letter case, so gain is found on both devices.
    sections.setSearchText(" GAIN");
    EXPECT_TRUE(sections.isSectionShown());
    EXPECT_EQ(rowNames(sections), (QStringList{"/#gain", "/1#gain"}));
}

TEST_F(SettingsPanelTest, EmptyStatesAndReloadOffer) {
    SettingsSidebarSections sections(session.bridge, &focus, session.scheduler);
    sections.show();
    // With no devices the empty state reads "No Settings" and no reload is offered.
    EXPECT_EQ(sections.emptyStateTitle(), "No Settings");
    EXPECT_FALSE(sections.reloadButton()->isVisibleTo(&sections));

    session.setDevices({makeDevice("/", {makeRpc("/", "scope", "capture")})});
    // The invalidation marks the RPC cache as needing reload, and that makes the button appear.
    // The only setting is a capture, which cannot be read, so the button stays disabled and its
    // tooltip says why.
    session.bridge.handleRpcInvalidated(RpcInvalidatedEvent{});
    EXPECT_TRUE(sections.reloadButton()->isVisibleTo(&sections));
    EXPECT_FALSE(sections.reloadButton()->isEnabled());
    EXPECT_EQ(sections.reloadButton()->toolTip(), "No readable settings to reload");
}

// Clicking reload reads gain and rate but skips the capture. It then clears the need-reload flag
// and hides the button.
TEST_F(SettingsPanelTest, ReloadButtonReadsEverySettingAndGoesAway) {
    SettingsSidebarSections sections(session.bridge, &focus, session.scheduler);
    sections.resize(320, 400);
    sections.show();
    session.setDevices({makeDevice("/", {makeRpc("/", "gain", "f32"), makeRpc("/", "rate", "u32"),
                                         makeRpc("/", "scope", "capture")})});
    session.bridge.handleRpcInvalidated(RpcInvalidatedEvent{});
    QToolButton* reload = sections.reloadButton();
    ASSERT_TRUE(reload->isVisibleTo(&sections));
    ASSERT_TRUE(reload->isEnabled());
    EXPECT_EQ(reload->toolTip(), "Reload all readable setting values");

    QTest::mouseClick(reload, Qt::LeftButton);
    EXPECT_FALSE(session.bridge.rpcCacheNeedsReload());
    EXPECT_FALSE(reload->isVisibleTo(&sections));
    EXPECT_EQ(session.reads(), (QStringList{"/#gain", "/#rate"}));
}

// Two windows share one chain but each has its own monitor and binding. Only the monitor of the
// active window acts, and Tab from the last entry wraps to the first. Backtab steps back, and
// Ctrl+Tab still steps forward.
TEST_F(SettingsPanelTest, TabCyclesTheWindowsOwnChain) {
    QWidget first;
    QWidget second;
    auto* firstEdit = new QLineEdit(&first);
    auto* secondEdit = new QLineEdit(&second);
    RpcFocusBinding secondFocus;
    TabFocusMonitor firstMonitor(&first, &focus);
    TabFocusMonitor secondMonitor(&second, &secondFocus);
    const QList<RpcFocusField> chain{RpcFocusField::search(), RpcFocusField::rpc("/#a"),
                                     RpcFocusField::slider("/#s")};
    firstMonitor.setChain(chain);
    secondMonitor.setChain(chain);
    first.show();
    second.show();
    // Only the first window is made active, so Tab in the second passes through its monitor
    // unhandled.
    QApplication::setActiveWindow(&first);

    focus.setValue(RpcFocusField::slider("/#s"));
    secondFocus.setValue(RpcFocusField::rpc("/#a"));
    pressKey(firstEdit, Qt::Key_Tab);
    EXPECT_EQ(focus.value(), RpcFocusField::search()); // wraps around
    pressKey(firstEdit, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focus.value(), RpcFocusField::slider("/#s"));
    pressKey(firstEdit, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(focus.value(), RpcFocusField::search());
    EXPECT_EQ(secondFocus.value(), RpcFocusField::rpc("/#a")); // the other window is untouched

    // A Tab in the inactive window passes on.
    pressKey(secondEdit, Qt::Key_Tab);
    EXPECT_EQ(secondFocus.value(), RpcFocusField::rpc("/#a"));

    // No focus value, or a chain of one entry: passed on.
    focus.setValue(std::nullopt);
    // handle is called directly so its return value can be checked. False means the key was not
    // consumed.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    EXPECT_FALSE(firstMonitor.handle(firstEdit, &tab));
    // A chain of one entry has nowhere to move to, so Tab is passed on.
    firstMonitor.setChain({RpcFocusField::search()});
    focus.setValue(RpcFocusField::search());
    EXPECT_FALSE(firstMonitor.handle(firstEdit, &tab));
}

// Tab and Shift-Tab pass over the entries whose field is not shown; with no other entry shown
// the key is passed on.
TEST_F(SettingsPanelTest, TabPassesOverEntriesNotShown) {
    QWidget window;
    auto* edit = new QLineEdit(&window);
    TabFocusMonitor monitor(&window, &focus);
    monitor.setChain({RpcFocusField::search(), RpcFocusField::rpc("/#a"), RpcFocusField::rpc("/#b"),
                      RpcFocusField::slider("/#s")});
    QSet<QString> hidden{"/#a", "/#b"};
    // setFieldOf maps each entry to the widget shown for it. A null result marks the entry as not
    // shown, so "/#a" and "/#b" are skipped.
    monitor.setFieldOf(
        [&](const RpcFocusField& tag) { return hidden.contains(tag.settingId) ? nullptr : edit; });
    activate(window);

    focus.setValue(RpcFocusField::search());
    pressKey(edit, Qt::Key_Tab);
    // From search, Tab skips both hidden rpc entries and lands on the slider. Backtab skips them
    // back to search.
    EXPECT_EQ(focus.value(), RpcFocusField::slider("/#s"));
    pressKey(edit, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focus.value(), RpcFocusField::search());

    hidden.insert(QString()); // the search field too
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    focus.setValue(RpcFocusField::slider("/#s"));
    // With every other entry hidden, Tab is not consumed and the focus value stays put.
    EXPECT_FALSE(monitor.handle(edit, &tab));
    EXPECT_EQ(focus.value(), RpcFocusField::slider("/#s"));
}
