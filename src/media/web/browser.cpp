/*
 * Starts Chromium inside bubblewrap with a command line built here and talks to it over two pipes.
 * A command given to send registers its answer and is written out, while the reader thread passes
 * replies to the matcher and events to handle. state_lock_ guards the page's ids, the addresses
 * and the way the browser ended; write_lock_ keeps messages whole. write may take state_lock_
 * while holding write_lock_, so nothing may call write with state_lock_ held. However the browser
 * ends, the reader reaps it, records why and fails the waiting commands.
 */
#include "media/web/browser.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <utility>

#include "media/web/web_relay.h"

namespace corvelin::web {

namespace fs = std::filesystem;

namespace {

// A command the browser does not take off the pipe within this time means it has stopped.
constexpr int kWriteLimitMs = 20'000;

// The abbreviation comes without its prefix, so 9 reads "signal 9 (SIGKILL)"; a number with no
// name gives null and stands alone.
std::string signal_text(int signal) {
  const char* name = ::sigabbrev_np(signal);
  return name != nullptr ? fmt::format("signal {} (SIG{})", signal, name) : fmt::format("signal {}", signal);
}

// How a finished bubblewrap says its browser ended: bubblewrap passes the browser's exit code on, and a
// signal that ended the browser as 128 plus its number.
std::string exit_text(const Result<av::ExitStatus, std::string>& status) {
  if (!status) return fmt::format("it could not be reaped: {}", status.error());
  if (status->signal != 0) return fmt::format("it was ended by {}", signal_text(status->signal));
  // Codes 129 to 192 stand for signals 1 to 64, the range Linux has: 137 is read as signal 9. A
  // code outside it is reported as a plain exit code.
  if (status->code > 128 && status->code < 128 + 65)
    return fmt::format("it was ended by {}", signal_text(status->code - 128));
  return fmt::format("it exited with code {}", status->code);
}

// The first of the pair is the read end, the second the write end. Close-on-exec keeps both out of
// other children this process starts; a stray copy of a write end there would keep the reader from
// ever seeing the end of the pipe.
Result<std::pair<FileDescriptor, FileDescriptor>, std::string> pipe_pair() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return unexpected(std::string(std::strerror(errno)));
  return std::pair<FileDescriptor, FileDescriptor>(FileDescriptor(ends[0]), FileDescriptor(ends[1]));
}

// The cast to unsigned char matters: tolower is undefined for the negative values a plain char can
// have.
std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// One null covers a value that is no object and a key that isn't there, so handlers can test a
// browser's message with a single check.
const CompactString* string_at(const Json& json, std::string_view key) {
  if (!json.is_object()) return nullptr;
  const Json* found = json.as_object()->find(key);
  return found != nullptr ? found->as_string() : nullptr;
}

}  // namespace

bool allowed_address(std::string_view url) {
  const std::size_t colon = url.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string scheme = ascii_lower(url.substr(0, colon));
  return scheme == "data" || scheme == "blob" || scheme == "about" || scheme == "file";
}

// Has the shape of AddressRule, so it can be given to start together with page_arguments, as
// launch gives allowed_address with confined_arguments.
bool page_address_allowed(std::string_view url) {
  const std::size_t colon = url.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string scheme = ascii_lower(url.substr(0, colon));
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "data" ||
         scheme == "blob" || scheme == "about";
}

std::vector<std::string> system_binds() {
  // The link targets are relative, so they resolve inside the new root, to the /usr bound there.
  // The -try binds skip a source this machine lacks, where a plain bind would stop bubblewrap from
  // starting.
  return {"--ro-bind",
          "/usr",
          "/usr",
          "--symlink",
          "usr/lib",
          "/lib",
          "--symlink",
          "usr/lib64",
          "/lib64",
          "--symlink",
          "usr/bin",
          "/bin",
          "--symlink",
          "usr/sbin",
          "/sbin",
          "--ro-bind-try",
          "/etc/fonts",
          "/etc/fonts",
          "--ro-bind-try",
          "/var/cache/fontconfig",
          "/var/cache/fontconfig",
          "--ro-bind-try",
          "/etc/ld.so.cache",
          "/etc/ld.so.cache",
          "--proc",
          "/proc",
          "--dev",
          "/dev",
          "--tmpfs",
          "/tmp"};
}

