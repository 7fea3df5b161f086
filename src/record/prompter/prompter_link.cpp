/*
 * Runs the teleprompter helper as a child process and keeps it going. Messages go out as lines on
 * its standard input, and each is first noted in `Restore`; its reports come back as lines that
 * the link thread turns into events on a channel. When the helper dies, that thread reaps it, and
 * while the relaunch budget lasts starts another and replays what `Restore` holds. Stopping sets a
 * flag, sends Quit, waits, kills if needed and joins the thread. The owner, its senders and the
 * link thread share one `LinkShared`.
 */
#include "record/prompter/prompter_link.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "core/files/file_descriptor.h"
#include "core/host_clock.h"
#include "core/overloaded.h"
#include "core/prompter/line_reader.h"
#include "core/text/path_parts.h"
#include "core/text/unicode_text.h"
#include "core/thread_name.h"
#include "media/io/ffmpeg/child_process.h"

namespace corvelin::prompter {

namespace {

constexpr auto kPoll = std::chrono::milliseconds(10);
// Seconds on the link's own clock, which the options may replace.
constexpr double kOutputGraceSeconds = 1;

using EventSender = ChannelSender<LinkEvent>;

}  // namespace

// State shared by the owner, the senders and the link thread. Each mutex guards the member
// declared after it. Where two are held at once, `current_mutex` is taken before `restore_mutex`;
// the reverse order could deadlock. `clock` is set before the thread starts and then just read.
struct LinkShared {
  // What is being written to the running helper.
  struct Current {
    FileDescriptor input{-1};  // the helper's standard input; closed before the first launch and between launches
    std::uint64_t written = 0;
    std::uint64_t restored = 0;  // `written` right after the current launch's replay

    // One line; nothing (not even counted) while there is no helper. A failed write still counts: the helper
    // has gone, and its exit is what the link acts on.
    void write(const ToPrompter& message) {
      if (input.get() < 0) return;
      (void)write_all(input.get(), message.encode() + '\n');
      ++written;
    }
    // Both the link thread and a stop call this, so the later one must find nothing left to close.
    void close_input() {
      if (input.get() >= 0) input.close();
    }
  };

