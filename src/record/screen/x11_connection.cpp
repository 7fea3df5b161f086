/*
 * Opens a connection to an X server and waits for replies with a time limit. Connecting runs on a
 * detached thread, which fills libxcb's cache of extension data before it hands the connection
 * over; `open` then takes ownership, finds the screen and asks the extensions for their versions.
 * Replies are polled for until a deadline, so a silent server gives a failure and not a hang. The
 * atom cache and the last error code are kept without a lock, so a connection is for one thread at
 * a time.
 */
#include "record/screen/x11_connection.h"

#include <poll.h>
#include <xcb/composite.h>
#include <xcb/damage.h>
#include <xcb/randr.h>
#include <xcb/shm.h>
#include <xcb/xcbext.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace corvelin::record::screen {
namespace {

// The extension's version reply, when the server has the extension at all.
template <class Reply, class Cookie>
XReply<Reply> version_of(XConnection& x, xcb_extension_t* extension,
                         Cookie (*ask)(xcb_connection_t*, std::uint32_t, std::uint32_t), std::uint32_t major,
                         std::uint32_t minor) {
  const xcb_query_extension_reply_t* present = xcb_get_extension_data(x.raw(), extension);
  // Using an extension that the server lacks makes libxcb shut the whole connection down, so
  // presence is checked first. The data belongs to libxcb and isn't freed here.
  if (present == nullptr || !present->present) return nullptr;
  auto reply = x.reply<Reply>(ask(x.raw(), major, minor));
  return reply ? std::move(*reply) : nullptr;
}

}  // namespace

XConnection::XConnection(xcb_connection_t* connection, const xcb_screen_t* screen)
    : connection_(connection), screen_(screen) {}

XConnection::~XConnection() { xcb_disconnect(connection_); }

namespace {

// Connecting waits for the server's set-up, and each extension's presence is one more round trip; libxcb waits for
// neither with a bound, so both happen on a thread of their own that the caller waits for at most 10 s. A
// connection that comes later is closed by that thread.
struct Opening {
  std::mutex mutex;
  std::condition_variable done;
  // Whichever of these two is set first, under the mutex, decides who owns the connection: after
  // `answered` it is the caller's, after `abandoned` the thread's to close.
  bool answered = false;
  bool abandoned = false;
  xcb_connection_t* connection = nullptr;
  int screen = 0;
};

// Takes its own share of the state and its own copy of the name, as both may be needed after the
// caller has given up.
void connect_in(std::shared_ptr<Opening> opening, std::string name) {
  int screen = 0;
  // An empty name becomes null, for which libxcb reads DISPLAY.
  xcb_connection_t* connection = xcb_connect(name.empty() ? nullptr : name.c_str(), &screen);
  if (connection != nullptr && !xcb_connection_has_error(connection)) {
    xcb_extension_t* extensions[] = {&xcb_shm_id, &xcb_composite_id, &xcb_damage_id, &xcb_xfixes_id, &xcb_randr_id};
    // The questions are all sent before the first answer is awaited, so they cost about one round
    // trip and not five.
    for (xcb_extension_t* extension : extensions) xcb_prefetch_extension_data(connection, extension);
    for (xcb_extension_t* extension : extensions) (void)xcb_get_extension_data(connection, extension);
  }
  const std::lock_guard lock(opening->mutex);
  if (opening->abandoned) {
    if (connection != nullptr) xcb_disconnect(connection);
    return;
  }
  opening->connection = connection;
  opening->screen = screen;
  opening->answered = true;
  opening->done.notify_all();
}

}  // namespace

