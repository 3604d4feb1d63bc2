#pragma once
// Internal to the three Caml lexers: the characters of one scan and the
// scanning steps that the two indenter lexers share.
//
// A position is an index into the user-perceived characters of the scanned
// text (grapheme clusters; CR LF is one). The boundaries are found stretch by
// stretch as a lexer advances, so a scan costs what it reads, not what the
// whole text would cost. The NUL sentinel is always the last character; every
// read at or beyond it yields the sentinel, so no lookahead can leave the
// text.

#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <vector>

namespace tw::lex {

// The UTF-16 offset of every character found so far, in blocks of 64. In a
// block of one-unit characters (most of any source) the offsets follow from
// the first, so only that one is kept: a text costs a few bits per
// character instead of a number each.
class CharOffsets {
public:
    void push_back(qsizetype offset)
    {
        const size_t r = m_size & kMask;
        if (r == 0) {
            m_base.push_back(uint32_t(offset));
            m_detail.push_back(-1);
        } else if (m_detail.back() < 0) {
            if (qsizetype(m_base.back() + r) != offset)
                spell(r);
        }
        if (m_detail.back() >= 0)
            m_spelled[size_t(m_detail.back()) + r] = uint32_t(offset);
        ++m_size;
    }
    size_t size() const { return m_size; }
    qsizetype operator[](size_t i) const
    {
        const int32_t d = m_detail[i >> kShift];
        return d < 0 ? qsizetype(m_base[i >> kShift] + (i & kMask))
                     : qsizetype(m_spelled[size_t(d) + (i & kMask)]);
    }

private:
    static constexpr size_t kShift = 6;
    static constexpr size_t kMask = (size_t(1) << kShift) - 1;
    // The last block holds a character of several units: keep its offsets
    // one by one from here on.
    void spell(size_t known)
    {
        m_detail.back() = int32_t(m_spelled.size());
        m_spelled.resize(m_spelled.size() + kMask + 1);
        for (size_t k = 0; k < known; ++k)
            m_spelled[size_t(m_detail.back()) + k] = uint32_t(m_base.back() + k);
    }

    std::vector<uint32_t> m_base;    // offset of each block's first character
    std::vector<int32_t> m_detail;   // per block: -1, or where it is spelled out
    std::vector<uint32_t> m_spelled;
    size_t m_size = 0;
};

class ScanChars {
public:
    // `text` must end with the NUL sentinel.
    explicit ScanChars(QString text);

    // Character i is the sentinel (or lies beyond it).
    bool atEnd(qsizetype i) { return begin(known(i)) >= m_sentinelOffset; }
    // Character i is the last real character of the text.
    bool isLast(qsizetype i) { return !atEnd(i) && atEnd(i + 1); }

    // Character i as a view of its UTF-16 units.
    QStringView at(qsizetype i)
    {
        const qsizetype c = known(i);
        return QStringView(m_units + begin(c), size(c));
    }
    // The first UTF-16 unit of character i (0 at the sentinel).
    char16_t lead(qsizetype i) { return m_units[begin(known(i))]; }
    // Character i is exactly the one-unit character u.
    bool is(qsizetype i, char16_t u)
    {
        const qsizetype c = known(i);
        return size(c) == 1 && m_units[begin(c)] == u;
    }
    // Character i begins with the ASCII structural character u (a quote, a
    // bracket, "*", ";" or a backslash), whatever combining marks follow it.
    bool opens(qsizetype i, char16_t u) { return lead(i) == u; }
    bool isCrLf(qsizetype i) { return at(i) == u"\r\n"; }

    // The character classes of character i, as charclass.h defines them.
    bool isAlphaAt(qsizetype i) { return classes(i) & kAlpha; }
    bool isAlNumAt(qsizetype i) { return classes(i) & kAlNum; }
    bool isDigitAt(qsizetype i) { return classes(i) & kDigit; }
    bool isXDigitAt(qsizetype i) { return classes(i) & kXDigit; }
    bool isOpCharAt(qsizetype i) { return classes(i) & kOpChar; }
    bool isLowerCaseAt(qsizetype i) { return classes(i) & kLower; }

    // UTF-16 offset of character i; at or beyond the sentinel, the length of
    // the real text.
    qsizetype unitOffset(qsizetype i) { return begin(known(i)); }
    // The real text from character b to character e.
    QStringView slice(qsizetype b, qsizetype e)
    {
        const qsizetype ub = unitOffset(b);
        return QStringView(m_units + ub, unitOffset(e) - ub);
    }

private:
    enum : uint8_t {
        kAlpha = 1, kAlNum = 2, kDigit = 4, kXDigit = 8, kOpChar = 16, kLower = 32,
    };
    static uint8_t classesOf(QStringView c);
    static const std::array<uint8_t, 128>& asciiClasses();

    uint8_t classes(qsizetype i)
    {
        // Most characters of any source are one ASCII unit: those are looked
        // up in a table made from the character-class functions themselves.
        const qsizetype c = known(i);
        const char16_t u = m_units[begin(c)];
        if (u < 128 && size(c) == 1)
            return m_ascii[u];
        return classesOf(at(c));
    }

