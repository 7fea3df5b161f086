/*
 * Drives real link jobs from start to end against a fake cloud, a scratch folder and a fake clock,
 * and checks what each one leaves behind. A harness supplies the environment, a stub render that
 * writes a file of known size, and the callbacks. Most tests start a job, wait for its thread to
 * end, then compare the final step with the requests the fake recorded and the files still on
 * disk. Tests that interrupt a job do it from hooks called while it works, and guard the handle
 * with a mutex because a hook can fire before the handle is stored.
 */
#include "app/cloud_link/link_job.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "app/cloud_link/testing/fake_cloud.h"
#include "app/export_model/number_texts.h"
#include "core/hash/sha256.h"
#include "core/json/parse.h"
#include "core/online/privacy_switches.h"
#include "media/io/testing/scratch_folder_test_support.h"

namespace corvelin::app::cloud_link::job {

// GoogleTest finds this by argument-dependent lookup, so it has to sit in the namespace of Step
// and not in the unnamed one below. A failed comparison of steps then prints the key and the
// words.
void PrintTo(const Step& step, std::ostream* out) { *out << step.key() << " \"" << step.words() << "\""; }

namespace {

namespace fs = std::filesystem;
using testing::FakeCloud;

// A clock whose sleeps move its time on at once; a test may act on each sleep.
struct FakeClock {
  struct State {
    std::mutex mutex;
    double now = 1'700'000'000;
    std::vector<double> sleeps;
    std::function<void()> on_sleep;
  };
  // The functions made by policy hold this pointer too, so every copy of the clock inside a job
  // sees the same time, and the state lives as long as any of them.
  std::shared_ptr<State> state = std::make_shared<State>();

  upload::PolicyClock policy() const {
    return upload::PolicyClock{[s = state] {
                                 std::lock_guard hold(s->mutex);
                                 // Fractions are dropped here but kept in the state, so fifty
                                 // sleeps of 0.02 add up to about one second even though a single
                                 // one usually doesn't change the time read.
                                 return std::timespec{static_cast<std::time_t>(s->now), 0};
                               },
                               [s = state](double seconds) {
                                 std::function<void()> act;
                                 {
                                   std::lock_guard hold(s->mutex);
                                   s->now += seconds;
                                   s->sleeps.push_back(seconds);
                                   // The hook is copied under the lock and called after it is
                                   // released. The mutex isn't recursive, so a hook that read the
                                   // clock or its sleeps while it was held would deadlock.
                                   act = s->on_sleep;
                                 }
                                 if (act) act();
                                 // The handle's short polls wait for the thread really; the job's waits don't.
                                 if (seconds < 0.1) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
                               }};
  }
  // Returns a copy, since a job's thread may still be adding to the list. The handle's polls land
  // in it too, so callers filter by length.
  std::vector<double> sleeps() const {
    std::lock_guard hold(state->mutex);
    return state->sleeps;
  }
};

// The render and the ready callback keep a pointer to the harness, so a test has to wait for its
// job's thread before the harness goes out of scope.
struct Harness {
  testing_support::ScratchFolder folder{"link-job"};
  FakeCloud fake;
  FakeClock clock;
  // With the part size of 1,000 set in the constructor this makes three parts: 1,000, 1,000 and
  // 500 bytes.
  std::uint64_t master_bytes = 2500;
  std::atomic<int> renders{0};
  std::string readied;
  std::mutex readied_mutex;
  // Called inside the stub render, after the file is written; a test stops the job there.
  std::function<void(const render::ExportControl&)> during_render;

  Harness() { fake.part_size = 1000; }

  fs::path masters() const { return folder / "masters"; }
  upload::Store store() const { return upload::Store(folder / "uploads"); }

  Env env() {
    // The last two values are ready_every and ready_within. The retry policy carries the fake
    // clock, so backoff and the half hour of checking pass without real waiting.
    Env e{CloudClient(fake.base()), "tok", folder.path(), upload::RetryPolicy{1, 30, 6, clock.policy()}, 5, 1800};
    return e;
  }

