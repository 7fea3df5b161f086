/*
 * Exercises the host against real packages on disk, from the opening of a project to its close.
 * Most tests build a package, open it through `EngineHost::open` and then act as the other party:
 * an HTTP client posting edits, a child process holding the lock, or a foreign socket on the port.
 * What a writer lands is then read back on the test's own thread, through `take_changes`, the
 * snapshot and the activity log. Order matters throughout: the lock must be free before the next
 * open, so hosts are closed or go out of scope first, and the activity log is read only under its
 * mutex.
 */
#include "app/host/engine_host.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "api/events/event_hub.h"
#include "api/seams/stand_ins.h"
#include "api/service/engine_service.h"
#include "api/session/project_session.h"
#include "api/testing/child_lock_holder.h"
#include "api/transport/http_client.h"
#include "app/host/migration.h"
#include "app/host/testing/agent_client.h"
#include "app/host/testing/host_package.h"
#include "app/host/testing/opened_host.h"
#include "core/coordinator/project_coordinator.h"
#include "media/analysis/media_analysis.h"

namespace corvelin::app {
namespace {

namespace fs = std::filesystem;
using testing::add_track_body;
using testing::agent_client;
using testing::HostPackage;
using testing::opened_host;

bool port_accepts(std::uint16_t port) {
  // A socket that can't be made gives -1, on which `connect` fails too, so that case also answers
  // false.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The kernel completes a loopback connection once a listener has room in its queue, so true
  // means that something listens on the port, not that it answers requests.
  const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

// Follows one host through its whole life: the lock it advertises while open, the state a fresh
// host reports, and what is left once it is closed.
TEST(EngineHost, OpensHostsOnLoopbackAndClosesTwiceHarmlessly) {
  HostPackage package;
  package.record({1, 2});
  auto host = opened_host(EngineHost::open(package.path(), HostPackage::options()));
  ASSERT_TRUE(host);

  EXPECT_EQ(host->twin_url(), package.twin());
  EXPECT_EQ(host->state_folder(), package.path() / "engine" / ".state");
  struct stat info {};
  ASSERT_EQ(::stat(lock_url(package.twin()).c_str(), &info), 0);
  // The lock file carries the API's bearer token, so only its owner may read it. The mask 0777
  // strips the file type from `st_mode` before the comparison.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  const std::optional<SessionLock> lock = read_lock(package.twin());
  ASSERT_TRUE(lock && lock->port && lock->token);
  EXPECT_EQ(lock->owner, SessionOwner::app);
  EXPECT_EQ(lock->pid, ::getpid());
  EXPECT_EQ(*lock->port, host->port());
  // 64 characters, each a lowercase hexadecimal digit of 4 bits, make a token of 256 bits.
  EXPECT_EQ(lock->token->size(), 64u);
  EXPECT_EQ(lock->token->find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_TRUE(host->take_changes().empty());  // nothing replayed
  // `open` creates the flag already set, so the first exchange yields true without any change to
  // the review log.
  EXPECT_TRUE(host->review_changed()->exchange(false));
  EXPECT_EQ(host->status_line(), fmt::format("Revision {}", host->snapshot().revision));
  // The session's analysis never fetches the matte model on its own.
  if (const std::shared_ptr<MediaAnalysis> analysis = host->media_analysis()) {
    const RVMModelStore store = analysis->rvm_store();
    // Calls the store's fetch function directly: it has to answer with an error instead of
    // starting a download.
    EXPECT_EQ((*store.fetch)(store.url).error(), MediaError::failed("the matte model isn't downloaded yet"));
  }

  // Kept before the close, because `port()` needs an open host and would stop the program
  // afterwards.
  const std::uint16_t port = host->port();
  host->close();
  host->close();
  EXPECT_FALSE(port_accepts(port));
  EXPECT_FALSE(fs::exists(lock_url(package.twin())));
  // One of the few operations allowed on a closed host: the subscription is gone, so the list is
  // empty instead of the program stopping.
  EXPECT_TRUE(host->take_changes().empty());
  // Released: another session takes the project at once.
  auto again = ProjectSession::open_with(package.twin(), SessionOwner::cli, seams::media_jobs());
  // The streamed message is evaluated only when the assertion fails, so `error()` is never asked
  // of a result that holds a value.
  ASSERT_TRUE(again.has_value()) << again.error().message;
  EXPECT_TRUE((*again)->close().has_value());
}

// What an export killed in a folder of the person's choosing left there goes as a project opens, as it does from
// the package's exports folder; the folder's other files stay, a person's named as export temporaries once were
// included.
TEST(EngineHost, OpeningSweepsTheFoldersChosenForRecentExports) {
  // The folder lies beside the package, not in it, so only `export_folders` leads the open to it.
  HostPackage package;
  package.record({1, 2});
  const fs::path chosen = package.folder() / "Chosen";
  fs::create_directories(chosen);
  const std::string token = "0123456789abcdef";
  const std::string left = "..talk.corvelin-" + token + ".mp4.corvelin-fedcba9876543210.mdat";
  // Each of these resembles an export's file in one way: the finished name, a hidden temporary
  // name, or the same marker and token as the leftover but with a plain `.txt` ending. The sweep
  // must therefore match the whole shape of a name, not just the marker.
  const std::set<std::string> kept = {"talk.mp4", ".talk.tmp-999999.mp4", ".notes.corvelin-" + token + ".txt"};
  // The temporary stream closes at the end of the statement, so the contents are on disk before
  // the host opens.
  for (const std::string& name : kept) std::ofstream(chosen / name) << "kept";
  std::ofstream(chosen / left) << "what a killed export gathered";
  HostOptions options = HostPackage::options();
  options.export_folders = {chosen};
  auto host = opened_host(EngineHost::open(package.path(), options));
  ASSERT_TRUE(host);
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(chosen)) names.insert(entry.path().filename().string());
  // Comparing whole sets checks both directions at once: the leftover is gone and none of the kept
  // files went with it.
  EXPECT_EQ(names, kept);
  host->close();
}

// Covers the first lock check in `open`, which comes before the migration. Being held by another
// application is an outcome with a value, not an error.
TEST(EngineHost, AnotherApplicationHoldingTheProjectEndsTheOpenBeforeAnyTakeover) {
  HostPackage package;
  package.record({1});
  // The lock goes by the project file's path, so it can be held although the twin doesn't exist
  // yet.
  auto holder = corvelin::test_lock_holder::hold_in_child(package.twin(), SessionOwner::app);
  ASSERT_TRUE(holder.holding);
  auto outcome = EngineHost::open(package.path(), HostPackage::options());
  const pid_t child = holder.pid;
  // Released before the first assertion, since a failing ASSERT returns from the test at once.
  holder.release();
  ASSERT_TRUE(outcome.has_value()) << outcome.error();
  const auto* held = std::get_if<OpenOutcome::HeldByApp>(&outcome->value);
  ASSERT_TRUE(held);
  EXPECT_EQ(held->lock.owner, SessionOwner::app);
  EXPECT_EQ(held->lock.pid, child);
  // Neither the takeover marker nor the twin was written, which shows that the open ended before
  // `migrate` ran.
  EXPECT_FALSE(fs::exists(package.engine("suite-migration.json")));
  EXPECT_FALSE(fs::exists(package.twin()));
}

// Two holders with owner `cli` show both ends of the wait: one leaves within it, the other
// outlasts it.
TEST(EngineHost, ACommandLineHolderIsWaitedForUpToTheWait) {
  HostPackage package;
  package.record({1});
  // Taken over first, so that the twin exists for the holder to hold.
  ASSERT_TRUE(opened_host(EngineHost::open(package.path(), HostPackage::options())));

  // Lets go on its own after 300 ms.
  corvelin::test_lock_holder::ChildSteps steps;
  // 0.3 seconds is well inside the 10 seconds that the next open may wait, so that open has to
  // succeed.
  steps.release_after = 0.3;
  auto leaving = corvelin::test_lock_holder::hold_in_child_with(package.twin(), SessionOwner::cli, steps);
  ASSERT_TRUE(leaving.holding);
  auto host = opened_host(EngineHost::open(package.path(), HostPackage::options(testing::kFixedNow, 10)));
  leaving.release();
  EXPECT_TRUE(host);
  // Closed here so that the next child can take the lock.
  if (host) host->close();

  auto staying = corvelin::test_lock_holder::hold_in_child(package.twin(), SessionOwner::cli);
  ASSERT_TRUE(staying.holding);
  // The holder stays, so the open gives up after 0.2 seconds. `failed_open` turns only an
  // application's lock into `HeldByApp`; a command-line holder is reported as an error with the
  // session's message.
  auto refused = EngineHost::open(package.path(), HostPackage::options(testing::kFixedNow, 0.2));
  staying.release();
  ASSERT_FALSE(refused.has_value());
  EXPECT_NE(refused.error().find("timeline.json"), std::string::npos) << refused.error();
}

// Makes the API start fail after the session has opened, the one point where `open` must close a
// session it already holds.
TEST(EngineHost, AnApiThatCantStartLeavesNothingOpen) {
  HostPackage package;
  package.record({1});
  // A port another socket listens on.
  const int taken = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The port stays 0 from the value initialization, so `bind` picks an unused one and
  // `getsockname` below reads back which.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(taken, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(taken, 1), 0);
  socklen_t length = sizeof address;
  ASSERT_EQ(::getsockname(taken, reinterpret_cast<sockaddr*>(&address), &length), 0);

  HostOptions options = HostPackage::options();
  // `sin_port` is in network byte order, while the option takes the host's order.
  options.port = ntohs(address.sin_port);
  auto outcome = EngineHost::open(package.path(), options);
  ::close(taken);
  ASSERT_FALSE(outcome.has_value());
  // `rfind` with position 0 can match only at the start, so this checks the prefix and leaves the
  // system's reason after it open.
  EXPECT_EQ(outcome.error().rfind("The API server couldn't start: ", 0), 0u) << outcome.error();
  // The session let go of the project: it can be claimed at once.
  auto claimed = claim_lock(package.twin(), SessionOwner::cli);
  EXPECT_TRUE(claimed.has_value()) << claimed.error().to_string();
}

// A decline must leave no trace that would keep a later open from trying the takeover again: the
// same package opens as soon as it has a finished recording.
TEST(EngineHost, APackageWithoutAFinishedRecordingIsDeclinedUntilOneIsRecorded) {
  HostPackage package;
  package.record({1}, false);
  auto outcome = EngineHost::open(package.path(), HostPackage::options());
  // A decline comes as a value with a message for the person; the error side is for failures.
  ASSERT_TRUE(outcome.has_value()) << outcome.error();
  const auto* declined = std::get_if<OpenOutcome::Declined>(&outcome->value);
  ASSERT_TRUE(declined);
  EXPECT_EQ(declined->message,
            fmt::format("{} has no finished recording to import. Open it in Nimbrello first; an interrupted "
                        "recording is recovered there.",
                        package.path().string()));
  // Without a marker the next open starts the migration afresh, and without a lock file no session
  // was ever opened.
  EXPECT_FALSE(fs::exists(package.engine("suite-migration.json")));
  EXPECT_FALSE(fs::exists(lock_url(package.twin())));

  package.record({1});
  EXPECT_TRUE(opened_host(EngineHost::open(package.path(), HostPackage::options())));
  EXPECT_TRUE(fs::exists(package.engine("suite-migration.json")));
}

// Paths that are no project are refused with one message, whatever the reason; leftover lock
// files, on the other hand, must not block a project.
TEST(EngineHost, BadPathsAndLeftoverLocks) {
  HostPackage package;
  package.record({1});
  const fs::path plain = package.folder() / "notes";
  fs::create_directories(plain);
  const fs::path file_named_like_one = package.folder() / "Loose.scrivala";
  std::ofstream(file_named_like_one) << "not a folder";
  // The three fail for different reasons: a folder without the project extension, a regular file
  // that has it, and a path with the extension where nothing exists.
  for (const fs::path& path : {plain, file_named_like_one, package.folder() / "Missing.scrivala"}) {
    auto outcome = EngineHost::open(path, HostPackage::options());
    ASSERT_FALSE(outcome.has_value()) << path;
    EXPECT_EQ(outcome.error(), fmt::format("{} isn't a Scrivala project.", path.string()));
  }

  // A lock file of garbage, and the record of a process long gone: neither is held, so both are claimed.
  for (const std::string_view leftover :
       {std::string_view("\x01garbage{{"), std::string_view(R"({"owner":"app","pid":999999999,"started":)"
                                                            R"("2025-03-04T09:05:07Z","port":1,"token":"x"})")}) {
    // On the first pass nothing has been opened in this package, so the folder of the lock file
    // may not exist yet.
    fs::create_directories(lock_url(package.twin()).parent_path());
    std::ofstream(lock_url(package.twin()), std::ios::trunc) << leftover;
    auto host = opened_host(EngineHost::open(package.path(), HostPackage::options()));
    ASSERT_TRUE(host);
    // The new lock has replaced the leftover's record. The host goes out of scope at the end of
    // each pass, which frees the lock for the next one.
    EXPECT_EQ(read_lock(package.twin())->pid, ::getpid());
  }
}

// Follows edits made over HTTP to both places they reach: the drained list of changes and the
// activity log.
TEST(EngineHost, ChangesOfEveryWriterReachTheHostInOrder) {
  HostPackage package;
  package.record({1});
  auto host = opened_host(EngineHost::open(package.path(), HostPackage::options()));
  ASSERT_TRUE(host);
  const std::int64_t start = host->snapshot().revision;
  const http::EngineHTTPClient agent = agent_client(package.twin());

  ASSERT_TRUE(agent.post("apply", add_track_body("First"), 10).has_value());
  ServiceEvent progress;
  progress.kind = ServiceEventKind::export_;
  // The event carries a revision, so only its kind can keep it out of the changes; `take_changes`
  // skips it for that reason.
  progress.revision = start + 1;
  progress.export_ = ExportJob::create("exp_1", "/tmp/out.mov", "master");
  host->service()->events().publish(progress);
  ASSERT_TRUE(agent.post("apply", add_track_body("Second"), 10).has_value());
  ASSERT_TRUE(agent.post("undo", "{}", 10).has_value());

  const std::vector<Change> changes = host->take_changes();
  const auto u = [&](std::int64_t n) { return static_cast<std::uint64_t>(start + n); };
  // An undo lands as a new revision instead of going back to an old one: two edits give start + 1
  // and start + 2, and undoing the second gives start + 3 with that edit's label.
  EXPECT_EQ(changes, (std::vector<Change>{{"edit", "First", "agent:bot", u(1)},
                                          {"edit", "Second", "agent:bot", u(2)},
                                          {"undo", "Second", "agent:bot", u(3)}}));
  EXPECT_EQ(host->changes_seen(), 3u);
  EXPECT_EQ(host->status_line(),
            fmt::format("Revision {} \u00B7 3 changes \u00B7 last: Undo Second by agent:bot", start + 3));
  // Draining consumes the events, so a second call at once finds none.
  EXPECT_TRUE(host->take_changes().empty());

  // The activity log saw the same steps, with their time.
  std::lock_guard guard(host->activity()->mutex);
  // The observer writes the log on the thread that commits, hence the mutex. The guard is declared
  // after `host` and so is released before the host that keeps the mutex alive goes.
  const Activity& log = host->activity()->log;
  ASSERT_FALSE(log.done().empty());
  EXPECT_EQ(log.done().back(), (ActivityStep{testing::kFixedNow, "First", "agent:bot", start + 1}));
  // The undone step keeps the revision at which it landed, start + 2, while the log itself has
  // moved on to start + 3.
  EXPECT_EQ(log.undone(), (std::vector<ActivityStep>{{testing::kFixedNow, "Second", "agent:bot", start + 2}}));
  EXPECT_EQ(log.revision(), start + 3);
}

// Everything the engine writes in a package takes the bits of the package's project file, the caches of pictures
// and sound made from its recordings included: files get the project file's bits, folders the same classes with
// their search bit, so a private package stays private.
TEST(EngineHost, EverythingWrittenInAPackageTakesTheModeOfItsProjectFile) {
  const mode_t mask = ::umask(022);  // the usual mask, which takes nothing of either mode
  // A folder gains the search bit for each class that may read: 0600 gives 0700, and 0640 gives
  // 0750, with nothing for others in either.
  for (const auto& [mode, folder_mode] :
       {std::pair{mode_t{0600}, mode_t{0700}}, std::pair{mode_t{0640}, mode_t{0750}}}) {
    SCOPED_TRACE(fmt::format("{:o}", mode));
    HostPackage package;
    package.record({1}).say(1, {"hello", "there"}).edit(R"({"version":1})");
    // Set before the open, so that the takeover's very first files already have this mode to
    // follow.
    fs::permissions(package.path() / "project.json", static_cast<fs::perms>(mode));
    auto host = opened_host(EngineHost::open(package.path(), HostPackage::options()));
    ASSERT_TRUE(host);
    const http::EngineHTTPClient agent = agent_client(package.twin());
    ASSERT_TRUE(agent.post("apply", add_track_body("First"), 10).has_value());
    ASSERT_TRUE(agent.post("undo", "{}", 10).has_value());
    // The pictures and the sound's analyses of every recording, in the project's cache.
    const std::shared_ptr<MediaAnalysis> analysis = host->media_analysis();
    ASSERT_TRUE(analysis);
    const std::vector<MediaItem> media = host->snapshot().project->media;
    ASSERT_FALSE(media.empty());
    constexpr AnalysisKind kinds[] = {AnalysisKind::thumbnails, AnalysisKind::waveform, AnalysisKind::loudness};
    for (const MediaItem& item : media)
      for (const AnalysisKind kind : kinds) (void)analysis->submit(kind, item, Qos::user_initiated);
    // `submit` only starts the work and its result is ignored here, so completion is seen by
    // asking the cache for every pair of recording and kind.
    const auto cached = [&] {
      for (const MediaItem& item : media)
        for (const AnalysisKind kind : kinds)
          if (!analysis->is_cached(kind, item)) return false;
      return true;
    };
    // At most 600 waits of 50 ms, about 30 seconds; the assertion after it tells a timeout from
    // success.
    for (int i = 0; i < 600 && !cached(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(cached());
    // Closing saves the project, so what that save writes is part of the walk below.
    host->close();

    std::vector<std::string> written;
    std::size_t cache_files = 0;
    const fs::path engine = package.path() / "engine";
    // The lambda returns nothing because ASSERT macros return without a value. `lstat` looks at an
    // entry itself, not at what a link points to.
    const auto look = [&](const fs::path& path) {
      struct stat info {};
      ASSERT_EQ(::lstat(path.c_str(), &info), 0);
      written.push_back(fmt::format("{} {:o}", fs::relative(path, package.path()).string(), info.st_mode & 0777));
      EXPECT_EQ(info.st_mode & 0777, S_ISDIR(info.st_mode) ? folder_mode : mode) << written.back();
    };
    // The recursive iterator gives only what lies below the folder, so the folder itself is
    // checked separately.
    look(engine);
    for (auto it = fs::recursive_directory_iterator(engine); it != fs::recursive_directory_iterator(); ++it) {
      look(it->path());
      if (it->is_regular_file() && it->path().native().find("/.state/cache/") != std::string::npos) ++cache_files;
    }
    // The mode checks pass trivially when there is nothing to look at; these lower bounds make a
    // nearly empty walk fail.
    EXPECT_GE(written.size(), 7u) << fmt::format("{}", fmt::join(written, ", "));
    EXPECT_GE(cache_files, 6u) << fmt::format("{}", fmt::join(written, ", "));
  }
  ::umask(mask);
}

TEST(EngineHost, DescribingAChange) {
  const struct {
    Change change;
    const char* text;
  } cases[] = {
      {{"edit", "Trim", "user", 1}, "Trim"},
      {{"undo", "Trim", "user", 1}, "Undo Trim"},
      {{"redo", "Trim", "user", 1}, "Redo Trim"},
      {{"reload", "", "", 1}, "reload"},
      {{"undo", "", "", 1}, "undo"},
  };
  // The empty label is tested first in `describe`, so an undo without one reads just "undo", with
  // no trailing space.
  for (const auto& c : cases) EXPECT_EQ(c.change.describe(), c.text);
}

TEST(EngineHost, ADroppedSubscriptionComesBackAsOneReload) {
  HostPackage package;
  package.record({1});
  auto host = opened_host(EngineHost::open(package.path(), HostPackage::options()));
  ASSERT_TRUE(host);
  // More events than the hub keeps room for while nobody drains them.
  for (std::size_t i = 0; i <= http::EventHub::subscription_room; ++i) {
    ServiceEvent jobs;
    jobs.kind = ServiceEventKind::jobs;
    jobs.jobs.emplace();
    host->service()->events().publish(jobs);
  }
  // Publishing on the hub commits nothing, so the revision is still the one the reload must
  // report.
  const std::uint64_t now = static_cast<std::uint64_t>(host->snapshot().revision);
  EXPECT_EQ(host->take_changes(), (std::vector<Change>{{"reload", "", "", now}}));

  // Subscribed again: what follows arrives.
  ASSERT_TRUE(agent_client(package.twin()).post("apply", add_track_body("After"), 10).has_value());
  EXPECT_EQ(host->take_changes(), (std::vector<Change>{{"edit", "After", "agent:bot", now + 1}}));
}

TEST(EngineHost, RequestsWithoutTheTokenAreRefusedAndNothingReachesTheHost) {
  HostPackage package;
  package.record({1});
  auto host = opened_host(EngineHost::open(package.path(), HostPackage::options()));
  ASSERT_TRUE(host);
  const std::int64_t start = host->snapshot().revision;
  // One client sends an empty token, the other one of the right length, 64 characters, so a check
  // of the length alone would not be enough.
  for (const std::string& token : {std::string(), std::string(64, '0')}) {
    auto refused = http::EngineHTTPClient(host->port(), token, "bot").post("apply", add_track_body("Sneak"), 10);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().code, "unauthorized");
  }
  EXPECT_TRUE(host->take_changes().empty());
  // The unchanged revision shows that the request was refused before it reached the project, and
  // not merely left out of the events.
  EXPECT_EQ(host->snapshot().revision, start);
}

TEST(EngineHost, UndoingARunOfStepsChecksRevisionAndHistory) {
  HostPackage package;
  package.record({1});
  auto host = opened_host(EngineHost::open(package.path(), HostPackage::options()));
  ASSERT_TRUE(host);
  const http::EngineHTTPClient agent = agent_client(package.twin());
  ASSERT_TRUE(agent.post("apply", add_track_body("One"), 10).has_value());
  ASSERT_TRUE(agent.post("apply", add_track_body("Two"), 10).has_value());
  const std::int64_t now = host->snapshot().revision;
  // The times are left out because `undo_steps` compares only label and author, position by
  // position.
  const ActivityStep one{std::nullopt, "One", "agent:bot", now - 1};
  const ActivityStep two{std::nullopt, "Two", "agent:bot", now};

  const struct {
    const char* name;
    std::vector<ActivityStep> expected;
    std::int64_t revision;
    Result<std::int64_t, std::string> answer;
  } refusals[] = {
      {"nothing to undo", {}, now - 5, 0},
      {"one revision behind", {two}, now - 1, unexpected(std::string("the project has just changed."))},
      {"another author",
       {ActivityStep{std::nullopt, "Two", "user", now}},
       now,
       unexpected(std::string("the undo history isn't what it should be here."))},
      {"out of order", {one, two}, now, unexpected(std::string("the undo history isn't what it should be here."))},
  };
  for (const auto& c : refusals) {
    EXPECT_EQ(host->undo_steps(c.expected, c.revision), c.answer) << c.name;
    EXPECT_EQ(host->snapshot().revision, now) << c.name;
  }
  EXPECT_EQ(host->undo_steps({two, one}, now), now + 2);
  EXPECT_EQ(host->next_steps().redo->label, "One");
}

TEST(EngineHost, RecordingsMadeSinceComeInAtOpen) {
  HostPackage package;
  package.record({1});
  {
    auto first = opened_host(EngineHost::open(package.path(), HostPackage::options()));
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->intake().has_value());  // the takeover imported the only take
  }
  package.record({1, 2});
  auto host = opened_host(EngineHost::open(package.path(), HostPackage::options()));
  ASSERT_TRUE(host);
  ASSERT_TRUE(host->intake().has_value());
  EXPECT_EQ(host->intake()->takes(), 1u);
  EXPECT_EQ(host->next_steps().undo->label, "Add Recording");
  EXPECT_EQ(host->next_steps().undo->author, "system");
  host->close();
  EXPECT_FALSE(opened_host(EngineHost::open(package.path(), HostPackage::options()))->intake().has_value());
}

// Eight agents edit at once while the editor's poll drains the changes: every edit arrives once, in revision
// order, and the activity log has every step.
TEST(EngineHost, EightClientsEditingWhileTheChangesAreDrained) {
  constexpr int kClients = 8;
  constexpr int kEdits = 12;
  HostPackage package;
  package.record({1});
  auto host = opened_host(EngineHost::open(package.path(), HostPackage::options()));
  ASSERT_TRUE(host);
  const std::int64_t start = host->snapshot().revision;
  std::atomic<int> failures{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) {
    clients.emplace_back([&, c] {
      const http::EngineHTTPClient agent = agent_client(package.twin(), fmt::format("bot-{}", c));
      for (int e = 0; e < kEdits; ++e) {
        if (!agent.post("apply", add_track_body(fmt::format("{}-{}", c, e)), 30)) ++failures;
      }
    });
  }
  std::vector<Change> seen;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (seen.size() < std::size_t{kClients * kEdits} && std::chrono::steady_clock::now() < deadline) {
    for (Change& change : host->take_changes()) seen.push_back(std::move(change));
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  for (std::thread& client : clients) client.join();
  EXPECT_EQ(failures.load(), 0);
  ASSERT_EQ(seen.size(), std::size_t{kClients * kEdits});
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].kind, "edit");
    EXPECT_EQ(seen[i].revision, static_cast<std::uint64_t>(start) + i + 1);
  }
  EXPECT_EQ(host->snapshot().revision, start + kClients * kEdits);
  std::lock_guard guard(host->activity()->mutex);
  EXPECT_EQ(host->activity()->log.revision(), start + kClients * kEdits);
  EXPECT_EQ(host->activity()->log.done().back().revision, start + kClients * kEdits);
}

}  // namespace
}  // namespace corvelin::app
