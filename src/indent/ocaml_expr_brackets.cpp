// The operand forms that open with a bracket or with "object": lists,
// arrays, streams, records, immediate objects and object copies.

#include "indent/ocamlindenter_p.h"

#include "core/tokens.h"

using namespace Qt::StringLiterals;

bool TWOCamlIndenter::list_expr(int n, int closer)
{
    match(la, n);
    // The elements are the parts of one sequence; a ";" before the closing
    // bracket stays written and ends it.
    if (expr(n + 1) || match(closer, n))
        return true;
    return end_very_simple_expr(n);
}

bool TWOCamlIndenter::stream_expr(int n)
{
    match(la, n);
    // Components are single chains, so the ";" between them is the stream's.
    while (la != RSTREAM) {
        if (la == QUOTE) {
            match(QUOTE, n + 1);
            if (simple_expr(n + 2))
                return true;
        } else if (simple_expr(n + 1)) {
            return true;
        }
        if (la != SEMICOLON)
            break;
        match(SEMICOLON, n + 1);
    }
    if (match(RSTREAM, n))
        return true;
    return end_very_simple_expr(n);
}

bool TWOCamlIndenter::record_expr(int n)
{
    match(la, n);
    // First read as "{ base with fields }"; wherever that does not fit, the
    // field list is written again from just after the brace. The fallback's
    // own result is not looked at: the form goes on where it stopped.
    const QXIndentLexerContext afterBrace = save();
    // A plain record fails both the "with" and the field name after it at
    // the same token; the second fallback would then write exactly what the
    // first one wrote, so it is not run again. Otherwise every nested record
    // would be read three times per level.
    QXIndentLexerContext afterFallback{-1, -1};
    bool fallbackResult = false;
    auto fallback = [&] {
        const QXIndentLexerContext now = save();
        if (now.tokenIndex == afterFallback.tokenIndex && now.index == afterFallback.index)
            return fallbackResult;
        fallbackResult = catch9(n + 1, afterBrace);
        afterFallback = save();
        return fallbackResult;
    };
    // Without a "with" of its own ahead the record is a plain one: reading
    // it first as a copy would read every nested record twice per level.
    if (!recordCopyMayFollow() || expr(n + 1))
        fallback();
    if (match(WITH, n + 1))
        fallback();
    if (class_path(n + 2))
        fallback();
    if (textIs("="_L1)) {
        match(la, n + 2);
        if (expr(n + 2))
            fallback();
    }
    while (la == SEMICOLON) {
        match(SEMICOLON, n + 2);
        if (la == RBRACE)
            break;
        if (la == CAPITALIZED_IDENT) {
            match(la, n + 2);
            while (la == DOT) {
                match(DOT, n + 2);
                if (la != CAPITALIZED_IDENT)
                    break;
                match(la, n + 3);
            }
        }
        if (match(LOWERCASE_IDENT, n + 2))
            return fallback();
        if (textIs("="_L1)) {
            match(la, n + 2);
            if (expr(n + 2))
                return fallback();
        }
    }
    if (match(RBRACE, n))
        return true;
    return end_very_simple_expr(n);
}

bool TWOCamlIndenter::recordCopyMayFollow() const
{
    int depth = 0;
    int pendingWith = 0;  // "match" and "try" still waiting for theirs
    for (size_t i = size_t(tokenIndex - 1); i < tt_tokenArray.size(); ++i) {
        switch (tt_tokenArray[i].num) {
        case LPAR: case LBRACE: case LBRACKET: case LLIST: case LOBJECT: case LSTREAM:
        case LBRACKETSUP: case BEGIN: case OBJECT: case STRUCT: case SIG:
            ++depth;
            break;
        case RBRACE:
            if (depth == 0)
                return false;
            --depth;
            break;
        case RPAR: case RBRACKET: case RLIST: case ROBJECT: case RSTREAM: case END:
            if (depth == 0)
                return true;
            --depth;
            break;
        case MATCH: case TRY:
            if (depth == 0)
                ++pendingWith;
            break;
        case WITH:
            if (depth == 0 && pendingWith-- == 0)
                return true;
            break;
        case ENDMARK: case 0:
            return true;
        default:
            break;
        }
    }
    return true;
}

bool TWOCamlIndenter::object_expr(int n)
{
    match(la, n);
    if (la == LPAR) {
        match(LPAR, n + 1);
        if (pattern(n + 2))
            return true;
        if (la == COLON) {
            match(COLON, n + 1);
            if (begin_typexpr(n + 2) || end_poly_typexpr(n + 2))
                return true;
        }
        if (match(RPAR, n + 1))
            return true;
    }
    while (la == INHERIT || la == VAL || la == METHOD || la == CONSTRAINT || la == INITIALIZER) {
        if (class_field(n + 1))
            return true;
    }
    if (match(END, n))
        return true;
    return end_very_simple_expr(n);
}

bool TWOCamlIndenter::object_copy_expr(int n)
{
    match(la, n);
    if (la == LOWERCASE_IDENT) {
        match(la, n + 1);
        if (!textIs("="_L1))
            return true;
        match(la, n + 1);
        // Later entries are further parts of this sequence.
        if (expr(n + 2))
            return true;
    }
    if (match(ROBJECT, n))
        return true;
    return end_very_simple_expr(n);
}