  RenderTask render() {
    return [this](const fs::path& path, const render::ExportControl& control,
                  const std::function<void(double)>& progress) -> RenderOutcome {
      ++renders;
      progress(0.5);
      std::ofstream(path, std::ios::binary) << std::string(master_bytes, 'm');
      if (during_render) during_render(control);
      // Checked after the hook, so a hook that cancels the export control takes effect in the same
      // render. The stub then removes its own file, and the job gets no master at all.
      if (control.is_cancelled()) {
        fs::remove(path);
        return RenderCancelled{};
      }
      return Rendered{path, kept::Facts{"2160p", 1920, 1080, 4000, 30, 1}};
    };
  }
  // Every harness job describes the same edit, which is what lets a second job match the master a
  // first one kept.
  static kept::Source source() { return kept::Source{"prj_1", "/projects/talk", std::string(64, 'a')}; }

  LinkJob make(std::string title = "Talk") {
    NewLink link;
    link.title = std::move(title);
    link.project_id = "prj_1";
    link.project_title = "Talk";
    link.uhd = true;
    return LinkJob::make(
        env(), link, [] { return source(); }, render(),
        [this](const std::string& url) {
          std::lock_guard hold(readied_mutex);
          readied = url;
        },
        [](const upload::Checkpoint&) {});
  }

