/*
 * Tests the plain records of the device, RPC and connection models, together with their JSON form.
 * decode parses bytes through decodeJsonBytes, fails reports whether that threw JsonDecodeError,
 * and round trips go through toJson and decodeJson. The tests fix which fields are required, the
 * exact integer ranges, equality and hashing of texts under Unicode canonical equivalence, how NaN
 * and signed zero compare, the RPC type predicates, and how JSONValue prints itself under
 * different locales.
 */
#include "core/ConnectionModel.h"
#include "core/DeviceModel.h"
#include "core/ModelJson.h"
#include "core/RpcModel.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

template <typename T> T decode(const char* json) {
    return decodeJsonBytes<T>(QByteArray(json));
}

// Any exception other than JsonDecodeError escapes and fails the test, so fails reports decode
// errors only.
template <typename T> bool fails(const char* json) {
    try {
        decode<T>(json);
        return false;
    } catch (const JsonDecodeError&) {
        return true;
    }
}

// Builds the smallest RpcInfo the predicate tests need, where only argType and unknown vary.
RpcInfo rpcOfType(const char* argType, bool unknown = false) {
    RpcInfo rpc;
    rpc.route = "/";
    rpc.name = "gain";
    rpc.argType = QString::fromUtf8(argType);
    rpc.unknown = unknown;
    return rpc;
}

// Switches the default locale for one test and back.
class LocaleScope {
public:
    // saved_ is captured in the initializer, before the new default is set, so the destructor
    // restores whatever locale was active when the scope began.
    explicit LocaleScope(const char* name) : saved_(QLocale()) {
        QLocale::setDefault(QLocale(name));
    }
    ~LocaleScope() { QLocale::setDefault(saved_); }

private:
    QLocale saved_;
};

} // namespace

