#pragma once

#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <ostream>
#include <string>

// The decimal mark of the locale a test runs in.
enum class DecimalMark { point, comma };

inline const char* decimalMarkName(DecimalMark mark) {
    return mark == DecimalMark::comma ? "CommaLocale" : "PointLocale";
}
inline void PrintTo(DecimalMark mark, std::ostream* out) {
    *out << decimalMarkName(mark);
}

// Qt and the C library in a locale that writes decimals with the mark (German for the comma,
// US English and C for the point), whatever locale the run started in; the locale found comes
// back when the scope ends. The comma needs the de_DE.UTF-8 locale installed (scripts/setup
// generates it): check entered(), so that a machine without it fails instead of silently
// testing nothing.
class DecimalLocaleScope {
public:
    explicit DecimalLocaleScope(DecimalMark mark) {
        const bool comma = mark == DecimalMark::comma;
        QLocale::setDefault(comma ? QLocale(QLocale::German, QLocale::Germany)
                                  : QLocale(QLocale::English, QLocale::UnitedStates));
        entered_ = std::setlocale(LC_ALL, comma ? "de_DE.UTF-8" : "C") != nullptr &&
                   std::strcmp(std::localeconv()->decimal_point, comma ? "," : ".") == 0;
    }
    ~DecimalLocaleScope() {
        std::setlocale(LC_ALL, previousC_.c_str());
        QLocale::setDefault(previousQt_);
    }
    DecimalLocaleScope(const DecimalLocaleScope&) = delete;
    DecimalLocaleScope& operator=(const DecimalLocaleScope&) = delete;

    bool entered() const { return entered_; }

private:
    QLocale previousQt_;
    std::string previousC_ = std::setlocale(LC_ALL, nullptr);
    bool entered_ = false;
};

// A fixture whose tests run in a locale of the given decimal mark.
template <DecimalMark mark> class DecimalLocaleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(locale_.entered())
            << decimalMarkName(mark) << " could not be entered; scripts/setup installs de_DE.UTF-8";
    }

private:
    DecimalLocaleScope locale_{mark};
};

// Tests that run once in each: TEST_P over INSTANTIATE_TEST_SUITE_P(..., eachDecimalMark(), ...).
class EachDecimalMarkTest : public ::testing::TestWithParam<DecimalMark> {
protected:
    void SetUp() override {
        ASSERT_TRUE(locale_.entered()) << decimalMarkName(GetParam())
                                       << " could not be entered; scripts/setup installs "
                                          "de_DE.UTF-8";
    }

private:
    DecimalLocaleScope locale_{GetParam()};
};

inline auto eachDecimalMark() {
    return ::testing::Values(DecimalMark::point, DecimalMark::comma);
}
inline std::string decimalMarkTestName(const ::testing::TestParamInfo<DecimalMark>& info) {
    return decimalMarkName(info.param);
}

// Where the locale writes decimals with a point, or with a comma.
using PointDecimalLocaleTest = DecimalLocaleTest<DecimalMark::point>;
