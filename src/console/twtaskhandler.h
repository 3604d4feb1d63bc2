#pragma once
// The per-document link to the Caml toplevel: fills the process link's hooks
// with the toplevel text protocol. Queued text is cut into phrases; the pump
// sends one phrase each time the toplevel has answered and shows its "#"
// prompt, echoing it in the output pane by the output mode and recording
// where its echo starts; input-buffer text is sent at once; the toplevel's
// output is decoded, freed of continuation prompts and appended.
//
// Echo bookkeeping, read and rewritten by the output pane when it re-renders
// or folds echoes: commandArray() entries below currentCommand() are the
// phrases sent; commandStartArray() and expanded() hold one entry per sent
// phrase (its echo's UTF-16 offset in the transcript, growing with the
// index, and whether the echo shows the whole phrase).

#include "console/toplevelcodec.h"
#include "console/twprocess.h"

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QTextCursor>

class TWOutputView;

class TWTaskHandler : public TWProcess {
    Q_OBJECT
public:
    // Binds the handler to the pane (the pane records it as its task
    // handler). No toplevel is started; the pump runs from now on.
    explicit TWTaskHandler(TWOutputView* view = nullptr, QObject* parent = nullptr);
    ~TWTaskHandler() override;

    // Records the kind, marks the toplevel ready for its first phrase and
    // launches `path` with the kind as its only argument.
    void startWithPath(const QString& path, const QMap<QString, QString>& env, int top);

    // Drops the phrases not yet sent; the sent ones and their echoes stay.
    void removePendingCommands();
    // Empties the queue and the echo bookkeeping; the next phrase sent is
    // number 0. The document calls it after emptying the transcript.
    void removeAllCommands();

    // Interrupt signal to the running toplevel, pending phrases dropped.
    void interrupt() override;
    // When a toplevel is present: stops it, drops the pending phrases and
    // appends a red "exited" line. Nothing at all otherwise.
    void stopProcess() override;
    // Stops the pump, terminates a running toplevel, empties the queue and
    // the bookkeeping and detaches from the pane.
    void invalidate() override;

    // The hooks.
    QStringList toArray(const QString& text) override;
    std::optional<QByteArray> filterInput() override;
    std::optional<QByteArray> filterCommand(const QString& text) override;
    void filterOutput(const QByteArray& bytes) override;

    // The fields. The setters exist for the output pane's re-rendering (the
    // two echo lists) and for tests; the protocol sets the others itself.
    int toplevel() const { return m_toplevel; }
    void setToplevel(int top)
    {
        m_toplevel = top;
        m_decoder.reset(top);
    }
    TWOutputView* outputView() const { return m_outputView; }
    const QList<int>& commandStartArray() const { return m_commandStartArray; }
    void setCommandStartArray(const QList<int>& starts) { m_commandStartArray = starts; }
    const QList<bool>& expanded() const { return m_expanded; }
    void setExpanded(const QList<bool>& flags) { m_expanded = flags; }
    int currentCommand() const { return m_currentCommand; }
    void setCurrentCommand(int index) { m_currentCommand = index; }
    bool multiline() const { return m_multiline; }
    void setMultiline(bool multiline) { m_multiline = multiline; }
    bool canSend() const { return m_canSend; }
    void setCanSend(bool canSend) { m_canSend = canSend; }
    // The blanks of continuation prompts an OCaml toplevel is still
    // expected to print for the text last written to it.
    int promptBlanks() const { return m_promptBlanks; }
    void setPromptBlanks(int blanks) { m_promptBlanks = blanks; }

    // How long an OCaml toplevel must have printed nothing before a "# "
    // after other text on its line counts as its prompt (250 ms).
    int quietPromptMs() const { return m_quietPromptMs; }
    void setQuietPromptMs(int ms) { m_quietPromptMs = ms; }

    // Where the text the toplevel printed since the last phrase sent (or
    // since the start) begins in the transcript; -1 before either.
    int answerStart() const;
    // The pane has put the whole echo of a sent phrase, `length` units, at
    // `position`, that phrase's echo start. Whatever stands at an echo start
    // came after the echo, so an answer start exactly there moves past it
    // (the anchor otherwise keeps its place on inserts at its position).
    void echoInserted(int position, int length);

    // True when the pane's text since the last phrase sent (or since the
    // start), trimmed, ends with the "#" prompt; for the OCaml kinds, "# "
    // at the start of a line or of that text (after other text on its line,
    // once the toplevel has gone quiet). Looks backwards from the end only,
    // so its cost does not grow with the transcript.
    bool promptShown() const;

signals:
    // A toplevel's end has been handled: it exited or crashed by itself, was
    // stopped, or could not be started. Once per child; not on invalidate().
    void toplevelEnded();

private:
    void markAnswerStart();
    void noteTranscriptChange(int position);
    // Decoded output, freed of continuation prompts, appended.
    void showOutput(const QString& s);
    void expectContinuationPrompts(const QString& written);
    bool promptCachedNow() const;

    int m_toplevel = 0;
    QPointer<TWOutputView> m_outputView;
    QList<int> m_commandStartArray;
    QList<bool> m_expanded;
    int m_currentCommand = 0;
    bool m_multiline = false;
    bool m_canSend = false;
    int m_promptBlanks = 0;
    tw::toplevel::OutputDecoder m_decoder;
    // Time since the toplevel last printed anything.
    QElapsedTimer m_sinceOutput;
    int m_quietPromptMs = 250;
    // Where the answer to the last phrase sent begins in the transcript. A
    // cursor, so that it follows edits of the text before it (folding); it
    // keeps its place when the answer is appended at it.
    QTextCursor m_answerStart;
    // The prompt check's last result, good until the transcript or the
    // answer start changes: idle ticks read the flag and touch no text.
    // Cleared, the next check scans back from the end; while only text has
    // been added at the end since, it reads the added text alone.
    mutable bool m_promptKnown = false;
    mutable bool m_promptCached = false;
    // The "# " found follows other text on its line.
    mutable bool m_promptAfterText = false;
    mutable bool m_appendedSinceScan = false;
    // The transcript's length at the last check, and the last character
    // that is not white space found at or after the answer start then
    // (-1 when there was none).
    mutable int m_scannedEnd = 0;
    mutable int m_lastNonBlank = -1;
};
