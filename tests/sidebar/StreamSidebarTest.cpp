#include "sidebar/StreamSidebar.h"
#include "core/UserDefaults.h"
#include "session/BridgeClient.h"
#include "sidebar/BoardViewLayouts.h"
#include "tests/support/ShownToolTip.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Builds one device with two streams. Stream 1 "Motion" has columns col0 and col1 in unit "g", and
// both share the given display value; with no value the row shows "--- g". Stream 2 "Raw" declares
// three columns but lists none.
DeviceInfo probe(std::optional<double> value = std::nullopt) {
    DeviceInfo d;
    d.url = "sim://demo";
    d.route = "/";
    d.meta.name = "Probe";
    StreamInfo s;
    s.streamId = 1;
    s.name = "Motion";
    s.nColumns = 2;
    // Each key is {route, stream id, index} and matches the device route "/" and stream 1, so
    // columnRow({"/", 1, c}) finds these rows.
    for (int c = 0; c < 2; ++c)
        s.columns.push_back(
            ColumnInfo{{"/", 1, c}, QString("col%1").arg(c), "g", "f32", "", value});
    d.streams.push_back(s);
    // This stream has a column count but no ColumnInfo entries, which makes it the column-less
    // stream the tests expect.
    StreamInfo empty;
    empty.streamId = 2;
    empty.name = "Raw";
    empty.nColumns = 3;
    d.streams.push_back(empty);
    return d;
}

class StreamSidebarTest : public ::testing::Test {
protected:
    // dir is constructed before SetUp runs, so every test writes to a fresh, empty defaults file.
    void SetUp() override { UserDefaults::useFile(dir.filePath("defaults.json")); }
    // Delivers devices as the bridge's own metadata handler would. The collapsing test passes an
    // empty list to clear every device.
    void metadata(std::vector<DeviceInfo> devices) {
        bridge.handleMetadataDevices(MetadataEvent{std::move(devices)});
    }
    QTemporaryDir dir;
    ManualScheduler scheduler;
    // Declared after scheduler, so members are initialised in that order and the bridge receives a
    // scheduler that already exists.
    BridgeClient bridge{scheduler};
};

} // namespace

TEST_F(StreamSidebarTest, EmptyStateThenRows) {
    StreamSidebar sidebar(bridge);
    sidebar.resize(320, 600);
    sidebar.show();
    EXPECT_TRUE(sidebar.isShowingEmptyState());
    metadata({probe()});
    EXPECT_FALSE(sidebar.isShowingEmptyState());
    EXPECT_TRUE(sidebar.isShowingStreamsSection());
    // Every stream starts expanded (no board yet); the column-less stream says so.
    ASSERT_TRUE(sidebar.columnRow({"/", 1, 0}));
    EXPECT_EQ(sidebar.columnRow({"/", 1, 0})->valueText(), "--- g");
    // The expansion is written back as an explicit list on the next turn, after the window
    // has restored its own layout from the same change.
    EXPECT_EQ(UserDefaults::shared().stringValue(BoardViewLayouts::storageKey, ""), "");
    // The storage key stays empty until the scheduled write-back runs here.
    scheduler.runPending();
    const auto store = BoardViewLayoutStore::fromRawValue(
        UserDefaults::shared().stringValue(BoardViewLayouts::storageKey, ""));
    ASSERT_TRUE(store.boards.count("probe"));
    // No board was stored beforehand, so both streams of the probe are written as expanded.
    EXPECT_EQ(store.boards.at("probe").expandedStreams->size(), 2u);
}

TEST_F(StreamSidebarTest, LiveValuesUpdateRowsInPlace) {
    // Values are written as a point-decimal locale writes them, whatever the machine's.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // A null shared_ptr with a custom deleter still calls the deleter when it is destroyed. This
    // restores the saved default locale even if an ASSERT returns early.
    const std::shared_ptr<void> restore(nullptr, [saved](void*) { QLocale::setDefault(saved); });
    StreamSidebar sidebar(bridge);
    sidebar.show();
    metadata({probe(1.5)});
    StreamColumnRow* row = sidebar.columnRow({"/", 1, 0});
    ASSERT_TRUE(row);
    metadata({probe(2.25)});
    // The same pointer after a second metadata event shows the row was updated, not rebuilt.
    // Values are written with three decimals: 2.25 becomes "2.250 g".
    EXPECT_EQ(sidebar.columnRow({"/", 1, 0}), row);
    EXPECT_EQ(row->valueText(), "2.250 g");
}

