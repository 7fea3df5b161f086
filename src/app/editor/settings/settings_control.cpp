/*
 * Builds the control at the right of a settings row. settings_control compares the row's key with
 * the ones handled here, then offers it to the library panels, agent access and the control
 * builders of other pages. Controls are made anew from the editor's current state, so a click
 * handler changes that state and asks for a redraw instead of altering the control. Handlers hold
 * a weak handle to the editor and copies of what they need, because they run after the drawing
 * that made them. The wording of the menu-bar, camera hub and cache rows comes from plain
 * functions that need no window.
 */
#include "app/editor/settings/settings_control.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "app/editor/agent_access_host_of.h"
#include "app/editor/editor.h"
#include "app/editor/library_host_of.h"
#include "app/editor/on_editor.h"
#include "app/editor/render_actions.h"
#include "app/editor/settings/controls_account_about.h"
#include "app/editor/settings/controls_agent_controllers.h"
#include "app/editor/settings/controls_editing_export.h"
#include "app/editor/settings/controls_prompter.h"
#include "app/editor/settings/controls_recording.h"
#include "app/editor/settings/feedback_page.h"
#include "app/render_view/render_pieces.h"
#include "app/scripts/vault_folder.h"
#include "app/settings_view/settings_widgets.h"
#include "assets/asset_settings.h"
#include "assets/library/asset_library.h"
#include "assets/shared_library.h"
#include "core/log/log.h"
#include "media/analysis/engine_settings.h"
#include "ui/core/context.h"
#include "ui/desktop/window_calls.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

namespace fs = std::filesystem;
using Cx = ui::Context<Editor>;
using Weak = ui::WeakEntity<Editor>;
using settings_view::env_chip;
using settings_view::env_set;
using settings_view::path_text;
using settings_view::reveal_button;
using settings_view::status_text;

constexpr std::uint32_t kControlAmber = 0xF0D48A;
constexpr std::uint32_t kControlRed = 0xF87171;
constexpr std::uint32_t kControlGrey = 0x8A8A8A;

// The usual single line of a control, packed towards the end of the row.
ui::Div frame() { return ui::div().flex().flex_row().justify_end().items_center().gap(8).min_w(0); }

// A column of lines aligned to the end, for the rows with more than one line.
ui::Div column_frame(float gap) { return ui::div().flex().flex_col().items_end().gap(gap).min_w(0); }

ui::Div note(std::string text, std::uint32_t colour, float size) {
  return ui::div().max_w(360).text_size(size).text_colour(ui::rgb(colour)).child(ui::text(std::move(text)));
}

// A small button with its mark, whose click runs `f` on the editor and redraws.
template <class F>
ui::Div action(Editor& e, const std::string& id, std::string label, const Weak& weak, F f) {
  ui::Div button = settings_view::small_button(id, std::move(label));
  // f is copied into the handler, so whatever it captures must still be valid at the click:
  // capture by value, not by reference to locals. The notify comes after f, so the redraw shows
  // what f changed.
  button.on_click(on_editor<ui::ClickEvent>(weak, [f](Editor& ed, ui::Window& window, Cx& cx) {
    f(ed, window, cx);
    cx.notify();
  }));
  return std::move(button).child(controls::named_mark(id, e.marks));
}

// The Reveal button, and under it why its last press showed nothing.
ui::Div reveal(Editor& e, const std::string& id, fs::path path) {
  ui::Div button = reveal_button(id, std::move(path), e.marks, e.settings_ui.reveal_failures);
  // Looked up under the same id the button was given. Without an entry the plain button is
  // returned; with one, the button sits above the message in red.
  const auto failure = e.settings_ui.reveal_failures->find(id);
  if (failure == e.settings_ui.reveal_failures->end()) return button;
  return column_frame(4).child(std::move(button)).child(note(failure->second, kControlRed, 11));
}