// The order is fixed by who reads what: bubblewrap takes the options up to the first "--" and runs
// the relay; the relay gets the port, the socket and, after the second "--", the browser's own
// command line.
std::vector<std::string> page_arguments(const fs::path& work, const fs::path& profile, const fs::path& relay,
                                        const fs::path& socket) {
  std::vector<std::string> a = {"--unshare-all",
                                "--die-with-parent",
                                "--new-session",
                                "--clearenv",
                                "--setenv",
                                "PATH",
                                "/usr/bin",
                                "--setenv",
                                "LANG",
                                "C.UTF-8",
                                "--setenv",
                                "HOME",
                                profile.string(),
                                "--setenv",
                                "TMPDIR",
                                "/tmp",
                                "--setenv",
                                "XDG_CONFIG_HOME",
                                (profile / "config").string(),
                                "--setenv",
                                "XDG_CACHE_HOME",
                                (profile / "cache").string()};
  const std::vector<std::string> system = system_binds();
  // Bubblewrap carries out mounts in the order given. The system's come first, so that a work
  // folder below /tmp is mounted on top of the fresh /tmp and not hidden by it.
  a.insert(a.end(), system.begin(), system.end());
  a.insert(a.end(),
           {"--bind", work.string(), work.string(), "--ro-bind", relay.string(), relay.string(), "--chdir", "/", "--",
            relay.string(), std::to_string(kRelayPort), socket.string(), "--", std::string(kBrowserProgram)});
  // With --remote-debugging-pipe the browser reads commands from descriptor 3 and writes to 4, the
  // numbers start gives the pipe ends.
  for (const char* flag : {"--headless=new", "--no-sandbox", "--disable-gpu", "--remote-debugging-pipe"})
    a.emplace_back(flag);
  a.push_back("--user-data-dir=" + profile.string());
  for (const char* flag :
       {"--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync",
        "--disable-extensions", "--mute-audio", "--hide-scrollbars", "--force-color-profile=srgb",
        "--autoplay-policy=user-gesture-required", "--block-new-web-contents", "--disable-quic",
        "--dns-prefetch-disable", "--force-webrtc-ip-handling-policy=disable_non_proxied_udp"})
    a.emplace_back(flag);
  // The port must be the one handed to the relay above. Both use kRelayPort, and loopback here is
  // the new network namespace's own, so it can't clash with a port in use outside.
  a.push_back(fmt::format("--proxy-server=http://127.0.0.1:{}", kRelayPort));
  // Without this the browser would reach loopback addresses directly, past the proxy.
  a.emplace_back("--proxy-bypass-list=<-loopback>");
  a.emplace_back("about:blank");
  return a;
}

