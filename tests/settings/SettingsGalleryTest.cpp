// Renders the settings widgets with realistic content and checks that what a user reads there is
// shown whole. With CORVANE_SETTINGS_GALLERY set to a folder, the pictures are written there as
// PNG files to look at.
#include "FakeSession.h"

#include "core/UserDefaults.h"
#include "settings/CapturePlotView.h"
#include "settings/CaptureResultPane.h"
#include "settings/LogSidebar.h"
#include "settings/RPCFavorites.h"
#include "settings/RPCSliderControlRow.h"
#include "settings/RPCSliderTray.h"
#include "settings/RPCValueSlider.h"
#include "settings/RpcRow.h"
#include "settings/SettingsSidebarSections.h"
#include "settings/SettingsWidgets.h"
#include "settings/SteppableRPCField.h"
#include "widgets/GraphControls.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QListView>
#include <QPixmap>
#include <QToolButton>

#include <vector>

namespace {

// The area of a pane's part in the pane's picture.
QRect areaIn(const QWidget& pane, const QWidget* part) {
    // mapTo turns the part's top-left into the pane's coordinates, which is where the part lies in
    // the grab of the pane.
    return QRect(part->mapTo(&pane, QPoint()), part->size());
}

// The parts a user reads in a pane are shown whole in its picture: each one is shown, lies
// inside the picture, covers no other, and is drawn there (its area is not one plain colour).
void expectShownWhole(const QWidget& pane, const QImage& picture,
                      const std::vector<const QWidget*>& parts, const QString& name) {
    SCOPED_TRACE(name.toStdString());
    for (std::size_t i = 0; i < parts.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(parts[i]);
        // isVisibleTo asks whether the part would show when the pane is shown, not whether the
        // pane itself is visible.
        EXPECT_TRUE(parts[i]->isVisibleTo(&pane));
        const QRect area = areaIn(pane, parts[i]);
        EXPECT_TRUE(picture.rect().contains(area))
            << "at " << area.x() << "," << area.y() << " " << area.width() << "x" << area.height();
        // Each part is checked only against the parts before it, so every pair is checked once.
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_FALSE(area.intersects(areaIn(pane, parts[j]))) << "over part " << j;
        // Clipping to the picture keeps the pixel scan inside it even when the containment check
        // has already failed.
        const QRect inside = area.intersected(picture.rect());
        bool drawn = false;
        // The scan stops at the first pixel that differs from the area's top-left; an area of one
        // flat colour, or an empty one, leaves drawn false.
        for (int y = inside.top(); y <= inside.bottom() && !drawn; ++y)
            for (int x = inside.left(); x <= inside.right() && !drawn; ++x)
                drawn = picture.pixel(x, y) != picture.pixel(inside.topLeft());
        EXPECT_TRUE(drawn);
    }
}

// Sizes and shows the widget, grabs it, saves the grab as name.png in the folder that
// CORVANE_SETTINGS_GALLERY names when it is set, and returns the grab for the checks.
QImage keep(QWidget& widget, const QString& name, QSize size) {
    widget.resize(size);
    widget.show();
    QPixmap picture = widget.grab();
    const QByteArray folder = qgetenv("CORVANE_SETTINGS_GALLERY");
    if (!folder.isEmpty())
        picture.save(QDir(QString::fromLocal8Bit(folder)).filePath(name + ".png"));
    return picture.toImage();
}

// The setting row of the hub's setting, and the slider row of a setting.
const RpcRow* settingRow(const QWidget& pane, const QString& route, const QString& name) {
    // Returns the first row matching both route and name, or nullptr when none does.
    for (const RpcRow* row : pane.findChildren<RpcRow*>())
        if (row->rpc().route == route && row->rpc().name == name)
            return row;
    return nullptr;
}
const RPCSliderControlRow* sliderRow(const QWidget& pane, const QString& name) {
    // Matches on the configuration's name alone, so the first row with that name wins whatever its
    // route.
    for (const RPCSliderControlRow* row : pane.findChildren<RPCSliderControlRow*>())
        if (row->configuration().name == name)
            return row;
    return nullptr;
}

} // namespace

