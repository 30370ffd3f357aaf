#pragma once

#include <QAccessible>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <vector>

// A screen reader listening while it lives: the platform's accessibility is on, as a reader
// turns it on, and every event the application sends is recorded as the reader would receive
// it. Accessibility goes off again at the end, as it was.
class ScreenReader {
public:
    struct Event {
        QAccessible::Event type;
        QPointer<QObject> object;
        int child = -1;
        QAccessible::State changed;      // for a state change: which states changed
        QString value;                   // for a value change: the new value the event carries
        QString valueText;               // for a value change: the element's value text then
        QVariant currentValue;           // and its value, as a reader asks for them
        QAccessible::State state;        // the object's states as the event was sent
        QString description;             // the object's description as the event was sent
        QPointer<QWidget> keyboardFocus; // the widget that had the keyboard as it was sent
    };

    ScreenReader();
    ~ScreenReader();
    ScreenReader(const ScreenReader&) = delete;
    ScreenReader& operator=(const ScreenReader&) = delete;

    const std::vector<Event>& events() const { return events_; }
    void clear() { events_.clear(); }
    // The events of a type about object.
    std::vector<Event> about(const QObject* object, QAccessible::Event type) const;

private:
    static void record(QAccessibleEvent* event);

    std::vector<Event> events_;
    QAccessible::UpdateHandler previousHandler_ = nullptr;
    bool wasActive_ = false;
};
