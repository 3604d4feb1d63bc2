#pragma once
// The OCaml indenter's engine and the declarations of all its grammar rules.
//
// One TWOCamlIndenter object holds the whole state of one run: the text is
// lexed once into tt_tokenArray, then the rules walk the array with one token
// of lookahead and write every token they recognise into `result` through
// match(). The rules are member functions spread over several files
// (ocaml_engine.cpp, ocaml_phrases.cpp, ocaml_expr*.cpp, ocaml_patterns.cpp,
// ocaml_catch.cpp, ocaml_modules.cpp, ocaml_types.cpp, ocaml_classes.cpp).
//
// Rule contract, followed by every rule below:
//  - A rule takes the absolute indentation level n of its construct (a token
//    that begins a line is preceded by n copies of `tab`) and places nested
//    parts at n plus small offsets; it calls sub-rules with absolute levels.
//  - It inspects the lookahead by kind (`la`) or by its whole text (textIs),
//    and writes tokens only through match(): match(la, L) after a test, or
//    match(K, L) for the one kind K that must follow.
//  - It returns false on success, with the lookahead on the first token after
//    the construct, and true on a syntax error, at once and without undoing
//    anything; only a save point (save()/restore()) takes an error back.
//  - The end token (kind 0, empty text) is never matched and no text test
//    accepts it, so no rule reads past the end of the array.
//  - Every rule opens with
//        RuleScope scope(*this);
//        if (scope.refused())
//            return true;
//    which counts the call against the depth and step budgets: deep or
//    runaway input becomes a syntax error (the text is left alone) instead
//    of overflowing the stack or freezing the window.

