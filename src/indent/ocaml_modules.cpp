// Signatures and their items, module types with their constraints, module
// expressions and package types.
#include "indent/ocamlindenter_p.h"

#include "core/tokens.h"

using namespace Qt::StringLiterals;

bool TWOCamlIndenter::module_type(int n)
{
    return begin_module_type(n) || end_module_type(n);
}

bool TWOCamlIndenter::module_expr(int n)
{
    return begin_module_expr(n) || end_module_expr(n);
}

// The value name of "val" and "external": a lowercase name or an operator
// in parentheses.
bool TWOCamlIndenter::value_name(int n)
{
    if (la == LOWERCASE_IDENT)
        return match(LOWERCASE_IDENT, n);
    return match(LPAR, n) || operator_name(n + 1) || match(RPAR, n);
}

// Reads one item of a signature, chosen by its first token, with the keyword at n. It returns true
// on failure; on success la is the first token after the item, where module_items looks for ";;",
// "end" or another item.
bool TWOCamlIndenter::specification(int n)
{
    RuleScope scope(*this);
    if (scope.refused())
        return true;
    switch (la) {
    case VAL:
        return match(VAL, n) || value_name(n) || match(COLON, n) || typexpr(n + 1);
    case EXTERNAL:
        return match(EXTERNAL, n) || value_name(n) || match(COLON, n) || typexpr(n + 1)
               || !textIs("="_L1) || match(la, n) || match(STRING, n + 1);
    case TYPE:
        if (match(TYPE, n))
            return true;
        for (;;) {
            if (type_params(n + 1) || match(LOWERCASE_IDENT, n + 1))
                return true;
            // The result is not tested: a definition that cannot be read does not fail the item,
            // and the loop goes on from the token that is then in la.
            type_information(n + 1);
            if (la != AND)
                return false;
            if (match(AND, n))
                return true;
        }
    case EXCEPTION:
        return match(EXCEPTION, n) || constr_decl(n + 1);
    case CLASS:
        if (match(CLASS, n))
            return true;
        if (la == TYPE) {
            if (match(TYPE, n))
                return true;
            for (;;) {
                if (classtype_def(n))
                    return true;
                if (la != AND)
                    return false;
                if (match(AND, n))
                    return true;
            }
        }
        for (;;) {
            if (class_specification(n))
                return true;
            if (la != AND)
                return false;
            if (match(AND, n))
                return true;
        }
    case MODULE:
        if (match(MODULE, n))
            return true;
        if (la == REC) {
            if (match(REC, n))
                return true;
            for (;;) {
                if (match(CAPITALIZED_IDENT, n) || match(COLON, n) || module_type(n + 1))
                    return true;
                if (la != AND)
                    return false;
                if (match(AND, n))
                    return true;
            }
        }
        if (la == TYPE) {
            if (match(TYPE, n))
                return true;
            if (laIsName() && match(la, n + 1))
                return true;
            if (!textIs("="_L1))
                return false;  // an abstract module type
            return match(la, n) || module_type(n + 1);
        }
        if (match(CAPITALIZED_IDENT, n))
            return true;
        // Each parameter of "module F (X : S) (Y : T) : R" takes one turn; its parentheses stay at
        // n and its contents go to n + 1.
        while (la == LPAR) {
            if (match(LPAR, n) || match(CAPITALIZED_IDENT, n + 1) || match(COLON, n + 1)
                || module_type(n + 1) || match(RPAR, n))
                return true;
        }
        return match(COLON, n) || module_type(n + 1);
    case OPEN:
        if (match(OPEN, n) || match(CAPITALIZED_IDENT, n + 1))
            return true;
        while (la == DOT) {
            if (match(DOT, n + 1))
                return true;
            // A path that ends in a dot is accepted as it stands, and the token after the dot is
            // left to the caller.
            if (la != CAPITALIZED_IDENT)
                return false;
            if (match(CAPITALIZED_IDENT, n + 2))
                return true;
        }
        return false;
    // A token that starts no item ends up here and fails at INCLUDE. That stops the item loop of
    // module_items, which would otherwise call this rule again and again on the same token.
    default:
        return match(INCLUDE, n) || module_type(n + 1);
    }
}