TEST(SettingsGallery, RendersEveryPane) {
    // Points user defaults at a file in the temp folder; the favourites and detail settings that
    // follow are stored there before any pane is built.
    UserDefaults::useFile(QDir::temp().filePath(QStringLiteral("gallery-defaults.json")));
    UserDefaults::shared().setValue(RPCFavorites::defaultsKey, QStringLiteral("gain"));
    UserDefaults::shared().setValue("view.showRPCDetails", true);
    FakeSession session;
    RpcFocusBinding focus;
    auto capture = makeRpc("/", "scope.capture", "capture", true, false);
    // Two devices: the hub at "/" with nine settings, capture among them, and "/1" with an empty
    // name and serial, holding a tiny gain and a name too long for a narrow list.
    session.setDevices(
        {makeDevice("/",
                    {makeRpc("/", "rate", "u32", true, true, JSONValue::number(1000)),
                     makeRpc("/", "offset", "f64", true, true, JSONValue::number(-0.25)),
                     makeRpc("/", "gain", "f32", true, true, JSONValue::number(2.5)),
                     makeRpc("/", "gain.max", "f32", true, true, JSONValue::number(10)),
                     makeRpc("/", "label", "string", true, true, JSONValue::string("<b>bench</b>")),
                     makeRpc("/", "led.enabled", "bool", true, true, JSONValue::boolean(true)),
                     makeRpc("/", "motor.home.start", "unit", false, true),
                     makeRpc("/", "firmware", "string", true, false, JSONValue::string("1.4.2")),
                     capture},
                    "Corvane Hub", "HUB-0042"),
         makeDevice("/1",
                    {makeRpc("/1", "gain", "f32", true, true, JSONValue::number(0.0004)),
                     makeRpc("/1", "a.very.long.setting.name.that.does.not.fit", "i16", true, true,
                             JSONValue::number(-12))},
                    "", "")});

    // The first rows of the list, and the row whose long name must fit a narrow list.
    SettingsSidebarSections sections(session.bridge, &focus, session.scheduler);
    // Slider IDs take the "route#name" form, here the hub's rate setting.
    sections.setActiveSliderIDs({"/#rate"});
    const QImage list = keep(sections, "settings-list", QSize(300, 520));
    std::vector<const QWidget*> listParts;
    for (const char* name : {"rate", "offset", "gain"}) {
        const RpcRow* row = settingRow(sections, "/", name);
        ASSERT_TRUE(row) << name;
        listParts.push_back(row->nameLabel());
        listParts.push_back(row->valueField());
    }
    expectShownWhole(sections, list, listParts, "settings-list");
    SettingsSidebarSections narrow(session.bridge, &focus, session.scheduler);
    // Built again at 200 pixels wide, so the long name on "/1" has to fit a narrow list.
    const QImage narrowList = keep(narrow, "settings-list-narrow", QSize(200, 620));
    const RpcRow* longName = settingRow(narrow, "/1", "a.very.long.setting.name.that.does.not.fit");
    ASSERT_TRUE(longName);
    expectShownWhole(narrow, narrowList, {longName->nameLabel(), longName->valueField()},
                     "settings-list-narrow");

    RPCSliderTray tray(session.bridge, &focus, session.scheduler);
    // Two sliders, gain from 0 to 10 and rate from 0 to 10000, each checked for a whole name label
    // and value field.
    tray.setSliders({RPCSliderConfiguration{"/", "gain", 0, 10, QString("gain.max"), false, true},
                     RPCSliderConfiguration{"/", "rate", 0, 10000, std::nullopt, false, true}});
    const QImage trayPicture = keep(tray, "slider-tray", QSize(520, 240));
    std::vector<const QWidget*> trayParts;
    for (const char* name : {"gain", "rate"}) {
        const RPCSliderControlRow* row = sliderRow(tray, name);
        ASSERT_TRUE(row) << name;
        trayParts.push_back(row->nameLabel());
        trayParts.push_back(row->valueField());
    }
    expectShownWhole(tray, trayPicture, trayParts, "slider-tray");

    // The capture result arrives before the pane exists; the pane built afterwards still shows a
    // chart, which hasChart confirms. The text is a "# t v" header over eleven rows, with names
    // and units in the metadata.
    session.reply(
        "/", "scope.capture",
        JSONValue::object(
            {{"text", JSONValue::string("# t v\n0 0\n1 0.8\n2 0.95\n3 0.3\n4 -0.6\n5 -0.99\n"
                                        "6 -0.4\n7 0.45\n8 0.98\n9 0.6\n10 -0.2")},
             {"metadata", JSONValue::object({{"name", JSONValue::string("Sweep")},
                                             {"units", JSONValue::string("V")},
                                             {"xName", JSONValue::string("t")},
                                             {"xUnits", JSONValue::string("ms")}})}}));
    CaptureResultPane::Options options;
    // The rail is forced to show, so its buttons are drawn in the grab without a pointer over the
    // pane.
    options.alwaysShowsRail = true;
    options.onTrigger = [](const RpcInfo&) {};
    options.onPopOut = [] {};
    options.onClose = [] {};
    CaptureResultPane pane(session.bridge, "/#scope.capture", options, session.scheduler);
    const QImage capturePicture = keep(pane, "capture-pane", QSize(560, 300));
    EXPECT_TRUE(pane.hasChart());
    expectShownWhole(
        pane, capturePicture,
        {pane.triggerButton(), pane.autoButton(), pane.windowButton(), pane.closeButton()},
        "capture-pane");
    expectShownWhole(pane, capturePicture, {pane.chart()}, "capture-pane chart");
    // "/#gain" has no capture result, so this pane shows its empty state, titled "No Capture",
    // with its trigger button.
    CaptureResultPane emptyPane(session.bridge, "/#gain", options, session.scheduler);
    const QImage empty = keep(emptyPane, "capture-pane-empty", QSize(400, 220));
    EXPECT_FALSE(emptyPane.hasChart());
    EXPECT_EQ(emptyPane.emptyTitle()->text(), "No Capture");
    expectShownWhole(emptyPane, empty, {emptyPane.emptyTitle(), emptyPane.triggerButton()},
                     "capture-pane-empty");

    LogSidebar log(session.bridge);
    const QImage noLog = keep(log, "log-empty", QSize(360, 240));
    EXPECT_TRUE(log.showsEmptyState());
    // Three messages: a timestamp with four decimals, a message long enough to wrap, and one of
    // four lines.
    session.bridge.appendLogMessage("/", 3723.4567, "boot complete");
    session.bridge.appendLogMessage("/1/22/333", 3724.0,
                                    "sensor warming up, expect drift for the "
                                    "next few seconds while the heater settles");
    session.bridge.appendLogMessage("/1", 3725.5, "line one\nline two\nline three\nline four");
    const QImage logPicture = keep(log, "log-pane", QSize(360, 260));
    EXPECT_FALSE(log.showsEmptyState());
    // Each message has its own row, whole in the list's view, one below the other.
    ASSERT_EQ(log.model()->rowCount(), 3);
    // A default QRect has bottom() of -1, so the first row passes the order check at any top of
    // zero or more.
    QRect above;
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        const QRect shown = log.list()->visualRect(log.model()->index(row, 0));
        // Every row must lie whole within the viewport and start no higher than the previous row's
        // bottom.
        EXPECT_TRUE(log.list()->viewport()->rect().contains(shown));
        EXPECT_GE(shown.top(), above.bottom());
        above = shown;
    }
    expectShownWhole(log, logPicture, {log.list()}, "log-pane");
}
