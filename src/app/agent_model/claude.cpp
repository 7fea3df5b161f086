/*
 * Runs the claude command-line tool as a child process and turns its output into driver events.
 * The driver writes two files for a run, starts the child with them and hands its output to a
 * detached reader thread, which feeds a channel that the run empties on each poll. Messages go the
 * other way, as JSON lines on the child's input. The run and the reader share the flag that says
 * the child has gone. Stopping a turn begins with a gentle signal, and later polls step up to
 * harsher ones if the turn doesn't end.
 */
#include "app/agent_model/claude.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "app/agent_model/claude_stream.h"
#include "app/agent_model/prompts.h"
#include "app/agent_model/sign_in_check.h"
#include "app/agent_model/tool_server.h"
#include "app/agent_model/tools.h"
#include "app/shell/model/product_name.h"
#include "core/files/atomic_write.h"
#include "core/files/project_folder.h"
#include "core/json/parse.h"
#include "core/json/utf8.h"
#include "core/json/writer.h"

namespace corvelin::app::agent::claude {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

// system_note fills the four placeholders in order: product name, project path, tool server and
// command-line program. The text goes through fmt at run time, so a literal brace added here must
// be doubled, or formatting throws.
constexpr std::string_view kNote =
    "You are working inside {}, a video editor, with a person who is editing the project at {}. It is open in the "
    "app beside this chat. Change it only through the {} tools, which land as steps the person can review and "
    "undo; never edit files inside the project folder yourself. Use the tools rather than shell commands or the {} "
    "command line: frame and clip show you the picture, and every command is a card the person has to answer. They "
    "make videos and don't read code, so say what you did in short, plain sentences. Name times as mm:ss. To point "
    "at a place in the project, write [[t:mm:ss]] for a moment, [[range:mm:ss-mm:ss]] for a stretch or [[clip:ID]] "
    "for a clip, with the ID the tools gave you; the chat shows these as links that move the playhead there, so "
    "use them when they help the person find something, and write no other brackets. Their messages use the same "
    "form, and [[take:ID]] for a take. They can undo anything or restore the project to before one of your turns, "
    "so read the project again rather than relying on what you did earlier. When the project is on a brand kit "
    "with a direction (how this channel's videos are edited), a message starts with it in a "
    "<kit-direction kit=\"\u2026\" version=\"\u2026\"> block, given again whenever it changes: read it before you "
    "edit or generate, follow it, and say when a request goes against it. Without that block there's no direction "
    "to follow. When the transcript has a name or term wrong (a product, a person, jargon), fix it once with "
    "set_transcript_words (the file's word times from transcript) rather than caption by caption: captions, search "
    "and cuts by text then read the fixed words.";

constexpr std::string_view kClosedInput = "The process has closed its input.";
constexpr std::string_view kStopped = "The person pressed Stop.";
constexpr std::string_view kProjectClosed = "The project closed.";

// An exit counts as well, since a process that has gone can't report the end of its turn.
bool ends_turn(const DriverEvent& event) {
  return std::holds_alternative<TurnEnd>(event.value) || std::holds_alternative<DriverEvent::Exited>(event.value);
}

// The cast drops the fraction, so 5.9 seconds count as 5 and a limit of 6 is met only after six
// full seconds.
long whole_seconds(Clock::duration elapsed) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(elapsed).count());
}

Result<void, std::string> write_file(const fs::path& path, std::string_view text) {
  if (auto written = write_atomically(text, path); !written) return unexpected(written.error().message());
  return {};
}

}  // namespace

std::string system_note(const fs::path& project) {
  return fmt::format(fmt::runtime(kNote), kProductName, project_folder::path_string(project), tool_server::kServer,
                     tool_server::kProgram);
}

// Takes the pairs by value so that keys and values can be moved into the members, which keep the
// order given.
Json object(std::vector<std::pair<std::string, Json>> pairs) {
  std::vector<Member> members;
  members.reserve(pairs.size());
  for (auto& [key, value] : pairs) members.push_back({std::move(key), std::move(value)});
  return Json(Object::from_members(std::move(members)));
}

Json string(std::string_view text) { return Json(text); }

// The file describes a single server, whose command is the app's own command-line tool with the
// panel arguments for this project.
std::string mcp_config(const std::string& cli, const std::string& project) {
  Array args;
  for (std::string& argument : tool_server::panel_arguments(project)) args.push_back(string(argument));
  const Json server = object({{"args", Json(std::move(args))},
                              {"command", string(cli)},
                              {"timeout", Json(86400000.0)},
                              {"type", string("stdio")}});
  return to_pretty(object({{"mcpServers", object({{std::string(tool_server::kServer), server}})}}));
}

