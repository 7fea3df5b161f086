#include "app/drive/runner.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "app/drive/guards.h"
#include "app/drive/script.h"
#include "app/shell/model/open_route.h"
#include "core/files/atomic_write.h"
#include "core/files/read_whole_file.h"
#include "core/json/utf8.h"
#include "core/log/log.h"
#include "ui/core/app.h"
#include "ui/desktop/window_calls.h"
#include "ui/image/image_cache.h"
#include "ui/image/png_bytes.h"
#include "ui/paint/bitmap_cut.h"
#include "ui/window/window.h"

namespace corvelin::app::drive {
namespace {

// Scripts are a few lines; anything this large is not one.
constexpr std::size_t kLargestScript = 16 << 20;

// How long a click looks for a target it can't find yet.
constexpr std::chrono::seconds kClickTargetWait{5};
// An expect that has waited this long says so once, with the dump it keeps reading.
constexpr std::chrono::seconds kExpectTell{20};
// How long a window picture waits for the pictures still decoding in the background to arrive.
constexpr std::chrono::seconds kPictureDecodeWait{10};

ui::Delay milliseconds(std::uint64_t ms) {
  return ui::Delay{ms / 1000, static_cast<std::uint32_t>((ms % 1000) * 1'000'000)};
}

Result<std::vector<Step>, std::string> read_script(const std::filesystem::path& path) {
  auto text = read_file_within(path, kLargestScript, LinkAtName::follow);
  if (!text) {
    const std::string why = text.error() == std::errc::file_too_large
                                ? fmt::format("larger than {}", size_cap_text(kLargestScript))
                                : text.error().message();
    return unexpected(fmt::format("{}: {}", path.string(), why));
  }
  if (!utf8::is_valid(*text)) return unexpected(fmt::format("{}: not UTF-8 text", path.string()));
  return parse(*text);
}

ui::Modifiers modifiers(Held held) {
  ui::Modifiers modifiers;
  modifiers.control = held.command;  // the command modifier is Control here
  modifiers.shift = held.shift;
  return modifiers;
}

ui::Point point(Spot spot) { return {static_cast<float>(spot.x), static_cast<float>(spot.y)}; }

// The steps that finish at once, and what they share: the window, the editor and the pressed button.
class Steps {
 public:
  Steps(ui::WindowHandle window, Lend driven, Say say)
      : window_(std::move(window)), driven_(std::move(driven)), say_(std::move(say)) {}

  void say(std::string_view line) const { say_(line); }

  // The dump, or none once the editor is gone.
  std::optional<std::string> dump() const {
    std::optional<std::string> text;
    (void)driven_([&](Driven& d) { text = d.dump(); });
    return text;
  }

  // Whether the target can be found in the window now, at a point where a press lands on it.
  bool lands(const At& at) const {
    const auto spot = locate(at);
    return spot && !misses(at, *spot);
  }
  bool has_element(const std::string& id) const {
    bool found = false;
    (void)driven_([&](Driven& d) { found = d.element_bounds(id).has_value(); });
    return found;
  }

