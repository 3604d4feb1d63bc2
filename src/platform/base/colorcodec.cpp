/*
 * Converts colours to and from "#" followed by red, green, blue and alpha in hex, with two digits
 * per channel when that loses nothing and four otherwise. Both directions work on 16-bit channels,
 * so decoding gives back the channel values that were encoded.
 */
#include "platform/base/colorcodec.h"

#include <QRgba64>

namespace tw {

namespace {

// An 8-bit value v widens to v * 257 (0x80 becomes 0x8080), so only multiples of 257 survive the
// short form.
bool fitsIn8Bits(quint16 c)
{
    return c % 257 == 0;
}

std::optional<quint16> hexField(const QString& text, qsizetype pos, qsizetype width)
{
    bool ok = false;
    const uint v = text.mid(pos, width).toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    return quint16(width == 2 ? v * 257 : v);
}

} // namespace

QString encodeColor(const QColor& color)
{
    const QRgba64 c = color.toRgb().rgba64();
    // One channel that does not fit puts all four in the long form, since decoding takes a single
    // width from the text's length.
    if (fitsIn8Bits(c.red()) && fitsIn8Bits(c.green()) && fitsIn8Bits(c.blue()) && fitsIn8Bits(c.alpha())) {
        return QStringLiteral("#%1%2%3%4")
            .arg(c.red() / 257, 2, 16, QLatin1Char('0'))
            .arg(c.green() / 257, 2, 16, QLatin1Char('0'))
            .arg(c.blue() / 257, 2, 16, QLatin1Char('0'))
            .arg(c.alpha() / 257, 2, 16, QLatin1Char('0'))
            .toUpper();
    }
    return QStringLiteral("#%1%2%3%4")
        .arg(c.red(), 4, 16, QLatin1Char('0'))
        .arg(c.green(), 4, 16, QLatin1Char('0'))
        .arg(c.blue(), 4, 16, QLatin1Char('0'))
        .arg(c.alpha(), 4, 16, QLatin1Char('0'))
        .toUpper();
}

std::optional<QColor> decodeColor(const QString& text)
{
    if (!text.startsWith(QLatin1Char('#')))
        return std::nullopt;
    qsizetype width = 0;
    if (text.size() == 9)
        width = 2;
    else if (text.size() == 17)
        width = 4;
    else
        return std::nullopt;
    quint16 ch[4];
    for (int i = 0; i < 4; ++i) {
        // In the short form, blue (i = 2) starts at 1 + 2 * 2 = 5.
        const auto v = hexField(text, 1 + i * width, width);
        if (!v)
            return std::nullopt;
        ch[i] = *v;
    }
    return QColor(QRgba64::fromRgba64(ch[0], ch[1], ch[2], ch[3]));
}

namespace NamedColor {
QColor blue() { return QColor::fromRgbF(0, 0, 1); }
QColor red() { return QColor::fromRgbF(1, 0, 0); }
// Half of 65535 is no multiple of 257, so this colour encodes in the long form.
QColor purple() { return QColor::fromRgbF(0.5f, 0, 0.5f); }
QColor brown() { return QColor::fromRgbF(0.6f, 0.4f, 0.2f); }
QColor gray() { return QColor::fromRgbF(0.5f, 0.5f, 0.5f); }
QColor black() { return QColor::fromRgbF(0, 0, 0); }
} // namespace NamedColor

} // namespace tw