// A switch whose click hands f the opposite of the state it was drawn with. `on` is captured at
// drawing time and the handler does not flip anything itself: f has to store the new value, or the
// redraw shows the old one.
template <class F>
ui::Div switch_control(Editor& e, const std::string& id, bool on, const Weak& weak, F f) {
  ui::Div toggle = settings_view::switch_row(id, on, e.marks);
  toggle.on_click(on_editor<ui::ClickEvent>(weak, [f, on](Editor& ed, ui::Window& window, Cx& cx) {
    f(ed, !on, window);
    cx.notify();
  }));
  return toggle;
}

// Opens the folder picker with `prompt` and passes `apply` along to receive the choice. Both are
// kept inside the handler, so the button can be pressed more than once.
ui::Div change_button(Editor& e, const std::string& id, std::string prompt, ApplyFolder apply, const Weak& weak) {
  return action(e, id, "Change…", weak,
                [prompt = std::move(prompt), apply = std::move(apply)](Editor& ed, ui::Window&, Cx& cx) {
                  settings_pick_folder(ed, prompt, apply, cx);
                });
}

// The General page.
ui::Div support_folder(Editor& e) {
  ui::Div f = frame().child(path_text(e.support)).child(reveal(e, "set-reveal-support", e.support));
  // The chip tells the user that an environment variable is set for this folder.
  if (env_set("CORVELIN_APP_SUPPORT")) f.child(env_chip("CORVELIN_APP_SUPPORT"));
  return f;
}

ui::Div engine_settings(Editor& e) {
  // The path is of a file, but the Reveal button below opens the folder that holds it. A bare file
  // name has no parent path, so it gets no button.
  const fs::path file = EngineSettings::url();
  ui::Div f = frame().child(path_text(file));
  if (file.has_parent_path() && !file.parent_path().empty())
    f.child(reveal(e, "set-reveal-engine", file.parent_path()));
  if (env_set("SV_ENGINE_SETTINGS")) f.child(env_chip("SV_ENGINE_SETTINGS"));
  return f;
}

// Draws what menu_bar_switch decides. If the item was refused, the switch is drawn directly,
// without the click handler switch_control would add, and the reason stands under it.
ui::Div menu_bar(Editor& e, const Weak& weak) {
  const MenuBarSwitch shown = menu_bar_switch(e);
  if (shown.refused) {
    return column_frame(6)
        .child(frame().child(settings_view::switch_row("set-menu-bar", shown.on, e.marks, false)))
        .child(status_text(*shown.refused, false));
  }
  return frame().child(switch_control(e, "set-menu-bar", shown.on, weak, [](Editor& ed, bool next, ui::Window&) {
    ed.settings.menuBarItem = next;
    ed.save_settings();
  }));
}

// X11 and Wayland offer no window sharing type, so the switch stores the choice and the request goes to the
// window layer, which keeps it; the line under it says what other programs see.
ui::Div show_in_screenshots(Editor& e, const Weak& weak) {
  // A choice never made counts as off.
  ui::Div toggle = switch_control(
      e, "set-show-in-screenshots", e.settings.showInScreenshots.value_or(false), weak,
      [](Editor& ed, bool next, ui::Window&) {
        ed.settings.showInScreenshots = next;
        ed.save_settings();
        // The saved choice is not the only thing that counts: the window also stays visible to
        // capture when CORVELIN_RECORD_OWN_WINDOWS is set, even to an empty value, or when the
        // launch asked for on_top. Switching off then stores false but still requests read_only.
        const bool visible = std::getenv("CORVELIN_RECORD_OWN_WINDOWS") != nullptr || next || ed.launch.on_top;
        // The main window may be gone by the time of the click; the choice has been saved by then
        // either way.
        if (ui::Window* main = ed.window.get()) {
          (void)ui::set_sharing_type(*main, visible ? ui::SharingType::read_only : ui::SharingType::none);
        }
        log::diagnostic(fmt::format("show in screenshots {}", next));
      });
  return column_frame(6)
      .child(frame().child(std::move(toggle)))
      .child(status_text("Other apps always see its windows on this system.", false));
}