TEST(AvailableDevice, RoutesMayBeAbsentOrNullButDetailIsRequired) {
    // Unknown keys such as "extra" are ignored, and an AvailableDevice's id() is its url.
    const auto device = decode<AvailableDevice>(
        R"({"url":"sim://demo","label":"Demo","kind":"sim","detail":"d","extra":1})");
    EXPECT_TRUE(device.routes.empty());
    EXPECT_EQ(device.id(), "sim://demo");
    // routes may be missing or null, and both give an empty list; a missing detail or a url that
    // is not a string throws.
    EXPECT_TRUE(
        decode<AvailableDevice>(R"({"url":"u","label":"l","kind":"k","detail":"d","routes":null})")
            .routes.empty());
    EXPECT_TRUE(fails<AvailableDevice>(R"({"url":"u","label":"l","kind":"k"})"));
    EXPECT_TRUE(fails<AvailableDevice>(R"({"url":1,"label":"l","kind":"k","detail":"d"})"));
}

TEST(AvailableDeviceRoute, NameAndDepth) {
    const auto unnamed = decode<AvailableDeviceRoute>(R"({"route":"/0"})");
    // An absent name and an empty name are kept apart, and they compare unequal; a null name reads
    // as absent.
    const auto emptyName = decode<AvailableDeviceRoute>(R"({"route":"/0","name":""})");
    EXPECT_FALSE(unnamed.name);
    ASSERT_TRUE(emptyName.name);
    EXPECT_NE(unnamed, emptyName);
    EXPECT_FALSE(decode<AvailableDeviceRoute>(R"({"route":"/0","name":null})").name);

    // The expected depths match counting the non-empty parts between slashes, so repeated, leading
    // and trailing slashes add nothing: "//1//" is 1, "0/3/" is 2, and both "" and "/" are 0.
    const std::pair<const char*, std::int64_t> depths[] = {{"", 0},     {"/", 0},     {"/0", 1},
                                                           {"/0/1", 2}, {"//1//", 1}, {"0/3/", 2}};
    for (const auto& [route, depth] : depths)
        EXPECT_EQ((AvailableDeviceRoute{route, std::nullopt}.depth()), depth) << route;
}

TEST(DeviceRecords, IntegerFieldsMustFitExactly) {
    const char* meta =
        R"({"serialNumber":"s","firmwareHash":"f","nStreams":2,"name":"n","sessionId":)";
    // sessionId takes the full unsigned 32-bit range: 4294967295 passes, while one more, a
    // negative, a fraction or a string throws.
    EXPECT_EQ(decode<DeviceMeta>((QByteArray(meta) + "4294967295}").constData()).sessionId,
              4294967295u);
    for (const char* bad : {"4294967296}", "-1}", "1.5}", "\"1\"}"})
        EXPECT_TRUE(fails<DeviceMeta>((QByteArray(meta) + bad).constData())) << bad;
    // A whole number written with a fraction part, like 7.0, is accepted.
    EXPECT_EQ(decode<DeviceMeta>((QByteArray(meta) + "7.0}").constData()).sessionId, 7u);

    const char* stream =
        R"({"name":"s","nColumns":1,"sampleSize":4,"effectiveSamplingRate":1.5,"columns":[],"streamId":)";
    // streamId must fit in 0 to 255.
    for (const char* bad : {"256}", "-1}"})
        EXPECT_TRUE(fails<StreamInfo>((QByteArray(stream) + bad).constData())) << bad;
    EXPECT_EQ(decode<StreamInfo>((QByteArray(stream) + "255}").constData()).streamId, 255);
}

TEST(ColumnKeyJson, RangesAndRoundTrip) {
    EXPECT_TRUE(fails<ColumnKey>(R"({"route":"/","streamId":256,"columnIndex":0})"));
    EXPECT_TRUE(fails<ColumnKey>(R"({"route":"/","streamId":-1,"columnIndex":0})"));
    EXPECT_TRUE(fails<ColumnKey>(R"({"route":"/","streamId":1,"columnIndex":0.5})"));
    EXPECT_TRUE(fails<ColumnKey>(R"({"route":"/","streamId":1})"));
    // columnIndex may be negative, and -1 orders below 0 for the same route and stream; key order
    // in the JSON doesn't matter.
    const auto key =
        decode<ColumnKey>(R"({"columnIndex":-1,"streamId":2,"route":"/1","ignored":[]})");
    EXPECT_EQ(key, (ColumnKey{"/1", 2, -1}));
    EXPECT_LT(key, (ColumnKey{"/1", 2, 0}));
    // 9007199254740993 keeps every digit through decoding and a toJson round trip, unlike the
    // JSONValue numbers tested below.
    const auto big =
        decode<ColumnKey>(R"({"route":"/","streamId":0,"columnIndex":9007199254740993})");
    EXPECT_EQ(big.columnIndex, 9007199254740993LL);
    EXPECT_EQ(decodeJson<ColumnKey>(toJson(big)), big);
}

TEST(DeviceRecords, RoundTripAndIdentity) {
    ColumnInfo column{{"/", 1, 0}, "ax", "g", "f32", "accel", std::nullopt};
    StreamInfo stream{1, "imu", 3, 12, 100.0, {column}};
    RpcInfo rpc = rpcOfType("u16");
    rpc.value = JSONValue::number(3);
    DeviceInfo device{"sim://demo", "/", {"SN1", "abc", 1, 7, "Hub"}, {stream}, {rpc}};
    // A device's id joins its url and route with "#".
    EXPECT_EQ(device.id(), "sim://demo#/");
    // Decoding toJson's output gives a device that is equal to and hashes like the original.
    EXPECT_EQ(decodeJson<DeviceInfo>(toJson(device)), device);
    EXPECT_EQ(qHash(decodeJson<DeviceInfo>(toJson(device))), qHash(device));

    const QJsonObject written = toJson(column);
    // An empty displayValue is left out of the JSON, while an AvailableDevice's routes are written
    // even when empty.
    EXPECT_FALSE(written.contains("displayValue"));
    EXPECT_TRUE(toJson(AvailableDevice{"u", "l", "k", "d", {}}).contains("routes"));

    // displayValue takes part in equality but not in id(), so a live value changes a column
    // without changing its identity.
    ColumnInfo live = column;
    live.displayValue = 1.5;
    EXPECT_NE(live, column);
    EXPECT_EQ(live.id(), column.id());

    // A NaN sampling rate makes a stream unequal to itself, and the inequality carries up to the
    // device that holds it.
    StreamInfo nanStream = stream;
    nanStream.effectiveSamplingRate = std::numeric_limits<double>::quiet_NaN();
    EXPECT_NE(nanStream, nanStream);
    DeviceInfo nanDevice = device;
    nanDevice.streams = {nanStream};
    EXPECT_NE(nanDevice, nanDevice);

    // -0.0 and 0.0 count as the same display value and hash alike.
    ColumnInfo negativeZero = live;
    negativeZero.displayValue = -0.0;
    live.displayValue = 0.0;
    EXPECT_EQ(live, negativeZero);
    EXPECT_EQ(qHash(live), qHash(negativeZero));
}

// Texts compare as Unicode text: a precomposed "é" equals "e" + combining acute in every
// text field of every record, and the two hash equally.
TEST(ModelRecords, CanonicallyEquivalentTextsAreEqualAndHashEqually) {
    // Each record is built once with every text in NFC and once in NFD; same checks ==, != and
    // qHash together, so none of the three can disagree with the others.
    const QString nfc = QStringLiteral("Caf\u00E9"), nfd = QStringLiteral("Cafe\u0301");
    const auto same = [](const auto& a, const auto& b) {
        return a == b && !(a != b) && qHash(a) == qHash(b);
    };

    EXPECT_TRUE(same(AvailableDeviceRoute{nfc, nfc}, AvailableDeviceRoute{nfd, nfd}));
    EXPECT_TRUE(same(AvailableDevice{nfc, nfc, nfc, nfc, {{nfc, nfd}}},
                     AvailableDevice{nfd, nfd, nfd, nfd, {{nfd, nfc}}}));
    EXPECT_TRUE(same(DeviceMeta{nfc, nfc, 1, 2, nfc}, DeviceMeta{nfd, nfd, 1, 2, nfd}));
    const ColumnInfo columnNfc{{nfc, 1, 0}, nfc, nfc, nfc, nfc, 1.0};
    const ColumnInfo columnNfd{{nfd, 1, 0}, nfd, nfd, nfd, nfd, 1.0};
    EXPECT_TRUE(same(columnNfc, columnNfd));
    const StreamInfo streamNfc{1, nfc, 1, 4, 10.0, {columnNfc}};
    const StreamInfo streamNfd{1, nfd, 1, 4, 10.0, {columnNfd}};
    EXPECT_TRUE(same(streamNfc, streamNfd));
    RpcInfo rpcNfc{nfc, nfc, 4, nfc, nfc, true, true, false, false, JSONValue::string(nfc)};
    RpcInfo rpcNfd{nfd, nfd, 4, nfd, nfd, true, true, false, false, JSONValue::string(nfd)};
    EXPECT_TRUE(same(rpcNfc, rpcNfd));
    EXPECT_TRUE(same(DeviceInfo{nfc, nfc, {nfc, nfc, 1, 2, nfc}, {streamNfc}, {rpcNfc}},
                     DeviceInfo{nfd, nfd, {nfd, nfd, 1, 2, nfd}, {streamNfd}, {rpcNfd}}));
    EXPECT_TRUE(same(JSONValue::object({{nfc, JSONValue::string(nfc)}}),
                     JSONValue::object({{nfd, JSONValue::string(nfd)}})));

    // Texts that are not equivalent stay unequal.
    EXPECT_NE((AvailableDeviceRoute{nfc, nfc}),
              (AvailableDeviceRoute{nfc, QStringLiteral("Cafe")}));
    // An absent name differs from any present one.
    EXPECT_NE((AvailableDeviceRoute{nfc, nfc}), (AvailableDeviceRoute{nfc, std::nullopt}));
    // argType takes part in equality, so changing only it makes the RPCs unequal.
    rpcNfd.argType = QStringLiteral("u8");
    EXPECT_NE(rpcNfc, rpcNfd);
    // Equivalence does not fold case: "é" and "É" stay different.
    EXPECT_NE(JSONValue::string(nfc), JSONValue::string(QStringLiteral("Caf\u00C9")));
}

TEST(DeviceRecords, NestedFailureNamesThePath) {
    try {
        // The streamId of 300, deep inside the device, is out of range, and the error's
        // description gives the path to it from the root.
        decode<DeviceInfo>(R"({"url":"u","route":"/","meta":{"serialNumber":"s","firmwareHash":"f",
            "nStreams":1,"sessionId":1,"name":"n"},"streams":[{"streamId":1,"name":"s",
            "nColumns":1,"sampleSize":1,"effectiveSamplingRate":1,"columns":[{"key":
            {"route":"/","streamId":300,"columnIndex":0},"name":"a","units":"","dataType":"",
            "description":""}]}],"rpcs":[]})");
        FAIL() << "decoded";
    } catch (const JsonDecodeError& error) {
        EXPECT_TRUE(error.description().contains("streams[0].columns[0].key.streamId"))
            << error.description().toStdString();
    }
}

