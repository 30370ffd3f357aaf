/*
 * Reads the debug switch from the environment and writes escaped lines to standard error. The two
 * loggers check the switch on every call and write only while it is on, each with its own prefix.
 */
#include "core/CorvaneConsole.h"

#include <QByteArray>

#include <cstdio>

namespace CorvaneConsole {

bool isDebugEnabled() {
    // The first set key with a true value wins. A key that is set to anything else does not stop
    // the later keys from being checked.
    for (const char* key : {"CORVANE_CONSOLE_DEBUG", "CORVANE_DEBUG_LOGS", "CORVANE_DEBUG"}) {
        if (!qEnvironmentVariableIsSet(key))
            continue;
        // Lower-cased first, so "TRUE" and "On" also count.
        const QByteArray value = qgetenv(key).toLower();
        if (value == "1" || value == "true" || value == "yes" || value == "on")
            return true;
    }
    return false;
}

QString escapedForConsole(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Keeps every character from 0x20 up, except DEL (0x7F) and the C1 range 0x80 to 0x9F.
        if (u >= 0x20 && u != 0x7f && !(u >= 0x80 && u <= 0x9f)) {
            out.append(c);
            continue;
        }
        switch (u) {
        case u'\n':
            out.append(QLatin1StringView("\\n"));
            break;
        case u'\r':
            out.append(QLatin1StringView("\\r"));
            break;
        case u'\t':
            out.append(QLatin1StringView("\\t"));
            break;
        default:
            // Other control characters become \x plus at least two upper-case hex digits. For
            // example, 0x1B becomes "\x1B" and 0x85 becomes "\x85".
            out.append(QLatin1StringView("\\x") +
                       QString::number(unsigned(u), 16).rightJustified(2, u'0').toUpper());
        }
    }
    return out;
}

void writeLine(const QString& prefix, const QString& text) {
    // One write per line, so lines from several threads do not interleave.
    const QByteArray line = (prefix + escapedForConsole(text) + u'\n').toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    // Flushes so the line appears at once, even when standard error is buffered.
    std::fflush(stderr);
}

} // namespace CorvaneConsole

void logRustRuntime(const QString& message) {
    if (CorvaneConsole::isDebugEnabled())
        CorvaneConsole::writeLine(QStringLiteral("[Corvane][RustRuntime] "), message);
}

void logDeviceDiscovery(const QString& message) {
    if (CorvaneConsole::isDebugEnabled())
        CorvaneConsole::writeLine(QStringLiteral("[Corvane][DeviceDiscovery] "), message);
}
