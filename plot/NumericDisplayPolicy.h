#pragma once

#include <QString>

#include <functional>
#include <string>
#include <vector>

// Turns Doubles into texts for people. fixed and significant follow the current default
// QLocale (digit grouping on); rpcFloat is the C general format, not localized. No text ever
// shows a minus sign before a zero.
namespace NumericDisplayPolicy {

QString fixed(double value, int fractionDigits);
// At most maximumDigits significant digits, written out where that fits (fitsWrittenOut of
// the rounded value), else in the short exponent form (3.403e+38, 1e+10): never digits of the double's
// binary expansion beyond the significant ones.
QString significant(double value, int maximumDigits);
// Whether a number is shown written out: zero, or a magnitude from 1e-4 up to below 1e9.
// Beyond that its digits do not fit the labels and fields that show numbers, and from 2^53
// on they would be the double's binary expansion rather than digits anyone sent.
bool fitsWrittenOut(double value);
// The one form of a number that is not written out, wherever people read it (a place whose
// room is short switches to it sooner): `digits` significant digits, trailing zeros included as
// in the fixed forms beside it (1.000e+308 above 1.232e+05), the locale's decimal mark, and a
// signed exponent of at least two digits (3.403e+38; -1,564e+307 in German; 2.000e-05).
QString exponent(double value, int digits = 4);
// The same form with only the digits the value has, at most maximumDigits (2e-05, 1.5e+05):
// for texts that never show more digits than a value carries (significant, a log axis).
QString shortExponent(double value, int maximumDigits = 4);
// A number in a field the user edits in the locale's form: the shortest text that reads back
// as the value where it fits written out, else significant(value, 4).
QString editable(double value);
// The texts of neighbouring values on one scale (an axis' ticks, in order): text(value, extra)
// of each, with the fewest extra digits (none up to 15) that leave no two neighbours of
// different value reading alike (distinctExtraDigits); with none enough, without extra digits.
using DigitsText = std::function<QString(double value, int extraDigits)>;
int distinctExtraDigits(const std::vector<double>& values, const DigitsText& text);
std::vector<QString> distinctTexts(const std::vector<double>& values, const DigitsText& text);
int significantDigits(double precisionPPM);
QString rpcFloat(double value, double precisionPPM);

// Locale-independent C formats ("%.Ne", "%.Nf", "%.Ng") through std::to_chars; a value that
// prints as zero loses its minus sign.
std::string cExponent(double value, int precision);
std::string cFixed(double value, int precision);
std::string cGeneral(double value, int precision);

} // namespace NumericDisplayPolicy
