// Capture: the sheet's texts are read from their inputs, checked into the engine's request and run as the
// person's edit on the background executor; the answer comes back to whichever sheet is open by then (a
// cancelled sheet's capture still lands in the project).

#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "api/ops/graphics/page_capture_op.h"
#include "api/service/call_context.h"
#include "api/service/engine_service.h"
#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "app/page_capture/page_capture_ui.h"
#include "core/review/edit_author.h"
#include "ui/core/app.h"
#include "ui/core/context.h"
#include "ui/text_input/text_field.h"

namespace corvelin::app::editor {
namespace {

using Weak = ui::WeakEntity<Editor>;
using CaptureAnswer = Result<PageCaptureResult, ServiceError>;

void read_input(const std::shared_ptr<ui::TextField>& input, std::string& into) {
  if (input) into = input->buffer.text();
}

void apply_capture(Editor& e, CaptureAnswer answer, std::uint64_t opening, ui::Context<Editor>& cx) {
  if (!answer) {
    const std::string& message = answer.error().message;
    std::fputs(create::refused_line(message).c_str(), stderr);
    e.page_capture.last = "refused";
    if (e.page_capture.sheet) {
      e.page_capture.sheet->busy = false;
      e.page_capture.sheet->error = message;
    }
    cx.notify();
    return;
  }
  std::fputs(create::captured_line(*answer).c_str(), stderr);
  e.page_capture.sheet.reset();
  e.page_capture.last = create::captured_summary(*answer);
  OpenProject* open = e.state.open_project();
  if (open && open->opening == opening)
    open->timeline.say(create::captured_message(*answer), cx.app().dispatcher().now());
  (void)e.follow_twin(cx);
  cx.notify();
}

ui::Task<void> capture_in_background(Weak weak, ui::App& app, std::shared_ptr<EngineService> service,
                                     PageCaptureRequest request, std::uint64_t opening) {
  // Named before it is awaited: GCC 12 destroys a capturing lambda made inside the await twice.
  auto job = app.background().spawn([service = std::move(service), request = std::move(request)] {
    return PageCaptureRequest::run(request, *service, CallContext{std::string(edit_author::user), nullptr});
  });
  CaptureAnswer answer = co_await std::move(job);
  (void)weak.update([&](Editor& e, ui::Context<Editor>& cx) { apply_capture(e, std::move(answer), opening, cx); });
}

}  // namespace

void Editor::commit_page_capture(ui::Context<Editor>& cx) {
  if (!page_capture.sheet || page_capture.sheet->busy || page_capture.sheet->asking) return;
  create::PageSheet& sheet = *page_capture.sheet;
  read_input(sheet.url_input, sheet.fields.url);
  read_input(sheet.quote_input, sheet.fields.quote);
  read_input(sheet.width_input, sheet.fields.width);
  read_input(sheet.travel_input, sheet.fields.travel);
  read_input(sheet.hold_input, sheet.fields.hold);
  OpenProject* open = state.open_project();
  if (!open) {
    cx.notify();
    return;
  }
  auto request = capture_pages::request(sheet.fields, create::capture_position(open->timeline.playhead));
  if (!request) {
    sheet.error = std::move(request.error());
    cx.notify();
    return;
  }
  std::shared_ptr<EngineService> service = open->host ? open->host->service() : nullptr;
  if (!service) {
    cx.notify();
    return;
  }
  sheet.busy = true;
  sheet.error.reset();
  open->timeline.say(
      sheet.fields.scroll ? "Loading the page and scrolling it to the quote\u2026" : "Loading the page\u2026",
      cx.app().dispatcher().now());
  cx.spawn([service = std::move(service), request = std::move(*request), opening = open->opening](
               Weak weak, ui::App& app) mutable {
      return capture_in_background(std::move(weak), app, std::move(service), std::move(request), opening);
    }).detach();
  cx.notify();
}

}  // namespace corvelin::app::editor
