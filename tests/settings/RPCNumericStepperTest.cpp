#include "settings/RPCNumericStepper.h"
#include "tests/support/CommaDecimalLocale.h"

#include <gtest/gtest.h>

#include <span>

namespace {

struct StepCase {
    const char* text;
    int caret;
    int direction;
    std::optional<int> fixed;
    const char* expectedText;
    int expectedCaret;
};

const StepCase kWorkedSteps[] = {
    {"123", 3, +1, std::nullopt, "124", 3},
    {"123", 2, +1, std::nullopt, "133", 2},
    {"123", 0, +1, std::nullopt, "223", 0},
    {"9", 1, +1, std::nullopt, "10", 2},
    {"99", 2, +1, std::nullopt, "100", 3},
    {"10", 1, -1, std::nullopt, "0", 1},
    {"0", 1, -1, std::nullopt, "-1", 2},
    {"-1", 2, +1, std::nullopt, "0", 1},
    {"x=+5", 4, +1, std::nullopt, "x=6", 3},
    {"5-3", 3, +1, std::nullopt, "5-2", 3},
    {"gain 12 dB", 7, +1, std::nullopt, "gain 13 dB", 7},
    {"1.55", 3, +1, std::nullopt, "1.65", 3},
    {"1.55", 4, -1, std::nullopt, "1.54", 4},
    {".5", 2, +1, std::nullopt, "0.6", 3},
    {"1.2.3", 5, +1, std::nullopt, "1.20.4", 6},
    {"1.234", 3, +1, 3, "1.334", 3},
    {"1.234", 5, -1, 3, "1.233", 5},
    {"0.000", 3, -1, 3, "-0.100", 4},
    {"9.999", 5, +1, 3, "10.000", 6},
    {"0.0004", 6, -1, 3, "0.000", 5},
    {"-0.0004", 7, +1, 3, "0.000", 5},
    {"12", 2, +1, 3, "13.000", 2},
    {"1e5", 1, +1, std::nullopt, "2e+05", 1},
    {"1e5", 3, +1, std::nullopt, "1e6", 3},
    {"1e5", 2, +1, std::nullopt, "1e6", 2},
    {"1e+9", 4, +1, std::nullopt, "1e+10", 4},
    {"1e-1", 4, +1, std::nullopt, "1e0", 3},
    {"1e+0", 4, -1, std::nullopt, "1e-1", 4},
    {"1e05", 4, +1, std::nullopt, "1e6", 3},
    {"1.50e3", 3, +1, std::nullopt, "1.60e+03", 3},
    {"1.5E3", 3, +1, std::nullopt, "1.6E+03", 3},
    {"1.5e3", 3, +1, 3, "1600.000", 2},
    {"1e", 1, +1, std::nullopt, "2e", 1},
    {"1e-307", 1, +1, std::nullopt, "2e-307", 1},
    // Beyond the table: the digit left of the caret wins, selections collapse.
    {"12", 1, +1, std::nullopt, "22", 1},
    {"a😀 12", 5, +1, std::nullopt, "a😀 13", 5},
};

RPCTextSelection caretAt(int position) {
    return {RPCTextRange{position, 0}};
}

void expectSteps(std::span<const StepCase> cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " caret " + std::to_string(c.caret));
        const auto step = RPCNumericStepper::step(QString::fromUtf8(c.text), caretAt(c.caret),
                                                  c.direction, c.fixed);
        ASSERT_TRUE(step.has_value());
        EXPECT_EQ(step->text.toStdString(), c.expectedText);
        EXPECT_EQ(step->caretOffset, c.expectedCaret);
        EXPECT_EQ(step->selection, caretAt(c.expectedCaret));
    }
}

using RPCNumericStepperCommaLocale = CommaDecimalLocaleTest;

} // namespace

TEST(RPCNumericStepper, WorkedSteps) {
    expectSteps(kWorkedSteps);
}

TEST_F(RPCNumericStepperCommaLocale, WorkedSteps) {
    expectSteps(kWorkedSteps);
}

