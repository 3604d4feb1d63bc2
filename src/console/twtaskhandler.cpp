#include "console/twtaskhandler.h"

#include "console/phrasecutting.h"
#include "console/toplevelcodec.h"
#include "console/twoutputview.h"
#include "core/outputmodes.h"
#include "platform/base/graphemes.h"
#include "platform/base/localized.h"

#include <QTextBlock>
#include <QTextDocument>

namespace {

// Blanks that do not make an answer: spaces, tabs and no-break spaces. Line
// ends are not among them, so a chunk of line feeds counts as an answer.
bool isBlankOnly(QStringView s)
{
    for (QChar c : s) {
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QChar(0xA0))
            return false;
    }
    return true;
}

// Whether the character at `pos` of the document is a "#" standing alone,
// not the tail of a larger user-perceived character.
bool isLonePrompt(const QTextDocument* doc, int pos)
{
    if (doc->characterAt(pos) != QLatin1Char('#'))
        return false;
    if (pos == 0 || tw::isSimpleUnit(doc->characterAt(pos - 1).unicode(), u'#'))
        return true;
    // Rare: a character that may join the "#" (a prepended mark) stands
    // before it. Segment a short stretch around it.
    const int from = qMax(0, pos - 32);
    QString window;
    for (int p = from; p <= pos; ++p)
        window += doc->characterAt(p);
    const tw::GraphemeTable characters(window);
    const qsizetype last = characters.count() - 1;
    return characters.at(window, last) == QLatin1String("#");
}

// The blanks an OCaml toplevel prints as its continuation prompt: one per
// further line it reads of a phrase.
constexpr int kContinuationPromptBlanks = 2;

// Whether the character at `pos` is a line break the transcript put into a
// long answer line for display only: the toplevel printed none there.
bool isDisplayBreak(const QTextDocument* doc, int pos)
{
    return doc->characterAt(pos) == QChar::ParagraphSeparator
        && doc->findBlock(pos + 1).userState() == TWOutputView::kDisplayBreakState;
}

// Whether the character at `pos` begins a line the toplevel printed.
bool startsLine(const QTextDocument* doc, int pos)
{
    if (pos == 0)
        return true;
    const QChar before = doc->characterAt(pos - 1);
    return (before == QChar::ParagraphSeparator && !isDisplayBreak(doc, pos - 1)) || before == QLatin1Char('\n');
}

} // namespace

TWTaskHandler::TWTaskHandler(TWOutputView* view, QObject* parent)
    : TWProcess(parent)
    , m_outputView(view)
{
    if (view) {
        view->setTaskHandler(this);
        connect(view->document(), &QTextDocument::contentsChange, this, &TWTaskHandler::noteTranscriptChange);
    }
}

TWTaskHandler::~TWTaskHandler()
{
    if (!isInvalidated())
        invalidate();
}

void TWTaskHandler::startWithPath(const QString& path, const QMap<QString, QString>& env, int top)
{
    // The last bytes of a toplevel let go of are still its output.
    showOutput(m_decoder.flush());
    m_decoder.reset(top);
    m_toplevel = top;
    m_canSend = true;
    m_multiline = false;
    m_promptBlanks = 0;
    // Only what the new toplevel prints can show its first prompt.
    markAnswerStart();
    TWProcess::startWithPath(path, env, {QString::number(top)});
}

void TWTaskHandler::markAnswerStart()
{
    m_promptKnown = false;
    if (!m_outputView) {
        m_answerStart = QTextCursor();
        return;
    }
    m_answerStart = QTextCursor(m_outputView->document());
    m_answerStart.movePosition(QTextCursor::End);
    m_answerStart.setKeepPositionOnInsert(true);
}

int TWTaskHandler::answerStart() const
{
    return m_answerStart.isNull() ? -1 : m_answerStart.position();
}

void TWTaskHandler::echoInserted(int position, int length)
{
    if (length <= 0 || m_answerStart.isNull() || m_answerStart.position() != position)
        return;
    m_answerStart.setPosition(position + length);
    m_promptKnown = false;
}

QStringList TWTaskHandler::toArray(const QString& text)
{
    return tw::phrases::cutPhrases(text);
}

