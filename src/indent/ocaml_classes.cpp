// Class definitions, class types, class expressions and object fields.
#include "indent/ocamlindenter_p.h"

#include "core/tokens.h"

using namespace Qt::StringLiterals;

// "virtual" and "[ 'a, ... ]" before the name of a class or class type.
bool TWOCamlIndenter::class_head(int n)
{
    // The rules return true when they fail and false when they have read their part, so a chain of
    // "||" stops at the first failure. Both parts are optional here: with neither present, nothing
    // is consumed and the head succeeds.
    if (la == VIRTUAL && match(VIRTUAL, n))
        return true;
    if (la == LBRACKET)
        return match(LBRACKET, n) || type_parameters(n + 1) || match(RBRACKET, n);
    return false;
}

// In "point x = base x" read with n = 0, the name and "=" are read at level 0, the parameter and
// the class after "=" at 1, and that class's own arguments at 2.
bool TWOCamlIndenter::class_binding(int n)
{
    RuleScope scope(*this);
    if (scope.refused())
        return true;
    if (class_head(n) || match(LOWERCASE_IDENT, n))
        return true;
    if (!textIs("="_L1)) {
        // The test for 0 ends the loop when the text runs out; the missing "=" then makes the
        // binding fail.
        while (la != COLON && la != 0 && !textIs("="_L1)) {
            if (parameter(n + 1))
                return true;
        }
        if (la == COLON && (match(COLON, n) || class_type(n + 1)))
            return true;
        if (!textIs("="_L1))
            return true;
    }
    if (match(la, n) || begin_class_expr(n + 1))
        return true;
    // Neither word can begin an argument, so the trial reading is skipped. The result is ignored
    // because arguments puts back what it could not read.
    if (la != AND && la != END)
        arguments(n + 2);
    return false;
}

bool TWOCamlIndenter::classtype_def(int n)
{
    RuleScope scope(*this);
    if (scope.refused())
        return true;
    if (class_head(n) || match(LOWERCASE_IDENT, n))
        return true;
    if (!textIs("="_L1))
        return true;
    return match(la, n) || class_body_type(n + 1);
}

// Tries the labelled form first, as in "x : t". For a plain "int" the name matches but the colon
// does not, so catch4 goes back to point and reads the text afresh as a type expression or, if
// that fails, as a class body type.
bool TWOCamlIndenter::class_type(int n)
{
    RuleScope scope(*this);
    if (scope.refused())
        return true;
    const QXIndentLexerContext point = save();
    if (textIs("?"_L1))
        match(la, n);
    if (match(LOWERCASE_IDENT, n) || match(COLON, n) || begin_typexpr(n + 1)
        || end_poly_typexpr(n + 1))
        return catch4(n, point);
    return false;
}

bool TWOCamlIndenter::class_body_type(int n)
{
    RuleScope scope(*this);
    if (scope.refused())
        return true;
    if (la == OBJECT) {
        if (match(OBJECT, n))
            return true;
        if (la == LPAR && (match(LPAR, n) || typexpr(n + 1) || match(RPAR, n)))
            return true;
        // Stops at the first token that begins no field, which must then be "end".
        while (la == INHERIT || la == VAL || la == METHOD || la == CONSTRAINT) {
            if (object_field_specification(n))
                return true;
        }
        return match(END, n);
    }
    if (la == LBRACKET) {
        // The first type argument stays at the bracket's level.
        if (match(LBRACKET, n) || typexpr(n))
            return true;
        while (la == COMMA) {
            if (match(COMMA, n) || typexpr(n + 1))
                return true;
        }
        return match(RBRACKET, n) || class_path(n + 1);
    }
    return class_path(n + 1);
}

