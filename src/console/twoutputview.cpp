#include "console/twoutputview.h"

#include "console/twtaskhandler.h"
#include "core/outputmodes.h"
#include "core/prefkeys.h"
#include "platform/base/notifier.h"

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
    appendInColor(s, QColor(0, 0, 0));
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
