/*
 * Tests the list of remembered device urls: how it is stored in the user defaults and merged with
 * the devices the core discovers. It also covers the discovery summary text, the one retry of a
 * strict serial discovery and the one-time start of the runtime. RememberedDeviceURLs::label and
 * detail build a row's text from a url alone. The BridgeClient tests add, update and remove urls
 * and then compare rememberedDeviceURLs(), availableDevices() and the stored
 * "rememberedDeviceURLs" default. The runtime's listDevicesCalls records the argument of each
 * discovery request.
 */
#include "SessionTestSupport.h"

#include "session/RememberedDeviceURLs.h"

namespace {

// Builds a discovered device with the given routes; the tests below look only at its url and
// routes.
AvailableDevice discovered(const QString& url, std::vector<AvailableDeviceRoute> routes = {}) {
    return AvailableDevice{url, QStringLiteral("L ") + url, QStringLiteral("sim"),
                           QStringLiteral("d"), std::move(routes)};
}

using Discovery = SessionTest;

} // namespace

TEST(RememberedURLText, LabelsAndDetails) {
    struct Case {
        const char* url;
        const char* label;
        const char* detail;
    };
    // Label is the host or the last part of the path, with a trailing slash dropped, and detail
    // names the scheme in capitals. No scheme gives plain "Remembered URL". A url that will not
    // parse gets plain "Remembered URL" and "Saved Device", and "mailto:" keeps its scheme but has
    // nothing to label.
    const std::vector<Case> cases = {
        {"serial:///dev/cu.x", "cu.x", "Remembered SERIAL URL"},
        {"tcp://192.168.1.4:9000", "192.168.1.4", "Remembered TCP URL"},
        {"COM3", "COM3", "Remembered URL"},
        {"sim:///hub/", "hub", "Remembered SIM URL"},
        {"http://[oops", "Saved Device", "Remembered URL"},
        {"a b%zz", "Saved Device", "Remembered URL"},
        {"mailto:", "Saved Device", "Remembered MAILTO URL"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RememberedDeviceURLs::label(QString::fromUtf8(c.url)), QString::fromUtf8(c.label))
            << c.url;
        EXPECT_EQ(RememberedDeviceURLs::detail(QString::fromUtf8(c.url)),
                  QString::fromUtf8(c.detail))
            << c.url;
    }
}