TEST(RpcInfo, TypePredicates) {
    struct Case {
        const char* argType;
        bool numeric, integer, isUnsigned, floating;
    };
    // A suffix starting at "<", as in "u32<extra", still leaves the predicates seeing u32; "U8"
    // and "<u32>" are neither numeric nor integer, so matching is case-sensitive.
    const Case cases[] = {
        {"u16", true, true, true, false},       {"i8", true, true, false, false},
        {"f64", true, false, false, true},      {"bool", false, false, false, false},
        {"string", false, false, false, false}, {"U8", false, false, false, false},
        {"u32<extra", true, true, true, false}, {"<u32>", false, false, false, false},
        {"", false, false, false, false},
    };
    for (const Case& c : cases) {
        const RpcInfo rpc = rpcOfType(c.argType);
        EXPECT_EQ(rpc.isNumericRPC(), c.numeric) << c.argType;
        EXPECT_EQ(rpc.isIntegerRPC(), c.integer) << c.argType;
        EXPECT_EQ(rpc.isUnsignedIntegerRPC(), c.isUnsigned) << c.argType;
        EXPECT_EQ(JSONValue::isFloatingPointRPCType(rpc.argType), c.floating) << c.argType;
    }
    // Expected base types: "u32<x" gives "u32", "<u32>" gives "u32>", and "<<" and "" come back as
    // given.
    EXPECT_EQ(rpcOfType("u32<x").baseArgType(), "u32");
    EXPECT_EQ(rpcOfType("<u32>").baseArgType(), "u32>");
    EXPECT_EQ(rpcOfType("").baseArgType(), "");
    EXPECT_EQ(rpcOfType("<<").baseArgType(), "<<");
}