  void operator()(const step::Dump&) const {
    if (auto text = dump()) say(fmt::format("drive: {}", *text));
  }
  void operator()(const step::Move& s) { move(s.at, s.held); }
  void operator()(const step::Drag& s) { move(s.at, s.held); }
  void operator()(const step::Down& s) {
    left_pressed_ = true;
    if (const auto at = landing(s.at))
      dispatch(ui::MouseDownEvent{point(*at), ui::MouseButton::left, 1, modifiers(s.held)}, window_of(s.at));
  }
  void operator()(const step::Up& s) {
    left_pressed_ = false;
    if (const auto at = locate(s.at))
      dispatch(ui::MouseUpEvent{point(*at), ui::MouseButton::left, 1, modifiers(s.held)}, window_of(s.at));
  }
  void operator()(const step::Scroll& s) {
    const auto at = landing(s.at);
    if (!at) return;
    const ui::ScrollDelta delta{{static_cast<float>(s.dx), static_cast<float>(s.dy)}, false};
    dispatch(ui::ScrollWheelEvent{point(*at), delta, modifiers(s.held)}, window_of(s.at));
  }
  void operator()(const step::Key& s) const { press_key(s.keystroke, window_); }
  void operator()(const step::KeyDown& s) const {
    if (auto keystroke = ui::parse_keystroke(s.key)) dispatch(ui::KeyDownEvent{std::move(*keystroke), false});
  }
  void operator()(const step::KeyUp& s) const {
    if (auto keystroke = ui::parse_keystroke(s.key)) dispatch(ui::KeyUpEvent{std::move(*keystroke)});
  }
  // A click that cannot land says why, as one whose target is nowhere does: it would press something else, or
  // nothing, and the script would read as if it had pressed the target.
  void operator()(const step::Click& s) const {
    const auto at = locate(s.at);
    if (!at) {
      say(fmt::format("drive: click {}: not found", text_form(s.at)));
      return;
    }
    if (const auto miss = misses(s.at, *at)) {
      say(fmt::format("drive: click {}: {}", text_form(s.at), words(*miss)));
      return;
    }
    press(*at, ui::MouseButton::left, modifiers(s.held), window_of(s.at));
  }
  void operator()(const step::DblClick& s) const {
    const auto at = landing(s.at);
    if (!at) return;
    const ui::WindowHandle window = window_of(s.at);
    for (int count : {1, 2}) {
      dispatch(ui::MouseDownEvent{point(*at), ui::MouseButton::left, count, {}}, window);
      dispatch(ui::MouseUpEvent{point(*at), ui::MouseButton::left, count, {}}, window);
    }
  }
  void operator()(const step::RClick& s) const {
    if (const auto at = landing(s.at)) press(*at, ui::MouseButton::right, {}, window_of(s.at));
  }
  // The same events as a person's, unmarked: while the guards hold they are stopped like a person's.
  void operator()(const step::RealClick& s) const {
    const auto at = landing(s.at);
    ui::Window* window = window_.get();
    if (!at || !window) return;
    (void)window->dispatch(ui::MouseDownEvent{point(*at), ui::MouseButton::left, 1, {}});
    (void)window->dispatch(ui::MouseUpEvent{point(*at), ui::MouseButton::left, 1, {}});
  }
  void operator()(const step::RealKey& s) const {
    ui::Window* window = window_.get();
    auto keystroke = ui::parse_keystroke(s.keystroke);
    if (window && keystroke) (void)window->dispatch_keystroke(*keystroke);
  }
  void operator()(const step::Picture& s) const {
    const auto saved = borrow([&](Driven& d) { return d.save_picture(s.path); });
    say(saved ? fmt::format("drive: saved {}", s.path) : fmt::format("drive: picture: {}", saved.error()));
  }
  void operator()(const step::WindowPicture& s) const {
    const auto saved = save_window_picture(s);
    say(saved ? fmt::format("drive: saved {}", s.path) : fmt::format("drive: window-picture: {}", saved.error()));
  }
  void operator()(const step::Resize& s) const {
    if (ui::Window* window = window_.get())
      ui::resize_window(*window, {static_cast<float>(s.width), static_cast<float>(s.height)});
  }
  void operator()(const step::OpenUrl& s) const {
    std::string shown;
    for (const std::string& link : s.links) {
      if (!shown.empty()) shown += ' ';
      shown += open_route::redacted(link);
    }
    say(fmt::format("drive: open-url {}", shown));
    open_route::push(s.links);
  }
  void operator()(const step::MenuBar& s) const {
    const auto pressed = borrow([&](Driven& d) { return d.press_menu_bar(s.row); });
    say(pressed ? fmt::format("drive: menubar {}", s.row)
                : fmt::format("drive: menubar {}: {}", s.row, pressed.error()));
  }
  void operator()(const step::CloseWindow&) const {
    say("drive: close-window");
    if (ui::Window* window = window_.get()) window->close();
  }
  void operator()(const step::Sharing& s) const {
    say(fmt::format("drive: sharing {}", s.none ? "none" : "read-only"));
    // The desktop cannot keep a window out of captures; the request is kept and nothing claims it held.
    if (ui::Window* window = window_.get())
      (void)ui::set_sharing_type(*window, s.none ? ui::SharingType::none : ui::SharingType::read_only);
  }
  void operator()(const step::UpdateCheckBackground&) const {
    const auto checked = borrow([&](Driven& d) { return d.check_updates_in_background(); });
    say(checked ? std::string("drive: update-check-background")
                : fmt::format("drive: update-check-background: {}", checked.error()));
  }
  // A control of the floating take panel, pressed in the panel's own window.
  void operator()(const step::WClick& s) const {
    const auto control = panel_control(s.control);
    if (!control) {
      say(fmt::format("drive: wclick {}: not found", s.control));
      return;
    }
    say(fmt::format("drive: wclick {}", s.control));
    press(control->first, ui::MouseButton::left, {}, control->second);
  }

  // Whether the take panel has drawn the control now; true once the editor is gone, as nothing will come.
  bool panel_has_or_gone(const std::string& control) const {
    bool found = false;
    if (!driven_([&](Driven& d) { found = d.take_panel_control(control).has_value(); })) return true;
    return found;
  }

  // The steps that wait are the run's own.
  void operator()(const step::Wait&) const {}
  void operator()(const step::Echo&) const {}
  void operator()(const step::Type&) const {}
  void operator()(const step::Until&) const {}
  void operator()(const step::Expect&) const {}

