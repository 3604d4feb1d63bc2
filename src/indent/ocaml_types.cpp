// Type expressions, type parameters and the bodies of type definitions.
#include "indent/ocamlindenter_p.h"

#include "core/tokens.h"

using namespace Qt::StringLiterals;

// Parses OCaml type expressions, type parameter lists and the bodies of type definitions, writing
// each recognised token through match() at the level its rule computes. A type is read in two
// steps: a leading part chosen by the lookahead, then a loop that takes suffixes such as arrows,
// products and constructor names. Rules are chained with ||, so the first true (an error) stops
// the chain with the output as it stands. Only the right side of an arrow and the body of a
// definition take a save point and try again. Type definitions build on the same type rules, which
// recurse at deeper levels for nested parts.
bool TWOCamlIndenter::typexpr(int n)
{
    return begin_typexpr(n) || end_poly_typexpr(n);
}

bool TWOCamlIndenter::poly_typexpr(int n)
{
    return begin_poly_typexpr(n) || end_poly_typexpr(n);
}

bool TWOCamlIndenter::begin_typexpr(int n)
{
    RuleScope scope(*this);
    if (scope.refused())
        return true;
    return leading_typexpr(n, false);
}

bool TWOCamlIndenter::begin_poly_typexpr(int n)
{
    RuleScope scope(*this);
    if (scope.refused())
        return true;
    return leading_typexpr(n, true);
}

// The two leading-part rules differ only in their type variables (a
// polymorphic type may quantify several before a dot) and in the package
// type, which only a plain type expression allows.
bool TWOCamlIndenter::leading_typexpr(int n, bool poly)
{
    if (la == QUOTE) {
        // One pass reads one variable, the quote at n and its name at n + 1; a quote without a
        // name after it is accepted. Only a polymorphic type goes round again, so "'a 'b." is read
        // here as one list before the dot.
        do {
            if (match(QUOTE, n))
                return true;
            if (laIsName() && match(la, n + 1))
                return true;
        } while (poly && la == QUOTE);
        if (poly && la == DOT)
            return match(DOT, n) || typexpr(n + 1);
        return false;
    }
    if (textIs("_"_L1))
        return match(la, n);
    // A lowercase name is either a whole type or an argument label, and only the colon after it
    // tells which. In "x:int -> int" the name and colon stand at n, and the typexpr call at n + 1
    // takes the arrow and its result too.
    if (la == LOWERCASE_IDENT) {
        if (match(LOWERCASE_IDENT, n))
            return true;
        if (la == COLON)
            return match(COLON, n) || typexpr(n + 1);
        return false;
    }
    if (textIs("?"_L1))
        return match(la, n) || match(LOWERCASE_IDENT, n) || match(COLON, n) || typexpr(n + 1);
    // The path rule stops after the last dot, so for "List.t" it writes "List" at n and the dot at
    // n + 1 and leaves "t" to the match here.
    if (la == CAPITALIZED_IDENT)
        return extended_module_path(n) || match(LOWERCASE_IDENT, n + 1);
    if (la == LPAR)
        return parenthesised_type(n, poly);
    if (la == LBRACKET || la == LBRACKETSUP)
        return exact_or_open_variant(n);
    if (la == LSTREAM)
        return closed_variant(n);
    if (textIs("<"_L1))
        return object_type(n);
    if (la == SHARP)
        return match(SHARP, n) || class_path(n + 1);
    // No type can begin with this token, which makes it an error. type_information relies on this
    // to give up on a "{" and read the body as a record instead.
    return true;
}

bool TWOCamlIndenter::parenthesised_type(int n, bool poly)
{
    if (match(LPAR, n))
        return true;
    if (!poly && la == MODULE)
        return match(MODULE, n + 1) || package_type(n + 1) || match(RPAR, n);
    if (typexpr(n + 1))
        return true;
    // Commas make this an argument list such as "(int, string) Hashtbl.t", whose constructor is
    // read by the switch below. A group without commas takes the same path, and its suffix is
    // optional.
    while (la == COMMA) {
        if (match(COMMA, n + 1) || typexpr(n + 1))
            return true;
    }
    if (match(RPAR, n))
        return true;
    switch (la) {
    case SHARP:
        return match(SHARP, n) || class_path(n + 1);
    case CAPITALIZED_IDENT:
        return extended_module_path(n) || match(LOWERCASE_IDENT, n);
    case LOWERCASE_IDENT:
        return match(LOWERCASE_IDENT, n);
    default:
        return false;
    }
}

