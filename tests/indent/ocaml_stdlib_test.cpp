// Real code: the OCaml standard library's interfaces (the implementations are
// checked with the indenter's other real-code tests). Every file the indenter
// accepts must keep its tokens, be stable under a second indentation and
// still parse with the OCaml compiler.
#include "ocamlindent_cases.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <iostream>

namespace {

const char* const kStdlibDir = "/usr/lib/ocaml";

QString readUtf8(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// Runs the compiler's parser alone on `path`; empty on success, else its
// messages.
QString parseFailure(const QString& compiler, const QString& path)
{
    QProcess p;
    p.setWorkingDirectory(QFileInfo(path).absolutePath());
    p.start(compiler, {"-stop-after", "parsing", "-c", path});
    if (!p.waitForFinished(60000))
        return "the compiler did not finish";
    if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        return {};
    return QString::fromLocal8Bit(p.readAllStandardError() + p.readAllStandardOutput());
}

void checkStdlib(const QString& suffix)
{
    const QString compiler = QStandardPaths::findExecutable("ocamlc");
    const QDir dir(kStdlibDir);
    const QStringList files = dir.entryList({"*." + suffix}, QDir::Files, QDir::Name);
    if (compiler.isEmpty() || files.isEmpty())
        GTEST_SKIP() << "no OCaml compiler or standard library sources";
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());

    int accepted = 0;
    int acceptedOtherFlags = 0;
    for (const QString& name : files) {
        const QString text = readUtf8(dir.filePath(name));
        if (doOCamlIndent(text, 0, false, false))
            ++acceptedOtherFlags;
        const std::optional<QString> indented = doOCamlIndent(text, 2, true, true);
        if (!indented)
            continue;
        ++accepted;
        EXPECT_EQ(ocamlindent::invariantFailure(text, *indented, 2, true, true), "")
            << name.toStdString();
        const QString path = out.filePath(name);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(indented->toUtf8());
        f.close();
        EXPECT_EQ(parseFailure(compiler, path).toStdString(), "") << name.toStdString();
    }
    std::cout << "standard library ." << suffix.toStdString() << " files accepted: " << accepted
              << " of " << files.size() << std::endl;
    ::testing::Test::RecordProperty(("accepted_" + suffix).toStdString(), accepted);
    // An indenter that rejected every file would pass the checks above.
    EXPECT_GT(accepted, 0);
    // The settings change levels only, never what is accepted.
    EXPECT_EQ(acceptedOtherFlags, accepted);
}

TEST(OCamlStdlib, AcceptedInterfacesStillParse)
{
    checkStdlib("mli");
}

}  // namespace