 private:
  std::optional<Spot> locate(const At& at) const {
    std::optional<Spot> found;
    (void)driven_([&](Driven& d) { found = d.locate(at); });
    return found;
  }

  // Why a press where the target was located would not land on it.
  std::optional<Miss> misses(const At& at, Spot spot) const {
    std::optional<Miss> miss;
    (void)driven_([&](Driven& d) { miss = d.misses(at, spot); });
    return miss;
  }

  // Where a press at the target lands; none when it is nowhere or a press there would not reach it.
  std::optional<Spot> landing(const At& at) const {
    auto spot = locate(at);
    if (spot && misses(at, *spot)) return std::nullopt;
    return spot;
  }

  // The main window drawn now into memory, as the window draws itself, or the part of it the element covers.
  Result<void, std::string> save_window_picture(const step::WindowPicture& s) const {
    ui::Window* window = window_.get();
    if (!window) return unexpected(std::string("the window is gone"));
    std::optional<ui::Bounds> bounds;
    if (s.element) {
      (void)driven_([&](Driven& d) { bounds = d.element_bounds(*s.element); });
      if (!bounds) return unexpected(fmt::format("no element {} on screen", *s.element));
    }
    ui::Bitmap picture = window->picture();
    if (picture.width == 0 || picture.height == 0) return unexpected(std::string("the window drew nothing"));
    if (bounds) picture = ui::cut(picture, *bounds, window->scale());
    const std::optional<std::string> png = ui::png_bytes(picture);
    if (!png) return unexpected(std::string("the picture could not be made a PNG"));
    if (auto written = write_atomically(*png, s.path); !written) return unexpected(written.error().message());
    return {};
  }

  std::optional<std::pair<Spot, ui::WindowHandle>> panel_control(const std::string& control) const {
    std::optional<std::pair<Spot, ui::WindowHandle>> found;
    (void)driven_([&](Driven& d) { found = d.take_panel_control(control); });
    return found;
  }

  // The window a pointer step at the target goes to: the main one unless the target lies in another.
  ui::WindowHandle window_of(const At& at) const {
    std::optional<ui::WindowHandle> other;
    (void)driven_([&](Driven& d) { other = d.window_of(at); });
    return other ? *other : window_;
  }

  // A hook's answer, or the reason the editor could not be asked.
  template <class F>
  Result<void, std::string> borrow(F hook) const {
    Result<void, std::string> answer;
    if (auto lent = driven_([&](Driven& d) { answer = hook(d); }); !lent) return unexpected(lent.error());
    return answer;
  }

  void dispatch(const ui::PlatformInput& input, const ui::WindowHandle& to) const {
    ui::Window* window = to.get();
    if (!window) return;
    Dispatching marked;
    (void)window->dispatch(input);
  }
  void dispatch(const ui::PlatformInput& input) const { dispatch(input, window_); }

  void move(const At& target, Held held) const {
    const auto at = locate(target);
    if (!at) return;
    const auto button = left_pressed_ ? std::optional(ui::MouseButton::left) : std::nullopt;
    dispatch(ui::MouseMoveEvent{point(*at), button, modifiers(held)}, window_of(target));
  }

  void press(Spot at, ui::MouseButton button, ui::Modifiers held, const ui::WindowHandle& to) const {
    dispatch(ui::MouseMoveEvent{point(at), std::nullopt, held}, to);
    dispatch(ui::MouseDownEvent{point(at), button, 1, held}, to);
    dispatch(ui::MouseUpEvent{point(at), button, 1, held}, to);
  }

  ui::WindowHandle window_;
  Lend driven_;
  Say say_;
  bool left_pressed_ = false;
};

bool draws_first(const Step& step) {
  return !std::holds_alternative<step::Wait>(step) && !std::holds_alternative<step::Echo>(step) &&
         !std::holds_alternative<step::Until>(step);
}

// The target of a pointer step that presses or scrolls at it, which must land as a click's does.
const At* pressed_at(const Step& step) {
  return std::visit(
      [](const auto& s) -> const At* {
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, step::Scroll> || std::is_same_v<S, step::Down> ||
                      std::is_same_v<S, step::DblClick> || std::is_same_v<S, step::RClick> ||
                      std::is_same_v<S, step::RealClick>) {
          return &s.at;
        } else {
          return nullptr;
        }
      },
      step);
}

// The key text of one typed character: its own text, "space" for a space.
std::vector<std::string> typed_keys(std::string_view text) {
  std::vector<std::string> keys;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    utf8::decode_next(text, i);
    const std::string_view character = text.substr(start, i - start);
    keys.emplace_back(character == " " ? std::string_view("space") : character);
  }
  return keys;
}