// Both files must exist before the child starts, as the command line only names them. The allowed
// tools go in as one argument joined by commas, such as "a,b". With --strict-mcp-config the child
// ignores servers configured elsewhere, and a tool that isn't allowed beforehand is put to the
// prompt tool.
std::vector<std::string> arguments(const StartOptions& options, const fs::path& mcp_file, const fs::path& note_file) {
  std::string allowed;
  for (const std::string& tool : tools::allowed()) {
    if (!allowed.empty()) allowed += ',';
    allowed += tool;
  }
  std::vector<std::string> list = {"-p",
                                   "--input-format",
                                   "stream-json",
                                   "--output-format",
                                   "stream-json",
                                   "--verbose",
                                   "--include-partial-messages",
                                   "--permission-mode",
                                   "default",
                                   "--setting-sources",
                                   "user",
                                   "--strict-mcp-config",
                                   "--mcp-config",
                                   project_folder::path_string(mcp_file),
                                   "--allowedTools",
                                   std::move(allowed),
                                   "--permission-prompt-tool",
                                   tool_server::agent_tool_name(tool_server::kPromptTool),
                                   "--append-system-prompt-file",
                                   project_folder::path_string(note_file)};
  if (options.resume) {
    list.push_back("--resume");
    list.push_back(*options.resume);
  }
  if (options.model) {
    list.push_back("--model");
    list.push_back(*options.model);
  }
  return list;
}

// The input is read line by line, so a message has to stay on one line: JSON escapes line feeds
// inside the text, and send() adds the one that ends the message.
std::string user_message(std::string_view text) {
  return to_compact(object({{"type", string("user")},
                            {"message", object({{"role", string("user")}, {"content", string(text)}})},
                            {"parent_tool_use_id", Json(nullptr)}}));
}

// None means the text isn't a JSON object. Within an object, a missing or non-boolean loggedIn
// counts as signed out and a missing method as empty: {"loggedIn":true} gives true and "".
std::optional<std::pair<bool, std::string>> sign_in_of(std::string_view text) {
  auto parsed = parse(text);
  if (!parsed) return std::nullopt;
  const Object* answer = parsed->as_object();
  if (!answer) return std::nullopt;
  const Json* logged_in = answer->find("loggedIn");
  const bool* yes = logged_in ? logged_in->as_bool() : nullptr;
  const Json* method = answer->find("authMethod");
  const auto* named = method ? method->as_string() : nullptr;
  return std::pair<bool, std::string>(yes && *yes, named ? *named : std::string());
}

// PATH is set last and replaces the snapshot's value; the snapshot itself stays unchanged for the
// next run.
Environment child_environment(const Environment& snapshot, const std::string& path) {
  Environment environment = snapshot;
  for (std::string_view name : SESSION_VARIABLES) environment.erase(std::string(name));
  environment["PATH"] = path;
  return environment;
}

// The thread owns the descriptor, the child handle and a sender, and shares the rest, so it can
// outlive the run that started it. It goes on reading after the receiver has gone, ignoring failed
// sends, so that the child never blocks on a full pipe.
void read_output(FileDescriptor output, av::ChildProcess child, Sender<DriverEvent> events,
                 std::shared_ptr<std::atomic<bool>> gone, std::shared_ptr<process::KeptErrors> errors,
                 LineReader reader, ErrorText error_text) {
  std::thread([output = std::move(output), child = std::move(child), events = std::move(events), gone = std::move(gone),
               errors = std::move(errors), reader = std::move(reader), error_text = std::move(error_text)]() mutable {
    // One line may yield several events or none. Decoding happens on a whole line, because a block
    // can end in the middle of a UTF-8 character.
    const auto deliver = [&](std::string_view bytes) {
      for (DriverEvent& event : reader(utf8::lossy(bytes))) (void)events.send(std::move(event));
    };
    std::string line;
    bool skipping = false;  // inside a line past the longest kept, until its line feed
    char block[8192];
    for (;;) {
      const ssize_t got = ::read(output.get(), block, sizeof block);
      // A read broken off by a signal is tried again; end of file and other errors end the loop.
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      std::string_view piece(block, static_cast<std::size_t>(got));
      while (!piece.empty()) {
        const std::size_t feed = piece.find('\n');
        // The length takes in the line feed. For the block "ab\ncd", the first pass delivers
        // "ab\n" and the second keeps "cd" until a later block completes it.
        const std::size_t length = feed == std::string_view::npos ? piece.size() : feed + 1;
        if (!skipping) {
          line.append(piece.substr(0, length));
          // The limit bounds the memory one line can take. The event is sent once per overlong
          // line, as skipping then keeps the rest from being appended.
          if (line.size() > kLongestLine) {
            line.clear();
            skipping = true;
            (void)events.send({DriverEvent::Ignored{"not JSON"}});
          }
        }
        piece.remove_prefix(length);
        if (feed == std::string_view::npos) continue;
        // This line feed ends the overlong line, so nothing is delivered and the next line starts
        // afresh.
        if (skipping) {
          skipping = false;
        } else {
          deliver(line);
          line.clear();
        }
      }
    }
    // The child may end without a final line feed; what it left is still a line.
    if (!skipping && !line.empty()) deliver(line);
    // Closing this end before the wait matters after a read error: a child still writing then gets
    // an error instead of blocking on a full pipe while the thread waits for it.
    output = FileDescriptor(-1);
    const auto status = child.wait_status();
    gone->store(true);
    // The error keeper gets a moment to take the last lines the child wrote.
    std::this_thread::sleep_for(50ms);
    DriverEvent::Exited exited{std::nullopt, error_text(errors->text())};
    // The code stays empty when a signal ended the child or its status couldn't be had.
    if (status && WIFEXITED(*status)) exited.code = WEXITSTATUS(*status);
    (void)events.send({std::move(exited)});
  }).detach();
}

