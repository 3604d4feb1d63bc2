/*
 * Keeps a list of names parallel to a text document's undo steps, with a position that divides the
 * undoable steps from the redoable ones. Each new step the document announces gets an empty name,
 * which nameLastEdit can then fill in, while undo and redo move the position together with the
 * document. The titles are built from the names on either side of that position.
 */
#include "platform/undonames.h"

#include "platform/base/localized.h"

#include <QTextDocument>

namespace tw {

UndoNames::UndoNames(QTextDocument* document)
    : QObject(document)
    , m_document(document)
{
    connect(document, &QTextDocument::undoCommandAdded, this, &UndoNames::stepAdded);
    connect(document, &QTextDocument::undoAvailable, this, &UndoNames::changed);
    connect(document, &QTextDocument::redoAvailable, this, &UndoNames::changed);
    connect(document, &QTextDocument::contentsChanged, this, &UndoNames::changed);
}

void UndoNames::stepAdded()
{
    // The new step replaces every step that could have been redone.
    m_steps.resize(m_position);
    // With three steps and a position of 1 after two undos, the list is cut to one name and grows
    // to two.
    m_steps.emplace_back();
    m_position = m_steps.size();
    emit changed();
}

void UndoNames::nameLastEdit(const QString& name)
{
    // Call this after the edit has added its step, or the step before it is renamed.
    if (m_position > 0)
        m_steps[m_position - 1] = name;
    emit changed();
}

void UndoNames::undo()
{
    if (!m_document->isUndoAvailable())
        return;
    m_document->undo();
    if (m_position > 0)
        --m_position;
    // The document's own signals fire inside its undo(), before the position moves; this later one
    // lets listeners read the right name.
    emit changed();
}

void UndoNames::redo()
{
    if (!m_document->isRedoAvailable())
        return;
    m_document->redo();
    if (m_position < m_steps.size())
        ++m_position;
    emit changed();
}

QString UndoNames::undoName() const
{
    return m_position > 0 && m_document->isUndoAvailable() ? m_steps[m_position - 1] : QString();
}

QString UndoNames::redoName() const
{
    return m_position < m_steps.size() && m_document->isRedoAvailable() ? m_steps[m_position] : QString();
}

QString UndoNames::undoTitle() const
{
    const QString name = undoName();
    return name.isEmpty() ? localized(QStringLiteral("Undo"))
                          : localized(QStringLiteral("Undo")) + QLatin1Char(' ') + localized(name);
}

QString UndoNames::redoTitle() const
{
    const QString name = redoName();
    return name.isEmpty() ? localized(QStringLiteral("Redo"))
                          : localized(QStringLiteral("Redo")) + QLatin1Char(' ') + localized(name);
}

} // namespace tw
