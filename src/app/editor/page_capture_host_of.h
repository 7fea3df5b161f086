#pragma once
// The editor's side of the "From a page" sheet's host: made from the editor and its context for one update,
// it hands the sheet the named marks, the settings' consent, the Privacy settings button and what a capture
// needs of the open project. The overlays lay the sheet's cards on the frame every sheet shares.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/editor/view_host_of.h"
#include "app/page_capture_view/page_capture_host.h"
#include "app/page_capture_view/page_capture_view.h"

namespace corvelin::app::editor {

class PageCaptureHostOf final : public EditorViewHost<PageCaptureHostOf, page_capture_view::PageCaptureHost,
                                                      page_capture_view::PageCaptureView, &Editor::page_capture> {
 public:
  using EditorViewHost::EditorViewHost;

  std::shared_ptr<drive::NamedMarks> marks() override;
  bool pages_allowed() override;
  void allow_pages() override;
  ui::AnyElement privacy_link(std::string id) override;
  std::optional<std::uint64_t> opening() override;
  double playhead() override;
  std::shared_ptr<EngineService> engine() override;
  void say(std::string text) override;
  void follow_twin() override;
};

}  // namespace corvelin::app::editor
