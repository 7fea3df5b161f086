// The Colour mode's pieces of the viewer. A project without camera takes has the Source button drawn forced
// and shows the Program picture. The scopes are read one at a time from the frame on show shrunk to
// 480 × 270, with a pause after each, and timed.

#include "app/editor/viewer/colour_layer.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/controls/buttons.h"
#include "app/controls/face.h"
#include "app/controls/grooves.h"
#include "app/editor/open_project.h"
#include "app/editor/rooms/view_parts.h"
#include "app/editor/viewer/colour_view.h"
#include "app/editor/viewer/placement.h"
#include "app/editor/widgets/named_mark.h"
#include "app/editor/widgets/widgets.h"
#include "app/inspector/colour/camera_takes.h"
#include "app/inspector/colour/colour_state.h"
#include "app/player/screen.h"
#include "app/seeing/hint.h"
#include "app/seeing/scopes.h"
#include "core/model/project.h"
#include "media/image/backend/backend.h"
#include "ui/core/app.h"
#include "ui/elements/canvas.h"
#include "ui/elements/text_element.h"
#include "ui/image/image.h"
#include "ui/image/image_element.h"
#include "ui/style/colour.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

using controls::ControlKind;
using controls::ControlState;

// The widget kit's tones as the bar names them.
constexpr ControlKind kChosen = ControlKind::selected;  // 3
constexpr ControlKind kQuiet = ControlKind::segment;    // 7
constexpr ControlKind kHidden = ControlKind::ghost;     // 11

// A button that isn't live is drawn disabled and gets no click handler, so it can't change the
// view. `chosen` is independent of that and only picks the tone.
ui::Div view_button(Editor& e, ui::Context<Editor>& cx, bool program, bool chosen, bool live) {
  const std::string id = program ? "colour-view-program" : "colour-view-source";
  ui::Div button = ui::div().id(id).relative().padding_y(3).padding_x(9).text_size(11).rounded(5).child(
      ui::text(program ? "Program" : "Source"));
  const ControlKind tone = chosen ? kChosen : kQuiet;
  if (live) {
    button = controls::face(std::move(button), tone);
    button.on_click(on_editor<ui::ClickEvent>(
        cx.weak_entity(),
        [program](Editor& ed, ui::Window&, ui::Context<Editor>& c) { set_colour_view(ed, program, c); }));
  } else {
    button = controls::forced(std::move(button), tone, ControlState::disabled);
  }
  return marked(std::move(button), id, e);
}

// One read of the frame: the pictures (none when the sample or an image failed) and how long getting the
// sample and then the maths took.
struct ScopeRead {
  std::shared_ptr<const ScopeImages> images;
  float reading_ms = 0;
  float maths_ms = 0;
};

