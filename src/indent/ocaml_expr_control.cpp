// The operand forms led by if, while, for, match, try, function, fun,
// parser and let: where then, else, do, done, with and in go and how deep
// the bodies are.

#include "indent/ocamlindenter_p.h"

#include "core/tokens.h"

using namespace Qt::StringLiterals;

// Like every rule here it returns true on failure, so a chain of || reads the parts in order and
// stops at the first one that does not fit. With n = 2, "if", "then" and "else" go to level 2 and
// the condition and a plain branch to level 3.
bool TWOCamlIndenter::if_expr(int n)
{
    match(la, n);
    if (expr(n + 1) || match(THEN, n))
        return true;
    // Branches are single chains; one that opens with "begin" or "(" stays at
    // the level of "if" so that its closer lines up with it, and "else if"
    // never drifts right.
    if (simple_expr(la == BEGIN || la == LPAR ? n : n + 1))
        return true;
    if (la != ELSE)
        return end_very_simple_expr(n);
    match(ELSE, n);
    if (simple_expr(la == IF || la == BEGIN || la == LPAR ? n : n + 1))
        return true;
    return end_very_simple_expr(n);
}

bool TWOCamlIndenter::while_expr(int n)
{
    match(la, n);
    if (expr(n + 1) || match(DO, n) || expr(n + 1) || match(DONE, n))
        return true;
    return end_very_simple_expr(n);
}

bool TWOCamlIndenter::for_expr(int n)
{
    match(la, n);
    // A missing name is not reported at once; anything else that stands before the "=" fails the
    // test that follows.
    if (laIsName())
        match(la, n + 1);
    if (!textIs("="_L1))
        return true;
    match(la, n + 1);
    // With n = 0, "for i = 1 to 9 do f i done" puts "i" and "=" at level 1, the 1 at level 2,
    // "to", "do" and "done" at level 0, and the 9 and the body at level 1.
    if (expr(n + 2))
        return true;
    if (la == TO)
        match(TO, n);
    else if (match(DOWNTO, n))
        return true;
    if (expr(n + 1) || match(DO, n) || expr(n + 1) || match(DONE, n))
        return true;
    return end_very_simple_expr(n);
}

bool TWOCamlIndenter::match_expr(int n)
{
    match(la, n);
    if (expr(n + 1) || match(WITH, n))
        return true;
    if (la == PARSER) {
        match(PARSER, n + 1);
        // A pattern may stand before the cases; it is looked for only when neither a stream
        // pattern nor a bar starts here.
        if (la != LSTREAM && !textIs("|"_L1) && pattern(n + 1))
            return true;
        if (stream_matching(n + 1 + indent_filter))
            return true;
        return end_very_simple_expr(n);
    }
    if (pattern_matching(n))
        return true;
    return end_very_simple_expr(n);
}

bool TWOCamlIndenter::try_expr(int n)
{
    match(la, n);
    if (expr(n + 1) || match(WITH, n) || pattern_matching(n))
        return true;
    return end_very_simple_expr(n);
}

bool TWOCamlIndenter::function_expr(int n)
{
    match(la, n);
    if (pattern_matching(n))
        return true;
    return end_very_simple_expr(n);
}

bool TWOCamlIndenter::fun_expr(int n)
{
    const int m = n + indent_filter;
    match(la, n);
    if (parameter(m))
        return true;
    // The test for 0, the end of the text, ends the loop on an unfinished "fun x", which then
    // fails at the missing arrow.
    while (la != WHEN && la != RIGHTARROW && la != 0) {
        if (parameter(m))
            return true;
    }
    if (la == WHEN) {
        match(WHEN, m);
        if (expr(m + 1))
            return true;
    }
    if (match(RIGHTARROW, m + 1) || expr(m + 2))
        return true;
    return end_very_simple_expr(n);
}

bool TWOCamlIndenter::parser_expr(int n)
{
    match(la, n);
    if (la != LSTREAM && !textIs("|"_L1) && pattern(n + 1))
        return true;
    if (stream_matching(n + indent_filter))
        return true;
    return end_very_simple_expr(n);
}

bool TWOCamlIndenter::let_expr(int n)
{
    match(la, n);
    if (la == OPEN) {
        match(OPEN, n);
        if (match(CAPITALIZED_IDENT, n + 1))
            return true;
        while (la == DOT) {
            match(DOT, n + 1);
            if (la != CAPITALIZED_IDENT)
                break;
            match(la, n + 2);
        }
    } else {
        if (la == REC)
            match(REC, n);
        if (let_binding(n + 1))
            return true;
        while (la == AND) {
            match(AND, n);
            if (let_binding(n + 1))
                return true;
        }
    }
    // The body is read with expr, so "let x = a in b; c" takes in the whole of "b; c", whereas a
    // branch of "if" is read with simple_expr and leaves the ";" to the enclosing sequence.
    if (match(IN, n) || expr(n + indent_after_in))
        return true;
    return end_very_simple_expr(n);
}