void spawn_stdout(FileDescriptor output, av::ChildProcess child, Sender<DriverEvent> events,
                  std::shared_ptr<std::atomic<bool>> gone, std::shared_ptr<process::KeptErrors> errors) {
  read_output(
      std::move(output), std::move(child), std::move(events), std::move(gone), std::move(errors),
      [](std::string_view line) { return claude_stream::parse_line(line); }, [](std::string kept) { return kept; });
}

// Moves at most one step per call, and only when polled. If SIGINT went out at 0 s and the next
// poll comes at 10 s, SIGTERM goes then and SIGKILL no sooner than 13 s. Events are looked at
// first, so a turn that has just ended isn't followed by another signal.
void escalate(StopState& stop, const std::vector<DriverEvent>& events, pid_t pid, Clock::time_point now) {
  for (const DriverEvent& event : events) {
    if (ends_turn(event)) stop = {StopState::Clear{}};
  }
  if (const auto* interrupted = std::get_if<StopState::Interrupted>(&stop.value)) {
    if (whole_seconds(now - interrupted->since) >= 6) {
      ::kill(pid, SIGTERM);
      stop = {StopState::Terminated{now}};
    }
  } else if (const auto* terminated = std::get_if<StopState::Terminated>(&stop.value)) {
    // The negative pid addresses the whole process group, so tools the child started go too. This
    // relies on start() giving the child a group of its own.
    if (whole_seconds(now - terminated->since) >= 3) {
      ::kill(-pid, SIGKILL);
      stop = {StopState::Clear{}};
    }
  }
}

ClaudeRun::ClaudeRun(Receiver<DriverEvent> events, std::shared_ptr<PromptDesk> desk,
                     std::shared_ptr<std::atomic<bool>> gone, pid_t pid, FileDescriptor input, MonotonicClock clock)
    : events_(std::move(events)),
      desk_(std::move(desk)),
      gone_(std::move(gone)),
      pid_(pid),
      stdin_(std::move(input)),
      clock_(std::move(clock)) {}

// close() does its work once, so destroying a run already closed does nothing more.
ClaudeRun::~ClaudeRun() { close(); }

Result<void, std::string> ClaudeRun::send(const std::string& text) {
  // close() resets the descriptor, so a message sent after it gets this error rather than a write.
  if (!stdin_) return unexpected(std::string(kClosedInput));
  if (auto written = write_all(stdin_->get(), user_message(text) + "\n"); !written)
    return unexpected(written.error().message());
  return {};
}

// Never waits. The caller has to keep polling after stop_turn(), even with no events expected,
// since the later signals are sent from here.
std::vector<DriverEvent> ClaudeRun::poll() {
  std::vector<DriverEvent> events = events_.drain();
  escalate(stop_, events, pid_, clock_());
  return events;
}

void ClaudeRun::answer(std::uint64_t id, PromptAnswer answer) {
  if (desk_) desk_->answer(id, std::move(answer));
}

// Open prompts are refused first, so that no request goes on waiting for an answer while the child
// is being interrupted. SIGINT goes to the child alone, not its group.
void ClaudeRun::stop_turn() {
  if (desk_) desk_->refuse_all(kStopped);
  if (::kill(pid_, SIGINT) != 0) {
    ::kill(pid_, SIGTERM);
    // With the interrupt refused, the six-second stage is skipped and escalate() counts three
    // seconds from here.
    stop_ = {StopState::Terminated{clock_()}};
  } else {
    stop_ = {StopState::Interrupted{clock_()}};
  }
}

