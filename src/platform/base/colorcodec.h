#pragma once
// The stored form of a colour ("#RRGGBBAA", or "#RRRRGGGGBBBBAAAA" when a
// channel does not fit in 8 bits exactly) and the named colours with their
// exact component values.

#include <QColor>
#include <QString>
#include <optional>

namespace tw {

QString encodeColor(const QColor& color);
// Nothing when the text is not a colour of ours.
std::optional<QColor> decodeColor(const QString& text);

namespace NamedColor {
QColor blue();    // (0, 0, 1)
QColor red();     // (1, 0, 0)
QColor purple();  // (.5, 0, .5)
QColor brown();   // (.6, .4, .2)
QColor gray();    // (.5, .5, .5)
QColor black();   // (0, 0, 0)
} // namespace NamedColor

} // namespace tw