Result<std::unique_ptr<XConnection>, std::string> XConnection::open(std::string_view display) {
  auto opening = std::make_shared<Opening>();
  try {
    std::thread(connect_in, opening, std::string(display)).detach();
  } catch (const std::system_error&) {
    return unexpected(std::string(kNoDisplaySentence));
  }
  xcb_connection_t* connection = nullptr;
  int screen_number = 0;
  {
    std::unique_lock lock(opening->mutex);
    // The predicate also covers an answer that came before the wait began, and a wake-up without
    // one.
    if (!opening->done.wait_for(lock, kReplyWait, [&] { return opening->answered; })) {
      opening->abandoned = true;
      return unexpected(std::string("The X display didn't answer within 10 s."));
    }
    connection = opening->connection;
    screen_number = opening->screen;
  }
  if (connection == nullptr) return unexpected(std::string(kNoDisplaySentence));
  // libxcb reports a failed connection as an object in an error state, which still has to be
  // released.
  if (xcb_connection_has_error(connection)) {
    xcb_disconnect(connection);
    return unexpected(std::string(kNoDisplaySentence));
  }
  const xcb_screen_t* screen = nullptr;
  auto roots = xcb_setup_roots_iterator(xcb_get_setup(connection));
  // For ":0.1" the screen number is 1, so the second root is taken; a number without a root leaves
  // null.
  for (int i = 0; roots.rem > 0; ++i, xcb_screen_next(&roots))
    if (i == screen_number) screen = roots.data;
  if (screen == nullptr) {
    xcb_disconnect(connection);
    return unexpected(std::string(kNoDisplaySentence));
  }
  // From here the object owns the connection, so a failing return below closes it too.
  std::unique_ptr<XConnection> x(new XConnection(connection, screen));
  // Each extension answers its version request before it may be used.
  x->extensions_.shm = [&] {
    // MIT-SHM's version request takes no version numbers, so it doesn't fit `version_of`.
    const xcb_query_extension_reply_t* present = xcb_get_extension_data(connection, &xcb_shm_id);
    if (present == nullptr || !present->present) return false;
    auto reply = x->reply<xcb_shm_query_version_reply_t>(xcb_shm_query_version(connection));
    return reply.has_value();
  }();
  x->extensions_.composite = version_of<xcb_composite_query_version_reply_t>(
                                 *x, &xcb_composite_id, xcb_composite_query_version, 0, 4) != nullptr;
  if (auto damage = version_of<xcb_damage_query_version_reply_t>(*x, &xcb_damage_id, xcb_damage_query_version, 1, 1)) {
    x->extensions_.damage = true;
    x->extensions_.damage_first_event = xcb_get_extension_data(connection, &xcb_damage_id)->first_event;
  }
  x->extensions_.xfixes =
      version_of<xcb_xfixes_query_version_reply_t>(*x, &xcb_xfixes_id, xcb_xfixes_query_version, 5, 0) != nullptr;
  if (auto randr = version_of<xcb_randr_query_version_reply_t>(*x, &xcb_randr_id, xcb_randr_query_version, 1, 5)) {
    // Monitors came with RandR 1.5, and a server may answer with less than was asked for: 1.4 is
    // refused, 1.5 and 2.0 are taken.
    x->extensions_.randr = randr->major_version > 1 || (randr->major_version == 1 && randr->minor_version >= 5);
    x->extensions_.randr_first_event = xcb_get_extension_data(connection, &xcb_randr_id)->first_event;
  }
  // A connection lost during these questions looks like missing extensions, so it is told apart
  // here.
  if (x->broken()) return unexpected(std::string(kNoDisplaySentence));
  return x;
}

bool XConnection::broken() const { return xcb_connection_has_error(connection_) != 0; }

Result<void*, XFailure> XConnection::wait_for(unsigned int sequence) {
  // A request still in libxcb's buffer would never be answered.
  xcb_flush(connection_);
  const auto deadline = std::chrono::steady_clock::now() + kReplyWait;
  for (;;) {
    void* value = nullptr;
    xcb_generic_error_t* error = nullptr;
    if (xcb_poll_for_reply(connection_, sequence, &value, &error)) {
      if (error != nullptr) {
        last_error_ = error->error_code;
        std::free(error);
        std::free(value);
        return unexpected(XFailure::error);
      }
      if (value == nullptr) return unexpected(broken() ? XFailure::lost : XFailure::error);
      // libxcb allocated the reply with malloc; freeing it is now up to the caller.
      return value;
    }
    if (broken()) return unexpected(XFailure::lost);
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      // The answer may still come; libxcb drops it then.
      xcb_discard_reply(connection_, sequence);
      return unexpected(XFailure::timed_out);
    }
    // Waits 100 ms at most, or less near the deadline: with 30 ms left, 30. The result of the poll
    // isn't needed, as the loop asks libxcb again anyway.
    pollfd socket{xcb_get_file_descriptor(connection_), POLLIN, 0};
    ::poll(&socket, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 100)));
  }
}

xcb_atom_t XConnection::atom(std::string_view name) {
  if (const auto found = atoms_.find(name); found != atoms_.end()) return found->second;
  auto reply = this->reply<xcb_intern_atom_reply_t>(xcb_intern_atom(
      connection_, 0, static_cast<std::uint16_t>(std::min<std::size_t>(name.size(), 0xFFFF)), name.data()));
  const xcb_atom_t value = reply ? (*reply)->atom : xcb_atom_t{XCB_ATOM_NONE};
  // Only an answer is remembered; after a failure the next call asks again.
  if (reply) atoms_.emplace(std::string(name), value);
  return value;
}

XReply<xcb_generic_event_t> XConnection::next_event() {
  // Doesn't wait. Null means no event or a broken connection, which `broken` tells apart.
  return XReply<xcb_generic_event_t>(xcb_poll_for_event(connection_));
}

void XConnection::flush() { xcb_flush(connection_); }

}  // namespace corvelin::record::screen