// Start-up trims each stored url and drops blanks and duplicates, so "  a ", "a", "" and "b" read
// as a and b, and both show up in availableDevices. The stored default is left as written.
TEST_F(Discovery, StoredListIsNormalizedButNotRewrittenAtStart) {
    const QStringList stored{QStringLiteral("  a "), QStringLiteral("a"), QString(),
                             QStringLiteral("b")};
    UserDefaults::shared().setValue(QStringLiteral("rememberedDeviceURLs"), stored);
    BridgeClient& s = session();
    EXPECT_EQ(s.rememberedDeviceURLs(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    ASSERT_EQ(s.availableDevices().size(), 2u);
    EXPECT_EQ(s.availableDevices()[0].kind, QStringLiteral("remembered"));
    EXPECT_EQ(UserDefaults::shared().stringListValue(QStringLiteral("rememberedDeviceURLs"), {}),
              stored);
}

TEST_F(Discovery, StoredValueOfAnotherTypeGivesAnEmptyList) {
    // Each of these would convert to a non-empty list of texts if taken loosely.
    const struct {
        const char* what;
        QVariant value;
    } cases[] = {
        {"a text", QStringLiteral("tcp://a")},
        {"a text and a number", QVariantList{QStringLiteral("tcp://a"), 42}},
        {"a text and a list",
         QVariantList{QStringLiteral("tcp://a"), QVariantList{QStringLiteral("tcp://b")}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UserDefaults::shared().setValue(QStringLiteral("rememberedDeviceURLs"), c.value);
        client.reset(); // the list is read when a session is made
        EXPECT_TRUE(session().rememberedDeviceURLs().isEmpty());
    }
}

TEST_F(Discovery, AddUpdateRemove) {
    BridgeClient& s = session();
    // Adding trims the url and returns the new row with its label and detail; a url that is blank
    // after trimming adds nothing and returns an empty result.
    const auto row = s.addRememberedDeviceURL(QStringLiteral("  serial:///dev/cu.x \n"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->url, QStringLiteral("serial:///dev/cu.x"));
    EXPECT_EQ(row->label, QStringLiteral("cu.x"));
    EXPECT_EQ(row->detail, QStringLiteral("Remembered SERIAL URL"));
    EXPECT_FALSE(s.addRememberedDeviceURL(QStringLiteral("   ")));

    s.addRememberedDeviceURL(QStringLiteral("tcp://b"));
    // Adding a url already listed leaves one copy of it, and each change is written to the default
    // at once.
    s.addRememberedDeviceURL(QStringLiteral("serial:///dev/cu.x"));
    const QStringList expected{QStringLiteral("serial:///dev/cu.x"), QStringLiteral("tcp://b")};
    EXPECT_EQ(s.rememberedDeviceURLs(), expected);
    EXPECT_EQ(UserDefaults::shared().stringListValue(QStringLiteral("rememberedDeviceURLs"), {}),
              expected);

    // Updating an unknown url changes nothing. Renaming to a url already listed leaves one entry,
    // and renaming to a blank url removes the entry.
    s.updateRememberedDeviceURL(QStringLiteral("not there"), QStringLiteral("x"));
    EXPECT_EQ(s.rememberedDeviceURLs(), expected);
    s.updateRememberedDeviceURL(QStringLiteral("tcp://b"), QStringLiteral("serial:///dev/cu.x"));
    EXPECT_EQ(s.rememberedDeviceURLs(), QStringList{QStringLiteral("serial:///dev/cu.x")});
    s.updateRememberedDeviceURL(QStringLiteral("serial:///dev/cu.x"), QStringLiteral(" "));
    EXPECT_TRUE(s.rememberedDeviceURLs().isEmpty());
}

TEST_F(Discovery, RememberedRowsComeFirstAndWinOverDiscoveredOnes) {
    BridgeClient& s = started();
    s.addRememberedDeviceURL(QStringLiteral("sim://b"));
    s.handleDeviceList(DeviceListEvent{{discovered("sim://a"), discovered("sim://b")}});
    ASSERT_EQ(s.availableDevices().size(), 2u);
    EXPECT_EQ(s.availableDevices()[0].url, QStringLiteral("sim://b"));
    EXPECT_EQ(s.availableDevices()[0].kind, QStringLiteral("remembered"));
    EXPECT_EQ(s.availableDevices()[1].url, QStringLiteral("sim://a"));
}

TEST_F(Discovery, Summaries) {
    BridgeClient& s = started();
    s.handleDeviceList(DeviceListEvent{});
    EXPECT_EQ(s.deviceDiscoverySummary(), QStringLiteral("0 devices, 0 serial"));
    // Routes other than "/" count as attached sensors: "/0" and "/1" give 2 here, and "/3" alone
    // gives 1 in the next list, in the singular.
    s.handleDeviceList(DeviceListEvent{{discovered(
        QStringLiteral("serial:///dev/ttyACM0"),
        {{QStringLiteral("/"), {}}, {QStringLiteral("/0"), {}}, {QStringLiteral("/1"), {}}})}});
    EXPECT_EQ(s.deviceDiscoverySummary(), QStringLiteral("1 device, 1 serial, 2 attached sensors"));
    s.handleDeviceList(
        DeviceListEvent{{discovered("sim://a", {{QStringLiteral("/3"), QStringLiteral("x")}}),
                         discovered("sim://b")}});
    EXPECT_EQ(s.deviceDiscoverySummary(), QStringLiteral("2 devices, 0 serial, 1 attached sensor"));
}

TEST_F(Discovery, StrictSerialDiscoveryIsRetriedOnce) {
    BridgeClient& s = started();
    // A discovery asked with false is repeated once with true when its answer comes. A second
    // answer, or the answer to a discovery asked with true, sends nothing more.
    s.listDevices(false);
    s.handleDeviceList(DeviceListEvent{{discovered("sim://a")}});
    s.handleDeviceList(DeviceListEvent{{discovered("sim://a")}});
    EXPECT_EQ(runtime->listDevicesCalls, (std::vector<bool>{false, true}));

    s.listDevices(true);
    s.handleDeviceList(DeviceListEvent{});
    EXPECT_EQ(runtime->listDevicesCalls, (std::vector<bool>{false, true, true}));

    // Without an argument the "view.showAllSerialPorts" default decides (true when unset).
    s.listDevices();
    UserDefaults::shared().setValue(QStringLiteral("view.showAllSerialPorts"), false);
    s.listDevices();
    EXPECT_EQ(runtime->listDevicesCalls, (std::vector<bool>{false, true, true, true, false}));
}

TEST_F(Discovery, FailedLoadIsRecordedOnEveryTry) {
    failLoad = true;
    BridgeClient& s = session();
    // Each request records its own load error, while the status names the library that could not
    // be found and no runtime is made.
    s.listDevices(false);
    s.listDevices(true);
    ASSERT_EQ(s.errors().size(), 2);
    EXPECT_TRUE(s.errors()[0].startsWith(QStringLiteral("Failed to load Corvane Rust core: ")));
    EXPECT_EQ(s.status(),
              QStringLiteral("Could not find libcorvane_core.so. Run scripts/build-app.sh or set "
                             "CORVANE_CORE_PATH."));
    EXPECT_EQ(s.statusState(), QStringLiteral("error"));
    EXPECT_EQ(s.runtime(), nullptr);
    // A strict discovery answered later still clears its retry without a runtime.
    s.handleDeviceList(DeviceListEvent{});
}

TEST_F(Discovery, StartCreatesOneRuntime) {
    BridgeClient& s = session();
    EXPECT_EQ(s.status(), QStringLiteral("Idle"));
    // The first call makes the runtime and sets the starting status; the second keeps the same
    // runtime and emits no stateChanged.
    s.startIfNeeded();
    BridgeRuntime* first = s.runtime();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(s.status(), QStringLiteral("Starting Corvane runtime"));
    EXPECT_EQ(s.statusState(), QStringLiteral("starting"));
    QSignalSpy spy(&s, &BridgeClient::stateChanged);
    s.startIfNeeded();
    EXPECT_EQ(s.runtime(), first);
    EXPECT_EQ(spy.count(), 0);
}
