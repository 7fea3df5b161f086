#pragma once
// For tests only: an engine service over a session on a small project in a fresh temporary folder, and
// the operations called the way a client calls them (a JSON body in, the reply or the error out).

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

#include <gtest/gtest.h>

#include "api/seams/stand_ins.h"
#include "api/service/engine_service.h"
#include "core/coordinator/project_coordinator.h"
#include "core/model/testing/test_timeline.h"
#include "core/project_store/project_file.h"

namespace corvelin {

class EngineFixture : public testing::Test {
 protected:
  // Two clips on one video track; "med_a" at a path that does not exist.
  static Project starting_project() {
    using namespace test_timeline;
    Project project =
        timeline({video("v1", "Screen", RippleMode::cut, {media_clip("a", 0, 4), media_clip("b", 4, 2)})});
    project.media[0].hasVideo = true;
    project.media[0].duration = test_timeline::sec(60);
    return project;
  }

  void open(bool headless = true, Project project = starting_project()) {
    close();
    file_ = dir_ / "p.vantle";
    ASSERT_TRUE(ProjectFile::save(project, 1, file_).has_value());
    reopen(headless);
  }
  // A new session and service on the project as the last session saved it.
  void reopen(bool headless = true) {
    close();
    auto opened = ProjectSession::open_with(file_, SessionOwner::cli, seams::media_jobs());
    ASSERT_TRUE(opened.has_value());
    session_ = *opened;
    service_ = EngineService::create(session_, headless);
  }
  void close() {
    if (service_) service_->shutdown();
    service_.reset();
    if (session_) (void)session_->close();
    session_.reset();
  }

  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("corvelin-ops-" + std::to_string(::getpid()) + "-" +
                                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    open();
  }
  void TearDown() override {
    close();
    // A library's or download's worker may still be renaming its last file away as the test ends.
    for (int attempt = 0; attempt < 50; ++attempt) {
      std::error_code failed;
      std::filesystem::remove_all(dir_, failed);
      if (!failed) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  Result<std::string, ServiceError> call(ServiceOperation operation, std::string_view body,
                                         std::string_view caller = "bot") {
    return service_->handle(operation, body, CallContext::create(caller));
  }
  // The reply text, or "{code}: {message}".
  std::string reply(ServiceOperation operation, std::string_view body, std::string_view caller = "bot") {
    auto answer = call(operation, body, caller);
    return answer ? *answer : answer.error().code + ": " + answer.error().message;
  }
  std::int64_t revision() { return service_->coordinator()->revision(); }
  Project project() { return *service_->coordinator()->snapshot().project; }

  std::filesystem::path dir_;
  std::filesystem::path file_;
  std::shared_ptr<ProjectSession> session_;
  std::shared_ptr<EngineService> service_;
};

}  // namespace corvelin
