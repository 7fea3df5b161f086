/*
 * Builds the cards that say how clips sit in the picture: a layout region's arrangement and
 * transition, a clip's depth, its blend mode, and its place in the Visual pane. Each setting is
 * reduced to the one value the selected clips share; when they differ, the control is left with
 * nothing chosen. The optional cards first test whether the selection suits them and return
 * nothing if it doesn't. Rows that can be edited carry the field they change, and the project
 * itself is only read.
 */
#include "app/inspector/read/layout_cards.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "app/background/model/depth_note.h"
#include "app/inspector/read/picture_cards.h"
#include "app/inspector/read/rows.h"
#include "app/inspector/read/shared.h"
#include "core/look/layout_geometry.h"
#include "core/look/layout_presets.h"
#include "core/model/clip_depths.h"
#include "core/model/project.h"
#include "core/model/tri_state.h"
#include "core/section_card/section_card_props.h"

namespace corvelin::app::inspector::read {
namespace {

struct DepthLabel {
  Depth depth;
  std::string_view label;
};
// The order here is the order of the choices on the Depth card, and the first entry is also the
// label for a depth not found. A new depth needs an entry, or it can't be chosen and reads as
// "Front".
constexpr std::array<DepthLabel, 3> kDepths = {{
    {Depth::front, "Front"},
    {Depth::behindSubject, "Behind person"},
    {Depth::background, "Background"},
}};

std::string_view depth_label(Depth depth) {
  for (const DepthLabel& d : kDepths)
    if (d.depth == depth) return d.label;
  return kDepths.front().label;
}

// Each choice's key is the enum's word; the labels come in the words' order.
template <class E, std::size_t N>
std::vector<Choice> word_choices(const std::array<std::string_view, N>& labels) {
  // Stops the build when the enum has more or fewer words than there are labels. It can't catch a
  // wrong order, since labels are paired with words by position alone.
  static_assert(N == EnumWords<E>::words.size());
  std::vector<Choice> out;
  out.reserve(N);
  for (std::size_t i = 0; i < N; ++i) out.push_back(Choice::create(EnumWords<E>::words[i].word, labels[i]));
  return out;
}

// An empty result means no choice is marked, which is how a setting the clips don't share is
// shown.
template <class E>
std::optional<std::string> word_or_none(const std::optional<E>& value) {
  return value ? std::optional<std::string>(word_of(*value)) : std::nullopt;
}

// A clip that isn't a layout reads as a default region, so callers need no null check. That
// default is static because a reference to it is returned; otherwise the reference points into the
// clip and lasts only as long as it does.
const LayoutRegion& layout_region(const Clip& clip) {
  static const LayoutRegion none;
  const LayoutRegion* region = clip.content.as_layout();
  return region ? *region : none;
}

bool on_audio(const Found& f) { return f.track->kind == TrackKind::audio; }

// "glass", then its blur, tint and edge.
std::string glass_parts(const GlassMaterial& glass) {
  // Parts that aren't set are skipped, so glass with only a tint gives "glass, tint " and the
  // tint's text.
  std::vector<std::string> parts = {"glass"};
  if (glass.blur) parts.push_back("blur " + section_card::number(*glass.blur));
  if (glass.tint) parts.push_back("tint " + *glass.tint);
  if (glass.edge) parts.push_back("edge " + section_card::number(*glass.edge));
  return fmt::format("{}", fmt::join(parts, ", "));
}

// A graphic whose composition places its own layers: a fact per layer and why the clip has no depth.
std::vector<Row> layer_rows(const GraphicContent& graphic) {
  std::vector<Row> rows;
  // Room for one row per layer and for the two notes that may follow.
  rows.reserve(graphic.layers.size() + 2);
  // Remembers that some layer is glass, so the note about it appears once however many glass
  // layers there are.
  bool glass = false;
  for (const GraphicLayer& layer : graphic.layers) {
    const std::string_view label = depth_label(layer.depth);
    if (layer.glass) {
      glass = true;
      rows.push_back(Row::fact(layer.id, fmt::format("{} ({})", label, glass_parts(*layer.glass))));
    } else {
      rows.push_back(Row::fact(layer.id, label));
    }
  }
  rows.push_back(
      note_row("Its composition places these layers itself (data-depth on its root's children), so the "
               "visual has no depth of its own."));
  if (glass)
    rows.push_back(
        note_row("The glass layer is drawn as the glass material: what's under its shape blurred and tinted, "
                 "with a lit edge and a soft shadow (its own pixels aren't drawn)."));
  return rows;
}

// Answers only for a single selected clip. Two layered graphics together give null, and the Depth
// card then shows its usual choices. The pointer leads into the clip, so it must not outlive the
// project.
const GraphicContent* layered_graphic(const std::vector<Found>& found) {
  if (found.size() != 1) return nullptr;
  const GraphicContent* graphic = found.front().clip->content.as_graphic();
  return graphic && !graphic->layers.empty() ? graphic : nullptr;
}

std::vector<Choice> depth_choices() {
  std::vector<Choice> out;
  out.reserve(kDepths.size());
  for (const DepthLabel& d : kDepths) out.push_back(Choice::create(word_of(d.depth), d.label));
  return out;
}

// The layout preset of the region that spans exactly the clip's time, when it has one.
std::optional<std::string> region_preset(const Track* layouts, const Clip& clip) {
  if (!layouts) return std::nullopt;
  for (const Clip& region : layouts->clips) {
    // Both times must match exactly; a region that merely overlaps or contains the clip doesn't
    // count. A match that isn't a layout is passed over and the search goes on.
    if (region.start != clip.start || region.duration != clip.duration) continue;
    if (const LayoutRegion* r = region.content.as_layout()) return r->preset;
  }
  return std::nullopt;
}

bool shows_visual(const LayoutArrangement& arrangement) {
  const std::vector<LayoutSource> shown = sources(arrangement);
  return std::find(shown.begin(), shown.end(), LayoutSource::visual) != shown.end();
}

// The tiles of the layouts that show the Visual pane, each choosable.
Row visual_tiles(const Project& project, const std::vector<Found>& found) {
  // The tiles are drawn with the project's own bubble, or the default one when the project has no
  // look.
  const LayoutBubble bubble = project.look ? project.look->bubble() : LayoutBubble::defaults();
  Row::Tiles row;
  for (const LayoutPresetEntry& entry : LayoutPresetCatalog::built_in())
    if (shows_visual(entry.arrangement))
      row.tiles.push_back(Tile{entry.id, entry.name, panes(entry.fitted_arrangement(bubble)), false});

  const Track* layouts = project.layout_track();
  // There are two levels of optional here: the outer is empty when the clips differ, the inner
  // when they agree on having no matching region. Only a preset present at both levels can mark a
  // tile.
  const auto preset = shared_by(found, [&](const Found& f) { return region_preset(layouts, *f.clip); });
  if (preset && *preset) {
    const LayoutPresetEntry* entry = LayoutPresetCatalog::entry(**preset);
    // Only layouts with the Visual pane have a tile in this row, so any other preset, or one the
    // catalog lacks, marks nothing.
    if (entry && shows_visual(entry->arrangement)) row.value = **preset;
  }
  row.field = Field::ShowInLayout;
  return Row{std::move(row)};
}

// The video tracks the Visual pane can take its visuals from, the visual track last when no track has its
// name yet.
std::vector<Choice> visual_tracks(const Project& project, const std::string& visual) {
  std::vector<Choice> out;
  // Looks at the list as it grows, so a second track with the same name is dropped.
  const auto listed = [&](std::string_view name) {
    return std::any_of(out.begin(), out.end(), [&](const Choice& c) { return c.key == name; });
  };
  for (const Track& track : project.videoTracks) {
    if (track.name == "Screen" || track.name == "Camera" || listed(track.name)) continue;
    out.push_back(Choice::create(track.name, track.name));
  }
  // With tracks Screen, B-roll and Camera and a visual track called Visuals, the choices are
  // B-roll and then Visuals. If a Visuals track exists, it keeps its place among the others.
  if (!listed(visual)) out.push_back(Choice::create(visual, visual));
  return out;
}

}  // namespace

std::vector<Card> layout_cards(const Project& project, const std::vector<Found>& found) {
  Row::Tiles arrangement;
  arrangement.tiles = tiles(project);
  if (const auto preset = shared_by(found, [](const Found& f) { return layout_region(*f.clip).preset; }))
    arrangement.value = *preset;
  arrangement.field = Field::RegionPreset;

  const auto style = shared_by(found, [](const Found& f) { return layout_region(*f.clip).transition.style; });
  std::vector<Row> transition;
  // The labels must stay in the order of the enum's words, as they are matched by position.
  transition.push_back(
      segmented(word_choices<LayoutTransitionStyle>(std::array<std::string_view, 3>{"Cut", "Ease", "Dissolve"}),
                std::nullopt, word_or_none(style), Field::TransitionStyle));
  // Regions with different styles have no shared style, and an empty optional is not equal to cut,
  // so the duration still shows. It is hidden only when the shared style is cut.
  if (style != LayoutTransitionStyle::cut)
    transition.push_back(
        slider("Duration", Field::TransitionDuration,
               shared_number(found, [](const Clip& c) { return layout_region(c).transition.duration.seconds(); }), 0, 2,
               0.05, Format{Format::Seconds{2}}));

  std::vector<Card> cards;
  cards.push_back(plain_card("Arrangement", {Row{std::move(arrangement)}}));
  cards.push_back(plain_card("Transition In", std::move(transition)));
  // A card with no title that holds just the button; the action needs no value, as its field alone
  // says what to do.
  cards.push_back(plain_card(
      "", {Row{Row::Action{"Remove \u00B7 Use the Default Layout Here", std::nullopt, Field::RemoveRegion}}}));
  return cards;
}

std::optional<Card> depth_card(const Project& project, const std::vector<Found>& found,
                               const std::optional<Mattes>& mattes) {
  // One sound among the clips is enough to drop the card, whether it is known by its track or by
  // its kind.
  if (found.empty() ||
      std::any_of(found.begin(), found.end(), [](const Found& f) { return on_audio(f) || f.kind == Kind::Sound; }))
    return std::nullopt;
  // This has to come before the choices are built: a graphic that places its own layers gets facts
  // instead of a control.
  if (const GraphicContent* graphic = layered_graphic(found)) return plain_card("Depth", layer_rows(*graphic));

  std::vector<Row> rows;
  rows.push_back(segmented(depth_choices(), std::nullopt,
                           word_or_none(shared_by(found, [](const Found& f) { return f.clip->depth; })), Field::Depth));
  // The choices above speak for all the clips, but the note below is worked out from the first one
  // only.
  const Clip& first = *found.front().clip;
  // Without mattes it can't be told whether the take has one, so the note covers both outcomes.
  // With them, the note is about this clip, and there may be none.
  if (!mattes) {
    if (clip_sits_behind(first))
      rows.push_back(
          note_row("Drawn behind you where the camera take under it has a matte; without one it draws in front."));
  } else if (const auto depth = background::depth_note(project, first, *mattes)) {
    rows.push_back(note_row(depth->text));
    if (depth->offers_download) rows.push_back(matte_model_row());
  }
  return plain_card("Depth", std::move(rows));
}

std::optional<Card> blend_card(const std::vector<Found>& found) {
  if (found.empty() || std::any_of(found.begin(), found.end(), on_audio)) return std::nullopt;
  std::vector<Row> rows;
  Row::Chips modes;
  modes.choices = word_choices<BlendMode>(std::array<std::string_view, 8>{
      "Normal", "Screen", "Add", "Multiply", "Overlay", "Soft light", "Lighten", "Darken"});
  // A clip without video properties counts as normal, so it agrees with one set to normal
  // outright.
  modes.value = word_or_none(
      shared_by(found, [](const Found& f) { return f.clip->video ? f.clip->video->blend : BlendMode::normal; }));
  modes.field = Field::Blend;
  rows.push_back(Row{std::move(modes)});
  // Looping is offered only when every clip plays media. An unset loop counts as off, so unset and
  // off together don't read as mixed.
  if (all_play_media(found)) {
    std::vector<bool> loops;
    loops.reserve(found.size());
    for (const Found& f : found) loops.push_back(flag_or(f.clip->loop, false));
    rows.push_back(Row{Row::Toggle{"Loop to Fill", Field::Loop, false, toggle_state(loops)}});
  }
  return plain_card("Blend", std::move(rows));
}

std::optional<Card> in_layout_card(const Project& project, const std::vector<Found>& found) {
  if (found.empty() || !std::all_of(found.begin(), found.end(), [](const Found& f) {
        return plays_media(f) || f.clip->content.as_graphic() != nullptr;
      }))
    return std::nullopt;
  // The name used when the project has no look to give one.
  const std::string visual = project.look ? project.look->visual_track_name() : "Visuals";
  std::vector<Row> rows;
  // One clip on another track is enough for the note, since choosing a layout would move it.
  if (std::any_of(found.begin(), found.end(), [&](const Found& f) { return f.track->name != visual; }))
    rows.push_back(note_row(fmt::format("Choosing a layout moves it onto the {} track, the Visual pane's.", visual)));
  rows.push_back(visual_tiles(project, found));
  // A single track leaves nothing to choose between, so the row appears from two up. The list is
  // moved into the row and must not be used afterwards.
  if (std::vector<Choice> tracks = visual_tracks(project, visual); tracks.size() >= 2)
    rows.push_back(segmented(std::move(tracks), "Visuals in Layout", visual, Field::VisualTrack));
  // The look, its canvas and the canvas's visual framing may each be missing; the rows then start
  // from a default framing.
  const ItemFraming framing = project.look && project.look->canvas && project.look->canvas->visual
                                  ? *project.look->canvas->visual
                                  : ItemFraming{};
  for (Row& row : framing_rows(LayoutSource::visual, framing)) rows.push_back(std::move(row));
  return Card::scoped("In the Layout", "Visual pane", std::move(rows));
}

}  // namespace corvelin::app::inspector::read
