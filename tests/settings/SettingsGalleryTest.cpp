// Renders the settings widgets with realistic content. With CORVANE_SETTINGS_GALLERY set to a
// folder, the pictures are written there as PNG files to look at.
#include "FakeSession.h"

#include "core/UserDefaults.h"
#include "settings/CaptureResultPane.h"
#include "settings/LogSidebar.h"
#include "settings/RPCFavorites.h"
#include "settings/RPCSliderTray.h"
#include "settings/SettingsSidebarSections.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QPixmap>
#include <QScrollArea>

#include <algorithm>
#include <map>

namespace {

// A picture that shows something: besides its most common (background) colour, a fair part
// of it is drawn in several colours (text, symbols, frames).
void expectDrawn(const QImage& image, const QString& name) {
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    int background = 0;
    for (const auto& [colour, count] : counts)
        background = std::max(background, count);
    const double drawn = 1.0 - double(background) / (double(image.width()) * image.height());
    EXPECT_GT(drawn, 0.02) << name.toStdString();
    EXPECT_GT(counts.size(), 16u) << name.toStdString();
}

void keep(QWidget& widget, const QString& name, QSize size) {
    widget.resize(size);
    widget.show();
    QPixmap picture = widget.grab();
    expectDrawn(picture.toImage(), name);
    const QByteArray folder = qgetenv("CORVANE_SETTINGS_GALLERY");
    if (!folder.isEmpty())
        picture.save(QDir(QString::fromLocal8Bit(folder)).filePath(name + ".png"));
}

} // namespace

TEST(SettingsGallery, RendersEveryPane) {
    UserDefaults::useFile(QDir::temp().filePath(QStringLiteral("gallery-defaults.json")));
    UserDefaults::shared().setValue(RPCFavorites::defaultsKey, QStringLiteral("gain"));
    UserDefaults::shared().setValue("view.showRPCDetails", true);
    FakeSession session;
    RpcFocusBinding focus;
    auto capture = makeRpc("/", "scope.capture", "capture", true, false);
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

    SettingsSidebarSections sections(session.bridge, &focus, session.scheduler);
    sections.setActiveSliderIDs({"/#rate"});
    keep(sections, "settings-list", QSize(300, 520));
    SettingsSidebarSections narrow(session.bridge, &focus, session.scheduler);
    keep(narrow, "settings-list-narrow", QSize(200, 620));

    RPCSliderTray tray(session.bridge, &focus, session.scheduler);
    tray.setSliders({RPCSliderConfiguration{"/", "gain", 0, 10, QString("gain.max"), false, true},
                     RPCSliderConfiguration{"/", "rate", 0, 10000, std::nullopt, false, true}});
    keep(tray, "slider-tray", QSize(520, 240));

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
    options.alwaysShowsRail = true;
    options.onTrigger = [](const RpcInfo&) {};
    options.onPopOut = [] {};
    options.onClose = [] {};
    CaptureResultPane pane(session.bridge, "/#scope.capture", options, session.scheduler);
    keep(pane, "capture-pane", QSize(560, 300));
    CaptureResultPane emptyPane(session.bridge, "/#gain", options, session.scheduler);
    keep(emptyPane, "capture-pane-empty", QSize(400, 220));

    LogSidebar log(session.bridge);
    keep(log, "log-empty", QSize(360, 240));
    session.bridge.appendLogMessage("/", 3723.4567, "boot complete");
    session.bridge.appendLogMessage("/1/22/333", 3724.0,
                                    "sensor warming up, expect drift for the "
                                    "next few seconds while the heater settles");
    session.bridge.appendLogMessage("/1", 3725.5, "line one\nline two\nline three\nline four");
    keep(log, "log-pane", QSize(360, 260));
}
