#pragma once

class QLineEdit;
class QStyleOptionFrame;

// A value field whose setting cannot reach a device (the device is not connected): it shows
// the last value greyed and takes no typing, yet keeps the keyboard focus where the user left
// it, so no key lands elsewhere. It takes typing again once the device is back.
namespace UnreachableField {
void apply(QLineEdit& field, bool reachable);
// A field holding the focus while unreachable is drawn as the others are: no focus ring.
void styleOption(const QLineEdit& field, QStyleOptionFrame& option);
} // namespace UnreachableField
