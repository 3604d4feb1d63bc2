// The graphics connection's frame decoder: requests it accepts, frames it
// refuses, pictures kept within the view's need, and a bounded random-frame
// loop that must neither crash nor keep more than the cap allows.

#include "document/twgraphicprotocol.h"

#include <QtEndian>
#include <gtest/gtest.h>
#include <algorithm>
#include <limits>
#include <random>
#include <vector>

using namespace tw::graphics;

namespace {

// The length goes out as given instead of being worked out from the payload, so a test can
// announce more bytes than it sends. It counts the operation byte too: a 5-byte payload makes a
// consistent frame with length 6.
QByteArray rawFrame(quint32 length, quint8 op, const QByteArray& payload = {})
{
    QByteArray out(4, '\0');
    qToLittleEndian(length, out.data());
    out.append(char(op));
    out.append(payload);
    return out;
}

// After a refusal, requests still holds whatever was handled before the error.
struct Fed {
    bool ok = true;
    std::vector<Request> requests;
    QString error;
};

// The last piece may be shorter than n. pos must not lie past the end of b, and the view points
// into b, so b has to outlive it.
QByteArrayView piece(const QByteArray& b, qsizetype pos, qsizetype n)
{
    return QByteArrayView(b).sliced(pos, std::min(n, b.size() - pos));
}

// A chunk of 0 feeds the whole stream in one call. Otherwise the loop stops at the first refused
// piece, so ok and error describe that refusal.
Fed feedAll(const QByteArray& bytes, qsizetype cap = 1 << 20, qsizetype chunk = 0)
{
    RequestDecoder decoder([cap] { return cap; });
    Fed fed;
    const auto handler = [&](Request&& r) { fed.requests.push_back(std::move(r)); };
    if (chunk <= 0) {
        fed.ok = decoder.feed(bytes, handler);
    } else {
        for (qsizetype i = 0; i < bytes.size() && fed.ok; i += chunk)
            fed.ok = decoder.feed(piece(bytes, i, chunk), handler);
    }
    fed.error = decoder.error();
    return fed;
}

} // namespace

