// What a screen reader says for the controls of a window built with the application's real parts:
// every control that takes the keyboard has a name of its own.
#include "tests/app/support/WindowTestSupport.h"

#include "app/window/DevicePickerLayer.h"
#include "app/window/DocumentContentView.h"
#include "app/window/PlotArea.h"
#include "settings/LogSidebar.h"
#include "settings/RPCSliderControlRow.h"
#include "settings/RpcRow.h"
#include "settings/SteppableRPCField.h"
#include "sidebar/DevicePicker.h"
#include "sidebar/DevicePickerRows.h"
#include "sidebar/PlotSettingsWindow.h"
#include "sidebar/PreferenceListRows.h"
#include "sidebar/StreamRows.h"
#include "sidebar/StreamSidebar.h"
#include "widgets/SegmentButton.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QScrollArea>
#include <QSlider>
#include <QToolButton>

namespace {

QString accessibleName(QWidget* widget) {
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(widget);
    EXPECT_TRUE(element);
    return element ? element->text(QAccessible::Name) : QString();
}

class AccessibleNamesTest : public WindowTest {
protected:
    RealWindowParts parts;

    RpcRow* row(DocumentWindow* w, const QString& name) const {
        for (RpcRow* r : w->findChildren<RpcRow*>())
            if (r->rpc().name == name && r->isVisible())
                return r;
        return nullptr;
    }
};

} // namespace

// The picker is "Connect Device" and its device list "Devices"; the search field says what it
// searches; a stream's disclosure chevron is named by its stream; a setting's field, switch and
// slider value field are named by the setting; the log pane's list is "Log messages".
TEST_F(AccessibleNamesTest, ControlsAreNamedForScreenReaders) {
    DocumentWindow* w = openNew();
    w->resize(1100, 760);
    // Held so that a picker closed by a step stops the case.
    const QPointer<DevicePicker> picker =
        qobject_cast<DevicePicker*>(w->content().pickerLayer().card());
    ASSERT_TRUE(picker);
    const QPointer<QScrollArea> list = picker->findChild<QScrollArea*>();
    ASSERT_TRUE(list);
    EXPECT_EQ(accessibleName(picker), QStringLiteral("Connect Device"));
    EXPECT_EQ(accessibleName(list), QStringLiteral("Devices"));
    // The list reads as a list, its rows as its items, the selected one where its focus is.
    QAccessibleInterface* listElement = QAccessible::queryAccessibleInterface(list);
    ASSERT_TRUE(listElement);
    EXPECT_EQ(listElement->role(), QAccessible::List);
    w->bridge().addRememberedDeviceURL(QStringLiteral("tcp://127.0.0.1:5000"));
    scheduler.runPending();
    QCoreApplication::processEvents();
    ASSERT_TRUE(picker && list) << "a remembered URL closed the picker";
    auto* deviceRow = picker->findChild<DevicePickerRow*>();
    ASSERT_TRUE(deviceRow);
    list->setFocus(Qt::TabFocusReason);
    QAccessibleInterface* rowElement = QAccessible::queryAccessibleInterface(deviceRow);
    ASSERT_TRUE(rowElement);
    EXPECT_EQ(rowElement->role(), QAccessible::ListItem);
    EXPECT_TRUE(rowElement->state().focusable);
    EXPECT_EQ(rowElement->state().focused, deviceRow->isSelected());
    // The new URL's field says what it is for.
    picker->addButton()->click();
    scheduler.runPending();
    QCoreApplication::processEvents();
    ASSERT_TRUE(picker) << "the click closed the picker";
    ASSERT_TRUE(picker->editorRow());
    EXPECT_EQ(accessibleName(picker->editorRow()->field()), QStringLiteral("New Device URL"));
    w->setShowingDevicePicker(false);

    const RpcInfo gain = makeSetting("/", "gain", "f32", 1.5);
    DeviceInfo device =
        makeDevice(QStringLiteral("/"), {gain, makeSetting("/", "enabled", "bool")});
    StreamInfo stream;
    stream.streamId = 1;
    stream.name = QStringLiteral("Motion");
    stream.nColumns = 0;
    device.streams.push_back(stream);
    w->bridge().handleMetadataDevices(MetadataEvent{{device}});
    w->addRPCSlider(gain);
    scheduler.runPending();
    QCoreApplication::processEvents();

    auto* sidebar = w->findChild<StreamSidebar*>();
    ASSERT_TRUE(sidebar);
    EXPECT_EQ(accessibleName(sidebar->searchField()),
              QStringLiteral("Search Streams and Settings"));
    auto* streamRow = w->findChild<StreamHeaderRow*>();
    ASSERT_TRUE(streamRow);
    EXPECT_EQ(accessibleName(streamRow->disclosureButton()), QStringLiteral("Motion"));

    RpcRow* gainRow = row(w, QStringLiteral("gain"));
    ASSERT_TRUE(gainRow);
    ASSERT_TRUE(gainRow->valueField());
    EXPECT_EQ(accessibleName(gainRow->valueField()), QStringLiteral("gain"));
    RpcRow* enabledRow = row(w, QStringLiteral("enabled"));
    ASSERT_TRUE(enabledRow);
    ASSERT_TRUE(enabledRow->controlButton());
    EXPECT_EQ(accessibleName(enabledRow->controlButton()), QStringLiteral("enabled"));

    RPCSliderControlRow* slider = nullptr;
    for (RPCSliderControlRow* r : w->findChildren<RPCSliderControlRow*>())
        slider = r;
    ASSERT_TRUE(slider);
    EXPECT_EQ(accessibleName(slider->valueField()), QStringLiteral("gain"));
    EXPECT_EQ(accessibleName(slider->minimumField()), QStringLiteral("gain minimum"));
    EXPECT_EQ(accessibleName(slider->maximumField()), QStringLiteral("gain maximum"));

    auto* log = w->findChild<LogSidebar*>();
    ASSERT_TRUE(log);
    EXPECT_EQ(accessibleName(log->list()), QStringLiteral("Log messages"));
}

