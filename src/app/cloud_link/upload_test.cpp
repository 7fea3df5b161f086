/*
 * Tests the resumable upload, from the part arithmetic up to whole transfers against a FakeCloud.
 * UploadFixture writes a file of pseudorandom bytes and builds its checkpoint; send() runs
 * send_parts on them, while hooks set on the fake decide how it answers. TestClock writes sleeps
 * down instead of waiting, so retry schedules can be compared as exact numbers. The results are
 * checked on both sides: what the fake stored and what the store kept on disk.
 */
#include "app/cloud_link/upload.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <random>
#include <thread>

#include "app/cloud_link/testing/fake_cloud.h"
#include "core/hash/sha256.h"
#include "core/json/parse.h"
#include "core/json/writer.h"
#include "media/io/testing/scratch_folder_test_support.h"

namespace corvelin::app::cloud_link::upload {
namespace {

namespace fs = std::filesystem;
using testing::FakeCloud;

// Uses the result without a check, so the text must be valid JSON.
Json parsed(std::string_view text) { return *parse_bytes(text); }

// The size is two parts of 5,242,880 bytes plus one byte, which makes a third part of length 1.
// updated_at stays 0, as for an upload that hasn't sent a part.
Checkpoint sample(std::string upload_id = "up-1") {
  Checkpoint c;
  c.api_base = "http://127.0.0.1:1";
  c.upload_id = std::move(upload_id);
  c.video_id = "vid";
  c.share_url = "https://share.invalid/1";
  c.title = "My talk";
  c.file = "/tmp/m ovie.mp4";
  c.size_bytes = 10'485'761;
  c.sha256 = std::string(64, 'a');
  // A quarter is exact in binary, so the value can be compared for equality after a trip through
  // the file.
  c.file_modified = 1700000000.25;
  c.part_size_bytes = 5'242'880;
  return c;
}

TEST(CheckpointTest, PartsOfAFile) {
  Checkpoint c = sample();
  EXPECT_EQ(c.part_count(), 3u);
  EXPECT_EQ(c.part_length(3), 1u);
  // Part 4 would start at 15,728,640, past the end of the file.
  EXPECT_EQ(c.part_length(4), 0u);
  c.completed_parts = {{"e", 2, 5'242'880}};
  EXPECT_EQ(c.missing(), (std::vector<std::uint64_t>{1, 3}));
  // With no part size there are no parts, so nothing is missing and nothing is divided by zero.
  c.part_size_bytes = 0;
  EXPECT_TRUE(c.missing().empty());
}

TEST(CheckpointTest, ReadsLenientlyAndFailsOnRequiredKeys) {
  auto c = Checkpoint::from_json(
      parsed(R"({"apiBase":"b","uploadId":"u","videoId":"v","shareUrl":"s","file":"/f","sizeBytes":3,"sha256":"h",)"
             R"("partSizeBytes":1,"completedParts":[{"partNumber":1,"etag":"e","sizeBytes":1},)"
             R"({"partNumber":"2","etag":"e","sizeBytes":1},3,{"partNumber":4,"etag":"e"}]})"));
  ASSERT_TRUE(c.has_value());
  // Only the first of the four elements is kept: the second has its number as a string, the third
  // isn't an object and the fourth has no size.
  EXPECT_EQ(c->completed_parts, (std::vector<Part>{{"e", 1, 1}}));
  EXPECT_EQ(c->title, "");
  EXPECT_EQ(c->file_modified, 0);
  EXPECT_EQ(c->updated_at, 0);
  // In turn: nearly every key missing, no sha256, a negative size, a title of the wrong type, and
  // an array where an object must be.
  for (std::string_view bad : {R"({"apiBase":"b"})",
                               R"({"apiBase":"b","uploadId":"u","videoId":"v","shareUrl":"s","file":"/f",)"
                               R"("sizeBytes":3,"partSizeBytes":1})",
                               R"({"apiBase":"b","uploadId":"u","videoId":"v","shareUrl":"s","file":"/f",)"
                               R"("sizeBytes":-3,"sha256":"h","partSizeBytes":1})",
                               R"({"apiBase":"b","uploadId":"u","videoId":"v","shareUrl":"s","file":"/f",)"
                               R"("sizeBytes":3,"sha256":"h","partSizeBytes":1,"title":4})",
                               "[]"}) {
    EXPECT_FALSE(Checkpoint::from_json(parsed(bad)).has_value()) << bad;
  }
}

TEST(StoreTest, WritesPrivatelyAndListsInOrder) {
  testing_support::ScratchFolder scratch("cloud-store");
  Store store(scratch / "a" / "uploads");
  // The folder doesn't exist yet; that reads as an empty store, not as an error.
  EXPECT_TRUE(store.load_all("b").empty());
  EXPECT_EQ(store.path("a.b"), store.path("a_b"));
  EXPECT_EQ(store.path("a/b").filename(), "a_b.json");
  // "é" takes two bytes in UTF-8 but gives a single "_".
  EXPECT_EQ(store.path("é-1").filename(), "_-1.json");

  // Written first but with the later time, while "first" keeps 0. The order expected below can
  // therefore only come from the sort by time, not from the order of writing.
  Checkpoint late = sample("late");
  late.updated_at = 10;
  // The quotes belong to the ETag and must come through the JSON escaping unchanged.
  late.completed_parts = {{"\"e1\"", 1, 5}};
  Checkpoint first = sample("first");
  Checkpoint other_base = sample("other");
  // One "/" more is enough to make it another service, so load_all must leave this one out.
  other_base.api_base += "/";
  for (const Checkpoint& c : {late, first, other_base}) ASSERT_TRUE(store.write(c).has_value());

  struct stat s {};
  ASSERT_EQ(::stat(store.path("late").c_str(), &s), 0);
  EXPECT_EQ(s.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(store.folder().c_str(), &s), 0);
  EXPECT_EQ(s.st_mode & 0777, 0700u);

  // Three files that must not be listed. This one holds a valid checkpoint, so only its capital
  // extension keeps it out; the next has a temporary name, and the last is JSON that was cut off.
  std::ofstream(store.folder() / "caps.JSON") << to_compact(late.to_json());
  std::ofstream(store.folder() / ".x.json.tmp-1") << "{";
  std::ofstream(store.folder() / "broken.json") << "{\"apiBase\":";
  const auto listed = store.load_all(sample().api_base);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0], first);
  EXPECT_EQ(listed[1], late);
  // A file that can't be read is skipped, not deleted.
  EXPECT_TRUE(fs::exists(store.folder() / "broken.json"));
  store.remove("late");
  // No such file exists; the call must simply do nothing.
  store.remove("never");
  EXPECT_EQ(store.load_all(sample().api_base).size(), 1u);
}

