#pragma once

#include "settings/RpcFocusField.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QKeyEvent;

// Moves one window's focus value with Tab and Shift-Tab along the window's own chain (search
// field, setting controls, slider value fields, and around), passing over the entries whose
// field is not shown or lies under something covering it. Controls of the window outside the
// chain that the keyboard must reach too can join the round beside an entry (entry stops) or
// after the chain (trailing stops). It watches the application's key presses and acts only for a
// Tab pressed in its own window while that window is active; everything else passes on
// untouched.
class TabFocusMonitor : public QObject {
    Q_OBJECT
public:
    using FieldOf = std::function<QWidget*(const RpcFocusField&)>;

    TabFocusMonitor(QWidget* hostView, RpcFocusBinding* focus, QObject* parent = nullptr);
    ~TabFocusMonitor() override;

    void setChain(const QList<RpcFocusField>& chain) { chain_ = chain; }
    const QList<RpcFocusField>& chain() const { return chain_; }
    // The shown field of an entry, null while it is not shown; without it every entry counts as
    // shown.
    void setFieldOf(FieldOf fieldOf) { fieldOf_ = std::move(fieldOf); }
    // Controls after the chain's last entry, in order, while the chain goes round (two entries
    // or more); the hidden and disabled ones are passed over.
    void setTrailingStops(std::function<QList<QWidget*>()> stops) { trailing_ = std::move(stops); }
    // Controls that go with an entry's field, just before and after it in the round (a
    // setting's name, a slider's bounds); passed over like the trailing stops.
    struct EntryStops {
        QList<QWidget*> before;
        QList<QWidget*> after;
    };
    void setEntryStops(std::function<EntryStops(const RpcFocusField&)> stops) {
        entryStops_ = std::move(stops);
    }

    // True when the key press was consumed.
    bool handle(QObject* receiver, QKeyEvent* event);
    // The control of the round's first stop that can take the focus now (an entry's shown
    // field, or a control beside it or after the chain); null when none can.
    QWidget* firstStop() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Stop {
        std::optional<RpcFocusField> entry;
        QWidget* widget = nullptr;
    };
    QList<Stop> round() const;
    bool entryReachable(const RpcFocusField& entry) const;
    static bool controlReachable(const QWidget* control);

    QPointer<QWidget> hostView_;
    QPointer<RpcFocusBinding> focus_;
    QList<RpcFocusField> chain_;
    FieldOf fieldOf_;
    std::function<QList<QWidget*>()> trailing_;
    std::function<EntryStops(const RpcFocusField&)> entryStops_;
};
