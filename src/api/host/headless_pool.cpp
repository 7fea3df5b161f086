/*
 * Counts the users of each project's service, so that callers in one process share a session
 * instead of opening it twice. The first `acquire` of a path opens the session and later ones only
 * raise the count; a successful `acquire` needs one `release`. One mutex guards the map
 * throughout, including the opening and closing, so calls for other projects wait meanwhile.
 */
#include "api/host/headless_pool.h"

#include "api/ops/assets/font_installer.h"
#include "api/seams/stand_ins.h"

namespace corvelin {

HeadlessPool& HeadlessPool::shared() {
  static HeadlessPool pool;
  return pool;
}

Result<std::shared_ptr<EngineService>, ServiceError> HeadlessPool::acquire(
    const std::filesystem::path& project_file, std::shared_ptr<seams::AnalysisSource> analysis,
    std::shared_ptr<seams::RenderBackend> render, std::shared_ptr<seams::MediaJobs> jobs) {
  // Held while a session opens, so two first acquisitions of one path never open it twice.
  std::lock_guard guard(mutex_);
  // A service already in use is returned as it is; the seams passed here are ignored.
  if (auto found = entries_.find(project_file); found != entries_.end()) {
    ++found->second.users;
    return found->second.service;
  }
  auto session =
      ProjectSession::open_with(project_file, SessionOwner::cli, jobs ? std::move(jobs) : seams::media_jobs());
  // Nothing has been stored yet, so a failed acquire must not be matched by a release.
  if (!session) return unexpected(std::move(session.error()));
  auto service = EngineService::create(*session, true, std::move(analysis), std::move(render));
  service->set_font_installer(LibraryFontInstaller::shared());
  entries_.emplace(project_file, Entry{*session, service, 1});
  return service;
}

void HeadlessPool::release(const std::filesystem::path& project_file) {
  std::lock_guard guard(mutex_);
  const auto found = entries_.find(project_file);
  if (found == entries_.end()) return;
  if (--found->second.users > 0) return;
  // Moved out first, because `erase` destroys the map's entry.
  Entry entry = std::move(found->second);
  entries_.erase(found);
  entry.service->shutdown();
  (void)entry.session->close();
}

std::size_t HeadlessPool::users(const std::filesystem::path& project_file) const {
  std::lock_guard guard(mutex_);
  const auto found = entries_.find(project_file);
  return found == entries_.end() ? 0 : found->second.users;
}

}  // namespace corvelin
