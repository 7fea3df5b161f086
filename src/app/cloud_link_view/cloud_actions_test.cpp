/*
 * Drives the pane's actions in a headless editor against a fake cloud, a fake account service and
 * a clipboard in memory. Actions run inside an editor update through act, and since answers come
 * from other threads, until polls the editor before results are checked. The tests cover what each
 * action requires, a link's whole path from render to deletion, the list's reloads and refusals,
 * discarded uploads, and how closing a project or quitting ends a job.
 */
#include "app/cloud_link_view/cloud_actions.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "app/account/account_records.h"
#include "app/account/account_session.h"
#include "app/account/testing/fake_account.h"
#include "app/cloud_link/testing/fake_cloud.h"
#include "app/cloud_link_view/cloud_link_pane.h"
#include "app/editor/cloud_link_host_of.h"
#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "app/editor/testing/opened_editor.h"
#include "assets/keys/memory_secret_store.h"
#include "core/files/project_folder.h"
#include "ui/text_input/clipboard.h"

namespace corvelin::app::editor {
namespace {

using namespace std::chrono_literals;
namespace cl = cloud_link;
using cl::job::Step;
using cloud_link_view::CloudLinkHost;
using cloud_link_view::CloudLinkPane;
using cloud_link_view::set_cloud_clipboard;

// Members are destroyed in reverse order, so the session and the editor go before the fakes
// declared above them.
struct CloudActions : ::testing::Test {
  cl::testing::FakeCloud cloud;
  account::testing::FakeAccount accounts;
  std::optional<testing::OpenedEditor> opened;
  std::shared_ptr<ui::MemoryClipboard> clipboard = std::make_shared<ui::MemoryClipboard>();
  std::shared_ptr<account::AccountSession> session;

  void SetUp() override {
    // Set before the editor opens, so no copy in a test reaches the system's clipboard.
    set_cloud_clipboard(clipboard);
    opened.emplace();
    // Clients made by the actions take their base address from this variable, which leads them to
    // the fake; one test changes it to make a request fail.
    h().home().set("CORVELIN_CLOUD_BASE", cloud.base());
    cloud.part_size = 64 * 1024;
  }
  void TearDown() override {
    // The job's thread ends before the fakes it talks to go.
    h().with([](Editor& e) {
      if (e.cloud_link.ui.job) {
        // The job may still be running when a test ends early. Cancelling first lets a render that
        // holds until it is cancelled come to its end, so the wait isn't spent in vain.
        e.cloud_link.ui.job->cancel();
        (void)e.cloud_link.ui.job->wait(30);
      }
    });
    // Empties the slot, so this test's clipboard isn't carried into the next one.
    set_cloud_clipboard(nullptr);
  }
  testing::HeadlessEditor& h() { return opened->h(); }

