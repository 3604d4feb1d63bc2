#pragma once
// A stepper: the up and down arrows of a spin box without its text, which a
// separate field beside it shows. Setting the value from code is done with
// signals blocked by the callers, so that only the user's steps send.

#include <QSpinBox>

namespace tw {

class Stepper : public QSpinBox {
    Q_OBJECT
public:
    explicit Stepper(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
};

} // namespace tw
