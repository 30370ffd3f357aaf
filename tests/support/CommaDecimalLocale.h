#pragma once

#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>
#include <string>

// A fixture whose tests run with Qt and the C library in a comma-decimal locale (German), so
// C formatting and parsing that follow the locale would read and write "1,5". The C side
// needs the de_DE.UTF-8 locale installed (scripts/setup generates it); a machine without it
// fails here instead of silently testing nothing.
class CommaDecimalLocaleTest : public ::testing::Test {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
            << "the de_DE.UTF-8 locale is missing; scripts/setup installs it";
        ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    }
    void TearDown() override {
        std::setlocale(LC_ALL, previousC_.c_str());
        QLocale::setDefault(previousQt_);
    }

private:
    QLocale previousQt_;
    std::string previousC_ = std::setlocale(LC_ALL, nullptr);
};
