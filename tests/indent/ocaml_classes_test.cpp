// Class definitions, class types, class expressions and object fields laid
// out by the OCaml indenter.
#include "ocamlindent_cases.h"

using ocamlindent::Case;

namespace {

// Pins the layout the OCaml indenter gives to class syntax, one row per text, with nullptr where
// no output is expected. Each row goes through the parameterised suite below to the shared
// checkCase, and rows keep no state between them, so their order is free. The step is 2 columns:
// in class_object_lines, object stands at 2, its fields at 4 and end at 2 again. The fields stay
// at 4 when object follows the equals sign on the same line. The two class_let_in rows differ only
// in the first flag, which moves foo after "in" from column 2 to column 4.
const Case kCases[] = {
    {"class_type_object_lines",
     "class type ct =\nobject\nval x : int\nmethod m : int\nend", 2, false, false,
     "class type ct =\n  object\n    val x: int\n    method m: int\n  end"},
    {"class_type_object_on_equals_line",
     "class type ct = object\nval x : int\nmethod m : int\nend", 2, false, false,
     "class type ct = object\n    val x: int\n    method m: int\n  end"},
    {"class_type_modifier_levels",
     "class type ct = object\nval mutable\nx : int\nval mutable virtual\ny : int\n"
     "method private virtual\nm :\nint\nend",
     2, false, false,
     "class type ct = object\n    val mutable\n        x: int\n    val mutable virtual\n"
     "          y: int\n    method private virtual\n          m:\n            int\n  end"},
    {"class_type_inherit_and_constraint",
     "class type ct = object ('s)\ninherit\nc\nconstraint 'a =\nint\nend", 2, false, false,
     "class type ct = object ('s)\n    inherit\n      c\n    constraint 'a =\n        int\n  end"},
    {"class_type_definitions_joined",
     "class type ct = object end\nand virtual ['a] ct2 = object end", 2, false, false,
     "class type ct = object end\nand virtual ['a] ct2 = object end"},
    {"class_type_bracket_arguments", "class type ct = [\nint,\nstring\n] c", 2, false, false,
     "class type ct = [\n  int,\n    string\n  ] c"},
    {"class_type_path_lines", "class type ct =\nA\n.\nB\n.\nc", 2, false, false,
     "class type ct =\n    A\n    .\n      B\n    .\n    c"},
    {"class_type_body_with_arrow", "class type ct = c -> object end", 2, false, false, nullptr},
    // The body of a class type definition has no arrow and no labelled form:
    // "c" is taken as a class path and the ":" is left over.
    {"class_type_body_lowercase_then_colon", "class type ct = c : int", 2, false, false,
     nullptr},
    {"class_type_capitalised_name", "class type Ct = object end", 2, false, false, nullptr},
    {"class_object_lines",
     "class c =\nobject\nval x = 1\nmethod m = x\nend", 2, false, false,
     "class c =\n  object\n    val x = 1\n    method m = x\n  end"},
    {"class_field_bodies_on_next_line",
     "class c = object\nmethod m =\nx\nmethod private p =\nx\nval mutable v =\n0\nend", 2,
     false, false,
     "class c = object\n    method m =\n        x\n    method private p =\n          x\n"
     "    val mutable v =\n          0\n  end"},
    {"class_inherit_initializer",
     "class d = object (self : 'a)\ninherit\nc as super\ninitializer\nprint_int 1\nend", 2,
     false, false,
     "class d = object (self: 'a)\n    inherit\n      c as super\n    initializer\n"
     "      print_int 1\n  end"},
    {"class_virtual_fields_and_constraint",
     "class virtual ['a] c = object\nmethod virtual m : int\nval virtual v : 'a\n"
     "constraint 'a = int\nconstraint 'b\nend",
     2, false, false,
     "class virtual ['a] c = object\n    method virtual m: int\n    val virtual v: 'a\n"
     "    constraint 'a = int\n    constraint 'b\n  end"},
    {"class_method_with_parameters_and_type",
     "class c = object method m x (y : int) : int = x + y end", 2, false, false,
     "class c = object method m x (y: int): int = x + y end"},
    {"class_val_without_equals", "class c = object val x end", 2, false, false, nullptr},
    {"class_parameters_and_argument", "class c x y =\nfoo\nx", 2, false, false,
     "class c x y =\n  foo\n    x"},
    {"class_arguments_labelled", "class c = foo ~x:1 ?y 2\nand d = e", 2, false, false,
     "class c = foo ~x: 1 ?y 2\nand d = e"},
    {"class_constrained_by_object_type", "class c : object end = object end", 2, false, false,
     "class c: object end = object end"},
    {"class_labelled_class_type",
     "class c : x:int ->\nobject\nend = fun ~x -> object end", 2, false, false,
     "class c: x: int ->\n      object\n      end = fun ~x -> object end"},
    {"class_fun_levels", "class c = fun\nx\n->\nfoo\nx", 2, false, false,
     "class c = fun\n    x\n    ->\n      foo\n        x"},
    {"class_fun_without_arrow", "class c = fun x y", 2, false, false, nullptr},
    {"class_let_in_after_in_on", "class c = let x = 1 and\ny = 2 in\nfoo", 2, true, false,
     "class c = let x = 1 and\n    y = 2 in\n    foo"},
    {"class_let_in_after_in_off", "class c = let x = 1 and\ny = 2 in\nfoo", 2, false, false,
     "class c = let x = 1 and\n    y = 2 in\n  foo"},
    {"class_parenthesised_with_type", "class c = (foo\n: object end)", 2, false, false,
     "class c = (foo\n    : object end)"},
    {"class_parenthesised_without_paren", "class c = (foo : ct\n;;", 2, false, false,
     "class c = (foo: ct\n;;"},
    {"class_bracket_arguments", "class c = [int,\nstring] d", 2, false, false,
     "class c = [int,\n    string] d"},
    {"class_qualified_name_lines", "class c = M\n.\nN\n.\nk", 2, false, false,
     "class c = M\n    .\n    N\n    .\n    k"},
    {"class_module_name_alone", "class c = M", 2, false, false, "class c = M"},
    {"class_capitalised_name", "class C = object end", 2, false, false, nullptr},
    {"class_capitalised_name_with_head", "class virtual ['a] C = object end", 2, false, false,
     nullptr},
    {"class_missing_equals", "class c x", 2, false, false, nullptr},
    {"object_expression", "let o = object\nval x = 1\nmethod m = x\nend;;", 2, false, false,
     "let o = object\n    val x = 1\n    method m = x\n  end;;"},
    {"new_qualified_class", "let o = new M.c;;", 2, false, false, "let o = new M.c;;"},
};

// The fixture adds nothing of its own: TestWithParam supplies GetParam, and googletest builds a
// fresh object for each row, so a failing row leaves nothing behind for the next one.
class OCamlClassLayout : public ::testing::TestWithParam<Case> {};

// For a new row, count the columns from the field. With val or method at 4, a continuation after
// one modifier goes to 8 in "val mutable" and to 10 after two, as in "val mutable virtual". A
// method body on the next line goes to 8, or to 10 if the method is private.
TEST_P(OCamlClassLayout, IndentsAsSpecified)
{
    // The row is handed over whole, so the flags and the nullptr expectation get their meaning in
    // checkCase, not here.
    ocamlindent::checkCase(GetParam());
}

// The row's name becomes the last part of the test's name, as in
// Cases/OCamlClassLayout.IndentsAsSpecified/class_object_lines, so a single row can be run with a
// filter. Googletest therefore needs each name to be unique, not empty, and made of letters,
// digits and underscores; a duplicate stops the whole program before a test has run.
INSTANTIATE_TEST_SUITE_P(Cases, OCamlClassLayout, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
