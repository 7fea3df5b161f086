/*
 * Turns a visual into a graphic template whose fields a user can fill in. candidates() lists the
 * values that could become fields, and build() works out the same list again, so the ids picked
 * from the first are the ones the second accepts. A visual that came from a template reuses that
 * template's fields and keeps its markup; any other gets candidates from its variables, words and
 * colours, and build() rewrites the markup so the chosen ones can be changed. The declarations
 * then take the visual's present values, and the remaining settings are filled in last. Checking
 * and choosing names is left to separate functions that build() doesn't call.
 */
#include "core/graphic_templates/template_save.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "core/composition/composition_reader.h"
#include "core/composition/composition_rewrite.h"
#include "core/graphic_templates/field_checks.h"
#include "core/json/number_text.h"
#include "core/json/utf8.h"
#include "core/numeric/decimal_rounding.h"
#include "core/text/ascii_text.h"
#include "core/text/token_names.h"
#include "core/text/unicode_text.h"

namespace corvelin::graphic_templates {

namespace {

using composition::VariableDecl;
using composition::VariableKind;

// Limits on what is offered: the first 16 runs of words, of which the first 8 start switched on,
// and the first 12 colours, which start switched off.
constexpr std::size_t kMostWordRuns = 16;
constexpr std::size_t kChosenWordRuns = 8;
constexpr std::size_t kMostColours = 12;
constexpr std::size_t kLabelCharacters = 24;
constexpr std::size_t kMostNameCharacters = 60;
constexpr std::size_t kMostSlugCharacters = 32;

// A composition that can't be parsed counts as declaring nothing, so listing candidates doesn't
// fail. build() parses it again and returns the error.
std::vector<VariableDecl> declared_variables(std::string_view composition) {
  Result<composition::CompositionInfo, std::string> info = composition::parse_composition(composition);
  return info ? std::move(info->variables) : std::vector<VariableDecl>{};
}

// The length test comes first because front() and back() need a non-empty text, and a lone brace
// would make the inner length wrap below zero.
bool is_token_text(std::string_view text) {
  return text.size() >= 2 && text.front() == '{' && text.back() == '}' &&
         is_token_name(text.substr(1, text.size() - 2));
}

// The run's opening words, whole, up to 24 characters; "…" where more words were left out.
std::string words_label(std::string_view text) {
  std::string taken;
  std::size_t count = 0;
  for (std::string_view word : split_at_whitespace(text)) {
    const std::size_t characters = utf8::code_point_count(word);
    // Counts code points, not bytes, so an accented letter weighs the same as a plain one. Words
    // aren't cut: a first word of 25 characters leaves just the ellipsis.
    if (count + characters > kLabelCharacters) {
      taken += "\xE2\x80\xA6";
      break;
    }
    if (!taken.empty()) {
      taken += ' ';
      ++count;
    }
    taken += word;
    count += characters;
  }
  return fmt::format("Words \xE2\x80\x9C{}\xE2\x80\x9D", taken);
}

// Gives nothing when the value can't be a field of the variable's kind: a string variable needs
// text without a line break, a number variable needs a number, and kinds not handled here, such as
// boolean, are not offered. A colour accepts a value of any type, through its text form.
std::optional<Candidate> variable_candidate(const VariableDecl& variable, const ParamValue& value) {
  Candidate c{FieldValue::text(""), variable.id, variable.label, true, FieldKind::text, CandidateSource::variable};
  switch (variable.kind) {
    case VariableKind::string: {
      const std::string* text = value.as_string();
      if (!text || text->find('\n') != std::string::npos) return std::nullopt;
      c.value = FieldValue::text(*text);
      return c;
    }
    case VariableKind::number:
      if (const double* number = value.as_number()) {
        c.value = FieldValue::number(*number);
        c.kind = FieldKind::number;
        return c;
      }
      return std::nullopt;
    case VariableKind::color: {
      const std::string* text = value.as_string();
      c.value = FieldValue::text(param_text(value));
      c.kind = FieldKind::colour;
      // A colour given as a token in braces is offered but starts switched off; a plain colour
      // value starts switched on.
      c.on = !(text && is_token_text(*text));
      return c;
    }
    default: return std::nullopt;
  }
}

// The candidates of an HTML visual, with the runs and literals the words and colour candidates stand for.
struct VisualParts {
  std::vector<Candidate> candidates;
  std::vector<composition::TextRun> runs;
  std::vector<composition::ColourLiteral> colours;
};

// Candidates are listed as variables, then words, then colours. field_edits() depends on words and
// colours keeping the order of `runs` and `colours`, so don't sort or filter one without the
// other.
VisualParts visual_parts(const VisualToSave& visual) {
  VisualParts parts;
  const std::vector<VariableDecl> declared = declared_variables(visual.composition);
  for (const VariableDecl& variable : declared)
    if (std::optional<Candidate> c = variable_candidate(variable, variable_value(visual.values, variable)))
      parts.candidates.push_back(std::move(*c));

  parts.runs = composition::text_runs(visual.composition);
  if (parts.runs.size() > kMostWordRuns) parts.runs.resize(kMostWordRuns);
  // The id is text-1 for the first run, or text-1-2 when the composition already declares text-1.
  // The lists are cut before this loop, so each words candidate has its run.
  for (std::size_t i = 0; i < parts.runs.size(); ++i)
    parts.candidates.push_back(
        Candidate{FieldValue::text(parts.runs[i].text), free_id(declared, fmt::format("text-{}", i + 1)),
                  words_label(parts.runs[i].text), i < kChosenWordRuns, FieldKind::text, CandidateSource::words});

  parts.colours = composition::colour_literals(visual.composition);
  if (parts.colours.size() > kMostColours) parts.colours.resize(kMostColours);
  // One candidate stands for a colour wherever it occurs, since a literal carries a list of
  // ranges.
  for (std::size_t i = 0; i < parts.colours.size(); ++i)
    parts.candidates.push_back(
        Candidate{FieldValue::text(parts.colours[i].key), free_id(declared, fmt::format("colour-{}", i + 1)),
                  fmt::format("Colour {}", i + 1), false, FieldKind::colour, CandidateSource::colour});
  return parts;
}

std::vector<Candidate> template_candidates(const GraphicTemplate& source, const VisualToSave& visual) {
  std::vector<Candidate> out;
  for (const TemplateField& field : source.fields) {
    // The visual's own value comes first, and the field's default fills in where the template
    // finds none.
    FieldValue value = source.field_value(field.id, visual.values).value_or(field.default_value);
    out.push_back(Candidate{std::move(value), field.id, field.label, true, field.kind, CandidateSource::field});
  }
  return out;
}

// The pointers in `chosen` must point into parts.candidates itself, not into a copy, because a
// candidate's place in that array leads back to its run or literal. The ranges refer to the
// composition before any edit.
std::vector<TextEdit> field_edits(std::string_view composition, const VisualParts& parts,
                                  const std::vector<const Candidate*>& chosen) {
  std::vector<TextEdit> edits;
  for (const Candidate* c : chosen) {
    if (c->source == CandidateSource::words) {
      // Counts the words candidates that stand before this one. With three variables first, the
      // candidate at index 4 has one words candidate before it, so it belongs to runs[1].
      const std::size_t run = static_cast<std::size_t>(std::count_if(
          parts.candidates.data(), c, [](const Candidate& x) { return x.source == CandidateSource::words; }));
      const composition::ByteRange range = parts.runs[run].range;
      // Wraps the bytes as they stand in the markup rather than the run's text, so the way they
      // were written there is kept.
      edits.push_back(TextEdit{range, fmt::format("<span data-nb-field=\"{}\">{}</span>", c->id,
                                                  composition.substr(range.start, range.size()))});
    } else if (c->source == CandidateSource::colour) {
      const std::size_t literal = static_cast<std::size_t>(std::count_if(
          parts.candidates.data(), c, [](const Candidate& x) { return x.source == CandidateSource::colour; }));
      const composition::ColourLiteral& colour = parts.colours[literal];
      // Each place the colour occurs gets the same variable, with the old colour as the fallback
      // should the variable not be set.
      for (const composition::ByteRange& range : colour.ranges)
        edits.push_back(TextEdit{range, fmt::format("var(--{}, {})", c->id, colour.key)});
    }
  }
  return edits;
}

// Before the last "</body" in any case, or at the end.
std::string with_fields_script(std::string text) {
  // Starts one byte past each hit, so the search moves on and `last` ends at the final match.
  std::size_t last = std::string::npos;
  for (std::size_t at = find_ascii_insensitive(text, "</body"); at != std::string::npos;
       at = find_ascii_insensitive(text, "</body", at + 1))
    last = at;
  text.insert(last == std::string::npos ? text.size() : last, kFieldsScript);
  return text;
}

// A declaration's default from the visual's value, in the form its kind takes.
ParamValue declared_default(const VariableDecl& variable, const ParamValue& value) {
  // A number or boolean variable drops a value of another type and keeps its own default. Other
  // kinds turn it into text, so a true given to a string variable becomes "true".
  switch (variable.kind) {
    case VariableKind::number: return value.as_number() ? value : variable.default_value;
    case VariableKind::boolean: return value.as_bool() ? value : variable.default_value;
    default: return value.as_string() ? value : ParamValue::string(param_text(value));
  }
}

TemplateField field_of(const Candidate& c) {
  TemplateField field;
  field.id = c.id;
  field.label = c.label;
  field.kind = c.kind;
  field.default_value = c.value;
  if (c.kind == FieldKind::text) {
    // Leaves room for about twice the present text, within 40 to 200 characters: 6 characters give
    // 40, 30 give 60 and 150 give 200.
    if (const std::string* text = c.value.as_text())
      field.max_length = std::clamp<std::uint64_t>(2 * utf8::code_point_count(*text), 40, 200);
    field.optional = true;
  }
  // Without this the field would take whole numbers only, as 0 decimals is the default.
  if (c.kind == FieldKind::number) field.decimals = 2;
  // Must match the attribute that field_edits() writes around the words, or the selector finds
  // nothing.
  if (c.source == CandidateSource::words) field.box = fmt::format("[data-nb-field=\"{}\"]", c.id);
  return field;
}

double to_millisecond(double seconds) { return rounded_to_decimals(seconds, 3); }

// Full stops at the end of the template's summary are removed so the sentence can go on: "A term."
// from Callout becomes "A term, saved from callout". Without a template, a clip name of nothing
// but white space counts as no name.
std::string summary_of(const VisualToSave& visual) {
  if (const std::optional<GraphicTemplate>& source = visual.source_template) {
    std::string_view summary = source->summary;
    while (!summary.empty() && summary.back() == '.') summary.remove_suffix(1);
    return fmt::format("{}, saved from {}", summary, to_lower(source->name));
  }
  const std::string_view clip = visual.clip_name ? trim_whitespace_and_newlines(*visual.clip_name) : "";
  if (clip.empty()) return "Saved from a visual";
  return fmt::format("Saved from {}", clip);
}

// The settings a saved template takes from the visual and, when it came from one, from its template.
void take_settings(GraphicTemplate& t, const VisualToSave& visual) {
  const GraphicTemplate* source = visual.source_template ? &*visual.source_template : nullptr;
  t.summary = summary_of(visual);
  t.renderer = visual.renderer;
  t.depth = visual.depth;
  t.length = to_millisecond(visual.length);
  t.poster.image = "poster.png";
  if (source) {
    t.style = source->style;
    t.motion = source->motion;
    t.fills_frame = source->fills_frame;
    // The template's poster moment is kept unless it falls in the last quarter second or later. In
    // a visual of 4 seconds, 3.8 isn't below 3.75, so the poster moves to the middle, at 2.
    t.poster.at = to_millisecond(source->poster.at < visual.length - 0.25 ? source->poster.at : visual.length * 0.5);
    // A visual shortened below the template's shortest length lowers that limit, so it never
    // exceeds the new length.
    t.min_length = to_millisecond(std::min(source->min_length, visual.length));
    // Style and motion values are carried over as props, so a clip made from the saved template
    // starts with the same look.
    for (const auto& [key, value] : visual.values)
      if (key.starts_with("style.") || key.starts_with("motion.")) t.props.emplace(key, value);
  } else {
    // Without a template there are no slots or moves to take over, so the composition's own moves
    // are the one choice. The shortest length is 1.5 seconds, or the whole length when that is
    // less.
    t.motion = {MotionChoice::own};
    t.poster.at = to_millisecond(visual.length * 0.5);
    t.min_length = to_millisecond(std::min(visual.length, 1.5));
  }
}

}  // namespace

// Works from the end of the text to the start, so a replacement doesn't shift the ranges still to
// come. Where two overlap, the one that starts later wins: of 2 to 6 and 4 to 8, the second is
// applied and the first skipped. With equal starts, the one listed first goes first. Ranges that
// only touch are both applied.
std::string with_edits(std::string text, std::vector<TextEdit> edits) {
  std::stable_sort(edits.begin(), edits.end(),
                   [](const TextEdit& a, const TextEdit& b) { return a.range.start > b.range.start; });
  std::vector<composition::ByteRange> done;
  for (const TextEdit& edit : edits) {
    const bool overlaps = std::any_of(done.begin(), done.end(), [&](const composition::ByteRange& r) {
      return edit.range.start < r.end && r.start < edit.range.end;
    });
    // Drops a range that is reversed or runs past the text before replace() sees it, as replace()
    // throws on a start beyond the end.
    if (overlaps || edit.range.end > text.size() || edit.range.start > edit.range.end) continue;
    text.replace(edit.range.start, edit.range.size(), edit.text);
    done.push_back(edit.range);
  }
  return text;
}

std::vector<Candidate> candidates(const VisualToSave& visual) {
  if (visual.source_template) return template_candidates(*visual.source_template, visual);
  return visual_parts(visual).candidates;
}

Result<GraphicTemplate, std::string> build(const VisualToSave& visual, std::string_view name,
                                           const std::optional<std::vector<std::string>>& keep) {
  const GraphicTemplate* source = visual.source_template ? &*visual.source_template : nullptr;
  // Runs and colours stay empty for a visual from a template. Its candidates come from fields, so
  // nothing below looks for a run or literal.
  const VisualParts parts = source ? VisualParts{template_candidates(*source, visual), {}, {}} : visual_parts(visual);
  const auto is_candidate = [&](std::string_view id) {
    return std::any_of(parts.candidates.begin(), parts.candidates.end(),
                       [&](const Candidate& c) { return c.id == id; });
  };
  if (keep) {
    // The first unknown id ends the build, with a message listing the ids that would be accepted.
    for (const std::string& id : *keep) {
      if (is_candidate(id)) continue;
      std::vector<std::string_view> ids;
      for (const Candidate& c : parts.candidates) ids.push_back(c.id);
      const std::string listed = ids.empty() ? std::string("nothing") : fmt::format("{}", fmt::join(ids, ", "));
      return unexpected(fmt::format("There's no field {} to keep. What can be kept: {}.", id, listed));
    }
  }
  // Fields follow the order of the candidates, not of `keep`, and an id repeated in `keep` gives
  // one field. No `keep` means the candidates that are on; an empty one means no fields at all.
  std::vector<const Candidate*> chosen;
  for (const Candidate& c : parts.candidates) {
    const bool kept = keep ? std::find(keep->begin(), keep->end(), c.id) != keep->end() : c.on;
    if (kept) chosen.push_back(&c);
  }

  const composition::CompositionInfo info = TRY(composition::parse_composition(visual.composition));
  std::string text = visual.composition;
  // The ranges were measured on the unedited composition, so this comes before the script is
  // inserted, which could shift them.
  if (!source) text = with_edits(std::move(text), field_edits(visual.composition, parts, chosen));
  if (std::any_of(chosen.begin(), chosen.end(), [](const Candidate* c) { return c->source == CandidateSource::words; }))
    text = with_fields_script(std::move(text));

  // Variables that weren't kept also take the visual's value as their default, so the template
  // looks like the visual it was saved from.
  std::vector<VariableDecl> declarations = info.variables;
  for (VariableDecl& variable : declarations)
    variable.default_value = declared_default(variable, variable_value(visual.values, variable));

  GraphicTemplate t;
  for (const Candidate* c : chosen) {
    TemplateField field = field_of(*c);
    const auto declared =
        std::find_if(declarations.begin(), declarations.end(), [&](const VariableDecl& v) { return v.id == field.id; });
    // A field already declared only has its default updated. If the source template has that
    // field, its label, limits and other settings are taken over in place of the ones derived from
    // the candidate. An undeclared field, such as chosen words or a colour, gets a new
    // declaration, which its edit in the markup refers to.
    if (declared != declarations.end()) {
      if (const TemplateField* own = source ? source->field(field.id) : nullptr) {
        field = *own;
        field.default_value = c->value;
      }
      declared->default_value = param(c->value);
    } else {
      // Growing the vector makes `declared` invalid, which is harmless because it isn't used again
      // and is looked up afresh for the next field.
      declarations.push_back(variable(field));
    }
    t.fields.push_back(std::move(field));
  }
  t.composition = TRY(composition::with_declarations(text, declarations));
  t.name = std::string(trim_whitespace_and_newlines(name));
  take_settings(t, visual);
  return t;
}

// Trims first, so a line break at either end is forgiven and only one inside the name is refused.
// The limit counts code points, and the trimmed name is what comes back.
Result<std::string, std::string> check_name(std::string_view name) {
  const std::string_view trimmed = trim_whitespace_and_newlines(name);
  if (trimmed.empty()) return unexpected(std::string("A template needs a name."));
  if (trimmed.find_first_of("\n\r/\\") != std::string_view::npos)
    return unexpected(std::string("A template's name is one line, without slashes."));
  if (utf8::code_point_count(trimmed) > kMostNameCharacters)
    return unexpected(std::string("A template's name is at most 60 characters."));
  return std::string(trimmed);
}

// Tries the plain name, then "Callout (2)", "Callout (3)" and so on. There is no upper limit, so
// `taken` must at some point answer no.
std::string free_name(std::string_view name, const std::function<bool(std::string_view)>& taken) {
  const std::string trimmed(trim_whitespace_and_newlines(name));
  if (!taken(trimmed)) return trimmed;
  for (std::uint64_t n = 2;; ++n)
    if (std::string numbered = fmt::format("{} ({})", trimmed, n); !taken(numbered)) return numbered;
}

// Keeps ASCII letters and digits in lower case and turns each stretch of anything else into one
// dash: "Lower  Third!" gives "lower-third". Letters outside ASCII count as anything else, so a
// name made only of those falls back to "template".
std::string slug(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (is_ascii_alnum(c))
      out += ascii_lower(c);
    else if (!out.empty() && out.back() != '-')
      out += '-';
  }
  const auto trimmed_dashes = [](std::string& s) {
    while (!s.empty() && s.back() == '-') s.pop_back();
  };
  trimmed_dashes(out);  // a leading "-" is never written
  if (out.size() > kMostSlugCharacters) out.resize(kMostSlugCharacters);
  // Trimmed again because the cut at 32 characters can land just after a dash.
  trimmed_dashes(out);
  return out.empty() ? "template" : out;
}

// Compares with declared variables only; the numbers in text-1, text-2 and so on keep the
// generated ids apart from one another.
std::string free_id(const std::vector<VariableDecl>& declared, std::string_view wanted) {
  const auto used = [&](std::string_view id) {
    return std::any_of(declared.begin(), declared.end(), [&](const VariableDecl& v) { return v.id == id; });
  };
  if (!used(wanted)) return std::string(wanted);
  for (std::size_t n = 2;; ++n)
    if (std::string id = fmt::format("{}-{}", wanted, n); !used(id)) return id;
}

std::string param_text(const ParamValue& value) {
  if (const double* number = value.as_number()) return graphic_number_text(*number);
  if (const bool* flag = value.as_bool()) return *flag ? "true" : "false";
  if (const std::string* text = value.as_string()) return *text;
  if (const RGBA* colour = value.as_color()) return colour->hex();
  return "";
}

// A value set on the visual wins even when its type doesn't suit the variable;
// variable_candidate() and declared_default() deal with such a mismatch.
ParamValue variable_value(const std::map<std::string, ParamValue>& values, const VariableDecl& variable) {
  const auto found = values.find(variable.id);
  return found == values.end() ? variable.default_value : found->second;
}

}  // namespace corvelin::graphic_templates
