#include "platform/textencoding.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <array>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tw {

namespace {

using HighHalf = std::array<char16_t, 128>;  // bytes 0x80..0xFF

const HighHalf kMacRoman = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1,
    0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8,
    0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC,
    0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF,
    0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211,
    0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8,
    0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153,
    0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA,
    0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4,
    0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

// 0x81, 0x8D, 0x8F, 0x90 and 0x9D are undefined in Windows-1252; they map to
// the C1 control of the same value, as Windows itself decodes them.
const HighHalf kWindows1252 = [] {
    HighHalf t{};
    const char16_t low[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    };
    for (int i = 0; i < 32; ++i)
        t[size_t(i)] = low[i];
    for (int i = 32; i < 128; ++i)
        t[size_t(i)] = char16_t(0x80 + i);  // 0xA0..0xFF as in ISO Latin-1
    return t;
}();

// The reverse of a table as a direct index on the UTF-16 unit: the byte, or
// 0 where the encoding lacks the character (0 itself is U+0000's byte).
struct ByteTable {
    const HighHalf& high;
    std::array<uchar, 0x10000> reverse{};

    explicit ByteTable(const HighHalf& h) : high(h)
    {
        for (int u = 0; u < 0x80; ++u)
            reverse[size_t(u)] = uchar(u);
        for (int i = 0; i < 128; ++i)
            reverse[h[size_t(i)]] = uchar(0x80 + i);
    }
};

const ByteTable& macTable()
{
    static const ByteTable t(kMacRoman);
    return t;
}

const ByteTable& winTable()
{
    static const ByteTable t(kWindows1252);
    return t;
}

QString decodeWithTable(const QByteArray& bytes, const ByteTable& table)
{
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* dst = out.data();
    for (char c : bytes) {
        const uchar b = uchar(c);
        *dst++ = b < 0x80 ? QChar(b) : QChar(table.high[b - 0x80]);
    }
    return out;
}

constexpr qsizetype kBlock = 16;

// Writes the low byte of each of the kBlock units at `block` to `dst` and
// returns a mask with bit k set where unit k is not below `directBelow` (a
// power of two), so its byte still has to be looked up. With SSE2 this is
// the narrowing QString::toLatin1() does.
inline uint narrowBlock(const char16_t* block, char* dst, char16_t directBelow)
{
#if defined(__SSE2__)
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 8));
    const __m128i above = _mm_set1_epi16(short(~(directBelow - 1)));
    const __m128i zero = _mm_setzero_si128();
    const __m128i directA = _mm_cmpeq_epi16(_mm_and_si128(a, above), zero);
    const __m128i directB = _mm_cmpeq_epi16(_mm_and_si128(b, above), zero);
    const uint direct = uint(_mm_movemask_epi8(_mm_packs_epi16(directA, directB)));
    // Units above 0xFF saturate; they are looked up anyway.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(a, b));
    return ~direct & 0xFFFFu;
#else
    uint lookUp = 0;
    for (int k = 0; k < kBlock; ++k) {
        dst[k] = char(block[k]);
        if (block[k] >= directBelow)
            lookUp |= 1u << k;
    }
    return lookUp;
#endif
}

// Shared by the 8-bit encodings. `byteOf` gives the byte of a UTF-16 unit at
// or above `directBelow`, 0 when the encoding lacks it; every unit below it
// is its own byte. A save encodes the whole file, so the text goes in blocks
// narrowed at once, and only the units beyond the direct range are looked
// up. A character the encoding lacks becomes '?' in place; surrogates take
// the careful walk, which gives one replacement per code point.
template <typename ByteOf>
QByteArray encode8Bit(QStringView text, bool* lossy, char16_t directBelow, ByteOf byteOf)
{
    const char16_t* src = text.utf16();
    const qsizetype n = text.size();
    QByteArray out(n, Qt::Uninitialized);
    char* dst = out.data();
    bool lost = false;
    qsizetype i = 0;

    // Ends at or just after `end`: a pair that starts before it is taken whole.
    const auto walk = [&](qsizetype end) {
        while (i < end) {
            const char16_t u = src[i++];
            if (u < directBelow) {
                *dst++ = char(u);
                continue;
            }
            if (const uchar b = byteOf(u)) {
                *dst++ = char(b);
                continue;
            }
            if (QChar::isHighSurrogate(u) && i < n && QChar::isLowSurrogate(src[i]))
                ++i;  // one code point, one replacement
            *dst++ = '?';
            lost = true;
        }
    };

    while (i + kBlock <= n) {
        uint lookUp = narrowBlock(src + i, dst, directBelow);
        bool surrogate = false;
        for (; lookUp != 0; lookUp &= lookUp - 1) {
            const int k = std::countr_zero(lookUp);
            const char16_t u = src[i + k];
            if (const uchar b = byteOf(u)) {
                dst[k] = char(b);
            } else if (QChar::isSurrogate(u)) {
                surrogate = true;
                break;
            } else {
                dst[k] = '?';
                lost = true;
            }
        }
        if (surrogate) {
            walk(i + kBlock);
            continue;
        }
        i += kBlock;
        dst += kBlock;
    }
    walk(n);
    out.truncate(dst - out.data());
    if (lossy)
        *lossy = lost;
    return out;
}

QByteArray encodeWithTable(QStringView text, const ByteTable& table, bool* lossy)
{
    return encode8Bit(text, lossy, 0x80, [&table](char16_t u) { return table.reverse[u]; });
}

} // namespace

std::optional<QString> decodeText(const QByteArray& bytes, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::MacOSRoman:
        return decodeWithTable(bytes, macTable());
    case TextEncoding::WindowsLatin1:
        return decodeWithTable(bytes, winTable());
    case TextEncoding::ISOLatin1:
        return QString::fromLatin1(bytes);
    case TextEncoding::UTF8: {
        QStringDecoder decoder(QStringConverter::Utf8,
                               QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
        QString text = decoder.decode(bytes);
        if (decoder.hasError())
            return std::nullopt;
        return text;
    }
    }
    return std::nullopt;
}

QByteArray encodeText(QStringView text, TextEncoding encoding, bool* lossy)
{
    switch (encoding) {
    case TextEncoding::MacOSRoman:
        return encodeWithTable(text, macTable(), lossy);
    case TextEncoding::WindowsLatin1:
        return encodeWithTable(text, winTable(), lossy);
    case TextEncoding::ISOLatin1:
        return encode8Bit(text, lossy, 0x100, [](char16_t u) { return u < 0x100 ? uchar(u) : uchar(0); });
    case TextEncoding::UTF8: {
        // Lone surrogates are the only UTF-16 that UTF-8 cannot carry.
        QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        QByteArray bytes = encoder.encode(text);
        if (lossy)
            *lossy = encoder.hasError();
        return bytes;
    }
    }
    if (lossy)
        *lossy = true;
    return {};
}

} // namespace tw
