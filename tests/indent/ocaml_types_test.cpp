// Type expressions and type definitions laid out by the OCaml indenter:
// variants with and without "Indent Filter", records, polymorphic variants,
// object types, parameters, constraints and arrow chains.
#include "ocamlindent_cases.h"

using ocamlindent::Case;

namespace {

// Rows that share an input and differ in the filter flag show what it adds. With A, the bar and
// the argument of B on lines of their own, the flag on gives 6, 4 and 8 blanks and off gives 4, 2
// and 6: one level more throughout. The record rows give the same text both ways, fields at 4 and
// the brace at 2. Blanks within a line are normalised too, so { f : 'a. 'a -> 'a } becomes {f:
// 'a.'a -> 'a}. Not every cut-off text is refused: "type t =" is accepted, "val f : int ->" is
// not.
const Case kCases[] = {
    // The example worked by hand: tabs, "Indent Filter" on.
    {"worked_example_variant_tabs_filter", "type t =\n| A\n| B of int * string", 0, false, true,
     "type t =\n\t\t| A\n\t\t| B of int * string"},
    {"variant_bars_filter_off", "type t =\n| A\n| B of int * string", 2, false, false,
     "type t =\n  | A\n  | B of int * string"},
    {"variant_constructor_lines_filter_on", "type t =\nA\n| B of\nint", 2, false, true,
     "type t =\n      A\n    | B of\n        int"},
    {"variant_constructor_lines_filter_off", "type t =\nA\n| B of\nint", 2, false, false,
     "type t =\n    A\n  | B of\n      int"},
    {"variant_single_line", "type t = A | B of int", 2, false, true, "type t = A | B of int"},
    {"variant_lone_constant", "type t = A", 2, false, true, "type t = A"},
    {"variant_star_lines_filter_on", "type t = B of int\n* string\n* bool", 2, false, true,
     "type t = B of int\n        * string\n          * bool"},
    {"variant_star_lines_filter_off", "type t = B of int\n* string\n* bool", 2, false, false,
     "type t = B of int\n      * string\n        * bool"},
    {"variant_cut_after_equals", "type t =", 2, false, true, "type t ="},
    {"variant_in_structure_filter_on", "module M = struct\ntype t =\n| A\n| B\nend", 2, false,
     true, "module M = struct\n    type t =\n      | A\n      | B\n  end"},
    {"record_lines",
     "type r = {\na : int;\nmutable\nb : string;\n}", 2, false, true,
     "type r = {\n    a: int;\n    mutable\n      b: string;\n  }"},
    {"record_lines_filter_off",
     "type r = {\na : int;\nmutable\nb : string;\n}", 2, false, false,
     "type r = {\n    a: int;\n    mutable\n      b: string;\n  }"},
    {"record_field_type_line", "type r = { a :\nint }", 2, false, false,
     "type r = {a:\n      int}"},
    {"record_polymorphic_field", "type r = { f : 'a. 'a -> 'a }", 2, false, false,
     "type r = {f: 'a.'a -> 'a}"},
    {"record_missing_brace", "type r = { a : int", 2, false, false, nullptr},
    {"manifest_and_representation", "type t = u = A | B", 2, false, false,
     "type t = u = A | B"},
    {"manifest_and_record", "type t = M.u = {\na : int }", 2, false, false,
     "type t = M.u = {\n    a: int}"},
    {"private_abbreviation", "type t = private\nint", 2, false, false,
     "type t = private\n      int"},
    {"private_variant", "type t = private\nA | B", 2, false, true, "type t = private\n      A | B"},
    {"abstract_and_definitions", "type t\nand 'a u = 'a list\nand (+'a, -'b) v", 2, false,
     false, "type t\nand 'a u = 'a list\nand (+ 'a, - 'b) v"},
    {"parameter_levels", "type (\n'a,\n- 'b)\nt = int", 2, false, false,
     "type (\n    'a,\n    - 'b)\n  t = int"},
    {"constraint_kept", "type 'a t = 'a list constraint 'a = int", 2, false, false,
     "type 'a t = 'a list constraint 'a = int"},
    {"constraint_levels", "type 'a t = 'a list\nconstraint 'a =\nint", 2, false, false,
     "type 'a t = 'a list\n  constraint 'a =\n    int"},
    {"constraint_malformed_is_dropped", "type 'a t = 'a list constraint 'a", 2, false, false,
     nullptr},
    {"polymorphic_variant", "type v = [ `A | `B of int ]", 2, false, false,
     "type v = [`A | `B of int]"},
    {"polymorphic_variant_lines", "type v = [\n| `A\n| `B of\nint\n]", 2, false, false,
     "type v = [\n      | `A\n      | `B of\n            int\n    ]"},
    // "Indent Filter" adds its level to the constructors of a type definition
    // only, never to the tags of a variant type.
    {"polymorphic_variant_lines_filter_on", "type v = [\n| `A\n| `B of\nint\n]", 2, false,
     true, "type v = [\n      | `A\n      | `B of\n            int\n    ]"},
    {"polymorphic_variant_inherited", "type w = [ v | `C ]", 2, false, false,
     "type w = [v | `C]"},
    {"polymorphic_variant_open", "type v = [> `A | `B ]", 2, false, false,
     "type v = [> `A | `B]"},
    {"polymorphic_variant_closed",
     "type v = [< `A | `B of int & string > `A `B ]", 2, false, false,
     "type v = [< `A | `B of int & string > `A `B]"},
    {"polymorphic_variant_conjunction_levels",
     "type v = [< `B of int\n& string\n& bool ]", 2, false, false,
     "type v = [< `B of int\n            & string\n              & bool]"},
    {"polymorphic_variant_exact_no_conjunction", "type v = [ `B of int & string ]", 2, false,
     false, nullptr},
    {"object_type", "type o = < m : int; n : string -> unit >", 2, false, false,
     "type o = < m: int; n: string -> unit >"},
    {"object_type_lines", "type o = <\nm : int;\nn : string;\n..\n>", 2, false, false,
     "type o = <\n      m: int;\n      n: string;\n      ..\n    >"},
    {"object_type_empty", "type o = < >", 2, false, false, "type o = < >"},
    {"object_type_semicolon_before_close", "type o = < m : int; >", 2, false, false, nullptr},
    {"object_type_missing_close", "type o = < m : int", 2, false, false, nullptr},
    {"parenthesised_arguments_qualified", "type t = (int, string) M.t", 2, false, false,
     "type t = (int, string) M.t"},
    {"class_type_abbreviation", "type t = int #c and u = #M.c", 2, false, false,
     "type t = int#c and u =#M.c"},
    {"alias", "type t = (int -> 'a as 'a)", 2, false, false, "type t = (int -> 'a as 'a)"},
    {"quantified_variables_in_method_type",
     "class type ct = object method m : 'a 'b. 'a -> 'b end", 2, false, false,
     "class type ct = object method m: ' a 'b.'a -> 'b end"},
    {"quantified_variables_outside_polymorphic_position", "val f : 'a. 'a -> 'a", 2, false,
     false, nullptr},
    {"labelled_arguments_in_record_field", "type r = { f : x:int -> ?y:int -> int }", 2,
     false, false, "type r = {f: x: int -> ?y: int -> int}"},
    {"package_type_in_record_field", "type r = { f : (module S) }", 2, false, false, nullptr},
    {"arrow_chain_lines", "val f :\nint ->\nint ->\nint", 2, false, false,
     "val f:\n  int ->\n    int ->\n      int"},
    {"labelled_arguments", "val f : x:int -> ?y:string -> unit", 2, false, false,
     "val f: x: int -> ?y: string -> unit"},
    {"arrow_at_end_of_text", "val f : int ->", 2, false, false, nullptr},
    {"exception_with_arguments_in_signature",
     "module type S = sig exception E of\nint * string end", 2, false, false,
     "module type S = sig exception E of\n        int * string end"},
};

// The row type and the suite name are all this class provides; it has no set-up and no state. The
// name must stay different from other suites built into the same test program, since GoogleTest
// reports an error when two fixture classes share one.
class OCamlTypeLayout : public ::testing::TestWithParam<Case> {};

// The body sees one row at a time through GetParam, so a failing row does not keep later ones from
// running. That helps when a level rule changes, as the full set of failures shows how far it
// reaches: into the arrow chain, say, where each later type goes one level deeper (2, 4, 6
// blanks), or the object type, whose members share one level at 6.
TEST_P(OCamlTypeLayout, IndentsAsSpecified)
{
    // Besides the exact text, the call compares tokens by kind and text, so blanks may come and go
    // but tokens may not join or split. Thus "int #c" may become "int#c", and (+'a, -'b) may
    // become (+ 'a, - 'b). In a row with a null expected text this comparison is not reached; such
    // a row shows that the indenter refuses the input, not why.
    ocamlindent::checkCase(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Cases, OCamlTypeLayout, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
