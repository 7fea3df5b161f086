/*
 * Runs the codex app server as a child process and turns its output lines into driver events.
 * CodexDriver::start spawns the child, writes the opening lines and hands the output to a reader,
 * which passes each line to the stream, writes back any reply and sends the events into the
 * channel that CodexRun::poll drains. The reader and the run share one Wire, and its mutex guards
 * both the stream's state and the child's input. Closing a run shuts that input first and uses
 * signals after it.
 */
#include "app/agent_model/codex.h"

#include <signal.h>

#include <cstdlib>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "app/agent_model/process.h"
#include "app/agent_model/sign_in_check.h"
#include "core/json/utf8.h"
#include "media/io/ffmpeg/child_process.h"

namespace corvelin::app::agent::codex {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

constexpr std::string_view kGone = "The process has gone.";
constexpr std::string_view kClosedInput = "The process has closed its input.";

bool has(std::string_view text, std::string_view word) { return text.find(word) != std::string_view::npos; }

}  // namespace

// An empty result means the answer can't be read, which is not the same as signed out. The match
// is case-sensitive, so "Not logged in" does not contain "Logged in": with code 0 it gives no
// answer, not a sign-in.
std::optional<std::pair<bool, std::string>> sign_in_of(std::optional<std::int32_t> code, std::string_view text) {
  if (!code) return std::nullopt;
  if (*code != 0) {
    if (has(text, "Not logged in")) return std::pair<bool, std::string>(false, "");
    return std::nullopt;
  }
  if (!has(text, "Logged in")) return std::nullopt;
  if (has(text, "ChatGPT")) return std::pair<bool, std::string>(true, "chatgpt");
  if (has(text, "API key")) return std::pair<bool, std::string>(true, "api_key");
  return std::pair<bool, std::string>(true, "");
}

// Drops terminal escapes and copies the rest unchanged: an escape with '[' goes up to and
// including its first letter, so "\x1b[31mred\x1b[0m" becomes "red". A sequence cut off by the end
// of the text is dropped as well.
std::string plain_errors(std::string_view text) {
  std::string plain;
  plain.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '\x1b') {
      plain += text[i++];
      continue;
    }
    ++i;
    if (i >= text.size()) break;
    if (text[i] == '[') {
      ++i;
      while (i < text.size() && !((text[i] >= 'A' && text[i] <= 'Z') || (text[i] >= 'a' && text[i] <= 'z'))) ++i;
      if (i < text.size()) ++i;  // the letter that ends it
      continue;
    }
    // The one character after the escape goes with it, all of its bytes.
    (void)utf8::decode_next(text, i);
  }
  return plain;
}

// Returns names without their values. The match is by prefix, so CORVELIN_AGENT_EFFORT, which
// thread_setup reads as a setting, is in the list too.
std::vector<std::string> engine_variables(const Environment& snapshot) {
  std::vector<std::string> names;
  for (const auto& [name, value] : snapshot) {
    if (name.starts_with("SV_ENGINE_") || name.starts_with("CORVELIN_")) names.push_back(name);
  }
  return names;
}

ThreadSetup thread_setup(const StartOptions& options, const Environment& snapshot) {
  ThreadSetup setup;
  setup.project = options.project;
  setup.cli = options.cli;
  setup.instructions = claude::system_note(options.project);
  setup.variables = engine_variables(snapshot);
  setup.resume = options.resume;
  setup.model = options.model;
  // A variable that is set but empty counts as not set.
  if (const auto effort = snapshot.find("CORVELIN_AGENT_EFFORT"); effort != snapshot.end() && !effort->second.empty())
    setup.effort = effort->second;
  return setup;
}

// Takes no lock; the caller holds the mutex, so that a change in the stream and the lines it
// produced go out as one step. It stops at the first failed line, and the lines before it have
// been sent by then.
Result<void, std::string> Wire::write(const std::vector<std::string>& lines) {
  if (!input) return unexpected(std::string(kClosedInput));
  for (const std::string& line : lines) {
    if (auto written = write_all(input->get(), line + "\n"); !written) return unexpected(written.error().message());
  }
  return {};
}

CodexRun::CodexRun(Sender<DriverEvent> sender, Receiver<DriverEvent> events, std::shared_ptr<Wire> wire,
                   std::shared_ptr<std::atomic<bool>> gone, pid_t pid, claude::MonotonicClock clock)
    : sender_(std::move(sender)),
      events_(std::move(events)),
      wire_(std::move(wire)),
      gone_(std::move(gone)),
      pid_(pid),
      clock_(std::move(clock)) {}

CodexRun::~CodexRun() { close(); }

// Events are sent only after the write has succeeded, so a refused message leaves no trace in the
// chat.
Result<void, std::string> CodexRun::send(const std::string& text) {
  if (gone_->load()) return unexpected(std::string(kGone));
  std::lock_guard lock(wire_->mutex);
  auto said = wire_->stream.send(text);
  if (!said) return unexpected(std::move(said.error()));
  if (auto written = wire_->write(said->lines); !written) return unexpected(std::move(written.error()));
  for (DriverEvent& event : said->events) (void)sender_.send(std::move(event));
  return {};
}

// The drained events go to escalate along with the time, so a stop is judged against what has just
// arrived. Nothing else here calls it: a run that is not polled does not escalate.
std::vector<DriverEvent> CodexRun::poll() {
  std::vector<DriverEvent> events = events_.drain();
  claude::escalate(stop_, events, pid_, clock_());
  return events;
}

// Call with the mutex held. Unlike send, it has no caller to tell of a failed write, so it passes
// the events on either way.
void CodexRun::deliver(Said said) {
  (void)wire_->write(said.lines);
  for (DriverEvent& event : said.events) (void)sender_.send(std::move(event));
}