// One "class" specification of a signature: name, colon and class type.
bool TWOCamlIndenter::class_specification(int n)
{
    if (la == VIRTUAL && match(VIRTUAL, n))
        return true;
    if (la == LBRACKET
        && (match(LBRACKET, n) || type_parameters(n + 1) || match(RBRACKET, n)))
        return true;
    return match(LOWERCASE_IDENT, n + 1) || match(COLON, n + 1) || class_type(n + 1);
}

// The items of a signature or structure after "sig" or "struct": at most one
// ";;" between two items, none at the start, and the end of the text may
// close the list as well as "end".
bool TWOCamlIndenter::module_items(int n, bool (TWOCamlIndenter::*item)(int))
{
    // The first item is read apart from the loop because the loop takes a ";;" before each item.
    // Here a leading ";;" reaches the item rule, which fails on it.
    if (la != END && la != 0) {
        if ((this->*item)(n + 1))
            return true;
        for (;;) {
            if (la == ENDMARK && match(ENDMARK, n))
                return true;
            // Tested after the ";;", so "struct let x = 1;; end" ends normally, while the second
            // of two ";;" in a row goes to the item rule and fails.
            if (la == END || la == 0)
                break;
            if ((this->*item)(n + 1))
                return true;
        }
    }
    if (la == END)
        return match(END, n);
    return false;
}

// Reads a module type up to, but not including, its "with" constraints, which end_module_type
// takes. module_type chains the two with ||, so constraints are looked for only when the type
// itself was read.
bool TWOCamlIndenter::begin_module_type(int n)
{
    RuleScope scope(*this);
    if (scope.refused())
        return true;
    switch (la) {
    case SIG:
        return match(SIG, n) || module_items(n, &TWOCamlIndenter::specification);
    case FUNCTOR:
        return match(FUNCTOR, n) || match(LPAR, n) || match(CAPITALIZED_IDENT, n + 1)
               || match(COLON, n + 1) || module_type(n + 1) || match(RPAR, n)
               || match(RIGHTARROW, n) || module_type(n + 1);
    case LPAR:
        return match(LPAR, n) || module_type(n + 1) || match(RPAR, n);
    case MODULE:
        return match(MODULE, n) || match(TYPE, n) || match(OF, n) || module_expr(n + 1);
    case LOWERCASE_IDENT:
        return match(LOWERCASE_IDENT, n);
    default:
        // A lookahead that starts no module type is left to the caller.
        return extended_module_path(n);
    }
}

// Finding no "with" counts as success, so a plain module type passes through with nothing more
// read.
bool TWOCamlIndenter::end_module_type(int n)
{
    RuleScope scope(*this);
    if (scope.refused())
        return true;
    if (la != WITH)
        return false;
    if (match(WITH, n) || mod_constraint(n + 1))
        return true;
    // "with" is accepted here as well as "and", so "S with type t = int with type u = bool" is
    // read by one loop, both constraints at n + 1.
    while (la == AND || la == WITH) {
        if (match(la, n) || mod_constraint(n + 1))
            return true;
    }
    return false;
}

// The "=" forms; a failure hands the constraint to the ":=" reading, one
// level deeper once the failure lies past the "=".
bool TWOCamlIndenter::mod_constraint(int n)
{
    RuleScope scope(*this);
    if (scope.refused())
        return true;
    // The point lies before "type" or "module", so the other reading gets the whole constraint,
    // whichever part failed.
    const QXIndentLexerContext point = save();
    bool failed;
    bool pastEquals = false;
    if (la == TYPE) {
        failed = match(TYPE, n) || (la == QUOTE && type_parameters(n + 1));
        if (!failed) {
            if (la == CAPITALIZED_IDENT)
                failed = extended_module_path(n + 1) || match(LOWERCASE_IDENT, n + 1);
            else if (la == LOWERCASE_IDENT)
                failed = match(LOWERCASE_IDENT, n + 1);
        }
        failed = failed || !textIs("="_L1) || match(la, n + 1);
        if (!failed) {
            pastEquals = true;
            failed = typexpr(n + 2);
        }
    } else {
        failed = match(MODULE, n) || match(CAPITALIZED_IDENT, n + 1);
        while (!failed && la == DOT) {
            failed = match(DOT, n + 1);
            if (failed || la != CAPITALIZED_IDENT)
                break;
            failed = match(CAPITALIZED_IDENT, n + 2);
        }
        failed = failed || !textIs("="_L1) || match(la, n + 1);
        if (!failed) {
            pastEquals = true;
            failed = extended_module_path(n + 2);
        }
    }
    if (!failed)
        return false;
    // With n = 1, "type t := int" stops at the test for "=" and goes on at level 2; a constraint
    // whose "=" was read but whose right side failed goes on at level 3.
    return catch5(pastEquals ? n + 2 : n + 1, point);
}