// The library page's folders.
ui::Div library_folder(Editor& e, const Weak& weak) {
  // An override for this run comes before the saved folder, and the "--library" chip below shows
  // that it is in force.
  const fs::path folder = e.library_override ? *e.library_override : e.settings.library();
  ui::Div f = frame()
                  .child(path_text(folder))
                  .child(reveal(e, "set-reveal-library", folder))
                  .child(change_button(e, "set-library-change", "Use This Folder", apply_library_folder, weak));
  if (e.library_override) f.child(env_chip("--library"));
  return f;
}

// Shows the shared library's folder, with a Change button and, if a folder has been chosen, a
// Default button. The choice is stored in the asset settings under the default library root, not
// in the editor's own settings.
ui::Div shared_library(Editor& e, const Weak& weak) {
  const bool overridden = env_set("SV_ENGINE_LIBRARY");
  // The folder in use, which is what the row shows; `root` below is where the choice is stored.
  const fs::path folder = SharedLibrary::locate_here().root();
  const fs::path root = AssetLibrary::default_root();
  const bool chosen = AssetSettings::load(root).shared_library.has_value();
  ui::Div f = frame().child(path_text(folder)).child(reveal(e, "set-reveal-shared", folder));
  // With the variable set, the row ends here and offers neither Change nor Default.
  if (overridden) return f.child(env_chip("SV_ENGINE_LIBRARY"));
  f.child(change_button(
      e, "set-shared-change", "Use This Folder",
      [root](Editor& ed, const fs::path& picked, Cx& cx) {
        // The new folder is stored before the library view is told of the move, so the view does
        // not react while the old one is still on record.
        apply_shared_library(root, picked);
        with_library(ed, cx, [](library_view::LibraryView& view, library_view::LibraryHost& host) {
          view.shared_library_moved(host);
        });
      },
      weak));
  if (chosen) {
    // Storing nullopt removes the choice. The library view is told afterwards, in the same order
    // as for a change.
    f.child(action(e, "set-shared-default", "Default", weak, [root](Editor& ed, ui::Window&, Cx& cx) {
      (void)settings_dialog::set_shared_library_at(root, std::nullopt);
      with_library(ed, cx, [](library_view::LibraryView& view, library_view::LibraryHost& host) {
        view.shared_library_moved(host);
      });
    }));
  }
  return f;
}

ui::Div script_vault(Editor& e, const Weak& weak) {
  const fs::path folder = scripts::vault_folder();
  ui::Div f = frame()
                  .child(path_text(folder))
                  .child(reveal(e, "set-reveal-vault", folder))
                  .child(change_button(e, "set-vault-change", "Use This Folder", apply_script_vault, weak));
  // Default appears only while a vault folder is saved. Pressing it clears the setting and saves,
  // and the redraw that follows shows the folder scripts::vault_folder then gives.
  if (e.settings.scriptVault) {
    f.child(action(e, "set-vault-default", "Default", weak, [](Editor& ed, ui::Window&, Cx&) {
      ed.settings.scriptVault.reset();
      ed.save_settings();
    }));
  }
  if (env_set("CORVELIN_SCRIPT_VAULT")) f.child(env_chip("CORVELIN_SCRIPT_VAULT"));
  return f;
}

// Reads the count already held in settings_ui and does not look at the disk for it. The Reveal
// button needs a folder that could be read.
ui::Div camera_hub(Editor& e) {
  const settings_view::HubCount& hub = e.settings_ui.hub;
  ui::Div f = frame().child(status_text(hub_words(hub), hub.readable));
  if (hub.readable) f.child(reveal(e, "set-reveal-hub", scripts::camera_hub_folder()));
  if (env_set("CORVELIN_CAMERA_HUB_TEXTS")) f.child(env_chip("CORVELIN_CAMERA_HUB_TEXTS"));
  return f;
}

