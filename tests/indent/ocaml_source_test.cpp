// Real code, judged by the OCaml compiler itself: every .ml and .mli of the
// OCaml sources (Debian's ocaml-source: the standard library, the compiler
// and its test suite). Each whole file and each top-level item that an
// indenter accepts must lex with the compiler's own lexer to the tokens (and
// comments) of the input, parse with the compiler's parser, and indent to
// itself again. The judge is a small OCaml program over compiler-libs, built
// here; all its checks run in one process. The accepted whole files are also
// given to "ocamlc -stop-after parsing", all in one call.
#include "indent/twindenter.h"
#include "indent/twocamlindenter.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <iostream>
#include <optional>

namespace {

// This tar holds the compressed archive named in the next constant, so unpacking takes two steps.
// Both names carry the version and have to change together.
const char* const kSourceTar = "/usr/src/ocaml-source-4.13.1.tar";
const char* const kInnerTar = "ocaml-4.13.1/ocaml_4.13.1.orig.tar.gz";

QString judgeSource()
{
    return QStringLiteral(TW_TEST_DATA_DIR) + "/../judge/ocamljudge.ml";
}

// Runs a tool to its end and reports success only for a normal exit with code 0; failing to start,
// a crash or ten minutes without finishing give false. When the output is wanted, standard error
// is kept apart, so that warnings cannot slip in among the lines parsed later.
bool runTool(const QString& program, const QStringList& args, const QString& dir,
             QByteArray* out = nullptr)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    p.setProcessChannelMode(out ? QProcess::SeparateChannels : QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted(30000) || !p.waitForFinished(600000))
        return false;
    if (out)
        *out = p.readAllStandardOutput();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

class Batch {
public:
    explicit Batch(const QString& path) : m_file(path) { m_ok = m_file.open(QIODevice::WriteOnly); }
    bool ok() const { return m_ok; }
    // Texts are Latin-1 throughout, so every byte of the source comes back.
    void add(const char* kind, const QString& name, const QString& input, const QString& output)
    {
        const QByteArray in = input.toLatin1();
        const QByteArray out = output.toLatin1();
        // A record is a header line, then each text as its byte count, a line break and the bytes.
        // For "let x=1" indented to "let x = 1" that is 7 and the text, then 9 and the text. The
        // counts let texts hold line breaks; no separator follows a text, so a wrong count would
        // shift all that comes after.
        m_file.write(QByteArray(kind) + ' ' + name.toUtf8() + '\n');
        m_file.write(QByteArray::number(in.size()) + '\n' + in);
        m_file.write(QByteArray::number(out.size()) + '\n' + out);
        ++m_count;
        m_names << name;
    }
    void close() { m_file.close(); }
    int count() const { return m_count; }

private:
    QFile m_file;
    bool m_ok = false;
    int m_count = 0;
    QStringList m_names;
};

struct Tally {
    int files = 0;
    int items = 0;
};

std::optional<QString> indentWith(bool ocaml, const QString& text)
{
    if (ocaml)
        return doOCamlIndent(text, 2, true, true);
    return TWIndenter::doIndent(text, 2, true, true);
}

TEST(OCamlSource, AcceptedTextKeepsTheCompilersReading)
{
    const QString ocamlopt = QStandardPaths::findExecutable("ocamlopt");
    if (!QFileInfo::exists(kSourceTar) || ocamlopt.isEmpty())
        GTEST_SKIP() << "needs Debian's ocaml-source and ocamlopt (scripts/setup.sh)";
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString src = work.filePath("src");
    ASSERT_TRUE(QDir().mkpath(src));

    // The sources, and the judge.
    ASSERT_TRUE(runTool("sh",
                        {"-c", QStringLiteral("tar -xOf '%1' '%2' | tar -xz -C '%3' --wildcards "
                                              "'*.ml' '*.mli'")
                                   .arg(kSourceTar, kInnerTar, src)},
                        work.path()));
    ASSERT_TRUE(QFile::copy(judgeSource(), work.filePath("ocamljudge.ml")));
    ASSERT_TRUE(runTool(ocamlopt,
                        {"-I", "+compiler-libs", "ocamlcommon.cmxa", "ocamljudge.ml", "-o",
                         "ocamljudge"},
                        work.path()));
    const QString judge = work.filePath("ocamljudge");

    QStringList files;
    QDirIterator it(src, {"*.ml", "*.mli"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    // The directory iterator promises no order. This sorted list is written to files.txt and later
    // matched with the judge's answers by position, so it must not change in between.
    files.sort();
    ASSERT_GT(files.size(), 1000);
    {
        QFile list(work.filePath("files.txt"));
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        list.write(files.join(u'\n').toUtf8() + '\n');
    }
    QByteArray itemOutput;
    ASSERT_TRUE(runTool(judge, {"items", work.filePath("files.txt")}, work.path(), &itemOutput));
    const QList<QByteArray> itemLines = itemOutput.split('\n');
    // Guards itemLines[f] in the loop below, which reads one answer line per file.
    ASSERT_GE(itemLines.size(), files.size());

    TWIndenter::DiagnosticSink quiet = TWIndenter::setDiagnosticSink([](const QString&) {});
    Batch batch(work.filePath("batch"));
    ASSERT_TRUE(batch.ok());
    const QString parsed = work.filePath("parsed");
    ASSERT_TRUE(QDir().mkpath(parsed));
    QStringList wholeFiles;
    Tally tally[2];  // [0] Caml Light, [1] OCaml
    int parsing = 0;
    int unstable = 0;
    for (qsizetype f = 0; f < files.size(); ++f) {
        const QList<QByteArray> fields = itemLines[f].split(' ');
        // A file the judge does not answer OK for has no compiler reading to compare with, so it
        // is passed over before either indenter sees it.
        if (fields.value(0) != "OK")
            continue;
        ++parsing;
        QFile file(files[f]);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Latin-1 makes one character of each byte, so a byte offset in the file is also an index
        // into text.
        const QString text = QString::fromLatin1(file.readAll());
        const char* kind = files[f].endsWith(".mli") ? "mli" : "ml";
        const QString name = QDir(src).relativeFilePath(files[f]);
        for (int ocaml = 0; ocaml < 2; ++ocaml) {
            // Counts a text as accepted, checks that a second pass leaves it alone and queues
            // input and output for the judge. A refusal returns early and is no failure. An
            // unstable text is still queued, so the judge can report on its tokens and parse as
            // well.
            auto check = [&](const QString& what, const QString& input, int& count) {
                const std::optional<QString> out = indentWith(ocaml, input);
                if (!out)
                    return;
                ++count;
                const std::optional<QString> again = indentWith(ocaml, *out);
                if (!again || *again != *out) {
                    if (++unstable <= 10)
                        ADD_FAILURE() << what.toStdString() << ": indenting again changes it";
                }
                batch.add(kind, what, input, *out);
                // The address of the counter tells a whole file from an item. Only whole files are
                // written out for ocamlc, numbered f0, f1 and so on, because names from different
                // directories could collide in this single one.
                if (&count == &tally[ocaml].files) {
                    // A name of its own, valid as a module name.
                    const QString path = parsed + QStringLiteral("/f%1.%2").arg(wholeFiles.size()).arg(kind);
                    QFile o(path);
                    if (o.open(QIODevice::WriteOnly) && o.write(out->toLatin1()) >= 0)
                        wholeFiles << path;
                }
            };
            const QString tag = ocaml ? "ocaml " : "caml-light ";
            check(tag + name, text, tally[ocaml].files);
            // After OK the fields are pairs of start and end: "OK 0 12 14 30" gives the items 0 to
            // 12 and 14 to 30, the end not included. A start without an end is ignored.
            for (qsizetype i = 1; i + 1 < fields.size(); i += 2) {
                const qsizetype s = fields[i].toLongLong();
                const qsizetype e = fields[i + 1].toLongLong();
                check(tag + name + ":" + QString::number(s), text.mid(s, e - s), tally[ocaml].items);
            }
        }
    }
    TWIndenter::setDiagnosticSink(std::move(quiet));
    // Closing flushes the file; the judge is a separate process and might otherwise read a batch
    // without its last records.
    batch.close();

    QByteArray verdicts;
    ASSERT_TRUE(runTool(judge, {"check", work.filePath("batch")}, work.path(), &verdicts));
    int bad = 0;
    int lines = 0;
    for (const QByteArray& line : verdicts.split('\n')) {
        if (line.isEmpty())
            continue;
        ++lines;
        if (line != "OK" && ++bad <= 20)
            ADD_FAILURE() << line.toStdString();
    }
    // One verdict per record is expected; otherwise a judge that ended early would pass with the
    // remaining texts unread.
    EXPECT_EQ(lines, batch.count());
    EXPECT_EQ(bad, 0);

    QByteArray compilerSays;
    QProcess ocamlc;
    ocamlc.setWorkingDirectory(parsed);
    ocamlc.setProcessChannelMode(QProcess::MergedChannels);
    ocamlc.start(QStandardPaths::findExecutable("ocamlc"),
                 QStringList{"-stop-after", "parsing", "-w", "-a", "-c"} + wholeFiles);
    ASSERT_TRUE(ocamlc.waitForFinished(600000));
    EXPECT_EQ(ocamlc.exitCode(), 0) << ocamlc.readAll().left(2000).toStdString();

    std::cout << files.size() << " source files, " << parsing << " parse; accepted whole files "
              << "and items: OCaml indenter " << tally[1].files << " and " << tally[1].items
              << ", Caml Light indenter " << tally[0].files << " and " << tally[0].items << "\n";
    ::testing::Test::RecordProperty("ocaml_files", tally[1].files);
    ::testing::Test::RecordProperty("ocaml_items", tally[1].items);
    ::testing::Test::RecordProperty("camllight_files", tally[0].files);
    ::testing::Test::RecordProperty("camllight_items", tally[0].items);
    // An indenter that refused everything would pass every check above.
    EXPECT_GT(tally[1].files, 100);
    // Caml Light is held to a minimum of items; its count of whole files is printed and recorded
    // but not checked.
    EXPECT_GT(tally[0].items, 100);
}

} // namespace
