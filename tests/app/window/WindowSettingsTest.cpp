// The settings side of a real document window, built with the application's own sidebar, slider
// tray, log pane and focus wiring: the log pane's Clear and the settings' Reload, typed values
// and Return, a device that refuses a write, focus that leaves for another window or a context
// menu, fields reached by Tab, the keyboard's way to a row's menu, the slider range fields, and
// Tab outside the window's chain.
#include "tests/app/support/SettingsWindowFixture.h"

TEST_F(WindowSettingsTest, LogPaneClearEmptiesTheList) {
    UserDefaults::shared().setValue(WindowPreferences::showLogPanel, true);
    settle();
    window->bridge().appendLogMessage("/", 1.0, "first");
    window->bridge().appendLogMessage("/", 2.0, "second");
    auto* pane = shown<LogSidebar>();
    ASSERT_TRUE(pane);
    ASSERT_TRUE(pane->clearButton()->isVisible());
    ASSERT_TRUE(pane->clearButton()->isEnabled());

    QTest::mouseClick(pane->clearButton(), Qt::LeftButton);
    EXPECT_TRUE(window->bridge().logMessages().empty());
    EXPECT_TRUE(pane->showsEmptyState());
    EXPECT_FALSE(pane->clearButton()->isEnabled());
}

TEST_F(WindowSettingsTest, ReloadOfferGoesAwayAndReadsTheSettings) {
    connectDevice({setting("gain", "f32", JSONValue::number(1.5))});
    window->bridge().handleRpcInvalidated(RpcInvalidatedEvent{});
    auto* sections = shown<SettingsSidebarSections>();
    ASSERT_TRUE(sections);
    QToolButton* reload = sections->reloadButton();
    ASSERT_TRUE(reload->isVisible());

    QTest::mouseClick(reload, Qt::LeftButton);
    settle();
    EXPECT_FALSE(reload->isVisible());
    EXPECT_FALSE(window->bridge().rpcCacheNeedsReload());
    EXPECT_EQ(reads(), QStringList{"gain"});
}

// A value the device's type cannot hold is shown at once, refused by the device, and then read
// back: the row ends up showing the device's own value again, and the error is recorded. When
// the readback fails as well (the device went away), the row shows the last value the device
// reported.
TEST_F(WindowSettingsTest, RefusedWriteShowsTheDevicesValueAgain) {
    struct Case {
        const char* name;
        const char* argType;
        double deviceValue;
        const char* typed;
        const char* sent;
        const char* shownAfter;
    };
    const Case cases[] = {
        {"led.brightness", "u8", 128, "329", "329", "128"},
        {"trim", "i8", -5, "-200", "-200", "-5"},
        {"span", "i16", 7, "40000", "40000", "7"},
        {"gain", "f32", 1.5, "1e39", "1e+39", "1.500"},
    };
    for (const bool readbackFails : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(readbackFails ? "the readback fails" : "the readback answers");
            connectDevice({setting(c.name, c.argType, JSONValue::number(c.deviceValue))});
            RpcRow* r = row(c.name);
            ASSERT_TRUE(r);
            SteppableRPCField* field = r->valueField();
            ASSERT_TRUE(field && field->isVisible());
            EXPECT_EQ(field->text(), c.shownAfter);

            typeInto(field, c.typed);
            QTest::keyClick(field, Qt::Key_Return);
            ASSERT_EQ(writes(), QStringList{QString::fromLatin1(c.name) + u'=' + c.sent});
            settle(); // the written value is shown at once
            EXPECT_EQ(window->bridge().rpc("/", c.name)->value,
                      JSONValue::number(std::stod(c.typed)));

            // Leaving the field after Return sends nothing more: nothing was typed since.
            QTest::mouseClick(searchField(), Qt::LeftButton);
            settle();
            ASSERT_EQ(writes().size(), 1);

            // The device refuses each write; the answer to the newest one brings the readback.
            const QString error = QStringLiteral("Value out of range for ") + c.argType;
            const std::vector<RecordedCall> sent = calls;
            for (const RecordedCall& call : sent)
                answer(call, false, std::nullopt, error);
            EXPECT_EQ(window->bridge().errors().last(),
                      "/ " + QString::fromLatin1(c.name) + ": " + error);
            scheduler.advance(std::chrono::seconds(2)); // readbacks of one setting are 2 s apart
            ASSERT_EQ(reads(), QStringList{c.name});
            if (readbackFails)
                answer(calls.back(), false, std::nullopt, "Not connected to a device");
            else
                answer(calls.back(), true, JSONValue::number(c.deviceValue));
            EXPECT_EQ(window->bridge().rpc("/", c.name)->value, JSONValue::number(c.deviceValue));
            EXPECT_EQ(field->text(), c.shownAfter);
            EXPECT_EQ(r->committedArgument(), c.shownAfter);
        }
    }
}