float ms_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Reads one frame off the main thread, then returns to the editor twice: first to store the
// pictures, then, after a pause, to let the next read begin. The frame, sampler and flag are taken
// by value because the coroutine outlives the call that started it. The editor is held weakly and
// may be gone at either return.
ui::Task<void> scopes_task(ui::WeakEntity<Editor> weak, ui::App& app, playback::FrameTexture frame,
                           std::shared_ptr<playback::FrameSampler> sampler, std::shared_ptr<std::atomic<bool>> busy,
                           std::uint64_t opening) {
  // Runs on a background thread, so it touches just the captured frame and sampler and hands
  // everything back in its result. A failed sample or image gives an empty result.
  auto work = [frame, sampler]() -> std::optional<ScopeRead> {
    const auto started = std::chrono::steady_clock::now();
    std::optional<std::vector<std::uint8_t>> sample = sampler->read(frame);
    if (!sample) return std::nullopt;
    ScopeRead read;
    read.reading_ms = ms_since(started);
    // A second clock started after the sample has arrived, so the two times don't overlap: the
    // first covers fetching the pixels, the second the scopes and their images.
    const auto maths = std::chrono::steady_clock::now();
    read.images = ScopeImages::of(seeing::scopes::scopes(*sample, sampler->width()));
    if (!read.images) return std::nullopt;
    read.maths_ms = ms_since(maths);
    return read;
  };
  auto job = app.background().spawn(std::move(work));
  std::optional<ScopeRead> read = co_await std::move(job);
  // The project may have been closed, or another opened, while the task was waiting. Comparing the
  // opening number keeps one project's scopes from being shown in the next.
  const auto same_opening = [opening](const Editor& e) {
    const OpenProject* open = e.state.open_project();
    return open && open->opening == opening;
  };
  (void)weak.update([&](Editor& e, ui::Context<Editor>& cx) {
    if (!same_opening(e)) return;
    ScopesUi& scopes = e.viewer.scopes;
    // Counts failed reads as well, so it can run ahead of the two lists of timings.
    ++scopes.computed;
    // After a failed read the previous pictures stay up, so the tiles don't go blank for one bad
    // frame.
    if (read) {
      if (scopes.images) {
        // The replaced pictures are handed to the editor's retired list and not simply dropped
        // here; a missing one is skipped.
        for (const auto* image : {&scopes.images->waveform, &scopes.images->parade, &scopes.images->vectorscope}) {
          if (*image) e.retired_images.push_back(*image);
        }
      }
      scopes.images = std::move(read->images);
      // The two lists grow together, one pair for each successful read, so equal indexes belong to
      // the same read.
      scopes.reading_ms.push_back(read->reading_ms);
      scopes.maths_ms.push_back(read->maths_ms);
    }
    cx.notify();
  });
  // A pause between reads, so playback is followed at a reduced rate.
  co_await app.background().timer(ui::Delay::from_milliseconds(50));
  // Done through the shared flag and outside the weak update, so it is lowered even when the
  // editor is gone or another project is open. It comes before the notify, so a redraw that
  // follows finds the flag already down.
  busy->store(false);
  (void)weak.update([&](Editor& e, ui::Context<Editor>& cx) {
    if (!same_opening(e)) return;
    // Forgets the frame noted as waiting and asks for a redraw; start_scopes takes whatever is on
    // show at the time it is called, not a frame kept from earlier.
    e.viewer.scopes.waiting.reset();
    cx.notify();
  });
}

// Draws the frame, the picture and the labels in that order, so the text lies over the picture.
// Without a picture the tile keeps its size and label, and the row doesn't jump when the first
// read arrives.
ui::Div scope_tile(const Editor& e, const char* id, const char* label, const std::shared_ptr<const ui::Image>& image,
                   bool square) {
  ui::Div tile = ui::div()
                     .id(id)
                     .relative()
                     .rounded(8)
                     .border(1)
                     .border_colour(ui::rgb(0x181818))
                     .bg(ui::rgb(0x070707))
                     .overflow_hidden()
                     .h_full();
  // The square tile has a fixed width. The others start from a basis of 0 with no minimum width,
  // so they share the rest equally whatever is in them.
  if (square)
    tile.w(150).flex_none();
  else
    tile.flex_grow().flex_shrink().flex_basis(0).min_w(0);
  // Tests the waveform for each tile, not just its own, so no tile shows a picture while the
  // waveform is missing.
  const bool shown = e.viewer.scopes.images && e.viewer.scopes.images->waveform;
  if (shown && image) {
    ui::Div content = ui::div().absolute().top(0).left(0).size_full();
    content.child(ui::img(image).size_full());
    tile.child(std::move(content));
  }
  if (square) {
    // Placed as fractions of the tile's 150 px, less an offset for the text: left is about 46.9 -
    // 20 = 26.9 and top about 31.7 - 10 = 21.7. The 150 has to match the width set above.
    tile.child(ui::div()
                   .absolute()
                   .left(150 * 0.3124263f - 20)
                   .top(150 * 0.21116185f - 10)
                   .font_family("Sometype Mono")
                   .text_size(8)
                   .text_colour(ui::rgb(0xE8A06F))
                   .child(ui::text("skin")));
  }
  tile.child(ui::div()
                 .absolute()
                 .top(5)
                 .left(7)
                 .font_family("Sometype Mono")
                 .text_size(9)
                 .text_colour(ui::rgb(0x8A8A8A))
                 .child(ui::text(label)));
  tile.child(named_mark(id, e.marks));
  return tile;
}

