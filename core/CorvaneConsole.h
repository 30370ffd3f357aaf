#pragma once

#include <QString>

// The console debug switch and the standard-error line writers shared by the application.
namespace CorvaneConsole {

// On when "CORVANE_CONSOLE_DEBUG", "CORVANE_DEBUG_LOGS" or "CORVANE_DEBUG" (tried in this
// order, read afresh on every call) is "1", "true", "yes" or "on" in any letter case.
bool isDebugEnabled();

// Writes one line (prefix + text + newline) to standard error, whatever the switch says.
// Control characters in text are escaped (\n, \r, \t, \xNN), so device or file text cannot
// forge lines or terminal sequences.
void writeLine(const QString& prefix, const QString& text);

// Device text with its control characters escaped as writeLine does.
QString escapedForConsole(const QString& text);

} // namespace CorvaneConsole

// "[Corvane][RustRuntime] " + message, only while debugging is on.
void logRustRuntime(const QString& message);
// "[Corvane][DeviceDiscovery] " + message, only while debugging is on.
void logDeviceDiscovery(const QString& message);