TEST(RpcInfo, HasMetadata) {
    EXPECT_TRUE(rpcOfType("u8").hasMetadata());
    // An unknown RPC has no metadata, and neither do blank argTypes or " missing\n"; "Missing"
    // with a capital letter still counts as metadata.
    EXPECT_FALSE(rpcOfType("u8", true).hasMetadata());
    for (const char* none : {"", "  ", " missing\n"})
        EXPECT_FALSE(rpcOfType(none).hasMetadata()) << none;
    EXPECT_TRUE(rpcOfType("Missing").hasMetadata());
}

TEST(RpcInfo, ValueAbsentDiffersFromNullAndIdIgnoresValue) {
    const char* base = R"({"route":"/1","name":"gain","size":4,"permissions":"rw","argType":"u8",
        "readable":true,"writable":true,"persistent":false,"unknown":false)";
    // A JSON null for value decodes as absent, which differs from a value that holds
    // JSONValue::null().
    const auto absent = decode<RpcInfo>((QByteArray(base) + R"(,"value":null})").constData());
    EXPECT_FALSE(absent.value);
    RpcInfo nullValue = absent;
    nullValue.value = JSONValue::null();
    EXPECT_NE(absent, nullValue);
    RpcInfo three = absent;
    three.value = JSONValue::number(3);
    // id() joins route and name with "#" and ignores value.
    EXPECT_EQ(three.id(), "/1#gain");
    EXPECT_EQ(three.id(), absent.id());
    // A fractional size, or 1 where readable needs a boolean, makes decoding throw.
    EXPECT_TRUE(fails<RpcInfo>((QByteArray(base) + R"(,"size":1.5})").constData()));
    EXPECT_TRUE(fails<RpcInfo>(R"({"route":"/","name":"n","size":4,"permissions":"","argType":"",
        "readable":1,"writable":true,"persistent":false,"unknown":false})"));
    EXPECT_EQ(decodeJson<RpcInfo>(toJson(three)), three);
}