// Leaves the horizontal side open; the caller adds `right` or `left` to put the label before or
// after the split line.
ui::Div split_label(const char* text) {
  return ui::div()
      .absolute()
      .top(6)
      .padding_x(3)
      .rounded(2)
      .bg(ui::rgba(0x00000066))
      .text_colour(ui::rgb(0xFFFFFF))
      .font_family("Sometype Mono")
      .text_size(9.5f)
      .no_wrap()
      .child(ui::text(text));
}

}  // namespace

// The flag that drawing reads and the setting that is saved are changed together, so the view
// shown now and the one stored can't drift apart.
void set_colour_view(Editor& e, bool program, ui::Context<Editor>& cx) {
  e.colour_program = program;
  e.settings.colourView = program ? "program" : "source";
  e.save_settings();
  cx.notify();
}

void toggle_scopes(Editor& e, ui::Context<Editor>& cx) {
  // Flips what scopes_shown makes of the setting, the same reading colour_bar draws from, so a
  // click reverses what the user sees and not the raw stored value.
  e.settings.colourScopes = !scopes_shown(e.settings.colourScopes);
  e.save_settings();
  cx.notify();
}

// Answers two questions that can differ: which take lies under the playhead, and which one the
// colour panel is showing given the selection. With no project, or no takes in it, the result
// stays at its defaults, and a name is left unset when its take isn't found.
ColourTakes colour_takes(Editor& e) {
  ColourTakes out;
  OpenProject* open = e.state.open_project();
  if (!open || !open->snapshot) return out;
  const Project& project = *open->snapshot;
  // The timeline's revision goes with the project into the lookups below. All of them use this one
  // value, so they speak of the same state of the project.
  const auto identity = static_cast<std::uint64_t>(open->timeline.revision);
  inspector::colour::ColourState& colour = open->inspector.colour;
  const inspector::colour::ColourState::Takes takes = colour.takes(project, identity);
  out.any = takes && !takes->empty();
  if (!out.any) return out;
  const double playhead = open->playhead_cell->seconds();
  if (const auto at = inspector::colour::take_at(project, *takes, playhead)) {
    out.playhead = colour.take_name(project, identity, *at);
  }
  if (const auto on_show =
          colour.take_on_show(project, identity, open->timeline.selection, open->timeline.primary, playhead)) {
    out.panel = colour.take_name(project, identity, *on_show);
    out.on_show = *on_show;
  }
  return out;
}

ui::Div colour_bar(Editor& e, ui::Context<Editor>& cx) {
  const ColourTakes takes = colour_takes(e);
  const bool has_takes = takes.any;
  // Without takes the Program view is forced for display while `e.colour_program` keeps its value,
  // so the user's choice returns once there is a take.
  const bool showing_program = !has_takes || e.colour_program;
  ui::Div views = controls::track(ui::div().flex().flex_row().padding(1).rounded(7));
  // Source can be clicked only when there are takes; Program is live in either case. In a project
  // without takes this draws Source quiet and disabled, and Program chosen.
  views.child(view_button(e, cx, false, !showing_program, has_takes));
  views.child(view_button(e, cx, true, showing_program, true));

  const bool shown = scopes_shown(e.settings.colourScopes);
  ui::Div toggle = controls::face(bar_shape("colour-scopes-toggle", "Scopes"), shown ? kChosen : kHidden);
  toggle.on_click(on_editor<ui::ClickEvent>(
      cx.weak_entity(), [](Editor& ed, ui::Window&, ui::Context<Editor>& c) { toggle_scopes(ed, c); }));
  toggle = controls::tip(marked(std::move(toggle), "colour-scopes-toggle", e),
                         shown ? "Hide the scopes" : "Show the scopes");

  // The hint may shrink and is cut short when the bar is narrow; the empty growing element after
  // it takes up the spare width and keeps the scopes button at the right end.
  return ui::div()
      .id("colour-bar")
      .flex()
      .flex_row()
      .flex_none()
      .h(36)
      .items_center()
      .gap(8)
      .padding_x(12)
      .border_bottom(1)
      .border_colour(ui::rgb(0x181818))
      .text_size(11.5f)
      .text_colour(ui::rgb(0xA1A1A1))
      .child(std::move(views))
      .child(ui::div().min_w(0).flex_shrink().child(
          ui::text(seeing::hint(showing_program, takes.playhead, takes.panel, has_takes)).truncate()))
      .child(ui::div().flex_grow().flex_shrink().flex_basis(0))
      .child(std::move(toggle));
}

