// A number too large to write out reads alike wherever the window shows it: four significant
// digits in the exponent form with the locale's decimal mark, as the sliders and their fields
// write it.
#include "tests/app/support/SettingsWindowFixture.h"

#include "sidebar/StreamRows.h"
#include "tests/support/DecimalLocale.h"

namespace {

class NumberFormsTest : public WindowSettingsTest {
protected:
    // A device whose power stream has a voltage column, as a log of it shows.
    void connectVoltageDevice() {
        DeviceInfo device = makeDevice(QStringLiteral("/"), {}, QStringLiteral("Test"));
        device.url = QStringLiteral("sim://test");
        StreamInfo power;
        power.streamId = 1;
        power.name = QStringLiteral("power");
        power.nColumns = 1;
        ColumnInfo voltage;
        voltage.key = ColumnKey{QStringLiteral("/"), 1, 0};
        voltage.name = QStringLiteral("voltage");
        voltage.units = QStringLiteral("V");
        voltage.dataType = QStringLiteral("f64");
        power.columns = {voltage};
        device.streams = {power};
        window->bridge().handleMetadataDevices(MetadataEvent{{device}});
        settle();
    }

    // The value the column's row shows once the core has sent this one (read-outs are written
    // at most every 0.2 s).
    QString shownValue(double value) {
        window->bridge().handleStreamValuesEvent(
            StreamValuesEvent{{StreamValueEvent{ColumnKey{QStringLiteral("/"), 1, 0}, value}}},
            RuntimeEventReceipt{});
        scheduler.advanceSeconds(0.3);
        settle();
        StreamSidebar* sidebar = shown<StreamSidebar>();
        StreamColumnRow* row = sidebar ? sidebar->columnRow({QStringLiteral("/"), 1, 0}) : nullptr;
        return row ? row->valueText() : QStringLiteral("(no row)");
    }
};

} // namespace

// A log whose voltage runs near ±1e307: its stream column reads "-1.564e+307 V" in English and
// "-1,564e+307 V" in German, not "-1.56e+307 V" in both; values too small to write out alike.
TEST_F(NumberFormsTest, TheStreamColumnWritesNumbersTooLargeToWriteOutAsEveryFieldDoes) {
    struct Case {
        DecimalMark mark;
        double value;
        const char* shown;
    };
    const Case cases[] = {
        {DecimalMark::point, -1.5637e307, "-1.564e+307 V"},
        {DecimalMark::point, 1.5637e307, "1.564e+307 V"},
        {DecimalMark::comma, -1.5637e307, "-1,564e+307 V"},
        {DecimalMark::comma, 1.5637e307, "1,564e+307 V"},
        {DecimalMark::comma, 2.5e5, "2,500e+05 V"},
        {DecimalMark::comma, 1.5e-6, "1,500e-06 V"},
        // Four digits, the zeros too: "1.000e+308" reads as precise as "1.232e+05" beside it.
        {DecimalMark::point, 1e308, "1.000e+308 V"},
        {DecimalMark::point, 123200, "1.232e+05 V"},
        {DecimalMark::comma, 1e308, "1,000e+308 V"},
        {DecimalMark::point, 123.4567, "123.457 V"},
        {DecimalMark::comma, 123.4567, "123,457 V"},
    };
    for (const Case& c : cases) {
        DecimalLocaleScope locale(c.mark);
        ASSERT_TRUE(locale.entered());
        connectVoltageDevice();
        EXPECT_EQ(shownValue(c.value), c.shown) << decimalMarkName(c.mark) << " " << c.value;
    }
}
