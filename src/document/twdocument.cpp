#include "document/twdocument.h"

#include "console/twinputview.h"
#include "console/twoutputview.h"
#include "console/twtaskhandler.h"
#include "core/prefkeys.h"
#include "document/sourcefile.h"
#include "document/twdocumentmenus.h"
#include "document/twdocumentui.h"
#include "document/twgraphicserver.h"
#include "document/twgraphicview.h"
#include "document/twwindow.h"
#include "platform/base/notifier.h"
#include "platform/documentcontroller.h"
#include "platform/documentwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QScrollBar>
#include <QSplitter>
#include <QTextDocument>

TWDocument::TWDocument()
{
    fillSettings();
}

// Settings come from the preferences window while it is shown (unsaved
// changes included), else from the stored user settings.
void TWDocument::fillSettings()
{
    if (prefPaneIsOpen && preferencesToDictionary())
        preferencesToDictionary()(m_docDictionary);
    else
        loadStandardDefaults(m_docDictionary);
}

std::function<void(SettingsDictionary&)>& TWDocument::preferencesToDictionary()
{
    static std::function<void(SettingsDictionary&)> copy;
    return copy;
}

TWDocument::~TWDocument()
{
    disconnect(m_undoObserver);
    if (m_taskHandler) {
        m_taskHandler->invalidate();
        delete m_taskHandler.data();
    }
    if (m_nibLoaded && m_inputView)
        m_inputView->setHighlighter(nullptr);  // the pane and its highlighter let go of each other
    m_inputView = nullptr;
    m_toolbar = nullptr;
}

tw::DocumentWindow* TWDocument::makeWindow()
{
    auto* window = new tw::DocumentWindow(this);
    window->setObjectName(windowNibName());
    const TWDocumentOutlets o = loadDocumentInterface(window);
    m_contentView = o.contentView;
    m_splitView = o.splitView;
    m_inputView = o.inputView;
    m_outputView = o.outputView;
    m_wrapInputButton = o.wrapInputButton;
    m_wrapOutputButton = o.wrapOutputButton;
    m_fileEncoding = o.fileEncoding;
    m_outputModeButton = o.outputModeButton;
    m_encodingButton = o.encodingButton;

    // The controls send their actions when the user works them, never when
    // code sets them.
    QObject::connect(m_wrapInputButton, &QCheckBox::clicked, this, [this] { toggleInputWrapping(m_wrapInputButton); });
    QObject::connect(m_wrapOutputButton, &QCheckBox::clicked, this,
                     [this] { toggleOutputWrapping(m_wrapOutputButton); });
    QObject::connect(m_outputModeButton, &QComboBox::activated, this, [this] { setOutputMode(m_outputModeButton); });
    QObject::connect(m_encodingButton, &QComboBox::activated, this, [this] { changeEncoding(m_encodingButton); });

    // Edits mark the document edited (undoing back to the saved text clears
    // the mark) and start the autosave delay.
    QTextDocument* text = m_inputView->document();
    QObject::connect(text, &QTextDocument::modificationChanged, this, [this](bool m) { setDocumentEdited(m); });
    QObject::connect(text, &QTextDocument::contentsChanged, this, [this, text] {
        if (text->isModified())
            noteChange();
    });
    // The keypad's Enter sends, on the current document.
    QObject::connect(m_inputView, &TWInputView::sendCommandRequested, this, [] {
        if (auto* d = qobject_cast<TWDocument*>(tw::DocumentController::shared().currentDocument()))
            d->sendCommand(nullptr);
    });
    // Undo and Redo go through the document's commands, also by shortcut, so
    // that the names of the input pane's steps follow them.
    m_undoNames = new tw::UndoNames(text);
    QObject::connect(m_undoNames, &tw::UndoNames::changed, this, [this] { updateUndoTitles(); });
    m_inputView->installEventFilter(this);
    m_outputView->installEventFilter(this);

    twmenus::buildMenuBar(window->menuBar(), this);
    return window;
}

