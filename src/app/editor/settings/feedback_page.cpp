// The feedback page's form and its Send: the message is kept on disk first, then sent on a background task
// with its own copies of the submission and the address; the answer comes back to the editor, if it is
// still there, on the main thread.

#include "app/editor/settings/feedback_page.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "app/controls/buttons.h"
#include "app/controls/grooves.h"
#include "app/controls/look.h"
#include "app/controls/named_mark.h"
#include "app/editor/editor.h"
#include "app/editor/on_editor.h"
#include "app/editor/settings/settings_dialog.h"
#include "app/feedback/feedback_client.h"
#include "app/feedback/feedback_form.h"
#include "app/feedback/system_info.h"
#include "app/settings_view/settings_widgets.h"
#include "core/log/log.h"
#include "core/online/privacy_switches.h"
#include "ui/core/app.h"
#include "ui/core/context.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"
#include "ui/text_input/text_area.h"
#include "ui/text_input/text_input.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {

namespace {

using Cx = ui::Context<Editor>;

// Runs on the editor once the request is over, whether it worked or not. The log line is written
// first, then the form takes the result, then the visible field is brought in line with the form.
void feedback_sent(Editor& e, const feedback::Submission& submission,
                   const Result<feedback::Receipt, feedback::SendError>& result, Cx& cx) {
  if (result) {
    log::plain_line(fmt::format("corvelin-app: feedback: stored as {}", result->id));
  } else {
    log::plain_line(fmt::format("corvelin-app: feedback: not sent: {}", result.error().message));
  }
  feedback::Form& form = e.feedback_form();
  // This must come before the check below, which reads form.message as finish left it. A message
  // edited during the request is not empty then, so the field keeps the newer text.
  form.finish(submission, result);
  // The form dropped a message that still equals what was sent; the field follows it.
  if (result && form.message.empty() && e.settings_ui.feedback_message) {
    (void)e.settings_ui.feedback_message->input.update(
        [](ui::TextArea& input, ui::Context<ui::TextArea>&) { input.set_value(""); });
  }
  cx.notify();
}

// A coroutine that outlives the call that started it. The submission and the address are taken by
// value, so they live in its frame until the answer has been handled.
ui::Task<void> feedback_send_task(ui::WeakEntity<Editor> weak, ui::App& app, feedback::Submission submission,
                                  std::string base) {
  // The job gets its own copies, so the background thread reads nothing that belongs to the
  // editor. This coroutine keeps the submission as well, because finish compares the form with
  // what was sent.
  auto job = app.background().spawn([submission, base] { return feedback::submit(base, submission); });
  Result<feedback::Receipt, feedback::SendError> result = co_await std::move(job);
  // An editor that is gone drops the answer; the pending file keeps the message for the next run.
  (void)weak.update([&](Editor& e, Cx& cx) { feedback_sent(e, submission, result, cx); });
}

// A press inside a field's box goes no further than the box.
ui::Div feedback_field_box(std::string_view id, const std::shared_ptr<controls::NamedMarks>& marks) {
  return ui::div()
      .relative()
      .on_mouse_down(ui::MouseButton::left, [](const ui::MouseDownEvent&, ui::Window& w) { w.stop_propagation(); })
      .child(controls::named_mark(std::string(id), marks));
}

ui::Div feedback_send_row(Editor& e, Cx& cx) {
  // A copy of the form, so the button, the status line and the enabled state in this row all come
  // from the same moment.
  const feedback::Form form = e.feedback_form();
  const bool enabled = form.can_submit();
  ui::Div row = ui::div().flex().flex_row().justify_end().items_center().gap(8).min_w(0);
  // With the feedback switch off, the row offers a link to the privacy settings next to the
  // button. Whether Send is enabled is still decided by can_submit alone.
  if (!online::is_on(online::Online::feedback)) row.child(e.privacy_link("fb-privacy", cx));
  if (const std::optional<std::string> line = form.status_line()) {
    const bool failed = form.status.kind == feedback::Status::Kind::failed;
    row.child(ui::div()
                  .relative()
                  .max_w(360)
                  .text_size(11.5f)
                  .line_height(16)
                  .text_colour(ui::rgb(failed ? 0xD9A48F : 0x8A8A8A))
                  .child(ui::text(*line))
                  .child(controls::named_mark("fb-status", e.marks)));
  }
  const bool sending = form.status.kind == feedback::Status::Kind::sending;
  ui::Div button = controls::primary_button(ui::ElementId("fb-send"), sending ? "Sending\u2026" : "Send",
                                            enabled ? std::nullopt : std::optional(controls::ControlState::disabled))
                       .relative()
                       .h(28)
                       .padding_x(14)
                       .rounded(9)
                       .text_size(12)
                       .font_weight(600)
                       .justify_center()
                       .items_center();
  button.child(controls::named_mark("fb-send", e.marks));
  // The disabled look alone does not stop a click, so the handler is attached just when the form
  // can be submitted.
  if (enabled) {
    button.on_click(
        on_editor<ui::ClickEvent>(cx.weak_entity(), [](Editor& ed, ui::Window&, Cx& c) { ed.feedback_send(c); }));
  }
  return row.child(std::move(button));
}

// This computer's facts on one line, with Copy.
ui::Div feedback_system_row(Editor& e, Cx& cx) {
  // The summary keeps its line breaks for the clipboard; one_line is a second copy that is changed
  // for display.
  std::string summary = feedback::SystemInfo::here().summary();
  std::string one_line = summary;
  // The search goes on from the place just replaced. The inserted text has no line break in it, so
  // the loop moves forward and ends: "a\nb\nc" becomes "a · b · c".
  for (std::size_t at = one_line.find('\n'); at != std::string::npos; at = one_line.find('\n', at)) {
    one_line.replace(at, 1, " \u00B7 ");
  }
  // The button says Copied as long as the text last copied equals this summary, so copying
  // something else in the dialog turns it back to Copy.
  const bool copied = e.settings_ui.copied == summary;
  ui::Div copy = settings_view::small_button("fb-copy", copied ? "Copied" : "Copy");
  copy.on_click(on_editor<ui::ClickEvent>(
      cx.weak_entity(), [summary](Editor& ed, ui::Window&, Cx& c) { settings_copy(ed, summary, c); }));
  copy.child(controls::named_mark("fb-copy", e.marks));
  return ui::div()
      .flex()
      .flex_row()
      .justify_end()
      .items_center()
      .gap(8)
      .min_w(0)
      .child(ui::div()
                 .font_family("Sometype Mono")
                 .text_size(11)
                 .text_colour(ui::rgb(0xA1A1A1))
                 .child(ui::text(std::move(one_line))))
      .child(std::move(copy));
}

}  // namespace

