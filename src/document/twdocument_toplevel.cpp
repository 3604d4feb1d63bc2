// Starting, stopping and interrupting the document's toplevel, and clearing
// the transcript.

#include "console/twoutputview.h"
#include "console/twtaskhandler.h"
#include "core/prefkeys.h"
#include "document/twdocument.h"

#include <QFileInfo>
#include <QLocale>
#include <QProcessEnvironment>

namespace {

void setEnabled(tw::ToolbarItem* item, bool on)
{
    if (item)
        item->setEnabled(on);
}

} // namespace

void TWDocument::startProcess()
{
    setEnabled(m_interruptButton, true);
    setEnabled(m_stopButton, true);
    setEnabled(m_clearButton, false);

    m_toplevel = readInt(m_docDictionary, VRNToplevelKey);
    const bool omlFile = m_fName && QFileInfo(*m_fName).suffix().compare(QLatin1String("oml"), Qt::CaseInsensitive) == 0;
    if (m_toplevel >= 2 && (omlFile || m_omlIncluded))
        m_toplevel -= 2;

    QMap<QString, QString> env;
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    for (const QString& name : system.keys())
        env.insert(name, system.value(name));
    // No graphics window is served to this toplevel: an inherited name would
    // point it at another application's window.
    env.remove(QStringLiteral("CAMLSERVERNAME"));
    const QStringList languages = QLocale::system().uiLanguages();
    if (!languages.isEmpty())
        env.insert(QStringLiteral("LOCALE"), languages.first());

    if (m_taskHandler)
        m_taskHandler->startWithPath(QStringLiteral("Contents/Resources/rodidadideve"), env, int(m_toplevel));
}

void TWDocument::stopProcess(QObject*)
{
    if (m_taskHandler)
        m_taskHandler->stopProcess();
    m_omlIncluded = false;
    setEnabled(m_interruptButton, false);
    setEnabled(m_stopButton, false);
    setEnabled(m_clearButton, true);
}

void TWDocument::interrupt(QObject*)
{
    if (m_taskHandler)
        m_taskHandler->interrupt();
}

void TWDocument::clearOutputView(QObject*)
{
    if (m_outputView) {
        if (m_outputView->textFinder())
            m_outputView->textFinder()->cancelFindIndicator();
        m_outputView->setPlainText(QString());
    }
    if (m_taskHandler)
        m_taskHandler->removeAllCommands();
    setEnabled(m_clearButton, false);
}