// Marks where the picture lies and adds the split line over it. Returns none until a frame is on
// show and the "colour-stage" mark has bounds, since both are needed to place anything.
std::optional<ui::AnyElement> colour_picture_layer(Editor& e, ui::Context<Editor>& cx) {
  OpenProject* open = e.state.open_project();
  if (!open || !open->player) return std::nullopt;
  const std::optional<playback::Shown>& shown = open->player->transport().picture().shown();
  if (!shown || !shown->frame) return std::nullopt;
  const auto found = e.marks->find("colour-stage");
  if (found == e.marks->end()) return std::nullopt;
  const ui::Bounds& stage = found->second;
  // Fitted by the size of the frame on show, not by the project's canvas.
  const Rect rect = fit_picture(stage, shown->frame->width(), shown->frame->height());
  // Kept in window pixels for the drag listener below, which turns the pointer's position into a
  // fraction of this rectangle.
  e.viewer.colour_picture = rect;

  const float left = static_cast<float>(rect.x - stage.origin.x);
  const float top = static_cast<float>(rect.y - stage.origin.y);
  ui::Div layer = ui::div();
  layer.absolute().top(0).left(0).size_full();
  layer.child(ui::div()
                  .absolute()
                  .left(left)
                  .top(top)
                  .w(static_cast<float>(rect.width))
                  .h(static_cast<float>(rect.height))
                  .child(named_mark("colour-picture", e.marks)));
  // The handle needs a picture with some width and a shown frame that carries a view key.
  if (rect.width > 0 && shown->view_key) {
    const double split = clamp_split(e.viewer.split);
    const SplitLabels labels = split_labels(rect.width, split);
    ui::Div handle = ui::div()
                         .id("colour-split")
                         .absolute()
                         .top(top)
                         .left(static_cast<float>(rect.x + rect.width * split - stage.origin.x - 12))
                         .w(24)
                         .h(static_cast<float>(rect.height))
                         .cursor(ui::CursorStyle::resize_left_right);
    // Both strips share the handle's centre at 12: the dark one covers 10 to 14, the white one 11
    // to 13, which leaves a 1 px dark edge on each side that keeps the line visible on bright
    // pictures.
    handle.child(ui::div().absolute().left(10).top(0).w(4).h_full().bg(ui::rgba(0x00000066)));
    handle.child(ui::div().absolute().left(11).top(0).w(2).h_full().bg(ui::rgb(0xFFFFFF)));
    handle.child(ui::div()
                     .absolute()
                     .left(0)
                     .top(static_cast<float>(rect.height * 0.5 - 12))
                     .size(24)
                     .rounded(12)
                     .bg(ui::rgb(0xFFFFFF))
                     .flex()
                     .items_center()
                     .justify_center()
                     .text_size(11)
                     .text_colour(ui::rgb(0x111111))
                     .child(ui::text("⇔")));
    // In the 24 px handle, `right(21)` ends this label at 3 and `left(21)` starts the other at 21,
    // so each stands 9 px from the line's centre. Either can be left out, depending on the width
    // and the split.
    if (labels.before) handle.child(split_label("BEFORE").right(21));
    if (labels.after) handle.child(split_label("AFTER").left(21));
    handle.on_mouse_down(ui::MouseButton::left,
                         [weak = cx.weak_entity()](const ui::MouseDownEvent&, ui::Window& window) {
                           (void)weak.update([&](Editor& ed, ui::Context<Editor>& c) {
                             // The press doesn't move the line; it raises the flag and asks for a
                             // new frame, and painting that frame installs the listeners that
                             // follow the pointer.
                             ed.viewer.split_dragging = true;
                             window.refresh();
                             c.notify();
                           });
                         });
    handle.child(named_mark("colour-split", e.marks));
    layer.child(std::move(handle));
  }
  if (e.viewer.split_dragging) {
    // Window-wide, so the line follows the pointer past the picture and lets go wherever it is released.
    layer.child(ui::canvas([weak = cx.weak_entity()](const ui::Bounds&, ui::PaintContext& paint) {
                  ui::Window* window = paint.window();
                  if (!window) return;
                  window->on_mouse_event(ui::MouseListener<ui::MouseMoveEvent>(
                      [weak](const ui::MouseMoveEvent& event, ui::DispatchPhase phase, ui::Window& w) {
                        if (phase != ui::DispatchPhase::capture) return;
                        (void)weak.update([&](Editor& ed, ui::Context<Editor>& c) {
                          // Read from the editor when the event arrives, not captured while
                          // painting, so it is the latest rectangle stored.
                          const Rect& r = ed.viewer.colour_picture;
                          if (!(r.width > 0)) return;
                          // With the picture at x 100 and 960 wide, a pointer at 340 gives 240 /
                          // 960 = 0.25. Past either edge the fraction falls below 0 or above 1,
                          // which is why it goes through clamp_split.
                          ed.viewer.split = clamp_split((event.position.x - r.x) / r.width);
                          w.refresh();
                          c.notify();
                        });
                      }));
                  window->on_mouse_event(ui::MouseListener<ui::MouseUpEvent>(
                      [weak](const ui::MouseUpEvent&, ui::DispatchPhase phase, ui::Window& w) {
                        if (phase != ui::DispatchPhase::capture) return;
                        (void)weak.update([&](Editor& ed, ui::Context<Editor>& c) {
                          // Lowering the flag is enough to end the drag: the next frame is built
                          // without the listeners. The split keeps its last position.
                          ed.viewer.split_dragging = false;
                          w.refresh();
                          c.notify();
                        });
                      }));
                })
                    .absolute()
                    .top(0)
                    .left(0)
                    .size_full());
  }
  return ui::AnyElement(std::move(layer));
}

