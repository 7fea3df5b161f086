/*
 * Builds the jobs of an archive run and picks the name each file gets in the target folder, along
 * with small path helpers. Plan::claim keeps the names it hands out in claimed_names, keyed by
 * their folded form, and looks at the disk only for names not yet in it, so target_folder must be
 * set before the first call.
 */
#include "api/archive/archive_plan.h"

#include <sys/stat.h>

#include "api/errors/copy_error.h"
#include "api/session/file_copier.h"
#include "core/text/unicode_text.h"

namespace corvelin {

namespace fs = std::filesystem;

ServiceError archive_cancelled() { return ServiceError::from(CopyError::cancel()); }

Job Job::create(ArchivedKind kind, fs::path source, std::string original, std::string planned, std::int64_t bytes,
                bool cache, Date modified) {
  Job job;
  job.kind = kind;
  job.source = std::move(source);
  job.original = std::move(original);
  // Has to come before the next line, which moves planned away.
  job.final = planned;
  job.planned = std::move(planned);
  job.bytes = bytes;
  job.cache = cache;
  job.modified = modified;
  return job;
}

std::string Plan::claim(const std::string& wanted, const std::string& source, std::int64_t bytes) {
  for (std::int64_t n = 1;; ++n) {
    std::string candidate = file_copier::alongside(wanted, n);
    std::string key = archive_plan::folded(candidate);
    if (const auto it = claimed_names.find(key); it != claimed_names.end()) {
      if (it->second == source) return candidate;
      continue;
    }
    const fs::path there = target_folder / candidate;
    struct stat st {};
    // lstat doesn't follow links, so a link at the name, even a broken one, counts as taken and
    // the next number is tried. A failed lstat counts as a free name.
    bool take = ::lstat(there.c_str(), &st) != 0;
    if (!take && S_ISREG(st.st_mode)) {
      const std::optional<FileFacts> facts = file_copier::file_info(there);
      take = facts && static_cast<std::int64_t>(facts->size) == bytes;
    }
    if (!take) continue;
    claimed_names.emplace(std::move(key), source);
    return candidate;
  }
}

namespace archive_plan {

std::optional<std::string> real_path(const fs::path& path) {
  // The system reads a path only up to a null byte, so such a text could resolve as some shorter
  // path.
  if (path.native().find('\0') != std::string::npos) return std::nullopt;
  auto resolved = project_folder::canonical(path);
  if (!resolved) return std::nullopt;
  return project_folder::path_string(fs::path(*resolved));
}

bool is_inside(std::string_view path, std::string_view folder) {
  if (!folder.empty() && folder.back() == '/') return path.starts_with(folder);
  // The length test comes first to keep the index in range; the slash test keeps "/pq/a.mov" out
  // of "/p".
  return path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/';
}

bool is_plain_relative(std::string_view text) {
  if (text.empty() || text.front() == '/' || text.front() == '~') return false;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = text.find('/', start);
    const std::string_view part = text.substr(start, slash == std::string_view::npos ? text.npos : slash - start);
    // Also catches a slash at the end: "a/" leaves an empty last part.
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

std::string parent_text(std::string_view text) {
  const std::size_t slash = text.rfind('/');
  if (slash == std::string_view::npos) return {};
  if (slash == 0) return "/";
  return std::string(text.substr(0, slash));
}

std::string appending(std::string_view base, std::string_view name) {
  if (base.empty()) return std::string(name);
  if (base.back() == '/') return std::string(base) + std::string(name);
  return std::string(base) + "/" + std::string(name);
}

std::string folded(std::string_view text) { return to_lower(text); }

}  // namespace archive_plan
}  // namespace corvelin
