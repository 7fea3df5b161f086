// The Wayland screen tests' program side, run as the desktop's own user (the portal serves no other): opens a
// portal session (with the restore token given, if any), records the chosen screen's stream through the screen
// feed for the seconds given at 30 pictures a second (from the first picture when the third argument is
// "from-first-picture"; "pictured" says the counting began, "no picture" that none came in 30 s), and prints what came,
// one "key value" a line: the stream's size, the new token, the pictures and still moments handed on, and the first and
// last picture's top-left colour; or "error" and the sentence.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "core/host_clock.h"
#include "core/time/time.h"
#include "record/screen/portal_feed.h"
#include "record/screen/screen_source.h"
#include "record/screen/screencast_portal.h"

using namespace corvelin::record::screen;

namespace {

unsigned colour_of(const Captured& picture) {
  return (unsigned{picture.pixels[2]} << 16) | (unsigned{picture.pixels[1]} << 8) | picture.pixels[0];
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 2;
  const std::string token = argc > 2 ? argv[2] : "";
  const bool from_first = argc > 3 && std::string(argv[3]) == "from-first-picture";
  auto session = ScreencastSession::start(PortalRequest{portal_source::monitor, token});
  if (!session) {
    std::printf("error %s\n", session.error().c_str());
    return 0;
  }
  std::shared_ptr<ScreencastSession> shared = std::move(*session);
  const PortalStream stream = shared->streams().front();
  std::printf("size %ux%u\ntoken %s\ncursor %u\n", stream.width, stream.height, shared->restore_token().c_str(),
              shared->cursor_mode());
  ScreenSourceOptions options;
  options.rate = 30;
  auto feed = PortalScreenFeed::create(
      StreamSubject{[shared] { return shared->open_remote(); }, stream.node, stream.width, stream.height, shared},
      options);
  auto take = std::make_shared<ScreenSourceShared>(100'000);
  if (auto started = feed->start(ScreenDeliver::to_source(take)); !started) {
    std::printf("error %s\n", started.error().c_str());
    return 0;
  }
  std::printf("started\n");
  std::fflush(stdout);
  // Asked to, the seconds count from the first picture: on a busy machine the portal's stream may take a while to
  // send it. (A still screen sends none until it changes: a restored session's take waits for nothing.)
  const auto latest = std::chrono::steady_clock::now() + std::chrono::seconds(from_first ? 30 : 0);
  bool pictured = false;
  while (!take->ended.load()) {
    {
      const std::lock_guard lock(take->mailbox_mutex);
      pictured = !take->mailbox.captured.empty();
    }
    if (pictured || std::chrono::steady_clock::now() >= latest) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (from_first) std::printf(pictured ? "pictured\n" : "no picture\n");
  std::fflush(stdout);
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  feed->stop();
  const double stopped = corvelin::host_seconds();
  const std::lock_guard lock(take->mailbox_mutex);
  const auto& captured = take->mailbox.captured;
  std::printf("pictures %zu\nstills %zu\n", captured.size(), take->mailbox.stills.size());
  if (!captured.empty()) {
    std::printf("first %06x\nlast %06x\nwidth %u\n", colour_of(captured.front()), colour_of(captured.back()),
                captured.back().width);
    // From the first picture to the end: the stretch the pictures and still moments cover.
    std::printf("span %.3f\n", stopped - captured.front().time.seconds());
  }
  std::printf("ended %d\n", take->ended.load() ? 1 : 0);
  return 0;
}
