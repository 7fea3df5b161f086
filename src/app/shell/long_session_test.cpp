// corvelin-app over a long session of agent calls: frames, contact sheets, checks and exports of a short
// project, round after round, with the program's resident memory read between rounds. Memory may climb while
// the first rounds fill what the program keeps; after that it must level off.

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "api/session/session_lock.h"
#include "api/transport/http_client.h"
#include "app/host/testing/host_package.h"
#include "app/shell/testing/app_process.h"
#include "core/files/proc_files.h"
#include "core/testing/checkout.h"

namespace corvelin::app {
namespace {

namespace fs = std::filesystem;

constexpr int kRounds = 20;
constexpr std::uint64_t kMebibyte = 1 << 20;

// The process's resident memory in bytes; none once it has gone.
std::optional<std::uint64_t> resident_bytes(std::int32_t pid) {
  return proc_files::kilobytes_in(fmt::format("/proc/{}/status", pid), "VmRSS:");
}

std::uint64_t median(std::vector<std::uint64_t> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// One round: ten calls spread over the project, the export waited for.
void play_round(http::EngineHTTPClient& agent, int round, const fs::path& folder) {
  const auto call = [&](std::string_view operation, const std::string& body) {
    const auto reply = agent.post(operation, body, 300);
    EXPECT_TRUE(reply.has_value()) << operation << " " << body << ": " << reply.error().message;
  };
  for (int i = 0; i < 5; ++i) call("frame", fmt::format(R"({{"time":{}}})", ((round * 5 + i) * 37 % 190) / 10.0));
  const double from = (round * 3 % 16);
  call("frames", fmt::format(R"({{"from":{},"to":{},"every":1}})", from, from + 4));
  call("frames", fmt::format(R"({{"times":[{},{}],"width":320}})", from + 0.5, from + 2.5));
  call("check", fmt::format(R"({{"from":{},"to":{}}})", from, from + 3));
  call("check", R"({"quick":true})");
  const fs::path movie = folder / fmt::format("round-{}.mp4", round);
  call("export", fmt::format(R"({{"output":"{}","from":{},"to":{}}})", movie.string(), from, from + 1));
  call("wait", R"({"what":"export","timeout":240})");
  std::error_code ignored;
  fs::remove(movie, ignored);
}

TEST(LongSession, ResidentMemoryLevelsOffOverHundredsOfCalls) {
  testing::HeadlessHome home;
  testing::HostPackage package;
  package.record({1, 2, 3, 4, 5}, true, {{}, 4});  // 20 s of the strip
  // The thread holds copies of all it needs: a program that never opens the project is left to its own
  // quit-after.
  std::thread app([arguments = std::vector<std::string>{"--open", package.path().string(), "--quit-after", "1800"},
                   environment = home.environment()] {
    testing::run_program(checkout::build() / "corvelin-app", arguments, environment, 1900);
  });
  std::optional<SessionLock> lock;
  for (int i = 0; i < 1200 && !(lock && lock->port && lock->token); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    lock = read_lock(package.twin());
  }
  if (!lock || !lock->port || !lock->token) {
    app.detach();
    FAIL() << "the project never opened";
  }
  http::EngineHTTPClient agent(static_cast<std::uint16_t>(*lock->port), *lock->token);

  std::vector<std::uint64_t> resident;
  for (int round = 0; round < kRounds && !HasFailure(); ++round) {
    play_round(agent, round, home.root());
    // Read once the round's last work has settled, as a person pausing would see it.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    resident.push_back(resident_bytes(lock->pid).value_or(0));
  }
  kill(lock->pid, SIGTERM);
  app.join();
  ASSERT_EQ(resident.size(), static_cast<std::size_t>(kRounds));

  // Medians of four rounds each, so that one read taken while a worker still held a frame counts for little:
  // by the second round the program holds what it keeps, and what it gains after that must stay small.
  const auto stretch = [&](int first) { return median({resident.begin() + first, resident.begin() + first + 4}); };
  const std::uint64_t filled = stretch(1);
  const std::uint64_t late = stretch(kRounds - 4);
  std::string reads;
  for (std::uint64_t bytes : resident) reads += fmt::format(" {}", bytes / kMebibyte);
  EXPECT_LE(late, filled + std::max<std::uint64_t>(96 * kMebibyte, filled / 5))
      << "resident MiB after each round:" << reads;
}

}  // namespace
}  // namespace corvelin::app
