// Operand chains, operands and what follows an operand. For the indenter an
// expression without a top-level ";" is a flat chain: an optional prefix
// operator, an operand with its arguments one level deeper, then any number
// of infix operators each followed by an operand and its arguments.
// Precedence plays no part in the layout.

#include "indent/ocamlindenter_p.h"

#include "core/tokens.h"

using namespace Qt::StringLiterals;

namespace {

// These operators are recognised by spelling, whatever token kind they carry. The list serves both
// infix_op, which continues a chain, and is_operator_name, which match uses for the spacing inside
// parentheses, so a word added here changes both.
bool isOperatorWord(QStringView s)
{
    return s == ":="_L1 || s == "mod"_L1 || s == "land"_L1 || s == "lor"_L1 || s == "lxor"_L1
           || s == "lsl"_L1 || s == "lsr"_L1 || s == "asr"_L1;
}

} // namespace

// Tests the lookahead only. "|" is refused even as an INFIX_SYMBOL, so a chain stops in front of
// it and leaves it to the caller.
bool TWOCamlIndenter::infix_op() const
{
    if (la == INFIX_SYMBOL && lexbuf != "|"_L1)
        return true;
    return lexbuf == "*"_L1 || lexbuf == "="_L1 || lexbuf == "&"_L1 || lexbuf == "or"_L1
           || isOperatorWord(lexbuf);
}

// Takes kind and text as arguments because match asks about the token just written as well as the
// lookahead. Unlike infix_op it accepts "|" as an INFIX_SYMBOL, and it does not accept "*", "=",
// "&" or "or" by spelling alone.
bool TWOCamlIndenter::is_operator_name(int kind, QStringView text)
{
    return kind == PREFIX_SYMBOL || kind == INFIX_SYMBOL || isOperatorWord(text);
}

// Reads arguments until one fails, then goes back to the point before that one, so its partial
// output is cut off. Having no arguments is normal, hence no result. Each successful round
// consumes at least one token, which ends the loop.
void TWOCamlIndenter::argument_list(int m)
{
    for (;;) {
        const QXIndentLexerContext point = save();
        bool failed;
        if (textIs("~"_L1) || textIs("?"_L1)) {
            failed = match(la, m);
            match(LOWERCASE_IDENT, m);  // a sign without a name stays written
            // A label may stand alone: "~x" is complete here, while "~x:e" goes on to read e as
            // its operand at the same level.
            if (!failed && la == COLON)
                failed = match(COLON, m) || operandFailsAt(tokenIndex - 1) || very_simple_expr(m);
        } else {
            // tokenIndex is already one past the lookahead, so tokenIndex - 1 is the token at
            // which the operand would start.
            failed = operandFailsAt(tokenIndex - 1) || very_simple_expr(m);
        }
        if (failed) {
            restore(point);
            return;
        }
    }
}

// Returns true on failure, as match does. With n = 0, "f x + g y" gives f, "+" and g level 0 and x
// and y level 1; a level shows only where its token starts a line. On failure what was written
// stays, and undoing it is up to a caller with a save point.
bool TWOCamlIndenter::simple_expr(int n)
{
    RuleScope scope(*this);
    if (scope.refused())
        return true;
    if (infix_op())
        match(la, n);
    if (very_simple_expr(n))
        return true;
    argument_list(n + 1);
    while (infix_op()) {
        match(la, n);
        // Saved after the operator is written: if no operand follows, only the failed attempt is
        // undone, the operator stays and the chain still succeeds.
        const QXIndentLexerContext point = save();
        if (operandFailsAt(tokenIndex - 1) || very_simple_expr(n)) {
            restore(point);
            return false;
        }
        argument_list(n + 1);
    }
    return false;
}

// Marks the start token when no operand can be read from it. The mark holds for any level, since n
// affects only indentation, and it survives restore, which moves the index but leaves the tokens
// alone. This spares repeated attempts after backtracking.
bool TWOCamlIndenter::very_simple_expr(int n)
{
    const qsizetype start = tokenIndex - 1;
    const bool failed = very_simple_expr_form(n);
    // A failure after an abort comes from the exhausted budget and says nothing about this token,
    // so it is not recorded.
    if (failed && !aborted)
        tt_tokenArray[size_t(start)].operandFails = true;
    return failed;
}

