/*
 * Exercises the engine service on a project file saved in a temporary folder, with a fake analysis
 * source in place of the session's own. Dispatch is checked with a probe handler that shows the
 * decoded request and the caller in its answer. Events are read from a subscription after edits,
 * reloads and job reports, and the fake source shows whether the service has let go of its
 * observer. The remaining tests cover image delivery, the capturer hook and the opening of the
 * sound library.
 */
#include "api/service/engine_service.h"

#include <unistd.h>

#include <fstream>
#include <limits>

#include <gtest/gtest.h>

#include "api/seams/asset_library.h"
#include "api/seams/stand_ins.h"
#include "api/service/basic_requests.h"
#include "api/service/operation_catalogue.h"
#include "api/testing/installed_handler.h"
#include "assets/library/asset_library.h"
#include "core/coordinator/project_coordinator.h"
#include "core/json/obj_out.h"
#include "core/model/project.h"
#include "core/project_store/project_file.h"

namespace corvelin {

// A stand-in module's result, to see the dispatcher encode.
struct ProbeResult {
  double level = 0;
  std::string author;
};

template <>
struct JsonCodec<ProbeResult> {
  // The level is put first, yet the tests expect "author" before "level": the encoded keys come
  // out in alphabetical order.
  static Json write(const ProbeResult& r) {
    return Json::from(ObjOut().put_json("level", Json(r.level)).put("author", r.author));
  }
};

namespace {

namespace fs = std::filesystem;

// A module's handler as the catalogue runs it, installed over an operation for the test that uses it.
OperationHandler probe_module() {
  // Gives each path through the dispatcher its own answer: a limit of 3 comes back as level 3, no
  // limit as negative infinity, which is encoded as the text "-inf", and 0 as an error.
  return operation_catalogue::typed<service_requests::HistoryRequest>(
      [](EngineService&, service_requests::HistoryRequest request,
         const CallContext& caller) -> Result<ProbeResult, ServiceError> {
        // An absent limit is an empty optional and does not equal 0, so only a zero written in the
        // body is refused.
        if (request.limit == 0) return unexpected(ServiceError::create(ServiceErrorCode::invalid, "No limit."));
        return ProbeResult{
            request.limit ? static_cast<double>(*request.limit) : -std::numeric_limits<double>::infinity(),
            caller.author};
      });
}

// Keeps the observer where a test can reach it, to call it as the analysis jobs would and to see
// whether it has been removed.
class JobsSource final : public seams::EmptyAnalysisSource {
 public:
  std::uint64_t observe_jobs(JobObserver observer) override {
    observer_ = std::move(observer);
    // One fixed id is enough, as a second registration simply replaces the first.
    return 7;
  }
  void remove_jobs_observer(std::uint64_t id) override {
    // Clears the observer only for the id handed out above, so the tests also prove that the
    // service gives back the right one.
    if (id == 7) observer_ = nullptr;
  }

  JobObserver observer_;
};

class EngineServiceTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep test processes running side by side out of each
    // other's folders.
    dir_ = fs::temp_directory_path() / ("corvelin-engine-" + std::to_string(::getpid()) + "-" +
                                        testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted run with the same process id and test may have left.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    const fs::path file = dir_ / "p.vantle";
    // Saved with 1 here, so the first edit in a test is expected at revision 2.
    ASSERT_TRUE(ProjectFile::save(Project::create("P"), 1, file).has_value());
    auto opened = ProjectSession::open_with(file, SessionOwner::cli, seams::media_jobs());
    ASSERT_TRUE(opened.has_value());
    session_ = *opened;
    // Passing the source makes the service observe the fake instead of the session's own analysis.
    service_ = EngineService::create(session_, true, source_);
  }
  void TearDown() override {
    // The service goes first, since its destructor still reaches the coordinator through the
    // session. The session may be null here, because TearDown also runs when an assertion in SetUp
    // has failed.
    service_.reset();
    if (session_) (void)session_->close();
    session_.reset();
    fs::remove_all(dir_);
  }
  // Edits through the coordinator and not through an operation, so an event can only come from the
  // service's change observer.
  void rename(const std::string& name) {
    JSONObject patch;
    patch.set("name", JSONValue(name));
    ASSERT_TRUE(service_->coordinator()
                    ->apply(EditBatch::create("Rename", {UpdateProjectArgs{JSONValue(std::move(patch))}}))
                    .has_value());
  }

