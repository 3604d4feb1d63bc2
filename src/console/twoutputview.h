#pragma once
// The transcript pane: the echoes of the phrases sent to the toplevel, in
// the echo colour, and the toplevel's answers. Read-only but selectable, no
// undo, no context menu, a find bar. The echo bookkeeping belongs to the
// pane's task handler.

#include "console/twview.h"
#include "core/settings.h"

#include <QColor>
#include <QPointer>
#include <QTimer>

class TWTaskHandler;

class TWOutputView : public TWView {
    Q_OBJECT
public:
    explicit TWOutputView(QWidget* parent = nullptr);
    ~TWOutputView() override;

    // Applies the output settings of a settings dictionary (the document's):
    // echo colour, tab width, wrapping, font, output mode. The mode is only
    // stored; nothing already in the transcript is re-rendered.
    void prepare(const SettingsDictionary& settings);

    // Appends s and colours exactly the appended text (an invalid colour
    // leaves it in the pane's default). Cancels the find indicator first.
    void appendString(const QString& s, const QColor& color);
    using TWView::appendString;
    // Appends a toplevel's answer in black; the find indicator stays. No
    // line of an answer grows beyond kMaxAnswerLine UTF-16 units: a line
    // break is put in where it would.
    static constexpr qsizetype kMaxAnswerLine = 2048;
    void appendAnswer(const QString& s);

    // The text of the range as it was printed: the line breaks put in for
    // display are left out. Copies and drags take this text.
    QString printedText(int position, int length) const;
    // The user state of a block that only display split from the one before.
    static constexpr int kDisplayBreakState = 0x7742;

    // Takes the echo colour of the application-wide settings again and
    // recolours the echoes of the phrases sent.
    void handleOutputColorChange();

    // Re-renders the echo of every phrase sent so far for the new output
    // mode (none, first line, whole phrase), then stores the mode. With the
    // current mode nothing is re-rendered and the user's folds stay.
    void setMode(int mode);
    // Folds or unfolds the echo of the phrase at the caret: under the short
    // mode between no echo and the whole phrase, under the two others
    // between its first line and the whole phrase. The mode stays.
    void showHide();

    int outputMode() const { return m_outputMode; }
    void setOutputMode(int mode) { m_outputMode = mode; }
    const QColor& outputColor() const { return m_outputColor; }
    void setOutputColor(const QColor& color) { m_outputColor = color; }
    TWTaskHandler* taskHandler() const { return m_taskHandler; }
    void setTaskHandler(TWTaskHandler* handler) { m_taskHandler = handler; }

    // The echo of a queued phrase: the phrase without white space at either
    // end, and its first line (all of it when it holds no line feed).
    static QString phraseText(const QString& entry);
    static QString firstLine(const QString& phrase);

protected:
    // Colours the range in `color`, or back to the default when invalid.
    void colorRange(int position, int length, const QColor& color);
    // The platform's own handling first; then a control-click or a double
    // click folds or unfolds the echo under the caret.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    QMimeData* createMimeDataFromSelection() const override;

private:
    // At most one repaint per frame while answers keep arriving.
    static constexpr int kRepaintFrameMs = 16;
    void coalesceRepaint();
    void endRepaintFrame();

    void cancelFindIndicator();
    void appendInColor(const QString& s, const QColor& color);
    // `displayBreaks` receives the offsets in the result of the breaks put in.
    QString withBoundedLines(const QString& s, QList<qsizetype>* displayBreaks) const;
    void markDisplayBreaks(const QString& appended, const QList<qsizetype>& displayBreaks, int firstBlock);

    int m_outputMode = 0;
    QColor m_outputColor;
    QPointer<TWTaskHandler> m_taskHandler;
    QMetaObject::Connection m_colorObserver;
    QTimer m_repaintFrame;
    bool m_repaintHeld = false;
};
