// The cases of match, try and function, the simple patterns they are built
// from, and the cases of stream parsers.

#include "indent/ocamlindenter_p.h"

#include "core/tokens.h"

using namespace Qt::StringLiterals;

bool TWOCamlIndenter::pattern_matching(int n)
{
    RuleScope scope(*this);
    if (scope.refused())
        return true;
    // All levels hang on t: with t = 2 the bars are at 2, the patterns and arrows at 3 and the
    // bodies at 4.
    const int t = n + indent_filter;
    // The first case may go without its "|"; its guard sits one level deeper
    // than the guards of the later cases.
    if (textIs("|"_L1))
        match(la, t);
    if (pattern(t + 1))
        return true;
    if (la == WHEN) {
        match(WHEN, t + 1);
        if (expr(t + 2))
            return true;
    }
    if (match(RIGHTARROW, t + 1) || expr(t + 2))
        return true;
    // A match nested in a body without parentheses comes back to this rule and takes the following
    // cases itself, so the outer loop sees only the bars which that leaves.
    while (textIs("|"_L1)) {
        match(la, t);
        if (pattern(t + 1))
            return true;
        if (la == WHEN) {
            match(WHEN, t + 1);
            if (expr(t + 1))
                return true;
        }
        if (match(RIGHTARROW, t + 1) || expr(t + 2))
            return true;
    }
    return false;
}

bool TWOCamlIndenter::end_simple_pattern(int n)
{
    RuleScope scope(*this);
    if (scope.refused())
        return true;
    while (la == AS || la == COMMA || la == COLONCOLON) {
        match(la, n);
        // The recursion reads the rest of the chain: in "a, b, c" the first turn takes ", b", the
        // inner call takes ", c", and the loop finds nothing more on return.
        if (begin_simple_pattern(n) || end_simple_pattern(n))
            return true;
    }
    return false;
}

bool TWOCamlIndenter::begin_simple_pattern(int n)
{
    RuleScope scope(*this);
    if (scope.refused())
        return true;

    switch (la) {
    case LOWERCASE_IDENT:
        return match(la, n);

    case CAPITALIZED_IDENT: {
        match(la, n);
        while (la == DOT) {
            match(DOT, n + 1);
            if (match(CAPITALIZED_IDENT, n + 1))
                return true;
        }
        // Whether a constructor has an argument is found by trying to read one. At "None ->" the
        // attempt fails on the arrow, the rewind goes back to just after "None", and the pattern
        // succeeds without it. The attempt also reads what follows an argument, so the comma of
        // "Some x, y" goes to n + 1, while that of "None, y" is left to the caller.
        const QXIndentLexerContext point = save();
        if (begin_simple_pattern(n + 1) || end_simple_pattern(n + 1))
            restore(point);
        return false;
    }

    case LPAR:
        match(la, n);
        if (la == MODULE) {
            match(MODULE, n + 1);
            if (match(CAPITALIZED_IDENT, n + 2))
                return true;
            if (la == COLON) {
                match(COLON, n + 2);
                if (package_type(n + 2))
                    return true;
            }
        } else {
            // This point lies just after the "(", so both rewinds below can read the contents
            // afresh as an operator name.
            const QXIndentLexerContext point = save();
            if (textIs("|"_L1))
                match(la, n + 1);
            bool failed = begin_simple_pattern(n + 1) || end_simple_pattern(n + 1);
            while (!failed && textIs("|"_L1)) {
                match(la, n + 1);
                failed = begin_simple_pattern(n + 1) || end_simple_pattern(n + 1);
            }
            if (failed) {
                // An operator name in parentheses.
                restore(point);
                // The result is not tested; if there is no operator either, the match of ")" below
                // decides.
                operator_name(n + 2);
            }
            if (la == COLON) {
                match(COLON, n + 1);
                if (begin_typexpr(n + 2) || end_poly_typexpr(n + 2)) {
                    restore(point);
                    operator_name(n + 2);
                }
            }
        }
        return match(RPAR, n);

    case INTEGER:
    case FLOAT:
    case STRING:
    case BOOLVALUE:
    case EMPTYLIST:
    case UNIT:
        return match(la, n);

    case CHAR:
        match(la, n);
        if (la == DOTDOT) {
            match(DOTDOT, n + 1);
            return match(CHAR, n);
        }
        return false;

    case BACKQUOTE: {
        match(la, n);
        if (match(CAPITALIZED_IDENT, n + 1))
            return true;
        const QXIndentLexerContext point = save();
        if (begin_simple_pattern(n + 1) || end_simple_pattern(n + 1))
            restore(point);
        return false;
    }

    case SHARP:
        match(la, n);
        return match(LOWERCASE_IDENT, n + 1);

    case LBRACE:
        match(la, n);
        if (class_path(n + 1))
            return true;
        if (textIs("="_L1)) {
            match(la, n + 1);
            if (pattern(n + 2))
                return true;
        }
        while (la == SEMICOLON) {
            match(SEMICOLON, n + 1);
            // A "_" closes the field list, so only "}" may follow it. After any other ";" a field
            // is required, and a trailing ";" before "}" therefore fails.
            if (textIs("_"_L1)) {
                match(la, n + 2);
                break;
            }
            if (la == CAPITALIZED_IDENT) {
                match(la, n + 1);
                while (la == DOT) {
                    match(DOT, n + 1);
                    // In "M.x" the dot is followed by a lowercase name, which ends the path and is
                    // then read as the field itself.
                    if (la != CAPITALIZED_IDENT)
                        break;
                    match(la, n + 2);
                }
            }
            if (match(LOWERCASE_IDENT, n + 1))
                return true;
            if (textIs("="_L1)) {
                match(la, n + 1);
                if (pattern(n + 2))
                    return true;
            }
        }
        return match(RBRACE, n);

    case LBRACKET:
    case LLIST: {
        // Chosen before the opening bracket is consumed, because la then stands for the next
        // token.
        const int closer = la == LBRACKET ? RBRACKET : RLIST;
        match(la, n);
        // After each ";" an element is required.
        if (pattern(n + 1))
            return true;
        while (la == SEMICOLON) {
            match(SEMICOLON, n + 1);
            if (pattern(n + 1))
                return true;
        }
        return match(closer, n);
    }

    // The wildcard is told apart by its text, not by its kind. Any other token is a failure, and
    // that is how a constructor or tag that tries for an argument learns that it has none.
    default:
        if (textIs("_"_L1))
            return match(la, n);
        return true;
    }
}

