#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <variant>

// The typed value an edited setting text yields: bool, text, double, signed or unsigned
// 64-bit integer. No value means the call goes out without argument (a read, or a run).
using SettingArgument = std::variant<bool, QString, double, std::int64_t, std::uint64_t>;

// Parses the edited text by the setting's base argument type ("bool", "string", "f32",
// "i16", "u8", "unit", ...). C-locale rules whatever the process locale is: floats by the
// C library's strtod grammar (hex and inf/nan forms included), integers as an optional sign
// and ASCII digits within the 64-bit range; unsigned accepts "-0...0" as 0. Where the user's
// locale writes decimals with a comma (as the stream values and slider bounds show them), a
// float written that way ("2,5", no point) is read too.
std::optional<SettingArgument> parseSettingArgument(const QString& baseArgType,
                                                    const QString& text);

// Why a text does not parse for the type, in words that follow the quoted text ("\"abc\" is
// not a number"); empty for a type that never takes a text (an action, no type).
QString unreadableSettingTextReason(const QString& baseArgType, const QString& text);

// "true"/"yes"/"on"/"1" and "false"/"no"/"off"/"0", trimmed, any letter case.
std::optional<bool> parseBoolArgument(const QString& text);

// The whole text as a C-locale floating-point number (strtod grammar), or none.
std::optional<double> parseCDouble(const QString& text);
