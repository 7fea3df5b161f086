/*
 * Looks up tables by path text and modification stamp, and reads and parses the file on a
 * mismatch. entries_, uses_ and bytes_ change together under mutex_: each entry holds its place in
 * uses_, and bytes_ is the sum of the entries' sizes.
 */
#include "media/render/colour/lut_cache.h"

#include <fmt/format.h>
#include <sys/stat.h>
#include <unicode/utf8.h>

#include <cstdio>

#include "core/files/project_folder.h"
#include "core/files/read_whole_file.h"

namespace corvelin {

namespace {

bool is_utf8(const std::string& text) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  // U8_NEXT counts in 32 bits, so a longer text is refused.
  if (static_cast<std::size_t>(length) != text.size()) return false;
  for (std::int32_t i = 0; i < length;) {
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    // U8_NEXT gives a negative value for an ill-formed sequence.
    if (c < 0) return false;
  }
  return true;
}

}  // namespace

LUTCache& LUTCache::shared() {
  static LUTCache cache;
  return cache;
}

std::optional<LUTCache::Stamp> LUTCache::stamp_of(const std::filesystem::path& path) {
  struct stat metadata {};
  if (::stat(path.c_str(), &metadata) != 0) return std::nullopt;
  return Stamp{static_cast<std::int64_t>(metadata.st_mtim.tv_sec), static_cast<std::int64_t>(metadata.st_mtim.tv_nsec)};
}

std::shared_ptr<const CubeLUT> LUTCache::lut(const std::filesystem::path& path) {
  const std::string key = project_folder::path_text(path);
  // Taken before reading: if the file changes meanwhile, the older stamp is stored and the next
  // call can notice.
  const std::optional<Stamp> stamp = stamp_of(path);
  {
    const std::lock_guard lock(mutex_);
    // Two missing stamps are equal, so a file that can't be found stays a cached failure.
    if (const auto found = entries_.find(key); found != entries_.end() && found->second.stamp == stamp) {
      // Splicing moves the node without invalidating the iterator in the entry.
      uses_.splice(uses_.end(), uses_, found->second.use);
      return found->second.lut;
    }
  }

  std::shared_ptr<const CubeLUT> parsed;
  const Result<std::string, std::error_code> text = read_whole_file(path);
  if (text.has_value() && is_utf8(*text)) {
    Result<CubeLUT, CubeLUTParseError> result = CubeLUT::parse(*text);
    if (result.has_value()) {
      parsed = std::make_shared<const CubeLUT>(std::move(*result));
    } else {
      std::fputs(fmt::format("ZevedoVurudi: couldn't read LUT {}: {}\n", key, result.error().message()).c_str(),
                 stderr);
    }
  }

  const std::lock_guard lock(mutex_);
  const std::uint64_t bytes = parsed ? parsed->data.size() * sizeof(float) : 0;
  // A stale entry, or one another thread has just added, goes first so its bytes aren't counted
  // twice.
  if (const auto found = entries_.find(key); found != entries_.end()) {
    bytes_ -= found->second.bytes;
    uses_.erase(found->second.use);
    entries_.erase(found);
  }
  uses_.push_back(key);
  entries_[key] = Entry{stamp, parsed, bytes, std::prev(uses_.end())};
  bytes_ += bytes;
  // The newest table stays even when it alone is over the budget.
  while (bytes_ > most_bytes_ && uses_.size() > 1) {
    const auto oldest = entries_.find(uses_.front());
    bytes_ -= oldest->second.bytes;
    entries_.erase(oldest);
    // Popped last, as the key is needed for the lookup above.
    uses_.pop_front();
  }
  return parsed;
}

}  // namespace corvelin
