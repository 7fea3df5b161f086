/*
 * Exercises both kinds of path prompt through coroutines that store what they receive. The fake is
 * drained past the end of its queues. The real prompt is opened over a test window, where the
 * dialog is found as a child of the host widget and then accepted, rejected or destroyed along
 * with the window. Each test runs the dispatcher until it is parked before looking at the answers,
 * since the coroutine moves on from there.
 */
#include <QFileDialog>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "ui/desktop/path_prompt.h"
#include "ui/elements/styled_element.h"
#include "ui/testing/test_window.h"
#include "ui/window/qt_window.h"

namespace corvelin::ui {
namespace {

using Paths = std::vector<std::filesystem::path>;
using PathsAnswer = Result<ChosenPaths, std::string>;

TEST(PathPrompt, TheFakeAnswersFromItsQueuesThenAsIfCancelled) {
  TestApp t;
  FakePathPrompt prompt;
  // The second name holds the bytes FF FE, which are not valid UTF-8 and must come back unchanged.
  prompt.queue_paths(ChosenPaths(Paths{"/tmp/a.mov", "/tmp/\xFF\xFE.mov"}));
  prompt.queue_paths(unexpected(std::string("the portal went away")));
  prompt.queue_new_path(ChosenPath("/home/ada/Talk.mp4"));
  std::vector<PathsAnswer> answers;
  std::vector<Result<ChosenPath, std::string>> new_paths;
  const PathPromptOptions import{.files = true, .multiple = true, .prompt = "Import"};
  auto task = t.app->spawn([&](App&) -> Task<void> {
    // Three questions meet two queued answers, and below two meet one, so the last of each kind
    // comes back as cancelled.
    for (int i = 0; i < 3; ++i) {
      auto answer = co_await prompt.prompt_for_paths(nullptr, import);
      answers.push_back(std::move(answer));
    }
    for (int i = 0; i < 2; ++i) {
      auto answer = co_await prompt.prompt_for_new_path(nullptr, "/home/ada", "Talk.mp4");
      new_paths.push_back(std::move(answer));
    }
  });
  t.dispatcher->run_until_parked();

  ASSERT_EQ(answers.size(), 3u);
  EXPECT_EQ(answers[0], PathsAnswer(ChosenPaths(Paths{"/tmp/a.mov", "/tmp/\xFF\xFE.mov"})));
  EXPECT_EQ(answers[1], PathsAnswer(unexpected(std::string("the portal went away"))));
  EXPECT_EQ(answers[2], PathsAnswer(ChosenPaths()));
  ASSERT_EQ(new_paths.size(), 2u);
  EXPECT_EQ(new_paths[0], (Result<ChosenPath, std::string>(ChosenPath("/home/ada/Talk.mp4"))));
  EXPECT_EQ(new_paths[1], (Result<ChosenPath, std::string>(ChosenPath())));
  EXPECT_EQ(prompt.asked_paths().size(), 3u);
  EXPECT_EQ(prompt.asked_paths()[0], import);
  EXPECT_EQ(prompt.asked_new_paths()[1], (FakePathPrompt::NewPathAsked{"/home/ada", "Talk.mp4"}));
}

// The toolkit's own dialog, answered the way a person would, while the application goes on.
TEST(PathPrompt, TheDialogOpensOverItsWindowAndAnswersLater) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "corvelin-path-prompt";
  // Clears what an interrupted earlier run may have left, so the cases start from known contents.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder / "Talk.scrivala");
  // The temporary stream closes at the end of the statement, so the file exists before a dialog
  // looks for it.
  std::ofstream(folder / "take.mov") << "x";

  struct Case {
    const char* name;
    PathPromptOptions options;
    std::optional<std::filesystem::path> select;  // accepted with this selected; none: cancelled
    PathsAnswer expected;
  };
  // The package folder case is the one that allows files and folders together: its folder must be
  // returned as the choice and not be opened. An empty `prompt` skips the label check.
  const Case cases[] = {
      {"file", {.prompt = "Import"}, folder / "take.mov", ChosenPaths(Paths{folder / "take.mov"})},
      {"package folder",
       {.files = true, .directories = true, .prompt = "Open"},
       folder / "Talk.scrivala",
       ChosenPaths(Paths{folder / "Talk.scrivala"})},
      {"folder", {.files = false, .directories = true, .prompt = ""}, folder, ChosenPaths(Paths{folder})},
      {"cancelled", {.prompt = ""}, std::nullopt, ChosenPaths()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestWindow window([](Window&) { return AnyElement(div()); });
    DialogPathPrompt prompt(window.app());
    std::optional<PathsAnswer> answer;
    auto task = window.app().spawn(
        [&](App&) -> Task<void> { answer = co_await prompt.prompt_for_paths(window.window.get(), c.options); });
    // Runs the coroutine up to its wait on the open dialog; the missing answer below shows that
    // opening did not block.
    window.t.dispatcher->run_until_parked();
    auto* dialog = qt_host(*window).findChild<QFileDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_FALSE(answer.has_value());
    if (!c.options.prompt.empty()) {
      EXPECT_EQ(dialog->labelText(QFileDialog::Accept).toStdString(), c.options.prompt);
    }
    if (c.select) {
      dialog->selectFile(QString::fromStdString(c.select->native()));
      // `accept` is protected in `QFileDialog` but public in `QDialog`. The call is virtual, so
      // through the base pointer it still reaches the override in `ChooserDialog`.
      static_cast<QDialog*>(dialog)->accept();  // as the confirming button does
    } else {
      dialog->reject();
    }
    window.t.dispatcher->run_until_parked();
    // The cancelled case expects a successful result holding an empty optional, not an error.
    EXPECT_EQ(answer, c.expected);
  }
  std::filesystem::remove_all(folder);
}

TEST(PathPrompt, ADialogWhoseWindowGoesAnswersWithAnError) {
  TestWindow window([](Window&) { return AnyElement(div()); });
  DialogPathPrompt prompt(window.app());
  std::optional<Result<ChosenPath, std::string>> answer;
  auto task = window.app().spawn([&](App&) -> Task<void> {
    answer = co_await prompt.prompt_for_new_path(window.window.get(), "/tmp", "Talk.mp4");
  });
  window.t.dispatcher->run_until_parked();
  // Destroying the window takes its host widget and the child dialog with it, without the dialog
  // having finished.
  window.window.reset();
  window.t.dispatcher->run_until_parked();
  ASSERT_TRUE(answer.has_value());
  // The outer check says an answer arrived, this one that it is an error; a cancelled prompt would
  // hold a value here.
  EXPECT_FALSE(answer->has_value());
}

}  // namespace
}  // namespace corvelin::ui
