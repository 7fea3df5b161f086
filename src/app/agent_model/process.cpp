/*
 * Runs helper programs and collects what they print, within a time limit. A command's two output
 * streams are read side by side until both end, and then its exit is awaited against the same
 * deadline; a child that overruns is killed with its process group and reaped. For children that
 * keep running, a background thread drains the error stream into a bounded text that other threads
 * can read. The last part writes a small shell script and opens it in the first terminal program
 * that starts.
 */
#include "app/agent_model/process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "app/agent_model/locate.h"
#include "core/json/utf8.h"

namespace corvelin::app::agent::process {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// The text from `cut` on, moved forward past any bytes inside a character.
void drop_before(std::string& text, std::size_t cut) {
  while (cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) ++cut;
  // Moving forward, never back, keeps the remaining text within the size the caller asked for.
  text.erase(0, cut);
}

}  // namespace

// True means every stream ended; false means the deadline passed or polling failed, and pieces
// already handed to `take` stay taken. The descriptors are not closed here.
bool read_until(std::span<const int> descriptors, Clock::time_point deadline,
                const std::function<void(std::size_t, std::string_view)>& take) {
  std::vector<pollfd> open;
  std::vector<std::size_t> place;
  // Negative descriptors are skipped, so positions in `open` can differ from the caller's; `place`
  // keeps the caller's index for each stream.
  for (std::size_t i = 0; i < descriptors.size(); ++i) {
    if (descriptors[i] < 0) continue;
    open.push_back({descriptors[i], POLLIN, 0});
    place.push_back(i);
  }
  char block[65536];
  while (!open.empty()) {
    // Rounded up: truncated, the last part of a millisecond would read as time run out before the deadline.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    // The wait is cut into slices of at most a minute so that a distant deadline fits poll's int;
    // the loop then works out the time left again.
    const int ready = ::poll(open.data(), open.size(), static_cast<int>(std::min<long long>(left, 60'000)));
    if (ready < 0 && errno != EINTR) return false;
    // Goes backwards because erasing an ended stream shifts only the entries after it, which have
    // been handled already. When poll was interrupted, `ready` is negative and the pass is
    // skipped.
    for (std::size_t i = open.size(); ready > 0 && i-- > 0;) {
      if (open[i].revents == 0) continue;
      const ssize_t got = ::read(open[i].fd, block, sizeof block);
      if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (got > 0) {
        take(place[i], std::string_view(block, static_cast<std::size_t>(got)));
        continue;
      }
      // The end, or a read error: that stream's text ends where it stands.
      open.erase(open.begin() + static_cast<std::ptrdiff_t>(i));
      // Both vectors lose the same position, or later pieces would be credited to the wrong
      // stream.
      place.erase(place.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  return true;
}

// None means either that the wait failed or that the deadline passed and the child's group was
// killed.
std::optional<int> wait_until(av::ChildProcess& child, Clock::time_point deadline) {
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    auto status = child.try_wait_status();
    if (!status) return std::nullopt;
    if (*status) return **status;
    if (Clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - Clock::now()));
    // The pauses run 1, 2, 4, 8, 16 and then 20 ms, so a quick exit is noticed soon and a slow one
    // costs little polling.
    pause = std::min(pause * 2, std::chrono::milliseconds(20));
  }
  // The wait after the kill reaps the child, which would otherwise stay behind as a zombie.
  child.kill_group();
  (void)child.wait_status();
  return std::nullopt;
}

std::optional<CommandResult> ask(const Command& command, std::chrono::milliseconds limit) {
  // One deadline covers both reading and waiting, so the two together cannot take twice the limit.
  const Clock::time_point deadline = Clock::now() + limit;
  av::ChildStreams streams{.input = false, .error = true, .own_group = true};
  streams.environment = command.environment;
  streams.folder = command.folder;
  auto child = av::ChildProcess::spawn(command.program, command.arguments, std::move(streams));
  if (!child) return std::nullopt;
  std::string texts[2];
  const int descriptors[2] = {child->output().get(), child->error().get()};
  // Reading one stream to its end first could hang: the child would block on the other once that
  // pipe filled up.
  const bool ended = read_until(descriptors, deadline, [&](std::size_t stream, std::string_view piece) {
    std::string& text = texts[stream];
    // Keeps only what still fits: with 10 bytes of room, a piece of 4,096 adds 10. Later output is
    // still read and dropped, so the child is not blocked by a full pipe.
    text.append(piece.substr(0, kMostOutput - std::min(kMostOutput, text.size())));
  });
  if (!ended) {
    child->kill_group();
    (void)child->wait_status();
    return std::nullopt;
  }
  // A program can close its outputs and go on running, so the end of the streams does not yet mean
  // it has exited.
  const std::optional<int> status = wait_until(*child, deadline);
  if (!status) return std::nullopt;
  CommandResult result;
  if (utf8::is_valid(texts[0])) result.output = std::move(texts[0]);
  if (utf8::is_valid(texts[1])) result.error = std::move(texts[1]);
  // A child ended by a signal has no exit code, so `code` keeps its default.
  if (WIFEXITED(*status)) result.code = WEXITSTATUS(*status);
  return result;
}

void KeptErrors::add_line(std::string_view line) {
  std::string text = utf8::lossy(line);
  // The lock is taken after the conversion, so readers wait only for the append and the trim.
  std::lock_guard lock(mutex_);
  text_ += text;
  text_ += '\n';
  if (text_.size() > kKept) drop_before(text_, text_.size() - kKept);
}

std::string KeptErrors::text() const {
  std::lock_guard lock(mutex_);
  return text_;
}

// The detached thread owns the stream and shares `kept`, so the caller may let go of both. It ends
// when the stream closes or a read fails.
void keep_stderr(FileDescriptor stream, std::shared_ptr<KeptErrors> kept) {
  std::thread([stream = std::move(stream), kept = std::move(kept)] {
    std::string line;
    char block[8192];
    for (;;) {
      const ssize_t got = ::read(stream.get(), block, sizeof block);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      std::string_view piece(block, static_cast<std::size_t>(got));
      // `line` carries an unfinished line between reads: "ab" followed by "c\nd" stores "abc" and
      // keeps "d" for the next piece.
      for (std::size_t end; (end = piece.find('\n')) != std::string_view::npos; piece.remove_prefix(end + 1)) {
        line.append(piece.substr(0, end));
        kept->add_line(line);
        line.clear();
      }
      line.append(piece);
      // Only the end of a very long line can stay, so the front of it is not held meanwhile.
      if (line.size() > 4 * KeptErrors::kKept) drop_before(line, line.size() - 2 * KeptErrors::kKept);
    }
    // The last words before an exit often lack a line feed and would be lost without this.
    if (!line.empty()) kept->add_line(line);
  }).detach();
}

std::vector<Terminal> terminals(const Environment& environment) {
  const auto home = environment.find("HOME");
  const std::vector<fs::path> folders = locate::search_path(
      std::nullopt, environment, home == environment.end() || home->second.empty() ? "/" : home->second);
  std::vector<Terminal> found;
  // A name with a slash is taken as a path and checked as it stands; a bare name is searched for
  // in the folders. Names that lead to no program are left out.
  const auto add = [&](const std::string& name) {
    std::optional<fs::path> program;
    if (name.find('/') != std::string::npos) {
      if (locate::is_program(name)) program = name;
    } else if (!name.empty()) {
      program = locate::find_program(folders, name);
    }
    if (program) found.push_back({std::move(*program), {"-e"}});
  };
  // The order matters, since the launcher tries the list from the front: the system's default
  // terminal comes before the one named in TERMINAL.
  add("x-terminal-emulator");
  if (const auto chosen = environment.find("TERMINAL"); chosen != environment.end()) add(chosen->second);
  return found;
}

// The path is single-quoted, and each quote in it closes the string, adds an escaped quote and
// reopens it: it's becomes 'it'\''s'. `arguments` goes in unquoted, so the shell splits it into
// words and callers must pass valid shell text.
std::string sign_in_script(const fs::path& program, std::string_view arguments) {
  std::string quoted;
  for (char c : utf8::lossy(program.string())) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  return fmt::format("#!/bin/sh\nexec '{}' {}\n", quoted, arguments);
}

// Success means a terminal was started, not that the person finished signing in.
Result<void, std::string> open_terminal_on(const fs::path& program, const fs::path& folder, std::string_view arguments,
                                           const std::vector<Terminal>& terminals) {
  std::error_code failed;
  fs::create_directories(folder, failed);
  if (failed) return unexpected(failed.message());
  const fs::path script = folder / "sign-in.command";
  {
    // Never through a link someone put in its place.
    FileDescriptor file(::open(script.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0700));
    if (file.get() < 0) return unexpected(std::string(std::strerror(errno)));
    if (auto written = write_all(file.get(), sign_in_script(program, arguments)); !written)
      return unexpected(written.error().message());
    // The mode given to open is narrowed by the umask and ignored for a file that already exists,
    // so the execute bits are set here explicitly.
    if (::fchmod(file.get(), 0755) != 0) return unexpected(std::string(std::strerror(errno)));
    // Closed before any launch, because Linux refuses to execute a file still open for writing;
    // closing can also report a late write error.
    if (file.close() != 0) return unexpected(std::string(std::strerror(errno)));
  }
  std::optional<std::string> refused;
  for (const Terminal& terminal : terminals) {
    std::vector<std::string> launch = terminal.arguments;
    launch.push_back(script.string());
    auto started = av::ChildProcess::spawn(terminal.program, launch,
                                           av::ChildStreams{.input = false, .quiet = true, .own_group = true});
    if (!started) {
      refused = std::move(started.error());
      continue;
    }
    // The terminal stays open for as long as the person needs; it is reaped whenever it ends.
    std::thread([child = std::move(*started)]() mutable { (void)child.wait_status(); }).detach();
    return {};
  }
  // A terminal that was found but would not start gives the more useful message, so the last such
  // error goes before the general advice.
  if (refused) return unexpected(std::move(*refused));
  return unexpected(fmt::format("No terminal program was found: run {} {} in a terminal.",
                                utf8::lossy(program.filename().string()), arguments));
}

}  // namespace corvelin::app::agent::process
