#include "console/twtaskhandler.h"

#include "console/phrasecutting.h"
#include "console/twoutputview.h"
#include "core/outputmodes.h"
#include "platform/base/graphemes.h"
#include "platform/base/localized.h"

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
    m_toplevel = top;
    m_canSend = true;
    m_multiline = false;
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
        return m_promptCached;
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
    m_promptCached = m_lastNonBlank >= floor && isLonePrompt(doc, m_lastNonBlank);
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
    return text.toLatin1();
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
    return toSend.toLatin1();
}

void TWTaskHandler::filterOutput(const QByteArray& bytes)
{
    const QString s = QString::fromLatin1(bytes);
    QString shown;
    if ((m_toplevel == 0 || m_toplevel == 1) && m_multiline) {
        // After a multi-line phrase an OCaml toplevel prints a prompt of
        // blanks for each further line: those are no answer.
        qsizetype k = 0;
        while (k < s.size() && s[k] == QLatin1Char(' '))
            ++k;
        shown = s.mid(k);
        if (!shown.isEmpty()) {
            m_canSend = true;
            m_multiline = false;
        }
    } else {
        shown = s;
        if (!isBlankOnly(s))
            m_canSend = true;
    }
    if (m_outputView)
        m_outputView->appendAnswer(shown);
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
