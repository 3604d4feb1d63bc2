/*
 * Lets several colour wells share one colour dialog. active() names the well being served and
 * panel() the dialog; both are QPointers, so they turn null when their object is destroyed. A
 * click makes a well active and loads its colour into the panel, whose changes then flow back
 * through setColor() and colorPicked() until the panel hides.
 */
#include "platform/colorwell.h"

#include <QColorDialog>
#include <QPainter>
#include <QPointer>
#include <QSignalBlocker>
#include <QStyleOptionButton>

namespace tw {

namespace {

QPointer<ColorWell>& active()
{
    static QPointer<ColorWell> well;
    return well;
}

QPointer<QColorDialog>& panel()
{
    static QPointer<QColorDialog> dialog;
    return dialog;
}

// The panel hides itself when closed; the well it served stops listening.
class ColorPanel : public QColorDialog {
public:
    ColorPanel()
    {
        setOptions(QColorDialog::NoButtons | QColorDialog::DontUseNativeDialog | QColorDialog::ShowAlphaChannel);
        setWindowTitle(tr("Colours"));
        setModal(false);
        connect(this, &QColorDialog::currentColorChanged, this, [](const QColor& c) {
            // The colour is set before the signal goes out, so a receiver that reads color() gets
            // the new one.
            if (ColorWell* well = active()) {
                well->setColor(c);
                emit well->colorPicked();
            }
        });
    }

protected:
    void hideEvent(QHideEvent* event) override
    {
        QColorDialog::hideEvent(event);
        if (ColorWell* well = active())
            well->deactivate();
    }
};

} // namespace

ColorWell::ColorWell(int tag, QWidget* parent)
    : QPushButton(parent), m_tag(tag)
{
    setCheckable(false);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QPushButton::clicked, this, [this] { activate(); });
}

ColorWell::~ColorWell()
{
    // Clears the pointer before the base destructors run, so the panel cannot reach a
    // half-destroyed well.
    if (active() == this)
        active() = nullptr;
}

void ColorWell::setColor(const QColor& color)
{
    m_color = color;
    // When the change came from the panel, the colours already match and nothing is sent back.
    // Otherwise the blocker keeps the panel's signal from coming back as a colorPicked() the user
    // never made.
    if (isActive() && panel() && panel()->currentColor() != color) {
        const QSignalBlocker quiet(panel());
        panel()->setCurrentColor(color);
    }
    update();
}

ColorWell* ColorWell::activeWell()
{
    return active();
}

QColorDialog* ColorWell::sharedPanel()
{
    if (!panel())
        panel() = new ColorPanel();
    return panel();
}

void ColorWell::activate()
{
    ColorWell* previous = active();
    active() = this;
    if (previous && previous != this)
        previous->update();
    QColorDialog* p = sharedPanel();
    {
        // Without the blocker, merely clicking a well could report its own colour as a new pick,
        // since active() already points to it.
        const QSignalBlocker quiet(p);
        p->setCurrentColor(m_color);
    }
    p->show();
    p->raise();
    p->activateWindow();
    update();
}

void ColorWell::deactivate()
{
    // A well that is no longer active must not switch off the one that took its place.
    if (active() == this) {
        active() = nullptr;
        update();
    }
}

QSize ColorWell::sizeHint() const
{
    return QSize(44, 24);
}

void ColorWell::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    if (isActive())
        option.state |= QStyle::State_Sunken;
    style()->drawControl(QStyle::CE_PushButtonBevel, &option, &p, this);
    const QRect swatch = rect().adjusted(6, 5, -6, -5);
    p.fillRect(swatch, m_color);
    p.setPen(palette().color(QPalette::Dark));
    p.drawRect(swatch.adjusted(0, 0, -1, -1));
}

} // namespace tw
