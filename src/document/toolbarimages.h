#pragma once
// The five toolbar images, drawn in code at whatever size they are shown:
// "blueArrow" (Send), "indent", "redArrow" (Interrupt), "blackCross" (Stop)
// and "white" (Clear Output).

#include <QIcon>
#include <QString>
#include <QStringList>

namespace toolbarimages {

// The image of that name; a null icon for any other name.
QIcon image(const QString& name);
QStringList names();

} // namespace toolbarimages
