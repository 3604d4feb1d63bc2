// The stamp that tells whether another program has changed a file: its
// digest must tell every change of the bytes, however small, and nothing
// but the bytes may decide.

#include "platform/filestamp.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

namespace {

using tw::FileStamp;

// Bytes with no repeating pattern, an odd size so that the last partial
// block counts too.
QByteArray sample(int size)
{
    // The bytes start out undefined, which is fine because the loop sets every one of them.
    QByteArray b(size, Qt::Uninitialized);
    quint32 x = 12345;
    for (char& c : b) {
        // Unsigned arithmetic wraps, so this is well defined, and the fixed start gives the same
        // bytes on every run.
        x = x * 1664525u + 1013904223u;
        // Takes the top eight bits, since the low bits of such a generator repeat after few steps.
        c = char(x >> 24);
    }
    return b;
}

TEST(FileStamp, TheDigestTellsEveryChangeOfTheBytes)
{
    const QByteArray base = sample(1'000'003);
    const QByteArray digest = FileStamp::hashOf(base);
    EXPECT_EQ(digest.size(), 16);
    // Building from pointer and size copies the bytes; a plain copy of the QByteArray would share
    // the storage and prove nothing.
    QByteArray copy(base.constData(), base.size());  // other storage, same bytes
    EXPECT_EQ(FileStamp::hashOf(copy), digest);
    EXPECT_EQ(FileStamp::hashOf(base), digest);

    const struct {
        const char* what;
        std::function<void(QByteArray&)> change;
    } cases[] = {
        {"first bit", [](QByteArray& b) { b[0] = char(b[0] ^ 1); }},
        {"a middle bit", [](QByteArray& b) { b[500'001] = char(b[500'001] ^ 0x80); }},
        {"last byte", [](QByteArray& b) { b[b.size() - 1] = char(b[b.size() - 1] + 1); }},
        {"two bytes swapped", [](QByteArray& b) { std::swap(b[10], b[11]); }},
        {"a zero byte added", [](QByteArray& b) { b.append('\0'); }},
        {"last byte dropped", [](QByteArray& b) { b.chop(1); }},
        {"emptied", [](QByteArray& b) { b.clear(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Shares its storage with base until the change writes to it, at which point it gets its
        // own, so every case starts from the same bytes.
        QByteArray changed = base;
        c.change(changed);
        EXPECT_NE(FileStamp::hashOf(changed), digest);
    }
    // Zero bytes at the end count, however many there are.
    for (int n = 0; n < 70; ++n) {
        // Starts with the empty array against a single zero byte and ends with 69 against 70, so
        // padding a short block with zeros must not hide the length.
        EXPECT_NE(FileStamp::hashOf(QByteArray(n, '\0')), FileStamp::hashOf(QByteArray(n + 1, '\0'))) << n;
        // The same behind nine bytes of text, so the zeros start in the middle of a block.
        EXPECT_NE(FileStamp::hashOf("let x = 1" + QByteArray(n, '\0')),
                  FileStamp::hashOf("let x = 1" + QByteArray(n + 1, '\0')))
            << n;
    }
}

class FileStampOnDisk : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Must stay below dir, as members are initialised in the order of declaration and this one
    // uses it.
    QString path = dir.filePath(QStringLiteral("f.ml"));

    // Static, so the cases can call it without capturing the test. A failed ASSERT leaves only
    // this helper, not the test that called it.
    static void write(const QString& p, const QByteArray& bytes)
    {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    static void setTime(const QString& p, const QDateTime& when)
    {
        QFile f(p);
        // ReadWrite keeps the contents, where WriteOnly would empty the file.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
        f.close();
        // Read back after closing, so a time the file system did not keep exactly fails here and
        // not as a puzzling result later.
        ASSERT_EQ(QFileInfo(p).lastModified(), when);
    }
};

// Every change keeps the size; those that rewrite keep the time as well, as
// a rewrite within one clock tick of the file system does.
TEST_F(FileStampOnDisk, OnlyTheBytesDecide)
{
    const QByteArray ours = sample(4099);
    QByteArray theirs = ours;
    // One flipped bit near the middle; the size stays at 4099, so it cannot give the change away.
    theirs[2049] = char(theirs[2049] ^ 4);
    const struct {
        const char* what;
        std::function<void(const QString&, const QDateTime&)> other;
        bool same;
    } cases[] = {
        {"touched", [](const QString& p, const QDateTime& t) { setTime(p, t.addSecs(60)); }, true},
        {"rewritten in place",
         [&](const QString& p, const QDateTime& t) {
             write(p, theirs);
             setTime(p, t);
         },
         false},
        {"another file renamed over it",
         [&](const QString& p, const QDateTime& t) {
             const QString fresh = p + QStringLiteral(".new");
             write(fresh, theirs);
             setTime(fresh, t);
             // On POSIX systems std::rename replaces an existing target in one step; QFile::rename
             // would refuse.
             ASSERT_EQ(std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(p).constData()), 0);
         },
         false},
        {"the same bytes renamed over it",
         [&](const QString& p, const QDateTime&) {
             const QString fresh = p + QStringLiteral(".new");
             write(fresh, ours);
             ASSERT_EQ(std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(p).constData()), 0);
         },
         true},
        {"deleted", [](const QString& p, const QDateTime&) { ASSERT_TRUE(QFile::remove(p)); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Writes the file afresh for every case, which also undoes what the case before did to it.
        write(path, ours);
        // Made from the bytes in hand, and must match the stamp read from disk on the next line
        // before anything is changed.
        const FileStamp kept = FileStamp::written(path, ours);
        ASSERT_TRUE(FileStamp::of(path).sameContents(kept));
        // Passes the original time, so a case that rewrites can put it back and leave only the
        // bytes to tell.
        c.other(path, kept.modified);
        const FileStamp now = FileStamp::of(path);
        EXPECT_EQ(now.sameContents(kept), c.same);
        // The comparison must not depend on which of the two stamps is asked, even when one is of
        // a missing file.
        EXPECT_EQ(kept.sameContents(now), c.same);
        QByteArray read;
        FileStamp::of(path, &read);
        // None of the cases leaves an empty file, so here empty bytes can only mean that there was
        // no file.
        EXPECT_EQ(read.isEmpty(), !now.exists);
    }
}

} // namespace
