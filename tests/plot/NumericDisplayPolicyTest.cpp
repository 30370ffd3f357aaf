/*
 * Checks NumericDisplayPolicy's number texts against fixed strings: the fixed and
 * significant-digit forms that follow the default locale, the digit count derived from a ppm
 * precision, the rpcFloat form that ignores the locale, and the C-style fixed and exponent forms.
 * Each locale-dependent case runs inside a LocaleScope, so the default it sets is put back and
 * does not leak into later cases or tests.
 */
#include "plot/NumericDisplayPolicy.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Runs each case under a given default locale and restores the previous one.
class LocaleScope {
public:
    // previous_ is captured before setDefault runs, so the destructor restores the default that
    // was in effect when the scope began, even when an expectation inside it fails.
    explicit LocaleScope(const char* name) : previous_(QLocale()) {
        QLocale::setDefault(QLocale(name));
    }
    ~LocaleScope() { QLocale::setDefault(previous_); }

private:
    QLocale previous_;
};

} // namespace

TEST(NumericDisplayPolicy, FixedAndSignificantFollowTheLocale) {
    struct Case {
        const char* locale;
        double value;
        int digits;
        bool significant;
        const char* expected;
    };
    // Rounding decides the sign: -0.004 at two decimals reads "0.00" with no minus, while -0.006
    // rounds to "-0.01". At four significant digits 999,900,000 is still written out, but 1e9 and
    // 0.0000123456 switch to the exponent form.
    const Case cases[] = {
        {"en_US", 1.2345e3, 2, false, "1,234.50"},
        {"de_DE", 1.2345e3, 2, false, "1.234,50"},
        {"en_US", -0.0, 3, false, "0.000"},
        {"de_DE", -0.0, 3, false, "0,000"},
        {"en_US", -0.0001, 2, false, "0.00"}, // rounds to zero: no minus sign
        {"en_US", -0.004, 2, false, "0.00"},
        {"en_US", -0.006, 2, false, "-0.01"},
        {"en_US", 2.5, 6, true, "2.5"},
        {"en_US", 1.234567e6, 6, true, "1,234,570"},
        {"de_DE", 1.234567e6, 6, true, "1.234.570"},
        {"en_US", 12.3456789, 6, true, "12.3457"},
        {"de_DE", 12.3456789, 6, true, "12,3457"},
        {"en_US", 0.0, 6, true, "0"},
        {"en_US", -0.0, 6, true, "0"},
        {"en_US", 0.000123456789, 3, true, "0.000123"},
        {"en_US", -99.99999, 3, true, "-100"},
        // Too large or too small to write out: the exponent form, never the digits of the
        // double's binary expansion (340,282,346,638,528,859,811,704,183,484,516,925,440).
        {"en_US", 3.4028234663852886e38, 4, true, "3.403e+38"},
        {"de_DE", 3.4028234663852886e38, 4, true, "3,403e+38"},
        {"en_US", 2e37, 4, true, "2e+37"},
        {"en_US", -1.99999e37, 4, true, "-2e+37"},
        {"en_US", 999'900'000, 4, true, "999,900,000"},
        {"en_US", 1e9, 4, true, "1e+09"},
        {"en_US", 0.0001, 4, true, "0.0001"},
        {"en_US", 0.0000123456, 4, true, "1.235e-05"},
    };
    for (const Case& c : cases) {
        // A fresh scope each iteration, so every case sees only its own locale.
        LocaleScope scope(c.locale);
        const QString text = c.significant ? NumericDisplayPolicy::significant(c.value, c.digits)
                                           : NumericDisplayPolicy::fixed(c.value, c.digits);
        EXPECT_EQ(text.toStdString(), c.expected) << c.locale << " " << c.value;
    }
}

TEST(NumericDisplayPolicy, SignificantDigitsForPrecision) {
    // Pairs of ppm precision and expected digit count: 10 ppm gives 6, 1 ppm gives 7 and 100 ppm
    // gives 5. Zero, negative and very small values all give 10, and 1e6 or more gives 1.
    const std::pair<double, int> cases[] = {{10, 6},      {1, 7},      {100, 5}, {1'000'000, 1},
                                            {5e6, 1},     {0.001, 10}, {0, 10},  {-3, 10},
                                            {0.0005, 10}, {0.0011, 10}};
    for (const auto& [ppm, digits] : cases)
        EXPECT_EQ(NumericDisplayPolicy::significantDigits(ppm), digits) << ppm;
}

TEST(NumericDisplayPolicy, RpcFloatIsNotLocalized) {
    // The German default locale makes localisation visible; the expected texts still use a point,
    // no grouping, and "inf" or "-inf" for infinities.
    LocaleScope scope("de_DE");
    const struct {
        double value;
        double ppm;
        const char* expected;
    } cases[] = {
        {3.14159265, 10, "3.14159"},
        {3.14159265, 1, "3.141593"},
        {3.14159265, 0.001, "3.14159265"},
        {1.0e-7, 10, "1e-07"},
        {1.23456789e8, 10, "1.23457e+08"},
        {-0.0, 10, "0"},
        {std::numeric_limits<double>::infinity(), 10, "inf"},
        {-std::numeric_limits<double>::infinity(), 10, "-inf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NumericDisplayPolicy::rpcFloat(c.value, c.ppm).toStdString(), c.expected)
            << c.value << " at " << c.ppm;
}

// A value that rounds to zero at the given decimals loses its minus, but the exponent form keeps
// the sign of a tiny nonzero value such as -5.55e-17.
TEST(NumericDisplayPolicy, CFormatsDropTheMinusOfZero) {
    EXPECT_EQ(NumericDisplayPolicy::cFixed(-0.0001, 3), "0.000");
    EXPECT_EQ(NumericDisplayPolicy::cFixed(-10, 3), "-10.000");
    EXPECT_EQ(NumericDisplayPolicy::cExponent(2.5e5, 4), "2.5000e+05");
    EXPECT_EQ(NumericDisplayPolicy::cExponent(-5.551115123125783e-17, 2), "-5.55e-17");
}
