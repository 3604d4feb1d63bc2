#pragma once
// Helpers for the highlighter and input-pane tests: a prepared input pane,
// a syntax-colour table whose 37 entries all differ (so a token coloured from
// the wrong entry shows), a from-scratch reference of the token list, and
// the colour every character must carry.

#include "console/twhighlighter.h"
#include "console/twinputview.h"
#include "core/lexers.h"
#include "core/settings.h"
#include "core/tokens.h"
#include "platform/base/graphemes.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace hltest {

using Token = TWHighlighter::TWToken;

inline void installDistinctColours()
{
    tabColors.assign(37, QColor());
    for (int k = 1; k <= 36; ++k)
        tabColors[size_t(k)] = QColor::fromHsv((k * 37) % 360, 200, 100 + k * 4);
}

inline SettingsDictionary factorySettings()
{
    registerFactoryDefaults();
    SettingsDictionary dict;
    loadStandardDefaults(dict);
    return dict;
}

// A prepared input pane, sized so that it lays its text out.
inline std::unique_ptr<TWInputView> makePane(const QString& text = QString())
{
    installDistinctColours();
    auto view = std::make_unique<TWInputView>();
    view->resize(600, 400);
    view->prepare(factorySettings());
    // The document puts a file's text in after preparing the pane.
    if (!text.isEmpty())
        view->setPlainText(text);
    return view;
}

// The token list a from-scratch lex of `text` gives, in UTF-16 units, with
// the lexical state after each token.
inline std::vector<Token> referenceTokens(const QString& text)
{
    const std::vector<ColouringToken> lexed = colouringTokens(text);
    const tw::GraphemeTable chars(text);
    std::vector<Token> out;
    qint64 str = 0;
    qint64 depth = 0;
    for (const ColouringToken& t : lexed) {
        Token r;
        r.tokenType = t.kind;
        r.tokenBegin = chars.offset(t.begin);
        r.tokenEnd = chars.offset(t.begin + t.length);
        r.tokenLength = r.tokenEnd - r.tokenBegin;
        // The lexer itself says where it stands after each token; the
        // highlighter works it out from the tokens.
        if (t.kind == STRING)
            str = t.str;
        else if (t.kind == LCOMMENT && str == 0)
            ++depth;
        else if (t.kind == RCOMMENT && str == 0 && depth > 0)
            --depth;
        r.str = str;
        r.depth = depth;
        r.delim = text.mid(r.tokenBegin, r.tokenLength) == QLatin1String(";;");
        out.push_back(r);
    }
    return out;
}

inline QColor ruleColour(const Token& t)
{
    qint64 entry = t.tokenType;
    if (t.depth >= 1 || (t.tokenType == RCOMMENT && t.str == 0))
        entry = LCOMMENT;
    else if (t.str != 0 || t.tokenType == STRING)
        entry = STRING;
    return tabColors[size_t(entry)];
}

// The foreground colour of every character of the pane's text, read from the
// layout formats (invalid where none is set). Line feeds are not laid out
// and read as invalid.
inline std::vector<QColor> layoutColours(const TWInputView& view)
{
    std::vector<QColor> colours(size_t(view.textLength()));
    for (QTextBlock b = view.document()->begin(); b.isValid(); b = b.next()) {
        for (const QTextLayout::FormatRange& r : b.layout()->formats()) {
            if (!r.format.hasProperty(QTextFormat::ForegroundBrush))
                continue;
            for (int i = r.start; i < r.start + r.length && b.position() + i < int(colours.size()); ++i)
                colours[size_t(b.position() + i)] = r.format.foreground().color();
        }
    }
    return colours;
}

inline std::string describe(const Token& t)
{
    return "kind " + std::to_string(t.tokenType) + " [" + std::to_string(t.tokenBegin) + ", "
        + std::to_string(t.tokenEnd) + ") str " + std::to_string(t.str) + " depth " + std::to_string(t.depth)
        + (t.delim ? " ;;" : "");
}

// The phrase values for a selection, worked out from a token list by
// walking every token.
struct Phrases {
    bool inBuffer = true;
    TWRange commandRange;
    TWRange bufferRange;
};

