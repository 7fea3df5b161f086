/*
 * Turns the key of a settings row into the element drawn at the row's end, for the account,
 * privacy and about rows. Account, privacy and updater keys go to the Editor's own methods, and
 * the rest are built here from small helpers. A click handler holds a weak handle to the editor
 * and gets the Editor as an argument when it runs, so it must not use the reference the draw was
 * given.
 */
#include "app/editor/settings/controls_account_about.h"

#include <filesystem>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "app/controls/named_mark.h"
#include "app/editor/editor.h"
#include "app/editor/on_editor.h"
#include "app/editor/settings/settings_dialog.h"
#include "app/settings_view/settings_widgets.h"
#include "app/shell/model/first_run.h"
#include "app/shell/shortcuts/shortcut_search.h"
#include "core/log/log.h"
#include "ui/core/context.h"
#include "ui/elements/text_element.h"
#include "ui/platform/shell.h"
#include "ui/style/colour.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {

namespace {

using Cx = ui::Context<Editor>;
using Page = settings_dialog::SettingsPage;

constexpr std::string_view kNoticesFile = "THIRD_PARTY_NOTICES";

ui::Div about_frame() { return ui::div().flex().flex_row().justify_end().items_center().gap(8).min_w(0); }

// A small button that shows another page of the dialog.
ui::Div about_show_button(Editor& e, const std::string& id, std::string label, Page page, Cx& cx) {
  ui::Div button = settings_view::small_button(id, std::move(label));
  // The page is captured by value because the handler runs long after this call has returned.
  button.on_click(on_editor<ui::ClickEvent>(cx.weak_entity(),
                                            [page](Editor& ed, ui::Window&, Cx& c) { settings_show(ed, page, c); }));
  return std::move(button).child(controls::named_mark(id, e.marks));
}

// Without a bundled file the row says so in words and has no button, so the click handler below
// can count on having a path.
ui::Div about_notices(Editor& e, Cx& cx) {
  const std::optional<std::filesystem::path> file = first_run::bundled_path(kNoticesFile);
  if (!file) return about_frame().child(settings_view::status_text("Not in this build (a development run)", false));
  const std::string id = "set-notices-open";
  ui::Div button = settings_view::small_button(id, "Open");
  // The path is copied into the handler, since the local it comes from is gone by the time of a
  // click.
  button.on_click(on_editor<ui::ClickEvent>(cx.weak_entity(), [path = *file](Editor& ed, ui::Window&, Cx&) {
    const std::string link = "file://" + std::filesystem::absolute(path).string();
    // An opener set in the editor's surroundings takes the place of the system's.
    const auto& opener = ed.surroundings.open_url;
    // The system decides what opens it; whether it did is not the dialog's concern.
    (void)(opener ? opener(link) : ui::open_url(link));
  }));
  return about_frame().child(std::move(button).child(controls::named_mark(id, e.marks)));
}

ui::Div about_shortcuts(Editor& e, Cx& cx) {
  // Counted from the search's own result at each draw, so no number is kept here that could fall
  // out of step.
  const std::size_t count = shortcuts::search("").size();
  return about_frame()
      .child(settings_view::status_text(fmt::format("{} shortcuts", count), false))
      .child(about_show_button(e, "set-shortcuts-all", "Show all", Page::shortcuts, cx));
}

}  // namespace

std::optional<ui::AnyElement> account_about_control(Editor& e, std::string_view key, ui::Window& window, Cx& cx) {
  if (key == "acct-account") return e.account_panel(window, cx);
  // Every "pv-" key goes to the privacy control, which decides what a key it doesn't know draws.
  if (key.starts_with("pv-")) return e.privacy_control(key, cx);
  if (key == "ab-version") {
    return ui::AnyElement(about_frame().child(ui::div()
                                                  .font_family("Sometype Mono")
                                                  .text_size(11.5f)
                                                  .text_colour(ui::rgb(0xA1A1A1))
                                                  .child(ui::text(settings_view::version_words()))));
  }
  if (key == "ab-updates") return e.updater_control(cx);
  if (key == "ab-changelog")
    return ui::AnyElement(about_frame().child(about_show_button(e, "set-changelog-show", "Show", Page::changelog, cx)));
  if (key == "ab-feedback")
    return ui::AnyElement(about_frame().child(about_show_button(e, "set-feedback-show", "Write…", Page::feedback, cx)));
  if (key == "ab-notices") return ui::AnyElement(about_notices(e, cx));
  if (key == "ab-shortcuts") return ui::AnyElement(about_shortcuts(e, cx));
  // A known key with nothing to draw gives an empty frame, not nullopt, which would tell the
  // caller that the key belongs elsewhere.
  if (key == "cl-entries") return ui::AnyElement(about_frame());
  return std::nullopt;
}

}  // namespace corvelin::app::editor