TEST(JSONValue, DecodingCases) {
    EXPECT_EQ(decode<JSONValue>("true"), JSONValue::boolean(true));
    EXPECT_EQ(decode<JSONValue>("3"), JSONValue::number(3));
    EXPECT_EQ(decode<JSONValue>("2.5"), JSONValue::number(2.5));
    EXPECT_EQ(decode<JSONValue>("\"3\"").kind(), JSONValue::Kind::string);
    EXPECT_EQ(decode<JSONValue>("[]").kind(), JSONValue::Kind::array);
    EXPECT_EQ(decode<JSONValue>("{}").kind(), JSONValue::Kind::object);
    EXPECT_EQ(decode<JSONValue>("null"), JSONValue::null());
    // A number never equals a boolean, not even 1 and true.
    EXPECT_NE(JSONValue::number(1), JSONValue::boolean(true));
    // JSON numbers become doubles, so 9007199254740993 rounds to 9007199254740992, and "-0"
    // decodes to a zero without its sign bit.
    EXPECT_EQ(*decode<JSONValue>("9007199254740993").numberValue(), 9007199254740992.0);
    const double zero = *decode<JSONValue>("-0").numberValue();
    EXPECT_EQ(zero, 0.0);
    EXPECT_FALSE(std::signbit(zero));
}

TEST(JSONValue, EqualityAndHash) {
    // 0.0 and -0.0 are equal and hash alike, while NaN is unequal to itself.
    EXPECT_EQ(JSONValue::number(0.0), JSONValue::number(-0.0));
    EXPECT_EQ(qHash(JSONValue::number(0.0)), qHash(JSONValue::number(-0.0)));
    const auto nan = JSONValue::number(std::numeric_limits<double>::quiet_NaN());
    EXPECT_NE(nan, nan);
    const auto a = decode<JSONValue>(R"({"a":1,"b":[true,null]})");
    const auto b = decode<JSONValue>(R"({"b":[true,null],"a":1.0})");
    // Object equality ignores member order and treats 1 and 1.0 as the same number.
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_NE(a, decode<JSONValue>(R"({"a":1,"b":[true]})"));
    EXPECT_EQ(decodeJson<JSONValue>(toJson(a)), a);
}

// Object keys are compared in their composed form: "é" precomposed and "e" + combining acute
// name the same member, whatever order the raw texts would sort in.
TEST(JSONValue, ObjectsKeyedByCanonicalKeys) {
    const QString composed = QStringLiteral("\u00E9"), decomposed = QStringLiteral("e\u0301");
    const auto f = QStringLiteral("f");
    const auto a = JSONValue::object({{composed, JSONValue::number(1)}, {f, JSONValue::number(2)}});
    const auto b =
        JSONValue::object({{decomposed, JSONValue::number(1)}, {f, JSONValue::number(2)}});
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_NE(a,
              JSONValue::object({{decomposed, JSONValue::number(1)}, {f, JSONValue::number(3)}}));

    // One object holds one member per canonical key, from code and from JSON alike.
    EXPECT_EQ(
        JSONValue::object({{composed, JSONValue::number(1)}, {decomposed, JSONValue::number(1)}})
            .objectValue()
            ->size(),
        1u);
    // The text spells "é" both precomposed and decomposed, and the two collapse into one member,
    // so with "f" two members remain, and that member is found under either spelling.
    const auto decoded = decode<JSONValue>("{\"\u00e9\":1,\"e\u0301\":2,\"f\":3}");
    ASSERT_EQ(decoded.kind(), JSONValue::Kind::object);
    EXPECT_EQ(decoded.objectValue()->size(), 2u);
    EXPECT_EQ(decoded.objectValue()->count(composed), 1u);
    EXPECT_EQ(decoded.objectValue()->count(decomposed), 1u);
}

