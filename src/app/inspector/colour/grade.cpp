/*
 * Builds the colour panel for one camera take and turns a moved control back into project edits.
 * read finds the take and fills the cards, where each slider, wheel and button carries a Grade
 * value naming what it controls. That value comes back to make, which decodes each target's look
 * into an SVLookGrade, lets change apply the one control and asks the grade for the commands.
 * held_looks runs the same change for a live preview but returns finished looks instead of
 * commands, so preview and commit follow the same rules.
 */
#include "app/inspector/colour/grade.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "app/inspector/colour/camera_takes.h"
#include "app/inspector/colour/colour_state.h"
#include "app/inspector/colour/looks.h"
#include "app/inspector/colour/takes_tab.h"
#include "core/commands/edit_command.h"
#include "core/model/project.h"
#include "core/overloaded.h"
#include "core/params/effect_registry.h"
#include "core/text/ascii_text.h"

namespace corvelin::app::inspector::colour {
namespace {

using format::SVGradeSection;
using format::SVLookGrade;

// The position is the mixer colour index, so the order has to match kChips and the bands of the
// grade's mixer.
constexpr std::array<std::string_view, 8> kColourWords = {"red",  "orange", "yellow", "green",
                                                          "aqua", "blue",   "purple", "magenta"};
// The order has to match band_value: 0 is hue, 1 saturation, 2 luminance. The names serve as
// slider labels and, lowered, as parts of marks.
constexpr std::array<std::string_view, 3> kChannelNames = {"Hue", "Saturation", "Luminance"};
// Reset all walks this list, so a section missing here would keep its values.
constexpr std::array<SVGradeSection, 6> kSections = {SVGradeSection::look,   SVGradeSection::light,
                                                     SVGradeSection::colour, SVGradeSection::wheels,
                                                     SVGradeSection::mixer,  SVGradeSection::vignette};

struct ChipColour {
  std::string_view name;
  std::uint32_t rgb;
};
// A chip's position is written into its control and indexes the grade's mixer, so reordering the
// chips would make them edit other colours.
constexpr std::array<ChipColour, 8> kChips = {{{"Red", 0xE04848},
                                               {"Orange (skin)", 0xE3913F},
                                               {"Yellow", 0xE3D14A},
                                               {"Green", 0x58C25A},
                                               {"Aqua", 0x4FC2C2},
                                               {"Blue", 0x4F7FE0},
                                               {"Purple", 0x9A5FE0},
                                               {"Magenta", 0xE05FB0}}};

// Payload indexes from outside (a driver script, a stored field) are held to the controls that exist.
std::size_t wheel_index(std::uint8_t wheel) { return std::min<std::size_t>(wheel, 2); }
// An index of 12 becomes 7, magenta, the same limit that ColourState::mixer_colour applies.
std::size_t colour_index(std::uint8_t colour) { return std::min<std::size_t>(colour, 7); }
// A channel of 5 becomes 2, luminance.
std::size_t channel_index(std::uint8_t channel) { return std::min<std::size_t>(channel, 2); }

// These words end up in control marks, apart from the titles shown to the user. The switch has no
// default, so a compiler can warn when a new section is not handled; the last return serves only
// values outside the enumeration.
std::string_view section_word(SVGradeSection section) {
  switch (section) {
    case SVGradeSection::look: return "look";
    case SVGradeSection::light: return "light";
    case SVGradeSection::colour: return "colour";
    case SVGradeSection::wheels: return "wheels";
    case SVGradeSection::mixer: return "mixer";
    case SVGradeSection::vignette: return "vignette";
  }
  return "look";
}

// Returns a reference so that the mixer card can read and change can write through the same
// mapping. Channels above 1 all mean luminance.
double& band_value(format::SVGradeBand& band, std::size_t channel) {
  return channel == 0 ? band.hue : channel == 1 ? band.saturation : band.luminance;
}

struct Range {
  double min = -100;
  double max = 100;
  double step = 1;
};

// The catalogue's range of an effect parameter; what it lacks is -100 to 100 in steps of 1.
Range range_of(std::string_view type, std::string_view key) {
  Range range;
  // Either lookup can come back empty, and an unknown effect or parameter then keeps the full
  // default range.
  const EffectDefinition* definition = EffectRegistry::standard().definition(type);
  const ParamDefinition* param = definition ? definition->param(key) : nullptr;
  if (!param) return range;
  // Each limit falls back by itself: a parameter that states only a minimum of 0 gets 0 to 100 in
  // steps of 1.
  range.min = param->min.value_or(range.min);
  range.max = param->max.value_or(range.max);
  range.step = param->step.value_or(range.step);
  return range;
}

// The control is wrapped into the slider's field here, which is what ties a moved slider to the
// branch of change that handles it. A neutral of none means that the slider has no neutral value
// to offer.
Slider slider_of(std::optional<double> value, std::optional<double> neutral, Format format, std::string_view label,
                 const Grade& control, const Range& range) {
  return Slider{value, neutral, format, std::string(label), Field::grade(control), range.min, range.max, range.step};
}

Row slider_row(Slider slider) { return Row{Row::Slider{std::move(slider)}}; }
Row note(std::string text) { return Row{Row::Note{std::move(text)}}; }
Row button(std::string_view label, const Grade& control) {
  return Row{Row::Action{std::string(label), std::nullopt, Field::grade(control)}};
}
// For cards without a title and without a section head, so they get no switch, compare or reset.
Card untitled(std::vector<Row> rows) { return Card{"", std::move(rows), std::nullopt, std::nullopt, std::nullopt}; }

// Accepts only an input that already holds a double; text, a switch value or a point gives the
// error and is not converted.
Result<double, std::string> number(const FieldInput& value) {
  if (const double* v = std::get_if<double>(&value.value)) return *v;
  return unexpected(std::string("That isn't a number."));
}

// Called only with a count of at least 1; the singular needs its own sentence because the verb and
// pronoun change too.
std::string other_effects_note(std::size_t n) {
  if (n == 1)
    return "This take's look has an effect this panel doesn't show (an agent's or another editor's); it stays as it "
           "is.";
  return fmt::format(
      "This take's look has {} effects this panel doesn't show (an agent's or another editor's); they stay as they "
      "are.",
      n);
}

// Sorts the scanned files into the project's own tiles and a shared group, and marks the same
// chosen id in both rows, so the choice shows in whichever row holds it.
Card look_card(const SVLookGrade& grade, const std::set<SVGradeSection>& compare, const MediaItem& media,
               const LookScan& scan) {
  // "none" is also the id of the No look tile and the value that change takes as clearing the
  // look, so the three have to stay the same word.
  const std::string chosen = grade.take.lut.value_or("none");
  std::vector<LookTile> tiles{look_tile(media, "none", "No look", std::nullopt)};
  std::vector<LookTile> shared;
  bool listed = false;
  for (const LookFile& file : scan.files) {
    listed = listed || (grade.take.lut && file.path == *grade.take.lut);
    (file.shared ? shared : tiles).push_back(look_tile(media, file.path, file.name, LookRef{file.path, file.modified}));
  }
  // The grade can name a file that the scan doesn't list. It still gets a tile, with a
  // modification time of 0, so that the current choice stays visible. It goes among the project's
  // own tiles, since nothing tells here whether it was shared.
  if (grade.take.lut && !listed)
    tiles.push_back(look_tile(media, *grade.take.lut, stem(*grade.take.lut), LookRef{*grade.take.lut, 0}));
  // Added after the loop and the missing file so that it ends the first row; shared looks follow
  // in a row of their own.
  tiles.push_back(LookTile{"choose", "Choose\u2026", std::nullopt});

  std::vector<Row> rows{Row{Row::Looks{std::move(tiles), chosen}}};
  if (!shared.empty()) {
    rows.push_back(note("Shared library"));
    rows.push_back(Row{Row::Looks{std::move(shared), chosen}});
  }
  // Intensity has nothing to act on without a look, so the slider appears only when one is chosen.
  if (grade.take.lut)
    rows.push_back(slider_row(slider_of(grade.take.intensity, std::nullopt, Format{Format::Percent{0}}, "Intensity",
                                        Grade{Grade::Intensity{}}, range_of("lut", "intensity"))));
  if (scan.unreadable == 1) rows.push_back(note("One .cube file here can't be read."));
  if (scan.unreadable > 1) rows.push_back(note(fmt::format("{} .cube files here can't be read.", scan.unreadable)));
  std::string subtitle = grade.take.lut ? fmt::format("{} \u00b7 {}", stem(*grade.take.lut),
                                                      Format{Format::Percent{0}}.show(grade.take.intensity))
                                        : std::string("No look");
  return section_card(compare, grade, SVGradeSection::look, std::move(subtitle), std::move(rows));
}

// Each wheel gives two controls with the same index: the puck for hue and amount, and the level
// slider for brightness. kAllWheels and the grade's wheels therefore have to be in the same order.
Card wheels_card(const SVLookGrade& grade, const std::set<SVGradeSection>& compare) {
  std::vector<WheelView> wheels;
  for (std::uint8_t i = 0; i < 3; ++i) {
    const Wheel wheel = kAllWheels[i];
    const format::SVGradeWheel& values = grade.wheels[i];
    wheels.push_back(WheelView{slider_of(values.brightness, 0.0, Format{Format::Signed{0}}, "", Grade{Grade::Level{i}},
                                         range_of("colorWheels", wheel_brightness_key(wheel))),
                               Field::grade(Grade{Grade::Puck{i}}), values.hue, values.amount, wheel_name(wheel)});
  }
  return section_card(compare, grade, SVGradeSection::wheels, "shadows to highlights",
                      {Row{Row::Wheels{std::move(wheels)}}});
}

// Shows a chip for each colour but sliders only for the selected one. The index is used unchecked,
// so the caller has to pass 0 to 7, which mixer_colour ensures.
Card mixer_card(const SVLookGrade& grade, const std::set<SVGradeSection>& compare, std::size_t selected) {
  std::vector<MixerChip> chips;
  for (std::size_t c = 0; c < kChips.size(); ++c) {
    const format::SVGradeBand& band = grade.mixer[c];
    // Exact comparison with 0 is meant: a chip counts as changed as soon as one of its three
    // values is not neutral.
    const bool changed = band.hue != 0 || band.saturation != 0 || band.luminance != 0;
    chips.push_back(MixerChip{std::string(kChips[c].name), c, kChips[c].rgb, changed});
  }
  std::vector<Row> rows{Row{Row::Mixer{std::move(chips), selected}}};
  // A copy, because band_value needs a band it may write to and the grade is const here.
  format::SVGradeBand band = grade.mixer[selected];
  for (std::size_t ch = 0; ch < 3; ++ch) {
    const Grade control{Grade::Mix{static_cast<std::uint8_t>(selected), static_cast<std::uint8_t>(ch)}};
    rows.push_back(slider_row(slider_of(band_value(band, ch), 0.0, Format{Format::Signed{0}}, kChannelNames[ch],
                                        control, range_of("hsl", SVLookGrade::mixer_key(selected, ch)))));
  }
  return section_card(compare, grade, SVGradeSection::mixer, "per colour", std::move(rows));
}

// A grade without a vignette is shown as amount 0 with the default size and feather. This is for
// display only; the grade gets a vignette when change handles one of these sliders.
Card vignette_card(const SVLookGrade& grade, const std::set<SVGradeSection>& compare) {
  // The defaults double as the neutral values of their sliders, as size and feather don't rest at
  // 0 the way the amount does.
  const double size = SVLookGrade::vignette_default("size");
  const double feather = SVLookGrade::vignette_default("feather");
  const format::SVVignette shown = grade.vignette.value_or(format::SVVignette{0, size, feather});
  std::vector<Row> rows{
      slider_row(slider_of(shown.amount, 0.0, Format{Format::Signed{0}}, "Amount", Grade{Grade::Vignette{"amount"}},
                           range_of("vignette", "amount"))),
      slider_row(slider_of(shown.size, size, Format{Format::Number{0}}, "Size", Grade{Grade::Vignette{"size"}},
                           range_of("vignette", "size"))),
      slider_row(slider_of(shown.feather, feather, Format{Format::Number{0}}, "Feather",
                           Grade{Grade::Vignette{"feather"}}, range_of("vignette", "feather"))),
  };
  // Tells a missing vignette from one whose amount is 0: the first reads "off", the second shows
  // its number.
  std::string subtitle = grade.vignette ? Format{Format::Signed{0}}.show(grade.vignette->amount) : std::string("off");
  return section_card(compare, grade, SVGradeSection::vignette, std::move(subtitle), std::move(rows));
}

// Puts the cards in their fixed order, from the note on which clips are affected to the reset
// button.
std::vector<Card> grade_cards(const SVLookGrade& grade, const ColourState& state, const MediaItem& media,
                              const CameraTake& take) {
  // Counted on the stored look itself, so the user learns about effects that have no controls in
  // these cards.
  const std::size_t others = SVLookGrade::other_effects(media.look);
  std::vector<Row> first{note(fmt::format("Every clip from {} gets this grade.", take.file))};
  if (others >= 1) first.push_back(note(other_effects_note(others)));

  std::vector<Card> cards{untitled(std::move(first)), look_card(grade, state.compare, media, *state.looks())};
  // Exposure is shown with two decimals, the other adjustments as whole numbers. The first name in
  // each call is the parameter key, the second the label.
  cards.push_back(section_card(state.compare, grade, SVGradeSection::light, "exposure, contrast, tone",
                               {adjust(grade, "exposure", "Exposure", 2), adjust(grade, "contrast", "Contrast", 0),
                                adjust(grade, "highlights", "Highlights", 0), adjust(grade, "shadows", "Shadows", 0),
                                adjust(grade, "blackLevel", "Black level", 0)}));
  cards.push_back(
      section_card(state.compare, grade, SVGradeSection::colour, "temperature, saturation",
                   {adjust(grade, "temperature", "Temperature", 0), adjust(grade, "tint", "Tint", 0),
                    adjust(grade, "saturation", "Saturation", 0), adjust(grade, "vibrance", "Vibrance", 0)}));
  cards.push_back(wheels_card(grade, state.compare));
  cards.push_back(mixer_card(grade, state.compare, state.mixer_colour()));
  cards.push_back(vignette_card(grade, state.compare));
  // Offered only when the grade differs from neutral, so an untouched take has no button that
  // would do nothing.
  if (!grade.is_neutral()) cards.push_back(untitled({button("Reset all", Grade{Grade::ResetAll{}})}));
  return cards;
}

std::string_view section_title(SVGradeSection section) {
  switch (section) {
    case SVGradeSection::look: return "Look";
    case SVGradeSection::light: return "Light";
    case SVGradeSection::colour: return "Colour";
    case SVGradeSection::wheels: return "Colour wheels";
    case SVGradeSection::mixer: return "Colour mixer";
    case SVGradeSection::vignette: return "Vignette";
  }
  return "Look";
}

}  // namespace

// Gives each control a text name built from its payload. Indexes are limited first, so a payload
// out of range yields the mark of the nearest existing control instead of reading past the name
// tables.
std::string Grade::mark() const {
  return std::visit(
      Overloaded{
          [](const Intensity&) { return std::string("colour-look-intensity"); },
          [](const Adjust& g) { return "colour-" + ascii_lowered(g.name); },
          [](const Puck& g) { return fmt::format("colour-wheel-{}", wheel_word(kAllWheels[wheel_index(g.wheel)])); },
          [](const Level& g) {
            return fmt::format("colour-wheel-{}-level", wheel_word(kAllWheels[wheel_index(g.wheel)]));
          },
          [](const Mix& g) {
            // Colour 1 with channel 2 gives "colour-mixer-orange-luminance".
            return fmt::format("colour-mixer-{}-{}", kColourWords[colour_index(g.colour)],
                               ascii_lowered(kChannelNames[channel_index(g.channel)]));
          },
          [](const Vignette& g) { return "colour-vignette-" + g.name; },
          [](const Look&) { return std::string("colour-look"); },
          [](const Switch& g) { return fmt::format("colour-switch-{}", section_word(g.section)); },
          [](const Reset& g) { return fmt::format("colour-reset-{}", section_word(g.section)); },
          [](const ResetAll&) { return std::string("colour-reset-all"); },
          [](const Copy&) { return std::string("colour-copy"); },
      },
      value);
}

// Fills the panel for the given take id, or explains that there is nothing to grade. A missing id,
// an id not in the take list and a take whose media item can't be found all end in the same
// message.
Panel read(const Project& project, std::uint64_t identity, ColourState& state, Tab tab,
           const std::optional<std::string>& take_id) {
  // Holding the shared list here keeps the iterator and the references into it valid until the
  // panel is built.
  const ColourState::Takes takes = state.takes(project, identity);
  const auto take =
      take_id ? std::find_if(takes->begin(), takes->end(), [&](const CameraTake& t) { return t.id == *take_id; })
              : takes->end();
  const MediaItem* media = take != takes->end() ? project.media_item(take->id) : nullptr;
  Panel panel;
  // Kind and tab are set before the early return, so the panel without a take is still a colour
  // panel.
  panel.kind = Kind::Colour;
  panel.tab = Tab::Grade;
  if (!media) {
    panel.cards.push_back(untitled({note(
        "No camera take to grade: grading is for camera footage, and screen recordings are converted as they are.")}));
    return panel;
  }
  panel.head = Head{take->name, fmt::format("Whole take \u00b7 {}", clips_text(take->clips)), {}, 0, false};
  panel.tabs = {Tab::Grade, Tab::Takes};
  // A tab that belongs to another kind of panel falls back to Grade.
  panel.tab = tab == Tab::Takes ? Tab::Takes : Tab::Grade;
  // The take on show is the one target of the controls; make and held_looks go through this list.
  panel.targets.graded = {take->id};
  // Ticks are matched against the current takes, so a tick left from a deleted take is ignored and
  // a take is not copied onto itself. The targets come out in take order, not in the order of the
  // ticked ids.
  for (const CameraTake& t : *takes)
    if (t.id != take->id && state.ticked.contains(t.id)) panel.targets.copy_to.push_back(t.id);
  panel.cards = panel.tab == Tab::Takes ? takes_cards(project, *takes, *take, state.ticked)
                                        : grade_cards(SVLookGrade::from_look(media->look), state, *media, *take);
  return panel;
}

// Applies one control to a decoded grade and leaves the project alone. Each control expects one
// kind of input, and the wrong kind returns an error text before anything in the grade is written.
Result<void, std::string> change(SVLookGrade& grade, const Grade& control, const FieldInput& value) {
  return std::visit(Overloaded{
                        [&](const Grade::Intensity&) -> Result<void, std::string> {
                          grade.take.intensity = TRY(number(value));
                          return {};
                        },
                        [&](const Grade::Adjust& g) -> Result<void, std::string> {
                          grade.set_adjustment(g.name, TRY(number(value)));
                          return {};
                        },
                        [&](const Grade::Puck& g) -> Result<void, std::string> {
                          // The pair holds hue and amount, in that order, not a position on the
                          // wheel; puck_value does that conversion.
                          const auto* point = std::get_if<std::pair<double, double>>(&value.value);
                          if (!point) return unexpected(std::string("That isn't a place on a wheel."));
                          grade.wheels[wheel_index(g.wheel)].hue = point->first;
                          grade.wheels[wheel_index(g.wheel)].amount = point->second;
                          return {};
                        },
                        [&](const Grade::Level& g) -> Result<void, std::string> {
                          grade.wheels[wheel_index(g.wheel)].brightness = TRY(number(value));
                          return {};
                        },
                        [&](const Grade::Mix& g) -> Result<void, std::string> {
                          band_value(grade.mixer[colour_index(g.colour)], channel_index(g.channel)) =
                              TRY(number(value));
                          return {};
                        },
                        [&](const Grade::Vignette& g) -> Result<void, std::string> {
                          // Read before the vignette is created, so a bad input doesn't leave a
                          // new vignette behind.
                          const double v = TRY(number(value));
                          // The first slider moved creates the vignette. Setting the size to 30 on
                          // a grade without one gives amount 0, size 30 and the default feather.
                          // In the choice below, a name other than size or amount means the
                          // feather.
                          if (!grade.vignette)
                            grade.vignette = format::SVVignette{0, SVLookGrade::vignette_default("size"),
                                                                SVLookGrade::vignette_default("feather")};
                          (g.name == "size"     ? grade.vignette->size
                           : g.name == "amount" ? grade.vignette->amount
                                                : grade.vignette->feather) = v;
                          return {};
                        },
                        [&](const Grade::Look&) -> Result<void, std::string> {
                          const auto* path = std::get_if<std::string>(&value.value);
                          if (!path) return unexpected(std::string("That isn't a file."));
                          // Both the empty path and the No look tile's id clear the section
                          // instead of being stored as a file.
                          if (path->empty() || *path == "none") {
                            grade.reset(SVGradeSection::look);
                          } else {
                            grade.take.lut = *path;
                            // Picking a look also switches the section on again, otherwise the new
                            // look would be stored but stay switched off.
                            grade.sections_off.erase(SVGradeSection::look);
                          }
                          return {};
                        },
                        [&](const Grade::Switch& g) -> Result<void, std::string> {
                          const bool* on = std::get_if<bool>(&value.value);
                          if (!on) return unexpected(std::string("That isn't on or off."));
                          // The set holds the sections that are off, so switching on removes and
                          // switching off adds. Repeating either changes nothing.
                          if (*on)
                            grade.sections_off.erase(g.section);
                          else
                            grade.sections_off.insert(g.section);
                          return {};
                        },
                        [&](const Grade::Reset& g) -> Result<void, std::string> {
                          grade.reset(g.section);
                          return {};
                        },
                        [&](const Grade::ResetAll&) -> Result<void, std::string> {
                          // Goes through the same reset as the single section buttons, one section
                          // after another.
                          for (SVGradeSection section : kSections) grade.reset(section);
                          return {};
                        },
                        [](const Grade::Copy&) -> Result<void, std::string> { return {}; },
                    },
                    control.value);
}

// Makes one edit out of a control and its input, covering all graded targets. An input that
// doesn't fit the control fails the whole edit, so a part of the targets is never changed alone.
Result<timeline::Edit, std::string> make(const Project& project, const Targets& targets, const Grade& control,
                                         const FieldInput& value) {
  // Copy is handled before change is reached, because it writes to the ticked takes instead of the
  // graded one. Without a source the edit comes back with no commands, which is not an error.
  if (std::holds_alternative<Grade::Copy>(control.value)) {
    timeline::Edit edit{"Copy Grade", {}};
    const MediaItem* source = targets.graded.empty() ? nullptr : project.media_item(targets.graded.front());
    if (source) edit.commands = SVLookGrade::from_look(source->look).commands(targets.copy_to, project);
    return edit;
  }
  timeline::Edit edit{"Change Grade", {}};
  // Each target starts from its own look, so only the moved control is set and its other settings
  // stay as they were. An id without a media item is skipped.
  for (const std::string& id : targets.graded) {
    const MediaItem* media = project.media_item(id);
    if (!media) continue;
    SVLookGrade grade = SVLookGrade::from_look(media->look);
    TRY(change(grade, control, value));
    std::vector<EditCommand> commands = grade.commands({id}, project);
    edit.commands.insert(edit.commands.end(), std::make_move_iterator(commands.begin()),
                         std::make_move_iterator(commands.end()));
  }
  return edit;
}

// Previews a control while it is being moved, returning each new look with the item it was made
// from. Targets that are gone or don't accept the input are left out, so the result can be shorter
// than the target list or empty.
std::vector<std::pair<std::vector<Effect>, MediaItem>> held_looks(const Project& project, const Targets& targets,
                                                                  const Grade& control,
                                                                  const std::optional<std::pair<double, double>>& point,
                                                                  double value) {
  // A point takes precedence over the number. As the input is one or the other, a control that
  // needs text or a switch value yields no preview.
  const FieldInput input = point ? FieldInput::point(point->first, point->second) : FieldInput::number(value);
  std::vector<std::pair<std::vector<Effect>, MediaItem>> looks;
  for (const std::string& id : targets.graded) {
    const MediaItem* media = project.media_item(id);
    if (!media) continue;
    SVLookGrade grade = SVLookGrade::from_look(media->look);
    // Unlike make, a failed change only skips this item and reports nothing.
    if (!change(grade, control, input)) continue;
    // The item goes with its look as committed: the viewer shows the live look only over that one, so a
    // later commit of another look is never covered by a preview made before it.
    looks.emplace_back(grade.applied(media->look), *media);
  }
  return looks;
}

// One slider for a colorAdjust parameter. The name is used three times, for the current value, the
// range and the control sent back, so it has to be the parameter's key and not its label. The
// neutral value is 0.
Row adjust(const SVLookGrade& grade, std::string_view name, std::string_view label, std::uint16_t decimals) {
  return slider_row(slider_of(grade.adjustment(name), 0.0, Format{Format::Signed{decimals}}, label,
                              Grade{Grade::Adjust{std::string(name)}}, range_of("colorAdjust", name)));
}

// Joins two separate states in the head: whether the section is on, which is stored in the grade,
// and whether it is being compared, which comes from the panel's own set and is not part of the
// look.
Card section_card(const std::set<SVGradeSection>& compare, const SVLookGrade& grade, SVGradeSection section,
                  std::string subtitle, std::vector<Row> rows) {
  const bool on = !grade.sections_off.contains(section);
  SectionHead head{std::move(subtitle), grade.changed(section), on, compare.contains(section), section};
  // Every section can be switched off to compare and reset from its head.
  return Card{std::string(section_title(section)), std::move(rows), std::nullopt, CardSwitch{"", true, on},
              std::move(head)};
}

// Turns a place in the wheel's box, with 0.5, 0.5 as the centre, into hue and amount. The vertical
// axis is turned round, so a smaller y counts as up. The place 0.69, 0.5 lies 0.19 right of the
// centre, which is half the radius of 0.38.
colour_wheels::HueAndAmount puck_value(double x, double y, double previous_hue) {
  if (!std::isfinite(x) || !std::isfinite(y)) return {previous_hue, 0};
  constexpr double radius = 0.38;
  const colour_wheels::HueAndAmount at =
      colour_wheels::hue_and_amount((x - 0.5) / radius, (0.5 - y) / radius, previous_hue);
  // Near the centre the direction is mostly noise. An amount of 0.4 rounds to 0, and the earlier
  // hue is kept so that it doesn't jump while the puck passes through the middle.
  const double amount = std::round(at.amount);
  if (amount == 0 || !std::isfinite(amount)) return {previous_hue, 0};
  // Rounding comes before the reduction because it can reach a full turn: 359.6 becomes 360, which
  // still has to be reduced.
  const double hue = std::round(at.hue);
  return {std::isfinite(hue) ? colour_wheels::reduced_degrees(hue) : 0.0, amount};
}

}  // namespace corvelin::app::inspector::colour
