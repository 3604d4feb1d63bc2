// Phrases, structure items, let-bindings, expression sequences, patterns,
// function parameters and operator names. At the top level a keyword sits
// at level 0 and what it introduces at level 1; a structure item keeps
// nearly all its parts at the item's own level.

#include "indent/ocamlindenter_p.h"

#include "core/tokens.h"

using namespace Qt::StringLiterals;

// Reads one phrase and returns true when it does not fit. The first token picks the form, and a
// failure inside that form is final; only the argument of "include" gets a second reading at this
// level.
bool TWOCamlIndenter::toplevel_phrase()
{
    RuleScope scope(*this);
    if (scope.refused())
        return true;
    // Only the text's first token can be a comment here: match() writes every
    // later comment together with the token before it.
    if (la == COMMENT && match(COMMENT, 0))
        return true;

    switch (la) {
    case VAL:
        match(VAL, 0);
        if (la == LOWERCASE_IDENT) {
            match(la, 1);
        } else if (match(LPAR, 1) || operator_name(2) || match(RPAR, 1)) {
            return true;
        }
        return match(COLON, 0) || begin_typexpr(1) || end_poly_typexpr(1);

    case LET:
        match(LET, 0);
        if (la == REC)
            match(REC, 0);
        if (let_binding(1))
            return true;
        while (la == AND) {
            match(AND, 0);
            if (let_binding(1))
                return true;
        }
        // "let x = 1 in x + 1" is an expression at the top level and its body is read here. Unlike
        // the expressions of the default case it needs no ";;" to succeed.
        if (la == IN) {
            match(IN, 0);
            return expr(indent_after_in);
        }
        return false;

    case EXTERNAL:
        match(EXTERNAL, 0);
        if (la == LOWERCASE_IDENT) {
            match(la, 0);
        } else if (match(LPAR, 0) || operator_name(1) || match(RPAR, 0)) {
            return true;
        }
        if (match(COLON, 0))
            return true;
        // A type that cannot be read is no failure in itself; the test for "=" below decides.
        // definition() is stricter and fails at the type.
        if (!begin_typexpr(0))
            end_poly_typexpr(0);
        if (!textIs("="_L1))
            return true;
        match(la, 0);
        return match(STRING, 1);

    case TYPE:
        match(TYPE, 0);
        if (type_params(1) || match(LOWERCASE_IDENT, 1))
            return true;
        // A declaration counts as read once its name is: a failure in its definition is not passed
        // on, and an "and" found afterwards still starts the next one.
        type_information(1);
        while (la == AND) {
            match(AND, 0);
            if (type_params(1) || match(LOWERCASE_IDENT, 1))
                return true;
            type_information(1);
        }
        return false;

    case EXCEPTION:
        match(EXCEPTION, 0);
        match(CAPITALIZED_IDENT, 0);
        if (la == OF) {
            match(OF, 0);
            if (begin_typexpr(1) || end_poly_typexpr(1))
                return true;
            while (textIs("*"_L1)) {
                match(la, 0);
                if (begin_typexpr(1) || end_poly_typexpr(1))
                    return true;
            }
        } else if (textIs("="_L1)) {
            match(la, 0);
            if (match(CAPITALIZED_IDENT, 1))
                return true;
            // In "exception E = M.F" the path must end in a name: a dot without one fails, whereas
            // the path after "open" may stop at its dot.
            while (la == DOT) {
                if (match(DOT, 1) || match(CAPITALIZED_IDENT, 1))
                    return true;
            }
        }
        return false;

    case CLASS:
        match(CLASS, 0);
        if (la == TYPE) {
            match(TYPE, 0);
            if (classtype_def(0))
                return true;
            while (la == AND) {
                match(AND, 0);
                if (classtype_def(0))
                    return true;
            }
            return false;
        }
        if (class_binding(0))
            return true;
        while (la == AND) {
            match(AND, 0);
            if (class_binding(0))
                return true;
        }
        return false;

    case MODULE:
        // The form is chosen by the token after "module" as the grammar sees
        // it, that is after any comment, which match() writes with "module".
        match(MODULE, 0);
        if (la == TYPE) {
            match(TYPE, 0);
            if (laIsName())
                match(la, 1);
            if (textIs("="_L1)) {
                match(la, 1);
                return begin_module_type(1) || end_module_type(1);
            }
            return false;
        }
        if (la == REC) {
            match(REC, 0);
            // The flag lets one loop serve the whole group: the first module follows "rec"
            // directly, and each later one follows an "and".
            bool first = true;
            while (first || la == AND) {
                if (!first)
                    match(AND, 0);
                first = false;
                if (match(CAPITALIZED_IDENT, 1) || match(COLON, 1) || begin_module_type(1)
                    || end_module_type(1))
                    return true;
                if (textIs("="_L1)) {
                    match(la, 1);
                    if (begin_module_expr(1) || end_module_expr(1))
                        return true;
                }
            }
            return false;
        }
        if (match(CAPITALIZED_IDENT, 0))
            return true;
        while (la == LPAR) {
            if (match(LPAR, 0) || match(CAPITALIZED_IDENT, 1) || match(COLON, 1)
                || begin_module_type(1) || end_module_type(1) || match(RPAR, 0))
                return true;
        }
        if (la == COLON) {
            match(COLON, 0);
            if (begin_module_type(1) || end_module_type(1))
                return true;
        }
        if (textIs("="_L1)) {
            match(la, 1);
            return begin_module_expr(1) || end_module_expr(1);
        }
        // Without a body the phrase is complete, as in "module M : S"; definition() requires the
        // "=".
        return false;

    case OPEN:
        match(OPEN, 0);
        if (match(CAPITALIZED_IDENT, 1))
            return true;
        while (la == DOT) {
            match(DOT, 1);
            if (la != CAPITALIZED_IDENT)
                break;
            match(la, 2);
        }
        return false;

    case INCLUDE: {
        match(INCLUDE, 0);
        const QXIndentLexerContext point = save();
        // A module path also begins a module type; when "with" follows it,
        // the argument is a module type with constraints (an interface's
        // "include S with type t := t"), since no phrase begins with "with".
        if (!begin_module_expr(1) && !end_module_expr(1) && la != WITH)
            return false;
        // Goes back to just after "include", so the module type reading starts at the first token
        // of the argument and alone decides the result.
        restore(point);
        return begin_module_type(1) || end_module_type(1);
    }

    case SHARP:
        match(SHARP, 0);
        // A directive takes at most one argument, such as the string after "#use". Without one, as
        // in "#quit", the case ends with success and leaves the next token alone.
        if (laIsName())
            match(la, 1);
        if (la == STRING || la == INTEGER || la == LOWERCASE_IDENT)
            return match(la, 1);
        // In "#trace List.map" the path ends at the lowercase name. When none follows, an operator
        // in parentheses is required, so a bare module name fails.
        if (la == CAPITALIZED_IDENT) {
            match(la, 1);
            while (la == DOT) {
                match(DOT, 1);
                if (la == CAPITALIZED_IDENT)
                    match(la, 2);
            }
            if (la == LOWERCASE_IDENT)
                return match(la, 1);
            return match(LPAR, 1) || operator_name(2) || match(RPAR, 1);
        }
        return false;

    // An expression at the top level must be closed by ";;". The forms above stop before it and
    // leave a following ";;" to the caller.
    default:
        return expr(0) || match(ENDMARK, 0);
    }
}

