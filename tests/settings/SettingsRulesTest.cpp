/*
 * Tests the widget-free rules behind the settings sidebar. These are the parsing and matching of
 * stored favourite ids, the type word and edit kind of a setting, and value formatting. They also
 * cover listing order under search and favourites, the reload offer, and focus-field equality,
 * hashing and change signals. Each test calls static functions on devices and settings from
 * makeDevice and makeRpc and checks the lists, strings and flags returned.
 */
#include "SettingsTestSupport.h"

#include "settings/RPCFavorites.h"
#include "settings/RpcFocusField.h"
#include "settings/RpcSettingTerms.h"
#include "settings/SettingsListing.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

// Collects a device's setting names in listing order, so tests can check the order visibleDevices
// produced.
QStringList names(const DeviceInfo& device) {
    QStringList out;
    for (const auto& rpc : device.rpcs)
        out << rpc.name;
    return out;
}

} // namespace

TEST(RPCFavorites, ParsingCleansAndKeepsFirstOccurrence) {
    EXPECT_TRUE(RPCFavorites::ids("").isEmpty());
    // A value made only of blanks and line breaks, including U+2028, yields no ids.
    EXPECT_TRUE(RPCFavorites::ids(" \n\r\n \u2028\t").isEmpty());
    // Entries are trimmed, blank lines are dropped, and a repeated "gain" keeps only its first
    // place.
    EXPECT_EQ(RPCFavorites::ids("  gain \r\n\r\n/#gain\ngain"), (QStringList{"gain", "/#gain"}));
    EXPECT_EQ(RPCFavorites::rawValue({" a", "", "b ", "a"}), "a\nb");
    EXPECT_EQ(RPCFavorites::rawValue({}), "");
    const QStringList list{"x", "/1#y", "z"};
    EXPECT_EQ(RPCFavorites::ids(RPCFavorites::rawValue(list)), list);
    // An entry with a line break inside is written as it is and reads back as two ids.
    EXPECT_EQ(RPCFavorites::ids(RPCFavorites::rawValue({"a\nb"})), (QStringList{"a", "b"}));
}

TEST(RPCFavorites, MatchingIsExactAndQualifiedIdsNameOneSetting) {
    const auto rootGain = makeRpc("/", "gain", "f32");
    const auto subGain = makeRpc("/1", "gain", "f32");
    // A bare id matches that name on any route, while a qualified "route#name" id matches one
    // route only. Matching is case-sensitive.
    EXPECT_TRUE(RPCFavorites::contains(rootGain, {"gain"}));
    EXPECT_TRUE(RPCFavorites::contains(subGain, {"gain"}));
    EXPECT_TRUE(RPCFavorites::contains(subGain, {"/1#gain"}));
    EXPECT_FALSE(RPCFavorites::contains(rootGain, {"/1#gain"}));
    EXPECT_FALSE(RPCFavorites::contains(rootGain, {"Gain"}));
    EXPECT_FALSE(RPCFavorites::contains(rootGain, {}));
    // A setting whose own name contains # is not matched by that same text.
    EXPECT_FALSE(RPCFavorites::contains(makeRpc("/", "a#b", "u8"), {"a#b"}));
    EXPECT_FALSE(RPCFavorites::contains(rootGain, {"/#"}));

    const QStringList list{"gain", "/#gain", "rate"};
    // Every id that matches is removed. Root gain drops both "gain" and "/#gain", while "/1" gain
    // drops only "gain".
    EXPECT_EQ(RPCFavorites::removing(rootGain, list), QStringList{"rate"});
    EXPECT_EQ(RPCFavorites::removing(subGain, list), (QStringList{"/#gain", "rate"}));
}

TEST(RpcSettingTerms, TypeWordAndKinds) {
    struct Case {
        RpcInfo rpc;
        const char* typeWord;
        bool editable;
        bool sliderCapable;
    };
    auto noMeta = makeRpc("/", "legacy", "missing");
    auto unknown = makeRpc("/", "odd", "u8");
    unknown.unknown = true;
    // Each case gives the type word and whether the setting is editable and slider-capable. Only
    // plain gain of type f32 is both, and "gain.max" and the integer count are editable without a
    // slider. Unit settings named ".start" or ".capture" become actions. A bool or a setting
    // flagged unknown is not editable, nor is one built with the flags true,false.
    const Case cases[] = {
        {makeRpc("/", "gain", "f32"), "f32", true, true},
        {makeRpc("/", "count", " u16 "), "u16", true, false}, // the base type is not trimmed
        {makeRpc("/", "gain.max", "f32"), "f32", true, false},
        {makeRpc("/", "motor.home.start", "unit"), "action", false, false},
        {makeRpc("/", "scope.capture", "unit"), "action", false, false},
        {makeRpc("/", "scope", "capture<f32>"), "capture", false, false},
        {makeRpc("/", "enabled", "bool"), "bool", false, false},
        {makeRpc("/", "label", "unit", true, false), "string", false, false},
        {makeRpc("/", "name", "string"), "string", true, false},
        {noMeta, "missing", false, false},
        {unknown, "missing", false, false},
        {makeRpc("/", "fixed", "f32", true, false), "f32", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rpc.name.toStdString());
        EXPECT_EQ(RpcSettingTerms::displayType(c.rpc).toStdString(), c.typeWord);
        EXPECT_EQ(RpcSettingTerms::isEditable(c.rpc), c.editable);
        EXPECT_EQ(RpcSettingTerms::isSliderCapable(c.rpc), c.sliderCapable);
    }
    EXPECT_TRUE(RpcSettingTerms::isCapture(makeRpc("/", "scope.capture", "unit")));
    EXPECT_EQ(RpcSettingTerms::actionButtonTitle("motor.home.start"), "start");
    // The title is the part after the last dot. A name of just "." comes back unchanged.
    EXPECT_EQ(RpcSettingTerms::actionButtonTitle("."), ".");
}

