/*
 * Builds an ordered list of candidate paths, takes the first that passes one shared executable
 * test, and runs programs as child processes whose output is drained before their exit status is
 * read. Stream probing chains these steps: it derives ffprobe from the folder of ffmpeg, executes
 * it, and parses what it printed as JSON. A program that isn't found is an empty optional, or an
 * empty list when probing, while a run that goes wrong comes back as a MediaError.
 */
#include "media/io/ffmpeg/locate.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string_view>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "core/json/parse.h"
#include "core/json/utf8.h"
#include "core/text/path_parts.h"
#include "core/text/unicode_text.h"
#include "media/io/ffmpeg/child_process.h"

extern char** environ;

namespace corvelin::av::ffmpeg {

namespace {

// A missing variable and one set to nothing both read as an empty string, so callers need only one
// test for either.
std::string value_of(const std::map<std::string, std::string>& environment, const std::string& name) {
  const auto found = environment.find(name);
  return found == environment.end() ? std::string() : found->second;
}

}  // namespace

bool is_executable_file(const std::filesystem::path& path) {
  struct stat facts {};
  if (path.empty() || ::stat(path.c_str(), &facts) != 0) return false;
  // One execute bit of the three is enough; whether this particular user may run the file isn't
  // asked. The regular-file test matters because folders usually carry execute bits too.
  return S_ISREG(facts.st_mode) && (facts.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
}

std::vector<std::filesystem::path> in_each_folder(const std::string& search, const std::string& name) {
  std::vector<std::filesystem::path> paths;
  // For ":/a::/b" the pieces are empty, "/a", empty and "/b", so two paths come out. The last
  // piece has no colon after it: find gives npos, which min turns into the size, and start then
  // passes the size and ends the loop.
  for (std::size_t start = 0; start <= search.size();) {
    const std::size_t end = std::min(search.find(':', start), search.size());
    if (end > start) paths.push_back(std::filesystem::path(search.substr(start, end - start)) / name);
    start = end + 1;
  }
  return paths;
}

std::optional<std::filesystem::path> find_program(const std::string& name) {
  // Only an unset PATH takes the default folders. One that is set but empty yields no candidates.
  const char* search = std::getenv("PATH");
  for (std::filesystem::path& candidate : in_each_folder(search ? search : "/usr/bin:/bin", name))
    if (is_executable_file(candidate)) return std::move(candidate);
  return std::nullopt;
}

std::optional<FFmpeg> FFmpeg::locate(const std::map<std::string, std::string>& environment) {
  std::vector<std::filesystem::path> candidates;
  // The override is only the first candidate, so a value that fails the executable test falls
  // through to the later ones.
  if (const std::string chosen = value_of(environment, "SV_ENGINE_FFMPEG"); !chosen.empty())
    candidates.emplace_back(chosen);
  for (std::filesystem::path& found : in_each_folder(value_of(environment, "PATH"), "ffmpeg"))
    candidates.push_back(std::move(found));
  candidates.emplace_back(value_of(environment, "HOME") + "/.local/bin/ffmpeg");
  candidates.emplace_back("/opt/homebrew/bin/ffmpeg");
  candidates.emplace_back("/usr/local/bin/ffmpeg");
  for (auto& candidate : candidates)
    if (is_executable_file(candidate)) return FFmpeg{std::move(candidate)};
  return std::nullopt;
}

std::map<std::string, std::string> environment_snapshot() {
  std::map<std::string, std::string> environment;
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string_view text(*entry);
    const std::size_t equals = text.find('=');
    // An entry without an equals sign has no name to store it under.
    if (equals == std::string_view::npos) continue;
    // The split is at the first equals sign, so "A=b=c" gives the name "A" and the value "b=c". Of
    // repeated names the last one wins.
    environment.insert_or_assign(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
  }
  return environment;
}

std::optional<FFmpeg> FFmpeg::locate_here() { return locate(environment_snapshot()); }

std::optional<std::filesystem::path> ffprobe(const FFmpeg& ffmpeg) {
  // A bare "ffmpeg" has no parent, and joining onto an empty path would look in the current folder
  // instead.
  if (!ffmpeg.path.has_parent_path()) return std::nullopt;
  auto path = ffmpeg.path.parent_path() / "ffprobe";
  if (!is_executable_file(path)) return std::nullopt;
  return path;
}

Result<std::string, MediaError> execute(const std::filesystem::path& program,
                                        const std::vector<std::string>& arguments) {
  auto child = ChildProcess::spawn(program, arguments, ChildStreams{.input = false});
  if (!child) return unexpected(MediaError::failed(child.error()));
  // Standard error is read on its own thread so that a child filling one pipe never waits on the other.
  std::string errors;
  std::thread error_reader([&errors, fd = child->error().get()] { errors = read_to_end(fd); });
  std::string output = read_to_end(child->output().get());
  // The join comes before any further return: errors is complete only after it, and destroying a
  // thread that is still joinable would end the process.
  error_reader.join();
  auto status = child->wait();
  if (!status) return unexpected(MediaError::failed(status.error()));
  if (status->success()) return output;
  // Made valid UTF-8 first, so that the byte walk below can count characters by their leading
  // bytes.
  const std::string text = utf8::lossy(errors);
  std::string_view tail = text;
  // The last 500 characters, never starting inside one.
  std::size_t start = text.size(), count = 0;
  // Walks back byte by byte, counting only bytes that aren't continuations (10xxxxxx). For "é",
  // stored as C3 A9, A9 is passed without counting and C3 counts one. Text shorter than 500
  // characters is kept whole, since start reaches 0.
  while (start > 0 && count < 500) {
    --start;
    if ((static_cast<unsigned char>(text[start]) & 0xC0) != 0x80) ++count;
  }
  tail.remove_prefix(start);
  return unexpected(MediaError::failed(fmt::format("{} failed ({}): {}", last_path_component(program.string()),
                                                   status->code, trim_whitespace_and_newlines(tail))));
}

Result<void, MediaError> run(const FFmpeg& ffmpeg, const std::vector<std::string>& arguments) {
  auto ran = execute(ffmpeg.path, arguments);
  if (!ran) return unexpected(std::move(ran.error()));
  return {};
}

Result<std::vector<Json>, MediaError> probe_streams(const FFmpeg& ffmpeg, const std::filesystem::path& path) {
  const auto probe = ffprobe(ffmpeg);
  // Success with an empty list, so callers can't tell a missing ffprobe from a file without
  // streams.
  if (!probe) return std::vector<Json>{};
  auto output = execute(*probe, {"-v", "error", "-show_streams", "-of", "json", path.string()});
  if (!output) return unexpected(std::move(output.error()));
  auto document = parse_bytes(*output);
  // Output that isn't JSON is an error, whereas valid JSON without a "streams" array gives an
  // empty list below.
  if (!document) return unexpected(MediaError::failed(document.error().to_string()));
  std::vector<Json> streams;
  const Object* object = document->as_object();
  const Json* listed = object ? object->find("streams") : nullptr;
  if (const Array* array = listed ? listed->as_array() : nullptr)
    for (const Json& stream : *array)
      if (stream.is_object()) streams.push_back(stream);
  return streams;
}

const std::optional<std::filesystem::path>& ffmpeg() {
  // A failed search is kept as well. The static is never reassigned, so the returned reference
  // stays valid and unchanged between calls.
  static const std::optional<std::filesystem::path> found = [] {
    auto located = FFmpeg::locate_here();
    return located ? std::optional(std::move(located->path)) : std::nullopt;
  }();
  return found;
}

}  // namespace corvelin::av::ffmpeg