// One line per watched folder, then the count of imported files with the Add button, then the last
// error if there is one.
ui::Div watch_folders(Editor& e, const Weak& weak) {
  const std::vector<fs::path>& folders = e.settings.watchFolders;
  ui::Div f = column_frame(8);
  if (folders.empty()) f.child(status_text("None", false));
  for (std::size_t i = 0; i < folders.size(); ++i) {
    f.child(frame()
                .child(path_text(folders[i]))
                .child(action(e, fmt::format("set-watch-remove-{}", i), "Remove", weak,
                              [i](Editor& ed, ui::Window&, Cx& cx) {
                                // Works on a copy and hands the whole new list to settings_watch.
                                // The index dates from the drawing, so it is checked against the
                                // current list: if that has shrunk to two folders, index 2 removes
                                // nothing instead of erasing past the end.
                                std::vector<fs::path> kept = ed.settings.watchFolders;
                                if (i < kept.size()) kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(i));
                                settings_watch(ed, std::move(kept), cx);
                              })));
  }
  // Counts the files on record for all watched folders together, not per folder.
  const std::size_t imported = e.watch_folders.record.files.size();
  f.child(
      frame()
          .child(ui::text(imported == 1 ? std::string("1 file imported") : fmt::format("{} files imported", imported))
                     .text_size(11)
                     .text_colour(ui::rgb(kControlGrey)))
          .child(action(e, "set-watch-add", "Add Folder…", weak, [](Editor& ed, ui::Window&, Cx& cx) {
            settings_pick_folder(ed, "Watch This Folder", apply_watch_add, cx);
          })));
  if (e.watch_folders.last_error) f.child(note(*e.watch_folders.last_error, kControlRed, 11));
  return f;
}

// The caches and models.
bool is_model(std::string_view key) { return key.starts_with("model"); }

// Draws a cache or model row from cache_row_view. Clearing takes two presses for keys other than
// "cache-graphic": the first stores the key in dialog.confirming, and the next drawing shows the
// question with a confirm and a Cancel button.
ui::Div cache_control(Editor& e, std::string_view key, const Weak& weak) {
  const std::optional<CacheRowView> view = cache_row_view(key, settings_folders(e), e.settings_ui.sizes);
  // No view means that the key has no folder in the current list.
  if (!view) return frame().child(status_text("Open a project to see its caches", false));
  const std::string k(key);
  const bool model = is_model(key);
  ui::Div f = frame().child(status_text(view->status, view->live));
  if (view->exists) f.child(reveal(e, "set-reveal-" + k, view->folder));
  // `confirming` holds a single key, so at most one row asks at a time, and pressing Clear… on
  // another row moves the question there.
  if (e.settings_ui.dialog.confirming == k) {
    f.child(ui::text(model ? "Remove it?" : "Clear it?").text_size(11).text_colour(ui::rgb(kControlAmber)).no_wrap());
    f.child(action(e, "set-confirm-" + k, model ? "Remove" : "Clear", weak,
                   [k](Editor& ed, ui::Window&, Cx& cx) { settings_clear(ed, k, cx); }));
    // Only forgets the question; the redraw after the click brings the first button back.
    f.child(action(e, "set-confirm-cancel", "Cancel", weak,
                   [](Editor& ed, ui::Window&, Cx&) { ed.settings_ui.dialog.confirming.reset(); }));
  } else if (view->exists && k == "cache-graphic") {
    // This one calls settings_clear at the first press, without going through `confirming`.
    f.child(action(e, "set-clear-cache-graphic", "Move to Trash", weak,
                   [](Editor& ed, ui::Window&, Cx& cx) { settings_clear(ed, "cache-graphic", cx); }));
  } else if (view->exists) {
    // Nothing is removed yet. The key is copied into the handler because the string_view may not
    // last until the click.
    f.child(action(e, "set-clear-" + k, model ? "Remove…" : "Clear…", weak,
                   [k](Editor& ed, ui::Window&, Cx&) { ed.settings_ui.dialog.confirming = k; }));
  }
  return f;
}

