#pragma once
// Names for undo steps of a QTextDocument ("Indent", "Include"), so that the
// Edit menu reads "Undo Indent" after an indent. QTextDocument keeps the steps;
// this keeps one name per step (QTextDocument announces each new step once,
// typing merged into the last one included) and follows Undo and Redo, which
// must therefore go through undo() and redo() here.

#include <QObject>
#include <QString>
#include <vector>

class QTextDocument;

namespace tw {

class UndoNames : public QObject {
    Q_OBJECT
public:
    explicit UndoNames(QTextDocument* document);

    // Names the step the latest edit added.
    void nameLastEdit(const QString& name);

    void undo();
    void redo();

    // The name of the step Undo (Redo) would take back, empty when unnamed.
    QString undoName() const;
    QString redoName() const;
    // "Undo Indent" / "Undo", "Redo Indent" / "Redo".
    QString undoTitle() const;
    QString redoTitle() const;

signals:
    void changed();

private:
    void stepAdded();

    QTextDocument* m_document;
    std::vector<QString> m_steps;  // one name per step, empty when unnamed
    size_t m_position = 0;         // steps before this one can be undone
};

} // namespace tw
