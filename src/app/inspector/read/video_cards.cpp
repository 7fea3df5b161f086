/*
 * Turns a selection of picture clips into the Video tab's cards of editable rows. follow_video is
 * the entry point: it builds the cards that apply to the whole selection, then adds the content of
 * a single selected graphic before or after them. The card builders mostly work alike: they
 * collect one value per clip and reduce the list to a shared one, which stays empty when the clips
 * differ. Clips, tracks and project are only read here; each editable row carries a Field that
 * names what it stands for.
 */
#include "app/inspector/read/video_cards.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "api/ops/graphics/graphic_updates.h"
#include "app/inspector/read/clip_title.h"
#include "app/inspector/read/picture_cards.h"
#include "app/inspector/read/rows.h"
#include "app/inspector/read/shared.h"
#include "app/inspector/read/template_cards.h"
#include "app/inspector/read/visual_card.h"
#include "core/kit/kit_tokens.h"
#include "core/look/framing_labels.h"
#include "core/model/project.h"
#include "core/section_card/section_card_props.h"
#include "core/text/unicode_text.h"

namespace corvelin::app::inspector::read {
namespace {

// Scales that differ by no more than this count as equal in motion_of, so rounding noise in the
// constant scale of a pan isn't taken for a zoom: 1 and 1 + 5e-10 are the same, 1 and 1.1 are not.
constexpr double kSameScale = 1e-9;

// None for a value of another kind and for NaN or infinity. A NaN let through would fail the zoom
// comparison in motion_of and pass for an unchanged scale.
std::optional<double> finite_number(const Keyframe& keyframe) {
  const double* n = keyframe.value.as_number();
  if (!n || !std::isfinite(*n)) return std::nullopt;
  return *n;
}

// Both coordinates must be finite, because a NaN in either makes the axis comparison in motion_of
// false and would pass for a vertical pan.
std::optional<Point> finite_point(const Keyframe& keyframe) {
  const Point* p = keyframe.value.as_point();
  if (!p || !std::isfinite(p->x) || !std::isfinite(p->y)) return std::nullopt;
  return *p;
}

// Null both for a property without an entry and for one with an empty list, so a caller may use
// front() and back() on any non-null result. The pointer leads into the clip and holds only while
// its keyframes stay unchanged.
const std::vector<Keyframe>* keyframes_of(const Clip& clip, const std::string& property) {
  const auto it = clip.keyframes.find(property);
  return it == clip.keyframes.end() || it->second.empty() ? nullptr : &it->second;
}

// Placement

Row placement_chips(const std::vector<Found>& found) {
  Row::Chips row;
  for (LayoutPreset preset :
       {LayoutPreset::full, LayoutPreset::fill, LayoutPreset::pipRight, LayoutPreset::pipLeft, LayoutPreset::split})
    row.choices.push_back(Choice::create(word_of(preset), label_of(preset)));
  // There are two levels here: the outer optional is empty when the clips differ, the inner one
  // when they agree on having no preset. Both leave row.value empty, so clips without a preset
  // show no chosen chip, just as a mixed selection does.
  const auto shared = shared_by(
      found, [](const Found& f) { return f.clip->video ? f.clip->video->layoutPreset : std::optional<std::string>(); });
  if (shared) row.value = *shared;
  row.field = Field::Placement;
  return Row{std::move(row)};
}

Card placement_card(const std::vector<Found>& found) {
  std::vector<Row> rows = placement_rows(found, picture_position);
  // The chips are added here and not in placement_rows, which other callers can use with their own
  // position reader and which yields the sliders alone.
  rows.insert(rows.begin(), placement_chips(found));
  return plain_card("Placement", std::move(rows));
}

// Fades

// The fades at the clips' heads and tails on one track: the first transition with no clip before it that
// opens a clip, and the first with no clip after it that closes one.
struct EdgeFades {
  // The keys are views of the ids held by the track's transitions, so this index must not outlive
  // the track or a change to its transitions.
  std::unordered_map<std::string_view, Time> in;
  std::unordered_map<std::string_view, Time> out;

  explicit EdgeFades(const Track& track) {
    for (const Transition& t : track.transitions) {
      // try_emplace keeps the entry that is already there, which is what makes the first
      // transition win: fades of 0.5 s and then 1 s into the same clip leave 0.5 s. A transition
      // with clips on both sides enters neither map.
      if (!t.fromClipID && t.toClipID) in.try_emplace(*t.toClipID, t.duration);
      if (t.fromClipID && !t.toClipID) out.try_emplace(*t.fromClipID, t.duration);
    }
  }