  // Timed, so that stopping can tell a write stuck on a helper that no longer reads and end that helper.
  std::timed_mutex current_mutex;
  Current current;
  std::mutex restore_mutex;
  Restore restore;
  std::mutex child_mutex;
  // Empty once a helper has been reaped and until the next is started; `stop_waiting` takes
  // emptiness as the sign that it has ended.
  std::optional<av::ChildProcess> child;
  // Tells `supervise` whether an exit was asked for or is a death that calls for a relaunch.
  std::atomic<bool> stopping{false};
  std::atomic<bool> show_on_hello{false};
  std::function<double()> clock;
};

namespace {

// What the link thread keeps of a launch. The pid is copied here because the `Down` event needs it
// after the child's handle is gone.
struct Launched {
  FileDescriptor output;
  int pid = 0;
};

// Starts one helper and tells it what `Restore` holds.
Result<Launched, std::string> spawn(const LinkOptions& options, LinkShared& shared) {
  auto started =
      av::ChildProcess::spawn(options.program, options.args, av::ChildStreams{.input = true, .error = false});
  if (!started)
    return unexpected(
        fmt::format("The prompter ({}) couldn't be started: {}", options.program.string(), started.error()));
  av::ChildProcess& child = *started;
  if (child.input().get() < 0) return unexpected(std::string("the prompter's stdin"));
  if (child.output().get() < 0) return unexpected(std::string("the prompter's stdout"));
  // The streams leave the handle before it is stored, so reading and writing them doesn't hold
  // `child_mutex`, and a kill stays possible while a write is stuck.
  FileDescriptor input = std::move(child.input());
  Launched launched{std::move(child.output()), child.pid()};

  std::vector<ToPrompter> replay;
  {
    std::lock_guard guard(shared.restore_mutex);
    replay = shared.restore.replay();
  }
  // The handle is stored before the replay is written, so that a stop can end a helper that never reads it.
  {
    std::lock_guard guard(shared.child_mutex);
    shared.child.emplace(std::move(child));
  }
  // Held for the whole replay, so a sender waiting here writes after it and its message isn't
  // counted in `restored`.
  std::unique_lock current(shared.current_mutex);
  shared.current.input = std::move(input);
  shared.current.written = 0;
  for (const auto& message : replay) shared.current.write(message);
  // With five replayed messages this is 5: a state whose `applied` is 4 leaves the remembered
  // position alone, one with 5 updates it.
  shared.current.restored = shared.current.written;
  return launched;
}

// Runs on the link thread. Where a report changes what is shared, that is done first and the event
// sent afterwards, with the locks released.
void report(LinkShared& shared, EventSender& events, std::uint32_t launch, FromPrompter report) {
  std::visit(Overloaded{
                 [&](FromPrompter::Hello& hello) {
                   const bool show = shared.show_on_hello.load(std::memory_order_acquire);
                   {
                     std::unique_lock current(shared.current_mutex);
                     // `Restore` doesn't keep Show, so each new helper is told again after its
                     // hello. It is written after the replay and so raises `written` but not
                     // `restored`.
                     if (show || hello.excludedBySelf) shared.current.write(ToPrompter{ToPrompter::Show{}});
                   }
                   events.send(LinkEvent{
                       LinkEvent::Up{launch, hello.pid, hello.window, hello.excludedBySelf, std::move(hello.video)}});
                 },
                 [&](FromPrompter::Window& window) { events.send(LinkEvent{LinkEvent::Window{window.id}}); },
                 [&](FromPrompter::State& state) {
                   {
                     // A helper that has not yet applied the replay describes a fresh start, not where the
                     // reader is: its position must not replace the one remembered.
                     std::unique_lock current(shared.current_mutex);
                     if (state.state.applied >= shared.current.restored) {
                       // The one place where both locks are held, in the order given at
                       // `LinkShared`.
                       std::lock_guard guard(shared.restore_mutex);
                       shared.restore.seek = state.state.progress;
                       shared.restore.playing = state.state.is_playing;
                       shared.restore.elapsed = state.state.elapsed;
                     }
                   }
                   events.send(LinkEvent{LinkEvent::State{std::move(state.state)}});
                 },
                 [&](FromPrompter::Moved& moved) {
                   {
                     std::lock_guard guard(shared.restore_mutex);
                     // Replaces the frame alone and keeps the rest of the placement. If no
                     // placement was ever sent, the move is not remembered.
                     if (shared.restore.place) shared.restore.place->frame = moved.frame;
                   }
                   events.send(LinkEvent{LinkEvent::Moved{moved.frame}});
                 },
                 [&](FromPrompter::Closed&) { events.send(LinkEvent{LinkEvent::Closed{}}); },
             },
             report.value);
}

// Once the helper's output has ended: how the helper ended, reaping it. A helper that keeps running a second
// after closing its output is killed.
std::string reap(LinkShared& shared) {
  const double deadline = shared.clock() + kOutputGraceSeconds;
  for (;;) {
    {
      std::lock_guard guard(shared.child_mutex);
      if (!shared.child) return "gone";
      std::optional<std::string> status;
      // Three outcomes: an error, whose text becomes the status; a wait status, if the helper has
      // ended; or empty while it still runs.
      auto ended = shared.child->try_wait_status();
      if (!ended) {
        status = ended.error();
      } else if (*ended) {
        status = describe(**ended);
      } else if (shared.clock() >= deadline) {
        shared.child->kill();
        // After the kill this waits for the end, so the process is reaped before its handle is
        // dropped.
        auto waited = shared.child->wait_status();
        status = fmt::format("{}. (killed: it closed its output but didn't end)",
                             waited ? describe(*waited) : waited.error());
      }
      if (status) {
        // Dropped under the lock: this is what `stop_waiting` polls for.
        shared.child.reset();
        return std::move(*status);
      }
    }
    // Sleeps without the lock, so that a stop can get at the handle and kill the helper.
    std::this_thread::sleep_for(kPoll);
  }
}

// The link thread: reads each launch's reports, reaps the helper when its output ends, and relaunches it
// while the budget allows.
void supervise(const LinkOptions& options, LinkShared& shared, Launched launched, EventSender& events) {
  std::uint32_t launch = 1;
  // A copy, so the recorded exits belong to this thread and last across launches.
  Relaunches budget = options.relaunches;
  for (;;) {
    LineReader reader(launched.output.get());
    while (auto line = reader.next()) {
      // Overlong lines and lines that don't decode are skipped; neither ends the launch.
      if (line->overlong) continue;
      if (auto decoded = FromPrompter::decode(line->text)) report(shared, events, launch, std::move(*decoded));
    }
    launched.output.close();
    std::string status = reap(shared);
    {
      std::unique_lock current(shared.current_mutex);
      // Closed after the reaping. A sender stuck in a write holds `current_mutex`, and it is the
      // helper's end that makes the write fail and frees the lock.
      shared.current.close_input();
    }
    // An exit during a stop is neither counted nor followed by a relaunch; this `Down` is the last
    // event.
    if (shared.stopping.load(std::memory_order_acquire)) {
      events.send(LinkEvent{LinkEvent::Down{launch, launched.pid, std::move(status), false}});
      return;
    }
    const std::size_t deaths = budget.record_exit(shared.clock());
    // With a limit of 3, the first two deaths within the span are relaunched; the third gives 3 <
    // 3, so `Down` says false and `GaveUp` follows with 3.
    const bool relaunching = deaths < budget.limit;
    events.send(LinkEvent{LinkEvent::Down{launch, launched.pid, std::move(status), relaunching}});
    if (!relaunching) {
      events.send(LinkEvent{LinkEvent::GaveUp{deaths}});
      return;
    }
    // Can fail after `Down` has already announced a relaunch; `CouldNotStart` is then the last
    // event.
    auto again = spawn(options, shared);
    if (!again) {
      events.send(LinkEvent{LinkEvent::CouldNotStart{std::move(again.error())}});
      return;
    }
    launched = std::move(*again);
    // Counts launches that succeeded, starting from 1.
    ++launch;
  }
}

}  // namespace

// Counts the exits within the last `span`, this one included. With a span of 60 and exits at 0, 50
// and 70, the last call drops the first, as 70 - 0 > 60, and returns 2. An exit exactly `span` old
// still counts. Times must not go backwards, since old exits are dropped from the front.
std::size_t Relaunches::record_exit(double now) {
  exits.push_back(now);
  while (!exits.empty() && now - exits.front() > span) exits.pop_front();
  return exits.size();
}

namespace {

// Shortest forms only, no surrogates, nothing past U+10FFFF.
bool well_formed_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    std::uint32_t code = 0;
    // The first byte fixes the length. 0x80 to 0xBF can't start a character, 0xC0 and 0xC1 could
    // start overlong forms alone, and 0xF5 upwards lies past the last code point; these end in the
    // final branch.
    if (lead < 0x80) {
      ++i;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      code = lead & 0x07u;
    } else {
      return false;
    }
    // Catches a character cut off by the end of the text before its bytes are read. `i` is below
    // the size here, so the subtraction can't wrap.
    if (text.size() - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((byte(i + k) & 0xC0u) != 0x80u) return false;
      // Each further byte adds six bits: E2 82 AC gives 2, then 130, then 8364, which is U+20AC.
      code = (code << 6) | (byte(i + k) & 0x3Fu);
    }
    // E0 80 80 gives 0 and fails as overlong; ED A0 80 gives 0xD800, a surrogate. Two-byte forms
    // need no check, as a lead of 0xC2 already starts at 0x80.
    if ((length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
        (length == 4 && (code < 0x10000 || code > 0x10FFFF)))
      return false;
    i += length;
  }
  return true;
}

}  // namespace