TEST(RpcSettingTerms, SwitchStateAndValueTexts) {
    // A string is trimmed and " Yes " counts as on, but the string "2" does not. A non-zero number
    // and true count as on, while a missing value and JSON null count as off.
    EXPECT_TRUE(RpcSettingTerms::enableValue(JSONValue::string(" Yes ")));
    EXPECT_FALSE(RpcSettingTerms::enableValue(JSONValue::string("2")));
    EXPECT_TRUE(RpcSettingTerms::enableValue(JSONValue::number(2)));
    EXPECT_TRUE(RpcSettingTerms::enableValue(JSONValue::boolean(true)));
    EXPECT_FALSE(RpcSettingTerms::enableValue(std::nullopt));
    EXPECT_FALSE(RpcSettingTerms::enableValue(JSONValue::null()));

    const auto gain = makeRpc("/", "gain", "f64");
    const auto count = makeRpc("/", "count", "i32");
    // Float types show three decimals, so 0.0004 becomes "0.000". Integer types show whole
    // numbers. A string value is shown as it is.
    EXPECT_EQ(RpcSettingTerms::valueText(gain, JSONValue::number(0.0004)), "0.000");
    EXPECT_EQ(RpcSettingTerms::valueText(gain, JSONValue::number(1.5)), "1.500");
    EXPECT_EQ(RpcSettingTerms::valueText(count, JSONValue::number(3)), "3");
    EXPECT_EQ(RpcSettingTerms::valueText(count, JSONValue::string("x")), "x");

    // Halves round away from zero: 0.0005 gives "0.001" and -2.5 gives "-3". A negative value that
    // rounds to zero loses its sign, so -0.0004 gives "0.000" and -0.4 gives "0".
    EXPECT_EQ(fixedRPCFloatText(-0.0004), "0.000");
    EXPECT_EQ(fixedRPCFloatText(0.0005), "0.001");
    EXPECT_EQ(fixedRPCFloatText(-0.0005), "-0.001");
    EXPECT_EQ(fixedRPCFloatText(2.5), "2.500");
    EXPECT_EQ(roundedIntegerText(-0.4), "0");
    EXPECT_EQ(roundedIntegerText(-2.5), "-3");
}

TEST(SettingsListing, FavouritesFirstPerDevice) {
    const std::vector<DeviceInfo> devices{
        makeDevice("/", {makeRpc("/", "offset", "f32"), makeRpc("/", "rate", "u32"),
                         makeRpc("/", "gain", "f32")}),
        makeDevice("/1", {makeRpc("/1", "offset", "f32"), makeRpc("/1", "rate", "u32"),
                          makeRpc("/1", "gain", "f32")}),
    };
    // Favourites move to the front of each device in favourite order, and the rest keep device
    // order. Editable ids concatenate "route#name" device by device.
    const auto visible = SettingsListing::visibleDevices(devices, "", {"gain", "/#rate"});
    ASSERT_EQ(visible.size(), 2u);
    EXPECT_EQ(names(visible[0]), (QStringList{"gain", "rate", "offset"}));
    EXPECT_EQ(names(visible[1]), (QStringList{"gain", "offset", "rate"}));
    EXPECT_EQ(SettingsListing::editableRPCIDs(visible),
              (QStringList{"/#gain", "/#rate", "/#offset", "/1#gain", "/1#offset", "/1#rate"}));

    // The same setting named twice (bare and qualified) is placed once, at its first match.
    const auto twice = SettingsListing::visibleDevices(devices, "", {"/#offset", "offset"});
    EXPECT_EQ(names(twice[0]), (QStringList{"offset", "rate", "gain"}));
}