bool TWOCamlIndenter::very_simple_expr_form(int n)
{
    RuleScope scope(*this);
    if (scope.refused())
        return true;
    // The sign is accepted wherever an operand may start, including in argument_list. In "a - b"
    // the "- b" is therefore read as an argument of a, one level deeper, before the loop in
    // simple_expr can see the "-".
    if (infix_op() && textIs("-"_L1))
        match(la, n);

    switch (la) {
    case LOWERCASE_IDENT:
        match(la, n);
        if (textIs("<-"_L1)) {
            match(la, n + 1);
            if (expr(n + 2))
                return true;
        }
        return end_very_simple_expr(n);

    case CAPITALIZED_IDENT:
        match(la, n);
        // Walks a path such as M.N.x: M at n, each dot and later name at n + 1. A lowercase name
        // ends the path, and anything else after a dot must be an opening parenthesis.
        while (la == DOT) {
            match(DOT, n + 1);
            if (la == CAPITALIZED_IDENT) {
                match(la, n + 1);
                continue;
            }
            if (la == LOWERCASE_IDENT) {
                match(la, n + 1);
                break;
            }
            // A local open: M.(e), or M.(op).
            if (match(LPAR, n + 1))
                return true;
            const QXIndentLexerContext point = save();
            // The operator reading is tried first, as in M.(+). For M.(x + y) it fails, and the
            // text is read again as an expression from just after the parenthesis.
            if (operator_name(n + 2)) {
                restore(point);
                if (expr(n + 2))
                    return true;
            }
            if (match(RPAR, n + 1))
                return true;
            break;
        }
        return end_very_simple_expr(n + 1);

    case INTEGER:
    case FLOAT:
    case CHAR:
    case STRING:
    case BOOLVALUE:
    case EMPTYLIST:
    case UNIT:
        match(la, n);
        return end_very_simple_expr(n);

    case LPAR:
        match(la, n);
        if (la == MODULE) {
            match(MODULE, n + 1);
            if (begin_module_expr(n + 2) || end_module_expr(n + 2))
                return true;
            if (la == COLON) {
                match(COLON, n + 2);
                if (package_type(n + 2))
                    return true;
            }
        } else {
            // An operator name in parentheses is read here too: the operator
            // is written, its missing operand fails the sequence, and the ")"
            // is left as the lookahead.
            const QXIndentLexerContext point = save();
            // The result is not checked, because the match of RPAR below decides: a sequence that
            // stopped early passes only if the closing parenthesis, or a type part before it,
            // comes next.
            expr(n + 1);
            if (la == COLON) {
                match(COLON, n + 1);
                if (begin_typexpr(n + 2) || end_poly_typexpr(n + 2)) {
                    restore(point);
                    return operator_name(n + 2);
                }
            }
            if (la == COLONSUP) {
                match(COLONSUP, n + 1);
                if (begin_typexpr(n + 2) || end_poly_typexpr(n + 2)) {
                    restore(point);
                    return operator_name(n + 2);
                }
            }
        }
        if (match(RPAR, n))
            return true;
        return end_very_simple_expr(n);

    case BACKQUOTE: {
        match(la, n);
        if (match(CAPITALIZED_IDENT, n + 1))
            return true;
        // The argument after the tag is optional, so a failed attempt is undone and the tag stands
        // alone.
        const QXIndentLexerContext point = save();
        if (expr(n + 2))
            restore(point);
        return end_very_simple_expr(n + 1);
    }

    case BEGIN:
        match(la, n);
        if (expr(n + 1) || match(END, n))
            return true;
        return end_very_simple_expr(n);

    case LBRACKET:
        return list_expr(n, RBRACKET);
    case LSTREAM:
        return stream_expr(n);
    case PARSER:
        return parser_expr(n);
    case LLIST:
        return list_expr(n, RLIST);
    case LBRACE:
        return record_expr(n);

    case PREFIX_SYMBOL:
        match(la, n);
        if (very_simple_expr(n))
            return true;
        return end_very_simple_expr(n);

    case IF:
        return if_expr(n);
    case WHILE:
        return while_expr(n);
    case FOR:
        return for_expr(n);
    case MATCH:
        return match_expr(n);
    case FUNCTION:
        return function_expr(n);
    case FUN:
        return fun_expr(n);
    case TRY:
        return try_expr(n);
    case LET:
        return let_expr(n);

    case NEW:
        match(la, n);
        if (class_path(n + 1))
            return true;
        return end_very_simple_expr(n);

    case OBJECT:
        return object_expr(n);
    case LOBJECT:
        return object_copy_expr(n);

    case ASSERT:
        match(la, n);
        if (expr(n + 1))
            return true;
        return end_very_simple_expr(n);

    default:
        // "lazy" is written like a function name; its operand is the caller's
        // next argument. Anything else starts no expression.
        if (match(LAZY, n))
            return true;
        return end_very_simple_expr(n);
    }
}

// Reads what may follow an operand, in a loop so that a.b.(i)#m is taken piece by piece. Finding
// nothing to add is success. "," and "::" are handled here too, so a tuple belongs to the operand
// before the comma: in "f x, y" at level 0, x is read at level 1, and so are the comma and y.
bool TWOCamlIndenter::end_very_simple_expr(int m)
{
    RuleScope scope(*this);
    if (scope.refused())
        return true;
    for (;;) {
        switch (la) {
        case DOT:
            match(DOT, m);
            if (la == LPAR) {
                match(LPAR, m);
                if (expr(m + 1) || match(RPAR, m))
                    return true;
            } else if (la == LBRACKET) {
                match(LBRACKET, m);
                if (expr(m + 1) || match(RBRACKET, m))
                    return true;
            } else {
                if (la == CAPITALIZED_IDENT) {
                    match(la, m);
                    // A qualified field such as r.M.x: the loop leaves after the dot that precedes
                    // the lowercase name, which the match below requires. A path ending in a
                    // capitalized name fails there.
                    while (la == DOT) {
                        match(DOT, m);
                        if (la != CAPITALIZED_IDENT)
                            break;
                        match(la, m + 1);
                    }
                }
                if (match(LOWERCASE_IDENT, m))
                    return true;
            }
            if (textIs("<-"_L1)) {
                match(la, m + 1);
                // The value is a single chain, so a following ";" is left to the caller. For a.(i)
                // <- v at level m, the arrow goes to m + 1 and v to m + 2.
                if (simple_expr(m + 2))
                    return true;
            }
            break;
        case SHARP:
            match(SHARP, m);
            if (match(LOWERCASE_IDENT, m + 1))
                return true;
            break;
        case COLONCOLON:
        case COMMA:
            match(la, m);
            // The right side reads its own commas, so "a, b, c" nests to the right and each
            // further element deepens the recursion. A comma or "::" with no operand after it
            // fails the whole operand.
            if (simple_expr(m))
                return true;
            break;
        default:
            return false;
        }
    }
}
