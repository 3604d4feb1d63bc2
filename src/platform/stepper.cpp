/*
 * Reduces a spin box to its arrows by hiding the line edit and reporting a width taken from the
 * style.
 */
#include "platform/stepper.h"

#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionSpinBox>

namespace tw {

Stepper::Stepper(QWidget* parent)
    : QSpinBox(parent)
{
    lineEdit()->hide();
    setKeyboardTracking(false);
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
}

QSize Stepper::sizeHint() const
{
    // Only the arrows: the style's button width with the frame around it.
    QStyleOptionSpinBox option;
    initStyleOption(&option);
    const QSize full = QSpinBox::sizeHint();
    // The style places the up button inside this rectangle, so it must be set before the query.
    option.rect = QRect(QPoint(0, 0), full);
    const QRect up = style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, this);
    const int frame = style()->pixelMetric(QStyle::PM_SpinBoxFrameWidth, &option, this);
    // An up button 9 wide with a frame of 2 gives 12 + 2 = 14.
    return QSize(qMax(up.width(), 12) + frame, full.height());
}

} // namespace tw
