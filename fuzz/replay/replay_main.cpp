// Replays fuzz targets' inputs without libFuzzer: the seed corpus (and any input a fuzzer once failed on, kept
// there), the empty input and a few fixed pseudo-random ones, one target a run. Every build with tests links
// each target's body here, so the bodies keep compiling and their inputs keep passing where the coverage-guided
// fuzzers (scripts/fuzz.sh) do not run.
//
//   corvelin_fuzz_replay <target> [file or folder]...
//
// A body signals a fault by aborting or crashing; the input it was given is named before the process ends.

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "replay/fuzz_registry.h"

namespace {

// What the running body was given, for the fault handler (which may only write).
char current_input[512] = "(none)";

void name_failed_input(int signal) {
  const char lead[] = "fuzz-replay: the target failed on ";
  [[maybe_unused]] auto a = ::write(STDERR_FILENO, lead, sizeof lead - 1);
  [[maybe_unused]] auto b = ::write(STDERR_FILENO, current_input, std::strlen(current_input));
  [[maybe_unused]] auto c = ::write(STDERR_FILENO, "\n", 1);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void set_current(std::string_view what) {
  const std::size_t n = std::min(what.size(), sizeof current_input - 1);
  std::memcpy(current_input, what.data(), n);
  current_input[n] = '\0';
}

bool read_file(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// The inputs below a path, in name order so that a run reads the same every time.
std::vector<std::filesystem::path> files_of(const std::filesystem::path& path, std::error_code& error) {
  std::vector<std::filesystem::path> files;
  if (!std::filesystem::is_directory(path, error)) {
    if (!error) files.push_back(path);
    return files;
  }
  for (auto it = std::filesystem::recursive_directory_iterator(path, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_regular_file(error)) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <target> [file or folder]...\n", argv[0]);
    return 2;
  }
  const FuzzBody body = corvelin_fuzz_find(argv[1]);
  if (!body) {
    std::fprintf(stderr, "fuzz-replay: no target \"%s\"\n", argv[1]);
    return 2;
  }
  for (int signal : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) std::signal(signal, name_failed_input);

  std::size_t inputs = 0;
  auto run = [&](std::string_view name, const std::vector<std::uint8_t>& bytes) {
    set_current(name);
    // Never a null pointer, not even for no bytes: libFuzzer's bodies are written against its promise of that.
    static const std::uint8_t nothing = 0;
    body(bytes.empty() ? &nothing : bytes.data(), bytes.size());
    ++inputs;
  };
  run("the empty input", {});
  // A fixed generator (xorshift), so a failure here repeats.
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  for (std::size_t length : {1, 2, 3, 4, 7, 8, 15, 16, 31, 64, 255, 1024}) {
    std::vector<std::uint8_t> bytes(length);
    for (auto& byte : bytes) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      byte = static_cast<std::uint8_t>(state >> 56);
    }
    run("a pseudo-random input of " + std::to_string(length) + " bytes", bytes);
  }
  for (int i = 2; i < argc; ++i) {
    std::error_code error;
    const auto files = files_of(argv[i], error);
    if (error) {
      std::fprintf(stderr, "fuzz-replay: cannot read %s: %s\n", argv[i], error.message().c_str());
      return 1;
    }
    std::vector<std::uint8_t> bytes;
    for (const auto& file : files) {
      if (!read_file(file, bytes)) {
        std::fprintf(stderr, "fuzz-replay: cannot read %s\n", file.c_str());
        return 1;
      }
      run(file.string(), bytes);
    }
  }
  std::printf("fuzz-replay: %s passed %zu inputs\n", argv[1], inputs);
  return 0;
}