  // The request bodies of the creates, parsed.
  std::vector<Json> creates() const {
    std::vector<Json> bodies;
    for (const auto& r : fake.requests()) {
      if (r.method == "POST" && r.target == "/v1/uploads") bodies.push_back(*parse_bytes(r.body));
    }
    return bodies;
  }
  // A folder that doesn't exist counts as empty, and names starting with a dot are left out of the
  // count.
  std::size_t files_in(const fs::path& dir) const {
    std::error_code ignored;
    if (!fs::exists(dir)) return 0;
    std::size_t n = 0;
    for (const auto& entry : fs::directory_iterator(dir, ignored)) {
      if (!entry.path().filename().string().starts_with(".")) ++n;
    }
    return n;
  }
};

// Waits at most 20 seconds and joins the thread once it has ended. After a timeout the test is
// marked failed but goes on with whatever step the view shows.
Step finished(LinkJob& job) {
  EXPECT_TRUE(job.wait(20));
  return job.view().step;
}

// Accepts the title at the top level or inside "video". The body must be an object with a title in
// one of the two places.
std::string title_sent(const Json& create) {
  const Object* o = create.as_object();
  if (const Json* t = o->find("title"); t && t->as_string()) return *t->as_string();
  const Json* video = o->find("video");
  return *video->as_object()->find("title")->as_string();
}

TEST(LinkJobStepTest, KeysAndWords) {
  struct Case {
    Step step;
    std::string key;
    std::string words;
  };
  // The expected words name the part under way, not the parts done: 0 of 3 done reads "part 1 of
  // 3", 3 of 3 stays at part 3 instead of going to 4, and an empty total still says part 1. The
  // fraction 0.426 is rounded to 43%.
  const std::vector<Case> cases = {
      {Step{Step::Rendering{0.426}}, "rendering:43", "Rendering the video for the link: 43%"},
      {Step{Step::Uploading{0, 30'000'000, 0, 3}}, "uploading:0/3",
       fmt::format("Uploading: part 1 of 3 ({} of {})", exporting::byte_text(0), exporting::byte_text(30'000'000))},
      {Step{Step::Uploading{30'000'000, 30'000'000, 3, 3}}, "uploading:3/3",
       fmt::format("Uploading: part 3 of 3 ({0} of {0})", exporting::byte_text(30'000'000))},
      {Step{Step::Uploading{0, 0, 0, 0}}, "uploading:0/0",
       fmt::format("Uploading: part 1 of 0 ({0} of {0})", exporting::byte_text(0))},
      {Step{Step::Failed{"No."}}, "failed", "No."},
      {Step{Step::StillProcessing{}}, "still_processing",
       "Uploaded. It's still being made playable; the link works as soon as it's done."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.step.key(), c.key);
    EXPECT_EQ(c.step.words(), c.words) << c.key;
  }
}

TEST(LinkJobHashTest, DigestAndIdempotencyKey) {
  testing_support::ScratchFolder folder("link-hash");
  // Three full 1 MiB buffers and a last read of 17 bytes, so a mistake at a buffer border or in
  // the short tail would change the digest.
  const std::string bytes(3 * 1'048'576 + 17, 'x');
  std::ofstream(folder / "m.mp4", std::ios::binary) << bytes;
  const auto digest = sha256_file(folder / "m.mp4");
  ASSERT_TRUE(digest.has_value());
  EXPECT_EQ(*digest, sha256_hex(bytes));
  EXPECT_FALSE(sha256_file(folder / "missing.mp4").has_value());

  const std::string key = idempotency_key(*digest, bytes.size(), folder / "m.mp4");
  EXPECT_EQ(key, idempotency_key(*digest, bytes.size(), folder / "m.mp4"));
  ASSERT_EQ(key.size(), 36u);
  // The digits are grouped 8-4-4-4-12, which puts the dashes at 8, 13, 18 and 23.
  for (std::size_t i = 0; i < key.size(); ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      EXPECT_EQ(key[i], '-') << key;
    } else {
      EXPECT_TRUE((key[i] >= '0' && key[i] <= '9') || (key[i] >= 'A' && key[i] <= 'F')) << key;
    }
  }
  // The file n.mp4 is never written, so the key depends on the path given and not on reading the
  // file. Changing either the path or the length alone must give another key.
  EXPECT_NE(key, idempotency_key(*digest, bytes.size(), folder / "n.mp4"));
  EXPECT_NE(key, idempotency_key(*digest, bytes.size() + 1, folder / "m.mp4"));
}

TEST(LinkJobTest, MakesTheLinkAndCleansUp) {
  Harness h;
  LinkJob job = h.make();
  EXPECT_EQ(finished(job), Step{Step::Ready{}});
  const View view = job.view();
  EXPECT_EQ(view.url, "https://share.invalid/1");
  EXPECT_EQ(view.upload_id, "up-1");
  // Read without its mutex because the thread has been joined by then.
  EXPECT_EQ(h.readied, "https://share.invalid/1");
  EXPECT_EQ(h.fake.stores().size(), 3u) << "2,500 bytes in parts of 1,000";
  EXPECT_EQ(h.files_in(h.folder / "uploads"), 0u) << "the checkpoint goes once complete";
  EXPECT_EQ(kept::load_all(h.masters()).size(), 0u) << "the record goes once the upload exists";
  // The same master gives the same key when created again.
  const auto requests = h.fake.requests();
  const auto create = std::find_if(requests.begin(), requests.end(),
                                   [](const auto& r) { return r.method == "POST" && r.target == "/v1/uploads"; });
  ASSERT_NE(create, requests.end());
  EXPECT_TRUE(std::any_of(create->headers.begin(), create->headers.end(), [](const auto& field) {
    return field.first == "Idempotency-Key" && field.second.size() == 36;
  }));
}

TEST(LinkJobTest, TitlesAreTrimmedFilledAndCut) {
  // The harness always sets a project title of "Talk", so the blank case also shows that a blank
  // title becomes "Recording" and doesn't borrow the project's.
  for (const auto& [given, sent] : std::vector<std::pair<std::string, std::string>>{
           {"  ", "Recording"}, {std::string(200, 't'), std::string(120, 't')}, {" Talk ", "Talk"}}) {
    Harness h;
    LinkJob job = h.make(given);
    (void)finished(job);
    ASSERT_EQ(h.creates().size(), 1u);
    EXPECT_EQ(title_sent(h.creates()[0]), sent);
  }
}

TEST(LinkJobTest, CancelsAtEachStage) {
  {  // during the render: no upload at all
    Harness h;
    h.during_render = [](const render::ExportControl& control) { control.cancel(); };
    LinkJob job = h.make();
    EXPECT_EQ(finished(job), Step{Step::Cancelled{}});
    EXPECT_TRUE(h.creates().empty());
  }
  {  // after the render, before hashing: the fresh master and its record go
    Harness h;
    std::optional<LinkJob> job;
    std::mutex m;
    h.during_render = [&](const render::ExportControl&) {
      std::lock_guard hold(m);
      // Only the upload's control is cancelled here, not the export control, so the stub still
      // reports a finished render. The job itself has to notice the cancel and remove the master.
      job->control().cancel_flag.store(true);
      job->control().set(upload::Mode::cancelled);
    };
    {
      // Held while the handle is stored. The job's thread may reach the hook before emplace
      // returns, and the hook then blocks on the mutex until the handle is there to use.
      std::lock_guard hold(m);
      job.emplace(h.make());
    }
    EXPECT_EQ(finished(*job), Step{Step::Cancelled{}});
    EXPECT_TRUE(h.creates().empty());
    EXPECT_EQ(h.files_in(h.masters()), 0u);
  }
  {  // during the upload: aborted, the checkpoint deleted
    Harness h;
    std::optional<LinkJob> job;
    std::mutex m;
    h.fake.on_part_arrived = [&](std::uint64_t part) {
      // Stops at the second of three parts, when an upload already exists in the cloud and so has
      // to be aborted there as well as forgotten here.
      if (part != 2) return;
      std::lock_guard hold(m);
      job->cancel();
    };
    {
      std::lock_guard hold(m);
      job.emplace(h.make());
    }
    EXPECT_EQ(finished(*job), Step{Step::Cancelled{}});
    const auto requests = h.fake.requests();
    EXPECT_TRUE(
        std::any_of(requests.begin(), requests.end(), [](const auto& r) { return r.target.ends_with("/abort"); }));
    EXPECT_EQ(h.files_in(h.folder / "uploads"), 0u);
  }
}

TEST(LinkJobTest, FailedCreates) {
  // The message is compared only where the master is kept, which is why the signed-out case leaves
  // it empty.
  struct Case {
    const char* what;
    std::vector<std::pair<int, std::string>> answers;
    bool kept;
    std::string message;
  };
  const std::string busy = R"({"error":{"message":"Busy."}})";
  const std::vector<Case> cases = {
      {"six retryable failures", std::vector<std::pair<int, std::string>>(6, {503, busy}), true, "Busy."},
      {"conflict",
       {{409, R"({"error":{"code":"conflict","message":"Same upload running."}})"}},
       true,
       "The cloud is already working on this; try again in a moment."},
      {"signed out", {{401, "{}"}}, false, ""},
  };
  for (const Case& c : cases) {
    Harness h;
    h.fake.create_failures = c.answers;
    LinkJob job = h.make();
    const Step step = finished(job);
    ASSERT_TRUE(step.is<Step::Failed>()) << c.what;
    const std::vector<kept::Kept> records = kept::load_all(h.masters());
    if (c.kept) {
      ASSERT_EQ(records.size(), 1u) << c.what;
      EXPECT_EQ(records[0].error, c.message) << c.what;
      EXPECT_EQ(step.words(), kept::kept_words(c.message, h.master_bytes)) << c.what;
      EXPECT_TRUE(job.view().kept.has_value()) << c.what;
    } else {
      // Being signed out leaves neither a record nor a file, unlike the busy and conflict cases,
      // which keep the master for another try.
      EXPECT_TRUE(records.empty()) << c.what;
      EXPECT_EQ(h.files_in(h.masters()), 0u) << c.what;
    }
  }
  Harness h;
  h.fake.create_failures = std::vector<std::pair<int, std::string>>(6, {503, busy});
  LinkJob job = h.make();
  (void)finished(job);
  EXPECT_EQ(h.creates().size(), 6u) << "six attempts, then the last error stands";
  const auto sleeps = h.clock.sleeps();
  // Six attempts have five waits between them. The handle's 20 ms polls are recorded in the same
  // list, and the 0.5 second threshold leaves them out.
  EXPECT_EQ(std::count_if(sleeps.begin(), sleeps.end(), [](double s) { return s >= 0.5; }), 5);
}

TEST(LinkJobTest, ThePrivacySwitchOffKeepsTheMasterWithoutARequest) {
  Harness h;
  const std::optional<fs::path> before = online::followed_file();
  // The switches are global and not part of the Env, so the test points them at a file in its
  // scratch folder before turning one off, and puts the earlier file back afterwards.
  online::follow_file(h.folder / "privacy.json");
  ASSERT_TRUE(online::set(online::Online::cloud_link, false).has_value());
  LinkJob job = h.make();
  const Step step = finished(job);
  // Turned on again as soon as the job has ended, since the later tests in this process need links
  // to be allowed.
  ASSERT_TRUE(online::set(online::Online::cloud_link, true).has_value());
  EXPECT_TRUE(online::is_on(online::Online::cloud_link));
  if (before) online::follow_file(*before);
  EXPECT_TRUE(step.is<Step::Failed>());
  EXPECT_TRUE(h.creates().empty());
  EXPECT_EQ(kept::load_all(h.masters()).size(), 1u);
}

TEST(LinkJobTest, APauseWhileTheCreateIsRetriedKeepsTheMaster) {
  Harness h;
  h.fake.create_failures = std::vector<std::pair<int, std::string>>(6, {503, R"({"error":{"message":"Busy."}})"});
  std::optional<LinkJob> job;
  std::mutex m;
  // Set before the job starts. It runs for every sleep on the clock, the handle's polls as well as
  // the retry waits, so it can be called on either thread and pause more than once. The mutex must
  // be free again before the test waits for the job.
  h.clock.state->on_sleep = [&] {
    std::lock_guard hold(m);
    job->pause();
  };
  {
    std::lock_guard hold(m);
    job.emplace(h.make());
  }
  const Step step = finished(*job);
  EXPECT_EQ(step.words(), kept::kept_words("it stopped before the upload began", h.master_bytes));
  EXPECT_EQ(kept::load_all(h.masters()).size(), 1u);
  // Six failures are queued, but the pause ends the job during the retries, so a single create
  // goes out.
  EXPECT_EQ(h.creates().size(), 1u);
}

TEST(LinkJobTest, AKeptMasterIsUploadedWithoutARender) {
  Harness h;
  // Only one failure is queued: the first job ends with its master kept, and the second job's
  // create goes through.
  h.fake.create_failures = {{409, R"({"error":{"code":"conflict","message":"Later."}})"}};
  LinkJob first = h.make();
  (void)finished(first);
  ASSERT_EQ(h.renders.load(), 1);
  LinkJob again = h.make();
  EXPECT_EQ(finished(again), Step{Step::Ready{}});
  EXPECT_EQ(h.renders.load(), 1) << "the kept master matched the edit";
}

TEST(LinkJobTest, WaitingForTheVideo) {
  {  // it stays processing: the job stops waiting after 30 minutes
    Harness h;
    h.fake.video_state = "processing";
    LinkJob job = h.make();
    EXPECT_EQ(finished(job), Step{Step::StillProcessing{}});
    const auto sleeps = h.clock.sleeps();
    // 1,800 seconds at 5 seconds apart is 360 waits. Counting exactly 5.0 leaves out the handle's
    // short polls.
    EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), 5.0), 360);
  }
  {  // ready without a share address: the one the create gave
    Harness h;
    h.fake.video_has_share = false;
    LinkJob job = h.make();
    EXPECT_EQ(finished(job), Step{Step::Ready{}});
    EXPECT_EQ(job.view().url, "https://share.invalid/1");
  }
  // Both states are final, so the job fails with its own message for each instead of waiting on as
  // it does for "processing".
  for (const auto& [state, message] : std::vector<std::pair<std::string, std::string>>{
           {"deleted", "This link was deleted."},
           {"error", "The upload landed but couldn't be made playable. Delete it and try again."}}) {
    Harness h;
    h.fake.video_state = state;
    LinkJob job = h.make();
    EXPECT_EQ(finished(job), Step{Step::Failed{message}}) << state;
  }
}

