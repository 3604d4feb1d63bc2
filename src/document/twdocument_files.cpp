// Reading and writing the document's source file, and the save panel.

#include "console/twinputview.h"
#include "console/twtaskhandler.h"
#include "core/prefkeys.h"
#include "document/sourcefile.h"
#include "document/twdocument.h"
#include "document/twdocumentui.h"
#include "platform/base/localized.h"

#include <QComboBox>
#include <QFileInfo>
#include <QTextDocument>

bool TWDocument::read(const QString& path, const QString&, QString* error)
{
    // Decode first: a file that cannot be read or decoded changes nothing.
    sourcefile::ReadResult r = sourcefile::readSource(path, m_docDictionary);
    if (!r.decoded) {
        if (error)
            *error = r.error;
        return false;
    }
    if (QFileInfo(path).suffix() == QLatin1String("mli"))
        m_runToplevel = false;
    m_fName = path;
    m_docEncoding = r.decoded->encoding;
    m_panelEncoding.reset();  // what the file holds now is what counts
    m_inputString = r.decoded->text;
    sourcefile::normalizeLineEnds(*m_inputString);

    if (m_nibLoaded && m_inputView) {
        m_inputView->setPlainText(*m_inputString);
        m_inputView->setTabs();
        scrollToEndOfText(m_inputView);
        m_inputView->setEncoding(sourcefile::encodingName(m_docEncoding));
        sourcefile::setEncoding(m_fileEncoding, m_docEncoding);
        m_inputView->setFontWithName(readString(m_docDictionary, VRNInputFontKey),
                                     int(readInt(m_docDictionary, VRNInputFontSizeKey)));
        if (TWHighlighter* h = m_inputView->highlighter())
            h->textDidChange();
        m_inputView->document()->setModified(false);
        setDocumentEdited(false);
    }
    return true;
}

tw::DocumentData TWDocument::data(const QString&)
{
    // The raw text: no-break spaces and U+2028 stay what they are.
    QString text = m_inputView ? m_inputView->rawText() : m_inputString.value_or(QString());
    const tw::TextEncoding enc = m_panelEncoding.value_or(m_docEncoding);
    sourcefile::tuneEndOfLines(text, enc);
    // The encoding field is brought up to date once the bytes are on disk
    // (documentSaved()): a save that is refused or cancelled for characters
    // the encoding lacks, or that fails, leaves it showing what the file holds.

    tw::DocumentData d;
    d.encodingName = sourcefile::encodingName(enc);
    d.bytes = tw::encodeText(text, enc, &d.lossy);
    // An empty text is an empty file; only a text that gives no bytes at all
    // is a failure.
    if (d.bytes.isEmpty() && !text.isEmpty()) {
        d.ok = false;
        d.errorDomain = QStringLiteral("Dedazara");
        d.errorCode = 0;
        d.errorMessage = tw::localized(QStringLiteral("Conversion failed"));
    }
    return d;
}

std::optional<QByteArray> TWDocument::versionData()
{
    const tw::DocumentData d = data(QString());
    if (d.ok && !d.lossy)
        return d.bytes;
    // Read back as UTF-8 by automatic detection; nothing is replaced.
    QString text = m_inputView ? m_inputView->rawText() : m_inputString.value_or(QString());
    sourcefile::tuneEndOfLines(text, tw::TextEncoding::UTF8);
    return text.toUtf8();
}

bool TWDocument::prepareSavePanel(const std::shared_ptr<tw::SavePanel>& panel)
{
    m_docSavePanel = panel;
    m_savePanelUp = true;
    m_panelEncoding.reset();
    // The encoding that will be written, which the field shows only after the
    // next save.
    if (m_encodingButton)
        m_encodingButton->setCurrentIndex(m_encodingButton->findText(sourcefile::encodingName(m_docEncoding)));
    panel->accessoryView = m_encodingButton;
    qint64 kind = readInt(m_docDictionary, VRNToplevelKey);
    if (m_taskHandler && m_taskHandler->isRunning())
        kind = m_toplevel;
    panel->allowedFileTypes = sourcefile::allowedFileTypes(m_fName, kind);
    panel->canSelectHiddenExtension = true;
    return true;
}

void TWDocument::changeEncoding(QObject* sender)
{
    auto* popUp = qobject_cast<QComboBox*>(sender);
    if (!popUp)
        return;
    const tw::TextEncoding chosen = sourcefile::encoding(popUp->currentText());
    // Inside the save panel the choice holds for that save only, until it
    // has written the file.
    if (m_savePanelUp) {
        m_panelEncoding = chosen;
        return;
    }
    m_docEncoding = chosen;
    if (m_inputView)
        m_inputView->setEncoding(sourcefile::encodingName(m_docEncoding));
}