// "[" or "[>": tags (or inherited types) separated by "|", no "&".
bool TWOCamlIndenter::exact_or_open_variant(int n)
{
    // An entry without a backquote is an inherited type and goes to typexpr as a whole. For a tag,
    // the backquote stands at m, its name and "of" at m + 1, and the argument type at m + 2.
    auto tag = [this](int m) {
        if (la != BACKQUOTE)
            return typexpr(m);
        if (match(BACKQUOTE, m) || match(CAPITALIZED_IDENT, m + 1))
            return true;
        if (la == OF)
            return match(OF, m + 1) || typexpr(m + 2);
        return false;
    };
    if (match(la, n))
        return true;
    // The first bar is optional: without one the test is false and parsing goes on, so the
    // condition holds only when match() fails. Bars stand at n + 1 and tags at n + 2, between
    // brackets at n.
    if (textIs("|"_L1) && match(la, n + 1))
        return true;
    if (tag(n + 2))
        return true;
    while (textIs("|"_L1)) {
        if (match(la, n + 1) || tag(n + 2))
            return true;
    }
    return match(RBRACKET, n);
}

// "[<": full tag specifications, then an optional ">" list of present tags.
bool TWOCamlIndenter::closed_variant(int n)
{
    if (match(LSTREAM, n))
        return true;
    if (textIs("|"_L1) && match(la, n + 1))
        return true;
    if (tag_spec_full(n + 2))
        return true;
    while (textIs("|"_L1)) {
        if (match(la, n + 1) || tag_spec_full(n + 2))
            return true;
    }
    if (textIs(">"_L1)) {
        // After ">" at least one tag is required. Further tags follow directly, with no bar
        // between them, so the loop below is driven by the backquote alone.
        if (match(la, n + 1) || match(BACKQUOTE, n + 1) || match(CAPITALIZED_IDENT, n + 2))
            return true;
        while (la == BACKQUOTE) {
            if (match(BACKQUOTE, n + 1) || match(CAPITALIZED_IDENT, n + 2))
                return true;
        }
    }
    return match(RBRACKET, n);
}

bool TWOCamlIndenter::object_type(int n)
{
    auto methodType = [this](int m) {
        return match(LOWERCASE_IDENT, m) || match(COLON, m) || poly_typexpr(m + 1);
    };
    if (match(la, n))
        return true;
    if (la == LOWERCASE_IDENT) {
        if (methodType(n + 1))
            return true;
        while (la == SEMICOLON) {
            if (match(SEMICOLON, n + 1))
                return true;
            if (la == LOWERCASE_IDENT) {
                if (methodType(n + 1))
                    return true;
            } else if (textIs(".."_L1)) {
                if (match(la, n + 1))
                    return true;
            } else {
                // A semicolon must be followed by another method or by "..", so "< m : int; >" is
                // an error.
                return true;
            }
        }
    } else if (textIs(".."_L1) && match(la, n + 1)) {
        return true;
    }
    // match(la, n) would accept whatever token is there, so the text has to be tested first. An
    // empty "< >" reaches this point with nothing written in between.
    if (!textIs(">"_L1))
        return true;
    return match(la, n);
}

