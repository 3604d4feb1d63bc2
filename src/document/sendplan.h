#pragma once
// What one press of Send does, read from the input pane: write the text
// under the caret in the input buffer at once, or queue the finished
// phrases under the selection and step the caret on to the next phrase.
// Nothing is changed here; the document carries the plan out.

#include <QString>
#include <optional>

class TWInputView;

namespace tw::send {

struct Plan {
    enum class Action { Write, Queue };
    Action action = Action::Write;
    QString text;
    // Queue only: where the caret goes next. Nothing when the phrases queued
    // were the last finished ones: the pane is then marked disabled and the
    // caret stays, so that repeated presses do not queue them again.
    std::optional<qint64> caret;
};

Plan plan(const TWInputView& pane);

// The offset one user-perceived character after `position` (a line feed,
// a letter with its accents, a pair of surrogates), or `position` itself at
// the end of the text.
qint64 nextCharacter(const QString& text, qint64 position);

} // namespace tw::send
