/*
 * Runs the HyperFrames child process and handles what goes into it and what comes out. Some
 * functions prepare a run: they write a substitute program, build the sandbox arguments and the
 * command with its open-file limit, and choose a preset and the frame rate text. `run` watches the
 * child from the calling thread while reader threads empty its pipes; output lines travel through
 * a channel to the caller's callback, and both readers feed the `OutputTail`, which sums up the
 * last lines. Others read what a run leaves: the captured PNG as pixels, and the substitute's log
 * for calls it refused.
 */
#include "media/graphics_cache/hyperframes_render.h"

#include <signal.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <system_error>
#include <thread>

#include "core/files/read_whole_file.h"
#include "core/json/parse.h"
#include "core/json/utf8.h"
#include "core/text/unicode_text.h"
#include "core/unbounded_channel.h"
#include "media/graphics_cache/composition_prep.h"
#include "media/io/ffmpeg/child_process.h"
#include "media/web/browser.h"
#include "media/web/web_session.h"

namespace corvelin::graphics_cache::hyperframes_graphic {

namespace fs = std::filesystem;

// A first argument of -version gets a version line and exit code 0; anything else gets exit code
// 1. Before that, each call is appended to the log as program name and arguments, such as "ffprobe
// -version", and `refused_call` relies on that form.
const std::string_view kSubstituteProgram =
    "#!/bin/sh\n"
    "# Stands in for ffmpeg and ffprobe: HyperFrames' preflight only asks them for -version.\n"
    "echo \"$(basename \"$0\") $*\" >> \"${NIMBRELLO_STUB_LOG:-/dev/null}\"\n"
    "if [ \"$1\" = \"-version\" ]; then echo \"$(basename \"$0\") version 7.1-stub\"; exit 0; fi\n"
    "echo \"Nimbrello doesn't ship $(basename \"$0\"): refusing $*\" >&2\n"
    "exit 1\n";

namespace {

// More lines are kept than a summary shows, because progress bars are dropped only when the
// summary is made and would otherwise crowd out the rest.
constexpr std::size_t kTailLines = 30;
constexpr std::size_t kSummaryLines = 6;
// A line longer than this is handed on in pieces, so a child that never ends a line can't grow the buffer.
constexpr std::size_t kLongestLine = 64 * 1024;

struct Preset {
  std::string_view name;
  std::uint32_t width;
  std::uint32_t height;
};
constexpr std::array<Preset, 9> kPresets{{
    {"landscape", 1920, 1080},
    {"portrait", 1080, 1920},
    {"square", 1080, 1080},
    {"landscape-1440p", 2560, 1440},
    {"portrait-1440p", 1440, 2560},
    {"square-1440p", 1440, 1440},
    {"landscape-4k", 3840, 2160},
    {"portrait-4k", 2160, 3840},
    {"square-4k", 2160, 2160},
}};

bool blank(std::string_view line) { return trim_whitespace_and_newlines(line).empty(); }

// Made only of the bar's two blocks and spaces.
bool progress_bar(std::string_view line) {
  // Both blocks take three bytes in UTF-8, hence the step of 3. An empty line gives true;
  // `summary` has dropped those before it asks.
  std::string_view rest = line;
  while (!rest.empty()) {
    if (rest.starts_with(" "))
      rest.remove_prefix(1);
    else if (rest.starts_with("\u2588") || rest.starts_with("\u2591"))
      rest.remove_prefix(3);
    else
      return false;
  }
  return true;
}

// A signal can interrupt a read before a byte arrives. That is not the end of the output, so the
// read is repeated. Zero means the pipe is closed and a negative result is a real error; the
// readers stop at both.
int read_some(int fd, char* buffer, std::size_t size) {
  while (true) {
    const ssize_t got = ::read(fd, buffer, size);
    if (got >= 0 || errno != EINTR) return static_cast<int>(got);
  }
}

// Standard output, line by line: every line to the loop, the meaningful ones into the tail.
void read_output(int fd, ChannelSender<std::string> lines, OutputTail& tail) {
  // Holds the unfinished line between two reads.
  std::string pending;
  char buffer[8192];
  // Returns false to end the reader, for a line that isn't UTF-8 or one the channel doesn't take.
  // Lines beginning with "@hf-" or "[INFO]" still go to the callback, which needs the progress
  // ones, but stay out of the tail.
  const auto hand_on = [&](std::string line) {
    if (!utf8::is_valid(line)) return false;
    if (!blank(line) && !line.starts_with("@hf-") && !line.starts_with("[INFO]")) tail.add(line);
    return lines.send(std::move(line));
  };
  while (true) {
    const int got = read_some(fd, buffer, sizeof buffer);
    if (got <= 0) break;
    pending.append(buffer, static_cast<std::size_t>(got));
    std::size_t start = 0;
    // If one read brings "ab\ncd" and the next "ef\n", the first hands on "ab" and keeps "cd", and
    // the second hands on "cdef". The handed-on part is erased once after the loop, not line by
    // line.
    for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1)
      if (!hand_on(pending.substr(start, end - start))) return;
    pending.erase(0, start);
    if (pending.size() > kLongestLine) {
      if (!hand_on(std::move(pending))) return;
      // A string that was moved from has no promised content, so it is emptied before more is
      // appended.
      pending.clear();
    }
  }
  // The last line may come without a newline. The answer doesn't matter here, as the reader ends
  // either way.
  if (!pending.empty()) hand_on(std::move(pending));
}

// Standard error, read to its end; its lines reach the tail only when the whole is UTF-8.
void read_error(int fd, OutputTail& tail) {
  std::string all;
  char buffer[8192];
  for (int got; (got = read_some(fd, buffer, sizeof buffer)) > 0;) {
    // Only the tail is ever shown, so the front of a flood can go.
    all.append(buffer, static_cast<std::size_t>(got));
    // Past 256 KiB the text is cut to its last 128 KiB at most. The cut falls after a newline if
    // that part has one, so that the first line kept is a whole one.
    if (all.size() > 4 * kLongestLine) {
      const std::size_t cut = all.find('\n', all.size() - 2 * kLongestLine);
      all.erase(0, cut == std::string::npos ? all.size() - 2 * kLongestLine : cut + 1);
    }
  }
  if (!utf8::is_valid(all)) return;
  std::size_t start = 0;
  while (start < all.size()) {
    std::size_t end = all.find('\n', start);
    if (end == std::string::npos) end = all.size();
    const std::string_view line(all.data() + start, end - start);
    if (!blank(line) && !line.starts_with("[INFO]")) tail.add(std::string(line));
    start = end + 1;
  }
}

}  // namespace

