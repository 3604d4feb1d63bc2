#pragma once
// The graphics connection's wire format, shared by the server and by clients.
//
// Every message, request or reply, is one frame:
//     u32 length (little-endian; the bytes after this field, so >= 1)
//     u8  operation
//     payload (length - 1 bytes)
// The client's first request is Hello; every request then gets exactly one
// reply, in order, carrying the request's operation:
//
//   op  request payload                          reply payload
//   1   Hello: u32 version (1)                   u32 version
//   2   NextEvent: empty                         u8 present (0/1), then when
//                                                present i64 mask, mouse_x,
//                                                mouse_y, key
//   3   SetFrame: f64 x, y, width, height,       empty
//       then the title in UTF-8 (<= 1024 bytes)
//   4   Picture: u8 present (0 = none), then     empty
//       when present the pixel bytes
//   5   Hide: empty                              empty
//
// All integers and doubles are little-endian. Frame values must be finite,
// width and height 1..4096; a picture may be at most 4 x 4096 x 4096 bytes,
// and only the bytes the view needs are kept. Anything else (an unknown
// operation, a bad length, a request before Hello, a second Hello) is a
// protocol error: the server closes that connection.

#include "document/twevent.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>
#include <optional>

namespace tw::graphics {

enum class Op : quint8 { Hello = 1, NextEvent = 2, SetFrame = 3, Picture = 4, Hide = 5 };

inline constexpr quint32 kProtocolVersion = 1;
inline constexpr double kMinViewSide = 1;
inline constexpr double kMaxViewSide = 4096;
inline constexpr qsizetype kMaxTitleBytes = 1024;
inline constexpr qsizetype kMaxPictureBytes = qsizetype(4) * 4096 * 4096;
inline constexpr qsizetype kHeaderBytes = 5;
inline constexpr qsizetype kFrameGeometryBytes = 32;
inline constexpr qsizetype kEventReplyBytes = 1 + 4 * 8;

struct Request {
    Op op = Op::Hello;
    quint32 version = 0;                          // Hello
    double x = 0, y = 0, width = 0, height = 0;   // SetFrame
    QString title;                                // SetFrame
    bool hasPicture = false;                      // Picture
    QByteArray picture;                           // Picture: the bytes kept
};

// Turns a byte stream from one client into requests. Pictures are streamed:
// bytes beyond what `pictureCap` allows when the frame starts are skipped, so
// memory stays bounded by the view whatever a frame claims. The buffer grows
// only as bytes arrive, each growth asked of `allowance` (by how many bytes);
// a refused growth drops the picture (the request then carries none), which
// lets a server bound what all its clients hold together.
class RequestDecoder {
public:
    using PictureCap = std::function<qsizetype()>;
    using PictureAllowance = std::function<bool(qsizetype more)>;
    using Handler = std::function<void(Request&&)>;

    explicit RequestDecoder(PictureCap pictureCap, PictureAllowance allowance = {});

    // Consumes `bytes`, calling `handler` for each complete request before
    // reading on (so a handled frame may change the next picture's cap).
    // Returns false on a protocol error; the decoder then stays failed.
    bool feed(QByteArrayView bytes, const Handler& handler);

    bool failed() const { return !m_error.isEmpty(); }
    const QString& error() const { return m_error; }
    // True between frames: nothing of a frame is half read.
    bool atFrameBoundary() const { return m_headerFill == 0; }
    // Memory held for the picture being received.
    qsizetype heldPictureBytes() const { return m_pictureReserved; }

private:
    bool startFrame();
    bool finishFrame(const Handler& handler);
    bool fail(const QString& why);

    void keepPictureBytes(const char* p, qsizetype n);

    PictureCap m_pictureCap;
    PictureAllowance m_allowance;
    QString m_error;
    bool m_helloSeen = false;
    char m_header[kHeaderBytes] = {};
    qsizetype m_headerFill = 0;
    Op m_op = Op::Hello;
    qsizetype m_remaining = 0;      // payload bytes still to come
    QByteArray m_payload;           // small payloads, and the picture's flag
    qsizetype m_pictureKeep = 0;    // picture bytes still worth keeping
    qsizetype m_pictureTotal = 0;   // what the picture keeps when complete
    qsizetype m_pictureReserved = 0; // buffer asked for so far
    bool m_pictureDropped = false;
    Request m_request;
};

// Encoders, used by the server for replies and by clients for requests.
QByteArray encodeFrame(Op op, QByteArrayView payload = {});
QByteArray encodeHello(quint32 version = kProtocolVersion);
QByteArray encodeSetFrame(double x, double y, double width, double height, const QString& title);
QByteArray encodePicture(const QByteArray* pixels);
QByteArray encodeEventReply(const std::optional<TWEvent>& event);

// Reads the payload of a NextEvent reply: nothing when the payload is
// malformed, else the event or its absence.
std::optional<std::optional<TWEvent>> decodeEventReply(QByteArrayView payload);

} // namespace tw::graphics
