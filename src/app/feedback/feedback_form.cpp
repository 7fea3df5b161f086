/*
 * Carries one feedback message from typing to a confirmed send, with a file on disk as its backup.
 * `load` restores what an earlier run left, `edit` changes the texts, `prepare` writes the
 * submission before handing it out, and `finish` takes the outcome of the send. The submission id
 * ties these steps together: unchanged texts go out again under the same id, and `finish` clears
 * only what carries the id that was sent. While the status is `sending`, `can_submit` refuses, so
 * a second `prepare` yields nothing until `finish` has run.
 */
#include "app/feedback/feedback_form.h"

#include <system_error>

#include <fmt/format.h>

#include "core/files/atomic_write.h"
#include "core/files/read_whole_file.h"
#include "core/json/utf8.h"
#include "core/text/ascii_text.h"
#include "core/text/unicode_text.h"
#include "format/values/uuid.h"

namespace corvelin::app::feedback {

namespace fs = std::filesystem;

namespace {

// A submission is a few kilobytes; a larger pending file is nobody's message.
constexpr std::size_t kPendingLimit = 1u << 20;
// The pending file carries the person's message and e-mail: only they may read it.
constexpr mode_t kPendingMode = 0600;

std::string trimmed(std::string_view text) { return std::string(trim_whitespace_and_newlines(text)); }

// A failure's message as the first sentence of the status line: a server's own text or a file error's may
// come without a full stop, and the line's next sentence must not run on from it.
std::string as_sentence(std::string_view message) {
  std::string text = trimmed(message);
  // Empty text stays empty instead of becoming a lone full stop. "Too many messages  " becomes
  // "Too many messages.", while "Wait!" is kept as it is.
  if (!text.empty() && !text.ends_with('.') && !text.ends_with('!') && !text.ends_with('?') &&
      !text.ends_with("\u2026"))
    text += '.';
  return text;
}

std::optional<Submission> pending_in(const fs::path& path) {
  // Asking for one byte past the limit tells a file of exactly the limit, which is accepted, from
  // a longer one, which would otherwise look complete after being cut.
  auto text = read_file_up_to(path, kPendingLimit + 1);
  if (!text || text->size() > kPendingLimit) return std::nullopt;
  return Form::read_pending(*text);
}

}  // namespace

std::size_t utf16_units(std::string_view text) {
  std::size_t units = 0;
  // `decode_next` moves `i` forward itself, so the loop has no step of its own. An "a" followed by
  // U+1F600 counts 1 + 2 = 3.
  for (std::size_t i = 0; i < text.size();) units += utf8::decode_next(text, i) > 0xFFFF ? 2 : 1;
  return units;
}

std::optional<Submission> Form::read_pending(std::string_view text) {
  std::optional<Submission> read = Submission::read(text);
  // The id is only checked here, not rewritten: one in upper case is accepted and kept in that
  // case.
  if (!read || !read->submissionId || !format::Uuid::parse(*read->submissionId)) return std::nullopt;
  return read;
}

Form Form::load(const fs::path& support_folder) {
  Form form;
  form.path = support_folder / kPendingFile;
  form.pending = pending_in(form.path);
  // Without a usable pending file the texts stay empty and the status idle; the file itself is
  // left untouched.
  if (form.pending) {
    form.message = form.pending->message;
    form.email = form.pending->email.value_or("");
  }
  return form;
}

void Form::edit(std::optional<std::string> new_message, std::optional<std::string> new_email) {
  if (new_message) message = std::move(*new_message);
  if (new_email) email = std::move(*new_email);
  // A running send keeps its status, because resetting it to idle would let `can_submit` allow a
  // second send alongside the first.
  if (status.kind != Status::Kind::sending) status = Status{};
}

bool Form::can_submit() const {
  const std::string text = trimmed(message);
  // The limit applies to the trimmed text, the same text that `prepare` sends, so surrounding
  // white space never costs length.
  return !text.empty() && status.kind != Status::Kind::sending && utf16_units(text) <= kMostUnits;
}

std::optional<std::string> Form::status_line() const {
  switch (status.kind) {
    case Status::Kind::idle:
      // Idle with a pending submission means it was loaded from disk or the texts were edited
      // after a failed send.
      if (!pending) return std::nullopt;
      return "Not sent yet: it's kept here. Press Send to try again.";
    case Status::Kind::sending: return "Sending\u2026";
    case Status::Kind::sent: return "Thanks. It's in, and I read all of it.";
    case Status::Kind::failed:
      return fmt::format("Not sent: {} It's kept here; press Send to try again.", as_sentence(status.message));
  }
  return std::nullopt;
}

std::optional<Submission> Form::prepare(const SystemInfo& info) {
  if (!can_submit()) return std::nullopt;
  const std::string text = trimmed(message);
  const std::string address = ascii_lowered(trimmed(email));
  Submission submission;
  // Compares the normalized texts, with a missing e-mail equal to an empty one. On a match the
  // stored submission is reused whole, including its id and the system facts recorded then; `info`
  // is not consulted.
  if (pending && pending->message == text && pending->email.value_or("") == address) {
    submission = *pending;
  } else {
    submission = Submission{ascii_lowered(format::Uuid::new_v4().text()),
                            text,
                            address.empty() ? std::nullopt : std::optional<std::string>(address),
                            info.app_version,
                            info.build,
                            info.system,
                            info.arch,
                            std::nullopt};
  }
  std::error_code ignored;
  // The error can be dropped because a folder that is still missing makes the write below fail,
  // and that failure is reported.
  fs::create_directories(path.parent_path(), ignored);
  if (auto written = write_atomically(submission.pretty() + "\n", path, kPendingMode); !written) {
    status = Status::failed(fmt::format("Couldn't keep the message to send: {}", written.error().message()));
    return std::nullopt;
  }
  // Set only after the write succeeded, so a failed write leaves the earlier pending submission in
  // place.
  pending = submission;
  status = Status{Status::Kind::sending, std::nullopt, {}};
  return submission;
}

void Form::finish(const Submission& sent, const Result<Receipt, SendError>& result) {
  // On failure the file, `pending` and the typed texts all stay, which is what lets the next
  // `prepare` resend the same id.
  if (!result) {
    status = Status::failed(result.error().message);
    return;
  }
  // The file is read again rather than trusting this copy: it is what a restart would resend.
  if (std::optional<Submission> kept = Submission::read(read_file_up_to(path, kPendingLimit).value_or(""));
      kept && kept->submissionId == sent.submissionId) {
    std::error_code ignored;
    fs::remove(path, ignored);
  }
  if (pending && pending->submissionId == sent.submissionId) pending.reset();
  // Text typed during the send differs from what was sent and is kept. Both sides are trimmed,
  // since `sent.message` was trimmed in `prepare`. The e-mail stays for the next message.
  if (trimmed(message) == sent.message) message.clear();
  status = Status::sent(*result);
}

std::string Form::describe() const {
  std::string word;
  switch (status.kind) {
    case Status::Kind::idle: word = "idle"; break;
    case Status::Kind::sending: word = "sending"; break;
    case Status::Kind::failed: word = "failed"; break;
    case Status::Kind::sent: word = fmt::format("received:{}", status.receipt ? status.receipt->id : ""); break;
  }
  // Counts code points of the untrimmed message, unlike the UTF-16 units that `can_submit` limits:
  // one emoji is 1 here and 2 there.
  return fmt::format("feedback {} pending {} chars {}", word,
                     pending && pending->submissionId ? *pending->submissionId : "-", utf8::code_point_count(message));
}

}  // namespace corvelin::app::feedback