  // A clip without a fade gives 0 and not "no value", so one clip with a fade and one without come
  // out as differing.
  static double seconds(const std::unordered_map<std::string_view, Time>& fades, const std::string& clip) {
    const auto it = fades.find(clip);
    return it == fades.end() ? 0 : it->second.seconds();
  }
};

Card fades_card(const std::vector<Found>& found) {
  // Selections hold few tracks, so the tracks' indexes are looked up in a short list.
  std::vector<std::pair<const Track*, EdgeFades>> tracks;
  std::vector<double> ins;
  std::vector<double> outs;
  ins.reserve(found.size());
  outs.reserve(found.size());
  for (const Found& f : found) {
    // Tracks are matched by address. Each track's transitions are scanned once, however many of
    // its clips are selected.
    auto it = std::find_if(tracks.begin(), tracks.end(), [&](const auto& t) { return t.first == f.track; });
    // emplace may reallocate the list and invalidate old iterators, so `it` is set again from its
    // result. The indexes can be moved because their keys point into the track and not into the
    // index.
    if (it == tracks.end()) it = tracks.emplace(tracks.end(), f.track, EdgeFades(*f.track));
    ins.push_back(EdgeFades::seconds(it->second.in, f.clip->id));
    outs.push_back(EdgeFades::seconds(it->second.out, f.clip->id));
  }
  const Format format{Format::Seconds{2}};
  return plain_card("Fades", {slider("In", Field::PictureFadeIn, common_number(ins), 0, 5, 0.05, format),
                              slider("Out", Field::PictureFadeOut, common_number(outs), 0, 5, 0.05, format)});
}

// Slow move

Card slow_move_card(const std::vector<Found>& found) {
  Row::Chips chips;
  // "none" is no MotionStyle word, so it is added by hand ahead of the styles.
  chips.choices.push_back(Choice::create("none", "None"));
  for (const auto& entry : EnumWords<MotionStyle>::words)
    chips.choices.push_back(Choice::create(entry.word, label_of(entry.value)));
  std::vector<std::optional<MotionStyle>> moves;
  moves.reserve(found.size());
  for (const Found& f : found) moves.push_back(motion_of(*f.clip));
  // An empty outer optional means that the clips differ, an empty inner one that none of them
  // moves. Two still clips give "none"; one zooming and one still clip leave the value unset.
  if (const auto shared = common(moves)) chips.value = *shared ? std::string(word_of(**shared)) : "none";
  chips.field = Field::Motion;
  std::vector<Row> rows;
  rows.push_back(Row{std::move(chips)});
  // One moving clip is enough for the note, even when the chips show no shared move, since Scale
  // and Position have no effect on that clip.
  if (std::any_of(moves.begin(), moves.end(), [](const auto& m) { return m.has_value(); }))
    rows.push_back(
        Row{Row::Note{"A slow move sets the clip's size and place itself, so Scale and Position have no "
                      "effect until the move is off."}});
  return plain_card("Slow Move", std::move(rows));
}

// Section cards

// Per clip, whether its graphic prop is a kit token reference.
std::vector<bool> kit_references(const std::vector<Found>& found, const std::string& prop) {
  std::vector<bool> out;
  out.reserve(found.size());
  for (const Found& f : found) {
    // Stays false for a clip that is no graphic, lacks the prop or holds a plain value. Each clip
    // still gets an entry, so kit_row can tell some references from none.
    bool refers = false;
    if (const GraphicContent* graphic = f.clip->content.as_graphic()) {
      const auto it = graphic->props.find(prop);
      refers = it != graphic->props.end() && param_reference(it->second).has_value();
    }
    out.push_back(refers);
  }
  return out;
}

// Call this right after adding the row for the same prop, as the kit line belongs directly below
// it. Nothing is added when kit_row gives no row.
void add_kit_row(std::vector<Row>& rows, KitProp prop, const std::vector<Found>& found, const std::string& key,
                 const Project& project, const Tokens& tokens) {
  if (auto row = kit_row(prop, kit_references(found, key), project, tokens)) rows.push_back(std::move(*row));
}

// The text row of a shared text; none when the cards differ.
Row text_row(std::string_view label, Field::Word field, std::optional<std::string> value, bool slash_breaks = false) {
  return Row{Row::Text{std::string(label), std::move(value), field, slash_breaks}};
}

// One other graphic: its template name and each prop as a fact.
Card graphic_card(const GraphicContent& graphic) {
  std::vector<Row> rows;
  rows.reserve(graphic.props.size() + 1);
  rows.push_back(Row::fact("Template", graphic.template_name));
  for (const auto& [name, value] : graphic.props) rows.push_back(Row::fact(name, param_text(value)));
  return plain_card("Graphic", std::move(rows));
}

// Keeps the order of `front` and moves its cards out, so the list passed in must not be used
// afterwards. List&& also binds to a named list, which would be left with moved-from cards.
template <class List>
void put_first(std::vector<Card>& cards, List&& front) {
  cards.insert(cards.begin(), std::make_move_iterator(front.begin()), std::make_move_iterator(front.end()));
}

}  // namespace

double picture_position(const Clip& clip, Axis axis) {
  if (!clip.video) return 0.5;
  const Point& p = clip.video->transform.position;
  return axis == Axis::X ? p.x : p.y;
}

std::vector<Row> placement_rows(const std::vector<Found>& found, PositionReader position) {
  // Reads one axis through the caller's reader and reduces it to the shared number, so X and Y can
  // differ in whether the clips agree.
  const auto along = [&](Axis axis) { return shared_number(found, [&](const Clip& c) { return position(c, axis); }); };
  // Positions are fractions shown as percentages. Their step of 0.005 is half a percent and needs
  // the one decimal, while scale and opacity step by a whole percent and do without.
  const Format place{Format::Percent{1}};
  std::vector<Row> rows;
  rows.reserve(4);
  rows.push_back(slider("Scale", Field::Scale,
                        shared_number(found, [](const Clip& c) { return c.video ? c.video->transform.scale : 1; }),
                        0.05, 3, 0.01, Format{Format::Percent{0}}));
  rows.push_back(slider("Position X", Field::PositionX, along(Axis::X), -0.5, 1.5, 0.005, place));
  rows.push_back(slider("Position Y", Field::PositionY, along(Axis::Y), -0.5, 1.5, 0.005, place));
  rows.push_back(slider("Opacity", Field::Opacity,
                        shared_number(found, [](const Clip& c) { return c.video ? c.video->opacity : 1; }), 0, 1, 0.01,
                        Format{Format::Percent{0}}));
  return rows;
}

// Only the first and last keyframes count. Scales of 1, 1.1 and 1 end where they began, so they
// are no zoom and the position decides.
std::optional<MotionStyle> motion_of(const Clip& clip) {
  static const std::string kScale = "video.transform.scale";
  static const std::string kPosition = "video.transform.position";
  const std::vector<Keyframe>* scale = keyframes_of(clip, kScale);
  // Scale keyframes are required even for a pan: a clip with position keyframes alone has no slow
  // move.
  if (!scale) return std::nullopt;
  const std::optional<double> first = finite_number(scale->front());
  const std::optional<double> last = finite_number(scale->back());
  if (!first || !last) return std::nullopt;
  // A zoom takes precedence over any movement of the position: scale 1.2 to 1 is zoomOut even if
  // the position shifts as well.
  if (std::abs(*last - *first) > kSameScale) return *last <= *first ? MotionStyle::zoomOut : MotionStyle::zoomIn;

  const std::vector<Keyframe>* position = keyframes_of(clip, kPosition);
  if (!position) return std::nullopt;
  const std::optional<Point> from = finite_point(position->front());
  const std::optional<Point> to = finite_point(position->back());
  if (!from || !to) return std::nullopt;
  const double dx = to->x - from->x;
  const double dy = to->y - from->y;
  // The longer axis names the pan. From (0.5, 0.5) to (0.2, 0.6), dx is -0.3 and dy 0.1, so it is
  // panLeft. An exact tie goes to the vertical branch.
  if (std::abs(dx) > std::abs(dy)) return dx < 0 ? MotionStyle::panLeft : MotionStyle::panRight;
  return dy < 0 ? MotionStyle::panUp : MotionStyle::panDown;
}

std::optional<Card> section_card_card(const Project& project, const std::vector<Found>& found, const Tokens& tokens) {
  // Without this check an empty selection would pass the loop below and get a card that describes
  // no clip.
  if (found.empty()) return std::nullopt;
  std::vector<SectionCardProps> cards;
  cards.reserve(found.size());
  for (const Found& f : found) {
    std::optional<SectionCardProps> props = section_card::props(*f.clip);
    // A single clip that is no section card rules out the whole card, so `cards` matches `found`
    // one to one from here on.
    if (!props) return std::nullopt;
    cards.push_back(std::move(*props));
  }
  const auto text = [&](std::string SectionCardProps::*member) {
    return shared_by(cards, [member](const SectionCardProps& c) { return c.*member; });
  };

  std::vector<Row> rows;
  rows.push_back(text_row("Number", Field::CardNumber, text(&SectionCardProps::number)));
  rows.push_back(text_row("Title", Field::CardTitle, text(&SectionCardProps::title), true));
  rows.push_back(text_row("Subtitle", Field::CardSubtitle, text(&SectionCardProps::subtitle)));
  // The row appears once any card has a kicker that isn't blank, but its value compares the
  // untrimmed texts: "Chapter" and " " show the row without a shared value.
  if (std::any_of(cards.begin(), cards.end(),
                  [](const SectionCardProps& c) { return !trim_whitespace_and_newlines(c.kicker).empty(); }))
    rows.push_back(text_row("Kicker", Field::CardKicker, text(&SectionCardProps::kicker)));
  rows.push_back(colour_row("Accent", Field::CardAccent,
                            shared_by(cards, [](const SectionCardProps& c) { return c.colors.accent; })));
  // The references are looked up in `found` and not in `cards`, because a reference such as
  // {brand.accent} stands in the clip's raw graphic prop, while `cards` holds colours.
  add_kit_row(rows, KitProp::CardAccent, found, "accent", project, tokens);
  rows.push_back(colour_row("Background", Field::CardBackground,
                            shared_by(cards, [](const SectionCardProps& c) { return c.colors.background; })));
  add_kit_row(rows, KitProp::CardBackground, found, "background", project, tokens);
  rows.push_back(Row{Row::Font{"Font", "Anton (the card's own)", text(&SectionCardProps::font), Field::CardFont}});
  add_kit_row(rows, KitProp::CardFont, found, "font", project, tokens);
  rows.push_back(Row{Row::Stepper{shared_by(cards, [](const SectionCardProps& c) { return c.total; }), "Sections",
                                  Field::CardTotal, 0, 99}});
  std::vector<bool> cursors;
  cursors.reserve(cards.size());
  for (const SectionCardProps& c : cards) cursors.push_back(c.cursor);
  rows.push_back(Row{Row::Toggle{"Cursor", Field::CardCursor, false, toggle_state(cursors)}});
  rows.push_back(
      Row{Row::Note{"Sections is how many the progress bars count (0 hides them). The font is the title's."}});
  return plain_card("Section Card", std::move(rows));
}

std::vector<Card> follow_video(const Project& project, const std::vector<Found>& found, const Tokens& tokens) {
  std::vector<Card> cards;
  if (auto section = section_card_card(project, found, tokens)) cards.push_back(std::move(*section));
  cards.push_back(placement_card(found));
  cards.push_back(fades_card(found));
  cards.push_back(slow_move_card(found));
  if (all_play_media(found)) cards.push_back(crop_card(found));
  // The rest describes the content of one graphic, so a selection of several clips ends here. Past
  // this line found.front() is known to exist.
  if (found.size() != 1) return cards;

  const Clip& clip = *found.front().clip;
  const GraphicContent* graphic = clip.content.as_graphic();
  if (!graphic) return cards;
  // The early returns below let a graphic be described once: a placed template or an HTML visual
  // never also gets the general "Graphic" card.
  if (const auto placed = graphics::placed_template(project, clip.id)) {
    put_first(cards, template_cards(*placed->first, *placed->second, project, tokens));
    return cards;
  }
  if (std::vector<Card> visual = visual_card(clip); !visual.empty()) {
    put_first(cards, std::move(visual));
    return cards;
  }
  // A section card already has its own card at the front, and a general one would list the same
  // props again.
  if (!section_card::props(clip)) cards.push_back(graphic_card(*graphic));
  return cards;
}

}  // namespace corvelin::app::inspector::read
