/*
 * A ScreenReader installs an accessibility update handler for its lifetime. The handler is a plain
 * function with no object, so it finds the live reader through a function-local pointer and
 * records a snapshot of each event there. Only the newest reader records, and destroying any
 * reader clears the pointer.
 */
#include "tests/support/ScreenReader.h"

#include <QApplication>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

namespace {

// Returned by reference so that the constructor and destructor can set it.
ScreenReader*& listening() {
    static ScreenReader* reader = nullptr;
    return reader;
}

// Null when there is no platform integration or it offers no accessibility; callers then skip
// switching it.
QPlatformAccessibility* platformAccessibility() {
    QPlatformIntegration* integration = QGuiApplicationPrivate::platformIntegration();
    return integration ? integration->accessibility() : nullptr;
}

} // namespace

ScreenReader::ScreenReader() {
    listening() = this;
    previousHandler_ = QAccessible::installUpdateHandler(&ScreenReader::record);
    // Read before accessibility is switched on, so the destructor restores the state that was
    // found.
    wasActive_ = QAccessible::isActive();
    if (QPlatformAccessibility* accessibility = platformAccessibility())
        accessibility->setActive(true);
}

ScreenReader::~ScreenReader() {
    if (QPlatformAccessibility* accessibility = platformAccessibility())
        accessibility->setActive(wasActive_);
    // The previous handler goes back first; record() ignores any event that still arrives after
    // the pointer is cleared.
    QAccessible::installUpdateHandler(previousHandler_);
    listening() = nullptr;
}

// Keeps the events in their recorded order; an object destroyed since then has a null QPointer and
// matches no live object.
std::vector<ScreenReader::Event> ScreenReader::about(const QObject* object,
                                                     QAccessible::Event type) const {
    std::vector<Event> found;
    for (const Event& event : events_)
        if (event.type == type && event.object == object)
            found.push_back(event);
    return found;
}

void ScreenReader::record(QAccessibleEvent* event) {
    ScreenReader* reader = listening();
    if (!reader)
        return;
    Event seen;
    seen.type = event->type();
    seen.object = event->object();
    seen.child = event->child();
    if (event->type() == QAccessible::StateChanged)
        seen.changed = static_cast<QAccessibleStateChangeEvent*>(event)->changedStates();
    if (event->type() == QAccessible::ValueChanged)
        seen.value = static_cast<QAccessibleValueChangeEvent*>(event)->value().toString();
    // An object without an accessible interface leaves state and description at their defaults.
    if (QAccessibleInterface* element = event->accessibleInterface()) {
        seen.state = element->state();
        seen.description = element->text(QAccessible::Description);
        // A reader told of a new value asks the element for it.
        if (event->type() == QAccessible::ValueChanged) {
            seen.valueText = element->text(QAccessible::Value);
            if (QAccessibleValueInterface* value = element->valueInterface())
                seen.currentValue = value->currentValue();
        }
    }
    // Taken while the handler runs, which is when the event is sent.
    seen.keyboardFocus = QApplication::focusWidget();
    reader->events_.push_back(std::move(seen));
}
