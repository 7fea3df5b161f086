#pragma once
// Asking the person for paths: files or folders to open, or a path to write to. A prompt opens over
// its window (that window waits, the rest of the application goes on) and the call returns at once;
// the answer arrives through the task: the paths chosen, none when the person cancelled, or a sentence
// saying what went wrong. No prompt runs an event loop of its own, so timers, tasks and the scripted
// driver go on while it is open.
//
// Paths keep the bytes the desktop gave, names that are not UTF-8 included.

#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/result.h"
#include "ui/core/task.h"

namespace corvelin::ui {

class App;
class Window;

struct PathPromptOptions {
  bool files = true;
  bool directories = false;
  bool multiple = false;
  // The confirming button's text; empty for the desktop's own.
  std::string prompt{};

  friend bool operator==(const PathPromptOptions&, const PathPromptOptions&) = default;
};

// None: cancelled.
using ChosenPaths = std::optional<std::vector<std::filesystem::path>>;
using ChosenPath = std::optional<std::filesystem::path>;

class PathPrompt {
 public:
  virtual ~PathPrompt() = default;

  // Existing files or folders, as the options allow. Over `parent` when given.
  virtual Task<Result<ChosenPaths, std::string>> prompt_for_paths(Window* parent, const PathPromptOptions& options) = 0;
  // A path to write, starting in the folder with the name suggested. The prompt itself asks before
  // an existing file is chosen, so a path that comes back is one the person agreed to write.
  virtual Task<Result<ChosenPath, std::string>> prompt_for_new_path(Window* parent, std::filesystem::path directory,
                                                                    std::string suggested_name) = 0;
};

// The desktop's file dialogs. Choosing files and folders in one prompt is something only the
// toolkit's own dialog offers; every other prompt uses the desktop's (its portal, where there is one).
class DialogPathPrompt final : public PathPrompt {
 public:
  explicit DialogPathPrompt(App& app) : app_(app) {}

  Task<Result<ChosenPaths, std::string>> prompt_for_paths(Window* parent, const PathPromptOptions& options) override;
  Task<Result<ChosenPath, std::string>> prompt_for_new_path(Window* parent, std::filesystem::path directory,
                                                            std::string suggested_name) override;

 private:
  App& app_;
};

// Answers from queues, in order; with nothing queued it answers as if the person cancelled. It notes
// what it was asked.
class FakePathPrompt final : public PathPrompt {
 public:
  struct NewPathAsked {
    std::filesystem::path directory;
    std::string suggested_name;

    friend bool operator==(const NewPathAsked&, const NewPathAsked&) = default;
  };

  void queue_paths(Result<ChosenPaths, std::string> answer) { paths_.push_back(std::move(answer)); }
  void queue_new_path(Result<ChosenPath, std::string> answer) { new_paths_.push_back(std::move(answer)); }

  const std::vector<PathPromptOptions>& asked_paths() const { return asked_paths_; }
  const std::vector<NewPathAsked>& asked_new_paths() const { return asked_new_paths_; }

  Task<Result<ChosenPaths, std::string>> prompt_for_paths(Window* parent, const PathPromptOptions& options) override;
  Task<Result<ChosenPath, std::string>> prompt_for_new_path(Window* parent, std::filesystem::path directory,
                                                            std::string suggested_name) override;

 private:
  std::deque<Result<ChosenPaths, std::string>> paths_;
  std::deque<Result<ChosenPath, std::string>> new_paths_;
  std::vector<PathPromptOptions> asked_paths_;
  std::vector<NewPathAsked> asked_new_paths_;
};

}  // namespace corvelin::ui
