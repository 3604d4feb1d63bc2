#pragma once
// The document window's interface: the content view with the split view of
// the two panes above a 19-point status strip, the four controls the toolbar
// carries, the encoding pop-up the save panel shows, and the menu bar.

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QSplitter;
class TWInputView;
class TWOutputView;

namespace tw {
class DocumentWindow;
}

// Lays out the split view above the status strip. The split view's frame is
// computed afresh from the content view on every change, so showing and
// hiding the strip any number of times never shifts it.
class TWDocumentContentView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kStatusStripHeight = 19;

    explicit TWDocumentContentView(QWidget* parent = nullptr);

    void setSplitView(QWidget* splitView);
    void setStatusField(QWidget* field);
    // 0 (hidden) or kStatusStripHeight.
    void setStripHeight(int height);
    int stripHeight() const { return m_strip; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutChildren();

    QPointer<QWidget> m_splitView;
    QPointer<QWidget> m_statusField;
    int m_strip = kStatusStripHeight;
};

// The outlets of the interface, connected when it is loaded.
struct TWDocumentOutlets {
    TWDocumentContentView* contentView = nullptr;
    QSplitter* splitView = nullptr;
    TWInputView* inputView = nullptr;
    TWOutputView* outputView = nullptr;
    QCheckBox* wrapInputButton = nullptr;
    QCheckBox* wrapOutputButton = nullptr;
    QLineEdit* fileEncoding = nullptr;
    QComboBox* outputModeButton = nullptr;
    QComboBox* encodingButton = nullptr;
};

// Builds the interface into the window.
TWDocumentOutlets loadDocumentInterface(tw::DocumentWindow* window);

// Scrolls the pane to the end of its text; the selection stays where it is.
void scrollToEndOfText(QPlainTextEdit* pane);

// The titles of the output-mode pop-up, in output-mode order.
QStringList outputModeTitles();
