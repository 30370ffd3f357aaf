/*
 * Checks the VyrFormat helpers against fixed tables: typed little-endian values read and written
 * by type code, sample times from segment start, rate, decimation and sample number, and routes
 * converted between bytes and slash text. readValue also checks writeValue's output, so the write
 * test relies on reads being right.
 */
#include "simcore/vyrlog/VyrFormat.h"

#include <gtest/gtest.h>

#include <charconv>
#include <limits>

namespace {

struct ValueCase {
    std::uint8_t code;
    std::vector<std::uint8_t> bytes;
    double value;
};

TEST(VyrFormat, ReadsEveryTypeLittleEndian) {
    const ValueCase cases[] = {
        {0x31, {0xFF, 0xFF, 0xFF}, -1},
        {0x31, {0x00, 0x00, 0x80}, -8388608},
        {0x31, {0xFF, 0xFF, 0x7F}, 8388607},
        {0x30, {0xFF, 0xFF, 0xFF}, 16777215},
        {0x11, {0xFF}, -1},
        {0x10, {0xFF}, 255},
        {0x21, {0x00, 0x80}, -32768},
        {0x20, {0x34, 0x12}, 0x1234},
        {0x41, {0xFE, 0xFF, 0xFF, 0xFF}, -2},
        {0x40, {0xFF, 0xFF, 0xFF, 0xFF}, 4294967295.0},
        {0x42, {0x00, 0x00, 0x80, 0x3F}, 1.0},
        {0x82, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}, 1.0},
        {0x81, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, -1},
        {0x80, {0, 0, 0, 0, 0, 0, 0, 0x80}, 9223372036854775808.0},
    };
    for (const ValueCase& c : cases) {
        // Worked case: code 0x31 with bytes 00 00 80 reads 0x800000, whose top bit is set, so it
        // sign-extends to -8388608.
        const auto value = VyrFormat::readValue(c.code, c.bytes.data(), c.bytes.size());
        ASSERT_TRUE(value) << int(c.code);
        EXPECT_EQ(*value, c.value) << int(c.code);
        // Short input and unknown codes give nothing.
        EXPECT_FALSE(VyrFormat::readValue(c.code, c.bytes.data(), c.bytes.size() - 1));
    }
    const std::uint8_t five[5] = {};
    // Code 0x55 has a width of 5, yet readValue gives nothing, so a known width alone does not
    // make a code readable.
    EXPECT_FALSE(VyrFormat::readValue(0x55, five, 5));
    EXPECT_EQ(VyrFormat::typeWidth(0x55), 5);
}

TEST(VyrFormat, WriteRoundsClampsAndRoundTrips) {
    struct Case {
        std::uint8_t code;
        double in;
        double out;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The out values show the write rules: halves round away from zero (2.5 to 3, -2.5 to -3),
    // out-of-range inputs clamp to the type's limits, NaN writes 0, and 0x42 keeps only float
    // precision.
    const Case cases[] = {
        {0x10, 300, 255},
        {0x10, -4, 0},
        {0x11, -200, -128},
        {0x11, 2.5, 3},
        {0x11, -2.5, -3},
        {0x31, 9e6, 8388607},
        {0x31, -9e6, -8388608},
        {0x31, -1234.4, -1234},
        {0x30, 1e9, 16777215},
        {0x41, nan, 0},
        {0x41, -3e9, -2147483648.0},
        {0x81, 1e30, 9223372036854775807.0},
        {0x80, -1, 0},
        {0x42, 0.1, double(0.1f)},
        {0x82, -1e300, -1e300},
    };
    for (const Case& c : cases) {
        // Eight zeroed bytes fit the widest code, and readValue gets all 8, so bytes past a code's
        // width do not fail a read.
        std::uint8_t bytes[8] = {};
        VyrFormat::writeValue(c.code, c.in, bytes);
        EXPECT_EQ(*VyrFormat::readValue(c.code, bytes, 8), c.out) << int(c.code) << " " << c.in;
    }
}

// A sample's time is its own count of rate periods over the rate: the shortest text of the
// double reads as the instant the device sent, never with a rounding tail.
TEST(VyrFormat, SampleTimesReadAsSent) {
    struct Case {
        std::uint32_t start, rate, decimation;
        std::uint64_t sampleNumber;
        const char* text;
    } cases[] = {
        {0, 200, 1, 8620, "43.105"}, // the product of rounded terms: 43.105000000000004
        {0, 10, 1, 558, "55.9"},     // 55.900000000000006
        {40, 200, 1, 620, "43.105"}, // the same instant in a later segment
        {0, 5, 1, 310, "62.2"},
        {500, 5, 2, 3, "501.6"},                            // decimated: four samples 0.4 s apart
        {4294967295u, 4000000, 1, 1999999, "4294967295.5"}, // past 2^53 rate periods
    };
    // Each case fits start + (sampleNumber + 1) × decimation / rate: 8620 at rate 200 gives
    // 8621/200 = 43.105.
    for (const Case& c : cases) {
        const double t = VyrFormat::sampleTime(c.start, c.rate, c.decimation, c.sampleNumber);
        char text[64];
        // to_chars with no format gives the shortest text that reads back as the same double, so
        // an exact match rules out a rounding tail.
        const auto end = std::to_chars(text, text + sizeof text, t).ptr;
        EXPECT_EQ(std::string(text, end), c.text) << c.start << " + " << c.sampleNumber;
    }
}

TEST(VyrFormat, RouteTextsAndRoutingBytes) {
    const std::uint8_t two[] = {3, 0};
    // routeText writes the bytes last first, and routingBytes turns the text back into byte order.
    EXPECT_EQ(VyrFormat::routeText(two, 2), "/0/3");
    const std::uint8_t three[] = {1, 2, 12};
    EXPECT_EQ(VyrFormat::routeText(three, 3), "/12/2/1");
    EXPECT_EQ(VyrFormat::routeText(nullptr, 0), "/");

    EXPECT_EQ(*VyrFormat::routingBytes("/"), std::vector<std::uint8_t>{});
    EXPECT_EQ(*VyrFormat::routingBytes("/0/3"), (std::vector<std::uint8_t>{3, 0}));
    EXPECT_EQ(VyrFormat::routingBytes("/255/1/2/3/4/5/6/7")->size(), 8u);
    // Rejected: no leading slash, empty or trailing parts, values over 255, leading zeros,
    // non-digits, a sign, a trailing space, and nine parts.
    for (const char* bad :
         {"", "0", "//", "/1/", "/256", "/01", "/a", "/1/2/3/4/5/6/7/8/9", "/-1", "/1 "})
        EXPECT_FALSE(VyrFormat::routingBytes(bad)) << bad;
}

} // namespace
