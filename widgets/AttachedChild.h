#pragma once

#include <QObject>

// The helper object of type T that was attached to a control as its child. Such helpers carry
// no meta-object of their own, so findChild (qobject_cast) would take any child for one.
template <typename T>
T* attachedChild(const QObject* control) {
    if (!control)
        return nullptr;
    for (QObject* child : control->children())
        if (auto* attached = dynamic_cast<T*>(child))
            return attached;
    return nullptr;
}
