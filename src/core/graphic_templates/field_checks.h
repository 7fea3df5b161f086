#pragma once
// The one check every value of a template field passes, whoever sends it, and the words that describe a
// field's limits. A refusal is one sentence naming the field as "{label} ({id})" and saying what it takes.

#include <string>
#include <string_view>
#include <vector>

#include "core/graphic_templates/template_file.h"
#include "core/result.h"

namespace corvelin::graphic_templates {

// The JSON value as the field's value, or the sentence that refuses it.
Result<FieldValue, std::string> check(const TemplateField& field, const Json& value);

// What the field takes, as checks and the inspector say it: "at most 32 characters", "a whole number from 0
// to 10", "3 to 5 items of up to 48 characters each", "a colour like #2255DD".
std::string limits(const TemplateField& field);

// The composition variable that carries the field.
composition::VariableDecl variable(const TemplateField& field);

// A style value normalised ("#2255DD", a trimmed family name), or the sentence that refuses it. The word kit
// is refused here: callers that hand a slot back to the kit test for it first.
Result<std::string, std::string> check(StyleSlot slot, std::string_view text);

// The clip parameter of a value: lists become their items joined with line feeds.
ParamValue param(const FieldValue& value);
// The value as messages show it: a text in double quotes, a number's number text, a list's items joined
// with " · ".
std::string shown(const FieldValue& value);

// A decimal number as people type it, when it is finite.
std::optional<double> finite_decimal(std::string_view text);

}  // namespace corvelin::graphic_templates
