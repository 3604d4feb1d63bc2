/*
 * Draws the toolbar pictures as vector shapes, so they stay sharp at any size. A table ties each
 * name to a plain drawing function; image() looks the name up and wraps the function in an icon
 * engine, which maps the function's 32 by 32 box onto the rectangle Qt asks for. Nothing is drawn
 * until the icon is painted.
 */
#include "document/toolbarimages.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace toolbarimages {

namespace {

// Each painter draws in a 32 by 32 box.
using Painter = void (*)(QPainter&);

void paintBlueArrow(QPainter& p)
{
    QPainterPath arrow;
    arrow.moveTo(4, 12);
    arrow.lineTo(17, 12);
    arrow.lineTo(17, 5);
    arrow.lineTo(29, 16);
    arrow.lineTo(17, 27);
    arrow.lineTo(17, 20);
    arrow.lineTo(4, 20);
    arrow.closeSubpath();
    // The gradient spans y 5 to 27, the full height of the arrow head, so the shaft shows only its
    // middle shades.
    QLinearGradient fill(0, 5, 0, 27);
    fill.setColorAt(0, QColor(110, 170, 255));
    fill.setColorAt(1, QColor(20, 80, 200));
    p.setBrush(fill);
    p.setPen(QPen(QColor(10, 50, 140), 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(arrow);
}

void paintIndent(QPainter& p)
{
    // Lines of text, the middle ones pushed right, and a small arrow.
    p.setPen(QPen(QColor(60, 60, 60), 2.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(4, 6), QPointF(28, 6));
    // The middle lines start at x 14, which leaves room for the arrow between 4 and 10.
    p.drawLine(QPointF(14, 12), QPointF(28, 12));
    p.drawLine(QPointF(14, 18), QPointF(28, 18));
    p.drawLine(QPointF(4, 24), QPointF(28, 24));
    QPainterPath tip;
    tip.moveTo(4, 10);
    tip.lineTo(10, 15);
    tip.lineTo(4, 20);
    tip.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(20, 110, 200));
    p.drawPath(tip);
}

void paintRedArrow(QPainter& p)
{
    // A bent arrow turning back: the toplevel is interrupted.
    QPainterPath shaft;
    shaft.moveTo(26, 27);
    shaft.lineTo(26, 15);
    // The control point (26, 9) is the corner the shaft would have if it were not rounded.
    shaft.quadTo(26, 9, 20, 9);
    shaft.lineTo(12, 9);
    p.setPen(QPen(QColor(190, 20, 20), 4.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shaft);
    // Drawn after the shaft, so that the head covers its round end: the shaft stops at x 12,
    // inside the head's base at 13.
    QPainterPath head;
    head.moveTo(3, 9);
    head.lineTo(13, 2);
    head.lineTo(13, 16);
    head.closeSubpath();
    p.setPen(QPen(QColor(150, 10, 10), 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(220, 40, 40));
    p.drawPath(head);
}

void paintBlackCross(QPainter& p)
{
    p.setPen(QPen(QColor(25, 25, 25), 5.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(7, 7), QPointF(25, 25));
    p.drawLine(QPointF(25, 7), QPointF(7, 25));
}

void paintWhite(QPainter& p)
{
    // A blank sheet with a folded corner: the transcript wiped clean.
    QPainterPath sheet;
    sheet.moveTo(7, 3);
    sheet.lineTo(20, 3);
    sheet.lineTo(26, 9);
    sheet.lineTo(26, 29);
    sheet.lineTo(7, 29);
    sheet.closeSubpath();
    p.setPen(QPen(QColor(120, 120, 120), 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::white);
    p.drawPath(sheet);
    QPainterPath fold;
    // The path stays open: the brush still fills the triangle, while its slanted edge is the one
    // already stroked with the sheet.
    fold.moveTo(20, 3);
    fold.lineTo(20, 9);
    fold.lineTo(26, 9);
    p.setBrush(QColor(230, 230, 230));
    p.drawPath(fold);
}

struct Row {
    const char* name;
    Painter paint;
};

// The one list behind both image() and names(); a new picture needs only its function and a row
// here.
const Row kImages[] = {
    {"blueArrow", paintBlueArrow},
    {"indent", paintIndent},
    {"redArrow", paintRedArrow},
    {"blackCross", paintBlackCross},
    {"white", paintWhite},
};

class PaintedIcon : public QIconEngine {
public:
    explicit PaintedIcon(Painter paint) : m_paint(paint) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        // The drawing functions change pen and brush freely; save and restore keep that, the scale
        // and the opacity from leaking into the caller's painter.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // Moving comes before scaling, so the offset is not scaled: in a 64 by 64 rectangle at x
        // 10, a point at x 4 lands at 10 + 4 x 2 = 18.
        painter->translate(rect.topLeft());
        painter->scale(rect.width() / 32.0, rect.height() / 32.0);
        if (mode == QIcon::Disabled)
            painter->setOpacity(0.35);
        m_paint(*painter);
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pm(size);
        // A new pixmap's contents are undefined until filled.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }

    // The caller owns the copy; the function pointer is all the state there is.
    QIconEngine* clone() const override { return new PaintedIcon(m_paint); }

private:
    Painter m_paint;
};

} // namespace

QIcon image(const QString& name)
{
    for (const Row& row : kImages)
        if (name == QLatin1String(row.name))
            return QIcon(new PaintedIcon(row.paint));
    // An unknown name, or one in another letter case, gives a null icon.
    return QIcon();
}

QStringList names()
{
    QStringList out;
    for (const Row& row : kImages)
        out << QString::fromLatin1(row.name);
    return out;
}

} // namespace toolbarimages
