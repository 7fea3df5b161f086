/*
 * Runs a web page in a browser of its own and lets worker threads script it, resize it and take
 * shots of it. A view holds an id, not the browser: the browsers sit in a map on the web thread,
 * where posted work looks one up by id, sends it commands and answers through a one-time reply
 * that the caller waits for. Opening makes the work folder, the gate and the browser, sets the
 * page's rules and navigates last, so the page's address is requested with interception already
 * on. Closing goes in the order browser, gate, folder.
 */
#include "media/web/page_view.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <system_error>
#include <utility>

#include "media/web/browser.h"
#include "media/web/devtools_calls.h"
#include "media/web/web_bridge.h"
#include "media/web/web_relay.h"

namespace corvelin::web {

namespace fs = std::filesystem;

namespace {

// How long the destructor waits for the web thread to drop the browser before it goes on to the
// gate and the folder.
constexpr std::chrono::seconds kDropWait{5};

// Counts from 1 because id 0 marks a moved-from view. The counter also tells apart the work
// folders of views opened by the same process.
std::atomic<std::uint64_t> g_next_view{1};

// Only the web thread touches the views' browsers.
std::map<std::uint64_t, std::unique_ptr<Browser>>& view_browsers(OnWebThread) {
  // Allocated once and not freed, so no static destructor runs at exit while work on the web
  // thread may still reach for the map.
  static auto* const shared = new std::map<std::uint64_t, std::unique_ptr<Browser>>();
  return *shared;
}

// Finds the browser anew at each call instead of holding a pointer. Between a command and its
// answer the view may be dropped, and a callback then gets null rather than a dangling pointer.
BrowserLookup view_lookup(std::uint64_t id) {
  return [id](OnWebThread on) -> Browser* {
    auto& all = view_browsers(on);
    auto found = all.find(id);
    return found == all.end() ? nullptr : found->second.get();
  };
}

// The web view takes an address with a scheme and no blanks or control characters in it.
bool takes_address(std::string_view address) {
  // The scheme has to be there and not be empty: "example.com/page" has no colon and ":x" has
  // nothing before it, so both are refused.
  const std::size_t colon = address.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  for (std::size_t i = 0; i < colon; ++i) {
    const char c = address[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    // Digits, plus, minus and dot count from the second character on, so "h2x:" passes and
    // "1http:" doesn't.
    if (!letter && (i == 0 || !((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))) return false;
  }
  // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative there,
  // compare below the blank and be refused.
  for (const char c : address)
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F) return false;
  return true;
}

// Sizes become whole pixels of at least 1: 800.5 gives 801, while 0.2, a negative size and NaN
// give 1. The device scale stays 1 here, since a shot's scale is applied in its clip.
Json metrics(double width, double height) {
  return object_of({{"width", Json(static_cast<std::int64_t>(std::lround(std::max(1.0, width))))},
                    {"height", Json(static_cast<std::int64_t>(std::lround(std::max(1.0, height))))},
                    {"deviceScaleFactor", Json(1)},
                    {"mobile", Json(false)}});
}

// The host and port of an http(s) or ws(s) address, as the gate was asked for them.
std::optional<HostPort> host_of(std::string_view url) {
  const std::size_t scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return std::nullopt;
  const std::string_view scheme = url.substr(0, scheme_end);
  // The port for an address that names none: the gate is asked by host and port, so an https page
  // without one has to be looked up as 443.
  const std::uint16_t port = scheme == "https" || scheme == "wss" ? 443 : 80;
  std::string_view rest = url.substr(scheme_end + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (const std::size_t at = rest.rfind('@'); at != std::string_view::npos) rest = rest.substr(at + 1);
  auto split = split_host_port(rest, port);
  if (!split) return std::nullopt;
  return *split;
}

}  // namespace

Result<View, std::string> View::open(std::string_view address, std::string_view start_script, double width,
                                     double height, const EgressPolicy& policy, const PageTimes& times) {
  const std::uint64_t id = g_next_view.fetch_add(1);
  std::error_code error;
  const fs::path folder = fs::temp_directory_path(error) / fmt::format("nimbrello-page-{}-{}", ::getpid(), id);
  if (error) return unexpected(fmt::format("can't make the page's work folder: {}", error.message()));
  // Exclusively and for us alone: a folder of that name made by someone else is refused, not shared.
  if (::mkdir(folder.c_str(), 0700) != 0)
    return unexpected(fmt::format("can't make the page's work folder: {}", std::strerror(errno)));
  // From here on the view owns the folder, so each early return below removes it through the
  // destructor. It mustn't be built before mkdir has succeeded, or a refused folder belonging to
  // someone else would be deleted. A bad address is turned down after this point and so leaves
  // nothing behind.
  View view(id, folder, times);
  if (!takes_address(address)) return unexpected(fmt::format("{} isn't an address the web view takes", address));

  const fs::path profile = folder / "profile";
  const fs::path socket = folder / "egress.sock";
  fs::create_directory(profile, error);
  if (error) return unexpected(fmt::format("can't make the page's work folder: {}", error.message()));
  // The gate opens before the browser starts, because the browser's arguments name the gate's
  // socket.
  auto gate = EgressGate::open(socket, policy);
  if (!gate) return unexpected(gate.error());
  view.gate_ = std::move(*gate);
  // Checked up front so that a missing relay is reported by its path, before a browser is started.
  const fs::path relay = relay_program();
  if (::access(relay.c_str(), X_OK) != 0)
    return unexpected(fmt::format("the page view's relay isn't installed ({})", relay.string()));

  // Starts the browser on the web thread. The reply is handed on to the attaching step, so this
  // call returns when the page is attached or that has failed, not when the process has merely
  // started.
  auto started = on_main<bool>(
      "compiling the page's rules",
      [id, arguments = page_arguments(folder, profile, relay, socket)](OnWebThread on,
                                                                       Once<Result<bool, std::string>> once) {
        auto launched = Browser::start(arguments, page_address_allowed);
        if (!launched) {
          once.send(unexpected(launched.error()));
          return;
        }
        // Stored before attaching, because the lookup passed on below finds the browser through
        // this map. If a later step fails, the view's destructor takes it out again.
        view_browsers(on)[id] = std::move(*launched);
        attach_new_page(on, view_lookup(id), std::move(once));
      },
      times.answer);
  if (!started) return unexpected(view.ended_on_silence(std::move(started), "compiling the page's rules").error());

  std::vector<Step> rules;
  // The pattern "*" makes the browser hold every request of the page until interception has
  // decided on it. This has to be in force before the page is navigated.
  rules.push_back({"Fetch.enable", object_of({{"patterns", Json(Array{object_of({{"urlPattern", Json("*")}})})}})});
  rules.push_back({"Page.enable", Json(Object())});
  rules.push_back({"Inspector.enable", Json(Object())});
  // The false sends this step to the browser as a whole instead of to the page, as downloads are
  // set for the browser.
  rules.push_back({"Browser.setDownloadBehavior", object_of({{"behavior", Json("deny")}}), false});
  if (auto compiled = steps_on_main("compiling the page's rules", view_lookup(id), std::move(rules),
                                    "the page's rules didn't compile ({})", times.answer);
      !compiled)
    return unexpected(view.ended_on_silence(std::move(compiled), "compiling the page's rules").error());

  constexpr std::string_view opening = "opening the page";
  // The address and the script are copied into strings, so the callbacks below don't depend on the
  // caller's buffers staying alive while answers come in.
  auto opened = on_main<bool>(
      opening,
      [id, url = std::string(address), script = std::string(start_script), width, height](
          OnWebThread on, Once<Result<bool, std::string>> once) {
        Browser* browser = view_lookup(id)(on);
        if (browser == nullptr) {
          once.send(unexpected(std::string("its web view is gone")));
          return;
        }
        // The browser's own user agent is wanted only as a prefix. If this command fails, opening
        // goes on with the suffix alone.
        command(*browser, "Browser.getVersion", Json(Object()), false,
                [id, url, script, width, height, once](OnWebThread next, Result<Json, std::string> version) {
                  std::string agent;
                  if (version)
                    if (const Json* a = member(*version, "userAgent"); a && a->is_string()) agent = *a->as_string();
                  // The blank is added only between two parts: "X" becomes "X Version/18.0
                  // Safari/605.1.15", and an empty agent gets no leading blank.
                  agent += agent.empty() ? "" : " ";
                  agent += kPageAgentSuffix;
                  std::vector<Step> steps;
                  // These steps come before the navigation so that the first document already sees
                  // the user agent and the size. The start script applies to documents created
                  // after it is registered, so registering it later would miss the page itself.
                  steps.push_back({"Emulation.setUserAgentOverride", object_of({{"userAgent", Json(agent)}})});
                  steps.push_back({"Emulation.setDeviceMetricsOverride", metrics(width, height)});
                  steps.push_back({"Page.setLifecycleEventsEnabled", object_of({{"enabled", Json(false)}})});
                  steps.push_back({"Page.addScriptToEvaluateOnNewDocument", object_of({{"source", Json(script)}})});
                  // The load itself is not waited for: a page that never answers must not hold the step.
                  auto find = view_lookup(id);
                  // Shared, because each step's callback outlives the call that sent it and all of
                  // them read the same list.
                  auto shared = std::make_shared<std::vector<Step>>(std::move(steps));
                  // Sends the steps one at a time: the answer to step `at` calls run again with at
                  // + 1. With the four steps above, 0 to 3 are sent in turn and 4, the list's
                  // size, navigates. It is a local struct because a static function can call
                  // itself by name, which a plain lambda can't.
                  struct Chain {
                    static void run(OnWebThread on, BrowserLookup find, std::shared_ptr<std::vector<Step>> steps,
                                    std::size_t at, std::string url, Once<Result<bool, std::string>> once) {
                      Browser* browser = find(on);
                      if (browser == nullptr) {
                        once.send(unexpected(std::string("its web view is gone")));
                        return;
                      }
                      if (at == steps->size()) {
                        // The answer to the navigation only leaves its error text with the
                        // browser, where load_failure reads it later. It doesn't touch the reply,
                        // which has been sent by the line after this command.
                        command(*browser, "Page.navigate", object_of({{"url", Json(url)}}), true,
                                [find](OnWebThread later, Result<Json, std::string> answer) {
                                  if (!answer) return;
                                  const Json* error = member(*answer, "errorText");
                                  if (error == nullptr || !error->is_string() || error->as_string()->empty()) return;
                                  if (Browser* navigated = find(later))
                                    navigated->set_navigation_error(*error->as_string());
                                });
                        once.send(true);
                        return;
                      }
                      const Step& step = (*steps)[at];
                      command(*browser, step.method, step.params, step.to_page,
                              [find, steps, at, url, once](OnWebThread next, Result<Json, std::string> answer) {
                                // The first step that fails ends the chain with its error, so the
                                // page isn't navigated with only part of its settings.
                                if (!answer) {
                                  once.send(unexpected(command_failure(answer.error(), "the page didn't open ({})")));
                                  return;
                                }
                                run(next, find, steps, at + 1, url, once);
                              });
                    }
                  };
                  Chain::run(next, find, shared, 0, url, once);
                });
      },
      times.answer);
  if (!opened) return unexpected(view.ended_on_silence(std::move(opened), opening).error());
  // The result is built by moving the view. The emptied local then has id 0, and its destructor
  // leaves the browser and the folder alone.
  return view;
}

// Setting the other id to 0 is what passes on ownership: without it both destructors would drop
// the same browser and delete the same folder.
View::View(View&& other) noexcept
    : id_(std::exchange(other.id_, 0)),
      folder_(std::move(other.folder_)),
      times_(other.times_),
      gate_(std::move(other.gate_)) {}

// The order matters: the browser uses the gate's socket and writes its profile into the folder, so
// it goes first, and the folder goes last.
View::~View() {
  if (id_ == 0) return;
  // Shared with the posted task and not kept on the stack, because the wait below may give up
  // while the task has still to run. For the same reason the task captures the id and not the
  // view.
  auto done = std::make_shared<detail::Channel<bool>>();
  post([id = id_, done](OnWebThread on) {
    auto& all = view_browsers(on);
    if (auto found = all.find(id); found != all.end()) {
      // Taken out of the map before it is destroyed, so a lookup made while the browser is being
      // torn down finds nothing instead of a half-destroyed object.
      std::unique_ptr<Browser> browser = std::move(found->second);
      all.erase(found);
      browser.reset();
    }
    {
      // Set under the lock, or the wake-up could fall between the waiter's check and its sleep and
      // be lost.
      const std::lock_guard hold(done->lock);
      done->value = true;
    }
    done->changed.notify_all();
  });
  // Waiting on the web thread could hold up the very task being waited for, so there, and on the
  // process's main thread, the destructor goes straight on.
  if (!on_web_thread() && !on_process_main_thread()) {
    std::unique_lock hold(done->lock);
    done->changed.wait_for(hold, kDropWait, [&] { return done->value.has_value(); });
  }
  gate_.reset();
  // A destructor has no way to report a failed removal, so the error is dropped and nothing is
  // thrown.
  std::error_code ignored;
  fs::remove_all(folder_, ignored);
}

// Recognises a timeout by its text, so the label has to be the very one given to the call that
// produced the outcome; with another label a silent browser would be left running. The kill is
// posted and not waited for, and the outcome goes back unchanged. The browser's entry stays in the
// map until the view is dropped.
template <class T>
Result<T, std::string> View::ended_on_silence(Result<T, std::string> outcome, std::string_view label) const {
  // A page that stopped answering (an endless script) holds nothing more: its browser is ended.
  if (!outcome && outcome.error() == no_answer_text(label, times_.answer))
    post([id = id_](OnWebThread on) {
      if (Browser* browser = view_lookup(id)(on)) browser->kill("it didn't answer in time");
    });
  return outcome;
}

// Two kinds of failure stay apart: an outer error means that the script threw, the view is gone or
// no answer came in time, while a script that ran is turned into text or an empty optional by
// text_of.
Result<std::optional<std::string>, std::string> View::evaluate_text(std::string_view label,
                                                                    std::string_view script) const {
  auto remote = ended_on_silence(
      evaluate_on_main(label, view_lookup(id_), std::string(script), "the page's script failed ({})", times_.answer),
      label);
  if (!remote) return unexpected(remote.error());
  return text_of(*remote);
}

// A script that ran but gave no number isn't an error: 'x' comes back as an empty optional.
Result<std::optional<double>, std::string> View::evaluate_number(std::string_view label,
                                                                 std::string_view script) const {
  auto remote = ended_on_silence(
      evaluate_on_main(label, view_lookup(id_), std::string(script), "the page's script failed ({})", times_.answer),
      label);
  if (!remote) return unexpected(remote.error());
  return number_of(*remote);
}

// Sends the same override as open does, so the new size replaces the first one and goes through
// the same rounding. Success means that the browser took the size, not that the page has painted
// again.
Result<void, std::string> View::resize(double width, double height) const {
  constexpr std::string_view label = "resizing the page";
  auto done = ended_on_silence(
      steps_on_main(label, view_lookup(id_), {Step{"Emulation.setDeviceMetricsOverride", metrics(width, height)}},
                    "the page didn't resize ({})", times_.answer),
      label);
  if (!done) return unexpected(done.error());
  return {};
}

Result<Pixels, std::string> View::snapshot(double width, double height, double scale) const {
  auto taken = shot(width, height, scale);
  if (!taken) return unexpected(taken.error());
  return pixels_of(*taken);
}

// Takes two commands in a row: the first asks where the page is scrolled to, the second captures a
// clip at that place. A page scrolled down by 1200 and shot at 800 by 450 with scale 2 gives a
// clip at y 1200 and a picture of 1600 by 900 pixels.
Result<Snapshot, std::string> View::shot(double width, double height, double scale) const {
  constexpr std::string_view label = "taking the shot";
  auto answer = on_main<Snapshot>(
      label,
      [id = id_, width, height, scale](OnWebThread on, Once<Result<Snapshot, std::string>> once) {
        Browser* browser = view_lookup(id)(on);
        if (browser == nullptr) {
          once.send(unexpected(std::string("its web view is gone")));
          return;
        }
        // The visible rectangle is where the page is scrolled to, in document coordinates.
        command(*browser, "Page.getLayoutMetrics", Json(Object()), true,
                [id, width, height, scale, once](OnWebThread next, Result<Json, std::string> layout) {
                  if (!layout) {
                    once.send(unexpected(command_failure(layout.error(), "the shot failed ({})")));
                    return;
                  }
                  // An answer without the viewport or its numbers leaves the clip at the
                  // document's top left corner and doesn't fail the shot.
                  double x = 0, y = 0;
                  if (const Json* viewport = member(*layout, "cssVisualViewport")) {
                    if (const Json* px = member(*viewport, "pageX"); px && px->is_num())
                      x = px->as_num()->as_f64().value_or(0);
                    if (const Json* py = member(*viewport, "pageY"); py && py->is_num())
                      y = py->as_num()->as_f64().value_or(0);
                  }
                  // Looked up again, because the pointer from before the first command may no
                  // longer be valid by the time its answer arrives.
                  Browser* browser = view_lookup(id)(next);
                  if (browser == nullptr) {
                    once.send(unexpected(std::string("its web view is gone")));
                    return;
                  }
                  const Json clip = object_of({{"x", Json(x)},
                                               {"y", Json(y)},
                                               {"width", Json(width)},
                                               {"height", Json(height)},
                                               {"scale", Json(scale)}});
                  command(*browser, "Page.captureScreenshot",
                          object_of({{"format", Json("png")},
                                     {"optimizeForSpeed", Json(true)},
                                     {"captureBeyondViewport", Json(false)},
                                     {"clip", clip}}),
                          true, [once](OnWebThread, Result<Json, std::string> taken) {
                            if (!taken) {
                              once.send(unexpected(command_failure(taken.error(), "the shot failed ({})")));
                              return;
                            }
                            const Json* data = member(*taken, "data");
                            if (data == nullptr || !data->is_string()) {
                              once.send(unexpected(std::string("the shot had no picture")));
                              return;
                            }
                            once.send(Snapshot{*data->as_string()});
                          });
                });
      },
      times_.answer);
  return ended_on_silence(std::move(answer), label);
}

// Asks the browser's interception first and the gate second, as either may have stopped the page.
// Only the first part needs the web thread; the gate is asked from the caller's own thread.
Result<std::optional<std::string>, std::string> View::led_outside(std::string_view href) const {
  struct Seen {
    std::optional<std::string> refused;
    std::string document;
  };
  // Both values are read in one visit to the web thread, so they belong to the same moment. No
  // command goes to the page, so an endless script in it doesn't hold this up, and a timeout here
  // doesn't end the browser.
  auto seen = on_main<Seen>(
      "reading where the page went",
      [id = id_](OnWebThread on, Once<Result<Seen, std::string>> once) {
        Browser* browser = view_lookup(id)(on);
        if (browser == nullptr)
          once.send(unexpected(std::string("its web view is gone")));
        else
          once.send(Seen{browser->top_refused(), browser->top_document()});
      },
      times_.answer);
  if (!seen) return unexpected(seen.error());
  if (seen->refused) return seen->refused;
  // The gate refused the host of the page's own address, or of the last document it asked for when the view
  // shows the browser's error page instead.
  for (const std::string& url : {std::string(href), seen->document})
    if (auto to = host_of(url); to && gate_ && gate_->refused_host(to->host, to->port))
      return std::optional<std::string>(url);
  // An empty optional means that nothing was refused. Addresses without "://", such as
  // about:blank, have no host to ask about and are passed over.
  return std::optional<std::string>();
}

// The two reasons are independent: one, both or neither may be set.
Result<View::LoadFailure, std::string> View::load_failure(std::string_view href) const {
  struct Seen {
    std::string document;
    std::optional<std::string> navigation_error;
  };
  auto seen = on_main<Seen>(
      "reading why the page didn't load",
      [id = id_](OnWebThread on, Once<Result<Seen, std::string>> once) {
        Browser* browser = view_lookup(id)(on);
        if (browser == nullptr)
          once.send(unexpected(std::string("its web view is gone")));
        else
          once.send(Seen{browser->top_document(), browser->navigation_error()});
      },
      times_.answer);
  if (!seen) return unexpected(seen.error());
  LoadFailure failure{std::nullopt, std::move(seen->navigation_error)};
  for (const std::string& url : {std::string(href), seen->document}) {
    // The page's own address is asked about first, and the last document only when the gate has no
    // reason for that one.
    if (auto to = host_of(url); to && gate_) failure.unreached = gate_->unreached(to->host, to->port);
    if (failure.unreached) break;
  }
  return failure;
}

// A moved-from view has no gate and gives an empty list.
std::vector<EgressRefusal> View::gate_refusals() const {
  return gate_ ? gate_->refusals() : std::vector<EgressRefusal>{};
}

// An empty list means that nothing was refused; a browser that is gone is an error instead, so the
// two can't be confused.
Result<std::vector<std::string>, std::string> View::refused() const {
  return on_main<std::vector<std::string>>(
      "reading what it refused", [id = id_](OnWebThread on, Once<Result<std::vector<std::string>, std::string>> once) {
        Browser* browser = view_lookup(id)(on);
        if (browser == nullptr)
          once.send(unexpected(std::string("its web view is gone")));
        else
          once.send(browser->refused());
      });
}

}  // namespace corvelin::web