// Reads one item of a structure; begin_module_expr hands it to module_items as the item rule. The
// forms are those of toplevel_phrase, but the levels start from n: with "struct" at level 0, "let"
// and its binding are both at 1, whereas at the top level they are at 0 and 1.
bool TWOCamlIndenter::definition(int n)
{
    RuleScope scope(*this);
    if (scope.refused())
        return true;

    switch (la) {
    case LET:
        match(LET, n);
        if (la == REC)
            match(REC, n);
        if (let_binding(n))
            return true;
        while (la == AND) {
            match(AND, n);
            if (let_binding(n))
                return true;
        }
        if (la == IN) {
            match(IN, n);
            return expr(n + indent_after_in);
        }
        return false;

    case EXTERNAL:
        match(EXTERNAL, n);
        if (la == LOWERCASE_IDENT) {
            match(la, n);
        } else if (match(LPAR, n) || operator_name(n + 1) || match(RPAR, n)) {
            return true;
        }
        match(COLON, n);
        if (begin_typexpr(n) || end_poly_typexpr(n) || !textIs("="_L1))
            return true;
        match(la, n);
        return match(STRING, n);

    case TYPE:
        match(TYPE, n);
        if (type_params(n) || match(LOWERCASE_IDENT, n))
            return true;
        type_information(n);
        while (la == AND) {
            match(AND, n);
            if (type_params(n) || match(LOWERCASE_IDENT, n))
                return true;
            type_information(n);
        }
        return false;

    case EXCEPTION:
        match(EXCEPTION, n);
        match(CAPITALIZED_IDENT, n);
        if (la == OF) {
            match(OF, n);
            if (begin_typexpr(n) || end_poly_typexpr(n))
                return true;
            while (textIs("*"_L1)) {
                match(la, n);
                if (begin_typexpr(n) || end_poly_typexpr(n))
                    return true;
            }
        } else if (textIs("="_L1)) {
            match(la, n);
            if (match(CAPITALIZED_IDENT, n))
                return true;
            while (la == DOT) {
                if (match(DOT, n) || match(CAPITALIZED_IDENT, n))
                    return true;
            }
        }
        return false;

    case CLASS:
        match(CLASS, n);
        if (la == TYPE) {
            match(TYPE, n);
            if (classtype_def(n))
                return true;
            while (la == AND) {
                match(AND, n);
                if (classtype_def(n))
                    return true;
            }
            return false;
        }
        if (class_binding(n))
            return true;
        while (la == AND) {
            match(AND, n);
            if (class_binding(n))
                return true;
        }
        return false;

    case MODULE:
        match(MODULE, n);
        if (la == TYPE) {
            match(TYPE, n);
            if (laIsName())
                match(la, n);
            // A structure must give a module type its definition: the abstract "module type S",
            // which specification() and toplevel_phrase() accept, fails here.
            if (!textIs("="_L1))
                return true;
            match(la, n);
            return begin_module_type(n) || end_module_type(n);
        }
        if (la == REC) {
            match(REC, n);
            // The first module of the group must be right in every part up to its "=", while the
            // later ones are held only to the name, the colon and the "=" before their bodies.
            if (match(CAPITALIZED_IDENT, n) || match(COLON, n) || begin_module_type(n)
                || end_module_type(n) || !textIs("="_L1))
                return true;
            match(la, n);
            if (begin_module_expr(n) || end_module_expr(n))
                return true;
            while (la == AND) {
                match(AND, n);
                if (match(CAPITALIZED_IDENT, n) || match(COLON, n))
                    return true;
                // A malformed module type here goes on to the "=".
                begin_module_type(n);
                end_module_type(n);
                if (!textIs("="_L1))
                    return true;
                match(la, n);
                if (begin_module_expr(n) || end_module_expr(n))
                    return true;
            }
            return false;
        }
        if (match(CAPITALIZED_IDENT, n))
            return true;
        while (la == LPAR) {
            if (match(LPAR, n) || match(CAPITALIZED_IDENT, n) || match(COLON, n)
                || begin_module_type(n) || end_module_type(n) || match(RPAR, n))
                return true;
        }
        if (la == COLON) {
            match(COLON, n);
            if (begin_module_type(n) || end_module_type(n))
                return true;
        }
        if (!textIs("="_L1))
            return true;
        match(la, n);
        return begin_module_expr(n) || end_module_expr(n);

    case OPEN:
        match(OPEN, n);
        if (match(CAPITALIZED_IDENT, n))
            return true;
        while (la == DOT) {
            match(DOT, n);
            if (la == CAPITALIZED_IDENT)
                match(la, n + 1);
        }
        return false;

    case INCLUDE:
        match(INCLUDE, n);
        // Only a module expression is read here, with no second try as a module type, so a "with"
        // after it stays unread and fails as the start of the next item.
        return begin_module_expr(n) || end_module_expr(n);

    default:
        // Nothing else starts an item, so the item loop of a structure always
        // either consumes a token or fails.
        return true;
    }
}