#include <QHash>
#include <QLatin1StringView>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class TWOCamlIndenter {
public:
    TWOCamlIndenter(int tabVal, bool indentAfterIn, bool indentFilter);

    // Indents `text`: the re-formatted text, "" for a text without tokens,
    // nothing when the text does not parse. One call per object.
    std::optional<QString> run(const QString& text);

    // ---- Token stream -----------------------------------------------------

    // One pre-lexed token. Its text is a stretch of the text being indented,
    // kept as UTF-16 offsets: a large file has millions of tokens, and a
    // string of its own for each would cost several times the text.
    struct token {
        uint32_t num : 10;      // token kind; 0 for the end token
        uint32_t leading : 1;   // wants a blank before it
        uint32_t trailing : 1;  // wants a blank after it
        // The compiler reads this token and the next as parts of one token
        // ("~x:", say): they must stay together.
        uint32_t gluedToNext : 1;
        uint32_t operandFails : 1;  // see operandFailsAt()
        // Line breaks between the previous token and this one; kManyBreaks
        // when there are that many or more (m_manyBreaks holds the count).
        uint32_t newline : 18;
        uint32_t textBegin;
        uint32_t textLength;
    };
    static constexpr uint32_t kManyBreaks = (1u << 18) - 1;
    QStringView textOf(const token& t) const
    {
        return QStringView(m_text).mid(t.textBegin, t.textLength);
    }

    // The token array, in pages of fixed size: it grows without ever moving
    // what it holds, so no copy of it is ever made.
    class TokenPages {
    public:
        void clear()
        {
            m_pages.clear();
            m_size = 0;
        }
        void push_back(const token& t)
        {
            if ((m_size & (kPage - 1)) == 0)
                m_pages.push_back(std::make_unique<token[]>(kPage));
            m_pages.back()[m_size & (kPage - 1)] = t;
            ++m_size;
        }
        token& back() { return (*this)[m_size - 1]; }
        size_t size() const { return m_size; }
        token& operator[](size_t i) { return m_pages[i >> kShift][i & (kPage - 1)]; }
        const token& operator[](size_t i) const { return m_pages[i >> kShift][i & (kPage - 1)]; }

    private:
        // Pages large enough for the allocator to give each its own
        // mapping, so that letting the tokens go returns their memory at
        // once, before the output is written.
        static constexpr size_t kShift = 14;
        static constexpr size_t kPage = size_t(1) << kShift;
        std::vector<std::unique_ptr<token[]>> m_pages;
        size_t m_size = 0;
    };

    // A save point: the lookahead's index in tt_tokenArray and the length of
    // `result` when it was taken.
    struct QXIndentLexerContext {
        qsizetype tokenIndex;
        qsizetype index;
    };

    int la = -1;                 // kind of the lookahead (0: end token)
    QStringView lexbuf;          // text of the lookahead
    QStringView lexbuf1;         // text of the token match() is writing
    // The output so far, without the indentation at the start of its lines:
    // a failed attempt nested deep inside others may write lines at very
    // high levels before it is cut back, and writing their indentation out
    // would cost time and memory in the square of the nesting. Each line
    // start is kept as a mark instead and the indentation is written once,
    // when the run has succeeded (output()).
    QString result;
    struct IndentMark {
        uint32_t position;  // in result, just after the line break
        int32_t level;
    };
    std::vector<IndentMark> indentMarks;
    // The result with the indentation written in; empties `result`.
    QString output();
    QString tab;                 // one level: a tab, or tabVal spaces
    qsizetype tokenIndex = 0;    // index of the token after the lookahead
    TokenPages tt_tokenArray;
    int indent_after_in = 0;     // extra level after the "in" of a let
    int indent_filter = 0;       // extra level for cases, constructors, fun parameters
    // The lookahead's line breaks before it and its spacing flags.
    int64_t newlineCount = 0;
    int64_t leading = 0;
    int64_t trailing = 0;

    // Reads the token at tokenIndex into the lookahead state; returns its kind.
    int twlex();
    // Writes the lookahead at level k when its kind is `kind` and advances,
    // writing any comments that follow at the same level. False on success;
    // true (nothing written) for another kind or the end token.
    bool match(int kind, int k);

    QXIndentLexerContext save() const { return {tokenIndex - 1, result.size()}; }
    void restore(const QXIndentLexerContext& context);

    // Whole-text test of the lookahead (never true for the end token).
    bool textIs(QLatin1StringView s) const { return lexbuf == s; }
    // The lookahead is a LOWERCASE_IDENT or a CAPITALIZED_IDENT.
    bool laIsName() const;

    // ---- Budgets ----------------------------------------------------------

    // Nested rule calls allowed; deeper input is a syntax error. A level
    // costs one to two hundred bytes of stack; the run has a stack of its
    // own (twocamlindenter.cpp) with room for ten times that. A file of
    // definitions without ";;" nests about six levels per definition.
    static constexpr int kMaxDepth = 100'000;
    // Rule calls and token reads allowed per phrase: a fixed allowance plus
    // a share per token the phrase has reached. Real code needs about ten
    // per token. A budget per phrase keeps one hard phrase from using up
    // the allowance of a whole file, and a file of many from being refused
    // for its length.
    static constexpr int64_t kStepBase = 250'000;
    static constexpr int64_t kStepsPerToken = 200;

    int depth = 0;
    int64_t steps = 0;              // in the current phrase
    qsizetype phraseStart = 0;      // index of the phrase's first token
    qsizetype furthestToken = 0;    // the furthest tokenIndex read in it
    void startPhrase();
    bool aborted = false;  // a budget ran out: every later rule and match fails

    // Counts one rule call; refused() when a budget has run out.
    class RuleScope {
    public:
        explicit RuleScope(TWOCamlIndenter& s) : m_s(s) { m_ok = s.enterRule(); }
        ~RuleScope() { --m_s.depth; }
        RuleScope(const RuleScope&) = delete;
        RuleScope& operator=(const RuleScope&) = delete;
        bool refused() const { return !m_ok; }

    private:
        TWOCamlIndenter& m_s;
        bool m_ok;
    };
    bool enterRule();

    // ---- Phrases, definitions and bindings --------------------------------
    bool toplevel_phrase();
    bool definition(int n);
    bool let_binding(int n);
    bool expr(int n);
    bool pattern(int n);
    bool parameter(int n);
    bool operator_name(int n);

    // ---- Expressions ------------------------------------------------------
    bool simple_expr(int n);
    bool infix_op() const;
    static bool is_operator_name(int kind, QStringView lexbuf);
    bool very_simple_expr(int n);
    bool end_very_simple_expr(int m);

    // ---- Pattern matching and stream parsers ------------------------------
    bool pattern_matching(int n);
    bool begin_simple_pattern(int n);
    bool end_simple_pattern(int n);
    bool stream_matching(int n);
    bool stream_pattern(int n);
    bool stream_pat_comp(int n);

    // ---- Alternatives tried after a save point ----------------------------
    bool catch1(int n, QXIndentLexerContext context);
    bool catch2(int n, QXIndentLexerContext context);
    bool catch4(int n, QXIndentLexerContext context);
    bool catch5(int k, QXIndentLexerContext context);
    bool catch9(int n, QXIndentLexerContext context);

    // ---- Specifications and module language (ocaml_modules.cpp) -----------
    bool specification(int n);
    bool begin_module_type(int n);
    bool end_module_type(int n);
    bool mod_constraint(int n);
    bool begin_module_expr(int n);
    bool end_module_expr(int n);
    bool package_type(int n);

    // ---- Type expressions and definitions (ocaml_types.cpp) ---------------
    bool begin_typexpr(int n);
    bool begin_poly_typexpr(int n);
    bool end_poly_typexpr(int n);
    bool tag_spec_full(int m);
    bool extended_module_path(int n);
    bool type_params(int n);
    bool type_param(int n);
    bool type_parameters(int n);
    bool type_information(int n);  // reports no error; callers ignore it
    bool type_representation(int n);
    bool constr_decl(int m);

    // ---- Classes (ocaml_classes.cpp) --------------------------------------
    bool class_binding(int n);
    bool classtype_def(int n);
    bool class_type(int n);
    bool class_body_type(int n);
    bool class_path(int n);
    bool begin_class_expr(int n);
    bool class_expr(int n);
    bool class_field(int n);
    bool arguments(int n);  // always false; callers do not test it

    // ---- Pieces shared by the module, type and class rules -----------------
    // "A type expression at n" and its kin: the leading rule, then (only if
    // it succeeded) the continuation rule at the same level.
    bool typexpr(int n);       // begin_typexpr, end_poly_typexpr
    bool poly_typexpr(int n);  // begin_poly_typexpr, end_poly_typexpr
    bool module_type(int n);   // begin_module_type, end_module_type
    bool module_expr(int n);   // begin_module_expr, end_module_expr
    // The items after "sig" or "struct", each `item` at n+1, and the "end".
    bool module_items(int n, bool (TWOCamlIndenter::*item)(int));
    bool value_name(int n);           // "val"/"external" name or (operator)
    bool class_specification(int n);  // one binding of a "class" item of a signature
    bool class_head(int n);           // "virtual" and "[ params ]" before a class name
    bool leading_typexpr(int n, bool poly);
    bool parenthesised_type(int n, bool poly);
    bool exact_or_open_variant(int n);
    bool closed_variant(int n);
    bool object_type(int n);
    bool object_field_specification(int n);

    // ---- Forms of very_simple_expr, written apart (ocaml_expr_*.cpp) --------
    // Each takes the lookahead that selects it and returns like the rule.
    bool list_expr(int n, int closer);  // lists and arrays
    bool stream_expr(int n);
    bool record_expr(int n);
    // From the lookahead (just after a "{"), whether a "with" that is not a
    // "match" or "try" one follows before the matching "}": only then can
    // the record be a copy "{ base with fields }". True when it cannot tell.
    bool recordCopyMayFollow() const;
    bool object_expr(int n);
    bool object_copy_expr(int n);
    bool if_expr(int n);
    bool while_expr(int n);
    bool for_expr(int n);
    bool match_expr(int n);
    bool try_expr(int n);
    bool function_expr(int n);
    bool fun_expr(int n);
    bool parser_expr(int n);
    bool let_expr(int n);
    // The arguments applied to an operand, at level m; never fails.
    void argument_list(int m);

private:
    // Engine details (ocaml_engine.cpp).
    // The text written since the last blank or line break, at most a few
    // tokens of it, ending with the token at `index`.
    QStringView gluedContext(qsizetype index) const;
    bool wouldFuse(QStringView left, QStringView right);

    QHash<QString, bool> m_fusionCache;

    // Whether an operand can begin at a token depends on the tokens alone,
    // never on the level or on what came before, so a failure found once
    // holds for every later attempt at the same token. Callers that undo a
    // failed operand anyway (argument lists, right operands) skip the
    // attempt; this keeps a file of definitions without ";;", each of which
    // tries to take the next one as an argument, linear in its length.
    bool very_simple_expr_form(int n);
    bool operandFailsAt(qsizetype index) const { return tt_tokenArray[size_t(index)].operandFails; }

    QString m_text;  // the text being indented; the tokens' texts point into it
    QHash<qsizetype, int64_t> m_manyBreaks;  // token index -> line breaks before it
};