void CodexRun::answer(std::uint64_t id, PromptAnswer answer) {
  std::lock_guard lock(wire_->mutex);
  deliver(wire_->stream.answer(id, answer));
}

void CodexRun::stop_turn() {
  {
    std::lock_guard lock(wire_->mutex);
    deliver(wire_->stream.stop());
  }
  // The stop has gone out as a message on the stream; this only starts the time that poll
  // measures. The reader has no access to stop_, so it needs no lock.
  stop_ = {claude::StopState::Interrupted{clock_()}};
}

// Measured on the real clock and not on clock_, which a caller may supply and which need not move
// while this blocks.
bool CodexRun::wait_gone() const {
  const Clock::time_point deadline = Clock::now() + 1500ms;
  while (!gone_->load()) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// Can block for about three seconds, 1.5 after the input is closed and 1.5 after SIGTERM. The
// destructor calls it again, and the flag makes that call do nothing.
void CodexRun::close() {
  if (closed_) return;
  closed_ = true;
  {
    // The lock is released before the wait. The reader needs the same mutex for each line it still
    // has to handle and would be held up otherwise.
    std::lock_guard lock(wire_->mutex);
    wire_->input.reset();
  }
  // Closing its input is how the app server is asked to end; signals only when it does not.
  if (!gone_->load() && !wait_gone()) {
    ::kill(pid_, SIGTERM);
    (void)wait_gone();
  }
  // Whatever the child started may still run in its group after the child itself has gone.
  ::kill(-pid_, SIGKILL);
}

std::shared_ptr<CodexDriver> CodexDriver::standard() {
  return std::make_shared<CodexDriver>(driver_home(), environment_snapshot(), Options{});
}

CodexDriver::CodexDriver(std::string home, Environment environment, Options options)
    : finder_(std::move(home), "codex", "CORVELIN_CODEX", std::move(environment), options.shell_limit),
      options_(std::move(options)) {}

std::string_view CodexDriver::sign_in_refused() const {
  return "Codex says it's signed in when asked, but its sign-in didn't work for this run. Run `codex login` in a "
         "terminal, then send that again.";
}

std::string_view CodexDriver::install_url() const { return "https://developers.openai.com/codex/cli"; }

Readiness CodexDriver::check() const {
  // Both outputs are searched, so it doesn't matter which one carries the answer. The newline
  // keeps the end of one from joining the start of the other into a matching phrase.
  return check_sign_in(finder_, {"login", "status"}, options_.check_limit, [](const process::CommandResult& answer) {
    return sign_in_of(answer.code, answer.output + "\n" + answer.error);
  });
}

Result<void, std::string> CodexDriver::open_sign_in(const fs::path& program, const fs::path& folder) const {
  return process::open_terminal_on(program, folder, "login", process::terminals(finder_.environment()));
}

Result<std::unique_ptr<Run>, std::string> CodexDriver::start(const StartOptions& options,
                                                             std::shared_ptr<PromptDesk> desk) const {
  desk.reset();  // approvals come through the stream
  ThreadSetup setup = thread_setup(options, finder_.environment());
  const std::string path = finder_.run_path();
  std::error_code failed;
  fs::create_directories(fs::path(options.folder), failed);
  if (failed) return unexpected(failed.message());

  // A group of its own lets kill(-pid) reach the child and what it started without hitting the
  // app.
  av::ChildStreams streams{.input = true, .error = true, .own_group = true};
  streams.environment = claude::child_environment(finder_.environment(), path);
  streams.folder = fs::path(options.project);
  auto child = av::ChildProcess::spawn(options.program, {"app-server"}, std::move(streams));
  if (!child) return unexpected(fmt::format("It wouldn't start: {}", child.error()));
  if (child->output().get() < 0) return unexpected(std::string("It has no output."));
  if (child->error().get() < 0) return unexpected(std::string("It has no error output."));

  auto [sender, events] = make_channel<DriverEvent>();
  CodexStream stream(std::move(setup));
  // Taken before the stream is moved into the wire on the next line.
  const std::vector<std::string> opening = stream.open();
  auto wire = std::make_shared<Wire>(std::move(stream), std::move(child->input()));
  {
    // Written before the reader exists, so no reply can get ahead of the opening lines.
    std::lock_guard lock(wire->mutex);
    (void)wire->write(opening);
  }
  auto gone = std::make_shared<std::atomic<bool>>(false);
  auto errors = std::make_shared<process::KeptErrors>();
  // The pid and the output are taken out first because the call below moves the whole child, and
  // the order in which arguments are evaluated is not fixed.
  const pid_t pid = child->pid();
  FileDescriptor output = std::move(child->output());
  try {
    process::keep_stderr(std::move(child->error()), errors);
    claude::read_output(
        std::move(output), std::move(*child), sender, gone, errors,
        [wire](std::string_view line) {
          Said said;
          {
            // One lock covers reading the line and writing its reply, so a message sent by the
            // user can't slip in between.
            std::lock_guard lock(wire->mutex);
            said = wire->stream.line(line);
            (void)wire->write(said.lines);
          }
          return std::move(said.events);
        },
        [](std::string kept) { return plain_errors(kept); });
  } catch (const std::system_error& refused) {
    // No thread to read it: the child, wherever it was left, is killed and reaped with its handle.
    ::kill(-pid, SIGKILL);
    return unexpected(fmt::format("It wouldn't start: {}", refused.what()));
  }
  // The run gets a sender too, since send, answer and stop_turn produce events outside the reader.
  return std::unique_ptr<Run>(std::make_unique<CodexRun>(std::move(sender), std::move(events), std::move(wire),
                                                         std::move(gone), pid, options_.clock));
}

}  // namespace corvelin::app::agent::codex
