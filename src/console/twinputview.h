#pragma once
// The input pane: the editor in which the user writes Caml phrases. It owns
// the pane's highlighter (colours, phrase tracking, match flash) and adds
// automatic indentation on Return, Send on the keypad's Enter, the phrase and
// input-buffer backgrounds, the marking of cut and paste, a reduced context
// menu, the caret's row and column for the status line and the page numbers
// of a printout. The document reads the phrase values (inBuffer,
// bufferRange, commandRange) for its Send and Indent commands.

#include "console/twhighlighter.h"
#include "console/twrange.h"
#include "console/twview.h"
#include "core/settings.h"

#include <QColor>
#include <QLabel>
#include <QPointer>
#include <QString>
#include <memory>


class QMenu;
class QPainter;

class TWInputView : public TWView {
    Q_OBJECT
public:
    explicit TWInputView(QWidget* parent = nullptr);
    ~TWInputView() override;

    // Takes the pane's colours, tab width, wrapping and font from a settings
    // dictionary and gives the pane a fresh highlighter.
    void prepare(const SettingsDictionary& settings);

    bool cutpasting() const { return m_cutpasting; }
    // The disabled mark, set by the document's Send when nothing is left to
    // queue; every edit and caret move clears it. (Not QWidget's enabled
    // state: the pane stays editable.)
    bool disabled() const { return m_disabled; }
    void setDisabledMark(bool disabled) { m_disabled = disabled; }

    // The document's encoding name ("mac", "win", "unix", "utf-8") as last
    // told to the pane.
    void setEncoding(const QString& encoding) { m_encoding = encoding; }
    QString getEncoding() const { return m_encoding; }

    // The key of the last key press (Qt::Key_Return is the Return key); 0
    // before the first one.
    int keyCode() const { return m_keyCode; }

    QColor inputBufferColor() const { return m_inputBufferColor; }
    QColor inputColor() const { return m_inputColor; }

    TWHighlighter* highlighter() const { return m_highlighter.get(); }
    // The owner passes nullptr before it lets the pane go.
    void setHighlighter(std::unique_ptr<TWHighlighter> highlighter) { m_highlighter = std::move(highlighter); }

    // The phrase values of the highlighter; false and (0, 0) without one.
    bool inBuffer() const { return m_highlighter && m_highlighter->inBuffer(); }
    TWRange bufferRange() const { return m_highlighter ? m_highlighter->bufferRange() : TWRange(); }
    TWRange commandRange() const { return m_highlighter ? m_highlighter->commandRange() : TWRange(); }

    // The status-line field that shows the caret's row and column.
    QLabel* cursorPosition() const { return m_cursorPosition; }
    void setCursorPosition(QLabel* field) { m_cursorPosition = field; }

    // True when `position` is at or after the start of the input buffer.
    bool isInBuffer(qint64 position) const { return position >= bufferRange().location; }

    // Writes "    Row: r         Column: c" into the status field, and the
    // status note after it.
    void showCursorPosition();
    QString cursorPositionText() const;
    // A short note shown after the caret's position until the next edit of
    // the text.
    void setStatusNote(const QString& note);
    QString statusNote() const { return m_statusNote; }

    // Repaints the backgrounds: the match flash goes, and the input buffer
    // (when the selection lies in it) or the phrases under the selection get
    // their colour. paintPhraseBackground() repaints the latter only.
    void restoreBackground();
    void paintPhraseBackground();
    // Adds a temporary background (the match flash) until the next repaint.
    void addTemporaryBackground(TWRange range, const QColor& colour);

    // How many units of a long line get colours at a time: a few times
    // what the viewport can show of it, and never fewer than `least`.
    qint64 colourWindowLength(qint64 least) const;
    // The parts of the blocks longer than `minLength` that the viewport
    // shows, one range per block.
    QList<TWRange> shownSpans(qint64 minLength) const;

    // The new-line command: Return starts the new line with the blanks and
    // tabs that begin the caret's line; any other new-line key (the keypad's
    // Enter, or none pressed yet) inserts nothing and asks for Send.
    void insertNewline();

    void appendString(const QString& s) override;

    // Cut and paste that mark the pane while they run, so that the
    // highlighter repaints the backgrounds at once.
    void cut();
    void paste();
    // Qt's undo and redo, with the phrase values brought up to the
    // selection they leave.
    void undo();
    void redo();

    // The context menu offers Cut, Copy and Paste only.
    QMenu* createReducedContextMenu(const QPoint& position);

    // Draws the page number centred in the bottom margin of a printed page
    // whose border (the whole page, in the painter's coordinates, y running
    // downwards) has the given size.
    static void drawPageBorder(QPainter& painter, const QSizeF& borderSize, int pageNumber, qreal bottomMargin);
    // Where drawPageBorder puts a number of the given text size.
    static QPointF pageNumberOrigin(const QSizeF& borderSize, const QSizeF& textSize, qreal bottomMargin);

signals:
    // The keypad's Enter: the document connects this to the current
    // document's Send.
    void sendCommandRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void handleColorChange1();
    bool canRepaint() const;
    void insertTypedText(const QString& text);
    void retabBeforeCaret();
    QTextEdit::ExtraSelection background(TWRange range, const QColor& colour) const;

    bool m_cutpasting = false;
    bool m_disabled = false;
    QString m_encoding = QStringLiteral("mac");
    int m_keyCode = 0;
    QColor m_inputBufferColor;
    QColor m_inputColor;
    std::unique_ptr<TWHighlighter> m_highlighter;
    QPointer<QLabel> m_cursorPosition;
    QString m_statusNote;
    QMetaObject::Connection m_noteEdits;
};
