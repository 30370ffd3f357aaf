#pragma once

#include <QString>

#include <string>

// Turns Doubles into texts for people. fixed and significant follow the current default
// QLocale (digit grouping on); rpcFloat is the C general format, not localized. No text ever
// shows a minus sign before a zero.
namespace NumericDisplayPolicy {

QString fixed(double value, int fractionDigits);
QString significant(double value, int maximumDigits);
int significantDigits(double precisionPPM);
QString rpcFloat(double value, double precisionPPM);

// Locale-independent C formats ("%.Ne", "%.Nf", "%.Ng") through std::to_chars; a value that
// prints as zero loses its minus sign.
std::string cExponent(double value, int precision);
std::string cFixed(double value, int precision);
std::string cGeneral(double value, int precision);

} // namespace NumericDisplayPolicy
