/*
 * Checks the plot settings window against the shared UserDefaults store and a BridgeClient. It
 * covers what the first opening shows, how edits are clamped, stored and passed on to the session,
 * how number fields are formatted, and how the log is trimmed. It also covers trace-colour reset
 * and the favourite and URL lists. The fixture fixes the locale and gives each test an empty
 * defaults file in its own temporary directory. Every check reads back through the window's
 * widgets, the store or the bridge.
 */
#include "sidebar/PlotSettingsWindow.h"
#include "core/UserDefaults.h"
#include "plot/PlotTracePalette.h"
#include "session/BridgeClient.h"
#include "sidebar/PreferenceListRows.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

class PlotSettingsWindowTest : public ::testing::Test {
protected:
    // The US English locale makes the expected texts hold, with "," grouping and "." decimals. A
    // new file in this test's directory means no value stored by an earlier test is seen.
    void SetUp() override {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        UserDefaults::useFile(dir.filePath("defaults.json"));
    }
    // Setting the text alone does not emit editingFinished, so without the emit the window would
    // never commit the value.
    void enter(QLineEdit* field, const QString& text) {
        field->setText(text);
        emit field->editingFinished();
    }
    QTemporaryDir dir;
    // The scheduler must be declared before the bridge: members are built in declaration order and
    // the bridge takes the scheduler by reference.
    ManualScheduler scheduler;
    BridgeClient bridge{scheduler};
};

} // namespace

TEST_F(PlotSettingsWindowTest, FirstOpenShowsDefaultsWithoutStoringThem) {
    // The spy is attached before the window is built, so any write made during construction would
    // be counted.
    QSignalSpy writes(&UserDefaults::shared(), &UserDefaults::changed);
    PlotSettingsWindow window(bridge);
    EXPECT_EQ(writes.count(), 0); // showing never writes back
    EXPECT_EQ(window.themeGroup()->checkedId(), 0);
    EXPECT_TRUE(window.fpcsToggle()->isChecked());
    EXPECT_TRUE(window.suppressCommHubToggle()->isChecked());
    EXPECT_EQ(window.defaultWindowField()->text(), "10");
    EXPECT_EQ(window.resolutionReadout()->text(), "1.00x");
    EXPECT_EQ(window.yHysteresisReadout()->text(), "25%");
    EXPECT_EQ(window.fftHysteresisReadout()->text(), "25%");
    EXPECT_EQ(window.detrendGroup()->checkedId(), 3);
    EXPECT_TRUE(window.logFrequencyToggle()->isChecked());
    EXPECT_TRUE(window.logAmplitudeToggle()->isChecked());
    EXPECT_EQ(window.floatPrecisionField()->text(), "10");
    EXPECT_EQ(window.sliderRateField()->text(), "10");
    EXPECT_EQ(window.captureDelayField()->text(), "0.5");
    EXPECT_FALSE(window.logOnStartupToggle()->isChecked());
    // Slider 12 matches the rule that gives position 3.0103 for 1024 MB, times four and rounded.
    // The readout matches PreferenceRules::smokeReadout(1024).
    EXPECT_EQ(window.smokeSlider()->value(), 12); // 3.0 in quarter decades
    EXPECT_EQ(window.smokeReadout()->text(), "1.02 GB");
    EXPECT_EQ(window.scrollbackField()->text(), "100");
    EXPECT_FALSE(window.resetColorsButton()->isEnabled());
}

TEST_F(PlotSettingsWindowTest, EditsStoreClampedValuesAndReachTheSession) {
    PlotSettingsWindow window(bridge);
    auto& d = UserDefaults::shared();
    // Half rounds up: 2.5 is stored as 3 seconds and the bridge's view config receives the same
    // value.
    enter(window.defaultWindowField(), "2.5");
    EXPECT_EQ(d.doubleValue("view.defaultWindowSeconds", 0), 3);
    EXPECT_EQ(bridge.viewConfig().windowSeconds, 3);
    enter(window.sliderRateField(), "500");
    EXPECT_EQ(d.doubleValue("view.rpcSliderRateLimitHz", 0), 120);
    // Text that is not a number is ignored, so the key stays absent rather than being stored as 0.
    enter(window.captureDelayField(), "abc"); // not a number: unchanged
    EXPECT_FALSE(d.contains("view.captureAutoDelaySeconds"));
    // The lowest resolution position gives multiplier 20, which reads as 20 / 100 = "0.20x".
    window.resolutionSlider()->setValue(0);
    EXPECT_EQ(bridge.viewConfig().resolutionMultiplier, 20);
    EXPECT_EQ(window.resolutionReadout()->text(), "0.20x");
    window.fpcsToggle()->setChecked(false);
    EXPECT_EQ(bridge.viewConfig().decimationMethod, DecimationMethod::none);
    window.themeGroup()->button(1)->click();
    EXPECT_EQ(d.stringValue("view.theme", ""), "dark");
    // Position 20 is 20 / 4 = 5 decades, so the store receives 10^5 = 100000 MB.
    window.smokeSlider()->setValue(20);
    EXPECT_DOUBLE_EQ(d.doubleValue("smokeThresholdMegabytes", 0), 100000);
    EXPECT_EQ(window.smokeReadout()->text(), "100.00 GB");
    // A write from elsewhere reaches the window and is clamped on read: 0.97 becomes 0.95, which
    // is slider step 19 at 0.05 per step.
    d.setValue("view.yAxisHysteresis", 0.97); // another window changed it
    EXPECT_EQ(window.yHysteresisSlider()->value(), 19);
    EXPECT_EQ(window.yHysteresisReadout()->text(), "95%");
}

