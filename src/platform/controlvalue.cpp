/*
 * Reads a state, index, number or title from whichever control sent an action. The four readers
 * try the control types they know with qobject_cast and return nothing for other types; a null
 * sender fails the casts and also gives nothing. Menu actions share integerData() for values
 * carried as data.
 */
#include "platform/controlvalue.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

namespace tw {

namespace {

// Data that does not convert gives nothing, and so does an action with no data, so a missing value
// is not mistaken for 0.
std::optional<int> integerData(const QAction* action)
{
    bool ok = false;
    const QVariant data = action->data();
    if (data.typeId() == QMetaType::Bool)
        return data.toBool() ? 1 : 0;
    const int value = data.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

std::optional<int> senderState(const QObject* sender)
{
    if (const auto* button = qobject_cast<const QAbstractButton*>(sender))
        return button->isCheckable() ? std::optional<int>(button->isChecked() ? 1 : 0) : std::nullopt;
    if (const auto* action = qobject_cast<const QAction*>(sender)) {
        // The check mark takes precedence over the data: a checkable action that is off gives 0
        // even if its data is 5. Without a check mark, data 5 gives 1.
        if (action->isCheckable())
            return action->isChecked() ? 1 : 0;
        if (const auto value = integerData(action))
            return *value != 0 ? 1 : 0;
    }
    return std::nullopt;
}

std::optional<int> senderIndex(const QObject* sender)
{
    // A combo box with no selection has index -1, which must not pass for a choice.
    if (const auto* popUp = qobject_cast<const QComboBox*>(sender))
        return popUp->currentIndex() >= 0 ? std::optional<int>(popUp->currentIndex()) : std::nullopt;
    // Tests the button and not the id, because ids that QButtonGroup assigns itself are negative,
    // starting at -2.
    if (const auto* group = qobject_cast<const QButtonGroup*>(sender))
        return group->checkedButton() ? std::optional<int>(group->checkedId()) : std::nullopt;
    if (const auto* action = qobject_cast<const QAction*>(sender))
        return integerData(action);
    return std::nullopt;
}

std::optional<int> senderIntValue(const QObject* sender)
{
    if (const auto* stepper = qobject_cast<const QSpinBox*>(sender))
        return stepper->value();
    if (const auto* field = qobject_cast<const QLineEdit*>(sender)) {
        bool ok = false;
        // " 12 " gives 12; an empty field or "12a" gives nothing.
        const int value = field->text().trimmed().toInt(&ok);
        return ok ? std::optional<int>(value) : std::nullopt;
    }
    if (const auto* action = qobject_cast<const QAction*>(sender))
        return integerData(action);
    return std::nullopt;
}

std::optional<QString> senderTitle(const QObject* sender)
{
    if (const auto* popUp = qobject_cast<const QComboBox*>(sender))
        return popUp->currentIndex() >= 0 ? std::optional<QString>(popUp->currentText()) : std::nullopt;
    if (const auto* action = qobject_cast<const QAction*>(sender)) {
        // Only string data replaces the visible text; an action with integer data still gives its
        // text.
        if (action->data().typeId() == QMetaType::QString)
            return action->data().toString();
        return action->text();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(sender))
        return button->text();
    return std::nullopt;
}

} // namespace tw
