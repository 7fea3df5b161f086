/*
 * Finds the token references in clips and replaces them with values. content_uses and glow_use
 * turn references into TokenUse records without changing the clip, and resolve_clip then applies
 * those records in place. resolved_project runs resolve_clip over a copy of the project, after
 * has_references, which needs no tokens, has shown that at least one clip calls for it.
 */
#include "core/theming/token_resolution.h"

#include <fmt/format.h>

#include <utility>

#include "core/composition/composition_variables.h"
#include "core/model/text_tags.h"
#include "core/text/token_names.h"
#include "core/theming/token_refs.h"

namespace corvelin {

namespace {

// For graphics with this template name, kSectionCardTokens decides the kind of each parameter it
// lists.
constexpr std::string_view kSectionCardTemplate = "sectionCard";

// The text style's own value for a kit-tag key: its own value overrides the tag.
bool style_sets(const TextStyle& style, std::string_view key) {
  if (key == "font") return style.font.has_value();
  if (key == "color") return style.color.has_value();
  if (key == "strokeColor") return style.strokeColor.has_value();
  if (key == "backgroundColor") return style.backgroundColor.has_value();
  return false;
}

// Returns the address of the optional so the caller can set or clear it. Null for "font" and for
// unknown keys, which hold no colour.
std::optional<RGBA>* style_colour(TextStyle& style, std::string_view key) {
  if (key == "color") return &style.color;
  if (key == "strokeColor") return &style.strokeColor;
  if (key == "backgroundColor") return &style.backgroundColor;
  return nullptr;
}

// A colour value, or a text beginning with "#" that parses as one.
std::optional<RGBA> as_colour(const std::optional<ParamValue>& value) {
  if (!value) return std::nullopt;
  if (const RGBA* c = value->as_color()) return *c;
  if (const std::string* s = value->as_string(); s && s->starts_with('#')) return RGBA::from_hex(*s);
  return std::nullopt;
}

// The first source that knows the parameter decides: the section card's table, then the visual's
// declaration, then the token itself. A "type." token counts as a font even when the kit lacks it,
// while a name such as "brand.logoFont" does so only if the tokens hold a family for it.
bool graphic_param_is_font(const GraphicContent& graphic, const std::string& param, const std::string& token,
                           const Tokens& tokens, const std::optional<composition::VisualSource>& visual) {
  if (graphic.template_name == kSectionCardTemplate) {
    for (const SectionCardToken& row : kSectionCardTokens)
      if (row.param == param) return row.kind == TokenKind::Font;
  }
  // A declaration decides both ways: a parameter declared as a colour is no font even when it
  // holds a "type." token.
  if (const composition::VariableDecl* variable = visual ? visual->variable(param) : nullptr)
    return variable->kind == composition::VariableKind::font;
  return token.starts_with("type.") || tokens.font(token).has_value();
}

}  // namespace

std::string TokenUse::describe() const {
  return fmt::format("{} {} {}{}", param, reference(token),
                     value ? Tokens::shown(*value) : std::string("(not in the kit: its own default)"),
                     follows ? "" : " overridden");
}

bool has_references(const Clip& clip) {
  if (clip.video && clip.video->glow && clip.video->glow->token()) return true;
  if (const GraphicContent* graphic = clip.content.as_graphic()) {
    for (const auto& [name, value] : graphic->props)
      if (param_reference(value)) return true;
  }
  // Tags count on text clips only; a kit tag on a graphic is no reference.
  if (clip.content.as_text()) {
    for (const std::string& t : clip.tags)
      if (parse_tag(t)) return true;
  }
  return false;
}

std::vector<TokenUse> content_uses(const Clip& clip, const Tokens& tokens) {
  std::vector<TokenUse> out;
  if (const TextContent* text = clip.content.as_text()) {
    for (const auto& [key, token] : text_references(clip)) {
      const bool font = key == "font";
      out.push_back(TokenUse{key, token, tokens.resolve(token, font), font, !style_sets(text->style, key)});
    }
  } else if (const GraphicContent* graphic = clip.content.as_graphic()) {
    std::optional<composition::VisualSource> visual;
    bool visual_read = false;  // only graphics with references pay for reading their declarations
    for (const auto& [name, value] : graphic->props) {
      std::optional<std::string> token = param_reference(value);
      if (!token) continue;
      // The flag records the reading separately from the result, so the declarations are read at
      // most once per call, whatever came back.
      if (!visual_read) {
        visual = composition::VisualSource::of(*graphic);
        visual_read = true;
      }
      const bool font = graphic_param_is_font(*graphic, name, *token, tokens, visual);
      // Resolving has to come before the push below, which moves the token's text away.
      std::optional<ParamValue> resolved = tokens.resolve(*token, font);
      out.push_back(TokenUse{name, std::move(*token), std::move(resolved), font, true});
    }
  }
  return out;
}

std::optional<TokenUse> glow_use(const Clip& clip, const Tokens& tokens) {
  if (!clip.video || !clip.video->glow) return std::nullopt;
  std::optional<std::string> token = clip.video->glow->token();
  if (!token) return std::nullopt;
  std::optional<ParamValue> value = tokens.resolve(*token, false);
  return TokenUse{"glow", std::move(*token), std::move(value), false, true};
}

std::vector<TokenUse> uses(const Clip& clip, const Tokens& tokens) {
  std::vector<TokenUse> out = content_uses(clip, tokens);
  if (std::optional<TokenUse> glow = glow_use(clip, tokens)) out.push_back(std::move(*glow));
  return out;
}

bool resolve_clip(Clip& clip, const Tokens& tokens) {
  const std::optional<TokenUse> glow = glow_use(clip, tokens);
  // A glow use exists only if the clip has video properties with a glow, so the access needs no
  // further test. This write replaces the reference itself, since the colour field held it.
  if (glow) clip.video->glow->color = as_colour(glow->value).value_or(RGBA{1, 1, 1, 1}).hex();

  // The uses are collected before anything is written, so the loops below can change the style or
  // erase parameters without disturbing the iteration that found them.
  const std::vector<TokenUse> content = content_uses(clip, tokens);
  if (TextContent* text = std::get_if<TextContent>(&clip.content.value)) {
    for (const TokenUse& use : content) {
      // Resolving fills the style, so for that key a later call finds a value set and leaves it,
      // whatever tokens it gets. Applying another kit needs the unresolved clip.
      if (!use.follows || !use.value) continue;
      if (use.font) {
        if (const std::string* family = use.value->as_string()) text->style.font = *family;
      } else if (std::optional<RGBA>* colour = style_colour(text->style, use.param)) {
        *colour = as_colour(use.value);
      }
    }
  } else if (GraphicContent* graphic = std::get_if<GraphicContent>(&clip.content.value)) {
    for (const TokenUse& use : content) {
      if (use.value)
        graphic->props.insert_or_assign(use.param, *use.value);
      else
        graphic->props.erase(use.param);
    }
  }
  // Uses that were overridden or had no value count too, so true does not mean the clip changed.
  return !content.empty() || glow.has_value();
}

std::optional<Project> resolved_project(const Project& project, const Tokens& tokens) {
  bool any = false;
  for (const Track* track : project.video_audio_and_look_tracks()) {
    for (const Clip& clip : track->clips) {
      if (has_references(clip)) {
        any = true;
        break;
      }
    }
    if (any) break;
  }
  if (!any) return std::nullopt;
  Project copy = project;
  // Clips without references pass through resolve_clip unchanged, so they need no test here.
  for (TrackList* list : {&copy.videoTracks, &copy.audioTracks, &copy.lookTracks})
    for (Track& track : *list)
      for (Clip& clip : track.clips) resolve_clip(clip, tokens);
  return copy;
}

}  // namespace corvelin
