/*
 * Cuts a client's byte stream into checked requests and builds the frames sent either way.
 * RequestDecoder is a state machine: feed fills the five header bytes, startFrame checks them and
 * resets the frame's state, payload bytes are then collected or skipped, and finishFrame reads the
 * values and passes the request on. Since all progress lives in members, a frame may be split
 * between calls at any byte. Hello must come first, and the first error ends decoding for good.
 */
#include "document/twgraphicprotocol.h"

#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace tw::graphics {

namespace {

// Bounds are inclusive and leave out the operation byte. startFrame checks them before any payload
// is taken, so finishFrame can read at fixed offsets without checking sizes itself.
struct OpLimits {
    Op op;
    qsizetype minPayload;
    qsizetype maxPayload;
};

// What each request's payload may hold, in bytes.
constexpr OpLimits kLimits[] = {
    {Op::Hello, 4, 4},
    {Op::NextEvent, 0, 0},
    {Op::SetFrame, kFrameGeometryBytes, kFrameGeometryBytes + kMaxTitleBytes},
    {Op::Picture, 1, 1 + kMaxPictureBytes},
    {Op::Hide, 0, 0},
};

const OpLimits* limitsOf(quint8 op)
{
    for (const OpLimits& l : kLimits)
        if (quint8(l.op) == op)
            return &l;
    return nullptr;
}

double readDouble(const char* p)
{
    const quint64 bits = qFromLittleEndian<quint64>(p);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

void appendDouble(QByteArray& out, double d)
{
    quint64 bits;
    std::memcpy(&bits, &d, sizeof bits);
    char buf[8];
    qToLittleEndian(bits, buf);
    out.append(buf, 8);
}

void appendInt64(QByteArray& out, qint64 v)
{
    char buf[8];
    qToLittleEndian(v, buf);
    out.append(buf, 8);
}

bool validSide(double v)
{
    return std::isfinite(v) && v >= kMinViewSide && v <= kMaxViewSide;
}

} // namespace

RequestDecoder::RequestDecoder(PictureCap pictureCap, PictureAllowance allowance)
    : m_pictureCap(std::move(pictureCap))
    , m_allowance(std::move(allowance))
{
}

// The caller passes no more than m_pictureKeep bytes, so size plus n stays within m_pictureTotal
// and the new capacity is always enough. With a total of 960000 and small chunks the buffer goes
// 65536, 131072, 262144, 524288, 960000, and the last growth asks the allowance for 435712 bytes.
void RequestDecoder::keepPictureBytes(const char* p, qsizetype n)
{
    QByteArray& picture = m_request.picture;
    if (picture.size() + n > m_pictureReserved) {
        // Doubling, but never past what the complete picture keeps.
        constexpr qsizetype kMinGrowth = 64 * 1024;
        const qsizetype want = std::min(
            m_pictureTotal, std::max({picture.size() + n, 2 * m_pictureReserved, kMinGrowth}));
        // A refusal frees what was gathered and sets the keep count to 0, so feed skips the
        // remaining pixels and stays in step with the stream; the decoder does not fail.
        if (m_allowance && !m_allowance(want - m_pictureReserved)) {
            m_pictureDropped = true;
            m_pictureKeep = 0;
            m_pictureReserved = 0;
            picture = QByteArray();
            return;
        }
        picture.reserve(want);
        m_pictureReserved = want;
    }
    picture.append(p, n);
}

// Returns false so that callers can return its result directly. The message must not be empty,
// because failed() tests just that.
bool RequestDecoder::fail(const QString& why)
{
    m_error = why;
    m_payload.clear();
    m_request = Request();
    m_pictureReserved = 0;
    return false;
}

bool RequestDecoder::startFrame()
{
    const quint32 length = qFromLittleEndian<quint32>(m_header);
    const quint8 op = quint8(m_header[4]);
    if (length == 0)
        return fail(QStringLiteral("empty frame"));
    const OpLimits* limits = limitsOf(op);
    if (!limits)
        return fail(QStringLiteral("unknown operation %1").arg(op));
    // The length counts the operation byte: a Hello has length 5 and payload 4.
    const qsizetype payload = qsizetype(length) - 1;
    if (payload < limits->minPayload || payload > limits->maxPayload)
        return fail(QStringLiteral("bad length %1 for operation %2").arg(length).arg(op));
    m_op = limits->op;
    if (!m_helloSeen && m_op != Op::Hello)
        return fail(QStringLiteral("request before hello"));
    if (m_helloSeen && m_op == Op::Hello)
        return fail(QStringLiteral("second hello"));
    m_remaining = payload;
    m_payload.clear();
    m_pictureKeep = 0;
    m_pictureTotal = 0;
    m_pictureReserved = 0;
    m_pictureDropped = false;
    m_request = Request();
    m_request.op = m_op;
    return true;
}

bool RequestDecoder::finishFrame(const Handler& handler)
{
    const char* p = m_payload.constData();
    switch (m_op) {
    case Op::Hello:
        m_request.version = qFromLittleEndian<quint32>(p);
        if (m_request.version != kProtocolVersion)
            return fail(QStringLiteral("unsupported version %1").arg(m_request.version));
        m_helloSeen = true;
        break;
    case Op::SetFrame:
        m_request.x = readDouble(p);
        m_request.y = readDouble(p + 8);
        m_request.width = readDouble(p + 16);
        m_request.height = readDouble(p + 24);
        if (!std::isfinite(m_request.x) || !std::isfinite(m_request.y)
            || !validSide(m_request.width) || !validSide(m_request.height))
            return fail(QStringLiteral("bad frame"));
        m_request.title = QString::fromUtf8(p + kFrameGeometryBytes,
                                            m_payload.size() - kFrameGeometryBytes);
        break;
    case Op::Picture:
        // A cap of 0 still reports a picture, with no bytes in it; a refused growth reports none.
        m_request.hasPicture = m_payload.at(0) == 1 && !m_pictureDropped;
        break;
    case Op::NextEvent:
    case Op::Hide:
        break;
    }
    // Cleared before the handler runs, so the decoder is already at a frame boundary by then. The
    // exchange below leaves an empty request behind and moves the picture's buffer out without
    // copying it.
    m_headerFill = 0;
    m_payload.clear();
    m_pictureReserved = 0;
    handler(std::exchange(m_request, Request()));
    return true;
}

bool RequestDecoder::feed(QByteArrayView bytes, const Handler& handler)
{
    if (failed())
        return false;
    const char* p = bytes.data();
    qsizetype left = bytes.size();
    // The second condition finishes a frame with no payload when the input ends right after its
    // header. Without it a Hide, five bytes in all, would wait for the next feed.
    while (left > 0 || (m_headerFill == kHeaderBytes && m_remaining == 0)) {
        if (m_headerFill < kHeaderBytes) {
            const qsizetype k = std::min(left, kHeaderBytes - m_headerFill);
            std::memcpy(m_header + m_headerFill, p, size_t(k));
            m_headerFill += k;
            p += k;
            left -= k;
            if (m_headerFill == kHeaderBytes && !startFrame())
                return false;
            continue;
        }
        if (m_remaining > 0) {
            // The flag byte is stored in m_payload once read, so a non-empty m_payload means that
            // pixels follow.
            if (m_op == Op::Picture && !m_payload.isEmpty()) {
                // Pixel bytes: keep what the view can use, skip the rest.
                const qsizetype k = std::min(left, m_remaining);
                const qsizetype keep = std::min(k, m_pictureKeep);
                if (keep > 0)
                    keepPictureBytes(p, keep);
                // keepPictureBytes may just have set m_pictureKeep to 0, so the subtraction is
                // limited to what is left; otherwise the count would turn negative.
                m_pictureKeep -= std::min(keep, m_pictureKeep);
                p += k;
                left -= k;
                m_remaining -= k;
            } else if (m_op == Op::Picture) {
                const char flag = *p++;
                --left;
                --m_remaining;
                m_payload.append(flag);
                if (flag != 0 && flag != 1)
                    return fail(QStringLiteral("bad picture flag"));
                if (flag == 0 && m_remaining > 0)
                    return fail(QStringLiteral("bytes after an absent picture"));
                if (flag == 1) {
                    // The cap is asked for once per picture, when its flag arrives; a negative
                    // answer or a missing callback counts as 0. With a cap of 960000 and 1000000
                    // pixel bytes, the first 960000 are kept and the other 40000 skipped.
                    m_pictureKeep = std::min(
                        m_remaining, std::clamp<qsizetype>(m_pictureCap ? m_pictureCap() : 0, 0,
                                                           kMaxPictureBytes));
                    m_pictureTotal = m_pictureKeep;
                }
            } else {
                const qsizetype k = std::min(left, m_remaining);
                m_payload.append(p, k);
                p += k;
                left -= k;
                m_remaining -= k;
            }
        }
        if (m_remaining == 0 && !finishFrame(handler))
            return false;
    }
    return true;
}

QByteArray encodeFrame(Op op, QByteArrayView payload)
{
    QByteArray out;
    out.reserve(kHeaderBytes + payload.size());
    char len[4];
    qToLittleEndian(quint32(payload.size() + 1), len);
    out.append(len, 4);
    out.append(char(op));
    out.append(payload.data(), payload.size());
    return out;
}

QByteArray encodeHello(quint32 version)
{
    char buf[4];
    qToLittleEndian(version, buf);
    return encodeFrame(Op::Hello, QByteArrayView(buf, 4));
}

QByteArray encodeSetFrame(double x, double y, double width, double height, const QString& title)
{
    QByteArray payload;
    appendDouble(payload, x);
    appendDouble(payload, y);
    appendDouble(payload, width);
    appendDouble(payload, height);
    payload.append(title.toUtf8());
    return encodeFrame(Op::SetFrame, payload);
}

// A null pointer sends flag 0 and nothing after it, while an empty array sends flag 1 with no
// pixels.
QByteArray encodePicture(const QByteArray* pixels)
{
    QByteArray payload;
    payload.reserve(1 + (pixels ? pixels->size() : 0));
    payload.append(char(pixels ? 1 : 0));
    if (pixels)
        payload.append(*pixels);
    return encodeFrame(Op::Picture, payload);
}

QByteArray encodeEventReply(const std::optional<TWEvent>& event)
{
    QByteArray payload;
    payload.append(char(event ? 1 : 0));
    if (event) {
        appendInt64(payload, event->mask);
        appendInt64(payload, event->mouse_x);
        appendInt64(payload, event->mouse_y);
        appendInt64(payload, event->key);
    }
    return encodeFrame(Op::NextEvent, payload);
}

// The outer optional tells whether the payload was well formed, the inner one whether it held an
// event. The single byte 0 gives an empty inner value, flag 1 with 32 more bytes gives an event,
// and any other size or flag gives an empty outer one.
std::optional<std::optional<TWEvent>> decodeEventReply(QByteArrayView payload)
{
    if (payload.size() == 1 && payload[0] == 0)
        return std::optional<TWEvent>();
    if (payload.size() != kEventReplyBytes || payload[0] != 1)
        return std::nullopt;
    const char* p = payload.data() + 1;
    TWEvent e;
    e.mask = qFromLittleEndian<qint64>(p);
    e.mouse_x = qFromLittleEndian<qint64>(p + 8);
    e.mouse_y = qFromLittleEndian<qint64>(p + 16);
    e.key = qFromLittleEndian<qint64>(p + 24);
    return std::optional<TWEvent>(e);
}

} // namespace tw::graphics
