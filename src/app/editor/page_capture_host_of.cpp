/*
 * Answers the page capture view's questions from the editor this host was made with. Calls that
 * depend on a project look up the open one afresh, so nothing is kept between them. With none open
 * there is no opening, the playhead reads 0, the engine is null and a message is dropped. Consent
 * is read from the editor's settings and saved as soon as it is given.
 */
#include "app/editor/page_capture_host_of.h"

#include <utility>

#include "app/editor/open_project.h"
#include "ui/core/app.h"
#include "ui/core/context.h"

namespace corvelin::app::editor {

std::shared_ptr<drive::NamedMarks> PageCaptureHostOf::marks() { return editor_.marks; }

bool PageCaptureHostOf::pages_allowed() { return editor_.settings.pageCaptureAllowed == true; }

void PageCaptureHostOf::allow_pages() {
  editor_.settings.pageCaptureAllowed = true;
  editor_.save_settings();
}

ui::AnyElement PageCaptureHostOf::privacy_link(std::string id) { return editor_.privacy_link(std::move(id), cx_); }

std::optional<std::uint64_t> PageCaptureHostOf::opening() {
  const OpenProject* open = editor_.state.open_project();
  return open ? std::optional(open->opening) : std::nullopt;
}

double PageCaptureHostOf::playhead() {
  const OpenProject* open = editor_.state.open_project();
  return open ? open->timeline.playhead : 0;
}

std::shared_ptr<EngineService> PageCaptureHostOf::engine() {
  OpenProject* open = editor_.state.open_project();
  // A project can be open without a host; that gives null too.
  return open && open->host ? open->host->service() : nullptr;
}

void PageCaptureHostOf::say(std::string text) {
  if (OpenProject* open = editor_.state.open_project())
    open->timeline.say(std::move(text), cx_.app().dispatcher().now());
}

void PageCaptureHostOf::follow_twin() { (void)editor_.follow_twin(cx_); }

void Editor::open_page_capture(ui::Context<Editor>& cx) {
  PageCaptureHostOf host(*this, cx);
  page_capture.open(host);
}

}  // namespace corvelin::app::editor