TEST(GraphicProtocolTest, DecodesEveryRequestWhateverTheSplit)
{
    const QByteArray pixels("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
    const QByteArray stream = encodeHello() + encodeFrame(Op::NextEvent)
        + encodeSetFrame(10.5, -3, 600, 400, QStringLiteral("Caml graphics é"))
        + encodePicture(&pixels) + encodePicture(nullptr) + encodeFrame(Op::Hide);
    // A header is five bytes, four of length and one of operation, so pieces of 1, 2 or 3 bytes
    // cut through each one. With 64, the 9-byte hello and the 5-byte event request arrive in one
    // piece with the start of the next frame.
    for (qsizetype chunk : {0, 1, 2, 3, 7, 64}) {
        SCOPED_TRACE(chunk);
        const Fed fed = feedAll(stream, 1 << 20, chunk);
        ASSERT_TRUE(fed.ok) << fed.error.toStdString();
        // Asserted because the indexing below would run past the end of a shorter list.
        ASSERT_EQ(fed.requests.size(), 6u);
        EXPECT_EQ(fed.requests[0].op, Op::Hello);
        EXPECT_EQ(fed.requests[0].version, kProtocolVersion);
        EXPECT_EQ(fed.requests[1].op, Op::NextEvent);
        const Request& frame = fed.requests[2];
        EXPECT_EQ(frame.op, Op::SetFrame);
        EXPECT_EQ(frame.x, 10.5);
        EXPECT_EQ(frame.y, -3);
        EXPECT_EQ(frame.width, 600);
        EXPECT_EQ(frame.height, 400);
        EXPECT_EQ(frame.title, QStringLiteral("Caml graphics é"));
        EXPECT_TRUE(fed.requests[3].hasPicture);
        EXPECT_EQ(fed.requests[3].picture, pixels);
        EXPECT_FALSE(fed.requests[4].hasPicture);
        EXPECT_EQ(fed.requests[5].op, Op::Hide);
    }
}

TEST(GraphicProtocolTest, AcceptsTheBoundaryValues)
{
    const QByteArray empty;
    // The origin has only to be finite, while each side must lie from 1 to 4096. The title uses
    // ASCII letters so that its character count equals its byte count, which is what the limit
    // measures.
    const QByteArray stream = encodeHello() + encodeSetFrame(0, 0, 1, 1, QString())
        + encodeSetFrame(-1e300, 1e300, 4096, 4096, QString(kMaxTitleBytes, QLatin1Char('t')))
        + encodePicture(&empty);
    const Fed fed = feedAll(stream);
    ASSERT_TRUE(fed.ok) << fed.error.toStdString();
    ASSERT_EQ(fed.requests.size(), 4u);
    EXPECT_EQ(fed.requests[2].title.size(), kMaxTitleBytes);
    // A picture without bytes still counts as one; a null pointer given to encodePicture is what
    // means no picture.
    EXPECT_TRUE(fed.requests[3].hasPicture);
    EXPECT_TRUE(fed.requests[3].picture.isEmpty());
}

TEST(GraphicProtocolTest, RefusesMalformedFrames)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const QByteArray hello = encodeHello();
    // Cases that are not about the hello itself start with a valid one, so that the refusal comes
    // from the fault they name. The two oversize pictures send a header and no payload: they can
    // be refused only if the length is checked before the payload arrives. The largest legal
    // length is 2 + kMaxPictureBytes, for the operation, the flag and the pixels, hence the 3.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"no hello", encodeFrame(Op::NextEvent)},
        {"wrong version", encodeHello(2)},
        {"second hello", hello + hello},
        {"empty frame", hello + rawFrame(0, 0)},
        {"unknown operation", hello + encodeFrame(Op(9))},
        {"operation zero", hello + encodeFrame(Op(0))},
        {"oversize picture", hello + rawFrame(0xFFFFFFFFu, quint8(Op::Picture))},
        {"picture one byte too long", hello + rawFrame(quint32(3 + kMaxPictureBytes), quint8(Op::Picture))},
        {"hello too long", rawFrame(6, quint8(Op::Hello), QByteArray(5, '\0'))},
        {"next event with payload", hello + encodeFrame(Op::NextEvent, "x")},
        {"hide with payload", hello + encodeFrame(Op::Hide, "x")},
        {"truncated frame geometry", hello + encodeFrame(Op::SetFrame, QByteArray(31, '\0'))},
        {"title too long", hello + encodeSetFrame(0, 0, 10, 10, QString(kMaxTitleBytes + 1, QLatin1Char('t')))},
        {"nan origin", hello + encodeSetFrame(nan, 0, 10, 10, QString())},
        {"infinite origin", hello + encodeSetFrame(0, -inf, 10, 10, QString())},
        {"infinite width", hello + encodeSetFrame(0, 0, inf, 10, QString())},
        {"zero width", hello + encodeSetFrame(0, 0, 0, 10, QString())},
        {"width below one", hello + encodeSetFrame(0, 0, 0.5, 10, QString())},
        {"width over 4096", hello + encodeSetFrame(0, 0, 4097, 10, QString())},
        {"negative height", hello + encodeSetFrame(0, 0, 10, -1, QString())},
        {"picture without flag", hello + encodeFrame(Op::Picture)},
        {"picture flag 2", hello + encodeFrame(Op::Picture, QByteArray("\x02", 1))},
        {"bytes after absent picture", hello + encodeFrame(Op::Picture, QByteArray("\x00\x01", 2))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Whole and byte by byte, since the verdict must not depend on where the stream is split.
        for (qsizetype chunk : {0, 1}) {
            const Fed fed = feedAll(c.bytes, 1 << 20, chunk);
            EXPECT_FALSE(fed.ok);
            EXPECT_FALSE(fed.error.isEmpty());
        }
    }
}

TEST(GraphicProtocolTest, FailedDecoderStaysFailed)
{
    RequestDecoder decoder([] { return qsizetype(16); });
    int handled = 0;
    const auto handler = [&](Request&&) { ++handled; };
    // A request before the hello is the first error. The valid hello that follows would be
    // accepted by a fresh decoder.
    EXPECT_FALSE(decoder.feed(encodeFrame(Op::Hide), handler));
    EXPECT_FALSE(decoder.feed(encodeHello(), handler));
    EXPECT_EQ(handled, 0);
}

TEST(GraphicProtocolTest, KeepsOnlyThePictureBytesTheViewNeedsAndStaysInStep)
{
    // The cap is read when each picture starts, after the requests before it
    // have been handled: here each handled request halves it.
    qsizetype cap = 64;
    RequestDecoder decoder([&cap] { return cap; });
    const QByteArray big(1000, 'p');
    const QByteArray small(10, 's');
    std::vector<Request> got;
    // One feed handles all four frames, with the cap changing in between: the hello brings it to
    // 32, so the big picture keeps 32 of its 1000 bytes, and handling that brings it to 16. The
    // other 968 bytes must still be consumed, or pixels would be read as the next header.
    const bool ok = decoder.feed(encodeHello() + encodePicture(&big) + encodePicture(&small)
                                     + encodeFrame(Op::NextEvent),
                                 [&](Request&& r) {
                                     got.push_back(std::move(r));
                                     cap /= 2;
                                 });
    ASSERT_TRUE(ok) << decoder.error().toStdString();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[1].picture, big.left(32));
    EXPECT_EQ(got[2].picture, small);  // shorter than the cap of 16
    EXPECT_EQ(got[3].op, Op::NextEvent);
    EXPECT_TRUE(decoder.atFrameBoundary());
}