// Compares whole path parts, so /usr/local2 is not under /usr/local, while a folder lies under
// itself. The disk isn't asked: links and ".." are taken as written.
bool lies_under(const fs::path& path, const fs::path& folder) {
  auto p = path.begin();
  for (auto f = folder.begin(); f != folder.end(); ++f, ++p)
    if (p == path.end() || *p != *f) return false;
  return true;
}

Result<void, std::string> write_program(const fs::path& path) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return unexpected(fmt::format("can't write {}: {}", path.string(), std::strerror(errno)));
  const bool wrote =
      std::fwrite(kSubstituteProgram.data(), 1, kSubstituteProgram.size(), out) == kSubstituteProgram.size();
  // Saved because fclose may overwrite errno. The close stands first in the condition, so it also
  // runs after a short write, and its own failure counts too: buffered bytes may reach the disk
  // only then.
  const int saved = errno;
  if (std::fclose(out) != 0 || !wrote)
    return unexpected(fmt::format("can't write {}: {}", path.string(), std::strerror(wrote ? errno : saved)));
  std::error_code error;
  // fopen doesn't give a new file execute permission, so the mode is set afterwards.
  fs::permissions(path, static_cast<fs::perms>(0755), fs::perm_options::replace, error);
  if (error) return unexpected(fmt::format("can't make {} runnable: {}", path.string(), error.message()));
  return {};
}

// Cuts at the first node_modules, so that the packages installed beside HyperFrames are included:
// /usr/lib/node_modules/hyperframes/bin/hyperframes.mjs gives /usr/lib/node_modules. Without such
// a part it goes two levels up, and /opt/h/bin/hyperframes.mjs gives /opt/h.
fs::path package_tree(const fs::path& script) {
  fs::path at;
  for (const fs::path& part : script) {
    at /= part;
    if (part == "node_modules") return at;
  }
  return script.parent_path().parent_path();
}