// Lays out the three tiles 150 px high. The row may shrink, with no minimum height and its
// overflow hidden, so a low window cuts the scopes and not the parts around them. Before the first
// successful read there are no images and the tiles show their labels alone.
ui::Div scopes_row(const Editor& e) {
  const ScopeImages* images = e.viewer.scopes.images.get();
  return ui::div()
      .id("colour-scopes")
      .flex()
      .flex_row()
      .flex_basis(150)
      .flex_shrink()
      .min_h(0)
      .overflow_hidden()
      .gap(8)
      .padding_x(12)
      .padding_bottom(10)
      .child(scope_tile(e, "colour-scope-waveform", "WAVEFORM · LUMA", images ? images->waveform : nullptr, false))
      .child(scope_tile(e, "colour-scope-parade", "PARADE · R G B", images ? images->parade : nullptr, false))
      .child(scope_tile(e, "colour-scope-vectorscope", "VECTORSCOPE", images ? images->vectorscope : nullptr, true));
}

// Offers the frame on show for reading and starts a task when it is accepted. It leaves quietly
// when there is no project, player, screen or frame, so it can be called while the viewer is still
// being set up.
void start_scopes(Editor& e, ui::Context<Editor>& cx) {
  OpenProject* open = e.state.open_project();
  if (!open || !open->player || !e.player_screen) return;
  // The scopes read the picture on show, a live preview drawn over the frame included.
  const playback::Shown* on_show = e.player_screen->preview.on_show(open->player->transport());
  if (!on_show || !on_show->frame) return;
  ScopesUi& scopes = e.viewer.scopes;
  // offer_frame decides from the scopes' state whether a read may begin now; with any other answer
  // than `start` nothing is spawned, which is how reads are kept to one at a time.
  if (offer_frame(scopes, on_show->frame) != ScopesOffer::start) return;
  // Made on the first accepted frame and kept in the scopes' state, so later reads share one
  // sampler.
  if (!scopes.sampler)
    scopes.sampler = std::make_shared<playback::FrameSampler>(playback::FrameSampler::kScopesWidth,
                                                              playback::FrameSampler::kScopesHeight);
  // The captures own what the read needs, because `on_show` and `open` are plain pointers that may
  // not last until the task runs. The opening number is copied now, so the task can tell later
  // whether the same project is still open. Detached, the task runs on without anyone holding it.
  cx.spawn([frame = on_show->frame, sampler = scopes.sampler, busy = scopes.busy, opening = open->opening](
               ui::WeakEntity<Editor> weak, ui::App& app) mutable {
      return scopes_task(std::move(weak), app, std::move(frame), std::move(sampler), std::move(busy), opening);
    }).detach();
}

}  // namespace corvelin::app::editor
