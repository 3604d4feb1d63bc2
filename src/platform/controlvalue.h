#pragma once
// What a control that sends an action holds, read the same way whatever
// kind of control or menu item sent it. A menu item has no button state or
// selected cell of its own: one for an on/off setting is checkable (Qt has
// toggled it before it triggers), one for a choice carries its value as its
// data. Each reader gives nothing when the sender holds no such value, so
// that an action never acts on a value it did not get.

#include <QString>
#include <optional>

class QObject;

namespace tw {

// 1 or 0: a check box or checkable button, a checkable menu item, or a menu
// item whose data is a flag or a number (nonzero is on).
std::optional<int> senderState(const QObject* sender);
// The selected choice: the index of a pop-up's selected item, the id of a
// button group's checked button (its column), or a menu item's integer data.
std::optional<int> senderIndex(const QObject* sender);
// An integer value: a spin box (stepper), a text field holding a number, or
// a menu item's integer data.
std::optional<int> senderIntValue(const QObject* sender);
// A title: that of a pop-up's selected item, a menu item's string data or
// else its text, a button's text.
std::optional<QString> senderTitle(const QObject* sender);

} // namespace tw