// Where the locale writes decimals with a comma, a field holding one number so written (the
// fields' exponent form of a value too large to write out, or "2,5" typed, both of which the
// session reads as that number) steps as that number and keeps its comma; read with a point
// it would be two numbers, and a mantissa step would write "4.000,403e+38". Texts with a point
// or more than one comma are as in every locale.
TEST_F(RPCNumericStepperCommaLocale, ANumberWithTheDecimalCommaStepsAsOne) {
    const StepCase cases[] = {
        {"3,403e+38", 9, +1, 3, "3,403e+39", 9},
        {"3,403e+38", 3, -1, std::nullopt, "3,303e+38", 3},
        {"3,403e+38", 1, -1, std::nullopt, "2,403e+38", 1},
        {"2,5", 3, +1, 3, "2,600", 3},
        {"2,5", 1, +1, std::nullopt, "3,5", 1},
        {"-0,25", 5, +1, std::nullopt, "-0,24", 5},
        {"1,2,3", 5, +1, std::nullopt, "1,2,4", 5},
        {"1.5,2", 5, +1, std::nullopt, "1.5,3", 5},
    };
    expectSteps(cases);
}

// None of these may depend on the locale either.
TEST_F(RPCNumericStepperCommaLocale, NoStepCases) {
    const struct {
        const char* text;
        std::optional<RPCTextSelection> selection;
    } cases[] = {
        {"1e308", caretAt(1)},
        {"abc", caretAt(1)},
        {"a 5", caretAt(1)},
        {"", std::nullopt},
        {"12", RPCTextSelection{{0, 1}, {1, 1}}}, // several ranges
        {"x\u00b2", caretAt(2)},                  // superscript two: no token holds it
        {"\u0661\u0662", caretAt(2)},             // Arabic-Indic digits do not convert
        {"1e99999999999999999999", caretAt(3)},   // exponent does not read
        {"1e9223372036854775807", caretAt(21)},   // sum leaves the 64-bit range
        {"1e10000000000000000000", caretAt(3)},   // needs 10^19
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_FALSE(
            RPCNumericStepper::step(QString::fromUtf8(c.text), c.selection, +1, std::nullopt)
                .has_value());
    }
}

TEST(RPCNumericStepper, SelectionRules) {
    // No selection: the caret is the end of the text.
    auto step = RPCNumericStepper::step("12", std::nullopt, +1, std::nullopt);
    ASSERT_TRUE(step);
    EXPECT_EQ(step->text, "13");
    EXPECT_EQ(step->caretOffset, 2);
    // A selected range steps at its start and collapses to an insertion point.
    step = RPCNumericStepper::step("12", RPCTextSelection{{0, 2}}, +1, std::nullopt);
    ASSERT_TRUE(step);
    EXPECT_EQ(step->text, "22");
    EXPECT_EQ(step->caretOffset, 0);
    EXPECT_EQ(step->selection, caretAt(0));
}

TEST(RPCNumericStepper, Parts) {
    EXPECT_EQ(RPCNumericStepper::fractionalDigitCount("1.25e3"), 2);
    EXPECT_EQ(RPCNumericStepper::fractionalDigitCount("1e3.5"), 0);
    EXPECT_EQ(RPCNumericStepper::parsedExponent("1e+07", 1), 7);
    EXPECT_EQ(RPCNumericStepper::parsedExponent("1e", 1), 0);
    EXPECT_EQ(RPCNumericStepper::mantissaPower("12.5e2", 0), 3);
    EXPECT_EQ(RPCNumericStepper::mantissaPower("12.5e2", 3), 1);
    EXPECT_FALSE(RPCNumericStepper::mantissaPower("12.5e2", 2).has_value());
    EXPECT_FALSE(RPCNumericStepper::mantissaPower("12.5e2", 5).has_value());
    // Stepping across zero drops an old "+" and writes the value's own sign.
    auto step = RPCNumericStepper::step("+1", caretAt(2), -1, std::nullopt);
    ASSERT_TRUE(step);
    EXPECT_EQ(step->text, "0");
    step = RPCNumericStepper::step("+0", caretAt(2), -1, std::nullopt);
    ASSERT_TRUE(step);
    EXPECT_EQ(step->text, "-1");
}
