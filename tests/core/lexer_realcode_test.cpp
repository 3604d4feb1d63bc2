// The lexers over real OCaml: the standard library sources that Debian's
// ocaml-nox installs.

#include "core/lexers.h"
#include "core/tokens.h"
#include "lexer_checks.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

struct Source {
    QString name;
    QString text;
};

const std::vector<Source>& standardLibrary()
{
    static const std::vector<Source> sources = [] {
        std::vector<Source> out;
        const QDir dir(QStringLiteral("/usr/lib/ocaml"));
        for (const QString& name : dir.entryList({QStringLiteral("*.ml")}, QDir::Files, QDir::Name)) {
            QFile f(dir.filePath(name));
            if (f.open(QIODevice::ReadOnly))
                out.push_back({name, QString::fromUtf8(f.readAll())});
        }
        return out;
    }();
    return sources;
}

class StandardLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (standardLibrary().size() < 20)
            GTEST_SKIP() << "the OCaml standard library sources are not installed";
    }
};

TEST_F(StandardLibrary, ColouringTokensTileEveryFile)
{
    for (const Source& s : standardLibrary())
        EXPECT_EQ(lextest::checkColouring(s.text), "") << s.name.toStdString();
}

TEST_F(StandardLibrary, StringAndCommentStateClosesInEveryFile)
{
    // Followed the way the highlighter follows them (a quote token toggles the
    // string state, comment brackets count outside strings), the tokens of a
    // valid file leave no string and no comment open.
    for (const Source& s : standardLibrary()) {
        int str = 0;
        int depth = 0;
        for (const ColouringToken& t : colouringTokens(s.text)) {
            if (t.kind == STRING)
                str = 1 - str;
            else if (t.kind == LCOMMENT && !str)
                ++depth;
            else if (t.kind == RCOMMENT && !str && depth > 0)
                --depth;
        }
        EXPECT_EQ(str, 0) << s.name.toStdString();
        EXPECT_EQ(depth, 0) << s.name.toStdString();
    }
}

void checkIndenterLexer(std::vector<IndenterToken> (*lex)(const QString&))
{
    for (const Source& s : standardLibrary()) {
        const auto tokens = lex(s.text);
        EXPECT_EQ(lextest::checkIndenter(s.text, tokens), "") << s.name.toStdString();
        for (size_t i = 0; i + 1 < tokens.size(); ++i) {
            const IndenterToken& t = tokens[i];
            // Valid code has no unterminated comment or string.
            if (t.kind == OTHER) {
                EXPECT_FALSE(t.text.startsWith(u'"') || t.text.startsWith(u"(*"))
                    << s.name.toStdString() << ": " << lextest::visible(t.text.left(60));
            }
            // A number never runs straight into a name: re-spacing would
            // split the literal.
            const IndenterToken& n = tokens[i + 1];
            if (t.end == n.begin && !t.text.isEmpty() && t.text[0].isDigit()
                && !n.text.isEmpty() && (n.text[0].isLetterOrNumber() || n.text[0] == u'_')) {
                ADD_FAILURE() << s.name.toStdString() << ": " << lextest::visible(t.text) << " "
                              << lextest::visible(n.text);
            }
        }
    }
}

TEST_F(StandardLibrary, CamlLightTokensCoverEveryFile)
{
    checkIndenterLexer(camlLightTokens);
}

TEST_F(StandardLibrary, OCamlTokensCoverEveryFile)
{
    checkIndenterLexer(ocamlTokens);
}

} // namespace
