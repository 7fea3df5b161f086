/*
 * Builds the inspector cards for selected zoom regions, and for media clips the camera move and
 * matte cards. Values are read from all the selected clips and merged, so a control shows a value
 * only when the clips agree and otherwise stands empty for "mixed". Nothing is changed here: rows
 * carry a Field that names what an edit would apply to. The camera move and matte cards are
 * optional and come back empty when the selection does not qualify. An absent Mattes is not the
 * same as an empty one: absent means the mattes were not read, empty means no take has one.
 */
#include "app/inspector/read/zoom_cards.h"

#include <algorithm>
#include <string>
#include <utility>

#include "app/inspector/read/rows.h"
#include "app/inspector/read/shared.h"
#include "app/inspector/read/video_cards.h"
#include "core/model/project.h"

namespace corvelin::app::inspector::read {
namespace {

// Focus coordinates are fractions of the pane from 0 to 1, so this is its centre on either axis.
constexpr double kMiddle = 0.5;

// Returns a reference, so the fallback is static and outlives the call. A clip that is no zoom
// reads as a default region, which spares the callers a null check.
const ZoomRegion& zoom_region(const Clip& clip) {
  static const ZoomRegion none;
  const ZoomRegion* region = clip.content.as_zoom();
  return region ? *region : none;
}

bool zoom_follows(const Found& f) { return zoom_region(*f.clip).follow.has_value(); }

// The middle of the region's focus rectangle, else its focus point, else the middle of the pane.
double zoom_focus(const ZoomRegion& region, Axis axis) {
  const bool x = axis == Axis::X;
  // A rectangle wins over a point. With x 0.2 and width 0.4 the focus is 0.2 + 0.4 / 2 = 0.4; a
  // rectangle without width gives its own x.
  if (region.rect) return x ? region.rect->x + region.rect->width / 2 : region.rect->y + region.rect->height / 2;
  if (region.center) return x ? region.center->x : region.center->y;
  return kMiddle;
}

// Three outcomes: no clip follows, all follow, or some do, in which case the value stays empty and
// the control shows as mixed.
Row follow_row(const std::vector<Found>& found) {
  const auto following = std::count_if(found.begin(), found.end(), zoom_follows);
  std::optional<std::string> value;
  // Tested before the comparison with the size, so an empty selection reads as "fixed"; in the
  // other order 0 == 0 would make it "follow".
  if (following == 0) {
    value = "fixed";
  } else if (static_cast<std::size_t>(following) == found.size()) {
    value = "follow";
  }
  return segmented({Choice::create("fixed", "Fixed Point"), Choice::create("follow", "Follow Pointer")}, std::nullopt,
                   std::move(value), Field::ZoomFollows);
}

// The pointer to member picks the ramp, so both rows share one range, step and format and cannot
// drift apart.
Row ramp_row(const std::vector<Found>& found, std::string_view label, Field::Word field, Time ZoomRegion::*ramp) {
  return slider(label, field, shared_number(found, [ramp](const Clip& c) { return (zoom_region(c).*ramp).seconds(); }),
                0, 3, 0.05, Format{Format::Seconds{2}});
}

// Changes only a leading a to z, as in "left" to "Left"; other text and an empty word come back as
// they were.
std::string capitalised(std::string_view word) {
  std::string out(word);
  if (!out.empty() && out.front() >= 'a' && out.front() <= 'z')
    out.front() = static_cast<char>(out.front() - 'a' + 'A');
  return out;
}

Row move_choices(const std::optional<CameraMove>& move, bool matted) {
  // The dolly zoom has to stay last, because the line that switches it off reaches it through
  // back().
  std::vector<Choice> choices = {Choice::create("none", "None"), Choice::create("push", "Push"),
                                 Choice::create("drift", "Drift"), Choice::create("whip", "Whip"),
                                 Choice::create("dollyZoom", "Dolly")};
  // A dolly zoom already on the clip stays choosable, so the choice shows what the clip has.
  choices.back().off = !matted && !(move && move->move == CameraMoveKind::dollyZoom);
  return segmented(std::move(choices), "Move", move ? std::string(word_of(move->move)) : "none", Field::CameraMove);
}

// The directions on offer depend on the kind of move. The plain word is the choice's key and the
// capitalised one just its label, so the key still matches `move.direction`.
Row direction_choices(const CameraMove& move) {
  std::vector<Choice> choices;
  for (std::string_view way : camera_move_kind_directions(move.move))
    choices.push_back(Choice::create(way, capitalised(way)));
  return segmented(std::move(choices), "Direction", move.direction, Field::CameraMoveDirection);
}

}  // namespace

std::vector<Card> zoom_cards(const std::vector<Found>& found) {
  // all_of is true for an empty range, so without the first test an empty selection would count as
  // following and lose its focus rows.
  const bool every_follows = !found.empty() && std::all_of(found.begin(), found.end(), zoom_follows);
  std::vector<Row> zoom;
  // A region without a level of its own shows kShownLevel, so the slider has a number to stand on.
  zoom.push_back(
      slider("Zoom level", Field::ZoomLevel,
             shared_number(found, [](const Clip& c) { return zoom_region(c).level.value_or(ZoomRegion::kShownLevel); }),
             1.1, 4, 0.05, Format{Format::Times{2}}));
  zoom.push_back(follow_row(found));
  // The focus rows go only when every region follows the pointer. In a mixed selection the fixed
  // ones still have a focus to set.
  if (!every_follows) {
    const auto focus_row = [&](std::string_view label, Field::Word field, Axis axis) {
      return slider(label, field,
                    shared_number(found, [axis](const Clip& c) { return zoom_focus(zoom_region(c), axis); }), 0, 1,
                    0.01, Format{Format::Percent{0}});
    };
    zoom.push_back(focus_row("Focus X", Field::ZoomX, Axis::X));
    zoom.push_back(focus_row("Focus Y", Field::ZoomY, Axis::Y));
  }

  // Empty when the regions aim at different panes, and then neither choice is marked.
  const auto pane = shared_by(found, [](const Found& f) { return zoom_region(*f.clip).target; });
  std::vector<Card> cards;
  cards.push_back(plain_card("Zoom", std::move(zoom)));
  cards.push_back(plain_card("Ease", {ramp_row(found, "Ramp In", Field::RampIn, &ZoomRegion::rampIn),
                                      ramp_row(found, "Ramp Out", Field::RampOut, &ZoomRegion::rampOut)}));
  cards.push_back(plain_card(
      "Pane", {segmented({Choice::create("screen", "Screen"), Choice::create("camera", "Camera")}, std::nullopt,
                         pane ? std::optional<std::string>(word_of(*pane)) : std::nullopt, Field::ZoomPane)}));
  cards.push_back(plain_card("", {Row{Row::Action{"Remove", std::nullopt, Field::RemoveZoom}}}));
  return cards;
}

std::optional<Card> camera_move_card(const std::vector<Found>& found, const std::optional<Mattes>& mattes) {
  if (found.size() != 1) return std::nullopt;
  const Clip& clip = *found.front().clip;
  const MediaContent* media = clip.content.as_media();
  if (!media) return std::nullopt;
  // True as well when no mattes were given, so in that case the dolly zoom is neither switched off
  // nor commented on.
  const bool matted = has_matte(mattes, media->mediaID);
  // Gives the reference below something to bind to when the clip has no video properties.
  const std::optional<CameraMove> none;
  const std::optional<CameraMove>& move = clip.video ? clip.video->cameraMove : none;

  std::vector<Row> rows;
  rows.push_back(move_choices(move, matted));
  // Direction and strength belong to a move, so without one there is at most the hint on how to
  // make the dolly zoom available.
  if (!move) {
    if (!matted) rows.push_back(note_row("Dolly Zoom needs the take's matte: make it in the Matte card first."));
  } else {
    rows.push_back(direction_choices(*move));
    rows.push_back(slider("Strength", Field::CameraMoveStrength, move->strength, 1, 100, 1, Format{Format::Number{0}}));
    if (move->move == CameraMoveKind::dollyZoom && !matted)
      rows.push_back(note_row("No matte on this take: the dolly zoom draws as a push until it's made."));
  }
  return plain_card("Camera move", std::move(rows));
}

std::optional<Card> matte_card(const Project& project, const std::vector<Found>& found,
                               const std::optional<Mattes>& mattes) {
  if (!mattes) return std::nullopt;
  // The first clip that plays media decides alone. If its take is no camera recording there is no
  // card, even when a later clip has one.
  const auto first =
      std::find_if(found.begin(), found.end(), [](const Found& f) { return f.clip->content.as_media(); });
  if (first == found.end()) return std::nullopt;
  const std::string& id = first->clip->content.as_media()->mediaID;
  const MediaItem* item = project.media_item(id);
  if (!item || item->role != MediaRole::camera) return std::nullopt;

  std::vector<Row> rows;
  // A take without an entry gets the "No matte yet" note. Of the states with an entry, BuiltIn and
  // NeedsModel also get the row about the matte model.
  if (const auto entry = mattes->find(id); entry != mattes->end()) {
    const background::MatteState& state = entry->second;
    rows.push_back(note_row(state.sentence()));
    if (std::holds_alternative<background::MatteState::BuiltIn>(state.value) ||
        std::holds_alternative<background::MatteState::NeedsModel>(state.value))
      rows.push_back(matte_model_row());
  } else {
    rows.push_back(note_row("No matte yet. It's made in the background when something is set behind you."));
  }
  return plain_card("Matte", std::move(rows));
}

}  // namespace corvelin::app::inspector::read
