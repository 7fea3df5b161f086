/*
 * Drives the feedback form through its whole cycle against real files in scratch folders: typing,
 * preparing, failing or succeeding, and loading again as after a restart. No network is involved;
 * the tests call `finish` themselves with a made-up receipt or error. The checks follow the
 * submission id through these steps, because it decides whether a send is a repeat, whether the
 * file may be removed and which message survives. The last test covers the parsers for the system
 * facts that go with a message.
 */
#include "app/feedback/feedback_form.h"

#include <sys/stat.h>

#include <fstream>

#include <gtest/gtest.h>

#include "core/text/ascii_text.h"
#include "format/values/uuid.h"
#include "media/io/testing/scratch_folder_test_support.h"

namespace corvelin::app::feedback {
namespace {

namespace fs = std::filesystem;
using corvelin::testing_support::ScratchFolder;

// The fields follow the order of `SystemInfo`: version, build, system, chip words, arch. Fixed
// values keep the expectations independent of the machine running the tests.
const SystemInfo kInfo{"0.1.0", "40", "Debian GNU/Linux 12 (bookworm)", "AMD Ryzen 7", "x86_64"};

// Loads first, so a pending file already in the folder becomes the form's `pending`, and only then
// replaces both texts. An omitted e-mail is passed as an empty string, which clears a loaded one.
Form typed(const fs::path& folder, std::string message, std::string email = "") {
  Form form = Form::load(folder);
  form.edit(std::move(message), std::move(email));
  return form;
}

// A file that can't be opened reads as an empty string, so a comparison with expected text fails
// instead of crashing.
std::string file_text(const fs::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Nothing is prepared here, so no file appears in the folder and each case starts from an empty
// form.
TEST(FeedbackForm, WhatCanBeSent) {
  ScratchFolder folder("feedback-lengths");
  const std::string emoji = "\xF0\x9F\x98\x80";  // two UTF-16 units
  std::string emojis;
  // 2500 emojis of two units each make exactly 5000, the limit, although they take 10,000 bytes.
  // One more "a" makes 5001 and is refused, which shows that neither bytes nor code points are
  // counted.
  for (int i = 0; i < 2500; ++i) emojis += emoji;
  struct Case {
    std::string message;
    bool can;
  };
  const Case cases[] = {
      {"", false},
      {"   \n\t ", false},
      {"Hello", true},
      {std::string(5000, 'a'), true},
      {"  " + std::string(5000, 'a') + "  ", true},  // counted after trimming
      {std::string(5001, 'a'), false},
      {emojis, true},
      {emojis + "a", false},
  };
  for (const Case& c : cases) EXPECT_EQ(typed(folder.path(), c.message).can_submit(), c.can) << c.message.size();
}

// Follows one id through a failed send, a cosmetic edit and a restart, then checks that a real
// change of the text gives a new one.
TEST(FeedbackForm, AResendAfterAFailureIsTheSameSubmission) {
  ScratchFolder folder("feedback-resend");
  Form form = typed(folder.path(), "The timeline froze.", "Me@Example.com ");
  const auto first = form.prepare(kInfo);
  ASSERT_TRUE(first);
  ASSERT_TRUE(first->submissionId);
  EXPECT_EQ(first->submissionId->size(), 36u);
  EXPECT_EQ(format::Uuid::parse(*first->submissionId)->text().size(), 36u);
  EXPECT_EQ(*first->submissionId, ascii_lowered(*first->submissionId));
  // The typed address had capitals and a trailing space; the submission holds it trimmed and in
  // lower case, the form in which later edits are compared.
  EXPECT_EQ(first->email, "me@example.com");
  EXPECT_EQ(first->osVersion, kInfo.system);
  EXPECT_EQ(form.status.kind, Status::Kind::sending);
  EXPECT_FALSE(form.can_submit());
  EXPECT_EQ(form.status_line(), "Sending\u2026");
  // The file must already hold the submission when `prepare` returns, before any sending, so that
  // a crash during the send loses nothing.
  EXPECT_EQ(file_text(form.path), first->pretty() + "\n");
  struct stat facts {};
  ASSERT_EQ(::stat(form.path.c_str(), &facts), 0);
  // Masks off the file type bits that `st_mode` also carries, leaving the permissions.
  EXPECT_EQ(facts.st_mode & 0777, 0600u);

  // A failed outcome moves the form out of `sending`. The loop below can call `finish` again
  // without another `prepare`, since a failure only replaces the status.
  form.finish(*first, unexpected(SendError{"The feedback server took too long to answer."}));
  EXPECT_EQ(form.status_line(),
            "Not sent: The feedback server took too long to answer. It's kept here; press Send to try again.");
  // A server's own refusal may come without a full stop: the line's next sentence never runs on from it.
  for (const std::string refusal : {"Too many messages from you today", "Too many messages from you today.  "}) {
    form.finish(*first, unexpected(SendError{refusal}));
    EXPECT_EQ(form.status_line(),
              "Not sent: Too many messages from you today. It's kept here; press Send to try again.");
  }
  EXPECT_TRUE(fs::exists(form.path));

  // The letter case of the e-mail and white space at the end change nothing: the same id goes again.
  form.edit("The timeline froze.  ", "me@EXAMPLE.com");
  // The edit drops the failure but not `pending`, so the status line changes to the "Not sent yet"
  // wording.
  EXPECT_EQ(form.status.kind, Status::Kind::idle);
  EXPECT_EQ(form.status_line(), "Not sent yet: it's kept here. Press Send to try again.");
  const auto again = form.prepare(kInfo);
  ASSERT_TRUE(again);
  // Compares the whole submission, not only the id: the stored one is reused as it was.
  EXPECT_EQ(*again, *first);

  // After a restart the kept message comes back, and sending it still sends the same id.
  Form restarted = Form::load(folder.path());
  EXPECT_EQ(restarted.message, "The timeline froze.");
  EXPECT_EQ(restarted.email, "me@example.com");
  // The 19 is the length of "The timeline froze.", the trimmed text from the file and not the one
  // with trailing spaces typed before.
  EXPECT_EQ(restarted.describe(), fmt::format("feedback idle pending {} chars 19", *first->submissionId));
  EXPECT_EQ(restarted.prepare(kInfo)->submissionId, first->submissionId);

  // A changed message is a new submission that replaces the kept one.
  restarted.edit("Something else.", std::nullopt);
  // The `prepare` above left this form sending, and `edit` keeps that state. Without this reset
  // `can_submit` would refuse and `changed` would be empty.
  restarted.status = Status{};
  const auto changed = restarted.prepare(kInfo);
  ASSERT_TRUE(changed);
  EXPECT_NE(changed->submissionId, first->submissionId);
  // Loads from disk to show that the file, and not just the form in memory, now holds the new
  // submission.
  EXPECT_EQ(Form::load(folder.path()).pending, changed);
}

// Success clears the file, `pending` and the message, but only where they still belong to the
// submission that was sent.
TEST(FeedbackForm, AStoredSendForgetsTheMessage) {
  ScratchFolder folder("feedback-stored");
  Form form = typed(folder.path(), " Thanks for the app. ", "");
  const auto sent = form.prepare(kInfo);
  ASSERT_TRUE(sent);
  // An empty e-mail is left out of the submission instead of being sent as an empty string.
  EXPECT_EQ(sent->email, std::nullopt);
  form.edit(std::nullopt, "later@example.com");  // typing during the send keeps it sending
  EXPECT_EQ(form.status.kind, Status::Kind::sending);
  form.finish(*sent, Receipt{"fb-7", sent->submissionId, std::string("stored")});
  EXPECT_FALSE(fs::exists(form.path));
  EXPECT_EQ(form.pending, std::nullopt);
  // The box still held " Thanks for the app. " with its spaces; it is cleared because the
  // comparison trims it first.
  EXPECT_EQ(form.message, "");
  EXPECT_EQ(form.email, "later@example.com");
  EXPECT_EQ(form.status_line(), "Thanks. It's in, and I read all of it.");
  EXPECT_EQ(form.describe(), "feedback received:fb-7 pending - chars 0");
  form.edit("n\xC3\xA9w", std::nullopt);
  EXPECT_EQ(form.status_line(), std::nullopt);
  // The "é" takes two bytes, so the text is four bytes long but three characters.
  EXPECT_EQ(form.describe(), "feedback idle pending - chars 3");

  // A file that another message replaced meanwhile is left for that message.
  Form other = typed(folder.path(), "First.");
  const auto one = other.prepare(kInfo);
  // Loads the pending "First.", but the different text makes `prepare` create a new id and
  // overwrite the file. `other` still remembers the old id.
  Form newer = typed(folder.path(), "Second.");
  ASSERT_TRUE(newer.prepare(kInfo));
  // The id in the file is now that of "Second.", so this success must not remove it.
  other.finish(*one, Receipt{"fb-8", one->submissionId, std::nullopt});
  EXPECT_EQ(Form::load(folder.path()).message, "Second.");
}

// When the submission can't be written, `prepare` hands out nothing to send and reports the reason
// in the status.
TEST(FeedbackForm, AMessageThatCannotBeKeptIsNotSent) {
  ScratchFolder folder("feedback-unwritable");
  Form form = typed(folder.path(), "Keep me.");
  const auto kept = form.prepare(kInfo);
  ASSERT_TRUE(kept);
  // Ends the first send so that the form may prepare again; being a failure, it keeps `pending`.
  form.finish(*kept, unexpected(SendError{"Transfer(\"down\")"}));
  // A folder where the pending file goes: nothing can be written there, whoever runs this.
  fs::remove(form.path);
  // The child makes the folder non-empty, so a file can't be renamed over it. File permissions
  // would not do, since root ignores them.
  fs::create_directories(form.path / "blocker");
  form.edit("Keep me too.", std::nullopt);
  EXPECT_EQ(form.prepare(kInfo), std::nullopt);
  EXPECT_EQ(form.status.kind, Status::Kind::failed);
  EXPECT_TRUE(form.status.message.starts_with("Couldn't keep the message to send: ")) << form.status.message;
  EXPECT_EQ(form.pending, kept);  // the earlier one stays
}

TEST(FeedbackForm, PendingFilesThatDoNotCount) {
  // Ends in a comma so that each case can append its own id field.
  const std::string valid = R"({"appVersion":"0.1.0","arch":"x86_64","build":"40","message":"Hi","osVersion":"Linux",)";
  struct Case {
    std::string text;
    bool counts;
  };
  // The first case shows that an upper-case id and an unknown key are both accepted. The one with
  // only an id and a message shows that the other fields are required.
  const Case cases[] = {
      {valid + R"("submissionId":"3F6B1C2E-8D4A-4F1E-9B7C-2A5D6E7F8091","deviceId":"d-1"})", true},
      {valid + R"("submissionId":"3f6b1c2e-8d4a-4f1e-9b7c-2a5d6e7f8091"})", true},
      {valid.substr(0, valid.size() - 1) + "}", false},  // no id
      {valid + R"("submissionId":"not-a-uuid"})", false},
      {valid + R"("submissionId":""})", false},
      {valid + R"("submissionId":7})", false},
      {R"({"submissionId":"3f6b1c2e-8d4a-4f1e-9b7c-2a5d6e7f8091","message":"Hi"})", false},
      {"garbage", false},
      {"", false},
      {"[]", false},
  };
  for (const Case& c : cases) EXPECT_EQ(Form::read_pending(c.text).has_value(), c.counts) << c.text;

  ScratchFolder folder("feedback-pending");
  std::ofstream(folder.path() / kPendingFile) << "garbage";
  const Form form = Form::load(folder.path());
  EXPECT_EQ(form.message, "");
  EXPECT_EQ(form.pending, std::nullopt);
  EXPECT_TRUE(fs::exists(folder.path() / kPendingFile));  // left for the next send to overwrite
  // A folder under the pending file's name can't be read as a file, and loading must treat that as
  // nothing pending.
  fs::create_directories(folder.path() / "folder" / kPendingFile);
  EXPECT_EQ(Form::load(folder.path() / "folder").pending, std::nullopt);
}

TEST(FeedbackSystemInfo, ReadsTheSystemFiles) {
  EXPECT_EQ(SystemInfo::pretty_name("NAME=\"Debian\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n"),
            "Debian GNU/Linux 12 (bookworm)");
  // An unquoted value counts too, and the carriage return of a Windows line ending is not part of
  // it.
  EXPECT_EQ(SystemInfo::pretty_name("PRETTY_NAME=Arch\r\n"), "Arch");
  EXPECT_EQ(SystemInfo::pretty_name("NAME=x\n"), "");
  // A processor list repeats the name for each core; the first one is taken.
  EXPECT_EQ(SystemInfo::model_name("processor\t: 0\nmodel name\t: AMD Ryzen 7 5800X\nmodel name\t: other\n"),
            "AMD Ryzen 7 5800X");
  EXPECT_EQ(SystemInfo::model_name("processor : 0\n"), "");
  const SystemInfo here = SystemInfo::here();
  // These hold on any machine where `uname` works, because `here` replaces a missing system name
  // or chip name with a fallback.
  EXPECT_FALSE(here.system.empty());
  EXPECT_FALSE(here.arch.empty());
  EXPECT_FALSE(here.chip_words.empty());
  EXPECT_EQ(kInfo.summary(), "Nimbrello 0.1.0 (40)\nDebian GNU/Linux 12 (bookworm)\nAMD Ryzen 7");
}

}  // namespace
}  // namespace corvelin::app::feedback