// One field specification of an object signature whose "object" is at n.
// Each modifier after "val" or "method" pushes what follows one level deeper.
bool TWOCamlIndenter::object_field_specification(int n)
{
    switch (la) {
    case INHERIT:
        return match(INHERIT, n + 1) || class_type(n + 2);
    case VAL: {
        // c is the level for the next word. With n = 0, "val mutable virtual x : int" puts "val"
        // at 1, "mutable" at 2, "virtual" at 3 and the name, colon and type at 4; without
        // modifiers these last three stand at 2.
        int c = n + 2;
        if (match(VAL, n + 1))
            return true;
        if (la == MUTABLE) {
            if (match(MUTABLE, c))
                return true;
            c = n + 3;
        }
        if (la == VIRTUAL) {
            if (match(VIRTUAL, c))
                return true;
            ++c;
        }
        return match(LOWERCASE_IDENT, c) || match(COLON, c) || typexpr(c);
    }
    case METHOD: {
        int c = n + 2;
        if (match(METHOD, n + 1))
            return true;
        if (la == PRIVATE) {
            if (match(PRIVATE, c))
                return true;
            c = n + 3;
        }
        if (la == VIRTUAL) {
            if (match(VIRTUAL, c))
                return true;
            ++c;
        }
        return match(LOWERCASE_IDENT, c) || match(COLON, c) || poly_typexpr(c + 1);
    }
    default:
        return match(CONSTRAINT, n + 1) || typexpr(n + 2) || !textIs("="_L1)
               || match(la, n + 2) || typexpr(n + 3);
    }
}

// With n = 0, "M.N.c" has M, both dots and c at level 0 and only N at 1. A path must end in a
// lowercase name, so "M.N" alone fails.
bool TWOCamlIndenter::class_path(int n)
{
    RuleScope scope(*this);
    if (scope.refused())
        return true;
    if (la == CAPITALIZED_IDENT) {
        if (match(CAPITALIZED_IDENT, n))
            return true;
        if (la == DOT) {
            if (match(DOT, n))
                return true;
            while (la == CAPITALIZED_IDENT) {
                if (match(CAPITALIZED_IDENT, n + 1))
                    return true;
                if (la != DOT)
                    break;
                if (match(DOT, n))
                    return true;
            }
        }
    }
    return match(LOWERCASE_IDENT, n);
}

// Reads as many arguments as there are. The end is found by trying one more: its failure puts back
// the state from before that attempt and counts as success, so a true result comes only from a
// refused scope.
bool TWOCamlIndenter::arguments(int n)
{
    RuleScope scope(*this);
    if (scope.refused())
        return true;
    for (;;) {
        const QXIndentLexerContext point = save();
        bool failed;
        if (textIs("~"_L1) || textIs("?"_L1)) {
            match(la, n);
            match(LOWERCASE_IDENT, n);  // the label name is not checked
            // A label without a colon, as in "~x", is a whole argument; only after a colon must an
            // expression follow.
            failed = la == COLON && (match(COLON, n) || very_simple_expr(n));
        } else {
            failed = very_simple_expr(n);
        }
        if (failed) {
            restore(point);
            return false;
        }
    }
}

bool TWOCamlIndenter::class_expr(int n)
{
    RuleScope scope(*this);
    if (scope.refused())
        return true;
    if (begin_class_expr(n))
        return true;
    if (la != AND && la != END)
        arguments(n + 1);
    return false;
}