// Switching to another window or right-clicking a setting's name for its menu does not end
// editing: nothing is written, the window keeps its focus value and the field its keyboard focus
// and draft; Tab then ends editing and writes the draft.
TEST_F(WindowSettingsTest, FocusLeavingForAnotherWindowOrAPopupWritesNothing) {
    const RpcInfo gain = setting("gain", "f32", JSONValue::number(1.5));
    connectDevice({gain, setting("rate", "u32", JSONValue::number(10))});
    window->toggleRPCSlider(gain);
    settle();
    ASSERT_TRUE(sliderRow("gain"));

    struct Case {
        const char* what;
        QLineEdit* field;
        RpcFocusField tag;
        QWidget* name; // right-clicked for its menu
        QStringList menu;
    };
    const Case cases[] = {
        {"setting field",
         row("gain")->valueField(),
         RpcFocusField::rpc("/#gain"),
         row("gain")->nameLabel(),
         {"Reload", "Favorite", "Open Slider in Window"}},
        {"setting field, the other row's name",
         row("gain")->valueField(),
         RpcFocusField::rpc("/#gain"),
         row("rate")->nameLabel(),
         {"Reload", "Favorite", "Open Slider in Window"}},
        {"slider value field",
         sliderRow("gain")->valueField(),
         RpcFocusField::slider("/#gain"),
         sliderRow("gain")->nameLabel(),
         {"Open in Window", "Remove Slider"}},
    };
    QWidget otherWindow;
    otherWindow.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.field->isVisible());
        typeInto(c.field, "2.2");
        ASSERT_EQ(focusValue().value(), c.tag);
        calls.clear();

        activate(&otherWindow);
        settle();
        EXPECT_TRUE(writes().isEmpty());
        EXPECT_EQ(focusValue().value(), c.tag);
        activate(window.get());
        settle();
        EXPECT_TRUE(c.field->hasFocus());

        EXPECT_EQ(rightClickMenu(c.name), c.menu);
        EXPECT_TRUE(writes().isEmpty());
        EXPECT_EQ(focusValue().value(), c.tag);
        EXPECT_TRUE(c.field->hasFocus());
        EXPECT_EQ(c.field->text(), "2.2");

        QTest::keyClick(c.field, Qt::Key_Tab);
        settle();
        EXPECT_EQ(writes(), QStringList{"gain=2.2"});
        EXPECT_NE(focusValue().value(), c.tag);
    }
}