// Text added at the end leaves what was scanned as it was: the next check
// reads only the new text. Any other change means a scan from the end.
void TWTaskHandler::noteTranscriptChange(int position)
{
    if (m_promptKnown && position >= m_scannedEnd)
        m_appendedSinceScan = true;
    else
        m_promptKnown = false;
}

bool TWTaskHandler::promptShown() const
{
    if (!m_outputView)
        return false;
    if (m_promptKnown && !m_appendedSinceScan)
        return promptCachedNow();
    const QTextDocument* doc = m_outputView->document();
    const int floor = m_answerStart.isNull() ? 0 : m_answerStart.position();
    const int end = doc->characterCount() - 1;
    // A toplevel printing blank lines while a phrase waits must not make
    // every tick read all the blanks again: they were read once already.
    int stop = floor;
    if (m_promptKnown)
        stop = qMax(floor, m_scannedEnd);
    else
        m_lastNonBlank = -1;
    for (int pos = end - 1; pos >= stop; --pos) {
        if (!doc->characterAt(pos).isSpace()) {
            m_lastNonBlank = pos;
            break;
        }
    }
    m_scannedEnd = end;
    m_appendedSinceScan = false;
    m_promptKnown = true;
    m_promptAfterText = false;
    // An OCaml toplevel's prompt is its own two characters, whatever was
    // printed before them: a character that would join the "#" into a
    // larger one is still other text on the line.
    const bool ocaml = tw::toplevel::speaksUtf8(m_toplevel);
    m_promptCached = m_lastNonBlank >= floor
        && (ocaml ? doc->characterAt(m_lastNonBlank) == QLatin1Char('#') : isLonePrompt(doc, m_lastNonBlank));
    if (m_promptCached && ocaml) {
        // An OCaml prompt is "# " at the start of a line or of the answer: a
        // computation that prints "#" is not done yet. A "# " after other
        // text on its line is the prompt following output that did not end
        // its line (let () = print_string "x";;): taken once the toplevel
        // has gone quiet.
        int blank = m_lastNonBlank + 1;
        if (blank < end && isDisplayBreak(doc, blank))
            ++blank;
        if (blank >= end || doc->characterAt(blank) != QLatin1Char(' '))
            m_promptCached = false;
        else if (m_lastNonBlank != floor && !startsLine(doc, m_lastNonBlank))
            m_promptAfterText = true;
    }
    return promptCachedNow();
}

bool TWTaskHandler::promptCachedNow() const
{
    if (m_promptCached && m_promptAfterText)
        return m_sinceOutput.isValid() && m_sinceOutput.elapsed() >= m_quietPromptMs;
    return m_promptCached;
}

std::optional<QByteArray> TWTaskHandler::filterInput()
{
    // Cheapest tests first: while the toplevel is busy or nothing is due, a
    // tick does no text work.
    if (!m_canSend)
        return std::nullopt;
    if (m_currentCommand >= commandArray().size())
        return std::nullopt;
    if (!m_outputView)
        return std::nullopt;
    if (!promptShown())
        return std::nullopt;

    const QString cmd = commandArray().at(m_currentCommand).trimmed();
    const bool hasLineFeed = cmd.contains(QLatin1Char('\n'));
    const int length = m_outputView->textLength();
    const int mode = m_outputView->outputMode();
    if (hasLineFeed)
        m_multiline = true;
    m_commandStartArray.append(length);
    if (mode == MEDIUMOUTPUT) {
        m_expanded.append(false);
        m_outputView->appendString(TWOutputView::firstLine(cmd) + QLatin1Char('\n'), m_outputView->outputColor());
    } else if (mode == LONGOUTPUT) {
        m_expanded.append(true);
        m_outputView->appendString(cmd + QLatin1Char('\n'), m_outputView->outputColor());
    } else {
        m_expanded.append(false);
    }

    const QString text = tw::phrases::replaceLeadingTabs(cmd + QLatin1Char('\n'));
    ++m_currentCommand;
    m_canSend = false;
    markAnswerStart();
    expectContinuationPrompts(text);
    return tw::toplevel::encode(text, m_toplevel);
}

void TWTaskHandler::expectContinuationPrompts(const QString& written)
{
    const qsizetype lines = written.count(QLatin1Char('\n'));
    if (lines > 1)
        m_promptBlanks += kContinuationPromptBlanks * int(lines - 1);
}

