#pragma once
// One connection to an X display, for one thread at a time. Every round trip waits at most 10 s for its reply
// (the server may hang, or a client may grab it); a late reply is discarded when it comes. Events and errors of
// requests sent without a reply collect in the connection's queue and are read with `next_event`.
//
// The display is the one the caller names ("" for $DISPLAY), so a test points the capture at its own server.

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace corvelin::record::screen {

// What every screen capture needs of the server besides the core protocol.
struct XExtensions {
  bool shm = false;
  bool composite = false;
  bool damage = false;
  bool xfixes = false;
  bool randr = false;  // RandR 1.5, with monitors
  std::uint8_t damage_first_event = 0;
  std::uint8_t randr_first_event = 0;
};

// The sentence when no display opens: screen recording on Linux is allowed exactly when one does.
inline constexpr std::string_view kNoDisplaySentence = "Screen recording needs an X11 display; none could be opened.";
inline constexpr std::string_view kConnectionLostSentence = "The X display connection was lost.";

// A reply from libxcb, freed with free().
struct FreeReply {
  void operator()(void* p) const { std::free(p); }
};
template <class T>
using XReply = std::unique_ptr<T, FreeReply>;

// How a round trip ended when it gave no reply.
enum class XFailure : std::uint8_t {
  error,      // the server answered with an error (the window went away, a bad match...)
  timed_out,  // no answer within the bound
  lost,       // the connection broke
};

class XConnection {
 public:
  // Connects and asks for the extensions; `kNoDisplaySentence` when the display doesn't open, "The X display
  // didn't answer within 10 s." when it doesn't answer.
  static Result<std::unique_ptr<XConnection>, std::string> open(std::string_view display);
  XConnection(const XConnection&) = delete;
  XConnection& operator=(const XConnection&) = delete;
  ~XConnection();

  xcb_connection_t* raw() const { return connection_; }
  const xcb_screen_t& screen() const { return *screen_; }
  xcb_window_t root() const { return screen_->root; }
  const XExtensions& extensions() const { return extensions_; }

  // The connection broke (the server went away or sent something unreadable).
  bool broken() const;
  // The error code of the last failed round trip, 0 when none.
  int last_error() const { return last_error_; }

  // Waits for the reply of a request sent with its cookie. Reply is the request's reply type (libxcb's reply
  // functions only cast what arrives to it).
  template <class Reply, class Cookie>
  Result<XReply<Reply>, XFailure> reply(Cookie cookie) {
    auto raw = wait_for(cookie.sequence);
    if (!raw) return unexpected(raw.error());
    return XReply<Reply>(static_cast<Reply*>(*raw));
  }

  // The atom of a name, asked once and remembered; 0 when the server gives none.
  xcb_atom_t atom(std::string_view name);

  // The next event or error already received or waiting on the socket, without blocking; none when there is
  // none.
  XReply<xcb_generic_event_t> next_event();
  // Sends what is buffered.
  void flush();

  // The bound of every round trip.
  static constexpr std::chrono::seconds kReplyWait{10};

 private:
  XConnection(xcb_connection_t* connection, const xcb_screen_t* screen);
  // The reply of `sequence` (never null), or why there is none.
  Result<void*, XFailure> wait_for(unsigned int sequence);

  xcb_connection_t* connection_ = nullptr;
  const xcb_screen_t* screen_ = nullptr;
  XExtensions extensions_;
  std::map<std::string, xcb_atom_t, std::less<>> atoms_;
  int last_error_ = 0;
};

}  // namespace corvelin::record::screen
