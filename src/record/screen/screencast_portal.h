#pragma once
// The desktop portal's screen sharing over the session bus: what it offers (source kinds, pointer modes), and a
// session in which the person picks a screen or a window in the portal's own dialog and the portal hands out its
// stream through PipeWire. A restore token from an earlier session lets the portal skip the dialog for the same
// choice; the session's new token replaces it.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/result.h"

namespace corvelin::record::screen {

// The portal's bit values.
namespace portal_source {
constexpr std::uint32_t monitor = 1;
constexpr std::uint32_t window = 2;
}  // namespace portal_source
namespace portal_cursor {
constexpr std::uint32_t hidden = 1;
constexpr std::uint32_t embedded = 2;
constexpr std::uint32_t metadata = 4;
}  // namespace portal_cursor

struct PortalOffer {
  std::uint32_t source_types = 0;
  std::uint32_t cursor_modes = 0;
  std::uint32_t version = 0;
};

// The pointer mode to ask for: its position beside the pictures where offered, else drawn into them, else none.
std::uint32_t chosen_cursor_mode(std::uint32_t offered);

struct PortalRequest {
  std::uint32_t source_types = portal_source::monitor;  // what the dialog lets the person pick
  std::string restore_token;                            // from the last session, or empty
};

struct PortalStream {
  std::uint32_t node = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t source_type = 0;
};

class ScreencastSession {
 public:
  // What the portal offers; a failure when there is no portal with screen sharing on the session bus.
  static Result<PortalOffer, std::string> offer();
  // Creates a session, asks for the sources (the dialog shows unless the token restores the choice) and starts
  // it. A cancelled or refused dialog fails with one sentence, and nothing is left open.
  static Result<std::shared_ptr<ScreencastSession>, std::string> start(const PortalRequest& request);
  ScreencastSession(const ScreencastSession&) = delete;
  ScreencastSession& operator=(const ScreencastSession&) = delete;
  // Closes the session, which ends its streams.
  ~ScreencastSession();

  const std::vector<PortalStream>& streams() const { return streams_; }
  const std::string& restore_token() const { return restore_token_; }
  std::uint32_t cursor_mode() const { return cursor_mode_; }
  // A new PipeWire remote for the session's streams: a descriptor the caller owns.
  Result<int, std::string> open_remote();

  struct Bus;

 private:
  ScreencastSession(std::unique_ptr<Bus> bus, std::string handle);

  std::mutex mutex_;
  std::unique_ptr<Bus> bus_;
  std::string handle_;
  std::vector<PortalStream> streams_;
  std::string restore_token_;
  std::uint32_t cursor_mode_ = 0;
};

// The sentence of a dialog the person cancelled or the portal refused.
inline constexpr std::string_view kScreenNotSharedSentence =
    "The screen wasn't shared: the request to record it was cancelled or refused.";

}  // namespace corvelin::record::screen