  fs::path dir_;
  std::shared_ptr<JobsSource> source_ = std::make_shared<JobsSource>();
  std::shared_ptr<ProjectSession> session_;
  std::shared_ptr<EngineService> service_;
};

TEST_F(EngineServiceTest, DispatchesThroughTheCatalogue) {
  const testing_handlers::InstalledHandler probe(ServiceOperation::short_, probe_module());
  // An empty handler makes the look-up answer null, as for an operation nobody added.
  const testing_handlers::InstalledHandler unwired_cards(ServiceOperation::cards, nullptr);
  std::vector<std::string> noted;
  service_->set_call_observer([&](std::string_view operation, std::string_view author) {
    noted.push_back(std::string(operation) + " " + std::string(author));
  });
  const CallContext bot = CallContext::create("bot");
  EXPECT_EQ(service_->handle(ServiceOperation::short_, R"({"limit":3})", bot).value_or(""),
            R"({"author":"agent:bot","level":3})");
  // An empty body is accepted as a request with no fields set, so the limit is absent.
  EXPECT_EQ(service_->handle(ServiceOperation::short_, "", bot).value_or(""),
            R"({"author":"agent:bot","level":"-inf"})");
  // The unfinished JSON is refused while the request is being decoded, before the probe's own code
  // runs.
  const auto bad = service_->handle(ServiceOperation::short_, "{", bot);
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().code, "badRequest");
  EXPECT_EQ(service_->handle(ServiceOperation::short_, R"({"limit":0})", bot).error().message, "No limit.");
  const auto unwired = service_->handle(ServiceOperation::cards, "{}", CallContext::create("user"));
  ASSERT_FALSE(unwired.has_value());
  EXPECT_EQ(unwired.error().code, "notImplemented");
  EXPECT_EQ(unwired.error().message, "`cards` isn't wired into this build's service yet.");
  // Five calls give five notes: the malformed body, the refused limit and the unwired operation
  // are noted as well.
  EXPECT_EQ(noted, (std::vector<std::string>{"short agent:bot", "short agent:bot", "short agent:bot", "short agent:bot",
                                             "cards user"}));
}

TEST(OperationCatalogue, EveryOperationHasAHandler) {
  // Walks the enum's own word table, so an operation listed there without a handler fails under
  // its name.
  for (const auto& word : EnumWords<ServiceOperation>::words) {
    EXPECT_NE(operation_catalogue::find(word.value), nullptr) << word.word;
  }
}

TEST_F(EngineServiceTest, PublishesChangesAndJobs) {
  auto subscription = service_->events().subscribe();
  rename("Q");
  // Set once before two reloads, to show that only the first of them takes the description.
  service_->set_pending_change(PendingChange{ServiceEventKind::undo, "Rename", "agent:bot"});
  {
    auto coordinator = service_->coordinator();
    // Reloading the project's own unchanged snapshot still counts as a change, moving the revision
    // from 2 to 3.
    coordinator->reload(*coordinator->snapshot().project);
    coordinator->reload(*coordinator->snapshot().project);
  }
  ASSERT_TRUE(source_->observer_);
  source_->observer_({JobStatus{}});

  // A missing event is read as a default one, so each call can be compared directly.
  const auto next = [&] { return subscription.receive_now().value.value_or(ServiceEvent{}); };
  const ServiceEvent edit = next();
  EXPECT_EQ(edit.kind, ServiceEventKind::edit);
  EXPECT_EQ(edit.revision, 2);
  EXPECT_EQ(edit.label, "Rename");
  EXPECT_EQ(edit.author, "user");
  const ServiceEvent undo = next();
  EXPECT_EQ(undo.kind, ServiceEventKind::undo);
  EXPECT_EQ(undo.author, "agent:bot");
  EXPECT_EQ(undo.revision, 3);
  EXPECT_EQ(next().kind, ServiceEventKind::reload);  // the description was used up
  const ServiceEvent jobs = next();
  EXPECT_EQ(jobs.kind, ServiceEventKind::jobs);
  EXPECT_EQ(jobs.jobs->size(), 1u);
}

TEST_F(EngineServiceTest, ShutdownDetachesAndEndsSubscriptions) {
  const testing_handlers::InstalledHandler probe(ServiceOperation::short_, probe_module());
  auto subscription = service_->events().subscribe();
  service_->shutdown();
  EXPECT_TRUE(subscription.receive_now().closed);
  // Empty only if the service gave the id 7 back to the source.
  EXPECT_FALSE(source_->observer_);
  // The edit still succeeds on the session, but with the observer gone it leaves nothing in the
  // hub's recent changes.
  rename("Q");
  EXPECT_TRUE(service_->events().recent_changes().empty());
  EXPECT_TRUE(service_->handle(ServiceOperation::short_, "", CallContext::create("user")).has_value());
  service_->shutdown();  // again: nothing left to detach

  // A fresh service on the same session, dropped without shutdown: it detaches too.
  auto other = EngineService::create(session_, false, source_);
  // Held across the service's destruction, which does not need its subscriptions to end first.
  auto live = other->events().subscribe();
  other.reset();
  EXPECT_FALSE(source_->observer_);
  // Goes through the first service to the session both shared, so an observer left behind by the
  // dropped one would be called here.
  rename("R");
}