// A value with its unit shows whole whenever the row has room for it, however long; only a
// sidebar too narrow for the text cuts it.
TEST_F(StreamSidebarTest, ValuesAndUnitsStayWholeWhenTheRowHasRoom) {
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const std::shared_ptr<void> restore(nullptr, [saved](void*) { QLocale::setDefault(saved); });
    struct Case {
        double value;
        QString units;
        QString text;
    };
    // Moderate values keep three decimals and group separators, for example -99999.999 becomes
    // "-99,999.999". Larger magnitudes switch to exponent form with three decimals, for example
    // 2.5e5 becomes "2.500e+05".
    const Case cases[] = {{1.5, "g", "1.500 g"},
                          {1049.352, "count", "1,049.352 count"},
                          {-99999.999, "count", "-99,999.999 count"},
                          {2.5e5, "mdps", "2.500e+05 mdps"},
                          {-1.5637e307, "V", "-1.564e+307 V"}};
    StreamSidebar sidebar(bridge);
    sidebar.resize(300, 600);
    sidebar.show();
    for (const Case& c : cases) {
        DeviceInfo device = probe(c.value);
        device.streams[0].columns[0].units = c.units;
        metadata({device});
        StreamColumnRow* row = sidebar.columnRow({"/", 1, 0});
        ASSERT_TRUE(row);
        // Lets pending layout work finish before shown text and widths are measured.
        QCoreApplication::processEvents();
        EXPECT_EQ(row->valueText(), c.text);
        // At width 300 the shown text equals the full text, so nothing was elided.
        EXPECT_EQ(row->valueSlot()->shownText(), c.text);
        EXPECT_GE(row->valueSlot()->width(), 96);
        // Values of one stream end at the same right edge.
        const StreamColumnRow* other = sidebar.columnRow({"/", 1, 1});
        ASSERT_TRUE(other);
        // Maps each value slot's right edge into sidebar coordinates; both columns of stream 1
        // must end at the same x.
        EXPECT_EQ(row->valueSlot()->mapTo(&sidebar, QPoint(row->valueSlot()->width(), 0)).x(),
                  other->valueSlot()->mapTo(&sidebar, QPoint(other->valueSlot()->width(), 0)).x());
    }
}

// Where the locale writes 1,000, a column at zero shows 0,000 beside it, not 0.000.
TEST_F(StreamSidebarTest, ZeroIsWrittenAsTheLocaleWritesTheValuesBesideIt) {
    const QLocale saved;
    // The German locale writes 1.0 as "1,000", with a comma as the decimal separator.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const std::shared_ptr<void> restore(nullptr, [saved](void*) { QLocale::setDefault(saved); });
    StreamSidebar sidebar(bridge);
    sidebar.resize(300, 600);
    sidebar.show();
    DeviceInfo device = probe(0.0);
    device.streams[0].columns[0].name = "Operating state";
    device.streams[0].columns[0].units = "";
    device.streams[0].columns[1].name = "Push button";
    device.streams[0].columns[1].units = "";
    // Column 0 keeps the 0.0 given to probe while column 1 shows 1.0. Empty units leave no suffix
    // after the number.
    device.streams[0].columns[1].displayValue = 1.0;
    metadata({device});
    QCoreApplication::processEvents();
    StreamColumnRow* zero = sidebar.columnRow({"/", 1, 0});
    StreamColumnRow* one = sidebar.columnRow({"/", 1, 1});
    ASSERT_TRUE(zero && one);
    EXPECT_EQ(one->valueSlot()->shownText(), "1,000");
    EXPECT_EQ(zero->valueSlot()->shownText(), "0,000");
}