// A clock whose sleeps are only written down.
struct TestClock {
  // Shared, because the policy holds copies of the clock's functions and the test must see the
  // sleeps they record.
  std::shared_ptr<std::vector<double>> sleeps = std::make_shared<std::vector<double>>();
  long nanoseconds = 0;
  // The nanoseconds are copied when this is called, so a test has to set them first. The time
  // stands still: with 0 nanoseconds the jitter is always 0.5, which halves every backoff delay.
  PolicyClock clock() const {
    auto s = sleeps;
    long ns = nanoseconds;
    return PolicyClock{[ns] { return std::timespec{1'700'000'000, ns}; }, [s](double d) { s->push_back(d); }};
  }
};

TEST(RetryPolicyTest, Delays) {
  struct Case {
    std::uint32_t attempt;
    std::optional<double> retry_after;
    long nanoseconds;
    double expected;
  };
  const double nan = std::nan("");
  // Attempt 5 gives 16 × 0.5 = 8, and attempt 6 gives 32, capped to 30, × 0.5 = 15. Attempt 40
  // also ends at the cap: 30 × 0.9995 = 29.985. Of 123,456,999 nanoseconds only the 999 counts.
  // Retry-After values of 120 and 2.5 give 60 and 2.5 with no jitter, while the negative, NaN and
  // infinite ones fall back to 2 × 0.5 = 1.
  const Case cases[] = {
      {1, std::nullopt, 0, 0.5},
      {1, std::nullopt, 999, 0.9995},
      {1, std::nullopt, 123'456'999, 0.9995},
      {5, std::nullopt, 0, 8},
      {6, std::nullopt, 0, 15},
      {40, std::nullopt, 999, 29.985},
      {0, std::nullopt, 0, 0.5},
      {2, 120.0, 999, 60},
      {2, 2.5, 999, 2.5},
      {2, -3.0, 0, 1},
      {2, nan, 0, 1},
      {2, HUGE_VAL, 0, 1},
  };
  for (const Case& c : cases) {
    TestClock clock;
    clock.nanoseconds = c.nanoseconds;
    RetryPolicy policy{1, 30, 6, clock.clock()};
    EXPECT_DOUBLE_EQ(policy.delay(c.attempt, c.retry_after), c.expected) << c.attempt << " " << c.nanoseconds;
  }
}

// A pause is enough to cancel the request on the wire. Once cancelled, a later pause must not
// change the mode back.
TEST(ControlTest, CancelIsFinalAndStopsThePartOnTheWire) {
  Control control;
  auto watch = std::make_shared<net::DownloadWatch>();
  control.on_wire(watch);
  control.set(Mode::paused);
  EXPECT_TRUE(watch->is_cancelled());
  control.set(Mode::cancelled);
  control.set(Mode::paused);
  EXPECT_EQ(control.mode(), Mode::cancelled);
  EXPECT_EQ(UploadError{UploadError::Stopped{Mode::paused}}.message(), "Paused.");
}

// A file of random bytes, its checkpoint against the fake and the means to send it.
struct UploadFixture {
  // The order of these members matters, since they are initialised from top to bottom: client
  // needs the address of fake, store needs scratch and policy needs clock.
  testing_support::ScratchFolder scratch{"cloud-upload"};
  FakeCloud fake;
  CloudClient client{fake.base()};
  Store store{scratch / "uploads"};
  TestClock clock;
  RetryPolicy policy{1, 30, 6, clock.clock()};
  Control control;
  std::string bytes;
  Checkpoint checkpoint;

  // The defaults make ten parts of 100 bytes, few enough to be signed in one batch.
  explicit UploadFixture(std::size_t size = 1000, std::uint64_t part_size = 100) {
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(7);
    bytes.resize(size);
    for (char& b : bytes) b = static_cast<char>(random());
    // The unnamed stream is closed at the end of this statement, so the stat below sees the final
    // size and time.
    std::ofstream(scratch / "master.mp4", std::ios::binary) << bytes;
    struct stat s {};
    ::stat((scratch / "master.mp4").c_str(), &s);
    // The values follow the order of Checkpoint's fields, so a field added in the middle has to be
    // added here as well.
    checkpoint =
        Checkpoint{fake.base(), "up-1",    "vid-1", "https://s", "T", scratch / "master.mp4", size, sha256_hex(bytes),
                   modified(s), part_size, {},      "",          0};
  }

  // Works on the fixture's own checkpoint, which grows with each part, so a second call carries on
  // where the first one ended.
  Result<void, UploadError> send() {
    return send_parts(client, "tok", store, checkpoint, control, policy, nullptr, nullptr);
  }
  // No byte lost or doubled, each part stored once.
  void expect_whole() const {
    EXPECT_EQ(sha256_hex(fake.assembled()), sha256_hex(bytes));
    for (const auto& [n, times] : fake.stores()) EXPECT_EQ(times, 1) << "part " << n;
  }
};

TEST(SendPartsTest, SendsEveryPartAndKeepsTheCheckpoint) {
  // 6000 bytes in parts of 100 make 60 parts, so signing takes batches of 25, 25 and 10, and the
  // second batch starts at part 26.
  UploadFixture f(6000, 100);
  std::vector<Sent> progress;
  auto sent = send_parts(
      f.client, "tok", f.store, f.checkpoint, f.control, f.policy, [&](const Sent& s) { progress.push_back(s); },
      nullptr);
  ASSERT_TRUE(sent.has_value()) << sent.error().message();
  f.expect_whole();
  const auto batches = f.fake.sign_batches();
  ASSERT_EQ(batches.size(), 3u);
  EXPECT_EQ(batches[0].size(), 25u);
  EXPECT_EQ(batches[1].front(), 26u);
  EXPECT_EQ(batches[2].size(), 10u);
  EXPECT_EQ(progress.back(), (Sent{6000, 6000, 60, 60}));
  const auto stored = f.store.load_all(f.fake.base());
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].completed_parts.size(), 60u);
  EXPECT_EQ(stored[0].completed_parts[0].etag, "\"etag-1\"");
  // Nothing is missing now: no request at all.
  const std::size_t before = f.fake.connections();
  EXPECT_TRUE(f.send().has_value());
  EXPECT_EQ(f.fake.connections(), before);
}

TEST(SendPartsTest, RecoversFromStorageFaults) {
  using Fault = FakeCloud::Fault;
  struct Case {
    const char* name;
    std::function<std::optional<Fault>(std::uint64_t, int)> rule;
    std::vector<double> sleeps;
    bool stored_once = true;  // a part acknowledged without an ETag was stored, and is stored again
  };
  // The rules get the part number and the number of the try. A dropped connection and a missing
  // ETag wait 1 × 0.5 s before the second try. The 503 comes twice and each time waits the 2.5 s
  // its header asks for, without jitter. A 403 leads to a new signature and not to a wait, so its
  // list is empty.
  const Case cases[] = {
      {"dropped mid-part",
       [](std::uint64_t n, int a) { return n == 2 && a == 1 ? std::optional(Fault::dropped_after(40)) : std::nullopt; },
       {0.5}},
      {"503 with Retry-After",
       [](std::uint64_t n, int a) {
         return n == 3 && a < 3 ? std::optional(Fault::answer(503, "Retry-After: 2.5\r\n")) : std::nullopt;
       },
       {2.5, 2.5}},
      {"2xx without ETag",
       [](std::uint64_t n, int a) { return n == 1 && a == 1 ? std::optional(Fault::without_etag()) : std::nullopt; },
       {0.5},
       false},
      {"403 twice",
       [](std::uint64_t n, int a) { return n == 4 && a <= 2 ? std::optional(Fault::answer(403)) : std::nullopt; },
       {}},
  };
  for (const Case& c : cases) {
    // A new fixture for each case, so that neither stored parts nor recorded sleeps carry over.
    UploadFixture f;
    f.fake.fault = c.rule;
    auto sent = f.send();
    ASSERT_TRUE(sent.has_value()) << c.name << ": " << sent.error().message();
    EXPECT_EQ(*f.clock.sleeps, c.sleeps) << c.name;
    // Checked in every case: even when a part is stored twice, the assembled file must be right.
    EXPECT_EQ(sha256_hex(f.fake.assembled()), sha256_hex(f.bytes)) << c.name;
    if (c.stored_once) {
      SCOPED_TRACE(c.name);
      f.expect_whole();
    }
  }
}

TEST(SendPartsTest, EndsWithTheRightFailure) {
  using Fault = FakeCloud::Fault;
  {
    UploadFixture f;
    f.fake.fault = [](std::uint64_t n, int) { return n == 4 ? std::optional(Fault::answer(403)) : std::nullopt; };
    // The count of tries is added only when they run out. The 404 below isn't retried, so its
    // message has no such ending.
    EXPECT_EQ(f.send().error().message(), "The storage refused part 4 (HTTP 403). (after 6 tries)");
    EXPECT_EQ(f.fake.sign_batches().size(), 6u);  // the batch, then part 4 alone five times
    // Parts 1 to 3 were saved before part 4 failed, so they needn't be sent again.
    EXPECT_EQ(f.store.load_all(f.fake.base()).at(0).completed_parts.size(), 3u);
  }
  {
    UploadFixture f;
    f.fake.fault = [](std::uint64_t n, int) { return n == 2 ? std::optional(Fault::answer(404)) : std::nullopt; };
    EXPECT_EQ(f.send().error().message(), "The storage refused part 2 (HTTP 404).");
    EXPECT_TRUE(f.clock.sleeps->empty());
  }
  {
    UploadFixture f;
    // Only the first four parts of the batch get an address; the gap is noticed when the turn
    // comes to part 5.
    f.fake.sign_at_most = 4;
    EXPECT_EQ(f.send().error().message(), "The cloud didn't sign part 5.");
  }
  {
    UploadFixture f;
    f.fake.fault = [](std::uint64_t, int) { return std::optional(Fault::answer(500)); };
    EXPECT_EQ(f.send().error().message(), "The storage didn't take part 1 (HTTP 500). (after 6 tries)");
    // Six tries have five waits between them, and none follows the last.
    EXPECT_EQ(f.clock.sleeps->size(), 5u);
  }
}

TEST(SendPartsTest, PauseAndCancelStopThePartOnTheWire) {
  for (Mode stop : {Mode::paused, Mode::cancelled}) {
    UploadFixture f;
    std::chrono::steady_clock::time_point asked;
    // The fake holds back its answer for part 3, so the request is still open when the stop comes.
    f.fake.fault = [](std::uint64_t n, int) {
      return n == 3 ? std::optional(FakeCloud::Fault::held(800)) : std::nullopt;
    };
    f.fake.on_part_arrived = [&](std::uint64_t n) {
      if (n != 3) return;
      // Taken just before the stop is set, so the time measured covers the cancel and the whole
      // way back out of send().
      asked = std::chrono::steady_clock::now();
      f.control.set(stop);
    };
    auto sent = f.send();
    const auto took = std::chrono::steady_clock::now() - asked;
    ASSERT_FALSE(sent.has_value());
    EXPECT_EQ(sent.error(), (UploadError{UploadError::Stopped{stop}}));
    // The stop has to break off the open request; waiting for the held answer would take too long
    // for this limit.
    EXPECT_LT(took, std::chrono::milliseconds(100));
    // Parts 1 and 2 are kept; part 3 must not be recorded.
    EXPECT_EQ(f.store.load_all(f.fake.base()).at(0).completed_parts.size(), 2u);
  }
}

TEST(SendPartsTest, AStopWhileSigningIsRetriedEndsInFailed) {
  UploadFixture f;
  f.fake.sign_failures = 3;
  // The pause comes during the first retry sleep. The second signing call still goes out and fails
  // as well, and only then is the mode read, so its error is returned as Failed instead of
  // Stopped.
  f.policy.clock.sleep = [&](double) { f.control.set(Mode::paused); };
  EXPECT_EQ(f.send().error(), (UploadError{UploadError::Failed{"Signing is busy."}}));
  EXPECT_EQ(f.fake.sign_batches().size(), 2u);  // the stop is seen after the retry it slept for
  // Two failures and then a success, this time without a stop, show that the same checkpoint can
  // still be sent.
  f.fake.sign_failures = 2;
  // The fixture's own Control is still paused and would end send_parts at once.
  Control fresh;
  f.policy.clock.sleep = [](double) {};
  EXPECT_TRUE(send_parts(f.client, "tok", f.store, f.checkpoint, fresh, f.policy, nullptr, nullptr).has_value());
  f.expect_whole();
}

TEST(ReconcileTest, RestartAfterAStopAdoptsTheCloudsList) {
  UploadFixture f;
  // Part 4 is on the wire when the pause comes; the storage never takes that copy.
  f.fake.fault = [](std::uint64_t n, int) {
    return n == 4 ? std::optional(FakeCloud::Fault::held(800, 500)) : std::nullopt;
  };
  f.fake.on_part_arrived = [&](std::uint64_t n) {
    if (n == 4) f.control.set(Mode::paused);
  };
  ASSERT_FALSE(f.send().has_value());
  // The old checkpoint claims a part the cloud never took; the cloud's list wins.
  Checkpoint old = f.store.load_all(f.fake.base()).at(0);
  // If this entry were believed, missing() would leave out part 4 and the assembled file would
  // lack 100 bytes.
  old.completed_parts.push_back(Part{"\"bogus\"", 4, 100});
  // The fault and the hook are cleared, or part 4 would be held and paused again.
  f.fake.fault = nullptr;
  f.fake.on_part_arrived = nullptr;
  auto reconciled = reconcile(f.client, "tok", f.store, old, f.policy);
  ASSERT_TRUE(reconciled.has_value());
  auto* resume = std::get_if<Reconciled::Resume>(&reconciled->value);
  ASSERT_NE(resume, nullptr);
  ASSERT_EQ(resume->checkpoint.completed_parts.size(), 3u);
  // The entries now come from the fake's list, which gives no usable size. The resume still works,
  // because missing() goes by part number.
  EXPECT_EQ(resume->checkpoint.completed_parts[2].size_bytes, 0u);
  Control fresh;
  ASSERT_TRUE(send_parts(f.client, "tok", f.store, resume->checkpoint, fresh, f.policy, nullptr, nullptr).has_value());
  f.expect_whole();
}

TEST(ReconcileTest, DropsWhatCannotGoOn) {
  struct Case {
    const char* name;
    std::function<void(UploadFixture&)> setup;
    std::string dropped;  // empty: Complete
  };
  const std::string gone = "The cloud no longer has this upload: it expired or was cancelled.";
  const std::string changed = "The video being sent changed or went, so its upload was cancelled.";
  // The first three cases are decided by the cloud's answer alone; the last three have an upload
  // still open in the cloud but a file that no longer fits. A time that is off by exactly 1 s is
  // already too far.
  const Case cases[] = {
      {"aborted", [](UploadFixture& f) { f.fake.state = "aborted"; }, gone},
      {"410", [](UploadFixture& f) { f.fake.status_answer = std::pair(410, std::string()); }, gone},
      {"complete", [](UploadFixture& f) { f.fake.state = "complete"; }, ""},
      {"resized", [](UploadFixture& f) { f.checkpoint.size_bytes += 1; }, changed},
      {"touched", [](UploadFixture& f) { f.checkpoint.file_modified -= 1; }, changed},
      {"gone", [](UploadFixture& f) { fs::remove(f.checkpoint.file); }, changed},
  };
  for (const Case& c : cases) {
    UploadFixture f;
    c.setup(f);
    // Saved first, so that the check at the end of the loop shows reconcile deleted the file.
    ASSERT_TRUE(f.store.write(f.checkpoint).has_value());
    auto reconciled = reconcile(f.client, "tok", f.store, f.checkpoint, f.policy);
    ASSERT_TRUE(reconciled.has_value()) << c.name;
    if (c.dropped.empty()) {
      EXPECT_TRUE(std::holds_alternative<Reconciled::Complete>(reconciled->value)) << c.name;
    } else {
      auto* dropped = std::get_if<Reconciled::Dropped>(&reconciled->value);
      ASSERT_NE(dropped, nullptr) << c.name;
      EXPECT_EQ(dropped->message, c.dropped) << c.name;
    }
    EXPECT_FALSE(fs::exists(f.store.path(f.checkpoint.upload_id))) << c.name;
  }
  UploadFixture f;
  // Half a second is within the tolerance, so the upload goes on.
  f.checkpoint.file_modified -= 0.5;
  auto reconciled = reconcile(f.client, "tok", f.store, f.checkpoint, f.policy);
  ASSERT_TRUE(reconciled.has_value());
  EXPECT_TRUE(std::holds_alternative<Reconciled::Resume>(reconciled->value));
  // Being signed out is an error and not a Dropped result: it says nothing about the upload
  // itself.
  f.fake.status_answer = std::pair(401, std::string());
  EXPECT_EQ(reconcile(f.client, "tok", f.store, f.checkpoint, f.policy).error(), UploadError{UploadError::SignedOut{}});
}

}  // namespace
}  // namespace corvelin::app::cloud_link::upload
