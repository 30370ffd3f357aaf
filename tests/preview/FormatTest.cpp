// Byte layout of the log: readers, route text, metadata blocks, data types, column offsets.
#include "preview/VYRFormat.h"
#include "preview/VYRLogPreviewParser.h"
#include "tests/preview/VyrLogBuilder.h"

#include <gtest/gtest.h>

#include <cmath>

// Checks the byte-level pieces the preview parser builds on: bounded little-endian integer
// readers, route text made from routing bytes, value decoding for each data-type code, column
// offsets within a stream record, and the length-prefixed blocks that hold texts. Every reader
// returns an empty optional rather than reading out of range, so each group also feeds offsets or
// lengths that end one byte short or run past the end.
TEST(PreviewFormat, BinaryReadersAreLittleEndianAndBounded) {
    const Bytes b{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09};
    // Lower addresses hold lower-order bytes: from offset 1, bytes 02 03 04 read as 0x040302.
    EXPECT_EQ(VYRBinary::readUInt16(b, 0), 0x0201u);
    EXPECT_EQ(VYRBinary::readUInt24(b, 1), 0x040302u);
    EXPECT_EQ(VYRBinary::readUInt32(b, 5), 0x09080706u);
    EXPECT_EQ(VYRBinary::readUInt64(b, 1), 0x0908070605040302ull);
    // Each read fails once offset plus width passes the nine bytes: two bytes at offset 8 would
    // need index 9.
    EXPECT_FALSE(VYRBinary::readUInt16(b, 8));
    EXPECT_FALSE(VYRBinary::readUInt24(b, 7));
    EXPECT_FALSE(VYRBinary::readUInt32(b, 6));
    EXPECT_FALSE(VYRBinary::readUInt64(b, 2));
    EXPECT_FALSE(VYRBinary::readUInt16(b, 100)); // an offset past the end never wraps
}

TEST(PreviewFormat, RouteTextReversesRoutingBytes) {
    const struct {
        Bytes routing;
        const char* route;
    } cases[] = {
        {{}, "/"},
        {{0}, "/0"},
        {{7}, "/7"},
        {{3, 0}, "/0/3"},
        {{1, 2}, "/2/1"},
        {{1, 2, 12}, "/12/2/1"},
        {{255, 10, 100}, "/100/10/255"},
        {{1, 2, 3, 4, 5, 6, 7, 8}, "/8/7/6/5/4/3/2/1"},
    };
    // The routing bytes are listed last first, each in decimal after a slash, so {3, 0} reads /0/3
    // and an empty routing is the root /.
    for (const auto& c : cases)
        EXPECT_EQ(vyrRouteText(c.routing), c.route);
}

TEST(PreviewFormat, DataTypesReadEveryKnownCode) {
    const struct {
        std::uint8_t code;
        Bytes bytes;
        double value;
    } cases[] = {
        {0x10, {0xFF}, 255},
        {0x11, {0xFF}, -1},
        {0x11, {0x80}, -128},
        {0x20, {0xFF, 0xFF}, 65535},
        {0x21, {0x00, 0x80}, -32768},
        {0x30, {0xFF, 0xFF, 0xFF}, 16777215},
        {0x31, {0xFF, 0xFF, 0xFF}, -1},
        {0x31, {0x00, 0x00, 0x80}, -8388608},
        {0x31, {0xFF, 0xFF, 0x7F}, 8388607},
        {0x40, {0xFF, 0xFF, 0xFF, 0xFF}, 4294967295.0},
        {0x41, {0x00, 0x00, 0x00, 0x80}, -2147483648.0},
        {0x42, {0x00, 0x00, 0x80, 0x3F}, 1.0},
        {0x42, {0x00, 0x00, 0x20, 0xC1}, -10.0},
        {0x80, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 18446744073709551615.0},
        {0x81, {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, -2},
        {0x82, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F}, 1.0},
    };
    // For each known code the width equals the byte count and signed codes sign-extend their top
    // bit (0x31 with FF FF FF is -1, 0x11 with 80 is -128). Every value comes back as a double.
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.code));
        const VYRDataType type{c.code};
        EXPECT_TRUE(type.isKnown());
        EXPECT_EQ(type.width(), int(c.bytes.size()));
        EXPECT_EQ(type.readValue(c.bytes, 0), c.value);
        // One byte short, or a negative offset, gives nothing.
        EXPECT_FALSE(type.readValue(VYRBytes(c.bytes).first(c.bytes.size() - 1), 0));
        EXPECT_FALSE(type.readValue(c.bytes, -1));
    }
    // Reading at an offset inside a larger buffer.
    const Bytes shifted{0xAA, 0x00, 0x00, 0x80, 0x3F};
    // The float starts after the leading 0xAA, so the offset is honoured rather than reading from
    // zero.
    EXPECT_EQ(VYRDataType{0x42}.readValue(shifted, 1), 1.0);
    // Non-finite floats come back as they are.
    EXPECT_TRUE(std::isnan(*VYRDataType{0x42}.readValue(Bytes{0x00, 0x00, 0xC0, 0x7F}, 0)));
    EXPECT_TRUE(std::isinf(*VYRDataType{0x82}.readValue(Bytes{0, 0, 0, 0, 0, 0, 0xF0, 0x7F}, 0)));
}

