#pragma once

#include "core/RuntimeEvents.h"

#include <QByteArrayView>
#include <QString>

#include <stdexcept>

// Decoder of JSON event lines (event kind 0): one UTF-8 JSON object whose "type" names the
// event; the other keys are the record's fields. Pure over bytes; feeds RuntimeEventHandler.

class JsonEventDecodeError : public std::runtime_error {
public:
    explicit JsonEventDecodeError(const QString& description);
    QString description() const { return QString::fromUtf8(what()); }
};

// Decodes one line and calls the handler for its type. An unknown "type" is ignored.
// Throws JsonEventDecodeError when the line or its record fails; no handler has run then.
void decodeJsonEventLine(QByteArrayView line, RuntimeEventHandler& handler);

// As decodeJsonEventLine, but a failure becomes one handleDecodeFailure line:
// "Failed to decode Rust event: " + description + ": " + the line (see jsonEventFailureLine).
void handleJsonEventLine(QByteArrayView line, RuntimeEventHandler& handler);

// The failure line for a line that failed to decode. The echoed line is its UTF-8 text,
// "<binary>" when it is not valid UTF-8, cut after maxEchoedLineBytes with a note of its size;
// control characters are kept (the errors list is shown as plain text).
QString jsonEventFailureLine(const QString& description, QByteArrayView line);
inline constexpr qsizetype maxEchoedLineBytes = 2048;