LinkOptions application_link_options(const std::filesystem::path& executable) {
  // The arguments are split at whitespace and quotes get no special treatment here, so a single
  // argument can't contain a space.
  LinkOptions options;
  options.program = bundled_path(executable);
  // A value that is not UTF-8 gives no arguments rather than pieces of broken text.
  if (const char* args = std::getenv("CORVELIN_PROMPTER_ARGS"); args && well_formed_utf8(args))
    for (const std::string_view arg : split_at_whitespace(args)) options.args.emplace_back(arg);
  return options;
}

// Folds one outgoing message into what a new helper would have to be told. For each kind the
// newest value replaces the older one. The caller holds `restore_mutex`.
void Restore::take(const ToPrompter& message) {
  auto forget_position = [&](bool and_elapsed) {
    seek.reset();
    playing = false;
    if (and_elapsed) elapsed.reset();
  };
  std::visit(Overloaded{
                 [&](const ToPrompter::Script& m) {
                   if (m.chapters.empty())
                     chapters.reset();
                   else
                     chapters = m.chapters;
                   // An empty script clears position, playing and elapsed time. A new script
                   // without `keepPlace` clears position and playing but keeps the elapsed time;
                   // with `keepPlace` and chapters all three stay.
                   if (!m.keepPlace || m.chapters.empty()) forget_position(m.chapters.empty());
                 },
                 [&](const ToPrompter::Play&) { playing = true; },
                 [&](const ToPrompter::Pause&) { playing = false; },
                 [&](const ToPrompter::Speed& m) { speed = m.pointsPerSecond; },
                 [&](const ToPrompter::Seek& m) { seek = m.progress; },
                 [&](const ToPrompter::Elapsed& m) { elapsed = m.seconds; },
                 [&](const ToPrompter::Look& m) { look = m; },
                 [&](const ToPrompter::Colours& m) { colours = m.colours; },
                 [&](const ToPrompter::Overlay& m) { overlay = m.overlay; },
                 [&](const ToPrompter::Place& m) { place = m; },
                 [&](const ToPrompter::Voice& m) { voice = m; },
                 [&](const ToPrompter::VoiceTarget& m) { voice_target = m; },
                 [&](const ToPrompter::Reset&) { forget_position(true); },
                 // A jump, showing the window, manual scrolling and quitting are moments, not state.
                 [](const ToPrompter::Chapter&) {},
                 [](const ToPrompter::Show&) {},
                 [](const ToPrompter::Manual&) {},
                 [](const ToPrompter::Quit&) {},
             },
             message.value);
}

