#pragma once
// The "From a page" sheet as a view of its own: what it keeps (the open sheet and the summary of the last
// capture, `ui`) and what it does, reaching the rest of the window only through its host
// (page_capture_host.h). The holder lays each card it draws over the window on the frame every sheet shares.

#include <optional>

#include "app/page_capture/page_capture_ui.h"
#include "ui/elements/styled_element.h"

namespace corvelin::app::page_capture_view {

class PageCaptureHost;

class PageCaptureView {
 public:
  create::PageCaptureUi ui;

  // A fresh sheet while a project is open, asking first unless page loading was allowed.
  void open(PageCaptureHost& host);
  // The consent given: saved in the settings, and the open sheet goes on to its fields.
  void allow_loading(PageCaptureHost& host);
  // The consent card while the sheet asks, else the fields sheet; none while no sheet is open.
  std::optional<ui::Div> consent_card(PageCaptureHost& host);
  std::optional<ui::Div> fields_sheet(PageCaptureHost& host);
  // Capture (page_capture_commit.cpp): the typed texts read and checked, then the capture run in the
  // background; nothing while the sheet asks or a capture of it runs.
  void commit(PageCaptureHost& host);
};

}  // namespace corvelin::app::page_capture_view