inline Phrases referencePhrases(const std::vector<Token>& tokens, qint64 len, qint64 selStart, qint64 selEnd)
{
    Phrases out;
    qint64 cmdStart = 0;
    qint64 cmdEnd = 0;
    qint64 last = 0;
    for (const Token& t : tokens) {
        if (!t.delim || t.depth != 0 || t.str != 0)
            continue;
        if (t.tokenEnd < selStart) {
            cmdStart = t.tokenEnd;
            last = t.tokenEnd;
        } else {
            last = t.tokenEnd;
            if (cmdEnd == 0 && t.tokenEnd >= selEnd)
                cmdEnd = t.tokenEnd;
        }
    }
    if (selEnd < last) {
        out.inBuffer = false;
        out.commandRange = {cmdStart, cmdEnd - cmdStart};
    } else if (last > cmdStart) {
        out.inBuffer = false;
        out.commandRange = {cmdStart, last - cmdStart};
    }
    out.bufferRange = {last, len - last};
    return out;
}

inline std::string describe(const TWRange& r)
{
    return "(" + std::to_string(r.location) + ", " + std::to_string(r.length) + ")";
}

// The phrase values the pane holds for its selection equal those of a walk
// over a from-scratch token list.
inline ::testing::AssertionResult phrasesMatchFromScratch(const TWInputView& view)
{
    const qint64 len = view.textLength();
    if (len == 0) {
        if (view.commandRange() != TWRange())
            return ::testing::AssertionFailure() << "empty text, commandRange " << describe(view.commandRange());
        return ::testing::AssertionSuccess();
    }
    const QTextCursor c = view.textCursor();
    const Phrases expected =
        referencePhrases(referenceTokens(view.rawText()), len, c.selectionStart(), c.selectionEnd());
    if (view.inBuffer() != expected.inBuffer || view.bufferRange() != expected.bufferRange
        || (!expected.inBuffer && view.commandRange() != expected.commandRange))
        return ::testing::AssertionFailure()
            << "selection [" << c.selectionStart() << ", " << c.selectionEnd() << "): inBuffer " << view.inBuffer()
            << " bufferRange " << describe(view.bufferRange()) << " commandRange " << describe(view.commandRange())
            << ", from scratch inBuffer " << expected.inBuffer << " bufferRange " << describe(expected.bufferRange)
            << " commandRange " << describe(expected.commandRange);
    return ::testing::AssertionSuccess();
}

// The acceptance check after an edit: the incremental tokens equal a
// from-scratch lex, every character carries its rule's colour and the phrase
// values are those of the from-scratch tokens.
inline ::testing::AssertionResult matchesFromScratch(const TWInputView& view)
{
    const QString text = view.rawText();
    const std::vector<Token> expected = referenceTokens(text);
    const std::vector<Token> actual = view.highlighter()->tokenArray();
    const size_t n = std::min(expected.size(), actual.size());
    for (size_t i = 0; i < n; ++i) {
        if (!(expected[i] == actual[i]))
            return ::testing::AssertionFailure() << "token " << i << ": " << describe(actual[i])
                                                 << ", from scratch " << describe(expected[i]);
    }
    if (expected.size() != actual.size())
        return ::testing::AssertionFailure() << actual.size() << " tokens, from scratch " << expected.size();
    const std::vector<QColor> colours = layoutColours(view);
    for (const Token& t : expected) {
        for (qint64 i = t.tokenBegin; i < t.tokenEnd; ++i) {
            if (text.at(i) == QLatin1Char('\n'))
                continue;
            if (colours[size_t(i)] != ruleColour(t))
                return ::testing::AssertionFailure()
                    << "character " << i << " of " << describe(t) << " has colour "
                    << colours[size_t(i)].name().toStdString() << ", rule " << ruleColour(t).name().toStdString();
        }
    }
    return phrasesMatchFromScratch(view);
}

// Puts the caret at `pos` and inserts `text` there the way typing does.
inline void insertAt(TWInputView& view, qint64 pos, const QString& text)
{
    QTextCursor c = view.textCursor();
    c.setPosition(int(pos));
    c.insertText(text);
    view.setTextCursor(c);
}

inline void removeRange(TWInputView& view, qint64 pos, qint64 len)
{
    QTextCursor c = view.textCursor();
    c.setPosition(int(pos));
    c.setPosition(int(pos + len), QTextCursor::KeepAnchor);
    c.removeSelectedText();
    view.setTextCursor(c);
}

inline void placeCaret(TWInputView& view, qint64 pos, qint64 anchor = -1)
{
    QTextCursor c = view.textCursor();
    c.setPosition(int(anchor >= 0 ? anchor : pos));
    if (anchor >= 0)
        c.setPosition(int(pos), QTextCursor::KeepAnchor);
    view.setTextCursor(c);
}

} // namespace hltest