TEST(LinkJobTest, PauseMidUploadThenResume) {
  Harness h;
  std::optional<LinkJob> job;
  std::mutex m;
  h.fake.on_part_arrived = [&](std::uint64_t part) {
    if (part != 2) return;
    std::lock_guard hold(m);
    // A timeout of zero makes the hook ask for the pause and return at once. The real waiting is
    // done by the test thread below.
    if (job) job->stop_for_quit(0);
  };
  {
    std::lock_guard hold(m);
    job.emplace(h.make());
  }
  EXPECT_EQ(finished(*job), Step{Step::Paused{}});
  h.fake.on_part_arrived = nullptr;
  const std::vector<upload::Checkpoint> stored = h.store().load_all(CloudClient(h.fake.base()).base());
  ASSERT_EQ(stored.size(), 1u) << "the next start offers the stopped upload";
  EXPECT_EQ(stored[0].title, "Talk");

  // Both callbacks are empty and the job still has to reach Ready, so resuming must cope without
  // them. The title in the view comes from the checkpoint, as no NewLink is given.
  LinkJob resumed = LinkJob::resume(h.env(), stored[0], nullptr, nullptr);
  EXPECT_EQ(resumed.view().title, "Talk");
  EXPECT_EQ(finished(resumed), Step{Step::Ready{}});
  // The parts sent before the pause and those sent after it must together make the whole file,
  // with nothing lost or repeated.
  EXPECT_EQ(h.fake.assembled(), std::string(h.master_bytes, 'm'));
  EXPECT_TRUE(h.store().load_all(CloudClient(h.fake.base()).base()).empty());
}