  // Stores the token, has the fake account approve it, then restores and refreshes a session until
  // it yields a cloud token. Tests that don't call this run signed out.
  void sign_in() {
    auto store = std::make_shared<corvelin::MemorySecretStore>();
    ASSERT_TRUE(store->set_secret(account::kTokenItem, "tok-1").has_value());
    accounts.approve("tok-1");
    session = std::make_shared<account::AccountSession>(
        account::Client(accounts.base()), h().support(), store, [] { return 1'800'000'000.0; }, false);
    session->restore();
    (void)session->refresh(true);
    ASSERT_TRUE(session->cloud_link_token().has_value());
    // From here the host can give the token; before this line the editor knows nothing of the
    // session.
    h().with([&](Editor& e) { e.account.session = session; });
  }
  // Runs f(pane, host) in an update of the editor, as a click on the pane does.
  template <class F>
  void act(F f) {
    h().act([&](Editor& e, ui::Context<Editor>& cx) {
      // The host is made anew for each update and lives no longer than it, so f must not keep it.
      CloudLinkHostOf host(e, cx);
      f(e.cloud_link, host);
    });
  }
  std::optional<std::string> note() {
    return h().with([](Editor& e) { return e.cloud_link.ui.note; });
  }
  // Gives the live state rather than a copy, so a reference read again after until shows what the
  // polls changed.
  cl::CloudUi& ui() {
    return *h().with([](Editor& e) { return &e.cloud_link.ui; });
  }
  // Polls the editor (and lets real threads run) until `done`, at most 60 s.
  template <class F>
  bool until(F done) {
    // 1200 rounds of 50 ms make the 60 s of editor time. The 10 ms sleeps add at least 12 s of
    // real time over a full run, in which worker threads can answer.
    for (int i = 0; i < 1200; ++i) {
      h().advance(50ms);
      if (h().with([&](Editor& e) { return done(e.cloud_link.ui); })) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }
  std::size_t requests_to(std::string_view method, std::string_view target) const {
    std::size_t n = 0;
    // The target must match whole: a count for "/v1/uploads" leaves out "/v1/uploads/up-9/abort".
    for (const auto& r : cloud.requests()) n += r.method == method && r.target == target;
    return n;
  }
};

TEST_F(CloudActions, WhatEachActionNeeds) {
  // Signed out.
  act([](CloudLinkPane& v, CloudLinkHost& host) { v.create(host); });
  EXPECT_EQ(note(), "Sign in to make a link.");
  act([](CloudLinkPane& v, CloudLinkHost& host) { v.resume(std::nullopt, host); });
  EXPECT_EQ(note(), "Sign in to resume the upload.");
  act([](CloudLinkPane& v, CloudLinkHost& host) { v.refresh(host); });
  EXPECT_TRUE(ui().list.is<cl::LinkListState::Idle>()) << "signed out, Refresh does nothing";
  // None of the three signed-out actions may have reached the cloud, not even the refresh that
  // leaves no note.
  EXPECT_TRUE(cloud.requests().empty());

  sign_in();
  act([](CloudLinkPane& v, CloudLinkHost& host) { v.resume(std::nullopt, host); });
  EXPECT_EQ(note(), "There's no upload to resume on this computer.");
  // Neither the id nor the path matches the open project, so try_again can't fall through to
  // create: it names the project to open and starts no job.
  cl::kept::Kept other;
  other.id = "K1";
  other.project_id = "prj_other";
  other.project_path = "/elsewhere";
  other.title = "Old talk";
  act([&](CloudLinkPane& v, CloudLinkHost& host) { v.try_again(other, host); });
  EXPECT_EQ(note(), "Open Old talk to try again: the kept video was made from it.");
  EXPECT_FALSE(ui().job.has_value());
}

TEST_F(CloudActions, CreateWaitsForTheExportQueue) {
  sign_in();
  h().with([](Editor& e) {
    // The seam replaces the real export with a loop that holds until cancelled, so the queue is
    // certain to have an unfinished job when create looks.
    exporting::QueueSeams seams;
    seams.run = [](const exporting::NewJob&, const render::ExportControl& control, const exporting::PhaseReport&) {
      while (!control.is_cancelled()) std::this_thread::sleep_for(1ms);
      return exporting::Phase{exporting::Phase::Cancelled{}};
    };
    auto& queue = e.state.open_project()->export_state.queue;
    queue.emplace(exporting::ExportQueue(std::move(seams)));
    exporting::NewJob job;
    job.path = "/tmp/none.mp4";
    queue->add({job});
  });
  act([](CloudLinkPane& v, CloudLinkHost& host) { v.create(host); });
  EXPECT_EQ(note(), "Wait for the export to finish, then make the link.");
  EXPECT_FALSE(ui().job.has_value());
  // The loop ends just by being cancelled, so the queue is stopped here, with 10 s as the limit.
  h().with([](Editor& e) { (void)e.state.open_project()->export_state.queue->stop(10s); });
}

TEST_F(CloudActions, MakesALinkCopiesItListsItAndDeletesIt) {
  sign_in();
  act([](CloudLinkPane& v, CloudLinkHost& host) { v.open(host); });
  // A reload still under way would make the one that follows the finished link return early, so
  // the list has to settle first.
  ASSERT_TRUE(until([](const cl::CloudUi& c) { return c.list.is<cl::LinkListState::Idle>(); }));
  EXPECT_TRUE(ui().open);
  act([](CloudLinkPane& v, CloudLinkHost& host) {
    // Old values are planted so the checks below prove that create clears both.
    v.ui.note = "old";
    v.ui.copied = "https://old.invalid";
    v.create(host);
    v.create(host);  // a second press finds the job busy
  });
  EXPECT_FALSE(note().has_value());
  EXPECT_FALSE(ui().copied.has_value());
  ASSERT_TRUE(until([](const cl::CloudUi& c) { return c.job && !c.job->view().step.running(); }));
  // A copy of the view, taken once the job has stopped, so the step and its words in a failure
  // message belong together.
  const cl::job::View view = *ui().job_view();
  ASSERT_EQ(view.step, Step{Step::Ready{}}) << view.step.words();
  // One upload for two presses: the second create returned at the running job.
  EXPECT_EQ(requests_to("POST", "/v1/uploads"), 1u);
  // Ready comes before the copy and the list: a poll has to take the link from the slot, and the
  // reload it starts has to be answered.
  ASSERT_TRUE(until([](const cl::CloudUi& c) { return c.copied.has_value() && !c.links.empty(); }));
  EXPECT_EQ(ui().copied, "https://share.invalid/1");
  EXPECT_EQ(clipboard->text(), "https://share.invalid/1");
  // The summary is the count, then each row as title and state.
  EXPECT_EQ(cl::describe_list(ui().links), "1 [Talk:ready]");
  // Just the ends and "rendering" are checked, which leaves the steps between free to change.
  EXPECT_EQ(ui().trail.front(), "preparing");
  EXPECT_EQ(ui().trail.back(), "ready");
  EXPECT_NE(std::find(ui().trail.begin(), ui().trail.end(), "rendering"), ui().trail.end());

  // Deleting it drops the row without reloading the list.
  act([](CloudLinkPane& v, CloudLinkHost& host) { v.delete_link("tok-1", "vid-1", host); });
  ASSERT_TRUE(until([](const cl::CloudUi& c) { return c.links.empty(); }));
  EXPECT_FALSE(note().has_value());
}

TEST_F(CloudActions, TheLinksList) {
  sign_in();
  // Three states in one answer, and just the first has a share address, so rows without one must
  // be read as well.
  cloud.listed_links = {R"({"_id":"a","title":"A","state":"ready","share":{"url":"https://share.invalid/a"}})",
                        R"({"_id":"b","title":"B","state":"processing"})",
                        R"({"_id":"c","title":"C","state":"deleting"})"};
  act([](CloudLinkPane& v, CloudLinkHost& host) {
    // The second call finds the list Loading and returns, which the single GET below shows.
    v.refresh(host);
    v.refresh(host);
  });
  ASSERT_TRUE(until([](const cl::CloudUi& c) { return c.list.is<cl::LinkListState::Idle>(); }));
  EXPECT_EQ(requests_to("GET", "/v1/videos"), 1u) << "one reload at a time";
  EXPECT_EQ(cl::describe_list(ui().links), "3 [A:ready B:processing C:deleting]");

  // A delete the cloud refuses leaves the row and says why; one of a link already gone drops it.
  cloud.delete_answer = std::pair<int, std::string>{403, R"({"error":{"code":"forbidden","message":"Not yours."}})"};
  act([](CloudLinkPane& v, CloudLinkHost& host) {
    // delete_link doesn't mark the row itself. The mark is set here because its removal is what
    // the wait below watches for.
    v.ui.deleting.insert("a");
    v.delete_link("tok-1", "a", host);
  });
  ASSERT_TRUE(until([](const cl::CloudUi& c) { return c.deleting.empty(); }));
  EXPECT_EQ(note(), "Not yours.");
  // The refused row is still there: a 403 sets the note and changes no rows.
  EXPECT_EQ(ui().links.size(), 3u);
  // A 404 is taken as already gone. Both deletes drop their row, so of A, B and C just C is left,
  // without another list request.
  cloud.delete_answer = std::pair<int, std::string>{404, R"({"error":{"code":"not_found"}})"};
  act([](CloudLinkPane& v, CloudLinkHost& host) {
    v.ui.deleting.insert("b");
    v.ui.deleting.insert("a");
    v.delete_link("tok-1", "b", host);
    v.delete_link("tok-1", "a", host);
  });
  ASSERT_TRUE(until([](const cl::CloudUi& c) { return c.deleting.empty(); }));
  EXPECT_EQ(cl::describe_list(ui().links), "1 [C:deleting]");

  // A failed reload keeps the rows and shows its message; the next Refresh tries again.
  h().home().set("CORVELIN_CLOUD_BASE", "http://127.0.0.1:1");
  act([](CloudLinkPane& v, CloudLinkHost& host) { v.refresh(host); });
  // Nothing answers at the changed address, so the reload fails without touching the fake's
  // request count.
  ASSERT_TRUE(until([](const cl::CloudUi& c) { return c.list.is<cl::LinkListState::Failed>(); }));
  EXPECT_EQ(ui().links.size(), 1u);
  h().home().set("CORVELIN_CLOUD_BASE", cloud.base());
  act([](CloudLinkPane& v, CloudLinkHost& host) { v.refresh(host); });
  ASSERT_TRUE(until([](const cl::CloudUi& c) { return c.list.is<cl::LinkListState::Idle>(); }));
  // Two, not three: the first reload and this last one. The failed one never reached the fake.
  EXPECT_EQ(requests_to("GET", "/v1/videos"), 2u);

  // Copy marks that link only; copying another moves it.
  act([](CloudLinkPane& v, CloudLinkHost& host) { v.copy("https://share.invalid/a", host); });
  EXPECT_EQ(ui().copied, "https://share.invalid/a");
  act([](CloudLinkPane& v, CloudLinkHost& host) { v.copy("https://share.invalid/b", host); });
  EXPECT_EQ(ui().copied, "https://share.invalid/b");
  EXPECT_EQ(clipboard->text(), "https://share.invalid/b");
}

TEST_F(CloudActions, StoppedUploadsAndKeptMasters) {
  sign_in();
  const std::filesystem::path uploads = cl::cloud_link_view::store();
  const std::filesystem::path masters = cl::cloud_link_view::masters();
  std::filesystem::create_directories(masters);
  // Five bytes are enough for a movie here: the sizes below come from the checkpoint, not from the
  // file.
  std::ofstream(masters / "M.mp4") << "movie";
  cl::upload::Checkpoint checkpoint;
  // Stored uploads are loaded by base address, so this has to be the one the actions' client uses.
  checkpoint.api_base = cl::CloudClient::standard().base();
  checkpoint.upload_id = "up-9";
  checkpoint.video_id = "vid-9";
  checkpoint.title = "Talk";
  checkpoint.file = masters / "M.mp4";
  // Two full parts of 5,000,000 bytes leave one byte over, which needs a third part; this is the 3
  // checked below.
  checkpoint.size_bytes = 10'000'001;
  checkpoint.part_size_bytes = 5'000'000;
  ASSERT_TRUE(cl::upload::Store(uploads).write(checkpoint).has_value());
  act([](CloudLinkPane& v, CloudLinkHost& host) { v.open(host); });
  ASSERT_EQ(ui().interrupted.size(), 1u);
  EXPECT_EQ(ui().interrupted[0].part_count(), 3u);

  // Discarding signed out still removes the checkpoint and the movie, asking the cloud nothing.
  h().with([](Editor& e) { e.account.session.reset(); });
  act([&](CloudLinkPane& v, CloudLinkHost& host) { v.discard(checkpoint, host); });
  EXPECT_TRUE(ui().interrupted.empty());
  // The row is gone at once, but the files are removed in the background, so the movie has to be
  // waited for. The checkpoint is removed before it in the same closure, so it needs no wait of
  // its own.
  ASSERT_TRUE(until([&](const cl::CloudUi&) { return !std::filesystem::exists(masters / "M.mp4"); }));
  EXPECT_FALSE(std::filesystem::exists(cl::upload::Store(uploads).path("up-9")));
  EXPECT_EQ(requests_to("POST", "/v1/uploads/up-9/abort"), 0u);
}

TEST_F(CloudActions, ProjectCloseAndQuitReachTheJob) {
  sign_in();
  // A job whose render holds until it is cancelled.
  const auto holding_job = [&] {
    cl::job::Env env{cl::CloudClient(cloud.base()), "tok-1", h().support() / "links",
                     cl::upload::RetryPolicy{},     5,       1800};
    return cl::job::LinkJob::make(
        env, cl::job::NewLink{},
        [] {
          return cl::kept::Source{"p", "/p", std::string(64, 'a')};
        },
        [](const std::filesystem::path&, const render::ExportControl& control,
           const std::function<void(double)>& progress) -> cl::job::RenderOutcome {
          // Reports half done, then holds, so the job stays in Rendering for as long as a test
          // needs it.
          progress(0.5);
          while (!control.is_cancelled()) std::this_thread::sleep_for(1ms);
          return cl::job::RenderCancelled{};
        },
        nullptr, nullptr);
  };
  h().with([&](Editor& e) {
    // The job is put straight into the pane, past create's checks and its real render.
    e.cloud_link.ui.job = holding_job();
    e.cloud_link.ui.open = true;
    e.cloud_link.ui.confirm = "a";
  });
  // Waiting for Rendering makes sure the close meets a render in progress and not an earlier step.
  ASSERT_TRUE(until([](const cl::CloudUi& c) { return c.job->view().step.is<Step::Rendering>(); }));
  h().with([](Editor& e) { (void)e.close_project(); });
  // Closing the project clears the open pane and the pending confirmation at once, while the job
  // reaches Cancelled later on its own thread, hence the wait below.
  EXPECT_FALSE(ui().open);
  EXPECT_FALSE(ui().confirm.has_value());
  ASSERT_TRUE(until([](const cl::CloudUi& c) { return c.job->view().step == Step{Step::Cancelled{}}; }));

  // Quitting while rendering cancels the render and waits for the thread.
  h().with([&](Editor& e) { e.cloud_link.ui.job = holding_job(); });
  ASSERT_TRUE(until([](const cl::CloudUi& c) { return c.job->view().step.is<Step::Rendering>(); }));
  h().with([](Editor& e) { e.cloud_link.ui.quit(); });
  // Checked without until: quit has already waited for the thread, so the step must be final when
  // it returns.
  EXPECT_EQ(ui().job->view().step, Step{Step::Cancelled{}});
}

}  // namespace
}  // namespace corvelin::app::editor