// Unlike page_arguments this sets up no relay and no proxy: the new network namespace stays empty.
// Only the profile can be written to; the folder is read-only.
std::vector<std::string> confined_arguments(const fs::path& profile, const fs::path& folder) {
  std::vector<std::string> a = {"--unshare-all",
                                "--die-with-parent",
                                "--new-session",
                                "--clearenv",
                                "--setenv",
                                "PATH",
                                "/usr/bin",
                                "--setenv",
                                "LANG",
                                "C.UTF-8",
                                "--setenv",
                                "HOME",
                                profile.string(),
                                "--setenv",
                                "TMPDIR",
                                "/tmp",
                                "--setenv",
                                "XDG_CONFIG_HOME",
                                (profile / "config").string(),
                                "--setenv",
                                "XDG_CACHE_HOME",
                                (profile / "cache").string()};
  const std::vector<std::string> system = system_binds();
  a.insert(a.end(), system.begin(), system.end());
  // The profile is bound after the folder, so it stays writable even when it lies inside the
  // folder.
  a.insert(a.end(), {"--ro-bind", folder.string(), folder.string(), "--bind", profile.string(), profile.string(),
                     "--chdir", "/", "--", std::string(kBrowserProgram)});
  for (const char* flag : {"--headless=new", "--no-sandbox", "--disable-gpu", "--remote-debugging-pipe"})
    a.emplace_back(flag);
  a.push_back("--user-data-dir=" + profile.string());
  // Chromium treats each file: document as an origin of its own. --allow-file-access-from-files
  // lets a composition opened from disk read the files beside it; the mounts above set how far
  // that reaches.
  for (const char* flag : {"--no-first-run", "--disable-background-networking", "--disable-component-update",
                           "--disable-sync", "--disable-extensions", "--mute-audio", "--hide-scrollbars",
                           "--force-color-profile=srgb", "--allow-file-access-from-files", "about:blank"})
    a.emplace_back(flag);
  return a;
}

std::optional<std::string> browser_missing() {
  // A static's initializer runs once even when several threads arrive together, and the result is
  // kept for the life of the process. A browser installed later is seen after a restart.
  static const std::optional<std::string> missing = []() -> std::optional<std::string> {
    if (::access(std::string(kBrowserProgram).c_str(), X_OK) != 0)
      return std::string("Chromium isn't installed (the chromium package)");
    return bubblewrap_missing();
  }();
  return missing;
}

// Finding the program isn't enough, since a kernel or container may forbid new namespaces. So a
// trivial command is run under --unshare-all, and its exit status gives the answer.
std::optional<std::string> bubblewrap_missing() {
  static const std::optional<std::string> missing = []() -> std::optional<std::string> {
    if (::access(std::string(kBubblewrap).c_str(), X_OK) != 0)
      return std::string("bubblewrap isn't installed (the bubblewrap package)");
    av::ChildStreams streams;
    streams.input = false;
    streams.quiet = true;
    // The links are needed even for /usr/bin/true: its loader and libraries are looked up under
    // /lib and /lib64.
    auto probe = av::ChildProcess::spawn(
        std::string(kBubblewrap),
        {"--unshare-all", "--die-with-parent", "--ro-bind", "/usr", "/usr", "--symlink", "usr/lib", "/lib", "--symlink",
         "usr/lib64", "/lib64", "--symlink", "usr/bin", "/bin", "--", "/usr/bin/true"},
        streams);
    if (!probe) return fmt::format("bubblewrap can't start ({})", probe.error());
    auto status = probe->wait();
    if (!status || !status->success())
      return std::string("bubblewrap can't make the namespaces that confine the browser here");
    return std::nullopt;
  }();
  return missing;
}

Result<std::unique_ptr<Browser>, std::string> Browser::launch(const fs::path& profile, const fs::path& folder) {
  return start(confined_arguments(profile, folder), allowed_address);
}

// Both pipes must exist before the spawn, because the child is given its ends there. The rule is
// stored with the browser and judges each paused request in handle.
Result<std::unique_ptr<Browser>, std::string> Browser::start(const std::vector<std::string>& arguments,
                                                             AddressRule rule) {
  if (auto missing = browser_missing()) return unexpected(*missing);
  auto commands = pipe_pair();  // we write, the browser reads as 3
  if (!commands) return unexpected(commands.error());
  auto replies = pipe_pair();  // the browser writes as 4, we read
  if (!replies) return unexpected(replies.error());
  av::ChildStreams streams;
  streams.input = false;
  streams.quiet = true;
  // kill and pipe_failed signal the group whose id is the child's pid, which works only when the
  // child leads a group of its own.
  streams.own_group = true;
  // Each pair is our descriptor and its number in the child: the read end of the command pipe
  // becomes 3, the write end of the reply pipe 4.
  streams.inherited = {{commands->first.get(), 3}, {replies->second.get(), 4}};
  auto child = av::ChildProcess::spawn(std::string(kBubblewrap), arguments, streams);
  if (!child) return unexpected(fmt::format("the browser didn't start ({})", child.error()));
  // Our copies of the child's ends go now, so that the reader sees the end of the pipe when the browser goes.
  commands->first = FileDescriptor(-1);
  replies->second = FileDescriptor(-1);
  // A full pipe must give EAGAIN instead of blocking, or write could not limit its wait. The flag
  // belongs to our end only; the browser's read end keeps blocking as it expects.
  const int flags = ::fcntl(commands->second.get(), F_GETFL);
  if (flags >= 0) ::fcntl(commands->second.get(), F_SETFL, flags | O_NONBLOCK);
  // The constructor is private, so make_unique could not call it.
  return std::unique_ptr<Browser>(
      new Browser(std::move(*child), std::move(commands->second), std::move(replies->first), rule));
}