void TWDocument::windowControllerDidLoadNib(tw::DocumentWindow* windowController)
{
    tw::Document::windowControllerDidLoadNib(windowController);
    setupToolbar(windowController);
    windowController->setFrameAutosaveName(QStringLiteral("DocumentWindow"));
    for (tw::ToolbarItem* item : {m_interruptButton.data(), m_stopButton.data(), m_clearButton.data()})
        if (item)
            item->setEnabled(false);

    m_taskHandler = new TWTaskHandler(m_outputView, this);
    QObject::connect(m_taskHandler, &TWTaskHandler::toplevelEnded, this, &TWDocument::toplevelEnded);
    QObject::connect(m_taskHandler, &TWTaskHandler::toplevelEnded, this, [this] { validateMenus(); });
    if (readFlag(m_docDictionary, VRNStartToplevelKey) && m_runToplevel)
        startProcess();

    m_undoObserver = QObject::connect(&tw::Notifier::instance(), &tw::Notifier::posted, this,
                                      [this](const QString& name, QObject*) {
                                          if (name == tw::UndoManagerDidUndoChangeNotification)
                                              synchronizeFonts();
                                      });

    if (m_wrapInputButton)
        m_wrapInputButton->setChecked(readInt(m_docDictionary, VRNInputWrappingKey) != 0);
    if (m_wrapOutputButton)
        m_wrapOutputButton->setChecked(readInt(m_docDictionary, VRNOutputWrappingKey) != 0);
    if (m_outputModeButton)
        m_outputModeButton->setCurrentIndex(int(readInt(m_docDictionary, VRNOutputModeKey)));
    if (m_splitView) {
        // Vertical dividers (panes side by side) unless split horizontally.
        m_splitView->setOrientation(readFlag(m_docDictionary, VRNSplitHorizontallyKey) ? Qt::Vertical : Qt::Horizontal);
        m_splitView->update();
    }

    m_inputView->prepare(m_docDictionary);
    m_outputView->prepare(m_docDictionary);

    if (!m_fName) {
        m_docEncoding = sourcefile::encoding(readString(m_docDictionary, VRNPreferredEncodingKey));
    } else {
        const QString text = m_inputString.value_or(QString());
        m_inputView->setPlainText(text);
        if (TWHighlighter* h = m_inputView->highlighter())
            h->textDidChange();
        m_inputView->setTabs();
        scrollToEndOfText(m_inputView);
        if (readFlag(m_docDictionary, VRNStartToplevelKey) && m_runToplevel && m_taskHandler)
            m_taskHandler->addCommands(m_inputView->rawText());
    }
    m_inputView->setEncoding(sourcefile::encodingName(m_docEncoding));
    sourcefile::setEncoding(m_fileEncoding, m_docEncoding);

    if (m_toolbar)
        m_toolbar->setToolbarVisible(!readFlag(m_docDictionary, VRNHideToolbarKey));
    showStatusBar(readFlag(m_docDictionary, VRNHideStatusbarKey));
    m_inputView->showCursorPosition();
    // Loading the text is not an edit. The document's own mark is cleared
    // too: replacing an empty text reports a modification the text document
    // then forgets without a word, which would leave the window marked.
    m_inputView->document()->setModified(false);
    setDocumentEdited(false);
    m_nibLoaded = true;
    observeMenuState();
}

void TWDocument::showStatusBar(bool hide)
{
    if (m_inputView && m_inputView->cursorPosition())
        m_inputView->cursorPosition()->setVisible(!hide);
    if (m_contentView)
        m_contentView->setStripHeight(hide ? 0 : TWDocumentContentView::kStatusStripHeight);
}

void TWDocument::synchronizeFonts()
{
    if (!m_inputView)
        return;
    const QString name = readString(m_docDictionary, VRNInputFontKey);
    const int size = int(readInt(m_docDictionary, VRNInputFontSizeKey));
    // Every undo, in any window, comes here: only a font that differs is
    // applied again, and the view stays where the user left it.
    if (m_inputView->fontName() == name && m_inputView->fontSize() == size)
        return;
    QScrollBar* vertical = m_inputView->verticalScrollBar();
    QScrollBar* horizontal = m_inputView->horizontalScrollBar();
    const int top = vertical->value();
    const int left = horizontal->value();
    m_inputView->setFontWithName(name, size);
    vertical->setValue(top);
    horizontal->setValue(left);
}

void TWDocument::close()
{
    tw::Document::close();
    if (TWGraphicView* view = serverObject(); view && view->graphicWindow())
        view->graphicWindow()->close();
    if (m_taskHandler)
        m_taskHandler->stopProcess();
}

void TWDocument::documentSaved()
{
    if (m_panelEncoding) {
        m_docEncoding = *m_panelEncoding;
        m_panelEncoding.reset();
        if (m_inputView)
            m_inputView->setEncoding(sourcefile::encodingName(m_docEncoding));
    }
    tw::Document::documentSaved();
    sourcefile::setEncoding(m_fileEncoding, m_docEncoding);
    if (m_inputView)
        m_inputView->document()->setModified(false);
}

void TWDocument::savePanelFinished(bool)
{
    // A panel cancelled, or a save from it refused or failed: the pop-up's
    // choice goes with it.
    m_savePanelUp = false;
    m_panelEncoding.reset();
    if (m_encodingButton)
        m_encodingButton->setCurrentIndex(m_encodingButton->findText(sourcefile::encodingName(m_docEncoding)));
}
