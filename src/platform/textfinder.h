#pragma once
// The find bar of a text pane: a search field with next, previous and done,
// incremental searching as the user types, and a find indicator (the match
// found last, highlighted) that the pane's owner can cancel.
//
// The finder never places the bar itself: its container does (the pane,
// which shows it above its text). The indicator is handed to a sink as extra
// selections, so that the pane can keep it apart from its other highlights.

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTextEdit>
#include <functional>

class QAction;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace tw {

class FindBarContainer {
public:
    virtual ~FindBarContainer() = default;
    // Shows or hides `bar`, which the container takes as its child.
    virtual void showFindBar(QWidget* bar, bool shown) = 0;
};

class TextFinder : public QObject {
    Q_OBJECT
public:
    using IndicatorSink = std::function<void(const QList<QTextEdit::ExtraSelection>&)>;

    TextFinder(QPlainTextEdit* client, FindBarContainer* container, IndicatorSink sink);
    ~TextFinder() override;

    void setIncrementalSearchingEnabled(bool enabled) { m_incremental = enabled; }
    bool incrementalSearchingEnabled() const { return m_incremental; }

    void showFindBar();
    void hideFindBar();
    bool isFindBarVisible() const { return m_barShown; }

    QString searchString() const;
    void setSearchString(const QString& text);

    // Select the next (previous) match after (before) the selection, going
    // round the end of the text; false when there is none.
    bool findNext();
    bool findPrevious();

    void cancelFindIndicator();
    bool isFindIndicatorShown() const { return m_indicatorShown; }

    QWidget* findBar() const { return m_bar; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Key {
        QList<QKeySequence> sequences;
        std::function<void()> run;
    };

    bool find(bool backwards, bool fromSelectionStart);
    void searchChanged();
    void showIndicator(const QTextCursor& match);
    void setStatus(const QString& text);

    QPlainTextEdit* m_client;
    FindBarContainer* m_container;
    IndicatorSink m_sink;
    QPointer<QWidget> m_bar;
    QLineEdit* m_field = nullptr;
    QLabel* m_status = nullptr;
    bool m_barShown = false;
    bool m_incremental = false;
    bool m_indicatorShown = false;
    QList<QAction*> m_actions;
    QList<Key> m_keys;
};

} // namespace tw
