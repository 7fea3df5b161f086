#pragma once
// The one way cached sound renders are made and found: a render lives in a shared cache folder under a name
// made from the digest of its key text, is written as a streamed write (core's StreamedWrite: a temporary
// beside it, flushed to disk and only then given its final name), and from then on is used as it is, without
// further checks, and never deleted. Renders of one key on several threads at once take turns, and the later
// ones find the first one's render; what a killed render left is swept by the next render.

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "media/plan/render_error.h"

namespace corvelin::render::render_cache {

// A process-wide cache folder: the shared caches folder of that name, fixed on first use.
class CacheStore {
 public:
  explicit CacheStore(std::string_view name) : name_(name) {}
  std::filesystem::path folder();

 private:
  std::string name_;
  std::mutex mutex_;
  std::optional<std::filesystem::path> folder_;
};

// folder / "{name}.caf", the name being the first 32 lower-case hexadecimal digits of the SHA-256 of the key's
// bytes.
std::filesystem::path file_for(const std::filesystem::path& folder, std::string_view key);

// Whether a render is there: its metadata can be read.
bool exists(const std::filesystem::path& file);

// Writes a render into the file given.
using Body = std::function<Result<void, RenderError>(const std::filesystem::path& temporary)>;

// Makes `file` with the body: creates its folder with every missing parent, lets the body write a temporary
// file beside it (of the same extension), flushes that to disk and renames it to `file`, then flushes the
// folder. When `file` appeared meanwhile, the temporary file is removed and `file` kept. Any failure removes
// the temporary file and leaves `file` as it was; the error is the body's, or the system's text.
Result<std::filesystem::path, RenderError> write(const std::filesystem::path& file, const Body& body);

// The render of the key in the folder: the existing file, or one made now with the body.
Result<std::filesystem::path, RenderError> find_or_write(const std::filesystem::path& folder, std::string_view key,
                                                         const Body& body);

}  // namespace corvelin::render::render_cache
