#pragma once
// A colour well: a button that shows a colour, and, once clicked, receives
// the colours picked in the one shared colour panel until another well is
// clicked or the panel closes. The panel is a long-lived non-modal colour
// dialog, so that every edit is seen at once.

#include <QColor>
#include <QPushButton>

class QColorDialog;

namespace tw {

class ColorWell : public QPushButton {
    Q_OBJECT
public:
    explicit ColorWell(int tag, QWidget* parent = nullptr);
    ~ColorWell() override;

    // The well's position among its siblings; the controller reads it back
    // from the sender of the well's action.
    int tag() const { return m_tag; }

    QColor color() const { return m_color; }
    // Shows the colour (and, while active, in the panel); sends nothing.
    void setColor(const QColor& color);

    // The well the panel's colours go to, if any.
    static ColorWell* activeWell();
    bool isActive() const { return activeWell() == this; }
    void activate();
    void deactivate();

    // The shared colour panel, made on first use and kept for the
    // application's life (closing only hides it).
    static QColorDialog* sharedPanel();

    QSize sizeHint() const override;

signals:
    // The user picked a colour for this well in the panel.
    void colorPicked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_tag;
    QColor m_color;
};

} // namespace tw
