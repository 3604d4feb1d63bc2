// Signatures, module types with constraints, structures, functors and
// package types, laid out by the OCaml indenter.
#include "ocamlindent_cases.h"

using ocamlindent::Case;

namespace {

// A row lists name, input, tab value, afterIn, filter and expected text, in the order of Case's
// fields; a null expected text means the input must be refused. With tab value 2 a level is two
// blanks: in signature_items the items stand at 4, the item of the nested sig at 8, its end at 6
// and the outer end at 2. With tab value 0 a level is one tab, so an item gets two tabs and the
// end one. A sig or struct cut off at the end of the text is accepted, but a second ;; between
// items is refused.
const Case kCases[] = {
    {"signature_items",
     "module type S = sig\nval x : int\ntype t\nexception E of string\ninclude T\n"
     "module M : sig\nval y : int\nend\nend",
     2, false, false,
     "module type S = sig\n    val x: int\n    type t\n    exception E of string\n"
     "    include T\n    module M: sig\n        val y: int\n      end\n  end"},
    {"signature_items_tabs",
     "module type S = sig\nval x : int\nend", 0, false, false,
     "module type S = sig\n\t\tval x: int\n\tend"},
    {"signature_endmark_between_items",
     "module type S = sig\nval x : int\n;;\nval y : int\nend", 2, false, false,
     "module type S = sig\n    val x: int\n  ;;\n    val y: int\n  end"},
    {"signature_two_endmarks", "module type S = sig val x : int ;; ;; val y : int end", 2, false,
     false, nullptr},
    {"signature_endmark_after_sig", "module type S = sig ;; val x : int end", 2, false, false,
     nullptr},
    {"signature_open_at_end_of_text", "module type S = sig\nval x : int", 2, false, false,
     "module type S = sig\n    val x: int"},
    {"signature_non_item", "module type S = sig let x = 1 end", 2, false, false, nullptr},
    {"signature_module_forms",
     "module type S = sig\nmodule rec A : sig end\nand B : T\nmodule type U\n"
     "module type V = sig end\nmodule N (X : T) (Y : T) : T\nend",
     2, false, false,
     "module type S = sig\n    module rec A: sig end\n    and B: T\n    module type U\n"
     "    module type V = sig end\n    module N (X: T) (Y: T): T\n  end"},
    {"signature_module_levels",
     "module type S = sig\nmodule N\n(X :\nT)\n:\nT\nend", 2, false, false,
     "module type S = sig\n    module N\n    (X:\n      T)\n    :\n      T\n  end"},
    {"signature_external_and_operator",
     "module type S = sig\nexternal f : int -> int =\n\"f_stub\"\nval ( + ) : t -> t -> t\nend",
     2, false, false,
     "module type S = sig\n    external f: int -> int =\n      \"f_stub\"\n"
     "    val ( + ): t -> t -> t\n  end"},
    {"signature_external_two_strings",
     "module type S = sig external f : int -> int = \"a\" \"b\" end", 2, false, false, nullptr},
    {"signature_type_definitions",
     "module type S = sig\ntype 'a t = 'a list\nand u =\n| A\n| B\nend", 2, false, true,
     "module type S = sig\n    type 'a t = 'a list\n    and u =\n        | A\n        | B\n  end"},
    {"signature_open_path",
     "module type S = sig\nopen A\n.B\n.\nC\nend", 2, false, false,
     "module type S = sig\n    open A\n      .B\n      .\n        C\n  end"},
    {"signature_class_items",
     "module type S = sig\nclass type ct = object end\nand ct2 = object end\n"
     "class virtual ['a] c : object end\nand d :\nct\nend",
     2, false, false,
     "module type S = sig\n    class type ct = object end\n    and ct2 = object end\n"
     "    class virtual ['a] c: object end\n    and d:\n      ct\n  end"},
    {"signature_class_name_levels",
     "module type S = sig\nclass\nc : ct\nclass type\nct = object end\nend", 2, false, false,
     "module type S = sig\n    class\n      c: ct\n    class type\n    ct = object end\n  end"},
    {"signature_include_with_constraint",
     "module type S = sig include T with type t = int\ninclude module type of M end", 2,
     false, false,
     "module type S = sig include T with type t = int\n    include module type of M end"},
    {"signature_class_object_type_before_item",
     "module type S = sig class c : object end val x : int end", 2, false, false, nullptr},
    {"structure_of_types",
     "module M = struct\ntype t = int\ntype u = A\nend", 2, false, false,
     "module M = struct\n    type t = int\n    type u = A\n  end"},
    {"structure_open_at_end_of_text", "module M = struct\ntype t = int", 2, false, false,
     "module M = struct\n    type t = int"},
    {"structure_with_signature_constraint",
     "module M : sig type t end = struct type t = int end", 2, false, false,
     "module M: sig type t end = struct type t = int end"},
    {"functor_definition",
     "module F (X : S) : T = struct\ntype t = X.t\nend", 2, false, false,
     "module F (X: S): T = struct\n    type t = X.t\n  end"},
    {"functor_expression",
     "module F = functor (X : S) ->\nstruct\ntype t = X.t\nend", 2, false, false,
     "module F = functor (X: S) ->\n      struct\n        type t = X.t\n      end"},
    {"functor_expression_levels",
     "module F = functor\n(\nX\n:\nS\n)\n->\nX", 2, false, false,
     "module F = functor\n  (\n    X\n  :\n    S\n  )\n    ->\n      X"},
    {"functor_type",
     "module type F = functor (X : S) ->\nsig\nval x : X.t\nend", 2, false, false,
     "module type F = functor (X: S) ->\n    sig\n      val x: X.t\n    end"},
    {"functor_type_levels",
     "module type F = functor\n(\nX\n:\nS\n)\n->\nS", 2, false, false,
     "module type F = functor\n  (\n    X\n    :\n    S\n  )\n  ->\n    S"},
    {"functor_application",
     "module M = F (G) (\nH.I)", 2, false, false, "module M = F (G) (\n    H.I)"},
    {"functor_application_missing_paren", "module M = F (G", 2, false, false, nullptr},
    {"parenthesised_module_with_type",
     "module M = (N\n: S\n)", 2, false, false, "module M = (N\n  : S\n  )"},
    {"parenthesised_module_without_paren", "module M = (N : S", 2, false, false,
     "module M = (N: S"},
    {"unpacked_module_with_package_type",
     "module N = (val m : S\nwith type t = int\nand type u = string)", 2, false, false,
     "module N = (val m: S\n      with type t = int\n      and type u = string)"},
    {"unpacked_module_without_paren", "module N = (val m", 2, false, false,
     "module N = (val m"},
    {"module_type_of", "module type T = module type of\nM", 2, false, false,
     "module type T = module type of\n    M"},
    {"module_type_parenthesised", "module type T = (\nS)", 2, false, false,
     "module type T = (\n    S)"},
    {"with_type_and_module_constraints",
     "module type T = S with type t = int\nand type 'a u = 'a list\nwith module M = N.P", 2,
     false, false,
     "module type T = S with type t = int\n  and type 'a u = 'a list\n  with module M = N.P"},
    {"with_type_levels", "module type T = S with\ntype t =\nint", 2, false, false,
     "module type T = S with\n    type t =\n        int"},
    {"with_qualified_type_levels", "module type T = S with type M\n.t = int", 2, false, false,
     "module type T = S with type M\n        .t = int"},
    {"with_destructive_type_levels", "module type T = S with\ntype t :=\nint", 2, false, false,
     "module type T = S with\n      type t :=\n          int"},
    {"with_destructive_type_path", "module type T = S with type 'a t := 'a M.t", 2, false,
     false, "module type T = S with type 'a t := 'a M.t"},
    {"with_destructive_module", "module type T = S with module M := N.P", 2, false, false,
     "module type T = S with module M := N.P"},
    {"with_destructive_after_equals_failure",
     "module type T = S with type t =\n)", 2, false, false, nullptr},
    {"with_constraint_missing_equals", "module type T = S with type t", 2, false, false,
     nullptr},
    {"abstract_module_type", "module type T", 2, false, false, "module type T"},
    {"package_type_in_type", "type p = (module S with type t = int\nand type u = string)", 2,
     false, false, "type p = (module S with type t = int\n      and type u = string)"},
    {"package_type_levels", "type p = (module S with\ntype t =\nint)", 2, false, false,
     "type p = (module S with\n        type t =\n          int)"},
    {"package_type_constraint_without_equals", "type p = (module S with type t)", 2, false,
     false, nullptr},
};

// The fixture has no members: it carries the row type for GetParam and gives the suite its name.
// GoogleTest builds a new object for each row, so no case can lean on an earlier one, and rows may
// be reordered or run alone. The table sits in an unnamed namespace, so its short name cannot
// clash with a kCases in another source file; it is the suite name that has to differ.
class OCamlModuleLayout : public ::testing::TestWithParam<Case> {};

// This body runs once per row of the table instantiated below and registers nothing by itself, so
// a new layout rule needs a new row and no new code. Near rows separate the rules: in
// with_type_levels and with_destructive_type_levels the text before the constraint is the same,
// but a constraint with = starts at 4 blanks and one with := at 6.
TEST_P(OCamlModuleLayout, IndentsAsSpecified)
{
    // For a null expected text checkCase requires that doOCamlIndent returns nothing, and stops
    // there. Otherwise it compares the whole output, then checks that the output lexes to the
    // tokens of the input and indents to itself. A changed layout rule must therefore hold for its
    // own output too: a text that would move on a second pass fails even if it matches the table.
    // An ASSERT in the helper leaves the helper alone, which makes no difference here as no
    // statement follows the call.
    ocamlindent::checkCase(GetParam());
}

// The lambda turns a row's name into the last part of the test name, as in
// Cases/OCamlModuleLayout.IndentsAsSpecified/functor_type. GoogleTest accepts only ASCII letters,
// digits and underscores there and stops the program on a duplicate, so a new row needs a name not
// yet used in this table. Without the lambda the tests would be numbered, and inserting a row
// would rename those after it.
INSTANTIATE_TEST_SUITE_P(Cases, OCamlModuleLayout, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