// Has to run before feedback_control draws the page, since that function draws an empty box for a
// field that does not exist yet. Later calls find both fields in place and change nothing, so the
// typed text and the field's own state survive a redraw.
void feedback_fields(Editor& e, Cx& cx) {
  settings_view::SettingsUi& ui = e.settings_ui;
  const feedback::Form& form = e.feedback_form();
  if (!ui.feedback_message) {
    // The starting text comes from the form, which may have loaded a message kept from an earlier
    // run.
    const std::string text = form.message;
    ui::Entity<ui::TextArea> input = cx.app().new_entity<ui::TextArea>([&](ui::Context<ui::TextArea>&) {
      ui::TextArea view(text, 4, 10);
      view.set_placeholder("What happened, or what's missing?");
      return view;
    });
    // Typing passes the new message and an empty optional for the e-mail, so one field's change
    // does not carry a value for the other. The redraw lets Send and the status line follow the
    // text.
    ui::Subscription typed =
        cx.subscribe<ui::text_input::Change>(input, [](Editor& ed, const ui::text_input::Change& change, Cx& c) {
          ed.feedback_form().edit(change.text, std::nullopt);
          c.notify();
        });
    // The subscription is stored beside its field, so the two are kept and dropped together.
    ui.feedback_message.emplace(settings_view::AreaSlot{std::move(input), std::move(typed)});
  }
  // Checked apart from the message field, so either one can be made again without replacing the
  // other.
  if (!ui.feedback_email) {
    const std::string text = form.email;
    ui::Entity<ui::TextInput> input = cx.app().new_entity<ui::TextInput>([&](ui::Context<ui::TextInput>&) {
      ui::TextInput view(text);
      view.set_placeholder("you@example.com (optional)");
      return view;
    });
    ui::Subscription typed =
        cx.subscribe<ui::text_input::Change>(input, [](Editor& ed, const ui::text_input::Change& change, Cx& c) {
          ed.feedback_form().edit(std::nullopt, change.text);
          c.notify();
        });
    ui.feedback_email.emplace(settings_view::FieldSlot{std::move(input), std::move(typed)});
  }
}

