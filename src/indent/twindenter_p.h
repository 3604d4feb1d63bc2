#pragma once
// One run of the Caml Light re-formatter: its state, the output engine
// (`match`, twindenter.cpp) and the grammar rules (twindenter_rules.cpp).
// Each run gets a fresh engine, so nothing carries over between calls.

#include "core/lexers.h"
#include "indent/twindenter.h"

#include <QString>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <vector>

class TWIndenter::Engine {
public:
    Engine(const QString& text, int tabVal, bool indentAfterIn, bool indentFilter);

    // Parses the whole text phrase by phrase; nothing when it does not fit.
    std::optional<QString> run();

private:
    // Output engine.
    void match(int k, int indent);
    void emitLookahead(int indent);
    void appendIndent(int indent);
    bool blankBetween(const IndenterToken& emitted, const IndenterToken& next) const;
    // The text written since the last blank or line break, at most a few
    // tokens of it.
    QStringView gluedContext() const;
    void fail(const QString& diagnostic);

    // Token runs: every token at `level`, whatever its kind, until the
    // lookahead is one of `stops`, ";;" or the end of the text.
    void tokenRun(int level, std::initializer_list<int> stops);
    // The same up to an "=" that stands outside braces.
    void runToEqual(int level);
    // Up to the end of a type: ";;", "and", ";", "}" or the end of the text.
    void typeRun(int level);

    // Grammar rules; each does nothing once `err` is set.
    void phrase();
    void letBindings(int n);
    void expr(int n);
    void expr2(int n);
    void exprSequence(int n, bool semicolonContinues);
    void exprsimple(int n);
    void filter(int a);
    void type_def(int n);
    void more_label_decl(int n);
    void more_constr_decl(int n);

    static bool isPlainKind(int kind);
    static bool isFormKind(int kind);

    QString m_text;
    std::vector<IndenterToken> m_tokens;
    std::size_t m_look = 0;  // index of the lookahead token in m_tokens
    // Per token: the compiler reads it and the next as parts of one token
    // ("?x:", say), so they must stay together.
    std::vector<bool> m_gluedToNext;
    // Where the last few tokens written without a blank between them start
    // in `result`, the latest last.
    std::vector<qsizetype> m_run;

    int la = 0;              // kind of the lookahead token, 0 at the end
    QString result;
    QString tab;             // the indentation unit
    int cnt = 1;             // spaces per level; 1 with tabs
    int indent_after_in = 0;
    int indent_filter = 0;
    bool err = false;
    int m_nesting = 0;       // compound forms currently open
};