bool TWOCamlIndenter::let_binding(int n)
{
    RuleScope scope(*this);
    if (scope.refused())
        return true;
    if (la == MODULE) {
        match(MODULE, n);
        // A module binding has no other reading: once "module" is taken, a failure is returned at
        // once and catch1 is not tried.
        if (match(CAPITALIZED_IDENT, n + 1) || !textIs("="_L1))
            return true;
        match(la, n);
        return begin_module_expr(n + 1) || end_module_expr(n + 1);
    }
    const QXIndentLexerContext point = save();
    // Succeeds only when the whole left side is one pattern, as in "(a, b) = e". In "f x = e" the
    // pattern takes "f" and the next token is "x", not "=", so the binding goes to catch1 with the
    // point before "f".
    if (!pattern(n) && textIs("="_L1) && !match(la, n) && !expr(n))
        return false;
    return catch1(n, point);
}

bool TWOCamlIndenter::expr(int n)
{
    RuleScope scope(*this);
    if (scope.refused())
        return true;
    // The first element must be there, so an empty sequence fails; only an element after a ";" may
    // be missing.
    if (simple_expr(n))
        return true;
    while (la == SEMICOLON) {
        match(SEMICOLON, n);
        // Taken after the ";" has been matched, so the rewind undoes only the failed attempt. An
        // error inside a later element is not reported here either: the sequence ends before it
        // with success, and the caller meets the unread tokens when it matches what it expects
        // next.
        const QXIndentLexerContext point = save();
        if (simple_expr(n)) {
            // A ";" with nothing after it (before "end", "done", ")" and the
            // like) stays written and ends the sequence.
            restore(point);
            break;
        }
    }
    return false;
}