// Draws the row for one key. The message box takes the width that is left, while the e-mail box is
// 300 wide. A field's view is rendered inside update because render needs that field's own context
// and not the editor's.
std::optional<ui::AnyElement> feedback_control(Editor& e, std::string_view key, ui::Window& window, Cx& cx) {
  settings_view::SettingsUi& ui = e.settings_ui;
  if (key == "fb-message") {
    ui::Div box = feedback_field_box(key, e.marks).flex_1().flex_basis(0).min_w(0);
    if (ui.feedback_message) {
      box.child(*ui.feedback_message->input.update([&](ui::TextArea& view, ui::Context<ui::TextArea>& ic) {
        return ui::AnyElement(
            controls::field_well(ui::div().padding_x(8).padding_y(6).text_size(12).child(view.render(window, ic))));
      }));
    }
    return ui::AnyElement(std::move(box));
  }
  if (key == "fb-email") {
    ui::Div box = feedback_field_box(key, e.marks).w(300);
    if (ui.feedback_email) {
      box.child(*ui.feedback_email->input.update([&](ui::TextInput& view, ui::Context<ui::TextInput>& ic) {
        return ui::AnyElement(
            controls::field_well(ui::div().padding_x(8).padding_y(4).text_size(12).child(view.render(window, ic))));
      }));
    }
    return ui::AnyElement(std::move(box));
  }
  if (key == "fb-send") return ui::AnyElement(feedback_send_row(e, cx));
  if (key == "fb-system") return ui::AnyElement(feedback_system_row(e, cx));
  return std::nullopt;
}

// The form is loaded from the support folder at first use and then kept in the dialog's state.
// Resetting settings_ui.feedback makes the next call load it again, and it also ends the life of
// any reference returned earlier.
feedback::Form& Editor::feedback_form() {
  if (!settings_ui.feedback) settings_ui.feedback = feedback::Form::load(support);
  return *settings_ui.feedback;
}

// Prepares the form, logs the send and starts the background request. The method returns before
// the answer is there; feedback_sent takes it later.
void Editor::feedback_send(Cx& cx) {
  const feedback::SystemInfo info = feedback::SystemInfo::here();
  std::optional<feedback::Submission> submission = feedback_form().prepare(info);
  // When prepare gives no submission, nothing is logged and no request is made; the page is just
  // redrawn.
  if (!submission) {
    cx.notify();
    return;
  }
  std::string base = feedback::standard_base();
  // Written before the moves below, which take the contents out of the submission and the address.
  // The id in this line lets a send be matched with its resend.
  log::plain_line(
      fmt::format("corvelin-app: feedback: sending {} to {}/feedback", submission->submissionId.value_or("-"), base));
  // The task is detached, so nothing has to hold it while the request runs. It gets a weak handle
  // and therefore does not keep the editor alive.
  cx.spawn([submission = std::move(*submission), base = std::move(base)](ui::WeakEntity<Editor> weak, ui::App& app) {
      return feedback_send_task(std::move(weak), app, submission, base);
    }).detach();
  cx.notify();
}

}  // namespace corvelin::app::editor