TEST_F(StreamSidebarTest, ClickPlotsAndSearchFilters) {
    StreamSidebar sidebar(bridge);
    sidebar.resize(320, 600);
    sidebar.show();
    metadata({probe()});
    // Clears any panes so the click below is the only source of one.
    bridge.removeAllPlotPanes();
    StreamColumnRow* row = sidebar.columnRow({"/", 1, 1});
    ASSERT_TRUE(row);
    // A left click inside the row plots its column in a new pane that holds just that key.
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(40, row->height() / 2));
    ASSERT_EQ(bridge.plotPanes().size(), 1u);
    EXPECT_EQ(bridge.plotPanes()[0].columns, (std::set<ColumnKey>{{"/", 1, 1}}));
    // "RAW" still matches the stream named "Raw". Motion's column rows disappear and Raw's header
    // stays listed.
    sidebar.setSearchText("RAW");
    EXPECT_FALSE(sidebar.columnRow({"/", 1, 1}));
    EXPECT_TRUE(sidebar.streamRow("sim://demo#/#stream-2"));
    // With nothing matching, the streams section is hidden.
    sidebar.setSearchText("zzz");
    EXPECT_FALSE(sidebar.isShowingStreamsSection());
}

// Right-clicking a column row offers "Plot N" per pane; a pane that already holds five other
// traces cannot take it, so its entry is disabled, while a full pane that holds the column
// still offers to take it out.
TEST_F(StreamSidebarTest, FullPanesAreDisabledInThePlotMenu) {
    StreamSidebar sidebar(bridge);
    sidebar.resize(320, 600);
    sidebar.show();
    // The right click below is sent to the window handle, so the window must be exposed first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sidebar));
    metadata({probe()});
    bridge.removeAllPlotPanes();
    const std::vector<ColumnKey> others{
        {"/", 3, 0}, {"/", 3, 1}, {"/", 3, 2}, {"/", 3, 3}, {"/", 3, 4}};
    // Pane 1 holds five traces of stream 3 and pane 2 holds one. Pane 3 holds five traces, one of
    // them the clicked column, so it stays enabled.
    bridge.addPlotPane(others);
    bridge.addPlotPane(std::vector<ColumnKey>{{"/", 3, 0}});
    bridge.addPlotPane({{"/", 1, 0}, {"/", 3, 1}, {"/", 3, 2}, {"/", 3, 3}, {"/", 3, 4}});
    QCoreApplication::processEvents();
    StreamColumnRow* row = sidebar.columnRow({"/", 1, 0});
    ASSERT_TRUE(row);

    std::map<std::string, bool> enabled;
    // Clicks at the row's centre line, 40 points in, converted into sidebar coordinates for the
    // window-level event.
    QTest::mouseClick(sidebar.windowHandle(), Qt::RightButton, {},
                      row->mapTo(&sidebar, QPoint(40, row->height() / 2)));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu);
    for (QAction* action : menu->actions())
        if (!action->isSeparator())
            enabled[action->text().toStdString()] = action->isEnabled();
    // Closing the popup keeps it from lingering into later tests.
    menu->close();
    EXPECT_EQ(enabled,
              (std::map<std::string, bool>{
                  {"Plot 1", false}, {"Plot 2", true}, {"Plot 3", true}, {"New Plot", true}}));
}

TEST_F(StreamSidebarTest, CollapsingIsRememberedAcrossReconnects) {
    {
        // This sidebar is destroyed at the end of the scope. The empty metadata before that
        // removes the device.
        StreamSidebar sidebar(bridge);
        sidebar.show();
        metadata({probe()});
        sidebar.setExpanded("sim://demo#/#stream-1", false);
        EXPECT_FALSE(sidebar.columnRow({"/", 1, 0}));
        metadata({});
    }
    // A new client and sidebar share only the defaults file, so the stored collapse of stream 1
    // must come back from storage while stream 2 stays expanded.
    BridgeClient other{scheduler};
    StreamSidebar sidebar(other);
    sidebar.show();
    other.handleMetadataDevices(MetadataEvent{{probe()}});
    EXPECT_FALSE(sidebar.columnRow({"/", 1, 0}));
    EXPECT_TRUE(sidebar.expandedStreamIDs().count("sim://demo#/#stream-2"));
}

TEST_F(StreamSidebarTest, UnreadableLayoutsAreBackedUpBeforeTheyAreReplaced) {
    // Stores text that does not decode as a layout store.
    UserDefaults::shared().setValue(BoardViewLayouts::storageKey, QString("{broken"));
    StreamSidebar sidebar(bridge);
    sidebar.show();
    metadata({probe()});
    // The write-back copies the unreadable text to backupKey before it replaces the stored value
    // with one that decodes.
    scheduler.runPending();
    EXPECT_EQ(UserDefaults::shared().stringValue(BoardViewLayouts::backupKey, ""), "{broken");
    EXPECT_TRUE(BoardViewLayoutStore::decodes(
        UserDefaults::shared().stringValue(BoardViewLayouts::storageKey, "")));
}

