/*
 * Tests the library search on a scratch folder tree, and the loading itself in child processes.
 * onnx_runtime keeps its first outcome for the life of a process, so each outcome needs a process
 * of its own: a death test starts a child, call_in_this_process gathers answers from several
 * threads plus a later call, and end_child reports through the exit status and standard error. The
 * search tests need no library, while the last loading case uses the one build_library names.
 */
#include "media/onnx/runtime.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "media/io/testing/scratch_folder_test_support.h"
#include "media/onnx/testing/loaded_runtime.h"

namespace corvelin::onnx {
namespace {

namespace fs = std::filesystem;

TEST(OnnxRuntimeLibrary, TheProgramsOwnCopyBeatsTheVariableWhichIsTakenUnchecked) {
  testing_support::ScratchFolder scratch("onnx-runtime-library");
  const fs::path root = scratch.path();
  fs::create_directories(root / "bin");
  fs::create_directories(root / "lib/corvelin");
  // The search looks at the kind of file and never opens it, so plain text will do.
  std::ofstream(root / "lib/corvelin/libonnxruntime.so") << "not really a library";
  fs::create_directories(root / "folder/bin");
  fs::create_directories(root / "folder/lib/corvelin/libonnxruntime.so");  // a folder, not a file
  fs::create_directories(root / "linked/bin");
  fs::create_directories(root / "linked/lib/corvelin");
  // is_regular_file follows links, so a link to a file counts as the program's own copy.
  fs::create_symlink(root / "lib/corvelin/libonnxruntime.so", root / "linked/lib/corvelin/libonnxruntime.so");

  // Path equality compares the parts as written, so the expected path keeps the ".." that the
  // search leaves in.
  const fs::path bundled = root / "bin" / "../lib/corvelin/libonnxruntime.so";
  struct Case {
    std::string what;
    std::optional<fs::path> executable;
    std::optional<std::string_view> variable;
    std::optional<fs::path> found;
  } cases[] = {
      {"own copy and variable", root / "bin/corvelin-app", "/elsewhere/libonnxruntime.so", bundled},
      {"own copy alone", root / "bin/corvelin-app", std::nullopt, bundled},
      {"own copy through a link", root / "linked/bin/corvelin-app", "/v.so",
       root / "linked/bin" / "../lib/corvelin/libonnxruntime.so"},
      {"a folder in its place", root / "folder/bin/corvelin-app", "/v.so", fs::path("/v.so")},
      {"no copy: the variable, even naming nothing", root / "nowhere/corvelin-app", "/no/such/file.so",
       fs::path("/no/such/file.so")},
      {"a relative variable as given", std::nullopt, "libonnxruntime.so", fs::path("libonnxruntime.so")},
      {"no executable and no variable", std::nullopt, std::nullopt, std::nullopt},
      {"an empty variable", root / "nowhere/corvelin-app", "", std::nullopt},
      {"an executable without a folder", fs::path("corvelin-app"), std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(onnx_runtime_library_for(c.executable, c.variable), c.found) << c.what;
}

TEST(OnnxRuntimeLibrary, AVariableThatIsNotTextCountsAsUnset) {
  const char* saved = std::getenv(kLibraryVariable);
  // Copied, because setenv may invalidate the pointer getenv gave.
  std::string kept = saved ? saved : "";
  ::setenv(kLibraryVariable, "/lib/\xff\xfe.so", 1);
  // The test executable has no lib/corvelin below its parent folder, so only the variable could answer.
  EXPECT_EQ(onnx_runtime_library(), std::nullopt);
  ::setenv(kLibraryVariable, "/lib/plain.so", 1);
  EXPECT_EQ(onnx_runtime_library(), fs::path("/lib/plain.so"));
  // An unset variable is put back as unset, not as empty text.
  if (saved) {
    ::setenv(kLibraryVariable, kept.c_str(), 1);
  } else {
    ::unsetenv(kLibraryVariable);
  }
}

// What a fresh process sees of its first calls: the answers and what went to standard error meanwhile.
struct ChildOutcome {
  // One answer per thread, at the thread's index, then the later call's at the end.
  std::vector<Result<std::shared_ptr<const OnnxRuntime>, MediaError>> answers;
  std::string diagnostics;
};

// Calls onnx_runtime from `threads` threads at once, then once more, with standard error caught in a file.
ChildOutcome call_in_this_process(int threads) {
  std::FILE* caught = std::tmpfile();
  // Anything already buffered goes to the real standard error before descriptor 2 is turned to the
  // file.
  std::fflush(stderr);
  int saved = ::dup(2);
  ::dup2(::fileno(caught), 2);
  ChildOutcome outcome;
  // Sized before the threads start, so each one writes its own element and the vector never moves
  // under them.
  outcome.answers.resize(static_cast<std::size_t>(threads));
  std::vector<std::thread> callers;
  // The index is captured by value, since the loop changes it while threads run.
  for (int i = 0; i < threads; ++i) callers.emplace_back([&, i] { outcome.answers[i] = onnx_runtime(); });
  for (auto& caller : callers) caller.join();
  outcome.answers.push_back(onnx_runtime());
  // Flushed while descriptor 2 still points at the file, or late text would miss it.
  std::fflush(stderr);
  ::dup2(saved, 2);
  ::close(saved);
  // The duplicated descriptor shares the file's offset, which the writes left at the end, so
  // reading must start over.
  std::rewind(caught);
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, caught)) > 0;) outcome.diagnostics.append(buffer, n);
  std::fclose(caught);
  return outcome;
}

// Ends the child: status 0 with "as expected" when nothing was wrong, else 1 with what was.
[[noreturn]] void end_child(const std::string& wrong) {
  std::fputs(wrong.empty() ? "as expected\n" : wrong.c_str(), stderr);
  // _Exit skips static destructors and exit handlers, so the status is the one decided here.
  std::_Exit(wrong.empty() ? 0 : 1);
}

// A failure the first caller meets is the answer of every caller after it, word for word, and nothing retries.
void child_failing(std::optional<std::string> variable, const std::function<bool(const MediaError&)>& expected) {
  if (variable) {
    ::setenv(kLibraryVariable, variable->c_str(), 1);
  } else {
    ::unsetenv(kLibraryVariable);
  }
  ChildOutcome outcome = call_in_this_process(3);
  std::string wrong;
  const auto& first = outcome.answers.front();
  // end_child doesn't return, so error() below is read from a failed result.
  if (first) end_child("it loaded\n");
  if (!expected(first.error())) wrong += fmt::format("unexpected error: {}\n", debug_text(first.error()));
  for (const auto& answer : outcome.answers) {
    if (answer || answer.error() != first.error()) wrong += "a later caller got another answer\n";
  }
  if (outcome.diagnostics.find("loaded from") != std::string::npos) wrong += "it said it loaded\n";
  end_child(wrong);
}

void child_loading(const std::string& library) {
  ::setenv(kLibraryVariable, library.c_str(), 1);
  ChildOutcome outcome = call_in_this_process(4);
  const auto& first = outcome.answers.front();
  if (!first) end_child(fmt::format("it failed: {}\n", first.error().text()));
  std::string wrong;
  if (!(*first)->api || !(*first)->env) wrong += "no function table or environment\n";
  if ((*first)->library != fs::path(library)) wrong += "another library\n";
  for (const auto& answer : outcome.answers) {
    // Pointers are compared, not contents: each caller must share the one object.
    if (!answer || answer->get() != first->get()) wrong += "a caller got another runtime\n";
  }
  const std::string line = fmt::format("corvelin-media: ONNX Runtime loaded from {}\n", library);
  std::size_t at = outcome.diagnostics.find(line);
  // A second search starting one past the first hit finds any repeat, so the line must appear
  // exactly once, which shows a single load.
  if (at == std::string::npos || outcome.diagnostics.find(line, at + 1) != std::string::npos) {
    wrong += fmt::format("not one diagnostic line but: {}\n", outcome.diagnostics);
  }
  end_child(wrong);
}

TEST(OnnxRuntimeDeathTest, EachProcessLoadsOnceAndKeepsTheOutcome) {
  // This style runs the test program afresh for each child, so no child inherits an outcome
  // already kept by onnx_runtime or threads left by other tests.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Neither the folder of the test program nor the variable gives a library here, so load stops
  // before dlopen.
  EXPECT_EXIT(child_failing(std::nullopt,
                            [](const MediaError& e) {
                              return e == MediaError::not_applicable(
                                              "Parakeet transcripts need ONNX Runtime, which is missing from this "
                                              "copy of Nimbrello (lib/corvelin/libonnxruntime.so): install "
                                              "Nimbrello again");
                            }),
              ::testing::ExitedWithCode(0), "as expected")
      << "no library anywhere";
  EXPECT_EXIT(child_failing("/no/such/libonnxruntime.so",
                            [](const MediaError& e) {
                              return e.text().starts_with("ONNX Runtime at /no/such/libonnxruntime.so didn't load: ") &&
                                     e.text().find("No such file") != std::string::npos &&
                                     std::holds_alternative<MediaError::Failed>(e.value);
                            }),
              ::testing::ExitedWithCode(0), "as expected")
      << "the variable names nothing: the loader's message";
  // A name without a slash makes the loader search its usual folders; this library opens, and the
  // lookup of OrtGetApiBase then fails.
  EXPECT_EXIT(child_failing("libz.so.1",
                            [](const MediaError& e) {
                              return e.text().starts_with("ONNX Runtime at libz.so.1 didn't load: ") &&
                                     e.text().find("OrtGetApiBase") != std::string::npos;
                            }),
              ::testing::ExitedWithCode(0), "as expected")
      << "a library without the runtime's entry point";
  EXPECT_EXIT(child_loading(build_library()), ::testing::ExitedWithCode(0), "as expected")
      << "the provisioned library, asked for by several threads at once";
}

}  // namespace
}  // namespace corvelin::onnx