    qsizetype begin(qsizetype c) const { return m_offsets[size_t(c)]; }
    qsizetype size(qsizetype c) const { return m_offsets[size_t(c) + 1] - m_offsets[size_t(c)]; }

    // Index of a character whose bounds are known: i itself, or the sentinel
    // when i lies at or beyond it.
    qsizetype known(qsizetype i)
    {
        if (i >= 0 && qsizetype(m_offsets.size()) >= i + 2) [[likely]]
            return i;
        return knownAfterExtending(i);
    }
    qsizetype knownAfterExtending(qsizetype i);
    void extend();

    QString m_text;
    const char16_t* m_units;           // m_text's units, never detached
    qsizetype m_sentinelOffset;
    const uint8_t* m_ascii;            // asciiClasses()
    CharOffsets m_offsets;             // start of every character found so far
    qsizetype m_scanned = 0;           // UTF-16 units segmented so far
    bool m_complete = false;           // m_offsets also holds the text's end
};

// Appends the sentinel to scanString and makes its characters the last scan,
// the one scanUtf16Offset and scanText answer for.
std::shared_ptr<ScanChars> prepareScan();

// A keyword table: word to token kind, built once from its list of entries.
// Open addressing over a small power-of-two array: a word is hashed once and
// compared with at most a few entries.
class KeywordTable {
public:
    struct Entry {
        std::u16string_view word;
        int kind;
    };
    KeywordTable(std::initializer_list<Entry> entries);
    // The kind of `word`, or `otherwise` when it is no keyword.
    int find(QStringView word, int otherwise) const;
    size_t size() const { return m_size; }

private:
    static size_t hash(QStringView word);
    std::vector<Entry> m_slots;
    size_t m_size = 0;
    qsizetype m_longest = 0;
};

// The cursor of an indenter lexer and the scanning steps that the Caml Light
// and the OCaml lexers share; each lexer keeps its own instance.
class IndenterScan {
public:
    void start(std::shared_ptr<ScanChars> chars);

    // Skips blanks, tabs and line breaks, adding the breaks to newlineCount.
    // At the end of the text leaves the empty end token and returns false;
    // otherwise starts a token at p, consumes its first character into t and
    // returns true.
    bool beginToken();
    // Ends the token at p with the given flags and returns `kind`.
    int finish(int kind, int lead, int trail);

    // After "(" "*": the rest of a (nested) comment. False when the text ends
    // first (p then stands on the sentinel).
    bool comment();
    // After the opening double quote: the rest of a string literal. False when
    // the text ends first.
    bool stringLiteral();
    // At "{": a quoted string "{id|...|id}" (id: lower-case letters and
    // "_", maybe none), taken whole when it opens here; its contents mean
    // nothing, not even a quote or a comment. Unterminated is false with p
    // on the sentinel; no quoted string at all is false with p unchanged.
    enum class Quoted { None, Complete, Unterminated };
    Quoted quotedString();
    // After a "{" that both lexers read alike: a quoted string as one STRING
    // token, one the text ends inside as an opening OTHER, or else the brace
    // alone as LBRACE. Ends the token and returns its kind.
    int braceOrQuotedString();
    // After "let" or "and": a binding operator's symbol characters ("let*",
    // "and+"), taken when present.
    bool bindingOperator();
    // The rest of a word: characters that are letters, digits, "_" or "'".
    void wordRest();
    // After a decimal digit: the rest of the number; true for a float.
    bool number();
    // After "0": "x", "o" or "b" with the digits of that base (a hexadecimal
    // one may have a fraction and a "p" exponent), when present.
    bool basedNumber();
    // After a number: its suffix letter, when present.
    void literalSuffix();
    // After the first character of an operator: the rest of the run.
    void operatorRun();
    // After "(" or "[": blanks and then `close`, taken when present.
    bool emptyPair(char16_t close);

    enum class CharLiteral {
        Complete,      // quote, character or escape, closing quote
        BrokenEscape,  // the opening quote and a backslash that forms no escape
        AtEnd,         // a quote right before the sentinel
        Lone,          // a quote alone (a type variable, a variant's mark)
    };
    // After "'" or the backquote (in t).
    CharLiteral charLiteral();

    ScanChars& chars() { return *m_chars; }
    qsizetype p = 0;
    char16_t t = u' ';  // first unit of the character consumed last
    int d = 0;          // comment depth

private:
    bool isBlank(qsizetype i);
    bool isEscapeLetter(qsizetype i);
    // Inside a comment: a character literal whose body could otherwise be
    // taken for a string quote.
    void commentQuote();

    std::shared_ptr<ScanChars> m_chars;
    // A string opened inside a comment at or after this position runs to the
    // end of the text (every later one would too), so later quotes there are
    // plain characters.
    qsizetype m_openStringFrom = -1;
};

} // namespace tw::lex