// Builds bubblewrap's arguments. It carries out mounts in the order given, and a later one covers
// an earlier one at the same place, so the order of the blocks below is part of what they mean.
std::vector<std::string> sandbox_arguments(const fs::path& work, const ScratchSizes& scratch,
                                           const std::vector<fs::path>& programs, const std::vector<fs::path>& trees,
                                           const std::vector<fs::path>& fonts) {
  // No user namespace of its own below the sandbox's: in one, a process could mount a file system of memory the
  // kernel holds to no size of ours, and fill it where no watch looks.
  std::vector<std::string> a = {"--unshare-all", "--die-with-parent", "--new-session", "--cap-drop", "ALL"};
  // --unshare-all only tries for a user namespace, while --disable-userns requires --unshare-user,
  // so that is asked for by name.
  a.insert(a.end(), {"--unshare-user", "--disable-userns"});
  const std::vector<std::string> system = web::system_binds();
  // The system's in-memory /tmp gives way to one of the render's size.
  for (std::size_t i = 0; i < system.size(); ++i) {
    // This step and the loop's own together pass over both words of the pair.
    if (system[i] == "--tmpfs" && i + 1 < system.size() && system[i + 1] == "/tmp")
      ++i;
    else
      a.push_back(system[i]);
  }
  // Before any folder that may lie below /tmp, which is then mounted inside it.
  a.insert(a.end(), {"--size", std::to_string(scratch.tmp), "--tmpfs", "/tmp", "--size", std::to_string(scratch.shm),
                     "--tmpfs", "/dev/shm"});
  a.insert(a.end(),
           {"--ro-bind-try", "/etc/ssl", "/etc/ssl", "--ro-bind-try", "/etc/ca-certificates", "/etc/ca-certificates"});
  // Programs installed by hand under /usr/local are the one reason to see it.
  const bool local =
      std::any_of(programs.begin(), programs.end(), [](const fs::path& p) { return lies_under(p, "/usr/local"); });
  if (!local) a.insert(a.end(), {"--tmpfs", "/usr/local", "--remount-ro", "/usr/local"});
  std::vector<fs::path> bound;
  // The trees go in before the programs' folders, so a program inside a tree needs no bind of its
  // own: with the tree /opt/h bound, /opt/h/bin is skipped.
  std::vector<fs::path> folders = trees;
  for (const fs::path& program : programs) folders.push_back(program.parent_path());
  for (const fs::path& folder : folders) {
    if (folder.empty() || lies_under(folder, "/usr")) continue;
    if (std::any_of(bound.begin(), bound.end(), [&](const fs::path& b) { return lies_under(folder, b); })) continue;
    bound.push_back(folder);
    a.insert(a.end(), {"--ro-bind", folder.string(), folder.string()});
  }
  // Relative paths are left out, and so are those a bound folder already covers. The -try form is
  // used because a font configuration may name folders that don't exist, and a plain --ro-bind
  // would then keep the sandbox from starting.
  for (const fs::path& font : fonts) {
    if (!font.is_absolute() || lies_under(font, "/usr") || lies_under(font, "/etc/fonts")) continue;
    if (std::any_of(bound.begin(), bound.end(), [&](const fs::path& b) { return lies_under(font, b); })) continue;
    bound.push_back(font);
    a.insert(a.end(), {"--ro-bind-try", font.string(), font.string()});
  }
  // An empty file system of limited size takes the place of the work folder, and then the real
  // entries are laid over it: two read-only, two writable. Bound before it, they would be hidden.
  // --size applies only to the --tmpfs that follows it.
  a.insert(a.end(), {"--size", std::to_string(scratch.work), "--tmpfs", work.string()});
  for (const char* seen : {"composition", "bin"})
    a.insert(a.end(), {"--ro-bind", (work / seen).string(), (work / seen).string()});
  for (const char* written : {"output", "stub-calls.log"})
    a.insert(a.end(), {"--bind", (work / written).string(), (work / written).string()});
  // These folders exist only in the sandbox's memory; what is written there counts against the
  // work size and is gone afterwards.
  for (const char* home : {"home/.cache", "home/AppData/Local", "home/AppData/Roaming"})
    a.insert(a.end(), {"--dir", (work / home).string()});
  // The root turns read-only after the mounts above, which still have to create their mount points
  // in it. The remount doesn't reach the mounts below it, so /tmp and the output folder stay
  // writable. --block-fd holds the command back until there is something to read on that
  // descriptor, and "--" ends the options, so the command can follow.
  a.insert(a.end(), {"--remount-ro", "/dev", "--remount-ro", "/", "--chdir", work.string(), "--block-fd",
                     std::to_string(kReadyDescriptor), "--seccomp", std::to_string(kFilterDescriptor), "--"});
  return a;
}