bool TWOCamlIndenter::stream_matching(int n)
{
    RuleScope scope(*this);
    if (scope.refused())
        return true;
    if (textIs("|"_L1))
        match(la, n);
    // With n = 2 the bars and arrows are at 2 and the stream patterns and bodies at 3, so the
    // arrow lines up with the bar, unlike in pattern_matching.
    for (;;) {
        if (stream_pattern(n + 1))
            return true;
        // A name for the rest of the stream.
        if (la != RIGHTARROW && pattern(n))
            return true;
        if (match(RIGHTARROW, n) || expr(n + 1))
            return true;
        if (!textIs("|"_L1))
            return false;
        match(la, n);
    }
}

bool TWOCamlIndenter::stream_pattern(int n)
{
    RuleScope scope(*this);
    if (scope.refused())
        return true;
    if (match(LSTREAM, n))
        return true;
    if (la != RSTREAM) {
        if (stream_pat_comp(n + 1))
            return true;
        // The first component takes no error handler; the later ones may.
        if (la == SEMICOLON) {
            match(SEMICOLON, n + 1);
            if (stream_pat_comp(n + 1))
                return true;
            for (;;) {
                // The handler belongs to the component just read, so it is looked for before the
                // next ";". A token that is neither ends the list.
                if (textIs("??"_L1)) {
                    match(la, n + 1);
                    if (expr(n + 2))
                        return true;
                }
                if (la != SEMICOLON)
                    break;
                match(SEMICOLON, n + 1);
                if (stream_pat_comp(n + 1))
                    return true;
            }
        }
    }
    return match(RSTREAM, n);
}

bool TWOCamlIndenter::stream_pat_comp(int n)
{
    RuleScope scope(*this);
    if (scope.refused())
        return true;
    if (la == QUOTE) {
        // A terminal: its quote at the level of the enclosing bracket.
        match(QUOTE, n - 1);
        if (pattern(n))
            return true;
        if (la == WHEN) {
            match(WHEN, n);
            if (expr(n + 1))
                return true;
        }
        return false;
    }
    const QXIndentLexerContext point = save();
    // Each call returns false on success, so the negated chain holds only when a pattern, "=" and
    // an expression were all read.
    if (!pattern(n + 1) && textIs("="_L1) && !match(la, n + 1) && !simple_expr(n + 2))
        return false;
    restore(point);
    // A sub-stream or a call of another parser, or nothing at all.
    if (laIsName())
        match(la, n + 1);
    // Success is reported even when nothing was read; a token that does not belong here is then
    // rejected by stream_pattern when it looks for RSTREAM.
    return false;
}