TEST(JSONValue, TextsInEnglishAndGerman) {
    struct Case {
        const char* json;
        const char* english;
        const char* german;
        const char* editable;
    };
    // Descriptions round numbers to six significant digits, group thousands and use the locale's
    // decimal mark; for example, 999999.5 rounds to 1,000,000 with no decimals left. Editable
    // texts keep up to 17 significant digits in %g style with a dot, and null's editable text is
    // empty. Arrays join with ", ", and objects print as ["key": value], or "[:]" when empty.
    const Case cases[] = {
        {"1", "1.00000", "1,00000", "1"},
        {"0.5", "0.500000", "0,500000", "0.5"},
        {"0.1", "0.100000", "0,100000", "0.10000000000000001"},
        {"1e21", "1,000,000,000,000,000,000,000", "1.000.000.000.000.000.000.000", "1e+21"},
        {"1234567", "1,234,570", "1.234.570", "1234567"},
        // Six significant digits also beyond what a double holds exactly.
        {"1.23456789e25", "12,345,700,000,000,000,000,000,000",
         "12.345.700.000.000.000.000.000.000", "1.2345678899999999e+25"},
        {"-1e23", "-100,000,000,000,000,000,000,000", "-100.000.000.000.000.000.000.000",
         "-9.9999999999999992e+22"},
        {"999999.5", "1,000,000", "1.000.000", "999999.5"},
        {"-2.5", "-2.50000", "-2,50000", "-2.5"},
        {"[1,\"a\",null]", "1.00000, a, null", "1,00000, a, null", "1, a, "},
        {"[]", "", "", ""},
        {"{}", "[:]", "[:]", "[:]"},
        {"true", "true", "true", "true"},
        {"null", "null", "null", ""},
        {"\"x y\"", "x y", "x y", "x y"},
        {R"({"k\"":2})", R"(["k\"": 2.00000])", R"(["k\"": 2,00000])", R"(["k\"": 2.00000])"},
    };
    // Each case runs under en_US and then de_DE, and each LocaleScope restores the earlier default
    // at the end of its block, so no locale leaks into the next case or later tests.
    for (const Case& c : cases) {
        const auto value = decode<JSONValue>(c.json);
        {
            LocaleScope english("en_US");
            EXPECT_EQ(value.description(), QString::fromUtf8(c.english)) << c.json;
            EXPECT_EQ(value.editableText(), QString::fromUtf8(c.editable)) << c.json;
        }
        {
            LocaleScope german("de_DE");
            EXPECT_EQ(value.description(), QString::fromUtf8(c.german)) << c.json;
            // Editable texts never follow the locale (an object's shows its descriptions).
            if (value.kind() != JSONValue::Kind::object) {
                EXPECT_EQ(value.editableText(), QString::fromUtf8(c.editable)) << c.json;
            }
        }
    }
}

// The phase titles are what the picker's progress panel shows (DevicePickerTest reads them
// there, phase by phase).
TEST(ConnectionProgress, RestingAndStart) {
    using Phase = ConnectionProgress::Phase;
    // A default-constructed progress is idle, shows "Idle" as message and title, and has no start
    // time.
    const ConnectionProgress resting;
    EXPECT_EQ(resting.message, "Idle");
    EXPECT_EQ(resting.phaseTitle(), "Idle");
    EXPECT_EQ(resting.phase, Phase::idle);
    EXPECT_FALSE(resting.startedAt);

    const AvailableDevice device{"tcp://10.0.0.7:5555", "Label", "tcp", "detail", {}};
    // before and after bracket the call, so the timestamps only have to fall between them rather
    // than match an exact clock reading.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const auto started = ConnectionProgress::started(4, device);
    const QDateTime after = QDateTime::currentDateTimeUtc();
    EXPECT_EQ(started.message, "Connecting to tcp://10.0.0.7:5555");
    EXPECT_EQ(started.attemptID, 4u);
    EXPECT_EQ(started.phase, Phase::connecting);
    EXPECT_EQ(started.deviceURL, "tcp://10.0.0.7:5555");
    EXPECT_EQ(started.deviceLabel, "Label");
    EXPECT_EQ(started.deviceKind, "tcp");
    // Begun and last changed as the attempt starts.
    ASSERT_TRUE(started.startedAt && started.updatedAt);
    EXPECT_TRUE(before <= *started.startedAt && *started.startedAt <= *started.updatedAt &&
                *started.updatedAt <= after);
    EXPECT_FALSE(started.didEstablishLink || started.didLoadMetadata);
}

TEST(LogMessage, IdentityIsTheId) {
    // A copy is equal and hashes equally, and replacing only id makes two messages unequal.
    const LogMessage a{QUuid::createUuid(), "/", 1.5, "hello"};
    LogMessage b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    b.id = QUuid::createUuid();
    EXPECT_NE(a, b);
}
