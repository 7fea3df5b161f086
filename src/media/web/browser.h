#pragma once
// One headless browser process for one web view session, confined and spoken to over its debugging pipe.
//
// Confinement has two layers and needs both. The browser runs under bubblewrap with every namespace of its
// own: it sees /usr, the font configuration, its fresh profile, a private /tmp and the session's
// composition folder (read-only), and its network namespace is empty, so nothing is reachable, loopback,
// WebSockets and WebRTC included; this layer is what keeps file: reads inside the folder. On top, every
// request of the page is paused and only data:, blob:, about: and file: addresses go on; any other fails as
// blocked by the client and its address is kept. Interception misses some loads (file: subresources,
// WebSockets), so it never stands alone. The browser's own sandbox cannot start as root in CI, so it runs
// without it and bubblewrap stands in.
//
// Commands and events travel as NUL-ended JSON on the child's descriptors 3 (commands) and 4 (replies and
// events); no port is opened. A reader thread per browser matches replies, answers the page's requests,
// dismisses its dialogs, closes the windows it opens and notices a crash. When the pipe ends or the page
// crashes, every waiting and later command fails with how it ended. The browser leads its own process group
// and bubblewrap kills it when the thread that started it ends, so it never outlives its session or this
// process; start it from a thread that lives as long as the session.

#include <sys/types.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/files/file_descriptor.h"
#include "core/json/json.h"
#include "core/result.h"
#include "media/io/ffmpeg/child_process.h"
#include "media/web/devtools_messages.h"

namespace corvelin::web {

// The browser program itself, not the distribution's shell launcher (which reads settings files and adds
// flags of its own).
inline constexpr std::string_view kBrowserProgram = "/usr/lib/chromium/chromium";
inline constexpr std::string_view kBubblewrap = "/usr/bin/bwrap";

// What every confined child sees of the system, as bubblewrap arguments: /usr read-only with the usual links
// into it, the font and loader files, /proc, /dev and a fresh /tmp.
std::vector<std::string> system_binds();
// Why bubblewrap can't confine a child here, or none when it can: it is missing or cannot make its namespaces
// (found once by running it, then kept).
std::optional<std::string> bubblewrap_missing();
// Why no confined browser can run on this machine, or none when one can: the browser is not installed, or
// bubblewrap can't confine it.
std::optional<std::string> browser_missing();

// The arguments of bubblewrap that start the browser confined to the profile and the folder.
std::vector<std::string> confined_arguments(const std::filesystem::path& profile, const std::filesystem::path& folder);

// Whether a page may load the address: data:, blob:, about: and file: only, in any letter case.
bool allowed_address(std::string_view url);

// Whether a captured web page may load the address: http, https, ws, wss, data, blob and about, in any
// letter case; never file: nor any other scheme. Where http and https may go is the egress gate's to say.
bool page_address_allowed(std::string_view url);

// The arguments of bubblewrap for a web page's browser: no network but its own loopback, where the relay
// (bound in from `relay`) listens as the browser's proxy and carries connections to the gate's socket. The
// work folder (holding the profile and the socket) is the only writable place shown.
std::vector<std::string> page_arguments(const std::filesystem::path& work, const std::filesystem::path& profile,
                                        const std::filesystem::path& relay, const std::filesystem::path& socket);

// Decides, on the reader thread, whether a page's request may go on.
using AddressRule = bool (*)(std::string_view url);

class Browser {
 public:
  // Starts the browser with the profile folder (made fresh by the caller) and the composition folder.
  static Result<std::unique_ptr<Browser>, std::string> launch(const std::filesystem::path& profile,
                                                              const std::filesystem::path& folder);
  // Starts bubblewrap with the arguments (the browser at their end), the page's requests judged by the rule.
  static Result<std::unique_ptr<Browser>, std::string> start(const std::vector<std::string>& arguments,
                                                             AddressRule rule);
  Browser(const Browser&) = delete;
  Browser& operator=(const Browser&) = delete;
  // Kills the process group and reaps it.
  ~Browser();

  // Sends a command to the browser, or to the attached page when `to_page`. The answer comes once, on the
  // reader thread, or at once on this thread when the browser has ended.
  void send(std::string_view method, const Json& params, bool to_page, Answer answer);
  // The page target this browser serves and its flat session.
  void set_page(std::string target, std::string session);

  // Ends the browser: SIGKILL to its process group; waiting commands fail with `how`.
  void kill(const std::string& how);
  // How it ended, once it has.
  std::optional<std::string> ended() const;
  // The addresses the page asked for and was refused, each once, in order.
  std::vector<std::string> refused() const;
  // The first refused address the page's own document was led to (a top-level load or redirect), if any.
  std::optional<std::string> top_refused() const;
  // The last address the page's own document asked for, let through or not.
  std::string top_document() const;
  // The browser's own word for why the page's last navigation failed ("net::ERR_CERT_DATE_INVALID"), if it did.
  void set_navigation_error(std::string error);
  std::optional<std::string> navigation_error() const;
  pid_t pid() const { return pid_; }

 private:
  Browser(av::ChildProcess child, FileDescriptor commands, FileDescriptor replies, AddressRule rule);
  void read_loop();
  void handle(const Event& event);
  void finish(const std::string& how);
  void write(const std::string& text);
  // Ends the browser after a write to it failed with `failure` (an errno).
  void pipe_failed(int failure);

  av::ChildProcess child_;
  pid_t pid_;
  FileDescriptor commands_;  // ours: the child reads it as 3
  FileDescriptor replies_;   // ours: the child writes it as 4
  std::atomic<std::int64_t> next_id_{1};
  ReplyMatcher matcher_;
  std::mutex write_lock_;
  mutable std::mutex state_lock_;
  std::string target_;
  std::string session_;
  std::optional<std::string> ended_;
  std::optional<std::string> how_killed_;
  bool exited_ = false;  // the process has ended (reaped or about to be)
  std::vector<std::string> refused_;
  std::optional<std::string> top_refused_;
  std::string top_document_;
  std::optional<std::string> navigation_error_;
  AddressRule rule_;
  std::thread reader_;
};

}  // namespace corvelin::web
