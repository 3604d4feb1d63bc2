// The alternatives tried after a save point: the later forms of a let
// binding, a class type, a ":=" module constraint and the field list of a
// record expression. Each first puts back the state of its save point.

#include "indent/ocamlindenter_p.h"

#include "core/tokens.h"

using namespace Qt::StringLiterals;

// A binding that starts with a value name and a type annotation.
bool TWOCamlIndenter::catch1(int n, QXIndentLexerContext context)
{
    RuleScope scope(*this);
    if (scope.refused())
        return true;
    restore(context);
    // The name; a failure here is no error, parsing goes on where it stopped.
    if (la == LOWERCASE_IDENT) {
        match(la, n);
    } else if (!match(LPAR, n) && !operator_name(n + 1)) {
        match(RPAR, n);
    }
    const QXIndentLexerContext afterName = save();
    if (match(COLON, n))
        return catch2(n, afterName);
    if (la == TYPE) {
        // Locally abstract types: "type a b. t".
        match(TYPE, n);
        while (laIsName()) {
            if (la == CAPITALIZED_IDENT) {
                if (extended_module_path(n + 1))
                    return catch2(n, afterName);
                if (la == DOT) {
                    match(DOT, n + 1);
                    if (match(LOWERCASE_IDENT, n + 2))
                        return catch2(n, afterName);
                } else if (match(LOWERCASE_IDENT, n + 1)) {
                    return catch2(n, afterName);
                }
            } else {
                match(la, n + 1);
            }
        }
        if (match(DOT, n + 1) || begin_typexpr(n + 1) || end_poly_typexpr(n + 1)
            || !textIs("="_L1))
            return catch2(n, afterName);
        match(la, n);
        if (expr(n + 1))
            return catch2(n, afterName);
        return false;
    }
    if (begin_poly_typexpr(n + 1) || end_poly_typexpr(n + 1) || !textIs("="_L1))
        return catch2(n, afterName);
    match(la, n);
    if (expr(n))
        return catch2(n, afterName);
    return false;
}

// A binding of a function: the name, parameters, an optional result type.
bool TWOCamlIndenter::catch2(int n, QXIndentLexerContext context)
{
    RuleScope scope(*this);
    if (scope.refused())
        return true;
    restore(context);
    while (la != COLON && !textIs("="_L1) && la != 0) {
        if (parameter(n))
            return true;
    }
    if (la == COLON) {
        match(COLON, n);
        if (begin_typexpr(n) || end_poly_typexpr(n))
            return true;
    }
    if (!textIs("="_L1))
        return true;
    match(la, n);
    return expr(n);
}

// A class type: a type expression, else a class body type, which must then
// be followed by ")", "and", "end" or "=".
bool TWOCamlIndenter::catch4(int n, QXIndentLexerContext context)
{
    RuleScope scope(*this);
    if (scope.refused())
        return true;
    restore(context);
    if (!begin_typexpr(n) && !end_poly_typexpr(n))
        return false;
    restore(context);
    if (class_body_type(n))
        return true;
    return !(la == RPAR || la == AND || la == END || textIs("="_L1));
}

// A destructive substitution: "type t := ..." or "module M := ...".
bool TWOCamlIndenter::catch5(int k, QXIndentLexerContext context)
{
    RuleScope scope(*this);
    if (scope.refused())
        return true;
    restore(context);
    if (la == TYPE) {
        match(TYPE, k);
        if (la == QUOTE && type_parameters(k + 1))
            return true;
        if (match(LOWERCASE_IDENT, k + 1) || !textIs(":="_L1))
            return true;
        match(la, k + 1);
        if (la == QUOTE && type_parameters(k + 2))
            return true;
        if (la == CAPITALIZED_IDENT) {
            if (extended_module_path(k + 2))
                return true;
            if (la == DOT) {
                match(DOT, k + 2);
                return match(LOWERCASE_IDENT, k + 3);
            }
            return match(LOWERCASE_IDENT, k + 2);
        }
        if (la == LOWERCASE_IDENT)
            return match(la, k + 2);
        return false;
    }
    if (match(MODULE, k) || match(CAPITALIZED_IDENT, k + 1) || !textIs(":="_L1))
        return true;
    match(la, k + 1);
    return extended_module_path(k + 2);
}

// The fields of a record expression, from just after its "{". The closing
// brace is left to the caller.
bool TWOCamlIndenter::catch9(int n, QXIndentLexerContext context)
{
    RuleScope scope(*this);
    if (scope.refused())
        return true;
    restore(context);
    if (class_path(n))
        return true;
    if (textIs("="_L1)) {
        match(la, n);
        if (simple_expr(n + 1))
            return true;
    }
    while (la == SEMICOLON) {
        match(SEMICOLON, n);
        if (la == RBRACE)
            break;
        if (la == CAPITALIZED_IDENT) {
            match(la, n);
            while (la == DOT) {
                match(DOT, n);
                if (la == CAPITALIZED_IDENT)
                    match(la, n + 1);
            }
        }
        if (match(LOWERCASE_IDENT, n))
            return true;
        if (textIs("="_L1)) {
            match(la, n);
            if (simple_expr(n + 1))
                return true;
        }
    }
    return false;
}
