#pragma once
// The application's side of the teleprompter: the link starts the helper program with its standard input and
// output piped, writes teleprompter messages to it as lines, reads its reports on the thread "corvelin prompter
// link", and turns all that happens into events the owner drains on its own schedule. It supervises the helper:
// when it ends or stops talking, the link reaps it, says how it ended and starts it again, at most twice within
// a minute, telling the new helper what the old one knew (script, look, position...) so it carries on there.
//
// Locks: `current` (the helper's input and its line counts) before `restore` (what a new helper is told), never
// the other way; the child's handle has a lock of its own. Every child is reaped, by the link thread.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "core/prompter/overlay_settings.h"
#include "core/prompter/prompter_look.h"
#include "core/prompter/prompter_messages.h"
#include "core/result.h"
#include "core/unbounded_channel.h"

namespace corvelin::prompter {

// How often the helper may end before the link gives up: `limit` exits within `span` seconds.
struct Relaunches {
  std::deque<double> exits;  // monotonic seconds of recent exits
  double span = 60;
  std::size_t limit = 3;

  static Relaunches defaults() { return Relaunches{}; }
  // Notes an exit at `now` and forgets those more than `span` seconds before it: how many remain.
  std::size_t record_exit(double now);
};

struct LinkOptions {
  std::filesystem::path program;
  std::vector<std::string> args;
  Relaunches relaunches;
  bool show_on_hello = false;  // tell the helper "show" as soon as it says hello
  // Monotonic seconds, for the exits and the waits on the helper; the host's clock when empty.
  std::function<double()> clock;
};

// What the application passes: the helper beside its own executable (bundled_path) with the arguments in
// CORVELIN_PROMPTER_ARGS, split on white space (no shell is involved).
LinkOptions application_link_options(const std::filesystem::path& executable);

struct LinkEvent {
  // The helper said hello. `launch` counts from 1; `pid` is what the helper reported.
  struct Up {
    std::uint32_t launch = 0;
    std::uint32_t pid = 0;
    std::optional<std::int64_t> window;
    bool excluded_by_self = false;
    std::optional<std::string> video;
    friend bool operator==(const Up&, const Up&) = default;
  };
  struct Window {
    std::int64_t id = 0;
    friend bool operator==(const Window&, const Window&) = default;
  };
  struct State {
    PrompterState state;
    friend bool operator==(const State&, const State&) = default;
  };
  struct Moved {
    Frame frame;
    friend bool operator==(const Moved&, const Moved&) = default;
  };
  // The person tried to close the helper's window.
  struct Closed {
    friend bool operator==(const Closed&, const Closed&) = default;
  };
  // The helper process ended. `pid` is the process the link started; `status` says how it ended.
  struct Down {
    std::uint32_t launch = 0;
    int pid = 0;
    std::string status;
    bool relaunching = false;
    friend bool operator==(const Down&, const Down&) = default;
  };
  // The helper ended `deaths` times within the span; the link has ended.
  struct GaveUp {
    std::size_t deaths = 0;
    friend bool operator==(const GaveUp&, const GaveUp&) = default;
  };
  // A relaunch failed with this text; the link has ended.
  struct CouldNotStart {
    std::string text;
    friend bool operator==(const CouldNotStart&, const CouldNotStart&) = default;
  };

  std::variant<Up, Window, State, Moved, Closed, Down, GaveUp, CouldNotStart> value;
  friend bool operator==(const LinkEvent&, const LinkEvent&) = default;
};

// What a freshly started helper must be told. Every field starts absent.
struct Restore {
  std::optional<double> speed;
  std::optional<double> seek;  // a fraction of the script
  std::optional<double> elapsed;
  std::optional<ToPrompter::Look> look;
  std::optional<OverlaySettings> overlay;
  std::optional<std::vector<std::string>> chapters;       // never an empty list
  std::optional<std::optional<PrompterColours>> colours;  // outer: ever set; inner: set to none
  std::optional<ToPrompter::Voice> voice;
  std::optional<ToPrompter::VoiceTarget> voice_target;
  std::optional<ToPrompter::Place> place;  // its frame follows the helper's "moved" reports
  bool playing = false;

  // Notes what the message changes; "chapter", "show", "manual" and "quit" change nothing.
  void take(const ToPrompter& message);
  // The messages that bring a new helper here, in the order it must get them.
  std::vector<ToPrompter> replay() const;

  friend bool operator==(const Restore&, const Restore&) = default;
};

struct LinkShared;

// Sends to a link from any thread; cheap to copy.
class LinkSender {
 public:
  explicit LinkSender(std::shared_ptr<LinkShared> shared) : shared_(std::move(shared)) {}
  // Notes the message for a relaunch, then writes it to the running helper (nothing while it is down).
  void send(const ToPrompter& message) const;

 private:
  std::shared_ptr<LinkShared> shared_;
};

class PrompterLink {
 public:
  // Starts the helper and the link thread; the failure is the start's text.
  static Result<PrompterLink, std::string> start(LinkOptions options);

  PrompterLink(PrompterLink&&) noexcept = default;
  PrompterLink& operator=(PrompterLink&&) = delete;
  PrompterLink(const PrompterLink&) = delete;
  PrompterLink& operator=(const PrompterLink&) = delete;
  // A link still running is stopped as stop() does.
  ~PrompterLink();

  void send(const ToPrompter& message) { sender().send(message); }
  LinkSender sender() const { return LinkSender(shared_); }
  // Lines written to the running helper since it was launched, replayed ones included. Compared with the
  // `applied` count of later state reports, it tells when the helper has caught up with what was sent.
  std::uint64_t written() const;
  // Every event that has arrived, in order, without waiting.
  std::vector<LinkEvent> drain() { return events_.drain(); }

  // Says "quit", closes the helper's input and waits up to `timeout_seconds` for it to end before killing it;
  // then ends the link thread.
  void stop_waiting(double timeout_seconds);
  // stop_waiting with one second.
  void stop() { stop_waiting(1); }

 private:
  PrompterLink(std::shared_ptr<LinkShared> shared, ChannelReceiver<LinkEvent> events, std::thread thread);

  std::shared_ptr<LinkShared> shared_;
  ChannelReceiver<LinkEvent> events_;
  std::thread thread_;
};

// How a process ended, from its status as waitpid gives it: "exited with 3", "killed by signal 9", or "ended"
// for a stopped one.
std::string describe(int wait_status);

// Where the helper usually is, given the application's executable: the installed layout's
// <prefix>/libexec/corvelin/nimbrello-prompter beside the executable's bin folder when it is there, else
// nimbrello-prompter in the executable's own folder (the build tree).
std::filesystem::path bundled_path(const std::filesystem::path& executable);

}  // namespace corvelin::prompter
