#pragma once
// Table-driven checks of the OCaml indenter: exact output for a text, tab
// value and flags, plus the two invariants every accepted text must keep
// (re-lexing gives the same tokens, indenting again changes nothing).

#include "core/lexers.h"
#include "core/tokens.h"
#include "indent/twocamlindenter.h"

#include <gtest/gtest.h>

#include <QString>
#include <optional>
#include <ostream>
#include <vector>

namespace ocamlindent {

struct Case {
    const char* name;
    const char* input;
    int tabVal;
    bool afterIn;
    bool filter;
    const char* expected;  // nullptr: the text must be left alone
};

inline std::ostream& operator<<(std::ostream& os, const Case& c)
{
    return os << c.name;
}

// The tokens of a text as kind and text, with a unit written "()" whatever
// blanks it held (the indenter normalises it).
inline std::vector<std::pair<int, QString>> tokenList(const QString& text)
{
    std::vector<std::pair<int, QString>> out;
    for (const IndenterToken& t : ocamlTokens(text))
        out.emplace_back(t.kind, t.kind == UNIT ? QStringLiteral("()") : t.text);
    return out;
}

// Empty when both invariants hold, else what went wrong.
inline std::string invariantFailure(const QString& input, const QString& output, int tabVal,
                                    bool afterIn, bool filter)
{
    if (tokenList(input) != tokenList(output))
        return "re-lexing the output gives other tokens:\n" + output.toStdString();
    const std::optional<QString> again = doOCamlIndent(output, tabVal, afterIn, filter);
    if (!again)
        return "the output does not indent again:\n" + output.toStdString();
    if (*again != output)
        return "indenting twice differs from once:\n" + output.toStdString() + "\n---\n"
               + again->toStdString();
    return {};
}

inline void checkCase(const Case& c)
{
    const QString input = QString::fromUtf8(c.input);
    const std::optional<QString> out = doOCamlIndent(input, c.tabVal, c.afterIn, c.filter);
    if (!c.expected) {
        EXPECT_FALSE(out.has_value()) << "accepted:\n" << out->toStdString();
        return;
    }
    ASSERT_TRUE(out.has_value()) << "left alone:\n" << c.input;
    EXPECT_EQ(out->toStdString(), std::string(c.expected));
    EXPECT_EQ(invariantFailure(input, *out, c.tabVal, c.afterIn, c.filter), "");
}

}  // namespace ocamlindent