std::vector<std::string> limited_command(const std::vector<std::string>& command) {
  // The shell receives the first word of the command as $0 and the others as "$@", so spaces and
  // quotes in them survive. exec puts the command in the shell's place under the same pid, and &&
  // keeps it from starting when the limit can't be set.
  std::vector<std::string> a = {"/bin/sh", "-c", fmt::format("ulimit -n {} && exec \"$0\" \"$@\"", kOpenFiles)};
  a.insert(a.end(), command.begin(), command.end());
  return a;
}

// Lists the search path's folders, the file itself and the absolute paths its dir and include
// elements name. The paths aren't checked and may repeat. A file that can't be read is still
// listed, without what it would have named.
std::vector<fs::path> font_configuration(std::optional<std::string_view> file,
                                         std::optional<std::string_view> search_path) {
  std::vector<fs::path> paths;
  if (search_path) {
    for (std::string_view rest = *search_path; !rest.empty();) {
      const std::size_t colon = rest.find(':');
      // Empty entries are skipped: "/a::/b" gives /a and /b.
      if (const std::string_view folder = rest.substr(0, colon); !folder.empty()) paths.emplace_back(folder);
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  if (!file || file->empty()) return paths;
  paths.emplace_back(*file);
  const auto text = read_whole_file(fs::path(*file));
  if (!text) return paths;
  // The elements' own text, when it is an absolute path: a prefix attribute or "~" puts it elsewhere, and
  // fontconfig resolves a relative one against the file's folder, which is bound already.
  for (const std::string_view element : {std::string_view("dir"), std::string_view("include")}) {
    const std::string open = "<" + std::string(element);
    const std::string close = "</" + std::string(element) + ">";
    // In <dir>/opt/fonts</dir> the tag's rest is empty, `at` moves past the ">", and the text up
    // to the closing tag gives /opt/fonts.
    for (std::size_t at = 0; (at = text->find(open, at)) != std::string::npos;) {
      const std::size_t tag_end = text->find('>', at);
      if (tag_end == std::string::npos) break;
      const std::string_view tag(text->data() + at + open.size(), tag_end - at - open.size());
      at = tag_end + 1;
      if (!tag.empty() && tag.front() != ' ' && tag.front() != '\t' && tag.front() != '\n') continue;  // <directory>
      // An element that closes itself has no text, and looking for its closing tag would run on
      // into a later element.
      if (tag.find("prefix") != std::string_view::npos || tag.ends_with("/")) continue;
      const std::size_t end = text->find(close, at);
      if (end == std::string::npos) break;
      const std::string_view value = trim_whitespace_and_newlines(std::string_view(*text).substr(at, end - at));
      // An "&" begins an XML entity, which isn't decoded here, so the text wouldn't be the real
      // path.
      if (value.starts_with("/") && value.find('&') == std::string_view::npos) paths.emplace_back(value);
      at = end + close.size();
    }
  }
  return paths;
}

// Picks the smallest preset that covers the target and is the same whole multiple, at least 2, of
// the composition on both sides. For a 960x540 composition and a 1920x1080 target, landscape fits
// with 2 and landscape-4k with 4, while landscape-1440p drops out at 2.67; landscape wins as the
// smaller.
std::optional<std::string_view> capture_preset(std::uint32_t target_width, std::uint32_t target_height,
                                               double composition_width, double composition_height) {
  // Put this way round, the test also turns away NaN, for which each comparison is false.
  if (!(composition_width > 0) || !(composition_height > 0)) return std::nullopt;
  // A composition that covers the target already needs no enlarged capture.
  if (composition_width >= target_width && composition_height >= target_height) return std::nullopt;
  const Preset* best = nullptr;
  for (const Preset& preset : kPresets) {
    const double k = preset.width / composition_width;
    if (!(k >= 2) || k != std::floor(k)) continue;
    if (!(std::abs(preset.height / composition_height - k) < 1e-9)) continue;
    if (preset.width < target_width || preset.height < target_height) continue;
    if (!best || std::uint64_t{preset.width} * preset.height < std::uint64_t{best->width} * best->height)
      best = &preset;
  }
  return best ? std::optional(best->name) : std::nullopt;
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> preset_size(std::string_view name) {
  for (const Preset& preset : kPresets)
    if (preset.name == name) return std::pair(preset.width, preset.height);
  return std::nullopt;
}

// Gives frames per second as a reduced fraction, with 705,600,000 flicks to the second. A frame of
// 29,400,000 flicks gives "24"; one of 29,429,400 shares the divisor 29,400 and gives
// "24000/1001". Zero or less is raised to 1, which keeps the division defined.
std::string fps_text(std::int64_t frame_flicks) {
  constexpr std::int64_t kFlicks = 705'600'000;
  const std::int64_t d = std::max<std::int64_t>(frame_flicks, 1);
  const std::int64_t g = std::gcd(kFlicks, d);
  if (d / g == 1) return std::to_string(kFlicks / g);
  return fmt::format("{}/{}", kFlicks / g, d / g);
}

// Half the cores, held between 1 and 4: one core gives 1, six give 3, sixteen give 4. The library
// may answer 0 when it can't tell, and then 2 is used.
unsigned frame_threads() {
  const unsigned cores = std::thread::hardware_concurrency();
  if (cores == 0) return 2;
  return std::clamp(cores / 2, 1u, 4u);
}

// Turns a line such as @hf-progress {"code":"capture","done":5,"total":90} into the pair 5 and 90.
// A different code, broken JSON or a missing count gives none, so ordinary output can be passed in
// as well.
std::optional<std::pair<std::int64_t, std::int64_t>> progress_line(std::string_view line) {
  constexpr std::string_view kMarker = "@hf-progress ";
  const std::string_view trimmed = trim_whitespace_and_newlines(line);
  // A marker with nothing after it loses its space to the trimming and is then 12 characters long.
  if (trimmed.size() <= 12 || !trimmed.starts_with(kMarker)) return std::nullopt;
  const auto parsed = parse(trimmed.substr(kMarker.size()));
  const Object* object = parsed ? parsed->as_object() : nullptr;
  if (!object) return std::nullopt;
  const Json* code = object->find("code");
  if (!code || !code->as_string() || *code->as_string() != "capture") return std::nullopt;
  const auto whole = [&](std::string_view key) -> std::optional<std::int64_t> {
    const Json* value = object->find(key);
    const Num* number = value ? value->as_num() : nullptr;
    if (!number) return std::nullopt;
    // Only whole numbers as written: "5", not "5.0" or "5e0".
    if (const auto text = number->as_text_form(); text && text->find_first_of(".eE") != std::string_view::npos)
      return std::nullopt;
    if (number->is_double()) return std::nullopt;
    return number->as_i64();
  };
  const auto done = whole("done"), total = whole("total");
  if (!done || !total) return std::nullopt;
  return std::pair(*done, *total);
}

// Both reader threads may call this at once, hence the lock. Past 30 lines the oldest goes first.
void OutputTail::add(std::string line) {
  std::lock_guard hold(mutex_);
  lines_.push_back(std::move(line));
  while (lines_.size() > kTailLines) lines_.pop_front();
}

// Returns a copy, so the caller can go through it without the lock while the readers keep adding.
std::vector<std::string> OutputTail::lines() const {
  std::lock_guard hold(mutex_);
  return {lines_.begin(), lines_.end()};
}

std::string OutputTail::summary() const {
  // These views point into `all`, which therefore has to live until `out` is built.
  std::vector<std::string_view> kept;
  const std::vector<std::string> all = lines();
  for (const std::string& line : all) {
    const std::string_view trimmed = trim_whitespace_and_newlines(line);
    if (!trimmed.empty() && !progress_bar(trimmed)) kept.push_back(trimmed);
  }
  std::string out;
  // With nine lines kept, `i` starts at 3 and the last six are joined with " / ".
  for (std::size_t i = kept.size() > kSummaryLines ? kept.size() - kSummaryLines : 0; i < kept.size(); ++i)
    out += (out.empty() ? "" : " / ") + std::string(kept[i]);
  return out;
}

// About every 100 ms the loop passes on new lines and then asks, in this order, whether the child
// has ended, was cancelled, ran out of time or passed a bound. A child that has already ended is
// thus not reported as cancelled. The callback, `cancelled` and `bounds` run on the calling
// thread.
RunEnd run(av::ChildProcess& child, std::string_view name, std::chrono::milliseconds limit,
           const std::function<void(std::string_view)>& on_line, const std::function<bool()>& cancelled,
           OutputTail& tail, const BoundCheck& bounds) {
  auto [sender, lines] = make_unbounded_channel<std::string>();
  std::optional<std::thread> output, error;
  // Each pipe has a reader of its own: if one were left to fill up, the child would block while
  // writing to it.
  if (child.output().get() >= 0)
    output.emplace([fd = child.output().get(), sender = std::move(sender), &tail]() mutable {
      read_output(fd, std::move(sender), tail);
    });
  if (child.error().get() >= 0) error.emplace([fd = child.error().get(), &tail] { read_error(fd, tail); });

  // The pid also serves as the number of the process group, so the child has to lead a group of
  // its own for the kill below to reach its descendants.
  const pid_t group = child.pid();
  const auto started = std::chrono::steady_clock::now();
  std::optional<RunEnd> outcome;
  while (!outcome) {
    for (const std::string& line : lines.drain())
      if (on_line) on_line(line);
    auto status = child.try_wait_status();
    if (!status) {
      outcome = unexpected(fmt::format("{} couldn't be watched: {}", name, status.error()));
    } else if (*status) {
      // What the child left behind is measured once more: a burst since the last look, or a write that failed
      // at a full folder and ended the child, is still a bound passed.
      if (auto passed = bounds ? bounds(0) : std::nullopt)
        outcome = unexpected(std::move(*passed));
      else
        outcome = av::ExitStatus::from_wait_status(**status);
    } else if (cancelled && cancelled()) {
      stop(child);
      outcome = unexpected(std::string("cancelled"));
    } else if (std::chrono::steady_clock::now() - started > limit) {
      stop(child);
      outcome = unexpected(fmt::format("{} took longer than {} minutes and was stopped", name,
                                       std::chrono::duration_cast<std::chrono::minutes>(limit).count()));
    } else if (auto passed = bounds ? bounds(group) : std::nullopt) {
      stop(child);
      outcome = unexpected(std::move(*passed));
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  // Whatever the child started goes with it, so the pipes close and the readers reach their ends; what they
  // read after the child ended still reaches the callback and the tail.
  if (group > 0) ::kill(-group, SIGKILL);
  if (output) output->join();
  if (error) error->join();
  // Drained after the join, when the reader can add nothing more; before it, the last lines could
  // be lost.
  for (const std::string& line : lines.drain())
    if (on_line) on_line(line);
  return *outcome;
}

// SIGTERM gives the whole group a chance to close down, for up to 60 waits of 50 ms, or 3 seconds.
// The loop ends early once the child has exited or can't be watched.
void stop(av::ChildProcess& child) {
  if (child.pid() > 0) ::kill(-child.pid(), SIGTERM);
  for (int i = 0; i < 60; ++i) {
    auto status = child.try_wait_status();
    if (!status || *status) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // Whatever it started and left behind goes with it.
  child.kill_group();
  child.kill();
  (void)child.wait();
}

Result<std::vector<std::uint8_t>, std::string> frame_from_png(const fs::path& png, std::uint32_t width,
                                                              std::uint32_t height, std::uint64_t cap) {
  const auto failed = [&](std::string_view why) {
    return unexpected(fmt::format("HyperFrames' frame {} can't be read ({})", png.string(), why));
  };
  // A frame is judged by its length before a byte is read: a hole after a small picture reads as zeros.
  auto bytes = read_file_within(png, static_cast<std::size_t>(std::min<std::uint64_t>(cap, SIZE_MAX)));
  if (!bytes && bytes.error() == std::errc::file_too_large)
    return failed(fmt::format("it is larger than the {} a frame of its size may take", size_cap_text(cap)));
  if (!bytes) return failed(bytes.error().message());
  auto pixels = web::png_pixels(*bytes);
  if (!pixels) return failed(pixels.error().text);
  // The picture may have another size than the frame asked for, so both sizes are passed on.
  return placed(pixels->rgba, pixels->width, pixels->height, width, height);
}

// Returns the first logged call that isn't a version check: "ffmpeg -version" is passed over,
// "ffmpeg -i a.mp4" is returned. A log that is absent or can't be read counts as no refused call.
std::optional<std::string> refused_call(const fs::path& log) {
  auto text = read_whole_file(log);
  if (!text) return std::nullopt;
  std::size_t start = 0;
  while (start < text->size()) {
    std::size_t end = text->find('\n', start);
    if (end == std::string::npos) end = text->size();
    std::string_view line(text->data() + start, end - start);
    // Dropped first, as a carriage return would hide the " -version" ending.
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!line.empty() && !line.ends_with(" -version")) return std::string(line);
    start = end + 1;
  }
  return std::nullopt;
}

}  // namespace corvelin::graphics_cache::hyperframes_graphic
