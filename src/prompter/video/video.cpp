/*
 * Keeps the surface on show, a count of changes and the optional timing rows in one State behind
 * one mutex. The receiver's thread enters through update, which asks the receiver what is new and
 * swaps the held surface, while shown hands out a copy for drawing. Until start has stored a State
 * the other calls do nothing. finish leaves that State in place, but lets go of the surface and
 * ends the logging.
 */
#include "prompter/video/video.h"

#include <cstdio>
#include <memory>
#include <mutex>

#include <fmt/format.h>

#include "core/files/atomic_write.h"
#include "core/host_clock.h"
#include "prompter/video/video_receiver.h"

namespace corvelin::prompter::video {
namespace {

struct State {
  std::unique_ptr<VideoReceiver> receiver;
  std::uint64_t last_seen = 0;
  std::optional<prompter_video::Surface> held;
  bool headless = false;
  std::optional<std::filesystem::path> log_path;
  std::vector<LogRow> rows;
  std::uint64_t shown_changes = 0;
};

std::mutex& state_mutex() {
  static std::mutex mutex;
  return mutex;
}

std::unique_ptr<State>& state() {
  static std::unique_ptr<State> s;
  return s;
}

void release_held(State& s) {
  if (s.held) s.held->let_go();
  s.held.reset();
}

}  // namespace

std::optional<std::string> start(bool headless, std::optional<std::filesystem::path> log_path) {
  auto receiver = VideoReceiver::check_in([] { update(); });
  if (!receiver) {
    std::fputs(fmt::format("corvelin-prompter: no video: {}\n", receiver.error()).c_str(), stderr);
    return std::nullopt;
  }
  std::string name = (*receiver)->name();
  std::unique_ptr<State> old;
  {
    std::lock_guard lock(state_mutex());
    old = std::move(state());
    state() = std::make_unique<State>();
    State& s = *state();
    s.receiver = std::move(*receiver);
    s.headless = headless;
    s.log_path = std::move(log_path);
  }
  // The old receiver's thread takes this lock in its callback: it is joined outside it.
  if (old) {
    // No lock is needed here: the old State has left state(), so update can no longer reach it.
    release_held(*old);
    old.reset();
  }
  return name;
}

void update() {
  std::lock_guard lock(state_mutex());
  // Null only until the first start has stored its State; the receiver's thread may already be
  // calling by then.
  if (!state()) return;
  State& s = *state();
  Latest latest = s.receiver->latest(s.last_seen);
  switch (latest.kind) {
    case Latest::Kind::unchanged: return;
    case Latest::Kind::empty:
      release_held(s);
      s.shown_changes += 1;
      return;
    case Latest::Kind::frame: {
      // The new surface is held before the old one is let go, so there is no moment in between
      // with neither held.
      latest.surface.hold();
      const double shown_at = host_seconds();
      release_held(s);
      s.held = std::move(latest.surface);
      s.shown_changes += 1;
      if (s.log_path) {
        s.rows.push_back(LogRow{latest.frame.sequence, latest.frame.presentation, latest.frame.sent,
                                latest.frame.received, shown_at});
      }
      return;
    }
  }
}

void finish() {
  std::lock_guard lock(state_mutex());
  if (!state()) return;
  State& s = *state();
  release_held(s);
  s.shown_changes += 1;
  if (!s.log_path) return;
  const std::filesystem::path path = std::move(*s.log_path);
  // With the path gone, a second finish returns early, even after a failed write, and update adds
  // no more rows.
  s.log_path.reset();
  if (auto written = write_atomically(log_text(s.rows), path); !written) {
    std::fputs(fmt::format("corvelin-prompter: the video log didn't write: {}\n", written.error().message()).c_str(),
               stderr);
  }
}

Shown shown() {
  std::lock_guard lock(state_mutex());
  if (!state() || state()->headless) return {};
  return Shown{state()->held, state()->shown_changes};
}

std::string log_text(const std::vector<LogRow>& rows) {
  std::string out = "seq,stamp,sent,received,set\n";
  for (const LogRow& r : rows) {
    out += fmt::format("{},{:.6f},{:.6f},{:.6f},{:.6f}\n", r.sequence, r.presentation, r.sent, r.received, r.shown);
  }
  return out;
}

}  // namespace corvelin::prompter::video