// Draws the add-on's state as one line of status and buttons, with progress, warning, error and
// licence notices stacked below. The buttons follow the first case that fits: no store,
// downloading, not installed, installed.
ui::Div renderer_control(Editor& e, const Weak& weak) {
  graphics_renderer::GraphicsRenderer& renderer = e.graphics_renderer;
  using graphics_cache::addon::AddonState;
  const bool installed = std::holds_alternative<AddonState::Present>(renderer.state.value);
  ui::Div line = frame().child(status_text(renderer.status_words(), renderer.store && installed));
  // Tested first because the download and reveal branches below read through renderer.store.
  if (!renderer.store) {
    // Not offered here: no buttons.
  } else if (renderer.downloading()) {
    line.child(action(e, "set-renderer-cancel", "Cancel", weak,
                      [](Editor& ed, ui::Window&, Cx& cx) { renderer_cancel_download(ed, cx); }));
  } else if (!installed) {
    line.child(action(e, "set-renderer-download",
                      fmt::format("Download (about {} MB)", renderer.store->manifest.about_mb()), weak,
                      [](Editor& ed, ui::Window&, Cx& cx) { renderer_download(ed, cx); }));
  } else {
    line.child(reveal(e, "set-renderer-reveal", renderer.store->folder));
    // Removal is asked about in the same line: first Remove…, then Remove and Cancel in its place.
    // The renderer itself holds the flag, not the dialog's `confirming`.
    if (renderer.confirming_removal) {
      line.child(action(e, "set-renderer-remove-confirm", "Remove", weak,
                        [](Editor& ed, ui::Window&, Cx& cx) { renderer_remove(ed, cx); }));
      line.child(action(e, "set-renderer-remove-cancel", "Cancel", weak,
                        [](Editor& ed, ui::Window&, Cx& cx) { renderer_cancel_removal(ed, cx); }));
    } else {
      line.child(action(e, "set-renderer-remove", "Remove…", weak,
                        [](Editor& ed, ui::Window&, Cx& cx) { renderer_ask_removal(ed, cx); }));
    }
  }
  ui::Div f = column_frame(6).child(std::move(line));
  // The bar is there only while the renderer reports progress.
  if (const auto progress = renderer.progress())
    f.child(ui::div().w(220).child(render_view::progress_bar(progress->second)));
  if (renderer.confirming_removal) {
    f.child(
        note("Remove it? Agents' visuals and templates marked for the add-on stop rendering; built-in templates "
             "still draw with the system's web view.",
             kControlAmber, 11));
  }
  // Only one error is shown. A removal error takes precedence, and the message of a failed prompt
  // is used only when there is none.
  std::optional<std::string> error = renderer.removal_error;
  if (const auto* failed = std::get_if<graphics_renderer::RendererPrompt::Failed>(&renderer.prompt.value);
      !error && failed) {
    error = failed->message;
  }
  if (error) f.child(note(*error, kControlRed, 11));
  // The notices come from the manifest, so they show whether or not the add-on is installed, as
  // long as there is a store.
  if (renderer.store) {
    for (const std::string& notice : graphics_renderer::licence_notices(renderer.store->manifest))
      f.child(note(notice, kControlGrey, 10.5f));
  }
  return std::move(f).child(controls::named_mark("set-renderer", e.marks));
}

}  // namespace

// Decides how the menu-bar switch looks. A failure to make the item overrides the saved choice and
// gives off with a reason; otherwise the saved choice counts, and one never made means on.
MenuBarSwitch menu_bar_switch(const Editor& e) {
  if (e.status_item_failure) return {false, fmt::format("No menu-bar item: {}.", *e.status_item_failure)};
  return {e.settings.menuBarItem.value_or(true), std::nullopt};
}

// Only a count of exactly 1 takes the singular, so an empty but readable folder gives "Detected ·
// 0 scripts".
std::string hub_words(const settings_view::HubCount& hub) {
  if (!hub.readable) return "Not found on this computer";
  return hub.count == 1 ? std::string("Detected · 1 script") : fmt::format("Detected · {} scripts", hub.count);
}

