#pragma once
// What the "From a page" sheet needs of the window around it: the named marks, the settings' one page-loading
// consent, the Privacy settings button, and of the open project only what a capture starts from and reports
// to. The editor implements it for one update at a time; the sheet keeps nothing of it but the reach back.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/controls/view_reach.h"
#include "app/drive/named_marks.h"
#include "ui/element_tree/element.h"

namespace corvelin {
class EngineService;
}

namespace corvelin::app::page_capture_view {

class PageCaptureView;

class PageCaptureHost : public controls::ViewHost<PageCaptureView, PageCaptureHost> {
 public:
  // Where every control records its bounds, so a driver script can aim at it by name.
  virtual std::shared_ptr<drive::NamedMarks> marks() = 0;
  // Whether the person allowed loading web pages once; allowing writes it to the settings file.
  virtual bool pages_allowed() = 0;
  virtual void allow_pages() = 0;
  // The button to the Privacy settings, which the consent card offers beside its choices.
  virtual ui::AnyElement privacy_link(std::string id) = 0;

  // Which opening of the project is open, none while none is: a capture's answer says its message only to
  // the project it was started in.
  virtual std::optional<std::uint64_t> opening() = 0;
  // The open project's playhead in seconds, where a capture is placed.
  virtual double playhead() = 0;
  // The open project's engine, which runs the capture; none while it has not started.
  virtual std::shared_ptr<EngineService> engine() = 0;
  // A line on the open project's timeline notice.
  virtual void say(std::string text) = 0;
  // The engine changed the project: the views read it again.
  virtual void follow_twin() = 0;

 protected:
  PageCaptureHost() = default;
};

using PageCaptureReach = controls::ViewReach<PageCaptureView, PageCaptureHost>;

}  // namespace corvelin::app::page_capture_view
