#pragma once
// For tests: a headless editor with a project opened through a real engine host, on a package of a
// finished recording made for the test, and the standard error the steps wrote.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "app/editor/open_project.h"
#include "app/editor/testing/headless_editor.h"
#include "app/host/testing/host_package.h"
#include "core/commands/edit_batch.h"
#include "core/coordinator/project_coordinator.h"
#include "core/json/parse.h"

namespace corvelin::app::editor::testing {

// What f wrote to standard error.
template <class F>
std::string stderr_of(F f) {
  ::testing::internal::CaptureStderr();
  f();
  return ::testing::internal::GetCapturedStderr();
}

// Asks the editor to open the package and runs until the open came back.
inline std::string open_in(HeadlessEditor& h, const std::filesystem::path& package) {
  return stderr_of([&] { h.act([&](Editor& e, ui::Context<Editor>& cx) { e.open_package(package, cx); }); });
}

inline EditBatch batch_of(std::string_view json) {
  auto parsed = parse(json);
  EXPECT_TRUE(parsed.has_value()) << json;
  if (!parsed) return {};
  auto batch = JsonCodec<EditBatch>::read(*parsed);
  EXPECT_TRUE(batch.has_value()) << json;
  return batch ? *batch : EditBatch{};
}

// The text of the open project's timeline notice, none when none shows.
inline std::optional<std::string> notice_of(const OpenProject& open) {
  if (!open.timeline.notice) return std::nullopt;
  return open.timeline.notice->text;
}

// The editor started past the first-run sheet (which covers the window while it shows), with the package
// (one finished recording) open.
class OpenedEditor {
 public:
  explicit OpenedEditor(std::string_view name = "Talk.scrivala") : package_(name) {
    package_.record({1});
    h_.start();
    h_.with([](Editor& e) { e.show_first_run = false; });
    log_ = open_in(h_, package_.path());
    EXPECT_TRUE(h_.with([](Editor& e) { return e.state.is_open(); })) << log_;
  }

  HeadlessEditor& h() { return h_; }
  app::testing::HostPackage& package() { return package_; }
  const std::string& open_log() const { return log_; }
  OpenProject& open() {
    return *h_.with([](Editor& e) { return e.state.open_project(); });
  }

 private:
  app::testing::HostPackage package_;
  HeadlessEditor h_;
  std::string log_;
};

}  // namespace corvelin::app::editor::testing
