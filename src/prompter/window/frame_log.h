#pragma once
// For timing analysis: every frame the teleprompter drew and when the compositor was handed it, written as
// one CSV file when the program ends. The presented times come from the toolkit's presented-frame hook on a
// clock of its own, so they are matched to the drawn rows by frame number only.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace corvelin::prompter {

struct FrameRow {
  std::uint64_t frame = 0;  // the toolkit's number of the drawn frame
  double drawn = 0;         // seconds since the view started
  double offset = 0;        // scroll offset, points
  std::uint8_t moved = 0;
};

class FrameLog {
 public:
  // With a path, installs the process's presented-frame handler; without one nothing is collected or written.
  explicit FrameLog(std::optional<std::filesystem::path> path);
  ~FrameLog();
  FrameLog(const FrameLog&) = delete;
  FrameLog& operator=(const FrameLog&) = delete;
  FrameLog(FrameLog&&) noexcept = default;

  const std::optional<std::filesystem::path>& path() const { return path_; }
  bool written() const { return written_; }

  // Appended by the view, in drawing order.
  std::vector<FrameRow> rows;

  // Writes the file the first time it is called with a path; a failure is reported on standard error and
  // the caller goes on ending.
  void write();

 private:
  struct Presented;
  std::optional<std::filesystem::path> path_;
  std::shared_ptr<Presented> presented_;
  bool written_ = false;
};

}  // namespace corvelin::prompter
