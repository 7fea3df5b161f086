#pragma once
// The cards of one graphic placed from a template: its fields (texts, numbers and editable lists), its
// style slots with their kit marks, and its motion, speed and length.

#include <vector>

#include "app/inspector/panel.h"

namespace corvelin {
struct Clip;
struct Project;
struct Tokens;
namespace graphic_templates {
struct GraphicTemplate;
}
}  // namespace corvelin

namespace corvelin::app::inspector::read {

// The fields card (titled with the template's name, scope "template"), the "Style" card when the template
// offers style slots, and the "Motion" card. Values the clip does not set show the kit's, else the
// template's own.
std::vector<Card> template_cards(const Clip& clip, const graphic_templates::GraphicTemplate& graphic_template,
                                 const Project& project, const Tokens& tokens);

}  // namespace corvelin::app::inspector::read
