#include "console/toplevelcodec.h"

namespace tw::toplevel {

namespace {

// The length of the well-formed UTF-8 sequence that the lead byte `b`
// begins, or 0 when no sequence begins with it (a continuation byte, an
// overlong lead C0/C1, or F5 and above).
int sequenceLength(uchar b)
{
    if (b < 0x80)
        return 1;
    if (b < 0xC2)
        return 0;
    if (b < 0xE0)
        return 2;
    if (b < 0xF0)
        return 3;
    if (b < 0xF5)
        return 4;
    return 0;
}

// Whether `b` may stand at `index` (1 to 3) of a sequence led by `lead`. The
// second byte's range excludes overlong forms, surrogates and code points
// past U+10FFFF.
bool fits(uchar lead, int index, uchar b)
{
    if (index > 1)
        return b >= 0x80 && b <= 0xBF;
    switch (lead) {
    case 0xE0:
        return b >= 0xA0 && b <= 0xBF;
    case 0xED:
        return b >= 0x80 && b <= 0x9F;
    case 0xF0:
        return b >= 0x90 && b <= 0xBF;
    case 0xF4:
        return b >= 0x80 && b <= 0x8F;
    default:
        return b >= 0x80 && b <= 0xBF;
    }
}

} // namespace

bool speaksUtf8(int kind)
{
    return kind == 0 || kind == 1;
}

QByteArray encode(const QString& text, int kind)
{
    return speaksUtf8(kind) ? text.toUtf8() : text.toLatin1();
}

void OutputDecoder::reset(int kind)
{
    m_utf8 = speaksUtf8(kind);
    m_tail.clear();
}

QString OutputDecoder::decode(const QByteArray& chunk)
{
    if (!m_utf8)
        return QString::fromLatin1(chunk);
    const QByteArray bytes = m_tail.isEmpty() ? chunk : m_tail + chunk;
    m_tail.clear();
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype n = bytes.size();
    // Never more UTF-16 units than bytes.
    QString out(n, Qt::Uninitialized);
    QChar* o = out.data();
    qsizetype i = 0;
    while (i < n) {
        const uchar lead = p[i];
        if (lead < 0x80) {
            *o++ = QChar(lead);
            ++i;
            continue;
        }
        const int length = sequenceLength(lead);
        int k = 1;
        while (length > 1 && k < length && i + k < n && fits(lead, k, p[i + k]))
            ++k;
        if (length > 1 && k == length) {
            char32_t c = lead & (0xFF >> (length + 1));
            for (int j = 1; j < length; ++j)
                c = (c << 6) | (p[i + j] & 0x3F);
            if (c >= 0x10000) {
                *o++ = QChar::highSurrogate(c);
                *o++ = QChar::lowSurrogate(c);
            } else {
                *o++ = QChar(char16_t(c));
            }
            i += length;
        } else if (length > 1 && i + k == n) {
            // A good start cut short by the end of the chunk: the rest may
            // come with the next one.
            m_tail = bytes.mid(i);
            break;
        } else {
            *o++ = QChar(lead);
            ++i;
        }
    }
    out.truncate(o - out.constData());
    return out;
}

QString OutputDecoder::flush()
{
    const QString rest = QString::fromLatin1(m_tail);
    m_tail.clear();
    return rest;
}

} // namespace tw::toplevel
