/*
 * Builds the elements of the Settings rows from the kit's controls, and turns paths, sizes and
 * delays into what those rows show. Nothing is remembered here between drawings: the marks and the
 * Reveal failures live in shared maps that the caller passes in again each time. A press therefore
 * reports outwards. Reveal writes its outcome into the failures map and asks for a new drawing,
 * while the stepper hands a direction to the caller, who supplies the new value and limits when
 * the row is next built.
 */
#include "app/settings_view/settings_widgets.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include <fmt/format.h>

#include "app/controls/buttons.h"
#include "app/controls/face.h"
#include "app/controls/switches.h"
#include "core/files/project_folder.h"
#include "core/text/size_words.h"
#include "media/speech/parakeet_models.h"
#include "ui/core/app.h"
#include "ui/elements/text_element.h"
#include "ui/platform/shell.h"
#include "ui/style/colour.h"
#include "ui/window/window.h"

namespace corvelin::app::settings_view {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kWidgetMono = "Sometype Mono";
// Both version strings are built from these two constants: version_words wraps version_build, so a
// change here reaches both, and the tests compare the full text.
constexpr std::string_view kWidgetVersion = "0.1.0";
constexpr std::string_view kWidgetBuild = "40";

// Takes the element by value and gives it back with the mark as a child. The mark uses the
// control's own id, which is how the tests look up the bounds to press.
ui::Div with_mark(ui::Div element, const std::string& id, const Marks& marks) {
  return std::move(element).relative().child(controls::named_mark(id, marks));
}

}  // namespace

ui::Div switch_row(const std::string& id, bool on, const Marks& marks, bool enabled) {
  // An empty state leaves the switch free to follow the pointer; only a disabled one is fixed.
  const std::optional<controls::ControlState> pinned =
      enabled ? std::nullopt : std::optional(controls::ControlState::disabled);
  return with_mark(controls::switch_(ui::ElementId(id), on, pinned), id, marks);
}

Result<void, std::string> made_to_reveal(const fs::path& folder) {
  std::error_code failed;
  // Anything already at the path passes, a plain file included. If the check itself fails, it
  // counts as absent and the creation below replaces the error.
  if (fs::exists(folder, failed)) return {};
  fs::create_directories(folder, failed);
  // The error code is tested, not the returned bool, which is also false when there was nothing
  // left to create.
  if (failed) {
    return unexpected(fmt::format("There's no folder at {} yet, and it couldn't be made: {}.",
                                  project_folder::path_string(folder), failed.message()));
  }
  return {};
}

ui::Div reveal_button(const std::string& id, fs::path path, const Marks& marks, RevealFailures failures) {
  ui::Div button = small_button(id, "Reveal");
  // The click runs after this function has returned, so it owns copies of the id, the path and the
  // shared map pointer.
  button.on_click([id, path = std::move(path), failures](const ui::ClickEvent&, ui::Window& window) {
    const auto tell = [id, failures, refresh = window.refresher()](const Result<void, std::string>& shown) {
      // Without a map there is nowhere to keep the outcome, so nothing is redrawn either.
      if (!failures) return;
      if (shown) {
        failures->erase(id);
      } else {
        (*failures)[id] = shown.error();
      }
      refresh();
    };
    // A folder that can't be made is reported at once, and the file manager is not asked for it.
    if (auto made = made_to_reveal(path); !made) {
      tell(made);
      return;
    }
    window.app().spawn([path, tell](ui::App& app) -> ui::Task<void> { tell(co_await ui::reveal(app, path)); }).detach();
  });
  return with_mark(std::move(button), id, marks);
}

ui::Div section_title(std::string text) {
  return ui::div()
      .padding_top(18)
      .padding_bottom(4)
      .text_size(12)
      .font_weight(600)
      .text_colour(ui::rgb(0xEDEDED))
      .child(ui::text(std::move(text)));
}

ui::Div select_button(const std::string& id, std::string label, bool enabled) {
  // The label may shrink below its text width, which lets the ellipsis appear, while the chevron
  // keeps its 12 px.
  ui::Div row = ui::div()
                    .id(ui::ElementId(id))
                    .flex()
                    .flex_row()
                    .items_center()
                    .justify_between()
                    .h(28)
                    .min_w(190)
                    .padding_x(11)
                    .gap(8)
                    .rounded(8)
                    .text_size(12)
                    .child(ui::text(std::move(label)).truncate().min_w(0).flex_shrink(1))
                    .child(controls::icon("icons/chevron-down.svg", ui::rgb(0x8A8A8A)).size(12).flex_none());
  return controls::enabled(std::move(row), controls::ControlKind::secondary, enabled);
}

