// A writer process commits batches of assets while two reader processes search; the writer is killed at
// twenty different moments, most of them inside a transaction. After each kill the file must be sound and
// hold every batch the writer reported whole, and no batch in part.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "assets/catalog/asset_catalog.h"
#include "assets/catalog/testing/catalog_test_support.h"
#include "core/json/number_text.h"
#include "core/testing/checkout.h"

extern char** environ;

namespace corvelin {
namespace {

using testing_assets::CatalogFile;

// A helper process; `report` is the read end of a pipe on the helper's descriptor 3, or -1.
struct Helper {
  pid_t pid = -1;
  int report = -1;
};

Helper spawn_helper(const std::vector<std::string>& args, bool reporting) {
  std::vector<char*> argv;
  std::string program = (checkout::build() / "corvelin_catalog_crash_helper").string();
  argv.push_back(program.data());
  std::vector<std::string> owned = args;
  for (std::string& arg : owned) argv.push_back(arg.data());
  argv.push_back(nullptr);

  int pipe_ends[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (reporting) {
    if (::pipe2(pipe_ends, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 3);
  }
  Helper helper;
  const int spawned = posix_spawn(&helper.pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (reporting) {
    ::close(pipe_ends[1]);
    helper.report = pipe_ends[0];
  }
  if (spawned != 0) helper.pid = -1;
  return helper;
}

// Reads report lines until `wanted` batches are reported, the pipe ends or five seconds pass.
void read_reports(int fd, std::string& pending, std::vector<std::int64_t>& batches, std::size_t wanted) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (batches.size() < wanted && std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char buffer[256];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got <= 0) return;
    pending.append(buffer, static_cast<std::size_t>(got));
    for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
      if (const auto batch = parse_decimal_i64(std::string_view(pending).substr(0, end), false))
        batches.push_back(*batch);
      pending.erase(0, end + 1);
    }
  }
}

TEST(CatalogCrash, AKilledWriterLeavesWholeBatchesOnly) {
  CatalogFile file("catalog-crash");
  ASSERT_TRUE(file.open());
  const std::string path = file.path().string();
  std::vector<Helper> readers;
  for (int i = 0; i < 2; ++i) {
    readers.push_back(spawn_helper({"reader", path}, false));
    ASSERT_GT(readers.back().pid, 0);
  }

  std::set<std::int64_t> reported;
  for (int point = 0; point < 20; ++point) {
    const std::int64_t first = point * 1000;
    Helper writer = spawn_helper({"writer", path, std::to_string(first)}, true);
    ASSERT_GT(writer.pid, 0);
    std::vector<std::int64_t> batches;
    std::string pending;
    read_reports(writer.report, pending, batches, 1 + static_cast<std::size_t>(point % 4));
    ASSERT_FALSE(batches.empty()) << "the writer reported no commit at point " << point;
    // Each point kills at another moment after a commit: at once, or up to 7.6 ms later, well inside the
    // next batch's transaction.
    std::this_thread::sleep_for(std::chrono::microseconds(400 * point));
    ASSERT_EQ(::kill(writer.pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(writer.pid, &status, 0), writer.pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer failed at point " << point;
    read_reports(writer.report, pending, batches, SIZE_MAX);
    ::close(writer.report);
    reported.insert(batches.begin(), batches.end());

    // Opening the file again recovers it from its log.
    ASSERT_TRUE(file.open()) << "point " << point;
    EXPECT_TRUE(file.intact()) << "point " << point;
    SQLiteConnection raw = file.raw();
    auto rows = raw.query(
        "SELECT CAST(substr(provider_id, 1, instr(provider_id, '-') - 1) AS INTEGER) AS batch, COUNT(*) AS n "
        "FROM assets WHERE provider = 'crash' GROUP BY batch",
        {});
    ASSERT_TRUE(rows) << rows.error().to_string();
    std::map<std::int64_t, std::int64_t> present;
    for (const SQLRow& row : *rows) present[row.int64("batch").value_or(-1)] = row.int64("n").value_or(0);
    for (const auto& [batch, count] : present) EXPECT_EQ(count, 100) << "batch " << batch << ", point " << point;
    for (const std::int64_t batch : reported) EXPECT_TRUE(present.contains(batch)) << "batch " << batch;
  }

  for (const Helper& reader : readers) {
    int status = 0;
    EXPECT_EQ(::waitpid(reader.pid, &status, WNOHANG), 0) << "a reader stopped early";
    ::kill(reader.pid, SIGKILL);
    ::waitpid(reader.pid, &status, 0);
  }
}

}  // namespace
}  // namespace corvelin