// A field reached by Tab or Shift-Tab has its whole text selected, so typing replaces the value
// instead of adding to it; leaving with Tab writes what was typed.
TEST_F(WindowSettingsTest, TypingIntoAFieldReachedByTabReplacesItsValue) {
    const RpcInfo gain = setting("gain", "f32", JSONValue::number(1.5));
    connectDevice({gain, setting("samplerate", "u32", JSONValue::number(200))});
    window->toggleRPCSlider(gain);
    settle();

    struct Case {
        const char* what;
        RpcFocusField tag;
        bool backward;
        const char* typed;
        const char* written;
    };
    const Case cases[] = {
        {"integer setting", RpcFocusField::rpc("/#samplerate"), false, "50", "samplerate=50"},
        {"float setting", RpcFocusField::rpc("/#gain"), false, "2.5", "gain=2.5"},
        {"slider value by Shift-Tab", RpcFocusField::slider("/#gain"), true, "0.75", "gain=0.75"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTest::mouseClick(searchField(), Qt::LeftButton);
        settle();
        tabTo(c.tag, c.backward);
        auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_TRUE(field);
        ASSERT_FALSE(field->text().isEmpty());
        EXPECT_EQ(field->selectedText(), field->text());

        calls.clear();
        QTest::keyClicks(field, QString::fromLatin1(c.typed));
        press(c.backward ? Qt::Key_Backtab : Qt::Key_Tab,
              c.backward ? Qt::ShiftModifier : Qt::NoModifier);
        EXPECT_EQ(writes(), QStringList{c.written});
    }
}

// Tab and Shift-Tab scroll the field they focus into the sidebar's view.
TEST_F(WindowSettingsTest, FieldFocusedByTabIsScrolledIntoView) {
    std::vector<RpcInfo> many;
    for (int i = 0; i < 40; ++i)
        many.push_back(setting(QStringLiteral("setting%1").arg(i, 2, 10, QLatin1Char('0')), "u16",
                               JSONValue::number(i)));
    connectDevice(many);
    window->resize(1000, 480);
    settle();
    const auto inView = [](QWidget* field) {
        QScrollArea* area = nullptr;
        for (QWidget* p = field->parentWidget(); p && !area; p = p->parentWidget())
            area = qobject_cast<QScrollArea*>(p);
        EXPECT_TRUE(area);
        if (!area)
            return false;
        const QRect shown(field->mapTo(area->viewport(), QPoint(0, 0)), field->size());
        return area->viewport()->rect().contains(shown);
    };

    QTest::mouseClick(searchField(), Qt::LeftButton);
    settle();
    press(Qt::Key_Backtab, Qt::ShiftModifier); // around to the toolbar, the round's last stop
    press(Qt::Key_Backtab, Qt::ShiftModifier); // the last setting
    ASSERT_TRUE(focusValue().value());
    RpcRow* last = row(focusValue().value()->settingId.section(u'#', 1));
    ASSERT_TRUE(last);
    EXPECT_TRUE(last->valueField()->hasFocus());
    EXPECT_TRUE(inView(last->valueField()));

    press(Qt::Key_Tab); // the toolbar
    press(Qt::Key_Tab); // the search field
    press(Qt::Key_Tab); // the first setting's name, which adds its slider
    press(Qt::Key_Tab); // the first setting, scrolled back up
    RpcRow* first = row(focusValue().value()->settingId.section(u'#', 1));
    ASSERT_TRUE(first);
    EXPECT_NE(first, last);
    EXPECT_TRUE(first->valueField()->hasFocus());
    EXPECT_TRUE(inView(first->valueField()));
    EXPECT_FALSE(inView(last->valueField()));
}

// The Menu key and Shift+F10 in a setting field open the row's menu, as a right-click on its
// name does; the draft stays and nothing is written.
TEST_F(WindowSettingsTest, MenuKeyInASettingFieldOpensTheRowsMenu) {
    connectDevice({setting("led.brightness", "u8", JSONValue::number(128))});
    SteppableRPCField* field = row("led.brightness")->valueField();
    typeInto(field, "42");
    calls.clear();

    struct Case {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const Case cases[] = {{"Menu key", Qt::Key_Menu, Qt::NoModifier},
                          {"Shift+F10", Qt::Key_F10, Qt::ShiftModifier}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTest::keyClick(field, c.key, c.modifiers);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_TRUE(menu);
        QStringList titles;
        for (QAction* action : menu->actions())
            if (!action->isSeparator())
                titles << action->text();
        EXPECT_EQ(titles, (QStringList{"Reload", "Favorite", "Open Slider in Window"}));
        QTest::keyClick(menu, Qt::Key_Escape);
        settle();
        EXPECT_FALSE(QApplication::activePopupWidget());
        EXPECT_TRUE(field->hasFocus());
        EXPECT_EQ(field->text(), "42");
        EXPECT_TRUE(writes().isEmpty());
    }
}

// A new slider's range ends where the setting's type ends: a u8 holding 188 gets 0...255, not
// the next power of ten.
TEST_F(WindowSettingsTest, NewSliderRangeStaysWithinTheSettingsType) {
    connectDevice({setting("led.brightness", "u8", JSONValue::number(188))});
    QTest::mouseClick(row("led.brightness")->nameLabel(), Qt::LeftButton);
    settle();
    RPCSliderControlRow* slider = sliderRow("led.brightness");
    ASSERT_TRUE(slider);
    EXPECT_EQ(window->rpcSliders().front().maximum, 255);
    EXPECT_EQ(slider->maximumField()->text(), "255");
}

// A slider window never overprints its fields: its minimum size holds the whole row, and where
// a desktop sets a smaller size anyway (310 x 170, no window manager to keep the minimum) the
// Min, value and Max fields narrow instead of running into each other.
TEST_F(WindowSettingsTest, SliderWindowNeverOverprintsItsFields) {
    const RpcInfo brightness = setting("led.brightness", "u16", JSONValue::number(188));
    connectDevice({brightness});
    window->popOutSlider(brightness);
    settle();
    const QPointer<PopoutWindow> popout = window->popouts().sliderPopout(brightness.id());
    ASSERT_TRUE(popout);
    auto* row = popout->findChild<RPCSliderControlRow*>();
    ASSERT_TRUE(row);
    const auto area = [&popout](QWidget* part) {
        return QRect(part->mapTo(popout, QPoint(0, 0)), part->size());
    };
    for (const bool windowManagerKeepsTheMinimum : {true, false}) {
        SCOPED_TRACE(windowManagerKeepsTheMinimum ? "minimum kept" : "minimum ignored");
        ASSERT_TRUE(popout) << "the slider window closed";
        if (!windowManagerKeepsTheMinimum)
            popout->setMinimumSize(0, 0);
        popout->resize(310, 170);
        settle();
        EXPECT_EQ(popout->width() == 310, !windowManagerKeepsTheMinimum);
        const QRect minimum = area(row->minimumField());
        const QRect value = area(row->valueField());
        const QRect maximum = area(row->maximumField());
        const QRect slider = area(row->slider());
        EXPECT_FALSE(minimum.intersects(value));
        EXPECT_FALSE(value.intersects(maximum));
        EXPECT_FALSE(slider.intersects(value));
        EXPECT_FALSE(area(row->nameLabel()).intersects(slider));
        for (const QRect& part : {minimum, value, maximum, slider})
            EXPECT_TRUE(popout->rect().contains(part));
    }
}

// The slider's Min and Max fields are drafts: a window switch or a context menu applies nothing,
// Return, the keypad's Enter or Tab applies what was typed, and a text left as it was changes
// nothing (the range keeps following the companion maximum).
TEST_F(WindowSettingsTest, SliderRangeFieldsApplyOnlyWhatWasTyped) {
    const RpcInfo gain = setting("gain", "f32", JSONValue::number(1.5));
    connectDevice({gain, setting("gain.max", "f32", JSONValue::number(8))});
    window->toggleRPCSlider(gain);
    settle();
    RPCSliderControlRow* slider = sliderRow("gain");
    ASSERT_TRUE(slider);
    const RPCSliderConfiguration made = window->rpcSliders().front();
    ASSERT_FALSE(made.maximumEdited);

    for (QLineEdit* field : {slider->minimumField(), slider->maximumField()}) {
        QTest::mouseClick(field, Qt::LeftButton);
        settle();
        press(Qt::Key_Tab);
        QTest::mouseClick(field, Qt::LeftButton);
        settle();
        QTest::mouseClick(searchField(), Qt::LeftButton);
        settle();
    }
    EXPECT_EQ(window->rpcSliders().front(), made);

    struct Case {
        const char* what;
        QLineEdit* field;
        const char* typed;
        Qt::Key apply;
        double minimum, maximum;
        bool maximumEdited;
    };
    const Case cases[] = {
        {"minimum, Tab", slider->minimumField(), "0.5", Qt::Key_Tab, 0.5, made.maximum, false},
        {"maximum, Return", slider->maximumField(), "20", Qt::Key_Return, 0.5, 20, true},
        {"minimum, keypad Enter", slider->minimumField(), "1", Qt::Key_Enter, 1, 20, true},
    };
    QWidget otherWindow;
    otherWindow.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RPCSliderConfiguration before = window->rpcSliders().front();
        typeInto(c.field, c.typed);
        activate(&otherWindow);
        settle();
        activate(window.get());
        settle();
        rightClickMenu(slider->nameLabel());
        EXPECT_EQ(window->rpcSliders().front(), before);
        EXPECT_EQ(c.field->text(), c.typed);

        QTest::keyClick(c.field, c.apply,
                        c.apply == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        settle();
        const RPCSliderConfiguration after = window->rpcSliders().front();
        EXPECT_EQ(after.minimum, c.minimum);
        EXPECT_EQ(after.maximum, c.maximum);
        EXPECT_EQ(after.maximumEdited, c.maximumEdited);
    }
}

// Once the search field loses the focus to a field outside the chain (a slider's Min field),
// the window's focus value is none and Tab there goes on from that field (to the slider's value
// field beside it), not to the field the search field's old value leads to.
TEST_F(WindowSettingsTest, TabInAFieldOutsideTheChainIsPassedOn) {
    const RpcInfo gain = setting("gain", "f32", JSONValue::number(1.5));
    connectDevice({gain});
    window->toggleRPCSlider(gain);
    settle();
    QLineEdit* minimum = sliderRow("gain")->minimumField();
    SteppableRPCField* settingField = row("gain")->valueField();
    ASSERT_TRUE(minimum->isVisible());

    QTest::mouseClick(searchField(), Qt::LeftButton);
    settle();
    EXPECT_EQ(focusValue().value(), RpcFocusField::search());

    QTest::mouseClick(minimum, Qt::LeftButton);
    settle();
    EXPECT_TRUE(minimum->hasFocus());
    EXPECT_EQ(focusValue().value(), std::nullopt);

    QTest::keyClick(minimum, Qt::Key_Tab);
    settle();
    EXPECT_FALSE(minimum->hasFocus());
    EXPECT_TRUE(sliderRow("gain")->valueField()->hasFocus());
    EXPECT_FALSE(settingField->hasFocus());
    EXPECT_NE(focusValue().value(), RpcFocusField::rpc("/#gain"));

    // Switching windows from the search field keeps its focus value, so Tab goes on in the chain.
    QTest::mouseClick(searchField(), Qt::LeftButton);
    settle();
    QWidget otherWindow;
    otherWindow.show();
    activate(&otherWindow);
    settle();
    activate(window.get());
    settle();
    EXPECT_EQ(focusValue().value(), RpcFocusField::search());
    QTest::keyClick(searchField(), Qt::Key_Tab);
    settle();
    QWidget* name = row("gain")->nameLabel(); // the name that adds or removes the slider
    EXPECT_TRUE(name->hasFocus());
    QTest::keyClick(name, Qt::Key_Tab);
    settle();
    EXPECT_EQ(focusValue().value(), RpcFocusField::rpc("/#gain"));
    EXPECT_TRUE(settingField->hasFocus());
}