bool TWOCamlIndenter::end_poly_typexpr(int n)
{
    RuleScope scope(*this);
    if (scope.refused())
        return true;
    // Each pass takes one suffix, so "int list option" goes round twice, with both constructor
    // names at n.
    for (;;) {
        if (la == SHARP) {
            if (match(SHARP, n))
                return true;
            if (la == CAPITALIZED_IDENT) {
                if (match(CAPITALIZED_IDENT, n + 1))
                    return true;
                while (la == DOT) {
                    if (match(DOT, n + 1))
                        return true;
                    if (la != CAPITALIZED_IDENT)
                        break;
                    if (match(CAPITALIZED_IDENT, n + 2))
                        return true;
                }
            }
            if (match(LOWERCASE_IDENT, n + 1))
                return true;
        } else if (la == RIGHTARROW) {
            if (match(RIGHTARROW, n))
                return true;
            // Taken after the arrow has been written, so that a failed typexpr loses only its own
            // output before class_type tries the same tokens. The right side also consumes later
            // arrows one level deeper: in "a -> b -> c" the first arrow stands at n, "b" and the
            // second arrow at n + 1, and "c" at n + 2.
            const QXIndentLexerContext point = save();
            if (typexpr(n + 1)) {
                restore(point);
                if (class_type(n + 1))
                    return true;
            }
        } else if (la == AS) {
            if (match(AS, n) || match(QUOTE, n + 1))
                return true;
            if (laIsName() && match(la, n + 2))
                return true;
        } else if (la == CAPITALIZED_IDENT) {
            if (extended_module_path(n) || match(LOWERCASE_IDENT, n))
                return true;
        } else if (la == LOWERCASE_IDENT) {
            if (match(LOWERCASE_IDENT, n))
                return true;
        } else if (textIs("*"_L1)) {
            if (match(la, n) || typexpr(n + 1))
                return true;
        } else {
            // A token that continues no type is the normal end, not an error; it stays in the
            // lookahead for the caller.
            return false;
        }
    }
}

bool TWOCamlIndenter::tag_spec_full(int m)
{
    RuleScope scope(*this);
    if (scope.refused())
        return true;
    if (la != BACKQUOTE)
        return typexpr(m);
    if (match(BACKQUOTE, m) || match(CAPITALIZED_IDENT, m + 1))
        return true;
    // k is the level of the next "&", and it grows by one with each conjunct. For "of int & string
    // & bool", "of" stands at m + 1 and "int" at m + 2, the first "&" at m + 2 with "string" at m
    // + 3, and the second "&" at m + 3 with "bool" at m + 4.
    int k = m + 1;
    if (la == OF) {
        if (match(OF, m + 1) || typexpr(m + 2))
            return true;
        k = m + 2;
    }
    while (textIs("&"_L1)) {
        if (match(la, k))
            return true;
        ++k;
        if (typexpr(k))
            return true;
    }
    return false;
}

bool TWOCamlIndenter::extended_module_path(int n)
{
    RuleScope scope(*this);
    if (scope.refused())
        return true;
    match(CAPITALIZED_IDENT, n);  // a missing first name is no error
    for (;;) {
        if (la == DOT) {
            if (match(DOT, n + 1))
                return true;
            // The dot has been consumed and what follows is not a module name, so the path is
            // complete and the caller matches the final name.
            if (la != CAPITALIZED_IDENT)
                return false;
            if (match(CAPITALIZED_IDENT, n + 1))
                return true;
        } else if (la == LPAR) {
            // Functor application, with the argument path two levels in. The loop goes on after
            // the ")", so "F(X)(Y).t" is taken up to its last dot.
            if (match(LPAR, n + 1) || extended_module_path(n + 2) || match(RPAR, n + 1))
                return true;
        } else {
            return false;
        }
    }
}

bool TWOCamlIndenter::type_params(int n)
{
    RuleScope scope(*this);
    if (scope.refused())
        return true;
    // Without a parenthesis there is at most one parameter. type_param succeeds without writing
    // anything when none is there, so a definition without parameters passes.
    if (la != LPAR)
        return type_param(n);
    if (match(LPAR, n) || type_param(n + 1))
        return true;
    while (la == COMMA) {
        if (match(COMMA, n + 1) || type_param(n + 1))
            return true;
    }
    return match(RPAR, n);
}

bool TWOCamlIndenter::type_param(int n)
{
    RuleScope scope(*this);
    if (scope.refused())
        return true;
    if (la == QUOTE) {
        if (match(QUOTE, n))
            return true;
        return laIsName() && match(la, n + 1);
    }
    if (textIs("+"_L1) || textIs("-"_L1)) {
        if (match(la, n) || match(QUOTE, n))
            return true;
        // The sign and the quote both stand at n and the name at n + 2, one level deeper than
        // after a plain quote.
        return laIsName() && match(la, n + 2);
    }
    return false;
}

