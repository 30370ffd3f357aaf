// Device texts too long for their room, as a log's 255-letter names are: the sidebar's device
// headings are cut with an ellipsis and read whole on hover, and a stream's message breaks into
// lines rather than be cut.
#include "tests/app/support/WindowTestSupport.h"

#include "settings/SettingsSidebarSections.h"
#include "settings/SettingsWidgets.h"
#include "sidebar/StreamRows.h"
#include "sidebar/StreamSidebar.h"
#include "tests/session/SessionTestSupport.h"
#include "tests/support/LabelReadsWhole.h"
#include "tests/support/ShownToolTip.h"

#include <QCoreApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QTest>
#include <QToolTip>


namespace {

// A name of 255 letters as a device may give it: markup-like letters first, "_END" last.
QString longName(const QString& start) {
    QString name = start;
    while (name.size() < 251)
        name += QStringLiteral("abcdefghij").at(name.size() % 10);
    return name + QStringLiteral("_END");
}

const QString deviceName = longName(QStringLiteral("Device<i>&_"));
const QString streamName = longName(QStringLiteral("stream<b>&\"'_"));
const QString columnName = longName(QStringLiteral("column_"));
const QString hubRoute = QStringLiteral("/1/0");

// The log's device with its long names and a setting, and a hub with short ones beside it.
std::vector<DeviceInfo> longNamedDevices() {
    DeviceInfo named = device(QStringLiteral("/"), deviceName,
                              {stream(1, streamName,
                                      {column(QStringLiteral("/"), 1, 0, columnName,
                                              QStringLiteral("nT"))})},
                              {makeSetting(QStringLiteral("/"), QStringLiteral("gain"),
                                           QStringLiteral("f32"), 1.5)});
    named.meta.serialNumber = QStringLiteral("SER-1");
    DeviceInfo hub =
        device(hubRoute, QStringLiteral("Hub Board"),
               {stream(1, QStringLiteral("power"),
                       {column(hubRoute, 1, 0, QStringLiteral("voltage"), QStringLiteral("V"))}),
                // Its column records missing, as the demo's diagnostics stream's are.
                StreamInfo{2, QStringLiteral("diagnostics"), 2, 4, 10.0, {}}});
    return {named, hub};
}

// The text a hover over the widget's point shows in a tooltip (empty: none).
QString hoverTip(QWidget* widget, QPoint at) {
    // A tooltip goes a moment after it is hidden: the last one is gone before the hover.
    QToolTip::hideText();
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
    QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QCoreApplication::sendEvent(widget, &help);
    return QToolTip::isVisible() ? shownToolTip(QToolTip::text()) : QString();
}

class CutTextsTest : public WindowTest {
protected:
    RealWindowParts parts;

    // A window of the given size showing the devices' streams, no picker over it.
    DocumentWindow* showDevices(QSize size) {
        DocumentWindow* w = openNew();
        w->setShowingDevicePicker(false);
        w->resize(size);
        w->bridge().handleMetadataDevices(MetadataEvent{longNamedDevices()});
        scheduler.runPending();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        return w;
    }
    static StreamSidebar* shownSidebar(DocumentWindow* w) {
        for (StreamSidebar* sidebar : w->findChildren<StreamSidebar*>())
            if (sidebar->isVisible())
                return sidebar;
        return nullptr;
    }
};

} // namespace

// The log's 255-letter device name was clipped mid-letter in the streams' heading, with nothing
// to read the rest by; both device headings (streams and settings) now end in an ellipsis inside
// the sidebar and show the whole name on hover. A name that fits shows no tooltip.
TEST_F(CutTextsTest, DeviceHeadingsCutLongNamesAndShowThemWholeOnHover) {
    DocumentWindow* w = showDevices(QSize(1110, 750));
    StreamSidebar* sidebar = shownSidebar(w);
    ASSERT_NE(sidebar, nullptr);
    auto* settings = sidebar->findChild<SettingsSidebarSections*>();
    ASSERT_NE(settings, nullptr);
    const struct {
        const char* place;
        QWidget* heading; // the part of the sidebar holding the device's heading
    } places[] = {{"streams", sidebar->findChild<DeviceSectionHeader*>()}, {"settings", settings}};
    for (const auto& place : places) {
        SCOPED_TRACE(place.place);
        ASSERT_NE(place.heading, nullptr);
        ElidedLabel* name = nullptr;
        ElidedLabel* hub = nullptr;
        for (ElidedLabel* label : place.heading->findChildren<ElidedLabel*>()) {
            if (label->text() == deviceName)
                name = label;
            if (label->text() == QStringLiteral("Hub Board"))
                hub = label;
        }
        ASSERT_NE(name, nullptr) << "the device's name is not cut to its room";
        EXPECT_TRUE(name->shownText().contains(QChar(0x2026))) << name->shownText().toStdString();
        EXPECT_LE(name->mapTo(sidebar, name->rect().topRight()).x(), sidebar->width());
        EXPECT_EQ(hoverTip(name, name->rect().center()), deviceName);
        if (hub) { // the streams' heading of the hub; the settings list only the named device
            EXPECT_EQ(hoverTip(hub, hub->rect().center()), QString());
        }
    }
}

// "Column metadata unavailable (2 expected)" was cut mid-word in a 700 px window: it breaks into
// lines that show it whole inside the sidebar.
TEST_F(CutTextsTest, AStreamsMessageReadsWholeInANarrowWindow) {
    DocumentWindow* w = showDevices(QSize(700, 820));
    StreamSidebar* sidebar = shownSidebar(w);
    ASSERT_NE(sidebar, nullptr);
    auto* row = sidebar->findChild<StreamMetadataUnavailableRow*>();
    ASSERT_NE(row, nullptr);
    auto* message = row->findChild<QLabel*>();
    ASSERT_NE(message, nullptr);
    ASSERT_EQ(message->text(), QStringLiteral("Column metadata unavailable (2 expected)"));
    EXPECT_TRUE(labelReadsWhole(*message, *sidebar));
}
