#pragma once
// The editor's side of the Library's host: made from the editor and its context for one update, it answers
// what the Library asks of the rest of the editor.

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/editor/editor.h"
#include "app/editor/path_prompt_of.h"
#include "app/editor/view_host_of.h"
#include "app/library_view/library_host.h"
#include "core/commands/edit_batch.h"
#include "ui/platform/shell.h"

namespace corvelin::app::editor {

class LibraryHostOf final : public EditorViewHost<LibraryHostOf, library_view::LibraryHost, library_view::LibraryView,
                                                  &Editor::library_view> {
 public:
  using EditorViewHost::EditorViewHost;
  OpenProject* open_project() override { return editor_.state.open_project(); }
  std::shared_ptr<controls::NamedMarks> marks() override { return editor_.marks; }
  void apply_edit(EditBatch batch) override { editor_.apply_edit(std::move(batch), cx_); }
  bool graphics_mode() override { return editor_.mode == Mode::graphics; }
  Settings& settings() override { return editor_.settings; }
  void save_settings() override { editor_.save_settings(); }
  ui::AnyElement script_words(ui::Window& window) override { return editor_.script_tab(window, cx_); }
  // With the rooms' widths and the kit editor's host (main_view/library_host_rooms.cpp).
  float shell_width(std::chrono::steady_clock::time_point now, bool reduced) override;
  ui::AnyElement brands_body() override;
  ui::AnyElement brands_header_actions() override;
  void open_page_capture() override { editor_.open_page_capture(cx_); }
  // The inspector's own preview (main_view/library_host_rooms.cpp).
  ui::AnyElement caption_preview(std::string_view preset) override;
  std::shared_ptr<const inspector::Panel> inspector_read() override { return editor_.inspector_read(); }
  ui::Bounds lanes_surface() override { return *editor_.timeline_panel_state.surface; }
  void apply_creating(EditBatch batch) override { editor_.apply_creating(std::move(batch), cx_); }
  void follow_twin() override { (void)editor_.follow_twin(cx_); }
  void import_kits(std::vector<std::filesystem::path> paths) override;
  std::shared_ptr<ui::PathPrompt> path_prompt() override { return editor::path_prompt(editor_, cx_.app()); }
  ui::WindowHandle main_window() override { return editor_.window; }
  Result<void, std::string> open_url(const std::string& url) override {
    return editor_.surroundings.open_url ? editor_.surroundings.open_url(url) : ui::open_url(url);
  }
  // With the account's browser opener (account_tasks.cpp), as the editor's other links.
  void open_in_browser(const std::string& url) override;
  ui::AnyElement privacy_link(std::string id) override { return editor_.privacy_link(std::move(id), cx_); }
  std::optional<ui::AnyElement> privacy_off_note(online::Online service, std::string id) override {
    return editor_.privacy_off_note(service, std::move(id), cx_);
  }
  const std::vector<library::LibraryEntry>& library_entries() override { return editor_.entries; }
  void refresh_library() override { editor_.refresh_library(); }
  void open_package(const std::filesystem::path& package) override { editor_.open_package(package, cx_); }
  void close_project() override;
  std::filesystem::path library_folder() override {
    return editor_.library_override ? *editor_.library_override : editor_.settings.library();
  }
  void focus_main_view(ui::Window& window) override { editor_.focus.focus(window); }
};

// Runs f(view, host) with the Library's host made for this update of the editor.
template <class F>
decltype(auto) with_library(Editor& e, ui::Context<Editor>& cx, F&& f) {
  LibraryHostOf host(e, cx);
  return std::forward<F>(f)(e.library_view, host);
}

// A click on the rail's button of `tab`, as the tab shortcuts and the kit editor's way to Brands make it.
inline void rail_click(Editor& e, library_tabs::Tab tab, ui::Context<Editor>& cx) {
  with_library(e, cx,
               [&](library_view::LibraryView& view, library_view::LibraryHost& host) { view.rail_click(tab, host); });
}

// The Library's shared asset library for the editor's other rooms: none until it has opened.
inline std::shared_ptr<AssetLibrary> online_library(Editor& e, ui::Context<Editor>& cx) {
  return with_library(e, cx, [](library_view::LibraryView& view, library_view::LibraryHost& host) {
    return view.online_library(host);
  });
}

}  // namespace corvelin::app::editor
