// The scripted driver on the editor: its start on the main window, and the hooks it asks.

#include "app/editor/driving.h"

#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "app/drive/runner.h"
#include "app/editor/open_project.h"
#include "app/player/screen.h"
#include "app/shell/model/menu_bar_model.h"
#include "core/online/privacy_switches.h"
#include "ui/core/app.h"
#include "ui/platform/status_item.h"
#include "ui/window/window.h"
#include "ui/window/window_input.h"

namespace corvelin::app::editor {
namespace {

// The Script tab's words as they were last laid out, while a project is open.
std::optional<drive::TranscriptView> transcript_of(const Editor& editor) {
  const OpenProject* open = editor.state.open_project();
  if (!open) return std::nullopt;
  const transcript::TranscriptPane& pane = open->transcript;
  drive::TranscriptView view;
  const ui::Bounds& bounds = *editor.script_cells.bounds;
  view.origin = drive::Spot{bounds.origin.x, bounds.origin.y};
  for (const transcript::ReadingLine& line : pane.layout->lines) view.rows.push_back({line.y, line.first, line.last});
  view.word_x.assign(pane.layout->xs.begin(), pane.layout->xs.end());
  for (const float width : *pane.widths) view.word_width.emplace_back(width);
  view.word_count = pane.words->words.size();
  view.scroll = pane.scroll.offset;
  return view;
}

// The id of a target that names an element; none for the other forms.
const std::string* named_id(const drive::At& at) {
  if (const auto* mark = std::get_if<drive::target::Named>(&at)) return &mark->id;
  if (const auto* mark = std::get_if<drive::target::NamedAt>(&at)) return &mark->id;
  return nullptr;
}

class Hooks final : public drive::Driven {
 public:
  explicit Hooks(Editor& editor) : editor_(editor) {}

  std::string dump() override { return editor_.dump(); }

  // A named element the floating take panel drew, while its window is open.
  bool in_take_panel(const drive::At& at) const {
    if (!editor_.take_panel.window.get()) return false;
    const std::string* id = named_id(at);
    return id && editor_.take_panel.marks->contains(*id);
  }

  // The timeline as its panel last laid it out, and the Script tab's words.
  std::optional<drive::Spot> locate(const drive::At& at) override {
    drive::Layout layout;
    layout.marks = editor_.marks.get();
    layout.transcript = transcript_of(editor_);
    if (const OpenProject* open = editor_.state.open_project()) {
      const ui::Bounds& surface = *editor_.timeline_panel_state.surface;
      const timeline::Timeline& t = open->timeline;
      layout.timeline =
          drive::TimelineView{.origin = {surface.origin.x, surface.origin.y},
                              .duration = t.viewport.duration,
                              .visible_width = t.viewport.width,
                              .zoom = t.viewport.zoom,
                              .scroll = t.viewport.from,
                              .point_on = [&t](std::string_view track, double seconds) -> std::optional<drive::Spot> {
                                const std::optional<timeline::Point> point = t.point_on(track, seconds);
                                if (!point) return std::nullopt;
                                return drive::Spot{point->x, point->y};
                              }};
    }
    if (in_take_panel(at)) {
      drive::Layout panel;
      panel.marks = editor_.take_panel.marks.get();
      return drive::locate(at, panel);
    }
    return drive::locate(at, layout);
  }

  // Against the frame on screen of the window the target lies in; the timeline's and the transcript's forms
  // are checked against the window's edges only.
  std::optional<drive::Miss> misses(const drive::At& at, drive::Spot spot) override {
    const bool panel = in_take_panel(at);
    ui::Window* window = panel ? editor_.take_panel.window.get() : editor_.window.get();
    if (!window) return std::nullopt;
    const ui::InputFrame& frame = window->input().shown();
    const drive::Shown shown{window->size(), frame.serial(), frame.hitboxes()};
    const drive::NamedMarks& marks = panel ? *editor_.take_panel.marks : *editor_.marks;
    const std::string* id = named_id(at);
    const auto element = id ? marks.find(*id) : marks.end();
    const auto hitbox = id ? marks.hitboxes.find(*id) : marks.hitboxes.end();
    if (element == marks.end() || hitbox == marks.hitboxes.end()) return drive::misses(spot, shown);
    return drive::misses(spot, shown, &element->second, &hitbox->second);
  }