// Builds the messages that bring a fresh helper to the remembered state. The order matters: the
// script goes out with `keepPlace` false, which `take` itself treats as losing the place, so the
// seek and play must follow it. An elapsed time of zero is left out, and a voice target is sent
// just after its voice, not without one.
std::vector<ToPrompter> Restore::replay() const {
  std::vector<ToPrompter> out;
  if (look) out.push_back(ToPrompter{*look});
  if (colours) out.push_back(ToPrompter{ToPrompter::Colours{*colours}});
  if (overlay) out.push_back(ToPrompter{ToPrompter::Overlay{*overlay}});
  if (place) out.push_back(ToPrompter{*place});
  if (chapters) out.push_back(ToPrompter{ToPrompter::Script{*chapters, false}});
  if (speed) out.push_back(ToPrompter{ToPrompter::Speed{*speed}});
  if (seek) out.push_back(ToPrompter{ToPrompter::Seek{*seek}});
  if (elapsed && *elapsed > 0) out.push_back(ToPrompter{ToPrompter::Elapsed{*elapsed}});
  if (playing) out.push_back(ToPrompter{ToPrompter::Play{}});
  if (voice) {
    out.push_back(ToPrompter{*voice});
    if (voice_target) out.push_back(ToPrompter{*voice_target});
  }
  return out;
}

// Remembered first, then written. With no helper running the write does nothing, but the next
// launch replays the remembered state. Messages that `Restore::take` ignores, such as Show or
// Chapter, are lost in that case.
void LinkSender::send(const ToPrompter& message) const {
  {
    std::lock_guard guard(shared_->restore_mutex);
    shared_->restore.take(message);
  }
  std::unique_lock current(shared_->current_mutex);
  shared_->current.write(message);
}

Result<PrompterLink, std::string> PrompterLink::start(LinkOptions options) {
  auto shared = std::make_shared<LinkShared>();
  shared->show_on_hello.store(options.show_on_hello, std::memory_order_release);
  if (!options.clock) options.clock = &host_seconds;
  shared->clock = options.clock;
  // The first launch runs on the caller's thread, so a program that can't be started is this
  // function's error and not an event.
  auto launched = spawn(options, *shared);
  if (!launched) return unexpected(std::move(launched.error()));

  auto [sender, receiver] = make_unbounded_channel<LinkEvent>();
  try {
    std::thread thread(
        [options = std::move(options), shared, launched = std::move(*launched), sender = std::move(sender)]() mutable {
          name_this_thread("corvelin prompter link");
          // An exception that left the thread's function would end the whole process.
          try {
            supervise(options, *shared, std::move(launched), sender);
          } catch (...) {
            // Nothing the owner could act on; the channel closes as the thread ends.
          }
        });
    return PrompterLink(std::move(shared), std::move(receiver), std::move(thread));
  } catch (const std::system_error& failure) {
    return unexpected(failure.code().message());
  }
}

