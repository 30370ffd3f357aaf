#pragma once

class QLineEdit;

// A value field whose setting cannot reach a device (the device is not connected): it shows
// the last value greyed and takes no typing, yet keeps the keyboard focus where the user left
// it, so no key lands elsewhere, and shows it there with its ring, as every stop does, so a
// keyboard user sees where the focus is. It takes typing again once the device is back.
namespace UnreachableField {
void apply(QLineEdit& field, bool reachable);
} // namespace UnreachableField
