/*
 * Builds the cards of the project panel from a project's look and its settings, changing neither.
 * Each card function takes the project by const reference and returns a finished card, so they can
 * be called in any order and share no state. The look and its canvas are both optional; two small
 * readers at the top absorb that, so a project with neither still gets full cards showing
 * defaults. Rows the user can set carry a Field naming the setting, while facts and notes carry
 * none.
 */
#include "app/inspector/panels/project_cards.h"

#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app/inspector/live/previews.h"
#include "app/inspector/read/picture_cards.h"
#include "app/inspector/read/rows.h"
#include "app/inspector/read/shared.h"
#include "app/inspector/scene_preset.h"
#include "core/json/enum_words.h"
#include "core/look/canvas_style.h"
#include "core/model/project.h"
#include "core/overloaded.h"
#include "format/sv/sv_scene_presets.h"

namespace corvelin::app::inspector::read {
namespace {

// U+2212 takes three bytes in UTF-8 where the ASCII hyphen takes one, so each replacement grows
// the text by two bytes.
constexpr std::string_view kMinus = "\u2212";

// A project without a look reads as an empty look: every setting at its default.
const ProjectLook& look_of(const Project& project) {
  // Static, because the function returns a reference and the empty look has to outlive the call.
  // With a look present the reference points into the project and lasts only as long as that look
  // does.
  static const ProjectLook empty;
  return project.look ? *project.look : empty;
}

// Gives a copy, and nullopt both for a project without a look and for a look without a canvas, so
// callers pick their own default once for the two cases.
std::optional<CanvasStyle> canvas_of(const Project& project) {
  return project.look ? project.look->canvas : std::nullopt;
}

std::string with_minus_signs(std::string text) {
  std::string out;
  out.reserve(text.size() + 4);
  for (const char c : text) {
    if (c == '-')
      out += kMinus;
    else
      out += c;
  }
  return out;
}

// Frames a second as a whole number; a rate without a denominator shows 0 rather than "nan".
std::string whole_fps(const FrameRate& rate) {
  if (rate.denominator == 0) return "0";
  // Both sides become double before dividing, so 30000/1001 gives 29.97 and shows as "30"; integer
  // division would cut it to 29.
  const double fps = static_cast<double>(rate.numerator) / static_cast<double>(rate.denominator);
  return std::isfinite(fps) ? fmt::format("{:.0f}", fps) : "0";
}

// Without a slash the whole path is the name. A path ending in a slash gives an empty name, since
// substr accepts a start equal to the length.
std::string file_name(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// The project stores no preset id that is read here: each preset's look is worked out and compared
// with the current one, and equality decides. Any small change to the look therefore leaves no
// chip chosen.
Card scene_card(const Project& project) {
  Row::Chips chips;
  chips.field = Field::ScenePreset;
  const std::vector<format::EditScenePreset> presets = format::sv_scene_presets::built_in();
  chips.choices.reserve(presets.size());
  // The presets' looks are worked out on the light copy: they only touch the look, and the copy keeps the
  // look without the timeline's clips.
  const Project light = live::light(project);
  const ProjectLook& current = look_of(project);
  for (const format::EditScenePreset& preset : presets) {
    chips.choices.push_back(Choice::create(preset.id, preset.name));
    // The first match wins when presets share a look. Later presets still add their choice, but
    // their looks are no longer worked out.
    if (chips.value) continue;
    // A preset that yields no look keeps its chip and can't be the chosen one.
    const std::optional<ProjectLook> look = edit::look_of_preset(light, preset.id);
    if (look && *look == current) chips.value = preset.id;
  }
  return plain_card("Scene", {Row{std::move(chips)}});
}

Card canvas_card(const Project& project) {
  const ProjectLook& look = look_of(project);
  const std::optional<CanvasStyle> canvas = canvas_of(project);
  std::vector<Row> rows;
  rows.reserve(4);
  rows.push_back(segmented({Choice::create("original", "Original"), Choice::create("16:9", "16:9"),
                            Choice::create("9:16", "9:16"), Choice::create("1:1", "1:1"), Choice::create("4:5", "4:5")},
                           std::nullopt, std::string(word_of(look.aspect.value_or(CanvasAspect::original))),
                           Field::Aspect));
  rows.push_back(reframe_row(project));
  // Padding is kept as a fraction and shown as a percentage: 0.2 reads 20.0 %, and a step of 0.005
  // is half a percent, which is why one decimal is needed.
  rows.push_back(
      slider("Padding", Field::Padding, canvas ? canvas->padding : 0.0, 0, 0.2, 0.005, Format{Format::Percent{1}}));
  const ProjectSettings& settings = project.settings;
  rows.push_back(Row::fact(
      "Size", fmt::format("{} × {} · {} fps", settings.width, settings.height, whole_fps(settings.frameRate))));
  return plain_card("Canvas", std::move(rows));
}

// Visits the backdrop twice, first for the word of its kind and then for the rows that kind needs.
// A new alternative must be handled in both visits, or the code does not compile.
Card backdrop_card(const Project& project) {
  const std::optional<CanvasStyle> canvas = canvas_of(project);
  const CanvasBackdrop backdrop = canvas ? canvas->backdrop : CanvasBackdrop{};
  const bool image = std::holds_alternative<CanvasBackdrop::Image>(backdrop.value);
  std::vector<Choice> kinds = {Choice::create("none", "None"), Choice::create("solid", "Solid"),
                               Choice::create("gradient", "Gradient")};
  // An image can only be chosen from a file, so its choice shows only while the backdrop is one.
  if (image) kinds.push_back(Choice::create("image", "Image"));
  // Named and custom gradients share the word "gradient", so one choice stands for both. The
  // lambdas must all return the same type, as std::visit requires.
  const std::string_view kind = std::visit(Overloaded{
                                               [](const CanvasBackdrop::None&) { return "none"; },
                                               [](const CanvasBackdrop::Solid&) { return "solid"; },
                                               [](const CanvasBackdrop::Gradient&) { return "gradient"; },
                                               [](const CanvasBackdrop::GradientCustom&) { return "gradient"; },
                                               [](const CanvasBackdrop::Image&) { return "image"; },
                                           },
                                           backdrop.value);
  std::vector<Row> rows;
  rows.push_back(segmented(std::move(kinds), std::nullopt, std::string(kind), Field::BackdropKind));

  // Shared by both gradient kinds. A custom gradient passes nullopt, because it matches no preset
  // and so no swatch may be marked as chosen.
  const auto gradients = [](std::optional<std::string> value) {
    Row::Swatches row;
    row.label = "Gradient";
    row.field = Field::BackdropGradient;
    row.value = std::move(value);
    for (const BackdropGradient& g : BackdropGradient::presets()) {
      Swatch s = swatch(g.start.hex(), g.name);
      s.second = hex(g.end);
      row.swatches.push_back(std::move(s));
    }
    return Row{std::move(row)};
  };
  std::visit(
      Overloaded{
          [&](const CanvasBackdrop::None&) { rows.push_back(note_row("The recording fills the frame edge to edge.")); },
          [&](const CanvasBackdrop::Solid& solid) {
            rows.push_back(colour_row("Colour", Field::BackdropColour, solid.color));
          },
          [&](const CanvasBackdrop::Gradient& named) { rows.push_back(gradients(named.preset)); },
          [&](const CanvasBackdrop::GradientCustom&) { rows.push_back(gradients(std::nullopt)); },
          [&](const CanvasBackdrop::Image& picture) {
            rows.push_back(Row::fact("File", file_name(picture.path)));
            rows.push_back(slider("Blur", Field::BackdropBlur, picture.blur, 0, 1, 0.05, Format{Format::Percent{0}}));
          },
      },
      backdrop.value);
  return plain_card("Backdrop", std::move(rows));
}

// Without a look or a default layout the name stays nullopt and no tile is chosen. The tiles and
// the action below them carry the same Field.
Card default_layout_card(const Project& project) {
  std::optional<std::string> named;
  if (project.look && project.look->defaultLayout) named = project.look->defaultLayout->preset;
  std::vector<Row> rows;
  rows.reserve(2);
  rows.push_back(Row{Row::Tiles{tiles(project), std::move(named), Field::DefaultLayout}});
  rows.push_back(Row{Row::Action{"Use the Recording's Scene", std::nullopt, Field::DefaultLayout}});
  return plain_card("Default layout", std::move(rows));
}

Card loudness_card(const Project& project) {
  const ProjectSettings& settings = project.settings;
  std::vector<Row> rows;
  rows.reserve(4);
  // Any mode other than levelled reads as "raw". The words are the values, while the labels beside
  // them are only what is displayed.
  rows.push_back(segmented({Choice::create("raw", "As Recorded"), Choice::create("levelled", "Mastered")}, std::nullopt,
                           settings.loudness == LoudnessMode::levelled ? "levelled" : "raw", Field::LoudnessMode));
  rows.push_back(
      slider("Export", Field::LoudnessTarget, settings.loudnessTarget, -30, -8, 0.5, Format{Format::Lufs{}}));
  rows.push_back(slider("Speech", Field::SpeechLevel, settings.speechLoudness, -40, -10, 0.5, Format{Format::Lufs{}}));
  // fmt writes an ASCII hyphen, so the text is converted afterwards: a ceiling of -1 reads "−1.0
  // dBTP", and 0.5 passes through unchanged.
  rows.push_back(Row::fact("Peaks under", with_minus_signs(fmt::format("{:.1f} dBTP", settings.truePeakCeiling))));
  return plain_card("Loudness", std::move(rows));
}

}  // namespace corvelin::app::inspector::read