TEST(SettingsListing, SearchAndListingRules) {
    auto hidden = makeRpc("/", "secret", "u8", false, false);
    const std::vector<DeviceInfo> devices{
        makeDevice("/",
                   {makeRpc("/", "gain", "f32"), makeRpc("/", "rpc.info", "string"),
                    makeRpc("/", "", "u8"), hidden,
                    makeRpc("/", "scope.capture", "unit", false, false)},
                   "Hub", "HUB-7"),
        makeDevice("/2", {makeRpc("/2", "rate", "u32"), makeRpc("/2", "enabled", "bool")}, "Probe",
                   "PR-9"),
    };
    // A blank-named setting, "rpc.info" and the setting built with false,false are not listed. The
    // capture built with false,false is listed. Only gain and rate are editable, since the bool
    // and the capture are not.
    auto visible = SettingsListing::visibleDevices(devices, "", {});
    ASSERT_EQ(visible.size(), 2u);
    EXPECT_EQ(names(visible[0]), (QStringList{"gain", "scope.capture"}));
    EXPECT_EQ(SettingsListing::editableRPCIDs(visible), (QStringList{"/#gain", "/2#rate"}));

    visible = SettingsListing::visibleDevices(devices, "  GAIN ", {});
    ASSERT_EQ(visible.size(), 1u);
    EXPECT_EQ(names(visible[0]), QStringList{"gain"});

    // The search matches the device's "PR-9" ignoring case, and then every setting of that device
    // is listed.
    visible = SettingsListing::visibleDevices(devices, "pr-9", {});
    ASSERT_EQ(visible.size(), 1u);
    EXPECT_EQ(names(visible[0]), (QStringList{"rate", "enabled"}));

    visible = SettingsListing::visibleDevices(devices, "rate /2", {});
    ASSERT_EQ(visible.size(), 1u);

    // A search without matches hides the section; a blank search counts as none.
    visible = SettingsListing::visibleDevices(devices, "nothing-like-this", {});
    EXPECT_TRUE(visible.empty());
    EXPECT_FALSE(SettingsListing::shouldShowSettingsSection(visible, "nothing-like-this"));
    // A blank search counts as no search, so the section shows even with nothing listed.
    EXPECT_TRUE(SettingsListing::shouldShowSettingsSection({}, "   "));
}

TEST(SettingsListing, ReloadOfferAndFavouriteToggle) {
    const std::vector<DeviceInfo> capturesOnly{
        makeDevice("/", {makeRpc("/", "scope", "capture"), makeRpc("/", "legacy", "missing")})};
    // Settings of type capture and "missing" give nothing to reload. With the second argument
    // true, no reload is offered even for a readable setting.
    EXPECT_FALSE(SettingsListing::canReloadRPCs(capturesOnly, false));
    const std::vector<DeviceInfo> readable{makeDevice("/", {makeRpc("/", "gain", "f32")})};
    EXPECT_TRUE(SettingsListing::canReloadRPCs(readable, false));
    EXPECT_FALSE(SettingsListing::canReloadRPCs(readable, true));

    const auto gain = makeRpc("/1", "gain", "f32");
    // A setting that is not a favourite is appended by its bare name. For one that is, every
    // matching id is removed, bare and qualified alike.
    EXPECT_EQ(SettingsListing::toggledFavorites(gain, {"rate"}), (QStringList{"rate", "gain"}));
    EXPECT_EQ(SettingsListing::toggledFavorites(gain, {"/1#gain", "rate", "gain"}),
              QStringList{"rate"});
}

TEST(RpcFocusField, EqualityAndBinding) {
    EXPECT_EQ(RpcFocusField::rpc("/#a"), RpcFocusField::rpc("/#a"));
    EXPECT_NE(RpcFocusField::rpc("/#a"), RpcFocusField::slider("/#a"));
    // Equal fields hash alike, so they find each other in a hashed set: the search field is
    // one field whatever setting id it carries, and the kind tells two fields of one id apart.
    const RpcFocusField strayId{RpcFocusField::Kind::search, QStringLiteral("/#a")};
    EXPECT_EQ(strayId, RpcFocusField::search());
    EXPECT_EQ(qHash(strayId, 7), qHash(RpcFocusField::search(), 7));
    QSet<RpcFocusField> fields{RpcFocusField::search(), RpcFocusField::rpc("/#a"),
                               RpcFocusField::slider("/#a")};
    EXPECT_EQ(fields.size(), 3);
    EXPECT_TRUE(fields.contains(strayId));
    // The id is built at run time so the match rests on equal text, not on the same string object.
    EXPECT_TRUE(fields.contains(RpcFocusField::slider(QStringLiteral("/#") + u'a')));
    EXPECT_FALSE(fields.contains(RpcFocusField::rpc("/#b")));
    RpcFocusBinding binding;
    int changes = 0;
    QObject::connect(&binding, &RpcFocusBinding::changed, [&] { ++changes; });
    // The second identical setValue does not emit, so only the switch to search and the clear to
    // nullopt count, giving two changes.
    binding.setValue(RpcFocusField::search());
    binding.setValue(RpcFocusField::search());
    binding.setValue(std::nullopt);
    EXPECT_EQ(changes, 2);
}