TEST_F(EngineServiceTest, DeliversImages) {
  // The tick count is one second, hence "time":1. The hex escape stops at the P, which is no hex
  // digit, so the literal is four bytes long.
  const auto inline_image = service_->deliver("\x89PNG", std::nullopt, Time{705'600'000});
  ASSERT_TRUE(inline_image.has_value());
  EXPECT_EQ(service_json::encode(*inline_image), R"({"bytes":4,"png":"iVBORw==","time":1,"warnings":[]})");

  const fs::path output = dir_ / "new" / "deeper" / "still.png";
  const auto written = service_->deliver("\x89PNG", output, std::nullopt);
  ASSERT_TRUE(written.has_value()) << written.error().message;
  EXPECT_EQ(written->path, output.string());
  EXPECT_FALSE(written->png.has_value());
  EXPECT_EQ(fs::file_size(output), 4u);

  std::ofstream(dir_ / "file") << "x";
  // The parent is a regular file, so making the folders fails and the system error is returned
  // before anything is written.
  const auto refused = service_->deliver("\x89PNG", dir_ / "file" / "still.png", std::nullopt);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().code, "internalError");

  EXPECT_FALSE(service_->screen_capturer());
  service_->set_screen_capturer([]() -> Result<std::string, ServiceError> { return std::string("png"); });
  EXPECT_EQ((*service_->screen_capturer())().value_or(""), "png");
  // The empty braces make an empty function, which the setter stores as a null hook.
  service_->set_screen_capturer({});
  EXPECT_FALSE(service_->screen_capturer());
}

// A library that answers nothing: only who holds which one matters here.
class SilentLibrary final : public seams::AssetLibrary {
 public:
  Result<std::optional<Asset>, ServiceError> asset(const std::string&) const override { return std::nullopt; }
  Result<Asset, ServiceError> built_in_asset(const std::string&) const override { return unexpected(none()); }
  std::optional<fs::path> playable_url(const Asset&) const override { return std::nullopt; }
  Result<AssetPlacement, ServiceError> use_(const std::string&, const project_folder::ProjectFolder&,
                                            const std::string&, const std::optional<std::string>&) const override {
    return unexpected(none());
  }
  std::vector<ProviderResults> search_providers(const ProviderQuery&, const std::vector<std::string>&) const override {
    return {};
  }
  Result<Asset, ServiceError> fetch(const std::string&) const override { return unexpected(none()); }
  Result<std::optional<ImportScanReport>, ServiceError> rescan_shared_library() const override { return std::nullopt; }

 private:
  static ServiceError none() { return ServiceError::create(ServiceErrorCode::notFound, "Nothing here."); }
};

TEST_F(EngineServiceTest, TheCardSoundLibraryIsOpenedOnceAndTriedAgainAfterAFailure) {
  int opened = 0;
  bool fails = true;
  // Captures by reference, so changing `fails` below changes what the installed opener answers.
  const auto opener = [&]() -> Result<std::shared_ptr<seams::AssetLibrary>, ServiceError> {
    ++opened;
    if (fails) return unexpected(ServiceError::create(ServiceErrorCode::invalid, "The catalogue is damaged."));
    return std::shared_ptr<seams::AssetLibrary>(std::make_shared<SilentLibrary>());
  };
  seams::AssetLibraryOpener previous = seams::set_standard_asset_library_opener(opener);

  EXPECT_EQ(service_->card_sound_library(), nullptr);
  EXPECT_EQ(service_->card_sound_library(), nullptr);
  EXPECT_EQ(opened, 2);  // a failure is not kept
  fails = false;
  const std::shared_ptr<seams::AssetLibrary> first = service_->card_sound_library();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(service_->card_sound_library(), first);
  // The third opening succeeded and was kept, so the second request for it adds nothing to the
  // count.
  EXPECT_EQ(opened, 3);

  // One given replaces it; emptying the hook opens the standard one again.
  const auto given = std::make_shared<SilentLibrary>();
  service_->set_sound_library(given);
  EXPECT_EQ(service_->card_sound_library(), given);
  service_->set_sound_library(nullptr);
  EXPECT_NE(service_->card_sound_library(), nullptr);
  // The given library was used without an opening; only the call after the hook was emptied raises
  // the count from 3 to 4.
  EXPECT_EQ(opened, 4);

  seams::set_standard_asset_library_opener(std::move(previous));
}

}  // namespace
}  // namespace corvelin