TEST(GraphicProtocolTest, EventReplyRoundTrip)
{
    // Awkward values for the wire: a negative number, one that needs more than 32 bits, and half
    // of a surrogate pair, which would not survive a conversion to UTF-8.
    const TWEvent e{MOUSEMOVE, -5, 1234567890123, 0xD83D};
    const QByteArray frame = encodeEventReply(e);
    ASSERT_EQ(frame.size(), kHeaderBytes + kEventReplyBytes);
    // The decoder takes the payload without its header. The outer optional tells whether the
    // payload was well formed, the inner one whether it carries an event.
    const auto decoded = decodeEventReply(QByteArrayView(frame).sliced(kHeaderBytes));
    ASSERT_TRUE(decoded && *decoded);
    EXPECT_EQ(**decoded, e);
    const auto none = decodeEventReply(encodeEventReply(std::nullopt).sliced(kHeaderBytes));
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);
    EXPECT_FALSE(decodeEventReply(QByteArray("\x01\x00", 2)));
}

// Random streams: well-formed frames, frames with random bytes flipped, cut
// or repeated, and plain noise, fed in random pieces. The decoder must not
// crash, must keep no more picture bytes than the cap, and must stop at the
// first error for good.
TEST(GraphicProtocolTest, RandomFramesFuzz)
{
    // The fixed seed makes a failing run repeatable with the same build.
    std::mt19937 rng(20240611);
    // Gives 0 to n - 1. n must not be zero, which is why the edits below first check that the
    // stream is not empty.
    const auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    const auto randomBytes = [&](int n) {
        QByteArray b(n, '\0');
        for (char& c : b)
            c = char(rng());
        return b;
    };
    const auto randomFrame = [&]() -> QByteArray {
        switch (pick(7)) {
        case 0: return encodeFrame(Op::NextEvent);
        case 1: return encodeFrame(Op::Hide);
        // Sides run from 0 to 4999, so 0 and anything above 4096 yield a well-formed frame that
        // must be refused.
        case 2: return encodeSetFrame(pick(2000) - 1000, pick(2000) - 1000, pick(5000), pick(5000),
                                      QString::fromLatin1(randomBytes(pick(40))));
        case 3: {
            const QByteArray pixels = randomBytes(pick(300));
            return encodePicture(pick(4) ? &pixels : nullptr);
        }
        case 4: return rawFrame(rng(), quint8(pick(8)), randomBytes(pick(20)));
        // Even the right version is an error here once an earlier hello has been accepted.
        case 5: return encodeHello(pick(3) ? kProtocolVersion : rng());
        default: return randomBytes(pick(12));
        }
    };

    int failures = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray stream = pick(8) ? encodeHello() : QByteArray();
        const int frames = 1 + pick(12);
        for (int i = 0; i < frames; ++i)
            stream += randomFrame();
        for (int flips = pick(4); flips > 0 && !stream.isEmpty(); --flips)
            stream[pick(int(stream.size()))] = char(rng());
        // A cut alone is no error: the decoder just waits for the rest of the frame.
        if (pick(4) == 0 && !stream.isEmpty())
            stream.truncate(pick(int(stream.size())));

        // From 0 to 255, while pictures reach 299 bytes, so some are trimmed and some fit.
        const qsizetype cap = pick(256);
        RequestDecoder decoder([cap] { return cap; });
        bool ok = true;
        bool failedOnce = false;
        qsizetype pos = 0;
        // The loop goes on after a failure on purpose: the later pieces show that the decoder
        // stays failed and hands out nothing more.
        while (pos < stream.size()) {
            const qsizetype step = 1 + pick(64);
            ok = decoder.feed(piece(stream, pos, step), [&](Request&& r) {
                // Inside the handler an ASSERT leaves only the lambda. The failure is recorded,
                // but the round continues.
                ASSERT_FALSE(failedOnce);
                ASSERT_LE(r.picture.size(), cap);
                if (r.op == Op::SetFrame) {
                    ASSERT_GE(r.width, kMinViewSide);
                    ASSERT_LE(r.height, kMaxViewSide);
                    // Three times the wire limit leaves room for malformed bytes replaced by
                    // U+FFFD, which takes three bytes in UTF-8.
                    ASSERT_LE(r.title.toUtf8().size(), kMaxTitleBytes * 3);
                }
            });
            if (!ok)
                failedOnce = true;
            ASSERT_EQ(decoder.failed(), failedOnce);
            pos += step;
        }
        failures += failedOnce;
    }
    // The mix is meant to exercise both outcomes.
    EXPECT_GT(failures, 300);
    // Out of 3000 rounds. A change to the mix of frames above can move the count out of this range
    // without any change in the decoder.
    EXPECT_LT(failures, 2900);
}
