// Capture: the sheet's texts are read from their inputs, checked into the engine's request and run as the
// person's edit on the background executor; the answer comes back to whichever sheet is open by then (a
// cancelled sheet's capture still lands in the project).

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "api/ops/graphics/page_capture_op.h"
#include "api/service/call_context.h"
#include "api/service/engine_service.h"
#include "app/controls/view_tasks.h"
#include "app/page_capture/page_capture_ui.h"
#include "app/page_capture_view/page_capture_host.h"
#include "app/page_capture_view/page_capture_view.h"
#include "core/review/edit_author.h"
#include "ui/text_input/text_field.h"

namespace corvelin::app::page_capture_view {
namespace {

using CaptureAnswer = Result<PageCaptureResult, ServiceError>;

// An input that was never made leaves the field's text as it was, so a sheet committed before its
// first drawing is checked with its stored texts.
void read_input(const std::shared_ptr<ui::TextField>& input, std::string& into) {
  if (input) into = input->buffer.text();
}

void apply_capture(PageCaptureView& v, CaptureAnswer answer, std::uint64_t opening, PageCaptureHost& host) {
  create::PageCaptureUi& ui = v.ui;
  if (!answer) {
    const std::string& message = answer.error().message;
    std::fputs(create::refused_line(message).c_str(), stderr);
    ui.last = "refused";
    // The sheet may have been closed while the capture ran. Clearing busy lets Capture be pressed
    // again.
    if (ui.sheet) {
      ui.sheet->busy = false;
      ui.sheet->error = message;
    }
    host.notify();
    return;
  }
  std::fputs(create::captured_line(*answer).c_str(), stderr);
  ui.sheet.reset();
  ui.last = create::captured_summary(*answer);
  // With no project open, opening() is empty and equals no number, so the message is dropped then
  // too.
  if (host.opening() == opening) host.say(create::captured_message(*answer));
  host.follow_twin();
  host.notify();
}

}  // namespace

void PageCaptureView::commit(PageCaptureHost& host) {
  if (!ui.sheet || ui.sheet->busy || ui.sheet->asking) return;
  create::PageSheet& sheet = *ui.sheet;
  // The texts are copied before the checks below, so the fields hold what was typed even when the
  // request is refused.
  read_input(sheet.url_input, sheet.fields.url);
  read_input(sheet.quote_input, sheet.fields.quote);
  read_input(sheet.width_input, sheet.fields.width);
  read_input(sheet.travel_input, sheet.fields.travel);
  read_input(sheet.hold_input, sheet.fields.hold);
  const std::optional<std::uint64_t> opening = host.opening();
  if (!opening) {
    host.notify();
    return;
  }
  auto request = capture_pages::request(sheet.fields, create::capture_position(host.playhead()));
  // Refused before busy is set, so the person can correct the text and press Capture again at
  // once.
  if (!request) {
    sheet.error = std::move(request.error());
    host.notify();
    return;
  }
  std::shared_ptr<EngineService> service = host.engine();
  if (!service) {
    host.notify();
    return;
  }
  // Set before the work starts: a second press then returns at the guard on top.
  sheet.busy = true;
  sheet.error.reset();
  host.say(sheet.fields.scroll ? "Loading the page and scrolling it to the quote\u2026" : "Loading the page\u2026");
  // The work owns its request and its share of the engine, and the answer gets the view handed to
  // it. Neither may hold `sheet`, which dangles once Cancel resets the optional.
  controls::start_in_background(
      host,
      [service = std::move(service), request = std::move(*request)] {
        return PageCaptureRequest::run(request, *service, CallContext{std::string(edit_author::user), nullptr});
      },
      [opening = *opening](PageCaptureView& v, CaptureAnswer answer, PageCaptureHost& h) {
        apply_capture(v, std::move(answer), opening, h);
      });
  host.notify();
}

}  // namespace corvelin::app::page_capture_view