// The settings sheet's fields and sliders are named by the labels in front of them, the fields of
// its lists by the list.
TEST_F(AccessibleNamesTest, SettingsSheetControlsCarryTheirLabels) {
    DocumentWindow* w = openNew();
    w->setShowingDevicePicker(false);
    w->setShowingPlotSettings(true);
    auto* sheet = w->findChild<PlotSettingsWindow*>();
    ASSERT_TRUE(sheet);
    const std::pair<QWidget*, const char*> cases[] = {
        {sheet->defaultWindowField(), "Default window"},
        {sheet->resolutionSlider(), "Resolution"},
        {sheet->yHysteresisSlider(), "Y-axis hysteresis"},
        {sheet->fftHysteresisSlider(), "Axis hysteresis"},
        {sheet->floatPrecisionField(), "Float precision"},
        {sheet->sliderRateField(), "Slider rate"},
        {sheet->captureDelayField(), "Capture delay"},
        {sheet->smokeSlider(), "Smoke"},
        {sheet->scrollbackField(), "Scrollback"},
    };
    for (const auto& [control, name] : cases)
        EXPECT_EQ(accessibleName(control), QString::fromLatin1(name));

    // The list fields say which list they add to or edit.
    w->bridge().addRememberedDeviceURL(QStringLiteral("tcp://10.0.0.7:5555"));
    auto* remembered = sheet->findChild<PreferenceListRow*>();
    ASSERT_TRUE(remembered);
    EXPECT_EQ(accessibleName(remembered->field()), QStringLiteral("Remembered device URL"));
    EXPECT_EQ(accessibleName(sheet->urlAddRow()->field()), QStringLiteral("Remember device URL"));
    EXPECT_EQ(accessibleName(sheet->favoriteAddRow()->field()),
              QStringLiteral("Add favorite setting"));
}

// A saved log's window: the playback scrubber, a Tab stop there, says what it moves.
TEST_F(AccessibleNamesTest, PlaybackScrubberIsNamed) {
    DocumentWindow* w = openSaved(QByteArray("log"));
    QSlider* scrubber = w->content().plotArea().findChild<QSlider*>();
    ASSERT_TRUE(scrubber);
    EXPECT_EQ(accessibleName(scrubber), QStringLiteral("Playback position"));
}

// A screen reader tells a setting's buttons apart by their setting (the rows show many a
// "Capture"), and names the stream and column rows of the stream list by what they show.
TEST_F(AccessibleNamesTest, SettingButtonsAndStreamRowsAreNamed) {
    DocumentWindow* w = openNew();
    w->setShowingDevicePicker(false);
    DeviceInfo device =
        makeDevice(QStringLiteral("/"), {makeSetting("/", "waveform.capture", "capture"),
                                         makeSetting("/", "table.capture", "capture"),
                                         makeSetting("/", "settings.reload", "unit")});
    device.streams.push_back(oneColumnStream(QStringLiteral("Motion"), QStringLiteral("accel.x"),
                                             {}, QStringLiteral("Acceleration along x")));
    w->bridge().handleMetadataDevices(MetadataEvent{{device}});
    scheduler.runPending();
    QCoreApplication::processEvents();

    for (const char* name : {"waveform.capture", "table.capture", "settings.reload"}) {
        RpcRow* setting = row(w, QString::fromLatin1(name));
        ASSERT_TRUE(setting && setting->controlButton()) << name;
        EXPECT_EQ(accessibleName(setting->controlButton()), QString::fromLatin1(name));
    }
    auto* streamRow = w->findChild<StreamHeaderRow*>();
    ASSERT_TRUE(streamRow);
    EXPECT_EQ(accessibleName(streamRow), QStringLiteral("Motion"));
    auto* columnRow =
        w->findChild<StreamSidebar*>()->columnRow(ColumnKey{QStringLiteral("/"), 1, 0});
    ASSERT_TRUE(columnRow);
    // The row shows the column's description, not its name "accel.x".
    EXPECT_EQ(accessibleName(columnRow), QStringLiteral("Acceleration along x"));
}

// The choices of the sheet's segmented pickers say which row they belong to: "None" alone does
// not tell the detrend method from anything else.
TEST_F(AccessibleNamesTest, SegmentedChoicesNameTheirRow) {
    DocumentWindow* w = openNew();
    w->setShowingDevicePicker(false);
    w->setShowingPlotSettings(true);
    auto* sheet = w->findChild<PlotSettingsWindow*>();
    ASSERT_TRUE(sheet);
    QStringList names;
    for (SegmentButton* segment : sheet->findChildren<SegmentButton*>()) {
        names << accessibleName(segment);
        // One choice of several, as a radio button reads, checked when chosen.
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(segment);
        ASSERT_TRUE(element);
        EXPECT_EQ(element->role(), QAccessible::RadioButton);
        EXPECT_TRUE(element->state().checkable);
        EXPECT_EQ(bool(element->state().checked), segment->isChecked());
    }
    names.sort();
    EXPECT_EQ(names,
              (QStringList{"Detrend: Linear", "Detrend: Mean", "Detrend: None",
                           "Detrend: Quadratic", "Theme: Dark", "Theme: Light", "Theme: System"}));
}
