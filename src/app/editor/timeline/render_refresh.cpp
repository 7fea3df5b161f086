/*
 * Turns the render queue's entries for the graphic clips into the chips' states, the render card's
 * rows and the driver's marks, and does so again only when something they depend on changed.
 * `render_refresh` gathers the inputs and hands them to the `RefreshKept` held by the panel; that
 * either keeps its last result or runs `refresh_states`. The tracker carries its memory from one
 * build to the next, so it observes the clips on both paths. `render_button` and
 * `render_animating` read the states left in the panel, so they tell the present only after a
 * refresh.
 */
#include "app/editor/timeline/render_refresh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <compare>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "app/controls/buttons.h"
#include "app/controls/face.h"
#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "app/editor/overlays/render_queue_view.h"
#include "app/editor/rooms/view_parts.h"
#include "app/editor/widgets/named_mark.h"
#include "app/graphics_renderer/graphics_renderer.h"
#include "app/render_view/render_pieces.h"
#include "app/shell/model/motion.h"
#include "app/timeline/render_entries.h"
#include "app/timeline/render_tracker.h"
#include "app/timeline_view/lane_colours.h"
#include "ui/core/context.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"

namespace corvelin::app::editor {
namespace {

using render_view::RenderRow;
using render_view::RowState;

// Indexed by the numeric value of `timeline::RenderAction`, so the order here must follow that
// enumeration. `is_chip_mark` goes by the same words, so a word added here is also cleared before
// each new set of hits.
constexpr std::array kMarkWords{std::string_view("render-stop"), std::string_view("render-retry"),
                                std::string_view("render-start"), std::string_view("renderer-download"),
                                std::string_view("renderer-not-now")};
constexpr std::uint32_t kLooseGraphic = 0x8B6FD6;  // the swatch of a graphic no lane holds

bool is_chip_mark(std::string_view name) {
  for (const std::string_view word : kMarkWords) {
    // The dash after the word is required, so "render-stop-c1" is a chip's mark while a bare
    // "render-stop" is not. The toolbar's "render-button" matches no word and outlives the
    // clearing. The size is tested first so that reading the character after the word stays within
    // the name.
    if (name.size() > word.size() && name.substr(0, word.size()) == word && name[word.size()] == '-') return true;
  }
  return false;
}

std::uint32_t rgb_of(drawing::Colour c) {
  // Clamped before scaling, since a channel above 1 would spill into its neighbour's bits once
  // shifted. Channels 1, 0.5 and 0 give 255, 128 (127.5 rounds away from zero) and 0, so 0xFF8000.
  const auto byte = [](float v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  return byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

// Where a clip lies in the lanes: its lane and block.
struct Placed {
  // Both point into the lanes that were searched and are good only while those lanes live;
  // `refresh_states` uses them within one call.
  const timeline::Lane* lane = nullptr;
  const timeline::Block* block = nullptr;
};

// Only the clips with entries are kept, the first block of each: a timeline of thousands of clips and a few
// graphics (or none) makes a small map, not one of every clip each frame.
using Entries = std::map<std::string, timeline::ClipEntries, std::less<>>;

std::map<std::string_view, Placed> placed_blocks(const timeline::Lanes* lanes, const Entries& entries) {
  std::map<std::string_view, Placed> placed;
  if (!lanes || entries.empty()) return placed;
  for (const timeline::Lane& lane : lanes->lanes) {
    for (const timeline::Block& block : lane.blocks) {
      // `emplace` leaves an existing key alone, which is what keeps the first block of a clip that
      // has several.
      if (entries.contains(block.clip)) placed.emplace(block.clip, Placed{&lane, &block});
    }
  }
  return placed;
}

// `at` is null for a clip no lane holds: its row keeps the clip's id as title, the loose swatch
// and the row's default start. An empty label also falls back to the id, so a placed row isn't
// left untitled by it.
RenderRow row_of(const std::string& clip, const timeline::RenderState& state, const Placed* at) {
  RenderRow row;
  row.key = clip;
  row.title = clip;
  if (at) {
    if (at->block->label && !at->block->label->empty()) row.title = *at->block->label;
    row.colour = rgb_of(timeline_view::lane_colour(at->lane->role));
    row.start = at->block->start.seconds();
  } else {
    row.colour = kLooseGraphic;
  }
  row.detail = state.title;
  row.note = state.detail;
  row.actions = state.actions;
  row.layers = state.fractions;
  row.narrow = state.narrow;
  row.progress = state.fraction;
  // A plain cast, so the row states and the render phases must number their values alike;
  // reordering one enumeration alone would show rows in the wrong state.
  row.state = static_cast<RowState>(state.phase);
  return row;
}

}  // namespace

std::string_view mark_word(timeline::RenderAction action) {
  const auto i = static_cast<std::size_t>(action);
  return i < kMarkWords.size() ? kMarkWords[i] : kMarkWords[0];
}

void mark_render_hits(drive::NamedMarks& marks, const std::vector<timeline_view::ActionBox>& hits) {
  // All chip marks go first, because a chip that was not drawn in the last paint has no hit to
  // overwrite its old mark, and the driver would still find it there. When two hits share an
  // action and a clip, the later box stands.
  std::erase_if(marks, [](const auto& entry) { return is_chip_mark(entry.first); });
  for (const timeline_view::ActionBox& hit : hits) {
    marks[fmt::format("{}-{}", mark_word(hit.action), hit.clip)] =
        ui::Bounds{{static_cast<float>(hit.rect.x), static_cast<float>(hit.rect.y)},
                   {static_cast<float>(hit.rect.w), static_cast<float>(hit.rect.h)}};
  }
}

std::optional<std::pair<std::string, timeline::AddonNeed>> renderer_need(
    const graphics_renderer::GraphicsRenderer& renderer) {
  // Without an add-on store there is nothing to download, so no clip is told to wait for it; with the add-on
  // installed its renderer draws the clip, whose row then says how that render goes rather than offering the
  // download again.
  if (!renderer.store || std::holds_alternative<graphics_renderer::AddonState::Present>(renderer.state.value))
    return std::nullopt;
  timeline::AddonNeed need{timeline::AddonNeed::Missing{}};
  // The prompt is looked at before `put_off`, so a download that runs or failed is told even if
  // the offer was put off earlier; `Missing` stays only when none of the three holds.
  if (const auto* running = std::get_if<graphics_renderer::RendererPrompt::Downloading>(&renderer.prompt.value)) {
    // The fraction is read at this moment and becomes part of the need that `RefreshKept`
    // compares, so each step of the download makes the rows and chips anew.
    need.value = timeline::AddonNeed::Downloading{running->watch->fraction()};
  } else if (const auto* failed = std::get_if<graphics_renderer::RendererPrompt::Failed>(&renderer.prompt.value)) {
    need.value = timeline::AddonNeed::Failed{failed->message};
  } else if (renderer.put_off) {
    need.value = timeline::AddonNeed::Declined{};
  }
  return std::pair{renderer.question(), std::move(need)};
}

void sort_rows(std::vector<RenderRow>& rows) {
  // Rows rendering at 9 s and 4 s and one waiting at 2 s come out as 4, 9, 2. `strong_order` ranks
  // every double, NaN included, so the comparison stays a valid ordering for the sort whatever the
  // starts are.
  std::stable_sort(rows.begin(), rows.end(), [](const RenderRow& a, const RenderRow& b) {
    const bool ra = a.state == RowState::rendering;
    const bool rb = b.state == RowState::rendering;
    if (ra != rb) return ra;
    return std::strong_order(a.start, b.start) < 0;
  });
}

bool render_animating(const TimelinePanelState& panel, std::chrono::steady_clock::time_point now) {
  for (const auto& [clip, state] : *panel.render_states) {
    if (state.phase == timeline::RenderPhase::Queued || state.phase == timeline::RenderPhase::Rendering ||
        state.phase == timeline::RenderPhase::JustRendered) {
      return true;
    }
  }
  // Asked only when no state moves by its phase: the tracker may still count a render as recent.
  return panel.render_tracker->recently_made(now);
}

Refreshed refresh_states(const RefreshInputs& in, timeline::RenderTracker& tracker) {
  const std::map<std::string_view, Placed> placed = placed_blocks(in.lanes, in.entries);
  const auto find = [&](std::string_view clip) -> const Placed* {
    const auto at = placed.find(clip);
    return at == placed.end() ? nullptr : &at->second;
  };
  // A place in the queue depends on the other waiting clips, so all of them are gathered before
  // the loop that makes the states. A queued clip that no lane holds has no time span and is left
  // out, so its input gets no place from here.
  std::vector<timeline::Waiting> waiting;
  for (const auto& [clip, entry] : in.entries) {
    if (!std::holds_alternative<timeline::GraphicEntryState::Queued>(entry.state.value)) continue;
    if (const Placed* at = find(clip)) {
      const double start = at->block->start.seconds();
      // A block starting at 4 s and lasting 3 s waits as the span 4 to 7, to be ranked against the
      // playhead.
      waiting.push_back({clip, start, start + at->block->duration.seconds()});
    }
  }
  const auto places = timeline::queue_places(std::move(waiting), in.playhead);

  Refreshed out;
  for (const auto& [clip, entry] : in.entries) {
    // Observed before the `continue` below can skip the clip, so the tracker follows clips that
    // show no state as well.
    const timeline::RenderTracker::Observed seen = tracker.observe(clip, entry.keys, entry.state, in.now);
    const Placed* at = find(clip);
    timeline::RenderInput input;
    if (const auto place = places.find(clip); place != places.end()) input.queue_place = place->second;
    input.fractions = entry.fractions;
    // A picture that is ready needs no renderer any more, so its clip is not told about the add-on
    // even while that is missing.
    if (in.need && entry.needs_renderer &&
        !std::holds_alternative<timeline::GraphicEntryState::Ready>(entry.state.value)) {
      input.addon = in.need;
    }
    input.since_made = seen.since_made;
    input.took = seen.took;
    input.changed = seen.changed;
    input.state = entry.state;
    // A 3 s block at a zoom of 50 is 150 wide; a clip no lane holds has no width.
    input.width = at ? in.pps * at->block->duration.seconds() : 0;
    // The count is unsigned and the input's is signed: it is capped first, as a larger value would
    // turn negative in the cast.
    input.frames = static_cast<std::int64_t>(std::min<std::uint64_t>(entry.frames, INT64_MAX));
    input.live = entry.live;
    input.reduce_motion = in.reduce_motion;
    std::optional<timeline::RenderState> state = timeline::render_state(input);
    // Without a state the clip gets no row and no keys either, so the three results list the same
    // clips.
    if (!state) continue;
    RenderRow row = row_of(clip, *state, at);
    if (input.addon) {
      // While the renderer downloads the graphic waits for it; else it can't render without it.
      const bool fetching = std::holds_alternative<timeline::AddonNeed::Downloading>(input.addon->second.value);
      if (fetching) row.waiting = "for the renderer";
      row.needs_renderer = !fetching;
    }
    out.rows.push_back(std::move(row));
    out.keys[clip] = entry.keys;
    // Moved from last, since `row_of` has to read the state first.
    out.states.emplace(clip, std::move(*state));
  }
  tracker.keep_only([&](std::string_view clip) { return in.entries.contains(clip); });
  sort_rows(out.rows);
  return out;
}

namespace {

// The list follows the entries' key order but holds no clip names, so two lists compare
// meaningfully only when the entries are the same. That is why `refresh` rules out changed entries
// before it calls this.
std::vector<timeline::RenderTracker::Observed> observe_all(const RefreshInputs& in, timeline::RenderTracker& tracker) {
  std::vector<timeline::RenderTracker::Observed> seen;
  seen.reserve(in.entries.size());
  for (const auto& [clip, entry] : in.entries) seen.push_back(tracker.observe(clip, entry.keys, entry.state, in.now));
  return seen;
}

}  // namespace

bool RefreshKept::refresh(const RefreshInputs& in, std::shared_ptr<const timeline::Lanes> holder, bool entries_changed,
                          timeline::RenderTracker& tracker) {
  // `now` is not compared: passing time counts only through what the tracker tells, such as
  // `since_made`. `strong_order` finds a NaN equal to the same NaN, where `==` would not and would
  // force a refresh on each build.
  bool same = made_ && !entries_changed && lanes_ == in.lanes && std::strong_order(playhead_, in.playhead) == 0 &&
              std::strong_order(pps_, in.pps) == 0 && need_ == in.need && reduce_motion_ == in.reduce_motion;
  // Observing a clip twice with the same entry at the same time tells the same and leaves the tracker as
  // once did, so a refresh made after this check finds the tracker as a refresh alone would.
  if (same) same = observe_all(in, tracker) == observed_;
  if (same) return false;
  Refreshed refreshed = refresh_states(in, tracker);
  // Taken after the refresh, when the tracker has already dropped the clips no longer listed, and
  // at the same `now`; the next check compares against this list.
  observed_ = observe_all(in, tracker);
  // A new object each time rather than an edit of the old one: whoever still holds the earlier
  // states keeps them whole, and `render_refresh` can tell a difference by the pointer alone.
  states_ = std::make_shared<const RenderStates>(std::move(refreshed.states));
  rows_ = std::move(refreshed.rows);
  keys_ = std::move(refreshed.keys);
  lanes_ = in.lanes;
  holder_ = std::move(holder);
  playhead_ = in.playhead;
  pps_ = in.pps;
  need_ = in.need;
  reduce_motion_ = in.reduce_motion;
  made_ = true;
  return true;
}

void render_refresh(Editor& e, std::chrono::steady_clock::time_point now) {
  TimelinePanelState& panel = e.timeline_panel_state;
  if (!panel.render_kept) panel.render_kept = std::make_shared<RefreshKept>();
  RefreshKept& kept = *panel.render_kept;
  const OpenProject* open = e.state.open_project();
  // The inputs hold their entries by reference, so the empty case needs a map that outlives this
  // branch.
  static const timeline::Entries kNone;
  const timeline::Entries* entries = &kNone;
  bool entries_changed = false;
  if (open && open->player && open->player->composition() && open->player->composition()->scene && panel.render_queue) {
    entries = &kept.entries.read(open->player->composition()->scene, *panel.render_queue);
    entries_changed = kept.entries.changed();
  } else {
    // Nothing composed: no entries, and no scene held for them.
    kept.entries = timeline::KeptEntries{};
    // True once after a refresh that had clips: going from 3 clips to none refreshes, that refresh
    // observes none, and later empty builds find 0 here and keep the result.
    entries_changed = kept.clips() > 0;
  }
  std::shared_ptr<const timeline::Lanes> lanes = open ? open->timeline.lanes : nullptr;
  // Holds the bare address of the lanes, taken before the owning pointer is moved into `refresh`
  // below; the move hands over ownership and leaves the lanes where they are.
  const RefreshInputs in{*entries,
                         lanes.get(),
                         open ? open->timeline.playhead : 0,
                         open ? open->timeline.viewport.pps() : 0,
                         renderer_need(e.graphics_renderer),
                         motion::reduce_motion(),
                         now};
  const bool made = kept.refresh(in, std::move(lanes), entries_changed, *panel.render_tracker);
  // What the panel shows is put back from the last refresh whenever it differs (a project closing drops it).
  if (made || panel.render_states != kept.states()) {
    panel.render_states = kept.states();
    panel.render_keys = kept.keys();
  }
  // Compared by value, so rows changed elsewhere are put back, while equal ones are not copied
  // again.
  if (made || e.render_queue.rows != kept.rows()) e.render_queue.rows = kept.rows();
  if (e.render_queue.card && !panel.render_states->contains(*e.render_queue.card)) {
    e.render_queue.card.reset();
    // Cleared together with the card, so the hover does not carry over to the next card opened.
    e.render_queue.card_hovered = false;
  }
  // Done even when the last refresh stands: the hits come from painting, and scrolling or zooming
  // can move them without changing any state.
  mark_render_hits(*e.marks, *panel.render_hits);
}

std::optional<ui::AnyElement> render_button(Editor& e, ui::Context<Editor>& cx) {
  TimelinePanelState& panel = e.timeline_panel_state;
  const std::optional<timeline::Overall> overall = timeline::Overall::of(*panel.render_states);
  if (!overall) return std::nullopt;
  ui::AnyElement indicator = [&]() -> ui::AnyElement {
    // The first case that holds wins, so one clip rendering beside two failed ones shows the ring
    // and not the red dot. The check mark is reached only when nothing renders, failed or is left
    // unrendered.
    if (overall->rendering > 0) return render_view::ring_element(overall->fraction, 14);
    if (overall->failed > 0) return ui::AnyElement(ui::div().size(8).rounded(4).bg(ui::rgb(0xF87171)));
    if (overall->not_rendered > 0) {
      return ui::AnyElement(ui::div().size(8).rounded(4).border(1).border_colour(ui::rgb(0xA1A1A1)));
    }
    return ui::AnyElement(controls::icon("icons/check.svg", ui::rgb(0x2FD17A)).size(14));
  }();
  ui::Div button = ui::div()
                       .id("render-button")
                       .relative()
                       .flex()
                       .flex_row()
                       .items_center()
                       .gap(6)
                       .h(28)
                       .padding_x(10)
                       .rounded(8)
                       .text_size(11.5f)
                       .child(std::move(indicator))
                       .child(ui::text(overall->text()));
  button = controls::face(std::move(button),
                          e.render_queue.queue_open ? controls::ControlKind::flat : controls::ControlKind::selected);
  button = controls::tip(std::move(button), "The render queue: graphics drawn ahead for smooth playback");
  // The handler captures nothing of this call and is given the editor through the weak entity,
  // since `e` is only a reference lent for building the button.
  button.on_click(on_editor<ui::ClickEvent>(
      cx.weak_entity(), [](Editor& ed, ui::Window&, ui::Context<Editor>& c) { toggle_render_queue(ed, c); }));
  button.child(named_mark("render-button", e.marks));
  return ui::AnyElement(std::move(button));
}

}  // namespace corvelin::app::editor