bool TWOCamlIndenter::pattern(int n)
{
    RuleScope scope(*this);
    if (scope.refused())
        return true;
    if (textIs("|"_L1))
        match(la, n);
    // Takes the alternatives of "A | B" at one level. A caller with its own use for a bar sees
    // only those left after a complete pattern, so in "A | B -> e | C -> f" only the bar after "e"
    // reaches the case loop of pattern_matching.
    for (;;) {
        if (begin_simple_pattern(n) || end_simple_pattern(n))
            return true;
        if (!textIs("|"_L1))
            return false;
        match(la, n);
    }
}

bool TWOCamlIndenter::operator_name(int n)
{
    RuleScope scope(*this);
    if (scope.refused())
        return true;
    if (is_operator_name(la, lexbuf))
        return match(la, n);
    // Nothing is read on this path, which lets begin_simple_pattern ignore the result and go on to
    // its ")".
    return true;
}

bool TWOCamlIndenter::parameter(int n)
{
    RuleScope scope(*this);
    if (scope.refused())
        return true;

    // Once the "~" is read this form reports success whatever follows, and the results of its
    // parts are dropped. Tokens that do not fit stay in place for the caller, such as the loop of
    // fun_expr, which tries them as the next parameter.
    if (textIs("~"_L1)) {
        match(la, n);
        if (la == LPAR) {
            // Everything after the parenthesis is taken as it comes.
            match(LPAR, n);
            match(LOWERCASE_IDENT, n + 1);
            if (la == COLON) {
                match(COLON, n);
                if (!begin_typexpr(n + 2))
                    end_poly_typexpr(n + 2);
            }
            match(RPAR, n);
            return false;
        }
        match(LOWERCASE_IDENT, n);
        if (la == COLON) {
            match(COLON, n);
            pattern(n + 1);
        }
        return false;
    }

    // Unlike the "~" form, this one passes on failures inside the parentheses. It covers "?x",
    // "?(x : t = e)", "?x:p" and "?x:(p : t = e)"; with n = 1 the parentheses are at 1, the name
    // or pattern in them at 2 and its type at 3.
    if (textIs("?"_L1)) {
        match(la, n);
        if (la == LPAR) {
            match(LPAR, n);
            match(LOWERCASE_IDENT, n + 1);
            if (la == COLON) {
                match(COLON, n + 1);
                if (begin_typexpr(n + 2) || end_poly_typexpr(n + 2))
                    return true;
            }
            if (textIs("="_L1)) {
                match(la, n + 1);
                if (expr(n + 1))
                    return true;
            }
            return match(RPAR, n);
        }
        match(LOWERCASE_IDENT, n);
        if (la != COLON)
            return false;
        match(COLON, n);
        if (la != LPAR)
            return pattern(n + 1);
        match(LPAR, n);
        if (pattern(n + 1))
            return true;
        if (la == COLON) {
            match(COLON, n + 1);
            if (begin_typexpr(n + 2) || end_poly_typexpr(n + 2))
                return true;
        }
        // The "=" is left to the sequence, which takes it as a leading
        // operator before the default value.
        if (textIs("="_L1) && expr(n + 1))
            return true;
        return match(RPAR, n);
    }

    // A locally abstract type, "(type t)", else a pattern.
    const QXIndentLexerContext point = save();
    // The chain gives up at the first token that does not fit. For "(x, y)" it takes the "(" and
    // stops at "x"; the rewind then lets pattern() read the parenthesis again from the start.
    if (!match(LPAR, n) && !match(TYPE, n + 1) && !match(LOWERCASE_IDENT, n + 2)
        && !match(RPAR, n))
        return false;
    restore(point);
    return pattern(n);
}
