// Rules of the module language, the types and the classes that are not
// written yet. Each reports a syntax error and marks the run as failed, so a
// text that needs one of them is left alone. Delete a definition here when
// the real rule lands; delete the file with the last one.

#include "indent/ocamlindenter_p.h"

bool TWOCamlIndenter::specification(int)
{
    return notIndentedYet();
}

bool TWOCamlIndenter::begin_module_type(int)
{
    return notIndentedYet();
}

bool TWOCamlIndenter::end_module_type(int)
{
    return notIndentedYet();
}

bool TWOCamlIndenter::mod_constraint(int)
{
    return notIndentedYet();
}

bool TWOCamlIndenter::begin_module_expr(int)
{
    return notIndentedYet();
}

bool TWOCamlIndenter::end_module_expr(int)
{
    return notIndentedYet();
}

bool TWOCamlIndenter::package_type(int)
{
    return notIndentedYet();
}

bool TWOCamlIndenter::begin_typexpr(int)
{
    return notIndentedYet();
}

bool TWOCamlIndenter::begin_poly_typexpr(int)
{
    return notIndentedYet();
}

bool TWOCamlIndenter::end_poly_typexpr(int)
{
    return notIndentedYet();
}

bool TWOCamlIndenter::tag_spec_full(int)
{
    return notIndentedYet();
}

bool TWOCamlIndenter::extended_module_path(int)
{
    return notIndentedYet();
}

bool TWOCamlIndenter::type_params(int)
{
    return notIndentedYet();
}

bool TWOCamlIndenter::type_param(int)
{
    return notIndentedYet();
}

bool TWOCamlIndenter::type_parameters(int)
{
    return notIndentedYet();
}

bool TWOCamlIndenter::type_information(int)
{
    return notIndentedYet();
}

bool TWOCamlIndenter::type_representation(int)
{
    return notIndentedYet();
}

bool TWOCamlIndenter::constr_decl(int)
{
    return notIndentedYet();
}

bool TWOCamlIndenter::class_binding(int)
{
    return notIndentedYet();
}

bool TWOCamlIndenter::classtype_def(int)
{
    return notIndentedYet();
}

bool TWOCamlIndenter::class_type(int)
{
    return notIndentedYet();
}

bool TWOCamlIndenter::class_body_type(int)
{
    return notIndentedYet();
}

bool TWOCamlIndenter::class_path(int)
{
    return notIndentedYet();
}

bool TWOCamlIndenter::begin_class_expr(int)
{
    return notIndentedYet();
}

bool TWOCamlIndenter::class_expr(int)
{
    return notIndentedYet();
}

bool TWOCamlIndenter::class_field(int)
{
    return notIndentedYet();
}

bool TWOCamlIndenter::arguments(int)
{
    return notIndentedYet();
}