std::optional<QByteArray> TWTaskHandler::filterCommand(const QString& input)
{
    if (input.isEmpty())
        return std::nullopt;
    QString text = input;
    tw::phrases::setUnixEndOfLine(text);
    const int result = tw::phrases::removeComments(text);
    QString toSend;
    if (result == tw::phrases::kWellFormed) {
        if (text.contains(QLatin1Char('\n')))
            m_multiline = true;
        toSend = text.trimmed() + QLatin1Char('\n');
    } else {
        // The report spans two lines, so the toplevel prompts for the second.
        m_multiline = true;
        toSend = tw::phrases::errorReportPhrase(result);
    }
    // Only a toplevel at its prompt reads the text as phrases and prompts
    // for their further lines; a program reading its input prints none.
    if (promptShown())
        expectContinuationPrompts(toSend);
    return tw::toplevel::encode(toSend, m_toplevel);
}

void TWTaskHandler::filterOutput(const QByteArray& bytes)
{
    m_sinceOutput.start();
    showOutput(m_decoder.decode(bytes));
}

void TWTaskHandler::showOutput(const QString& s)
{
    if (s.isEmpty())
        return;
    QStringView shown = s;
    if (tw::toplevel::speaksUtf8(m_toplevel) && m_promptBlanks > 0) {
        // After a multi-line phrase an OCaml toplevel prints a prompt of
        // blanks for each further line it reads: exactly those are no
        // answer. The first other character ends them, and the answer's own
        // blanks stay.
        qsizetype k = 0;
        while (k < shown.size() && k < m_promptBlanks && shown[k] == QLatin1Char(' '))
            ++k;
        m_promptBlanks -= int(k);
        shown = shown.mid(k);
        if (!shown.isEmpty())
            m_promptBlanks = 0;
        if (m_promptBlanks == 0)
            m_multiline = false;
    }
    if (!isBlankOnly(shown))
        m_canSend = true;
    if (m_outputView && !shown.isEmpty())
        m_outputView->appendAnswer(shown.size() == s.size() ? s : shown.toString());
}

void TWTaskHandler::interrupt()
{
    TWProcess::interrupt();
    removePendingCommands();
}

void TWTaskHandler::stopProcess()
{
    if (!task())
        return;
    const QString failure = startError();
    TWProcess::stopProcess();
    // Bytes held back for a character that can no longer be completed.
    showOutput(m_decoder.flush());
    const qsizetype dropped = commandArray().size() - m_currentCommand;
    removePendingCommands();
    if (m_outputView) {
        const QColor red(255, 0, 0);
        m_outputView->appendString(QStringLiteral("\n"), red);
        if (failure.isEmpty()) {
            m_outputView->appendString(tw::localized(QStringLiteral("exited")), red);
        } else {
            m_outputView->appendString(tw::localized(QStringLiteral("toplevel not started"))
                                           + QStringLiteral(" (") + failure + QLatin1Char(')'),
                                       red);
        }
        m_outputView->appendString(QStringLiteral("\n"), red);
        // The phrases that went with it are named, not silently lost.
        if (dropped > 0) {
            const QString line = dropped == 1 ? tw::localized(QStringLiteral("phrase not sent"))
                                              : tw::localized(QStringLiteral("phrases not sent")).arg(dropped);
            m_outputView->appendString(line + QLatin1Char('\n'), red);
        }
    }
    emit toplevelEnded();
}

void TWTaskHandler::removePendingCommands()
{
    const int sent = m_currentCommand;
    if (commands().size() > sent)
        commands().resize(sent);
    if (m_expanded.size() > sent)
        m_expanded.resize(sent);
    if (m_commandStartArray.size() > sent)
        m_commandStartArray.resize(sent);
}

void TWTaskHandler::removeAllCommands()
{
    commands().clear();
    m_expanded.clear();
    m_commandStartArray.clear();
    m_currentCommand = 0;
}

void TWTaskHandler::invalidate()
{
    TWProcess::invalidate();
    if (m_outputView && m_outputView->taskHandler() == this)
        m_outputView->setTaskHandler(nullptr);
    m_commandStartArray.clear();
    m_expanded.clear();
    m_currentCommand = 0;
}
