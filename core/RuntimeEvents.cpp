/*
 * Supplies the monotonic clock for event profiling and the default debug-event handler, and routes
 * each event kind to its decoder or handler.
 */
#include "core/RuntimeEvents.h"

#include "core/CorvaneConsole.h"
#include "core/JsonEventDecoder.h"
#include "core/RuntimeEventReader.h"

#include <chrono>

// The clock is steady, so only the difference between two readings has meaning.
std::int64_t runtimeEventClockNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void RuntimeEventHandler::handleDebugEvent(const DebugEvent& event) {
    if (CorvaneConsole::isDebugEnabled())
        CorvaneConsole::writeLine(QStringLiteral("[Corvane] rust debug: "), event.message);
}

// The kind is the first routing step; typed events then switch a second time on their own u16
// code.
void dispatchRuntimeEvent(std::uint32_t kind, const QByteArray& data,
                          RuntimeEventHandler& handler) {
    switch (kind) {
    case 0:
        handleJsonEventLine(data, handler);
        return;
    case 1:
        handler.handleBinaryPlotFrame(data);
        return;
    case 2:
        handleTypedEvent(data, handler);
        return;
    default:
        handler.handleDecodeFailure(QStringLiteral("Unknown Rust event kind ") +
                                    QString::number(kind));
    }
}
