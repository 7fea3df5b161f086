#pragma once
// The editor's side of the Library's host: made from the editor and its context for one update, it answers
// what the Library asks of the rest of the editor.

#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "app/editor/editor.h"
#include "app/editor/view_host_of.h"
#include "app/library_ui/library_host.h"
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
  Settings& settings() override { return editor_.settings; }
  void save_settings() override { editor_.save_settings(); }
  std::filesystem::path library_folder() override {
    return editor_.library_override ? *editor_.library_override : editor_.settings.library();
  }
  void focus_main_view(ui::Window& window) override { editor_.focus.focus(window); }
  void pick_item(const std::string& id) override { editor_.pick_item(id, cx_); }
  void land_item(const library_tabs::Item& item, const library_tabs::place::DropSpot& spot) override {
    editor_.land_item(item, spot, cx_);
  }
  void follow_twin() override { (void)editor_.follow_twin(cx_); }
};

// Runs f(view, host) with the Library's host made for this update of the editor.
template <class F>
decltype(auto) with_library(Editor& e, ui::Context<Editor>& cx, F&& f) {
  LibraryHostOf host(e, cx);
  return std::forward<F>(f)(e.library_view, host);
}

// The Library's shared asset library for the editor's other rooms: none until it has opened.
inline std::shared_ptr<AssetLibrary> online_library(Editor& e, ui::Context<Editor>& cx) {
  return with_library(e, cx, [](library_view::LibraryView& view, library_view::LibraryHost& host) {
    return view.online_library(host);
  });
}

}  // namespace corvelin::app::editor