// Members are set in the order the class declares them, so pid_ is read from child_ after the
// child has been moved in.
Browser::Browser(av::ChildProcess child, FileDescriptor commands, FileDescriptor replies, AddressRule rule)
    : child_(std::move(child)),
      pid_(child_.pid()),
      commands_(std::move(commands)),
      replies_(std::move(replies)),
      rule_(rule) {
  // Started in the body, once the members read_loop uses are all built. A thread started earlier
  // could touch a lock or the matcher before it exists.
  reader_ = std::thread([this] { read_loop(); });
}

Browser::~Browser() {
  // The kill has to come before the join: it closes the browser's end of the reply pipe, which
  // lets read_loop leave its blocking read, reap the child and finish. The join would otherwise
  // wait for a browser that may run on. The reader thread can't join itself, so an answer callback
  // must not destroy the browser.
  kill("its session closed");
  if (reader_.joinable()) reader_.join();
}

void Browser::set_page(std::string target, std::string session) {
  // Both ids change under one lock, so the reader never compares an event with the target of one
  // page and the session of another.
  const std::lock_guard lock(state_lock_);
  target_ = std::move(target);
  session_ = std::move(session);
}

std::optional<std::string> Browser::ended() const {
  // The getters return copies made under the lock, as the reader thread may change the values at
  // the same moment.
  const std::lock_guard lock(state_lock_);
  return ended_;
}

std::vector<std::string> Browser::refused() const {
  const std::lock_guard lock(state_lock_);
  return refused_;
}

std::string Browser::top_document() const {
  const std::lock_guard lock(state_lock_);
  return top_document_;
}

void Browser::set_navigation_error(std::string error) {
  const std::lock_guard lock(state_lock_);
  navigation_error_ = std::move(error);
}

std::optional<std::string> Browser::navigation_error() const {
  const std::lock_guard lock(state_lock_);
  return navigation_error_;
}

std::optional<std::string> Browser::top_refused() const {
  const std::lock_guard lock(state_lock_);
  return top_refused_;
}

// Only signals; the reader then sees the pipe end, reaps the child and fails the commands. The
// first reason is kept: after a crash the destructor's call leaves "its page crashed" in place.
void Browser::kill(const std::string& how) {
  const std::lock_guard lock(state_lock_);
  if (!how_killed_) how_killed_ = how;
  // Until the reader has seen the process end (it is then a zombie, not yet reaped) the group id is ours.
  if (!exited_) ::killpg(pid_, SIGKILL);
}

void Browser::pipe_failed(int failure) {
  const std::lock_guard lock(state_lock_);
  if (exited_) return;
  // Not reaped while the lock is held (the reader marks it first), so the pid is still ours to ask about. A pipe
  // nobody reads any more is most often a browser that has already ended: then how it ended, which the reader
  // reports, is the cause, not the pipe.
  siginfo_t info{};
  // With WNOHANG waitid also returns 0 when the child is still running, and si_pid then stays 0,
  // so both tests are needed. WNOWAIT leaves the zombie for the reader to reap.
  const bool ended =
      ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid_;
  // For a browser that had already ended no reason is set, so read_loop falls back to the exit
  // status.
  if (!ended && !how_killed_) how_killed_ = fmt::format("its command pipe failed: {}", std::strerror(failure));
  ::killpg(pid_, SIGKILL);
}