bool TWOCamlIndenter::begin_module_expr(int n)
{
    RuleScope scope(*this);
    if (scope.refused())
        return true;
    switch (la) {
    case STRUCT:
        return match(STRUCT, n) || module_items(n, &TWOCamlIndenter::definition);
    // The levels differ from those of a functor in a module type: with n = 0 the colon is at 0,
    // the arrow at 1 and the body at 2, where begin_module_type puts them at 1, 0 and 1.
    case FUNCTOR:
        return match(FUNCTOR, n) || match(LPAR, n) || match(CAPITALIZED_IDENT, n + 1)
               || match(COLON, n) || module_type(n + 1) || match(RPAR, n)
               || match(RIGHTARROW, n + 1) || module_expr(n + 2);
    case LPAR:
        if (match(LPAR, n))
            return true;
        // "(val e : S)" and "(M : S)" are told apart by the token after the parenthesis. In the
        // first the colon goes to n + 1 and the type to n + 2; in the second both are one level
        // less.
        if (la == VAL) {
            if (match(VAL, n + 1) || expr(n + 2))
                return true;
            if (la == COLON && (match(COLON, n + 1) || package_type(n + 2)))
                return true;
        } else {
            if (module_expr(n + 1))
                return true;
            if (la == COLON && (match(COLON, n) || module_type(n + 1)))
                return true;
        }
        // A missing ")" is no error here.
        return la == RPAR && match(RPAR, n);
    default:
        if (match(CAPITALIZED_IDENT, n))
            return true;
        // Unlike the path after "open", each dot here must be followed by a capitalized name.
        while (la == DOT) {
            if (match(DOT, n) || match(CAPITALIZED_IDENT, n + 1))
                return true;
        }
        return false;
    }
}

bool TWOCamlIndenter::end_module_expr(int n)
{
    RuleScope scope(*this);
    if (scope.refused())
        return true;
    // Each turn takes one argument of a functor application, so "F (X) (Y)" runs the loop twice
    // and both pairs of parentheses stay at n.
    while (la == LPAR) {
        if (match(LPAR, n) || module_expr(n + 1) || match(RPAR, n))
            return true;
    }
    return false;
}

bool TWOCamlIndenter::package_type(int n)
{
    RuleScope scope(*this);
    if (scope.refused())
        return true;
    if (la == LOWERCASE_IDENT) {
        if (match(LOWERCASE_IDENT, n))
            return true;
    } else if (extended_module_path(n)) {
        return true;
    }
    if (la != WITH)
        return false;
    if (match(WITH, n))
        return true;
    // Each round begins with "type", so the word must be repeated after "and", as in "S with type
    // t = int and type u = bool". The name goes to n + 2, as do the "=" and the type.
    for (;;) {
        if (match(TYPE, n + 1))
            return true;
        if (la == CAPITALIZED_IDENT) {
            if (extended_module_path(n + 2) || match(LOWERCASE_IDENT, n + 2))
                return true;
        } else if (la == LOWERCASE_IDENT && match(LOWERCASE_IDENT, n + 2)) {
            return true;
        }
        if (!textIs("="_L1) || match(la, n + 2) || typexpr(n + 2))
            return true;
        if (la != AND)
            return false;
        if (match(AND, n))
            return true;
    }
}