  std::optional<ui::Bounds> element_bounds(std::string_view id) override {
    const auto found = editor_.marks->find(std::string(id));
    if (found == editor_.marks->end()) return std::nullopt;
    return found->second;
  }

  std::optional<ui::WindowHandle> window_of(const drive::At& at) override {
    if (in_take_panel(at)) return editor_.take_panel.window;
    return std::nullopt;
  }

  std::optional<std::pair<drive::Spot, ui::WindowHandle>> take_panel_control(std::string_view name) override {
    if (!editor_.take_panel.window.get()) return std::nullopt;
    drive::Layout panel;
    panel.marks = editor_.take_panel.marks.get();
    const std::optional<drive::Spot> centre = drive::locate(drive::target::Named{std::string(name)}, panel);
    if (!centre) return std::nullopt;
    return std::pair{*centre, editor_.take_panel.window};
  }

  // The picture the viewer's screen drew last, once a project is open and its picture built. A live preview
  // still wanted or being drawn in the background is drawn here at once first, so that the picture shows the
  // value set last whatever the background's pace.
  Result<void, std::string> save_picture(const std::filesystem::path& path) override {
    std::optional<drive::Picture> picture;
    OpenProject* open = editor_.state.open_project();
    if (open && open->player && editor_.player_screen && editor_.player_screen->preview.pending()) {
      playback::Transport& transport = open->player->transport();
      editor_.player_screen->preview.clear();
      if (!transport.playing() && transport.redraw()) (void)editor_.player_screen->present(transport);
    }
    if (editor_.state.is_open() && editor_.player_screen) {
      if (std::optional<player::Screen::Picture> drawn = editor_.player_screen->read_picture())
        picture = drive::Picture{drawn->width, drawn->height, std::move(drawn->rgba)};
    }
    return drive::save_picture(picture, path);
  }

  Result<void, std::string> press_menu_bar(std::string_view key) override {
    const auto action = menu_bar::from_key(key);
    if (!action) return unexpected(fmt::format("no row called {}", key));
    if (!editor_.status_item) return unexpected(std::string("the menu-bar item is off"));
    if (!editor_.status_item->press(menu_bar::tag(*action))) {
      return unexpected(fmt::format("{} isn't in the menu or can't be pressed", key));
    }
    return {};
  }

  // No update framework runs on this system, so there is never an updater to ask: the answer is why.
  Result<void, std::string> check_updates_in_background() override {
    if (auto allowed = online::check(online::Online::update_checks); !allowed) {
      return unexpected(std::string(allowed.error().message()));
    }
    const updater::Readiness& readiness = editor_.updater.readiness;
    return unexpected(readiness.ready() ? std::string(updater::kChecksOnceADay) : readiness.reason);
  }

 private:
  Editor& editor_;
};

}  // namespace

drive::Lend lend(ui::WeakEntity<Editor> editor) {
  return [editor = std::move(editor)](const std::function<void(drive::Driven&)>& f) -> Result<void, std::string> {
    auto lent = editor.update([&](Editor& e, ui::Context<Editor>&) {
      Hooks hooks(e);
      f(hooks);
    });
    if (!lent) return unexpected(std::string(ui::message(lent.error())));
    return {};
  };
}

void Editor::start_drive(const std::filesystem::path& script, ui::Context<Editor>& cx) {
  if (!window.get()) return;
  driving = true;
  cx.spawn([script, window = window](ui::WeakEntity<Editor> weak, ui::App& app) {
      return drive::run(script, window, lend(std::move(weak)), app);
    }).detach();
}

}  // namespace corvelin::app::editor