// The lock is held for the whole message, since a large one takes several writes and another
// thread's command must not land in its middle. If it can't be completed the browser is killed, so
// no half message is followed by another.
void Browser::write(const std::string& text) {
  const std::lock_guard lock(write_lock_);
  std::string_view rest = text;
  while (!rest.empty()) {
    const ssize_t wrote = ::write(commands_.get(), rest.data(), rest.size());
    if (wrote > 0) {
      // The pipe may take only part: of 100,000 bytes it might accept 65,536, and the next round
      // offers the other 34,464.
      rest.remove_prefix(static_cast<std::size_t>(wrote));
      continue;
    }
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0 && errno == EAGAIN) {
      // The limit holds for each wait and not for the whole message: as long as the browser keeps
      // taking some bytes, the next wait starts afresh. A timeout, or a wake without POLLOUT,
      // falls through to the kill.
      pollfd wait{commands_.get(), POLLOUT, 0};
      const int ready = ::poll(&wait, 1, kWriteLimitMs);
      if (ready > 0 && (wait.revents & POLLOUT) != 0) continue;
      if (ready < 0 && errno == EINTR) continue;
      kill("it stopped reading its commands");
      return;
    }
    // errno is passed by value before anything else runs, as the calls inside pipe_failed may
    // overwrite it.
    pipe_failed(errno);
    return;
  }
}

void Browser::send(std::string_view method, const Json& params, bool to_page, Answer answer) {
  const std::int64_t id = next_id_.fetch_add(1);
  std::string session;
  {
    // The session is copied in a short scope so that state_lock_ is free again before write, which
    // may need it to kill the browser.
    const std::lock_guard lock(state_lock_);
    if (to_page) session = session_;
  }
  // The waiter goes in before the command goes out: the reply can reach the reader thread before
  // write has even returned. If the write fails, the waiter is answered when the reader finishes.
  matcher_.wait_for(id, std::move(answer));
  write(command_text(id, method, params, session));
}