// Every number field writes its value out with grouped digits, as the line count does: the
// largest precision reads "1,000,000", not "1e+06".
TEST_F(PlotSettingsWindowTest, NumberFieldsGroupTheirDigits) {
    PlotSettingsWindow window(bridge);
    // 5000000 is above the precision ceiling, so it is stored and shown as 1,000,000.
    enter(window.floatPrecisionField(), "5000000");
    EXPECT_EQ(window.floatPrecisionField()->text(), "1,000,000");
    enter(window.floatPrecisionField(), "123456.25");
    EXPECT_EQ(window.floatPrecisionField()->text(), "123,456.25");
    // 0.0001 is raised to the 0.001 floor.
    enter(window.floatPrecisionField(), "0.0001");
    EXPECT_EQ(window.floatPrecisionField()->text(), "0.001");
    enter(window.defaultWindowField(), "5000");
    EXPECT_EQ(window.defaultWindowField()->text(), "1,000");
    enter(window.scrollbackField(), "5000000");
    EXPECT_EQ(window.scrollbackField()->text(), "100,000");
}

TEST_F(PlotSettingsWindowTest, ScrollbackTrimsTheLog) {
    for (int i = 0; i < 5; ++i)
        bridge.appendLogMessage("/", i, QString("line %1").arg(i));
    // The window is built after five lines exist, so the trim must apply to lines already held.
    PlotSettingsWindow window(bridge);
    enter(window.scrollbackField(), "0");
    EXPECT_EQ(UserDefaults::shared().integerValue("view.logMessageLineLimit", 0), 1);
    ASSERT_EQ(bridge.logMessages().size(), 1u);
    EXPECT_EQ(bridge.logMessages()[0].message, "line 4");
}

TEST_F(PlotSettingsWindowTest, ColorsAndReset) {
    PlotSettingsWindow window(bridge);
    // The colour is written under darkPaletteKey, and the differing palette enables the reset
    // button.
    window.pickColor(1, true, QColor(0, 0, 255));
    EXPECT_TRUE(window.resetColorsButton()->isEnabled());
    EXPECT_TRUE(UserDefaults::shared()
                    .stringValue(PlotTracePalette::darkPaletteKey, "")
                    .contains("#0000FF"));
    window.resetColorsButton()->click();
    EXPECT_EQ(UserDefaults::shared().stringValue(PlotTracePalette::darkPaletteKey, ""),
              PlotTracePalette::defaultDarkRawValue());
    EXPECT_FALSE(window.resetColorsButton()->isEnabled());
}

TEST_F(PlotSettingsWindowTest, FavoriteAndURLLists) {
    PlotSettingsWindow window(bridge);
    auto* add = window.favoriteAddRow();
    // The add button is disabled while the field is empty.
    EXPECT_FALSE(add->addButton()->isEnabled());
    // Surrounding spaces are trimmed before storing, and the field is emptied after a successful
    // add.
    add->field()->setText("  gain ");
    add->addButton()->click();
    EXPECT_EQ(UserDefaults::shared().stringValue("view.favoriteRPCs", ""), "gain");
    EXPECT_TRUE(add->field()->text().isEmpty());
    add->field()->setText("/1#rate");
    // Return in the field adds as the button does. Favourites are appended at the end and stored
    // joined by newlines.
    emit add->field()->returnPressed();
    EXPECT_EQ(UserDefaults::shared().stringValue("view.favoriteRPCs", ""), "gain\n/1#rate");
    EXPECT_EQ(window.favoriteRowValues(), (QStringList{"gain", "/1#rate"}));

    window.urlAddRow()->field()->setText("tcp://a:1");
    window.urlAddRow()->addButton()->click();
    window.urlAddRow()->field()->setText("tcp://b:2");
    window.urlAddRow()->addButton()->click();
    // URLs are listed newest first, and the bridge's first available device follows that order.
    EXPECT_EQ(window.urlRowValues(), (QStringList{"tcp://b:2", "tcp://a:1"}));
    EXPECT_EQ(bridge.availableDevices().front().url, "tcp://b:2");
}
