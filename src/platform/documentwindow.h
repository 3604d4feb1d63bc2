#pragma once
// The window of one document (the window and its controller in one): routes
// the close box through the document's close command, reports activation to
// the document controller (the current document is that of the most recently
// activated document window), keeps its frame under a shared autosave name,
// and offers no toolbar-hiding context menu.

#include <QMainWindow>
#include <QPointer>
#include <QString>

namespace tw {

class Document;

class DocumentWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit DocumentWindow(Document* document, QWidget* parent = nullptr);

    Document* document() const;

    // Restores the frame stored under `name` and stores it from now on. The
    // frame is kept inside the available area of its screen, no smaller
    // than the minimum unless the screen is.
    void setFrameAutosaveName(const QString& name);
    static constexpr int kMinimumWidth = 400;
    static constexpr int kMinimumHeight = 300;
    QString frameAutosaveName() const { return m_frameName; }

    QMenu* createPopupMenu() override { return nullptr; }

    // Lets the next close event through (the document has decided).
    void closeForDocument();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void storeFrame();
    void fitOnScreen();

    QPointer<Document> m_document;
    QString m_frameName;
    bool m_closeAllowed = false;
    bool m_restoring = false;
    bool m_fitted = false;  // fitted again once shown
};

} // namespace tw
