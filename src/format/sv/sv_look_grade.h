#pragma once
// A camera take's colour grade in the earlier product's terms: a LUT with its intensity, a Light and a
// Colour section, three colour wheels, an eight-band mixer and a vignette, each section switchable off
// without losing its values. Read from a media item's look, written back as the catalogue's effects in
// their fixed places (every effect that is not the grade's stays where it is), and turned into the edits
// that put one grade on several takes. Values pass through unchanged; a value counts as zero when it
// compares equal to 0.0 (-0.0 is zero, NaN is not).

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/enum_words.h"
#include "core/params/effect.h"
#include "format/sv/sv_take_grade.h"

namespace corvelin {
struct EditCommand;
struct Project;
}  // namespace corvelin

namespace corvelin::format {

// In the colour panel's order; sections compare in this order.
enum class SVGradeSection { look, light, colour, wheels, mixer, vignette };

struct SVVignette {
  double amount = 0;
  double size = 0;
  double feather = 0;

  friend bool operator==(const SVVignette&, const SVVignette&) = default;
};

struct SVGradeWheel {
  double hue = 0;
  double amount = 0;
  double brightness = 0;

  friend bool operator==(const SVGradeWheel&, const SVGradeWheel&) = default;
};

struct SVGradeBand {
  double hue = 0;
  double saturation = 0;
  double luminance = 0;

  friend bool operator==(const SVGradeBand&, const SVGradeBand&) = default;
};

struct SVLookGrade {
  std::optional<SVVignette> vignette;     // present even at the catalogue's defaults
  SVTakeGrade take;                       // the LUT, its intensity and seven of the nine adjustments
  double black_level = 0;                 // Light
  double vibrance = 0;                    // Colour
  std::array<SVGradeWheel, 3> wheels{};   // shadows, midtones, highlights
  std::array<SVGradeBand, 8> mixer{};     // red, orange, yellow, green, aqua, blue, purple, magenta
  std::set<SVGradeSection> sections_off;  // values kept, effects written disabled

  // The grade a look expresses; missing effects and parameters of another kind read as the defaults.
  static SVLookGrade from_look(const std::vector<Effect>& look);

  // The look with this grade written into it. New effects take fresh "fx" ids.
  std::vector<Effect> applied(const std::vector<Effect>& look) const;

  // One "updateMedia" {"look": ...} per listed media item whose look this grade changes, in the order of
  // the ids; ids the project does not hold are skipped.
  std::vector<EditCommand> commands(const std::vector<std::string>& media_ids, const Project& project) const;

  bool is_neutral() const;  // no section changed; switches play no part
  bool changed(SVGradeSection section) const;
  // The section back to neutral and switched on.
  void reset(SVGradeSection section);

  // A Light or Colour value by its parameter key ("exposure" ... "vibrance", "blackLevel"); any other
  // name reads 0.0 and sets nothing. Setting leaves the switches alone.
  double adjustment(std::string_view key) const;
  void set_adjustment(std::string_view key, double value);

  // The catalogue's default of a "vignette" parameter; 0.0 when it has none that is a number.
  static double vignette_default(std::string_view key);
  // The "hsl" key of band 0..7 and property 0..2 (hue, saturation, luminance): "purpleSaturation".
  static std::string mixer_key(std::size_t band, std::size_t property);
  // How many effects of the look the grade does not show.
  static std::size_t other_effects(const std::vector<Effect>& look);

  friend bool operator==(const SVLookGrade&, const SVLookGrade&) = default;
};

// Where a look keeps its Light and Colour values: the first "colorAdjust" holds both, unless the next
// one is switched the other way and the two hold only their own section's keys (split).
struct SVAdjustPlaces {
  std::size_t light = 0;
  bool split = false;
  std::size_t colour = 0;  // the next "colorAdjust" after the light one, else the look's length

  friend bool operator==(const SVAdjustPlaces&, const SVAdjustPlaces&) = default;
};

namespace sv_look_grade {

std::optional<SVAdjustPlaces> adjust_places(const std::vector<Effect>& look);

// The steps of `applied`, each on the list as the one before left it.
void apply_lut(const SVLookGrade& grade, std::vector<Effect>& effects);
void apply_adjust(const SVLookGrade& grade, std::vector<Effect>& effects);
// Writes the first effect of `type`: its `owned` keys replaced by `values`, other keys kept. When nothing
// but zeros is left it goes; a new one goes after the last effect of a kind that comes before it.
void place(const std::set<SVGradeSection>& sections_off, std::vector<Effect>& effects, std::string_view type,
           std::span<const std::string> owned, const std::map<std::string, ParamValue>& values, SVGradeSection section);

}  // namespace sv_look_grade
}  // namespace corvelin::format

namespace corvelin {

template <>
struct EnumWords<format::SVGradeSection> {
  using E = format::SVGradeSection;
  static constexpr std::string_view type_name = "SVGradeSection";
  static constexpr std::array words = {
      EnumWord<E>{E::look, "Look"},     EnumWord<E>{E::light, "Light"}, EnumWord<E>{E::colour, "Colour"},
      EnumWord<E>{E::wheels, "Wheels"}, EnumWord<E>{E::mixer, "Mixer"}, EnumWord<E>{E::vignette, "Vignette"},
  };
};

}  // namespace corvelin