// The desk is detached and the input closed before any signal. The caller then waits up to about
// 1.5 seconds, less if the reader thread reports the child gone, before the group is killed.
void ClaudeRun::close() {
  if (closed_) return;
  closed_ = true;
  if (desk_) desk_->detach(kProjectClosed);
  stdin_.reset();
  if (!gone_->load()) {
    ::kill(pid_, SIGTERM);
    // Uses the real clock rather than clock_, because the loop really sleeps; a supplied clock
    // that stood still would never reach the deadline.
    const Clock::time_point deadline = Clock::now() + 1500ms;
    while (!gone_->load() && Clock::now() < deadline) std::this_thread::sleep_for(20ms);
  }
  // Whatever the child started may still run in its group after the child itself has gone.
  ::kill(-pid_, SIGKILL);
}

std::shared_ptr<ClaudeDriver> ClaudeDriver::standard() {
  return std::make_shared<ClaudeDriver>(driver_home(), environment_snapshot(), Options{});
}

ClaudeDriver::ClaudeDriver(std::string home, Environment environment, Options options)
    : finder_(std::move(home), "claude", "CORVELIN_CLAUDE", std::move(environment), options.shell_limit),
      options_(std::move(options)) {}

std::string_view ClaudeDriver::sign_in_refused() const {
  return "Claude says it's signed in when asked, but wouldn't use that sign-in for this run. This version of it may "
         "need a newer Nimbrello.";
}

std::string_view ClaudeDriver::install_url() const { return "https://docs.anthropic.com/en/docs/claude-code/setup"; }

// Only the output of "auth status" is read here; an answer that isn't a JSON object reaches
// check_sign_in as none.
Readiness ClaudeDriver::check() const {
  return check_sign_in(finder_, {"auth", "status"}, options_.check_limit,
                       [](const process::CommandResult& answer) { return sign_in_of(answer.output); });
}

Result<void, std::string> ClaudeDriver::open_sign_in(const fs::path& program, const fs::path& folder) const {
  return process::open_terminal_on(program, folder, "auth login", process::terminals(finder_.environment()));
}

// Every failure comes back as text to show. The folder and both files come first, so a failure
// there leaves no process behind.
Result<std::unique_ptr<Run>, std::string> ClaudeDriver::start(const StartOptions& options,
                                                              std::shared_ptr<PromptDesk> desk) const {
  const std::string path = finder_.run_path();
  const fs::path folder = options.folder;
  std::error_code failed;
  fs::create_directories(folder, failed);
  if (failed) return unexpected(failed.message());
  const fs::path mcp_file = folder / "mcp.json";
  const fs::path note_file = folder / "system-note.txt";
  if (auto written = write_file(mcp_file, mcp_config(options.cli, options.project)); !written)
    return unexpected(std::move(written.error()));
  if (auto written = write_file(note_file, system_note(options.project)); !written)
    return unexpected(std::move(written.error()));

  // The group of its own is what lets later kills with a negative pid reach the child and its
  // helpers without touching the app.
  av::ChildStreams streams{.input = true, .error = true, .own_group = true};
  streams.environment = child_environment(finder_.environment(), path);
  streams.folder = fs::path(options.project);
  auto child = av::ChildProcess::spawn(options.program, arguments(options, mcp_file, note_file), std::move(streams));
  if (!child) return unexpected(fmt::format("It wouldn't start: {}", child.error()));
  if (child->output().get() < 0) return unexpected(std::string("It has no output."));
  if (child->error().get() < 0) return unexpected(std::string("It has no error output."));

  auto [events, received] = make_channel<DriverEvent>();
  // The desk gets its sender before the reader threads start, so prompts and output arrive through
  // the same channel.
  if (desk) desk->attach(events);
  auto gone = std::make_shared<std::atomic<bool>>(false);
  auto errors = std::make_shared<process::KeptErrors>();
  // The pid and the descriptors are taken out now, because the child handle moves into the reader
  // thread below and can't be asked afterwards.
  const pid_t pid = child->pid();
  FileDescriptor input = std::move(child->input());
  FileDescriptor output = std::move(child->output());
  try {
    process::keep_stderr(std::move(child->error()), errors);
    spawn_stdout(std::move(output), std::move(*child), events, gone, errors);
  } catch (const std::system_error& refused) {
    // No thread to read it: the child, wherever it was left, is killed and reaped with its handle.
    if (desk) desk->detach(kProjectClosed);
    ::kill(-pid, SIGKILL);
    return unexpected(fmt::format("It wouldn't start: {}", refused.what()));
  }
  // The run keeps the receiver, the input and the pid, while the reader thread holds the handle
  // that reaps the child; the shared flag is how the run learns of it.
  return std::unique_ptr<Run>(
      std::make_unique<ClaudeRun>(std::move(received), std::move(desk), gone, pid, std::move(input), options_.clock));
}

}  // namespace corvelin::app::agent::claude