// Runs on the reader thread, so it must not wait for a reply, which only this thread could read.
// Its commands take ids from the shared counter but register no waiter.
void Browser::handle(const Event& event) {
  if (event.method == "Fetch.requestPaused") {
    const auto* request_id = string_at(event.params, "requestId");
    if (request_id == nullptr) return;
    std::string url;
    if (const Json* request = event.params.is_object() ? event.params.as_object()->find("request") : nullptr)
      if (const auto* u = string_at(*request, "url")) url = *u;
    const auto* type = string_at(event.params, "resourceType");
    const auto* frame = string_at(event.params, "frameId");
    // The page's own document (the main frame's id is its target's).
    bool top = false;
    {
      const std::lock_guard lock(state_lock_);
      // An embedded frame's document also has the type "Document"; the frame id tells it from the
      // page's own.
      top = type && *type == "Document" && frame && *frame == target_;
      if (top) top_document_ = url;
    }
    Object params;
    params.set("requestId", Json(*request_id));
    // A paused request hangs until it is continued or failed, so both outcomes send a command, to
    // the session that reported it.
    if (rule_(url)) {
      write(command_text(next_id_.fetch_add(1), "Fetch.continueRequest", Json(std::move(params)), event.session));
      return;
    }
    {
      const std::lock_guard lock(state_lock_);
      // A page may ask for one address many times; it is listed once, at its first place.
      // top_refused_ likewise keeps the first.
      if (std::find(refused_.begin(), refused_.end(), url) == refused_.end()) refused_.push_back(url);
      if (top && !top_refused_) top_refused_ = url;
    }
    // params was moved from only in the branch that returned, so it still holds the requestId.
    params.set("errorReason", Json("BlockedByClient"));
    write(command_text(next_id_.fetch_add(1), "Fetch.failRequest", Json(std::move(params)), event.session));
  } else if (event.method == "Page.javascriptDialogOpening") {
    Object params;
    // An open dialog stops the page's script until it is answered, and nobody is there to do so.
    params.set("accept", Json(false));
    write(command_text(next_id_.fetch_add(1), "Page.handleJavaScriptDialog", Json(std::move(params)), event.session));
  } else if (event.method == "Target.targetCreated") {
    // A window the page opened (it names its opener) is closed at once; the session's own page has none.
    const Json* info = event.params.is_object() ? event.params.as_object()->find("targetInfo") : nullptr;
    if (info == nullptr || string_at(*info, "openerId") == nullptr) return;
    if (const auto* target = string_at(*info, "targetId")) {
      Object params;
      params.set("targetId", Json(*target));
      write(command_text(next_id_.fetch_add(1), "Target.closeTarget", Json(std::move(params)), ""));
    }
  } else if (event.method == "Target.targetCrashed" || event.method == "Inspector.targetCrashed") {
    bool ours = false;
    {
      const std::lock_guard lock(state_lock_);
      const auto* target = string_at(event.params, "targetId");
      // The Inspector event is matched by its session, the Target event by the target id in its
      // parameters. A crash in some other target leaves the browser running.
      ours = event.method == "Inspector.targetCrashed" ? event.session == session_
                                                       : (target != nullptr && *target == target_);
    }
    if (ours) {
      // The reason is stored before the waiting commands fail, so ended later gives this crash and
      // not the SIGKILL that followed it. Failing them here saves them from waiting for the
      // process to go.
      kill("its page crashed");
      matcher_.fail_all("the web view's browser ended (its page crashed)");
    }
  }
}

void Browser::read_loop() {
  // Lives outside the loop because a message can span several reads, just as one read can bring
  // several messages.
  MessageSplitter splitter;
  std::vector<std::string> messages;
  std::string block(1 << 20, '\0');
  for (;;) {
    const ssize_t got = ::read(replies_.get(), block.data(), block.size());
    if (got < 0 && errno == EINTR) continue;
    // Zero means that the browser's side has closed every write end; any error but an interrupted
    // call is treated the same way.
    if (got <= 0) break;
    messages.clear();
    if (auto fed = splitter.feed(std::string_view(block.data(), static_cast<std::size_t>(got)), messages); !fed) {
      kill(fmt::format("it sent {}", fed.error()));
      break;
    }
    for (const std::string& text : messages) {
      std::optional<Incoming> incoming = read_message(text);
      if (!incoming) continue;
      if (auto* reply = std::get_if<Reply>(&*incoming))
        matcher_.answer(std::move(*reply));
      else
        handle(std::get<Event>(*incoming));
    }
  }
  // Waits for the end without reaping, so that the group id stays ours until nobody can signal it any more.
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
  }
  std::string how;
  {
    const std::lock_guard lock(state_lock_);
    // Set after the process has ended and before it is reaped. From the reaping on the system may
    // give the pid to another process, and kill, which tests this under the same lock, must not
    // signal that one.
    exited_ = true;
  }
  const auto status = child_.wait();
  {
    const std::lock_guard lock(state_lock_);
    // A stored reason wins over the exit status, which after our own kill would only say signal 9.
    how = how_killed_ ? *how_killed_ : exit_text(status);
    ended_ = how;
  }
  // Called with the lock released and ended_ already set, so an answer that asks ended gets the
  // reason and doesn't deadlock.
  finish(how);
}

// The text must begin with kEndedPrefix of devtools_calls.cpp, by which command_failure knows it;
// the crash message in handle keeps to the same wording.
void Browser::finish(const std::string& how) {
  matcher_.fail_all(fmt::format("the web view's browser ended ({})", how));
}

}  // namespace corvelin::web