TEST(LinkJobTest, ResumingAnUploadTheCloudCompletedWaitsAndDeletesTheMaster) {
  Harness h;
  std::ofstream(h.folder / "m.mp4") << std::string(2000, 'm');
  // The fake's create gives it the upload and video ids the checkpoint names.
  ASSERT_TRUE(CloudClient(h.fake.base()).create("tok", NewUpload{}, "k").has_value());
  // The cloud already counts the upload as complete while the local checkpoint lists no finished
  // parts. The job has to go by the cloud's answer, otherwise it would send both 1,000-byte parts
  // again.
  h.fake.state = "complete";
  upload::Checkpoint checkpoint;
  checkpoint.api_base = CloudClient(h.fake.base()).base();
  checkpoint.upload_id = "up-1";
  checkpoint.video_id = "vid-1";
  checkpoint.share_url = "https://share.invalid/1";
  checkpoint.title = "Talk";
  checkpoint.file = h.folder / "m.mp4";
  checkpoint.size_bytes = 2000;
  checkpoint.part_size_bytes = 1000;
  LinkJob job = LinkJob::resume(h.env(), checkpoint, nullptr, nullptr);
  EXPECT_EQ(finished(job), Step{Step::Ready{}});
  // The master is deleted on this path too, although this job never sent any of it.
  EXPECT_FALSE(fs::exists(h.folder / "m.mp4"));
  EXPECT_TRUE(h.fake.stores().empty()) << "nothing sent again";
}

TEST(LinkJobTest, AMasterThatVanishedBeforeHashingFails) {
  Harness h;
  h.during_render = [](const render::ExportControl&) {};
  // Reports success without writing a file, so the job first finds out when it goes to hash the
  // master.
  RenderTask vanishing = [](const fs::path& path, const render::ExportControl&,
                            const std::function<void(double)>&) -> RenderOutcome {
    return Rendered{path, kept::Facts{"1080p", 1, 1, 1, 1, 1}};
  };
  LinkJob job = LinkJob::make(
      h.env(), NewLink{}, [] { return Harness::source(); }, vanishing, nullptr, nullptr);
  const Step step = finished(job);
  ASSERT_TRUE(step.is<Step::Failed>());
  EXPECT_TRUE(step.words().starts_with("The video for the link went missing: ")) << step.words();
  // No record may remain, since it would offer a master that isn't there for another try.
  EXPECT_TRUE(kept::load_all(h.masters()).empty());
}

}  // namespace
}  // namespace corvelin::app::cloud_link::job
