#include "console/twoutputview.h"

#include "console/twtaskhandler.h"
#include "core/outputmodes.h"
#include "core/prefkeys.h"
#include "platform/base/notifier.h"

#include <QTextBlock>
#include <QTextCursor>

namespace {

QColor colorOrNone(const SettingsDictionary& settings, const QString& key)
{
    return settings.contains(key) ? readColor(settings, key) : QColor();
}

QTextCharFormat foreground(const QColor& color)
{
    QTextCharFormat format;
    if (color.isValid())
        format.setForeground(color);
    return format;
}

} // namespace

TWOutputView::TWOutputView(QWidget* parent)
    : TWView(parent)
{
    setObjectName(QStringLiteral("outputView"));
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setUndoRedoEnabled(false);
    setContextMenuPolicy(Qt::NoContextMenu);

    m_colorObserver = connect(&tw::Notifier::instance(), &tw::Notifier::posted, this,
                              [this](const QString& name, QObject*) {
                                  if (name == tw::VRNOutputColorChanged)
                                      handleOutputColorChange();
                              });
    setUsesFindBar(true);
    setIncrementalSearchingEnabled(true);
}

TWOutputView::~TWOutputView()
{
    disconnect(m_colorObserver);
}

void TWOutputView::prepare(const SettingsDictionary& settings)
{
    m_outputColor = colorOrNone(settings, VRNOutputColorKey);
    setTabWidth(int(readInt(settings, VRNSpaceCountKey)));
    setWrapping(readFlag(settings, VRNOutputWrappingKey));
    setFontWithName(readString(settings, VRNOutputFontKey), int(readInt(settings, VRNOutputFontSizeKey)));
    m_outputMode = int(readInt(settings, VRNOutputModeKey));
}

void TWOutputView::appendString(const QString& s, const QColor& color)
{
    if (tw::TextFinder* finder = textFinder())
        finder->cancelFindIndicator();
    appendInColor(s, color);
}

void TWOutputView::appendAnswer(const QString& s)
{
    appendInColor(withBoundedLines(s), QColor(0, 0, 0));
}

// The pane lays out a whole line again each time text is added to it, so a
// toplevel that prints without line feeds (a loop of print_string) would
// make every append cost as much as the line so far and freeze the window.
// Answers therefore get a line break wherever a line would grow beyond
// kMaxAnswerLine units, never inside a character.
QString TWOutputView::withBoundedLines(const QString& s) const
{
    const QTextBlock last = document()->lastBlock();
    qsizetype lineLength = last.length() - 1;
    if (lineLength + s.size() <= kMaxAnswerLine && !s.isEmpty())
        return s;
    QString out;
    out.reserve(s.size() + s.size() / kMaxAnswerLine + 1);
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        const qsizetype lf = s.indexOf(QLatin1Char('\n'), i);
        const qsizetype lineEnd = lf < 0 ? n : lf;
        // The line so far may already be longer (an echo is never cut).
        while (lineEnd - i > qMax<qsizetype>(kMaxAnswerLine - lineLength, 0)) {
            qsizetype cut = i + qMax<qsizetype>(kMaxAnswerLine - lineLength, 1);
            // Back off to a character boundary (not inside a surrogate pair,
            // not before a combining mark), within reason.
            const qsizetype floor = qMax(i + 1, cut - 16);
            while (cut > floor && (s[cut].isLowSurrogate() || s[cut].isMark()))
                --cut;
            out += QStringView(s).mid(i, cut - i);
            out += QLatin1Char('\n');
            i = cut;
            lineLength = 0;
        }
        out += QStringView(s).mid(i, lineEnd - i);
        lineLength += lineEnd - i;
        i = lineEnd;
        if (lf >= 0) {
            out += QLatin1Char('\n');
            lineLength = 0;
            ++i;
        }
    }
    return out;
}

void TWOutputView::appendInColor(const QString& s, const QColor& color)
{
    const int position = insertAtEnd(s, foreground(color));
    setTabsInRange(position, textLength() - position);
    scrollToEnd();
}

void TWOutputView::colorRange(int position, int length, const QColor& color)
{
    const int total = textLength();
    position = qBound(0, position, total);
    length = qBound(0, length, total - position);
    if (length == 0)
        return;
    QTextCursor cursor(document());
    cursor.setPosition(position);
    cursor.setPosition(position + length, QTextCursor::KeepAnchor);
    if (color.isValid()) {
        cursor.mergeCharFormat(foreground(color));
    } else {
        QTextCharFormat format = cursor.charFormat();
        format.clearForeground();
        cursor.setCharFormat(format);
    }
}

QString TWOutputView::phraseText(const QString& entry)
{
    return entry.trimmed();
}

QString TWOutputView::firstLine(const QString& phrase)
{
    const qsizetype lf = phrase.indexOf(QLatin1Char('\n'));
    return lf < 0 ? phrase : phrase.left(lf);
}

void TWOutputView::handleOutputColorChange()
{
    // Colours are shared by every document: the application-wide settings
    // hold the new one, not the document's own.
    m_outputColor = colorOrNone(defaultsDictionary, VRNOutputColorKey);
    if (!m_taskHandler)
        return;
    const QList<int>& starts = m_taskHandler->commandStartArray();
    const QStringList& commands = m_taskHandler->commandArray();
    const QList<bool>& expanded = m_taskHandler->expanded();
    const qsizetype n = std::min({starts.size(), commands.size(), expanded.size()});
    for (qsizetype i = 0; i < n; ++i) {
        const QString phrase = phraseText(commands.at(i));
        int length = 0;
        if (expanded.at(i))
            length = int(phrase.size());
        else if (m_outputMode != SHORTOUTPUT)
            length = int(firstLine(phrase).size());
        if (length != 0)
            colorRange(starts.at(i), length, m_outputColor);
    }
    viewport()->update();
}
