#pragma once
// Turning an HTML visual, or a graphic made from a template, into a new graphic template: what of it can become
// a field, the template built from the chosen parts (text runs wrapped in field spans, colours turned into
// variables), and the checks and forms of a template's name and folder.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/composition/tag_scanner.h"
#include "core/graphic_templates/graphic_template.h"

namespace corvelin::graphic_templates {

// Where a candidate comes from: a field of the source template, a declared variable, a run of visible text,
// a colour literal of the CSS.
enum class CandidateSource { field, variable, words, colour };

}  // namespace corvelin::graphic_templates

namespace corvelin {

template <>
struct EnumWords<graphic_templates::CandidateSource> {
  static constexpr std::string_view type_name = "CandidateSource";
  using C = graphic_templates::CandidateSource;
  static constexpr std::array words = {EnumWord<C>{C::field, "field"}, EnumWord<C>{C::variable, "variable"},
                                       EnumWord<C>{C::words, "words"}, EnumWord<C>{C::colour, "colour"}};
};

}  // namespace corvelin

namespace corvelin::graphic_templates {

// The visual as the caller hands it over.
struct VisualToSave {
  std::optional<std::string> clip_name;
  std::string composition;
  std::optional<GraphicTemplate> source_template;  // the template the visual was made from, when found
  double length = 0;                               // seconds
  std::map<std::string, ParamValue> values;        // the clip's parameters
  Depth depth = Depth::front;
  composition::RendererChoice renderer = composition::RendererChoice::webkit;
};

// One part of the visual that can become a field.
struct Candidate {
  FieldValue value;
  std::string id;  // unique among the composition's declared variables
  std::string label;
  bool on = false;  // chosen when the caller names none
  FieldKind kind = FieldKind::text;
  CandidateSource source = CandidateSource::field;

  friend bool operator==(const Candidate&, const Candidate&) = default;
};

// The script that fills every element carrying data-nb-field with its variable's text when the page runs.
inline constexpr std::string_view kFieldsScript =
    R"js(<script data-nimbrello-fields>(function(){var h=window.__hyperframes,v=h&&typeof h.getVariables==="function"?h.getVariables():(window.__hfVariables||{});var n=document.querySelectorAll("[data-nb-field]");for(var i=0;i<n.length;i++){var k=n[i].getAttribute("data-nb-field"),x=v[k];if(typeof x==="string"||typeof x==="number")n[i].textContent=String(x);}})();</script>)js";

// A replacement of one byte range of a text.
struct TextEdit {
  composition::ByteRange range;
  std::string text;
};

// The text with the edits applied from the largest start down (equal starts in their given order), so earlier
// ranges still hold. An edit overlapping one already applied is left out: its range no longer describes the text.
std::string with_edits(std::string text, std::vector<TextEdit> edits);

// A template's fields when the visual came from one; otherwise its string, number and colour variables, up to
// 16 text runs (the first 8 chosen) and up to 12 colour literals (none chosen).
std::vector<Candidate> candidates(const VisualToSave& visual);

// The new template, with no id, pack or save time. `keep` names the candidates to turn into fields; without
// it, the chosen ones. Fails on a kept id that is no candidate and on a composition that cannot be read or
// given its declarations.
Result<GraphicTemplate, std::string> build(const VisualToSave& visual, std::string_view name,
                                           const std::optional<std::vector<std::string>>& keep);

// The trimmed name, or why it cannot name a template.
Result<std::string, std::string> check_name(std::string_view name);
// The trimmed name, or "{name} (2)", "{name} (3)"... whichever `taken` says is free first.
std::string free_name(std::string_view name, const std::function<bool(std::string_view)>& taken);
// A folder-safe id of at most 32 characters: ASCII letters lower-cased, digits, single "-" for anything else;
// "template" when nothing is left.
std::string slug(std::string_view name);
// `wanted`, or "{wanted}-2", "{wanted}-3"... whichever no declared variable has as its id first.
std::string free_id(const std::vector<composition::VariableDecl>& declared, std::string_view wanted);
// A value as text: the number text of graphics, "true"/"false", the text itself, a colour as "#RRGGBB"; a
// point, which has no text, as the empty text.
std::string param_text(const ParamValue& value);
// The visual's value for the variable, else its default.
ParamValue variable_value(const std::map<std::string, ParamValue>& values, const composition::VariableDecl& variable);

}  // namespace corvelin::graphic_templates