bool TWOCamlIndenter::begin_class_expr(int n)
{
    RuleScope scope(*this);
    if (scope.refused())
        return true;
    switch (la) {
    case OBJECT:
        if (match(OBJECT, n))
            return true;
        if (la == LPAR) {
            if (match(LPAR, n) || pattern(n + 1))
                return true;
            if (la == COLON && (match(COLON, n) || typexpr(n + 2)))
                return true;
            if (match(RPAR, n))
                return true;
        }
        // class_field takes the level of the field's own first word, hence n + 1 here, where
        // class_body_type passes n; in both, the fields stand one level inside "object".
        while (la == INHERIT || la == VAL || la == METHOD || la == CONSTRAINT
               || la == INITIALIZER) {
            if (class_field(n + 1))
                return true;
        }
        return match(END, n);
    case LET:
        if (match(LET, n) || (la == REC && match(REC, n)))
            return true;
        let_binding(n);  // a malformed first binding goes on at "and" or "in"
        while (la == AND) {
            if (match(AND, n) || let_binding(n + 1))
                return true;
        }
        return match(IN, n) || class_expr(n + indent_after_in);
    case FUN:
        if (match(FUN, n))
            return true;
        // At least one parameter must stand before the arrow; at the end of the text the loop
        // stops and the arrow's match fails.
        do {
            if (parameter(n + 1))
                return true;
        } while (la != RIGHTARROW && la != 0);
        return match(RIGHTARROW, n + 1) || class_expr(n + 2);
    case LPAR:
        if (match(LPAR, n))
            return true;
        class_expr(n + 1);  // not checked: the colon and ")" decide
        if (la == COLON && (match(COLON, n + 1) || class_type(n + 2)))
            return true;
        match(RPAR, n);  // a missing ")" is no error
        return false;
    case LBRACKET:
        if (match(LBRACKET, n) || typexpr(n + 1))
            return true;
        while (la == COMMA) {
            if (match(COMMA, n + 1) || typexpr(n + 1))
                return true;
        }
        return match(RBRACKET, n) || class_path(n);
    case CAPITALIZED_IDENT:
        if (match(CAPITALIZED_IDENT, n))
            return true;
        if (la != DOT)
            return false;
        if (match(DOT, n + 1))
            return true;
        while (la == CAPITALIZED_IDENT) {
            if (match(CAPITALIZED_IDENT, n + 1))
                return true;
            if (la != DOT)
                return false;
            if (match(DOT, n + 1))
                return true;
        }
        return match(LOWERCASE_IDENT, n + 1);
    default:
        return match(LOWERCASE_IDENT, n);
    }
}

bool TWOCamlIndenter::class_field(int n)
{
    RuleScope scope(*this);
    if (scope.refused())
        return true;
    switch (la) {
    case INHERIT:
        if (match(INHERIT, n))
            return true;
        class_expr(n + 1);  // not checked: "as" or the next field decides
        if (la != AS)
            return false;
        if (match(AS, n))
            return true;
        if (la == LOWERCASE_IDENT)
            return match(LOWERCASE_IDENT, n + 1);
        return match(LPAR, n + 1) || operator_name(n + 2) || match(RPAR, n + 1);
    case VAL: {
        if (match(VAL, n))
            return true;
        // v is the level of the name and of the "=" after it. In "val mutable x = 1" with n = 1,
        // "val" is at 1, "mutable" at 2, the name and "=" at 3 and the expression at 4.
        int v = n + 1;
        if (la == MUTABLE) {
            if (match(MUTABLE, n + 1))
                return true;
            v = n + 2;
        }
        // A virtual value has a type and no body, so the rule ends with the type; the other form
        // must have its "=".
        if (la == VIRTUAL)
            return match(VIRTUAL, v) || match(LOWERCASE_IDENT, v + 1) || match(COLON, v + 1)
                   || typexpr(v + 2);
        if (match(LOWERCASE_IDENT, v))
            return true;
        if (la == COLON && (match(COLON, v) || typexpr(v + 1)))
            return true;
        return !textIs("="_L1) || match(la, v) || expr(v + 1);
    }
    case METHOD: {
        if (match(METHOD, n))
            return true;
        int v = n + 1;
        if (la == PRIVATE) {
            if (match(PRIVATE, n + 1))
                return true;
            v = n + 2;
        }
        if (la == VIRTUAL)
            return match(VIRTUAL, v) || match(LOWERCASE_IDENT, v + 1) || match(COLON, v + 1)
                   || poly_typexpr(v + 2);
        if (match(LOWERCASE_IDENT, v))
            return true;
        // With n = 1, "method add x : int = e" has the name, colon and "=" at level 2, and the
        // parameter, type and body at 3. When a colon or "=" directly follows the name, the loop
        // does not run at all.
        while (la != COLON && la != 0 && !textIs("="_L1)) {
            if (parameter(v + 1))
                return true;
        }
        if (la == COLON && (match(COLON, v) || poly_typexpr(v + 1)))
            return true;
        return !textIs("="_L1) || match(la, v) || expr(v + 1);
    }
    case CONSTRAINT:
        if (match(CONSTRAINT, n) || typexpr(n))
            return true;
        // A constraint without "=" ends here without error, while object_field_specification
        // insists on it.
        if (!textIs("="_L1))
            return false;
        return match(la, n) || typexpr(n);
    default:
        return match(INITIALIZER, n) || expr(n + 1);
    }
}