// The logo watermark stays at the foot of the column behind the listed streams.
TEST_F(StreamSidebarTest, LogoWatermarkStaysOnceDevicesAreListed) {
    StreamSidebar sidebar(bridge);
    sidebar.resize(320, 700);
    sidebar.show();
    // The logo's ring crosses the column's centre line 18 points above the foot.
    const auto logoInk = [&] {
        const QImage image = sidebar.grab().toImage();
        const QColor background = image.pixelColor(4, image.height() - 4);
        int inked = 0;
        for (int y = image.height() - 30; y < image.height() - 12; ++y) {
            const QColor c = image.pixelColor(image.width() / 2, y);
            inked += std::abs(c.lightness() - background.lightness()) > 3;
        }
        return inked;
    };
    ASSERT_GT(logoInk(), 0) << "drawn with no devices";
    metadata({probe()});
    ASSERT_FALSE(sidebar.isShowingEmptyState());
    EXPECT_GT(logoInk(), 0) << "still drawn with devices listed";
}

// Stream and column names come from the device: their tooltips read exactly as named.
TEST_F(StreamSidebarTest, TooltipsShowDeviceNamesAsTheyAre) {
    StreamSidebar sidebar(bridge);
    sidebar.resize(320, 600);
    sidebar.show();
    // Each awkward text becomes both the stream name and column 0's name. Both tooltips, as
    // shownToolTip renders them, must end with the name unchanged, followed by " in the lowest
    // graph".
    for (const char* text : awkwardTexts) {
        SCOPED_TRACE(text);
        DeviceInfo device = probe();
        device.streams[0].name = QString::fromUtf8(text);
        device.streams[0].columns[0].name = QString::fromUtf8(text);
        metadata({device});
        const StreamHeaderRow* stream = sidebar.streamRow("sim://demo#/#stream-1");
        const StreamColumnRow* column = sidebar.columnRow({"/", 1, 0});
        ASSERT_TRUE(stream);
        ASSERT_TRUE(column);
        const QString inTheLowest =
            QString::fromUtf8(text) + QStringLiteral(" in the lowest graph");
        EXPECT_TRUE(shownToolTip(stream->toolTip())
                        .endsWith(QStringLiteral(" all columns in ") + inTheLowest))
            << stream->toolTip().toStdString();
        EXPECT_TRUE(shownToolTip(column->toolTip()).endsWith(u' ' + inTheLowest))
            << column->toolTip().toStdString();
    }
}

TEST(SidebarValueRowLayout, StacksBelowTwoHundredPoints) {
    QWidget row;
    // The value width of 96 matches the value label's fixed width below.
    auto* layout = new SidebarValueRowLayout(96, 8, 3, &row);
    auto* label = new QLabel("label");
    auto* value = new QLabel("value");
    value->setFixedSize(96, 20);
    layout->addWidget(label);
    layout->addWidget(value);
    layout->setGeometry(QRect(0, 0, 200, layout->heightForWidth(200)));
    EXPECT_EQ(value->geometry().top(), label->geometry().top() > 0 ? value->geometry().top() : 0);
    // At width 200 the value sits beside the label, right-aligned at 200 - 96 = 104.
    EXPECT_EQ(value->geometry().left(), 200 - 96);
    // One point narrower, 199, and the value drops below the label.
    layout->setGeometry(QRect(0, 0, 199, layout->heightForWidth(199)));
    EXPECT_GT(value->geometry().top(), label->geometry().top());
    layout->setGeometry(QRect(0, 0, 150, layout->heightForWidth(150)));
    EXPECT_GT(value->geometry().top(), label->geometry().top());
    // QRect's right() is inclusive, so a value flush with a 150-wide row ends at 149.
    EXPECT_EQ(value->geometry().right(), 149);
    // At 300 wide with a fixed height of 24, the value is right-aligned at 204 and the label keeps
    // at least 96 points.
    layout->setGeometry(QRect(0, 0, 300, 24));
    EXPECT_EQ(value->geometry().left(), 300 - 96);
    EXPECT_GE(label->geometry().width(), 96);
}