ui::Div stepper(const std::string& id, std::string value, bool down_enabled, bool up_enabled, const Marks& marks,
                Step step) {
  const auto button = [&](bool plus, bool is_enabled) {
    const std::string button_id = id + (plus ? "-up" : "-down");
    ui::Div b = controls::stepper_button(ui::ElementId(button_id), plus, is_enabled, 24);
    // The click is attached only when enabled, but the mark below is added either way, so a
    // disabled button can still be found.
    if (is_enabled) {
      b.on_click([step, plus](const ui::ClickEvent&, ui::Window& window) {
        if (step) step(plus ? 1 : -1, window);
      });
    }
    return with_mark(std::move(b), button_id, marks);
  };
  ui::Div minus = button(false, down_enabled);
  ui::Div plus = button(true, up_enabled);
  return controls::stepper(std::move(minus), std::move(value), std::move(plus), 72);
}

std::string path_words(const fs::path& path, const std::optional<fs::path>& home) {
  const std::string whole = project_folder::path_string(path);
  if (!home) return whole;
  const std::string home_text = project_folder::path_string(*home);
  // An empty home is a prefix of every text and would turn "/srv/data" into "~/srv/data"; a home
  // of "/" would turn the root itself into "~".
  if (home_text.empty() || home_text == "/") return whole;
  // By components: the home's text followed by the end or a separator, never by more of a name.
  if (!whole.starts_with(home_text)) return whole;
  // The rest keeps its leading separator: "/home/ann/x" under "/home/ann" leaves "/x" and gives
  // "~/x", while "/home/ann2/x" leaves "2/x" and is shown whole.
  const std::string_view rest = std::string_view(whole).substr(home_text.size());
  if (!rest.empty() && rest.front() != '/') return whole;
  return "~" + std::string(rest);
}

ui::Div path_text(const fs::path& path) {
  const char* home = std::getenv("HOME");
  // With HOME unset, "/" stands in, which path_words leaves unreplaced.
  const std::string shown =
      path_words(path, home ? std::optional<fs::path>(home) : std::optional<fs::path>(fs::path("/")));
  return ui::div()
      .min_w(0)
      .max_w(360)
      .font_family(std::string(kWidgetMono))
      .text_size(11)
      .text_colour(ui::rgb(0xBDBDBD))
      .child(ui::text(shown).truncate());
}

ui::Div env_chip(std::string_view name) {
  return ui::div()
      .flex_none()
      .padding_y(2)
      .padding_x(6)
      .rounded(5)
      .border(1)
      .border_colour(ui::rgba(0xF0C75E40))
      .bg(ui::rgba(0xF0C75E0F))
      .font_family(std::string(kWidgetMono))
      .text_size(9.5f)
      .text_colour(ui::rgb(0xF0D48A))
      .child(ui::text(fmt::format("{} wins", name)).no_wrap());
}

bool env_set(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

fs::path speech_folder() { return ParakeetModels::standard_folder(); }

std::string version_build() { return fmt::format("{} ({})", kWidgetVersion, kWidgetBuild); }

std::string version_words() { return fmt::format("{} · alpha", version_build()); }

std::string graphic_cache_words(std::uint64_t bytes) {
  // The cap is a literal, not read from the cache: 2^32 bytes in decimal GB, printed as 4.3.
  return fmt::format("{} of {:.1f} GB", ::corvelin::size_words::or_empty(bytes), 4.294967296);
}

double camera_delay_after(double delay, int step) {
  // Rounding to whole milliseconds comes before the step: 0.0123 with -1 becomes 12, then 2, then
  // 0.002.
  const double moved = (step * 10.0 + std::round(delay * 1000)) / 1000;
  // This must precede the clamp, which would pass a NaN through and turn an overflowed infinity
  // into half a second.
  if (!std::isfinite(moved)) return 0;
  return std::clamp(moved, -0.5, 0.5);
}

}  // namespace corvelin::app::settings_view
