#pragma once
// The graphics window: a fixed-size top-level window whose only content is the
// graphics view. It never quits the application when closed, is not deleted
// by a close (the view keeps it for the next showing), and tells its view
// about closes and about coming back from being minimised.

#include <QWidget>

class TWGraphicView;

class TWWindow : public QWidget {
    Q_OBJECT
public:
    explicit TWWindow(const QSize& contentSize);

    void setContentView(TWGraphicView* view);
    TWGraphicView* contentView() const { return m_view; }
    // Content size in points; the user cannot change it.
    void setContentSize(const QSize& size);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    TWGraphicView* m_view = nullptr;
};
