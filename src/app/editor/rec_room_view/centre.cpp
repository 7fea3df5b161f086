// The Recording room's centre column: the ready row (the tone's dot with the ready line, the next take's
// number and the framing-guides button), one line per permission the picks still lack, the stage sized to
// fit, the script's chapter strip with the reading progress, the notices of the take or the last one, and
// the toast floating near the bottom.

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app/controls/buttons.h"
#include "app/editor/editor.h"
#include "app/editor/on_editor.h"
#include "app/editor/record_view/device_lists.h"
#include "app/editor/walk_view/walk_actions.h"
#include "app/editor/widgets/named_mark.h"
#include "app/record/stage_layout.h"
#include "app/scripts/script_facts.h"
#include "app/shell/fonts.h"
#include "app/shell/model/motion.h"
#include "core/log/log.h"
#include "record/session/permission.h"
#include "ui/core/app.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"
#include "ui/widgets/animation.h"

namespace corvelin::app::editor {
namespace {

using record::Device;
using record::Permission;
using record::Phase;

// A toast stays up this long. The timer started in rec_say uses it, so each new toast gets its own
// full 2400 ms, however long the one before it had left.
constexpr std::chrono::milliseconds kToastFor{2400};

// Every tone has its case and there is no default, so the return after the switch is reached only
// by a value outside the enumerators. It gives the same grey as busy.
std::uint32_t dot_colour(record::Tone tone) {
  switch (tone) {
    case record::Tone::ready: return 0x2FD17A;
    case record::Tone::caution: return 0xD9C142;
    case record::Tone::blocked: return 0xF87171;
    case record::Tone::live: return 0xE34611;
    case record::Tone::busy: return 0x8A8A8A;
  }
  return 0x8A8A8A;
}

// Only caution and blocked tint the title. Ready, live and busy keep the neutral near-white and
// show their state through the dot alone, so a coloured title means something needs the user's
// attention.
std::uint32_t title_colour(record::Tone tone) {
  if (tone == record::Tone::caution) return 0xD9C142;
  if (tone == record::Tone::blocked) return 0xF87171;
  return 0xEDEDED;
}

// The tone is the plain number passed to rec_say. 0, 1 and 2 give the same colours as the ready,
// caution and live dots, and any other number falls to grey.
std::uint32_t toast_colour(std::uint8_t tone) {
  switch (tone) {
    case 0: return 0x2FD17A;
    case 1: return 0xD9C142;
    case 2: return 0xE34611;
    default: return 0xA1A1A1;
  }
}

// The word becomes part of the button's id in permission_block, so the microphone's button is
// rec-settings-mic. Changing a word here changes that id and the name of its mark.
std::string_view device_word(Device device) {
  switch (device) {
    case Device::screen: return "screen";
    case Device::camera: return "camera";
    case Device::microphone: return "mic";
  }
  return "screen";
}

// Maps a device to the walk's step so that open_pane can ask settings_pane, which is keyed by
// step, for the right settings page.
record::walk::Step step_of(Device device) {
  switch (device) {
    case Device::screen: return record::walk::Step::screen;
    case Device::camera: return record::walk::Step::camera;
    case Device::microphone: return record::walk::Step::mic;
  }
  return record::walk::Step::screen;
}

// Picks out the one state that belongs to the device, which lets refused_sentence loop over
// devices instead of repeating its test for each field.
Permission permission_of(const record::Permissions& p, Device device) {
  switch (device) {
    case Device::screen: return p.screen;
    case Device::camera: return p.camera;
    case Device::microphone: return p.mic;
  }
  return p.screen;
}

// One row of the permission block. The asking flag means a request for the device is under way;
// such a row carries the asking sentence and gets no settings button.
struct PermissionLine {
  Device device;
  std::string sentence;
  bool asking = false;
};

// Works from the resolved choice, that is the picks matched against the current device lists, and
// asks for the notices that choice calls for. A device found in the asking list keeps its place in
// the order but has its notice swapped for the asking sentence. An empty result means there is
// nothing to show, and rec_centre then leaves the block out.
std::vector<PermissionLine> permission_lines_of(const Editor& e) {
  const record::Resolved resolved = e.record.choice.resolve_noting(e.room_devices.lists);
  std::vector<PermissionLine> lines;
  for (auto& [device, sentence] : e.room_devices.permissions.notices(resolved.choice)) {
    const auto& asking = e.room_devices.asking;
    if (std::find(asking.begin(), asking.end(), device) != asking.end()) {
      lines.push_back({device, asking_sentence(device), true});
    } else {
      lines.push_back({device, std::move(sentence), false});
    }
  }
  return lines;
}

// The sentence of the first refused or restricted device, in the order screen, camera, microphone.
std::optional<std::string> refused_sentence(const record::Permissions& p) {
  // The loop returns at the first match, so with both camera and microphone denied the camera's
  // sentence is the result. It looks at the permissions alone, not the picks, so the sentence may
  // belong to a device that has no line on screen.
  for (const Device device : {Device::screen, Device::camera, Device::microphone}) {
    const Permission state = permission_of(p, device);
    if (state == Permission::denied || state == Permission::restricted) {
      return ::corvelin::record::session::permission_sentence(device, state, p.screen_asked);
    }
  }
  return std::nullopt;
}

// The click handler of the Open Settings buttons. A failed launch is written to the diagnostic log
// and nothing is thrown or shown here.
void open_pane(Editor& e, Device device) {
  const std::string_view pane = settings_pane(step_of(device));
  // This test has to come before the launch: when the checks are made up, the pane is just named
  // in the log and no settings program is started.
  if (room_access_of(e)->checks_made_up()) {
    log::diagnostic(fmt::format("the room would open gnome-control-center {}", pane));
    return;
  }
  const Result<void, std::string> opened = open_settings_pane(e.walk.settings_launcher, pane);
  if (!opened) log::diagnostic(fmt::format("the settings couldn't be opened: {}", opened.error()));
}

// Builds one row per line: the sentence, which takes the spare width and can shrink, then the
// settings button unless the request is still under way. The caller passes the stage's width so
// that the block lines up with the stage below it.
ui::Div permission_block(Editor& e, const std::vector<PermissionLine>& lines, float width, ui::Context<Editor>& cx) {
  const std::optional<std::string> refused = refused_sentence(e.room_devices.permissions);
  // Made-up checks count as able to open, because open_pane then just logs. Otherwise there must
  // be either a launcher set on the walk or a settings program that can be found. The answer is
  // the same for all rows, so it is worked out once before the loop.
  const bool can_open = room_access_of(e)->checks_made_up() || e.walk.settings_launcher || settings_program();
  ui::Div block = ui::div().flex().flex_col().w(width).gap(4);
  for (const PermissionLine& line : lines) {
    // The row whose text equals the refused sentence turns red and the others stay amber. The
    // match is by wording, so both sides have to come from the same sentence source; an asking
    // sentence with its own wording stays amber.
    ui::Div row = ui::div().flex().flex_row().items_center().gap(10).text_size(12).child(
        ui::div()
            .flex_grow()
            .flex_shrink()
            .flex_basis(0)
            .min_w(0)
            .text_colour(ui::rgb(refused && *refused == line.sentence ? 0xF87171 : 0xD9C142))
            .child(ui::text(line.sentence)));
    if (!line.asking) {
      const std::string id = fmt::format("rec-settings-{}", device_word(line.device));
      ui::Div button = controls::secondary_button(ui::ElementId(id), "Open Settings", std::nullopt);
      button.relative();
      if (can_open) {
        // The device is captured by value because the lines belong to this one build of the column
        // and are gone by the time a click arrives. The editor is reached through a weak handle
        // for the same reason: the handler must not keep it alive.
        button.on_click(on_editor<ui::ClickEvent>(
            cx.weak_entity(),
            [device = line.device](Editor& ed, ui::Window&, ui::Context<Editor>&) { open_pane(ed, device); }));
      } else {
        // With no program to start, the button gets no click handler at all. It is faded and its
        // tip gives the reason.
        button = controls::tip(std::move(button).opacity(0.45f), "No settings program found");
      }
      row.child(std::move(button).child(named_mark(id, e.marks)));
    }
    block.child(std::move(row));
  }
  return block;
}

// Lays out three parts: the ready line, which takes the spare width, then the take number and the
// guides button at their own size. In the ready line the title keeps its full width and the detail
// is cut short when space runs out.
ui::Div ready_row(Editor& e, float width, ui::Context<Editor>& cx) {
  const record::ReadyLine line = e.rec_ready();
  std::string tip_text;
  // All warnings go into one tip, one to a line. Warnings A and B give A, a line break, then B;
  // the test for empty text keeps a break from leading.
  for (const auto& [level, text] : e.record_warnings()) {
    if (!tip_text.empty()) tip_text += '\n';
    tip_text += text;
  }
  // Without warnings the tip repeats the title and detail in full, which matters when the row has
  // truncated the detail.
  if (tip_text.empty()) tip_text = fmt::format("{} \u00B7 {}", line.title, line.detail);
  ui::Div ready = ui::div()
                      .id("rec-ready")
                      .relative()
                      .flex_grow()
                      .flex_shrink()
                      .flex_basis(0)
                      .min_w(0)
                      .flex()
                      .flex_row()
                      .items_center()
                      .gap(8)
                      .text_size(12)
                      .text_colour(ui::rgb(0xA1A1A1))
                      .child(ui::div().w(7).h(7).rounded(9999).flex_none().bg(ui::rgb(dot_colour(line.tone))))
                      .child(ui::div()
                                 .flex_none()
                                 .font_weight(600)
                                 .text_colour(ui::rgb(title_colour(line.tone)))
                                 .child(ui::text(line.title)))
                      .child(ui::div().min_w(0).child(ui::text(line.detail).no_wrap().truncate()))
                      .child(named_mark("rec-ready", e.marks));
  ui::Div guides = controls::bar_icon("rec-guides", "icons/guides.svg", e.rec_room.guides, "Framing guides", 28, 26);
  guides.child(named_mark("rec-guides", e.marks));
  guides.on_click(on_editor<ui::ClickEvent>(cx.weak_entity(), [](Editor& ed, ui::Window&, ui::Context<Editor>& c) {
    // The flag lives on the editor's room state and the notify asks for a redraw, in which the
    // button is built again from the new value.
    ed.rec_room.guides = !ed.rec_room.guides;
    c.notify();
  }));
  return ui::div()
      .flex()
      .flex_row()
      .items_center()
      .w(width)
      .gap(10)
      .child(controls::tip(std::move(ready), std::move(tip_text)))
      .child(ui::div()
                 .flex_none()
                 .font_family(std::string(fonts::kMonospaceFamily))
                 .text_size(11)
                 .text_colour(ui::rgb(0x8A8A8A))
                 .child(ui::text(fmt::format("Take {}", e.rec_take_number()))))
      .child(std::move(guides));
}

// Returns nothing when there is no script or it has no chapters, and rec_centre then adds no
// strip. Otherwise it draws one segment per chapter, as wide as the chapter's share, with a bar
// filled according to the reading progress.
std::optional<ui::Div> chapter_strip(Editor& e, float width, ui::Context<Editor>& cx) {
  const std::optional<prompter::PrompterScript> script = e.prompter_script();
  if (!script || script->chapters.empty()) return std::nullopt;
  const auto& reported = e.prompter.room.state;
  std::size_t current = 0;
  // While a take is rolling, the chapter noted for the take wins over the one the prompter room
  // reports. In any other phase, or with no chapter noted, the report is used, and without either
  // the first chapter is current.
  if (e.record.phase == Phase::rolling && e.prompter.take_chapter) {
    // The chapter is a signed number. Clamping it at 0 before the cast matters, since -1 would
    // otherwise turn into a huge index that matches no segment.
    current = static_cast<std::size_t>(std::max<std::int64_t>(*e.prompter.take_chapter, 0));
  } else if (reported && reported->chapter) {
    current = static_cast<std::size_t>(std::max<std::int64_t>(*reported->chapter, 0));
  }
  const double progress = reported ? reported->progress : 0.0;
  const bool live = e.prompter.room.running();
  const std::vector<double> shares = record::chapter_shares(script->chapters);
  ui::Div strip = ui::div().flex().flex_row().w(width).gap(4);
  for (std::size_t i = 0; i < shares.size(); ++i) {
    const std::string id = fmt::format("prompter-chapter-{}", i);
    // The fill is a fraction made from the chapter's position against the current one and the
    // overall progress. It is multiplied by 100 for the bar's width, so 0.25 fills a quarter of
    // that segment.
    const double fill = record::chapter_fill(shares, i, current, progress);
    // With a basis of 0 the grow factors alone divide the free width: shares of 0.2 and 0.6 grow
    // in the ratio 1 to 3. The minimum width of 0 lets a short chapter shrink below its title,
    // which is then truncated.
    ui::Div segment =
        ui::div()
            .id(ui::ElementId(id))
            .relative()
            .flex()
            .flex_col()
            .gap(6)
            .padding_top(6)
            .padding_right(4)
            .padding_bottom(6)
            .padding_left(4)
            .rounded(8)
            .min_w(0)
            .flex_grow(static_cast<float>(shares[i]))
            .flex_basis(0)
            .child(ui::div()
                       .relative()
                       .h(3)
                       .rounded(2)
                       .bg(ui::rgb(0x262626))
                       .overflow_hidden()
                       .child(ui::div()
                                  .absolute()
                                  .top(0)
                                  .bottom(0)
                                  .left(0)
                                  .w(ui::percent(static_cast<float>(fill) * 100))
                                  .bg(ui::rgb(0xE34611))))
            .child(ui::div()
                       .flex()
                       .flex_row()
                       .gap(6)
                       .text_size(11)
                       .text_colour(ui::rgb(i == current ? 0xEDEDED : 0x8A8A8A))
                       .child(ui::text(fmt::format("{}", i + 1))
                                  .font_family(std::string(fonts::kMonospaceFamily))
                                  .text_colour(ui::rgb(0x4D4D4D)))
                       .child(ui::div().min_w(0).child(
                           ui::text(scripts::ScriptFacts::title(script->chapters[i])).no_wrap().truncate())))
            .child(named_mark(id, e.marks));
    // Segments take clicks just while the prompter room is running, since a click sends it the
    // chapter's index. At other times the strip is a plain display without pointer or hover.
    if (live) {
      segment.cursor(ui::CursorStyle::pointing_hand)
          .hover_style(ui::StyleRefinement().bg(ui::rgb(0x111111)))
          .on_click(on_editor<ui::ClickEvent>(cx.weak_entity(), [i](Editor& ed, ui::Window&, ui::Context<Editor>& c) {
            ed.prompter.room.chapter(i);
            c.notify();
          }));
    }
    strip.child(std::move(segment));
  }
  return strip;
}

// Chooses between two lists by phase: idle shows the notices kept from the last take, a countdown
// shows none, and the other phases show the notices of the take in progress. An empty list gives
// no box, so the column has no stray gap.
std::optional<ui::Div> notices(Editor& e, float width) {
  const std::vector<record::Notice>* list = nullptr;
  if (e.record.phase == Phase::counting) return std::nullopt;
  list = e.record.phase == Phase::idle ? &e.record.take_notices.notices : &e.record.notices.list;
  if (list->empty()) return std::nullopt;
  // The height is capped at 64 and the rest scrolls, so a long run of notices can't push the stage
  // out of the column.
  ui::Div box = ui::div()
                    .id("rec-notices")
                    .relative()
                    .w(width)
                    .max_h(64)
                    .overflow_y_scroll()
                    .flex()
                    .flex_col()
                    .gap(2)
                    .child(named_mark("rec-notices", e.marks));
  for (const record::Notice& notice : *list) {
    box.child(ui::div()
                  .text_size(11.5f)
                  .text_colour(ui::rgb(notice.level == record::Level::error ? 0xF87171 : 0xD9C142))
                  .child(ui::text(notice.line())));
  }
  return box;
}

// Builds the toast as an absolutely placed strip across the column, with the body centred 16 above
// the bottom. The strip takes no room in the column's flow, so showing or clearing a toast doesn't
// move the stage.
ui::AnyElement toast_of(Editor& e, const record::Toast& toast) {
  // The serial goes into both the body's id and the animation's id, so a toast that replaces
  // another counts as a new element with its own rise, even when the text is the same.
  const std::uint64_t serial = e.record.toast_serial;
  ui::Div body = ui::div()
                     .id(ui::ElementId(fmt::format("rec-toast-{}", serial)))
                     .relative()
                     .h(38)
                     .padding_x(14)
                     .gap(10)
                     .rounded(12)
                     .flex()
                     .flex_row()
                     .items_center()
                     .bg(ui::rgb(0x1F1F1F))
                     .border(1)
                     .border_colour(ui::rgb(0x2E2E2E))
                     .shadow({ui::BoxShadow{ui::rgba(0x000000BB), {0, 16}, 40, 0, false}})
                     .text_size(12.5f)
                     .text_colour(ui::rgb(0xEDEDED))
                     .child(ui::div().w(8).h(8).rounded(9999).bg(ui::rgb(toast_colour(toast.tone))))
                     .child(ui::text(toast.text))
                     .child(named_mark("rec-toast", e.marks));
  const bool reduced = motion::reduce_motion();
  ui::Animation rise(reduced ? 0.12 : 0.3);
  if (!reduced) rise = std::move(rise).with_easing(motion::ease_out_cubic);
  auto risen = ui::with_animation(
      ui::ElementId(fmt::format("rec-toast-rise-{}", serial)), std::move(body), std::move(rise),
      [reduced](ui::Div&& d, float t) { return std::move(d).opacity(t).top(reduced ? 0.0f : 10 * (1 - t)); });
  return ui::AnyElement(ui::div().absolute().left(0).right(0).bottom(16).flex().flex_row().justify_center().child(
      ui::AnyElement(std::move(risen))));
}

}  // namespace

// Shows a toast and starts the timer that clears it. A new toast replaces the current one at once;
// there is no queue.
void Editor::rec_say(std::string text, std::uint8_t tone, ui::Context<Editor>& cx) {
  const std::uint64_t serial = ++record.toast_serial;
  // Logged before the text is moved into the toast, as it can't be relied on after that.
  log::diagnostic(fmt::format("toast: {}", text));
  record.toast = record::Toast{std::move(text), tone};
  cx.spawn([serial](ui::WeakEntity<Editor> weak, ui::App& app) -> ui::Task<void> {
      co_await app.background().timer(ui::Delay::from_milliseconds(kToastFor.count()));
      (void)weak.update([serial](Editor& e, ui::Context<Editor>& c) {
        // Timers are never cancelled, so each one checks that its toast is still the latest. If a
        // second toast comes 1000 ms after the first, the first timer fires at 2400 ms, sees a
        // newer serial and leaves it; the second clears its own at 3400 ms.
        if (e.record.toast_serial != serial) return;
        e.record.toast.reset();
        c.notify();
      });
    }).detach();
}

// Builds the column from top to bottom for the given space. The permission lines are worked out
// first because their number goes into the stage size, and the stage's width is then handed to
// each row so that all of them share its edges.
ui::AnyElement Editor::rec_centre(float width, float height, ui::Context<Editor>& cx) {
  const std::vector<PermissionLine> lines = permission_lines_of(*this);
  // The size is kept on the room state as well as used here, so this call refreshes it each time
  // the column is built.
  rec_room.stage_size = record::rec_stage_size(width, height, lines.size());
  const float stage_width = rec_room.stage_size.width;
  ui::Div column = ui::div()
                       .id("rec-centre")
                       .relative()
                       .flex_grow()
                       .flex_shrink()
                       .flex_basis(0)
                       .h_full()
                       .min_w(0)
                       .flex()
                       .flex_col()
                       .items_center()
                       .justify_center()
                       .gap(14)
                       .padding_top(16)
                       .padding_right(28)
                       .padding_bottom(10)
                       .padding_left(28)
                       .bg(ui::rgb(0x070707))
                       .child(ready_row(*this, stage_width, cx));
  // An empty block would still be a child and cost one more 14 gap, so it is added only when there
  // are lines. The strip and the notices are left out in the same way.
  if (!lines.empty()) column.child(permission_block(*this, lines, stage_width, cx));
  column.child(rec_stage(stage_width, rec_room.stage_size.height, cx));
  if (std::optional<ui::Div> strip = chapter_strip(*this, stage_width, cx)) column.child(std::move(*strip));
  if (std::optional<ui::Div> list = notices(*this, stage_width)) column.child(std::move(*list));
  // Added last so that it lies over the rows before it. Its absolute position is measured from the
  // column, which is why the column is set to relative.
  if (record.toast) column.child(toast_of(*this, *record.toast));
  return ui::AnyElement(std::move(column));
}

}  // namespace corvelin::app::editor