PrompterLink::PrompterLink(std::shared_ptr<LinkShared> shared, ChannelReceiver<LinkEvent> events, std::thread thread)
    : shared_(std::move(shared)), events_(std::move(events)), thread_(std::move(thread)) {}

PrompterLink::~PrompterLink() {
  // After a stop or a move the thread is no longer joinable and there is nothing to end.
  if (thread_.joinable()) stop();
}

// Counts the current launch's lines, replay included, since each launch starts again from zero. It
// can block while a write to the helper is under way.
std::uint64_t PrompterLink::written() const {
  std::unique_lock current(shared_->current_mutex);
  return shared_->current.written;
}

void PrompterLink::stop_waiting(double timeout_seconds) {
  // A link that has been moved from holds no shared state.
  if (!shared_) return;
  LinkShared& shared = *shared_;
  // Set before Quit is written: otherwise the link thread could take the helper's exit for a death
  // and relaunch it.
  shared.stopping.store(true, std::memory_order_release);
  // The clamp keeps the conversion to clock ticks within range and turns a negative timeout into
  // no wait.
  const auto timeout = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(std::clamp(timeout_seconds, 0.0, 1e6)));
  {
    std::unique_lock current(shared.current_mutex, std::defer_lock);
    if (!current.try_lock_for(timeout)) {
      // A write is stuck on a helper that no longer reads: ending it makes the write fail.
      {
        std::lock_guard guard(shared.child_mutex);
        if (shared.child) shared.child->kill();
      }
      // Waits without a limit, as the stuck write ends with its helper.
      current.lock();
    }
    // Written directly and not through a sender, as the link is ending and there is nothing to
    // remember. Closing the input afterwards also gives the helper an end of file.
    shared.current.write(ToPrompter{ToPrompter::Quit{}});
    shared.current.close_input();
  }
  // Counted from here; time spent waiting for the lock above is not deducted.
  const double deadline = shared.clock() + timeout_seconds;
  for (;;) {
    {
      std::lock_guard guard(shared.child_mutex);
      // The link thread has reaped the helper, so no kill is needed.
      if (!shared.child) break;
    }
    if (!(shared.clock() < deadline)) break;
    std::this_thread::sleep_for(kPoll);
  }
  {
    std::lock_guard guard(shared.child_mutex);
    // A helper still here has outlived the timeout. Killing it ends its output, which lets the
    // link thread finish and the join return.
    if (shared.child) shared.child->kill();
  }
  if (thread_.joinable()) thread_.join();
}

// Reads a POSIX wait status: the low seven bits hold the signal, the next byte the exit code.
// 0x0300 gives "exited with 3", and 9 gives "killed by signal 9". The core dump bit, 0x80, is
// masked out, so 0x8B reads as signal 11.
std::string describe(int wait_status) {
  const int low = wait_status & 0x7F;
  if (low == 0) return fmt::format("exited with {}", (wait_status >> 8) & 0xFF);
  if (low == 0x7F) return "ended";
  return fmt::format("killed by signal {}", low);
}

// For /usr/bin/app this looks for /usr/libexec/corvelin/nimbrello-prompter and otherwise gives
// /usr/bin/nimbrello-prompter. The second path is not checked, so a missing helper shows up when
// it is launched.
std::filesystem::path bundled_path(const std::filesystem::path& executable) {
  const std::filesystem::path folder = parent_or_dot(executable);
  const std::filesystem::path installed = parent_or_dot(folder) / "libexec" / "corvelin" / "nimbrello-prompter";
  std::error_code error;
  // The error code overload keeps a path that can't be examined from throwing; it counts as not
  // installed.
  if (file_name_of(folder) && std::filesystem::exists(std::filesystem::status(installed, error)) && !error)
    return installed;
  return folder / "nimbrello-prompter";
}

}  // namespace corvelin::prompter
