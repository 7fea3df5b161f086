#pragma once
// Whether some graphic renderer draws a template, as the render planner asks it. The renderers live in a
// higher layer, which installs the question here once; until it does no template is drawn (the planner draws
// section cards itself).

#include <string_view>

namespace corvelin::graphics {

using TemplateTest = bool (*)(std::string_view template_name);

// Installs the question; later calls replace it. Safe against concurrent askers.
void set_template_test(TemplateTest test);

// Whether an installed renderer draws the template; false before one is installed.
bool draws_template(std::string_view template_name);

}  // namespace corvelin::graphics
