// The grammar of the Caml Light re-formatter. It is coarse on purpose: most
// tokens pass through at the level of the construct around them, and only
// the constructs that open a block (definitions, conditionals, brackets,
// loops, pattern matchings, records, variants) change the level.

#include "core/tokens.h"
#include "indent/twindenter_p.h"

namespace {

// Keeps count of the compound forms open around the current one.
class NestingGuard {
public:
    explicit NestingGuard(int& depth) : m_depth(++depth) {}
    ~NestingGuard() { --m_depth; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
    bool tooDeep() const { return m_depth > TWIndenter::kMaxNesting; }

private:
    int& m_depth;
};

} // namespace

bool TWIndenter::Engine::isPlainKind(int kind)
{
    switch (kind) {
    case SEMICOLON: case OTHER: case IDENTIFIER: case STRING: case COMMENT:
    case EQUAL: case OF: case EQUALEQUAL: case RIGHTARROW: case COLON:
        return true;
    default:
        return false;
    }
}

bool TWIndenter::Engine::isFormKind(int kind)
{
    switch (kind) {
    case LET: case IF: case LPAR: case LBRACE: case LSTREAM: case DOTPAR:
    case BEGIN: case MATCH: case TRY: case FUNCTION: case FUN: case PARSER:
    case FOR: case WHILE: case WHERE:
        return true;
    default:
        return false;
    }
}

void TWIndenter::Engine::expr(int n)
{
    exprSequence(n, true);
}

// The branch of an "if": a ";" ends it, and what follows belongs to the
// expression around the "if".
void TWIndenter::Engine::expr2(int n)
{
    exprSequence(n, false);
}

void TWIndenter::Engine::exprSequence(int n, bool semicolonContinues)
{
    while (!err) {
        if (isFormKind(la))
            exprsimple(n);
        else if (isPlainKind(la) && (semicolonContinues || la != SEMICOLON))
            match(la, n);
        else
            break;
    }
}

// "head = expr" and every further "and head = expr", heads at n and the
// bound expressions at n+1 (the bindings of a local "let" and of "where").
void TWIndenter::Engine::letBindings(int n)
{
    runToEqual(n);
    match(EQUAL, n + 1);
    expr(n + 1);
    while (!err && la == AND) {
        match(AND, n);
        runToEqual(n);
        match(EQUAL, n + 1);
        expr(n + 1);
    }
}

void TWIndenter::Engine::exprsimple(int n)
{
    if (err)
        return;
    const NestingGuard guard(m_nesting);
    if (guard.tooDeep()) {
        fail(QStringLiteral("indent error: nesting deeper than %1 levels").arg(kMaxNesting));
        return;
    }
    switch (la) {
    case LET:
        match(LET, n);
        letBindings(n);
        if (err)
            return;
        match(IN, n);
        if (err)
            return;
        expr(n + indent_after_in);
        break;
    case IF:
        match(IF, n);
        // The condition is passed through, not parsed.
        tokenRun(n + 1, {THEN});
        match(THEN, n);
        if (err)
            return;
        expr2(n + 1);
        if (!err && la == ELSE) {
            match(ELSE, n);
            // An "else if" chain stays at the level of the first "if".
            if (la == IF)
                expr(n);
            else
                expr2(n + 1);
        }
        break;
    case LPAR:
        match(LPAR, n);
        expr(n + 1);
        if (err)
            return;
        // Any closing bracket closes any opening one.
        match(RPAR, n);
        break;
    case LBRACE:
        match(LBRACE, n);
        expr(n + 1);
        if (err)
            return;
        match(RBRACE, n);
        break;
    case LSTREAM:
        match(LSTREAM, n);
        expr(n + 1);
        if (err)
            return;
        match(RSTREAM, n);
        break;
    case DOTPAR:
        // Indices stay at the level of what they index.
        while (!err && la == DOTPAR) {
            match(DOTPAR, n);
            expr(n);
            if (err)
                return;
            match(RPAR, n);
        }
        break;
    case BEGIN:
        match(BEGIN, n);
        expr(n + 1);
        if (err)
            return;
        match(END, n);
        break;
    case MATCH:
        match(MATCH, n);
        expr(n);
        if (err)
            return;
        match(WITH, n);
        if (err)
            return;
        filter(n + indent_filter);
        break;
    case TRY:
        match(TRY, n);
        expr(n + 1);
        if (err)
            return;
        match(WITH, n);
        if (err)
            return;
        // The first "|" after "try ... with" lines up with the "try".
        if (la == VERTICALBAR)
            match(VERTICALBAR, n);
        filter(n + indent_filter);
        break;
    case FUNCTION:
    case FUN:
    case PARSER:
        match(la, n);
        filter(n + indent_filter);
        break;
    case FOR:
        match(FOR, n);
        match(IDENTIFIER, n + 1);
        if (err)
            return;
        match(EQUAL, n + 1);
        if (err)
            return;
        tokenRun(n + 1, {TO});
        match(TO, n);
        if (err)
            return;
        tokenRun(n + 1, {DO});
        match(DO, n);
        if (err)
            return;
        expr(n + 1);
        if (err)
            return;
        match(DONE, n);
        break;
    case WHILE:
        match(WHILE, n);
        expr(n + 1);
        if (err)
            return;
        match(DO, n);
        if (err)
            return;
        expr(n + 1);
        if (err)
            return;
        match(DONE, n);
        break;
    case WHERE:
        match(WHERE, n);
        letBindings(n);
        break;
    default:
        break;
    }
}

void TWIndenter::Engine::filter(int a)
{
    // With "Indent Filter" the case bodies go two levels further in (three
    // with tabs or a single space per level).
    const int f = indent_filter;
    const int k = cnt == 1 ? 3 : 2;
    const int b = a + 1 - f + f * k;
    while (!err) {
        // The pattern, with the "|" that opens the case. A "->" inside a
        // stream pattern [< ... >] belongs to the pattern.
        if (la != 0 && la != ENDMARK && la != RIGHTARROW) {
            int streams = 0;
            do {
                if (la == LSTREAM)
                    ++streams;
                else if (la == RSTREAM)
                    --streams;
                match(la, a);
            } while (la != 0 && la != ENDMARK && !(la == RIGHTARROW && streams <= 0));
        }
        if (la == RIGHTARROW) {
            match(RIGHTARROW, a);
            expr(b);
        }
        if (la != VERTICALBAR)
            return;
    }
}

void TWIndenter::Engine::type_def(int n)
{
    if (err)
        return;
    // The head: type parameters and name.
    tokenRun(n, {EQUAL, EQUALEQUAL});
    if (la == EQUALEQUAL) {
        match(EQUALEQUAL, n);
        typeRun(n);
        return;
    }
    // Whatever ended the head (normally the "=").
    match(la, n);
    if (la == OTHER)
        match(OTHER, n);
    switch (la) {
    case LBRACE:
        match(LBRACE, n);
        if (la == IDENTIFIER) {
            match(IDENTIFIER, n + 1);
            match(COLON, n + 1);
            if (err)
                return;
            typeRun(n + 1);
        } else if (la == MUTABLE) {
            match(MUTABLE, n + 1);
            match(IDENTIFIER, n + 1);
            if (err)
                return;
            match(COLON, n + 1);
            if (err)
                return;
            typeRun(n + 1);
        }
        more_label_decl(n + 1);
        if (err)
            return;
        match(RBRACE, n);
        break;
    case IDENTIFIER:
        match(IDENTIFIER, n);
        switch (la) {
        case ENDMARK:
            break;
        case COLON:
            // Fields without braces.
            match(COLON, n);
            typeRun(n);
            more_label_decl(n);
            break;
        case OF:
            match(OF, n);
            typeRun(n);
            more_constr_decl(n);
            break;
        case VERTICALBAR:
            more_constr_decl(n);
            break;
        default:
            tokenRun(n, {AND});
            break;
        }
        break;
    case MUTABLE:
        match(MUTABLE, n);
        match(IDENTIFIER, n);
        if (err)
            return;
        match(COLON, n);
        if (err)
            return;
        typeRun(n);
        more_label_decl(n);
        break;
    case VERTICALBAR:
        more_constr_decl(n);
        break;
    default:
        fail(QStringLiteral("erreur dans type_def"));
        break;
    }
}

void TWIndenter::Engine::more_label_decl(int n)
{
    while (!err && la == SEMICOLON) {
        match(SEMICOLON, n);
        if (la == IDENTIFIER) {
            match(IDENTIFIER, n);
            match(COLON, n);
            if (err)
                return;
            typeRun(n);
        } else if (la == MUTABLE) {
            match(MUTABLE, n);
            match(IDENTIFIER, n);
            if (err)
                return;
            match(COLON, n);
            if (err)
                return;
            typeRun(n);
        }
    }
}

void TWIndenter::Engine::more_constr_decl(int n)
{
    while (!err && la == VERTICALBAR) {
        match(VERTICALBAR, n);
        match(IDENTIFIER, n);
        if (err)
            return;
        if (la == OF) {
            match(OF, n);
            typeRun(n);
        }
    }
}
