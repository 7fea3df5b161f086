#pragma once
// What the web view tests share: running a call off the process's main thread (web views refuse it), a
// scratch folder with a composition page in it, and the check that a browser can run here, which fails
// rather than skips when CI is set.

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "media/io/testing/scratch_folder_test_support.h"
#include "media/web/prepared.h"

namespace corvelin::web::testing_support {

// Runs the call on a thread of its own and hands back what it returned.
template <class F>
auto off_main(F call) {
  std::optional<decltype(call())> out;
  std::thread worker([&] { out.emplace(call()); });
  worker.join();
  return std::move(*out);
}

// A fresh folder under the temporary folder, removed with the object, with a "composition" folder in it.
class Scratch {
 public:
  Scratch();
  const std::filesystem::path& path() const { return folder_.path(); }
  // Writes the page as "composition/index.html" and describes it with the given size.
  Prepared page(std::string_view html, double width = 400, double height = 200) const;

 private:
  corvelin::testing_support::ScratchFolder folder_;
};

// None when a confined browser runs here; else why not. Under CI its absence is a failure of the caller.
std::optional<std::string> no_browser();

// Whether any process's command line names the text (a session's profile folder, say).
bool process_mentions(std::string_view text);
// Waits (up to ten seconds) for no process to name the text.
bool no_process_mentions(std::string_view text);

}  // namespace corvelin::web::testing_support

// Skips the test without a browser, or fails it under CI.
#define CORVELIN_REQUIRE_BROWSER()                                   \
  do {                                                               \
    if (auto why = ::corvelin::web::testing_support::no_browser()) { \
      if (std::getenv("CI") != nullptr) FAIL() << *why;              \
      GTEST_SKIP() << *why;                                          \
    }                                                                \
  } while (false)
