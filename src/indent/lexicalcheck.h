#pragma once
// How the Caml compilers themselves cut a text into tokens, wherever blanks
// decide it: labels "~x:" and "?x:", operator runs and binding operators such
// as "let*", the index operators ".(", ".[", ".{" and user-defined ones such
// as ".?(", number literals with their suffix letter, quoted strings
// "{id|...|id}", "..", ";;", comments and string literals.
//
// The indenters only ever change the blanks between the tokens of their own
// lexers, which are coarser than this. A result whose tokens read differently
// here would change the program, so the indenters refuse it (and use the same
// rules to keep tokens apart, or together, while they write).

#include <QString>
#include <QStringView>
#include <vector>

namespace tw::indent {

enum class Dialect {
    OCaml,
    // Also reads a backquoted character literal (`a`) as one token.
    CamlLight,
};

// A token as UTF-16 offsets into the scanned text.
struct LexicalToken {
    qsizetype begin;
    qsizetype end;
};

class LexicalScanner {
public:
    LexicalScanner(QStringView text, Dialect dialect) : m_text(text), m_dialect(dialect) {}
    // The next token; false once only blanks are left.
    bool next(LexicalToken& token);

private:
    char16_t at(qsizetype i) const { return i < m_text.size() ? m_text[i].unicode() : 0; }
    qsizetype word(qsizetype i) const;
    qsizetype number(qsizetype i) const;
    qsizetype stringEnd(qsizetype i) const;
    qsizetype quotedStringEnd(qsizetype i) const;  // 0 when i opens none
    qsizetype charLiteralEnd(qsizetype i) const;   // 0 when i opens none
    qsizetype commentEnd(qsizetype i) const;
    qsizetype symbolRun(qsizetype i, bool withHash) const;
    bool bracketAfterDot(qsizetype i) const;
    qsizetype token(qsizetype i) const;

    QStringView m_text;
    Dialect m_dialect;
    qsizetype m_pos = 0;
};

// Asked for offsets in increasing order, tells whether the compiler reads the
// text on both sides of one as parts of a single token ("~x" and ":", say);
// each token of the text is read once.
class TokenInteriorCheck {
public:
    TokenInteriorCheck(QStringView text, Dialect dialect) : m_scanner(text, dialect) {}
    bool inside(qsizetype offset)
    {
        while (m_token.end <= offset && m_scanner.next(m_token)) {
        }
        return m_token.begin < offset && offset < m_token.end;
    }

private:
    LexicalScanner m_scanner;
    LexicalToken m_token{-1, -1};
};

std::vector<LexicalToken> lexicalTokens(QStringView text, Dialect dialect);

// Both texts cut into tokens with the same texts, in the same order.
bool sameLexicalTokens(QStringView a, QStringView b, Dialect dialect);

// Writing `right` directly after `left` keeps every token of both as it is:
// the tokens of the joined text are those of `left` and then those of
// `right`.
bool joinsCleanly(QStringView left, QStringView right, Dialect dialect);

} // namespace tw::indent
