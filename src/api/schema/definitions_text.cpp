/*
 * Builds the schemas of titles, captions and spoken-word lookups. A text content refers to
 * TextStyle and TimedWord by "$ref", while the colour and animation schemas are written out in
 * full at each place that uses them. The text of the preset field is composed from the title
 * preset table on each call, so the schema follows that table without an edit here.
 */
#include "api/schema/definitions_text.h"

#include <string_view>

#include "api/schema/schema_builder.h"
#include "core/kit/title_presets.h"

namespace corvelin::command_schema {

JSONValue timed_word() {
  return S::object({{"text", S::typed("string")}, {"start", seconds()}, {"end", seconds()}}, {"text", "start", "end"},
                   std::nullopt, Closed::yes);
}

JSONValue spoken_words() {
  return S::object(
      {
          {"text", S::typed("string", "The words as said; case and punctuation don't matter.")},
          {"occurrence", S::typed("integer", "Which time they're said, 1 for the first (default).")},
      },
      {"text"}, "Words said on the timeline, found in the transcripts.", Closed::yes);
}

// The two alternatives can't overlap, as Color is an object and a token is a string. The string
// branch checks the type only; the braces are described, not enforced by the schema.
JSONValue text_colour() {
  return S::any_of({S::ref_("Color"), S::typed("string",
                                               "A brand kit token in braces, {brand.accent}: follows the project's "
                                               "kit (kept as the clip's kit: tag).")});
}

// One list serves both animationIn and animationOut, so a name added here is accepted in both
// directions.
JSONValue text_animation() {
  return S::enumeration(
      into_names({"none", "fade", "pop", "slideUp", "typewriter", "fadeIn", "fadeOut", "popIn", "popOut"}),
      "fade, pop, slideUp or typewriter, played backwards as animationOut. none switches the preset's off.");
}

// Nothing is required, because a missing field carries meaning of its own: the preset decides.
JSONValue text_style() {
  return S::object(
      {
          {"font", S::typed("string",
                            "A family (Tilt Warp), PostScript name or full name, or a brand kit token, "
                            "{type.heading}.")},
          {"size", S::number("Points at 1080p.")},
          {"weight", S::number("100 thin to 900 black.")},
          {"color", text_colour()},
          {"strokeColor", text_colour()},
          {"strokeWidth", S::number("Outline width in points at 1080p. 0 switches the preset's outline off.")},
          {"backgroundColor", text_colour()},
          {"alignment", S::enumeration(into_names({"left", "center", "right"}))},
          {"uppercase", S::typed("boolean")},
          {"shadow", S::typed("boolean")},
          {"lineSpacing", S::number()},
      },
      {},
      "The title's own style. Every field is optional, and one that's set wins over the preset even when it's "
      "false or 0. Leave a field out (or send null in a patch) to take the preset's. A backgroundColor with a 0 "
      "switches the preset's box off.",
      Closed::yes);
}

// Presets a ("Plain.") and b ("Big") give "A title preset: a (Plain); b (Big)." An empty list
// gives "A title preset: ."
std::string title_preset_list(const std::vector<TitlePreset>& presets) {
  std::string out = "A title preset: ";
  for (std::size_t i = 0; i < presets.size(); ++i) {
    if (i > 0) out += "; ";
    std::string_view summary = presets[i].summary;
    // Shortens only the view, so the preset's own text keeps its full stop. Just one is dropped:
    // "Wait.." becomes "Wait.", which keeps the list from reading "Plain.)" for ordinary
    // summaries.
    if (summary.ends_with('.')) summary.remove_suffix(1);
    out += presets[i].id;
    out += " (";
    out += summary;
    out += ')';
  }
  out += '.';
  return out;
}

JSONValue text_content() {
  return S::object(
      {
          {"text", S::typed("string")},
          {"preset", S::typed("string", title_preset_list(title_presets::all()))},
          {"style", S::ref_("TextStyle")},
          {"animationIn", text_animation()},
          {"animationOut", text_animation()},
          {"animationDuration", S::number("Seconds each animation takes. Leave it out for the preset's.")},
          {"words", S::array(S::ref_("TimedWord"), "For word-by-word captions.")},
      },
      {}, std::nullopt, Closed::yes);
}

}  // namespace corvelin::command_schema