TEST(PreviewFormat, UnknownDataTypesGiveNoValue) {
    // Unknown codes never yield a value, not even from sixteen zero bytes.
    for (std::uint8_t code : {0x00, 0x05, 0x12, 0x43, 0x55, 0x83, 0xAB, 0xFF}) {
        const VYRDataType type{code};
        EXPECT_FALSE(type.isKnown());
        EXPECT_FALSE(type.readValue(Bytes(16, 0), 0));
    }
    // An unknown code still reports a width; the column offsets below rely on it.
    EXPECT_EQ(VYRDataType{0x55}.width(), 5);
}

// A column's offset is the sum of the widths of the typed columns below it: column 3 follows an
// Int16 and a Float32, 2 + 4 = 6, while the untyped column 2 adds nothing and has no offset of its
// own.
TEST(PreviewFormat, ColumnOffsetsSkipGapsAndCountUnknownWidths) {
    VYRStreamState stream;
    stream.columns[0].dataType = {0x21};
    stream.columns[1].dataType = {0x42};
    stream.columns[3].dataType = {0x10};
    EXPECT_EQ(stream.columnOffset(0), 0u);
    EXPECT_EQ(stream.columnOffset(1), 2u);
    EXPECT_EQ(stream.columnOffset(3), 6u);
    EXPECT_FALSE(stream.columnOffset(2));

    VYRStreamState withUnknown;
    withUnknown.columns[0].dataType = {0x55};
    withUnknown.columns[1].dataType = {0x10};
    EXPECT_EQ(withUnknown.columnOffset(1), 5u);
}

// The first byte gives the length of the fixed part, that byte included; lengths 0 and 1 and a
// length past the buffer are rejected, and the bytes after the fixed part form the variable part.
TEST(PreviewFormat, VarargLengthRules) {
    EXPECT_FALSE(VYRVararg::make(Bytes{}));
    EXPECT_FALSE(VYRVararg::make(Bytes{0, 1, 2}));
    EXPECT_FALSE(VYRVararg::make(Bytes{1, 1, 2}));
    EXPECT_FALSE(VYRVararg::make(Bytes{9, 1, 2, 3, 4, 5, 6, 7})); // 8 bytes for L = 9

    auto exact = VYRVararg::make(Bytes{2, 0});
    ASSERT_TRUE(exact);
    EXPECT_EQ(exact->fixed, (Bytes{2, 0}));
    EXPECT_TRUE(exact->variable.empty());
    EXPECT_EQ(exact->string(1, 0), ""); // an empty text at the very end is present

    // Fixed part {4, 2, 3, 0}: byte i is the length of a text read from the variable part at the
    // given cursor, so string(1, 0) takes 2 bytes, hi.
    auto block = VYRVararg::make(Bytes{4, 2, 3, 0, 'h', 'i', 'a', 'b'});
    ASSERT_TRUE(block);
    EXPECT_EQ(block->variable, (Bytes{'h', 'i', 'a', 'b'}));
    EXPECT_EQ(block->string(1, 0), "hi");
    EXPECT_FALSE(block->string(2, 2));  // 3 bytes from cursor 2 run past the end
    EXPECT_EQ(block->string(3, 4), ""); // empty text at the end
    EXPECT_FALSE(block->string(3, 5));  // cursor past the end
    EXPECT_FALSE(block->string(4, 0));  // length byte outside the fixed part
}

TEST(PreviewFormat, TextsDecodeInvalidUtf8AsReplacement) {
    // The fixed byte 5 covers all five variable bytes; the valid pair C3 A9 is kept and the stray
    // 0xFF becomes the replacement character EF BF BD.
    auto block = VYRVararg::make(Bytes{2, 5, 'a', 0xC3, 0xA9, 0xFF, 'z'});
    ASSERT_TRUE(block);
    EXPECT_EQ(block->string(1, 0), "a\xC3\xA9\xEF\xBF\xBDz");
}
