#pragma once
// Where clips use design tokens, and the resolving of those uses into values before a project is drawn.
// A text clip uses tokens through its kit tags, a graphic through parameters holding a reference such as
// "{brand.accent}", and any clip through a glow colour that is a reference; a parameter of an HTML visual
// that names one of its variables expects a font exactly when that variable is declared a font. Nothing here
// fails: references to tokens the kit lacks resolve to nothing and the clip keeps its own default.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/kit/kit_tokens.h"
#include "core/model/clip.h"
#include "core/model/graphic_content.h"
#include "core/model/project.h"
#include "core/params/param_value.h"

namespace corvelin {

// One use of a token in a clip.
struct TokenUse {
  std::string param;                // the style key, the graphic parameter's name, or "glow"
  std::string token;                // the token name, without braces
  std::optional<ParamValue> value;  // what the tokens give for it; none when missing or unusable
  bool font = false;                // the use expects a font family (otherwise a colour)
  bool follows = true;              // false when a text clip's own style sets the attribute, which overrides the tag

  // "{param} {reference} {value shown}", with " overridden" when the use does not follow:
  // "font {type.heading} Anton".
  std::string describe() const;

  friend bool operator==(const TokenUse&, const TokenUse&) = default;
};

// Whether the clip refers to any token: a glow colour, a graphic parameter or a kit tag of a text clip.
bool has_references(const Clip& clip);

// The uses of a text clip's kit tags (in key order) or of a graphic's parameters (in name order); none
// for other contents.
std::vector<TokenUse> content_uses(const Clip& clip, const Tokens& tokens);
// The use of a glow colour that is a reference.
std::optional<TokenUse> glow_use(const Clip& clip, const Tokens& tokens);
// The content uses, then the glow use.
std::vector<TokenUse> uses(const Clip& clip, const Tokens& tokens);

// Replaces the clip's references by values in place: the glow colour (white when the token gives no
// colour), a text clip's style attributes that follow their tags, and a graphic's parameters (removed
// when the token gives nothing). The kit tags stay. True when the clip had any use.
bool resolve_clip(Clip& clip, const Tokens& tokens);

// A copy of the project with every clip of every track resolved; none when no clip holds a reference,
// and the caller then draws the project itself.
std::optional<Project> resolved_project(const Project& project, const Tokens& tokens);

}  // namespace corvelin