bool TWOCamlIndenter::type_parameters(int n)
{
    RuleScope scope(*this);
    if (scope.refused())
        return true;
    // Unlike type_params, this reads a bare comma list with no parentheses. The first quote is
    // mandatory, and all tokens share level n.
    if (match(QUOTE, n))
        return true;
    if (laIsName() && match(la, n))
        return true;
    while (la == COMMA) {
        if (match(COMMA, n) || match(QUOTE, n))
            return true;
        if (laIsName() && match(la, n))
            return true;
    }
    return false;
}

// Never an error: a body that parses no way is rolled back whole, and a
// malformed constraint list is dropped back to its first "constraint".
bool TWOCamlIndenter::type_information(int n)
{
    RuleScope scope(*this);
    if (scope.refused())
        return true;
    const QXIndentLexerContext start = save();
    bool failed = false;
    // First reading: "= type", optionally followed by a second "=" with a representation, as in "=
    // u = { x : int }". Without any "=", nothing is consumed and the type stays abstract.
    if (textIs("="_L1)) {
        if (match(la, n))
            failed = true;
        else if (la == PRIVATE)
            failed = match(PRIVATE, n + 1) || typexpr(n + 2);
        else
            failed = typexpr(n + 1);
    }
    if (!failed)
        failed = type_representation(n);
    // Second reading: the first "=" introduces the representation itself. "= A | B" comes here
    // because typexpr takes "A" for a module path and then finds no lowercase name. If this fails
    // too, the "=" is left to the caller.
    if (failed) {
        restore(start);
        if (type_representation(n))
            restore(start);
    }

    // Saved once, before the loop, so one bad constraint also discards the good ones before it.
    // The break is needed because restore() puts "constraint" back into the lookahead and the loop
    // would repeat the same attempt.
    const QXIndentLexerContext constraints = save();
    while (la == CONSTRAINT) {
        bool bad = match(CONSTRAINT, n) || match(QUOTE, n + 1) || (laIsName() && match(la, n + 2))
                   || !textIs("="_L1) || match(la, n + 1) || typexpr(n + 1);
        if (bad) {
            restore(constraints);
            break;
        }
    }
    return false;
}

bool TWOCamlIndenter::type_representation(int n)
{
    RuleScope scope(*this);
    if (scope.refused())
        return true;
    if (!textIs("="_L1))
        return false;
    if (match(la, n))
        return true;
    if (la == PRIVATE && match(PRIVATE, n))
        return true;
    if (la == LBRACE) {
        // "mutable" takes level n + 1 and pushes the rest of the field one level in: the name and
        // colon move from n + 1 to n + 2, the type from n + 2 to n + 3.
        auto field = [this, n]() {
            int k = n + 1;
            if (la == MUTABLE) {
                if (match(MUTABLE, n + 1))
                    return true;
                k = n + 2;
            }
            return match(LOWERCASE_IDENT, k) || match(COLON, k) || poly_typexpr(k + 1);
        };
        if (match(LBRACE, n) || field())
            return true;
        while (la == SEMICOLON) {
            if (match(SEMICOLON, n + 1))
                return true;
            // A semicolon may also end the list, so a "}" right after it is not read as a field.
            if (la != RBRACE && field())
                return true;
        }
        return match(RBRACE, n);
    }
    // With f at 0 the bars stand at n and the constructors at n + 1; with f at 1 they move to n +
    // 1 and n + 2.
    const int f = indent_filter;
    if (textIs("|"_L1) && match(la, n + f))
        return true;
    if (constr_decl(n + f + 1))
        return true;
    while (textIs("|"_L1)) {
        if (match(la, n + f) || constr_decl(n + f + 1))
            return true;
    }
    return false;
}

bool TWOCamlIndenter::constr_decl(int m)
{
    RuleScope scope(*this);
    if (scope.refused())
        return true;
    match(CAPITALIZED_IDENT, m);  // a missing name is no error
    if (la == OF)
        return match(OF, m) || typexpr(m + 1);
    return false;
}