// What a click (or a scroll or a press) aims at may be drawn a few frames later than the script's own waits allow
// on a loaded machine (a sheet that opens, a list that fills, the take panel in its own window): it is looked for
// again for a while before it's missed.
ui::Task<void> look_for(ui::App& app, ui::WindowHandle window, std::function<bool()> found) {
  const ui::Instant started = app.dispatcher().now();
  while (!found() && app.dispatcher().now() - started < kClickTargetWait) {
    co_await app.background().timer(milliseconds(100));
    draw_now(window);
  }
}

// The pictures a window shows (thumbnails, icons, posters) decode in the background and arrive a few frames later on
// a loaded machine: a window picture waits for them, for a while, so that it shows what a person would see.
ui::Task<void> pictures_decoded(ui::App& app, ui::WindowHandle window) {
  const ui::Instant started = app.dispatcher().now();
  while (ui::ImageCache::shared().decoding() > 0 && app.dispatcher().now() - started < kPictureDecodeWait) {
    co_await app.background().timer(milliseconds(100));
    draw_now(window);
  }
}

}  // namespace

Say say_on_stderr() {
  return [](std::string_view line) { log::plain_line(line); };
}

void draw_now(const ui::WindowHandle& window) {
  ui::Window* shown = window.get();
  if (!shown || shown->app().quitting()) return;
  (void)shown->draw_now();
}

void press_key(std::string_view key, const ui::WindowHandle& window) {
  ui::Window* shown = window.get();
  auto keystroke = ui::parse_keystroke(key);
  if (!shown || !keystroke) return;
  Dispatching marked;
  (void)shown->dispatch_keystroke(*keystroke);
}

ui::Task<void> run(std::filesystem::path script, ui::WindowHandle window, Lend driven, ui::App& app, Say say) {
  auto steps = read_script(script);
  if (!steps) {
    say(fmt::format("corvelin-app: --drive: {}", steps.error()));
    co_return;
  }
  Steps doing(window, std::move(driven), say);
  const auto pause = [&app](std::uint64_t ms) { return app.background().timer(milliseconds(ms)); };
  for (const Step& step : *steps) {
    if (draws_first(step)) draw_now(window);
    if (const auto* wait = std::get_if<step::Wait>(&step)) {
      co_await pause(wait->milliseconds);
    } else if (const auto* echo = std::get_if<step::Echo>(&step)) {
      say(fmt::format("drive: {}", echo->text));
    } else if (const auto* type = std::get_if<step::Type>(&step)) {
      for (const std::string& key : typed_keys(type->text)) {
        press_key(key, window);
        co_await pause(30);
      }
    } else if (const auto* until = std::get_if<step::Until>(&step)) {
      // The file is the go-ahead of whoever runs the script; it is taken away once seen.
      std::error_code ignored;
      while (!std::filesystem::remove(until->path, ignored)) co_await pause(100);
    } else if (const auto* click = std::get_if<step::Click>(&step)) {
      co_await look_for(app, window, [&] { return doing.lands(click->at); });
      doing(*click);
    } else if (const auto* shot = std::get_if<step::WindowPicture>(&step)) {
      if (shot->element) co_await look_for(app, window, [&] { return doing.has_element(*shot->element); });
      co_await pictures_decoded(app, window);
      doing(*shot);
    } else if (const auto* wclick = std::get_if<step::WClick>(&step)) {
      co_await look_for(app, window, [&] { return doing.panel_has_or_gone(wclick->control); });
      doing(*wclick);
    } else if (const auto* expect = std::get_if<step::Expect>(&step)) {
      const ui::Instant started = app.dispatcher().now();
      bool told = false;
      while (const auto text = doing.dump()) {
        if (text->find(expect->text) != std::string::npos) break;
        draw_now(window);
        const auto waited = std::chrono::duration_cast<std::chrono::seconds>(app.dispatcher().now() - started);
        if (waited.count() > 119) {
          say(fmt::format("drive: never saw {}", expect->text));
          break;
        }
        // A run stopped by its own time limit before the wait is over still tells what it waited for, and
        // what the window said instead.
        if (!told && waited >= kExpectTell) {
          told = true;
          say(fmt::format("drive: still waiting for {}; the window says: {}", expect->text, *text));
        }
        co_await pause(100);
      }
    } else {
      // A scroll or a press is looked for as a click is: one that found its target not yet drawn would be
      // dropped, and the steps after it would act on a view that never moved.
      if (const At* at = pressed_at(step)) co_await look_for(app, window, [&] { return doing.lands(*at); });
      std::visit(doing, step);
    }
  }
  say("drive: done");
}

}  // namespace corvelin::app::drive