// Works out a cache row's words and flags from the folder list and the measured sizes, without
// touching the disk. nullopt is for a key that has no folder in the list.
std::optional<CacheRowView> cache_row_view(std::string_view key, const std::vector<SettingsFolder>& folders,
                                           const std::map<std::string, settings_view::FolderSize>& sizes) {
  const auto entry =
      std::find_if(folders.begin(), folders.end(), [&](const SettingsFolder& f) { return f.key == key; });
  if (entry == folders.end()) return std::nullopt;
  // The answer until a size has been measured. `exists` is still false, so cache_control shows
  // neither Reveal nor a clear button while measuring.
  CacheRowView view{entry->folder, "Measuring…", false, false};
  const auto measured = sizes.find(std::string(key));
  if (measured == sizes.end()) return view;
  const bool model = is_model(key);
  // Measured, but the folder is not there: the words change and both flags stay false.
  if (!measured->second.exists) {
    view.status = model ? "Not downloaded" : "Empty";
    return view;
  }
  view.exists = true;
  // Only a downloaded model counts as live; a cache with content does not.
  view.live = model;
  const std::uint64_t bytes = measured->second.bytes;
  if (model) {
    view.status = "Downloaded · " + settings_dialog::size_words(bytes);
  } else if (key == "cache-analysis") {
    view.status = settings_dialog::size_words(bytes) + " used";
  } else {
    view.status = settings_view::graphic_cache_words(bytes);
  }
  return view;
}

// The first test that fits the key returns, so the order matters where tests could overlap. The
// key is compared as text: renaming a row in the settings table without changing it here sends the
// row to the empty control at the end.
ui::AnyElement settings_control(Editor& e, const settings_dialog::Row& row, ui::Window& window, Cx& cx) {
  const Weak weak = cx.weak_entity();
  const std::string_view key = row.key;
  if (key == "support-folder") return ui::AnyElement(support_folder(e));
  if (key == "engine-settings") return ui::AnyElement(engine_settings(e));
  if (key == "menu-bar") return ui::AnyElement(menu_bar(e, weak));
  if (key == "show-in-screenshots") return ui::AnyElement(show_in_screenshots(e, weak));
  if (key == "library-folder") return ui::AnyElement(library_folder(e, weak));
  if (key == "shared-library") return ui::AnyElement(shared_library(e, weak));
  if (key == "script-vault") return ui::AnyElement(script_vault(e, weak));
  if (key == "camera-hub") return ui::AnyElement(camera_hub(e));
  if (key == "watch-folders") return ui::AnyElement(watch_folders(e, weak));
  if (key == "cache-analysis" || key == "cache-graphic" || key == "model-speech" || key == "model-matte") {
    return ui::AnyElement(cache_control(e, key, weak));
  }
  if (key == "graphics-renderer") return ui::AnyElement(renderer_control(e, weak));
  // Calls one of the library view's panel methods, given as a member pointer, inside with_library,
  // which supplies the view and its host. It captures by reference and is used only during this
  // call.
  const auto panel = [&](ui::AnyElement (library_view::LibraryView::*made)(ui::Window&, library_view::LibraryHost&)) {
    return with_library(e, cx, [&](library_view::LibraryView& view, library_view::LibraryHost& host) {
      return (view.*made)(window, host);
    });
  };
  if (key == "fal-key") return panel(&library_view::LibraryView::fal_key_panel);
  if (key == "pixabay-key") return panel(&library_view::LibraryView::key_panel);
  if (key == "auphonic-key") return panel(&library_view::LibraryView::auphonic_key_panel);
  // Takes every key that begins with "cc-", so a new row with that prefix goes to agent_access
  // without a change here.
  if (key.starts_with("cc-") || key == "ag-grants") {
    AgentAccessHostOf host(e, cx);
    return e.agent_access.control(key, host);
  }
  // From here on each builder gets the key in turn and returns an empty result if it is not its
  // own, which passes the key to the next.
  if (auto control = agent_controllers_control(e, key, window, cx)) return std::move(*control);
  if (auto control = recording_control(e, key, window, cx)) return std::move(*control);
  if (auto control = prompter_control(e, key, window, cx)) return std::move(*control);
  if (auto control = editing_export_control(e, key, window, cx)) return std::move(*control);
  if (auto control = account_about_control(e, key, window, cx)) return std::move(*control);
  if (auto control = feedback_control(e, key, window, cx)) return std::move(*control);
  // A key that nobody claims gets an empty frame, so the row still shows its title and
  // description.
  return ui::AnyElement(frame());
}

}  // namespace corvelin::app::editor
