// Counts the viewport rows that paint events have covered since the last
// reset: what one keystroke costs the window in repainting.
#pragma once

#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QRect>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace twtest {

class PaintedRows : public QObject {
public:
    explicit PaintedRows(QWidget* viewport)
        : m_viewport(viewport)
    {
        viewport->installEventFilter(this);
        reset();
    }
    void reset() { m_rows.assign(size_t(std::max(m_viewport->height(), 0)), false); }
    int count() const { return int(std::count(m_rows.begin(), m_rows.end(), true)); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            for (const QRect& r : static_cast<QPaintEvent*>(event)->region()) {
                for (int y = std::max(r.top(), 0); y <= r.bottom() && y < int(m_rows.size()); ++y)
                    m_rows[size_t(y)] = true;
            }
        }
        return false;
    }

private:
    QWidget* m_viewport;
    std::vector<bool> m_rows;
};

}  // namespace twtest
