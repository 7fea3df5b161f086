/*
 * Turns clip crops and project settings into slider, toggle and choice rows. The crop is read
 * across the gathered clips and has a value only where they agree, while the other readers take
 * one look or one framing and so can't come out mixed. Missing optional settings are replaced by
 * defaults before a row is built, and the project is only read.
 */
#include "app/inspector/read/picture_cards.h"

#include <utility>

#include "app/inspector/read/rows.h"
#include "core/model/project.h"

namespace corvelin::app::inspector::read {
namespace {

// Opposite edges at this limit add up to 0.9, so the sliders alone can't crop a picture away
// entirely.
constexpr double kMaxCrop = 0.45;
constexpr double kDefaultMotionBlur = 0.5;

// The edge picks the field that the slider edits and the member pointer picks the value it shows,
// so callers must pass a matching pair.
Row crop_row(const std::vector<Found>& found, std::string_view label, Edge edge, double Crop::*side) {
  const auto value = shared_number(found, [side](const Clip& clip) { return clip.video ? clip.video->crop.*side : 0; });
  return slider(label, Field::crop(edge), value, 0, kMaxCrop, 0.005, Format{Format::Percent{1}});
}

Row fade_row(std::string_view label, Field::Word field, Time length) {
  return slider(label, field, length.seconds(), 0, 10, 0.1, Format{Format::Seconds{1}});
}

}  // namespace

Card crop_card(const std::vector<Found>& found) {
  std::vector<Row> rows;
  rows.reserve(4);
  rows.push_back(crop_row(found, "Left", Edge::Left, &Crop::left));
  rows.push_back(crop_row(found, "Top", Edge::Top, &Crop::top));
  rows.push_back(crop_row(found, "Right", Edge::Right, &Crop::right));
  rows.push_back(crop_row(found, "Bottom", Edge::Bottom, &Crop::bottom));
  return Card::scoped("Crop", found.size() == 1 ? "this clip" : "these clips", std::move(rows));
}

Card fade_card(const Project& project) {
  const ProjectFade shown = project.look && project.look->fade ? *project.look->fade : ProjectFade{};
  return Card::scoped("Fade", "whole picture and mix",
                      {fade_row("In", Field::FadeIn, shown.fadeIn), fade_row("Out", Field::FadeOut, shown.fadeOut)});
}

Card motion_card(const Project& project) {
  const std::optional<ProjectLook>& look = project.look;
  const double blur = look ? look->motionBlur.value_or(kDefaultMotionBlur) : kDefaultMotionBlur;
  // Only an explicit "enabled": false turns following off.
  const bool follows = !(look && look->follow && look->follow->enabled == false);
  const bool fills = look && look->fills_in(std::nullopt);
  std::vector<Row> rows;
  rows.push_back(slider("Motion Blur", Field::MotionBlur, blur, 0, 1, 0.05, Format{Format::Percent{0}}));
  // Disabling doesn't change the state shown: a look that doesn't fill still reads as on unless
  // following was turned off.
  rows.push_back(Row{Row::Toggle{"Fill Follows the Pointer", Field::FollowPointer, !fills,
                                 static_cast<std::uint8_t>(follows ? 1 : 0)}});
  return Card::scoped("Motion", "project-wide", std::move(rows));
}

std::vector<Row> framing_rows(LayoutSource source, const ItemFraming& framing) {
  const bool camera = source == LayoutSource::camera;
  std::vector<Row> rows;
  rows.reserve(4);
  // The step shrinks with the limit, so both ranges have 50 steps: 0.5 by 0.01 and 0.1 by 0.002.
  rows.push_back(slider("Corners", Field::item(source, Framing::Corners), framing.cornerRadius, 0, camera ? 0.5 : 0.1,
                        camera ? 0.01 : 0.002, Format{Format::Percent{1}}));
  rows.push_back(slider("Border", Field::item(source, Framing::Border), framing.inset, 0, 0.02, 0.0005,
                        Format{Format::Percent{2}}));
  if (framing.inset > 0)
    rows.push_back(colour_row("Border Colour", Field::item(source, Framing::BorderColour), framing.insetColor));
  rows.push_back(
      slider("Shadow", Field::item(source, Framing::Shadow), framing.shadow, 0, 1, 0.05, Format{Format::Percent{0}}));
  return rows;
}

Row reframe_row(const Project& project) {
  const std::optional<ProjectLook>& look = project.look;
  Row::Segmented row;
  row.choices = {Choice::create("fit", "Fit"), Choice::create("fill", "Fill")};
  row.value = look && look->reframe == CanvasReframe::fill ? "fill" : "fit";
  row.field = Field::Reframe;
  // The missing look is tested first, because the aspect can't be read without one.
  row.disabled = !look || look->aspect == CanvasAspect::original;
  return Row{std::move(row)};
}

}  // namespace corvelin::app::inspector::read
