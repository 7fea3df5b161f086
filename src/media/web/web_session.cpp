/*
 * Opens a composition page in a confined browser, steps it to given times and returns pictures of
 * it. A `WebSession` holds only an id; the browser and its profile folder live in a map on the web
 * thread, so operations queue work there, look the id up and answer through a reply slot. `open`
 * starts the browser, switches on request interception, sets up the view, navigates and waits for
 * loading, in that order, and only then installs the seek function that snapshots call. An
 * evaluation or snapshot that gets no answer has its browser killed.
 */
#include "media/web/web_session.h"

#include <png.h>

#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

#include "core/json/parse.h"
#include "core/json/writer.h"
#include "core/text/base64.h"
#include "media/web/browser.h"
#include "media/web/devtools_calls.h"
#include "media/web/web_bridge.h"

namespace corvelin::web {

namespace fs = std::filesystem;

namespace {

// The largest snapshot decoded: far beyond any graphic, well short of what a hostile PNG could ask for.
constexpr std::uint64_t kLargestSnapshotPixels = std::uint64_t{1} << 27;

// Ids start at 1 because 0 marks a session that has been moved from.
std::atomic<std::uint64_t> g_next_id{1};

struct Page {
  std::unique_ptr<Browser> browser;
  fs::path profile;
};

// Only the web thread touches the pages.
std::map<std::uint64_t, Page>& pages(OnWebThread) {
  static auto* const shared = new std::map<std::uint64_t, Page>();
  return *shared;
}

// The pointer holds only for the current piece of work: the page may be erased before the next
// one, so later handlers look the id up again.
Browser* browser_of(OnWebThread on, std::uint64_t id) {
  auto& all = pages(on);
  auto found = all.find(id);
  return found == all.end() ? nullptr : found->second.browser.get();
}

BrowserLookup lookup(std::uint64_t id) {
  return [id](OnWebThread on) { return browser_of(on, id); };
}

// Returns without waiting and does nothing when the page is already gone. The entry stays in the
// map until the session's destructor removes it.
void kill_page(std::uint64_t id, std::string how) {
  post([id, how = std::move(how)](OnWebThread on) {
    if (Browser* browser = browser_of(on, id)) browser->kill(how);
  });
}

struct PngRead {
  png_image image{};
  ~PngRead() { png_image_free(&image); }
};

}  // namespace

// Builds the script that hands the page its variables. Defaults declared on the root element come
// first and the given values overwrite them: a declared size of 10 with a given 12 yields 12.
// Non-empty strings and numbers also become CSS custom properties, so the id "Title Color" sets
// --title-color, and an id with no usable character sets --node.
std::string variables_script(std::string_view variables_json) {
  // Anything but an object counts as no variables; written back by our writer, the text is a plain literal.
  std::string given = "{}";
  if (auto parsed = parse(variables_json); parsed && parsed->is_object()) given = to_compact(*parsed);
  return fmt::format(R"JS((function () {{
  if (window !== window.top) return;
  var given = {};
  window.__hfVariables = given;
  var hf = window.__hyperframes || (window.__hyperframes = {{}});
  var merged = null;
  hf.getVariables = function () {{
    if (merged) return merged;
    var out = {{}};
    var declared = [];
    try {{
      var root = document.documentElement;
      declared = JSON.parse((root && root.getAttribute("data-composition-variables")) || "[]");
    }} catch (e) {{
      declared = [];
    }}
    if (!Array.isArray(declared)) declared = [];
    declared.forEach(function (d) {{
      if (d && typeof d === "object" && typeof d.id === "string" && "default" in d) out[d.id] = d["default"];
    }});
    Object.keys(given).forEach(function (k) {{ out[k] = given[k]; }});
    merged = out;
    return out;
  }};
  function apply() {{
    var values = hf.getVariables();
    Object.keys(values).forEach(function (id) {{
      var v = values[id];
      if (!((typeof v === "string" && v.length > 0) || typeof v === "number")) return;
      var name = id.toLowerCase().replace(/[^a-z0-9]+/g, "-").replace(/^-+|-+$/g, "");
      document.documentElement.style.setProperty("--" + (name || "node"), String(v));
    }});
  }}
  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", apply);
  else apply();
}})();)JS",
                     given);
}

// Reading offsetHeight forces a layout, which makes the page ask for the fonts it uses before
// their status is read. The protocol test keeps a blank page shown before navigation from counting
// as loaded.
std::string_view load_check_script() {
  return R"JS((function () {
  if (document.body) void document.body.offsetHeight;
  return location.protocol === "file:" && document.readyState === "complete" && document.fonts.status === "loaded";
})())JS";
}

// Animations are paused and set by hand, so their state follows the time asked for and not the
// clock: t = 1.5 sets currentTime to 1500 ms. The event lets pages that draw by script follow
// along. The closing 0 makes the script's own result a plain number instead of a function.
std::string_view seek_setup_script() {
  return R"JS(window.__nimbrelloSeek = function (t, mask) {
  document.documentElement.classList.toggle("nimbrello-glass-mask", !!mask);
  var all = document.getAnimations();
  all.forEach(function (a) { a.pause(); a.currentTime = t * 1000; });
  window.dispatchEvent(new CustomEvent("hf-seek", { detail: { time: t, waitUntil: function () {} } }));
  if (document.body) void document.body.offsetHeight;
  return all.length;
};
0)JS";
}

std::string seek_call(double seconds, bool mask) {
  return fmt::format("window.__nimbrelloSeek({}, {})", to_compact(Json(seconds)), mask ? "true" : "false");
}

std::string file_url(const fs::path& path) {
  std::string out = "file://";
  for (const unsigned char c : path.native()) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                       c == '-' || c == '.' || c == '_' || c == '~';
    if (plain)
      out.push_back(static_cast<char>(c));
    else
      out += fmt::format("%{:02X}", c);
  }
  return out;
}

Result<Pixels, PngProblem> png_pixels(std::string_view png) {
  PngRead read;
  read.image.version = PNG_IMAGE_VERSION;
  const auto why = [&](PngProblem::Kind kind) {
    return unexpected(PngProblem{kind, read.image.message[0] != '\0' ? std::string(read.image.message) : "not a PNG"});
  };
  if (png.empty() || !png_image_begin_read_from_memory(&read.image, png.data(), png.size()))
    return why(PngProblem::Kind::Unreadable);
  if (read.image.width == 0 || read.image.height == 0) return why(PngProblem::Kind::Empty);
  // Multiplied in 64 bits, as the product of two 32-bit sides could wrap. The limit is 134217728
  // pixels, or 512 MiB of RGBA: 16384 by 8192 just passes. It is checked before the buffer is
  // allocated.
  if (std::uint64_t{read.image.width} * read.image.height > kLargestSnapshotPixels)
    return why(PngProblem::Kind::TooLarge);
  // Must be set between the two libpng calls: it makes the second one convert the picture to four
  // bytes a pixel.
  read.image.format = PNG_FORMAT_RGBA;
  Pixels pixels;
  pixels.width = read.image.width;
  pixels.height = read.image.height;
  pixels.rgba.assign(std::size_t{pixels.width} * pixels.height * 4, 0);
  if (!png_image_finish_read(&read.image, nullptr, pixels.rgba.data(), 0, nullptr))
    return why(PngProblem::Kind::Unreadable);
  // PNGs hold straight alpha; the picture is kept premultiplied.
  for (std::size_t i = 0; i + 3 < pixels.rgba.size(); i += 4) {
    const unsigned a = pixels.rgba[i + 3];
    if (a == 255) continue;
    // The 127 rounds to the nearest value: 200 at alpha 128 gives 25727 / 255 = 100. At alpha 0
    // the colour becomes 0.
    for (std::size_t c = 0; c < 3; ++c)
      pixels.rgba[i + c] = static_cast<std::uint8_t>((pixels.rgba[i + c] * a + 127) / 255);
  }
  return pixels;
}

Result<Pixels, std::string> pixels_of(const Snapshot& snapshot) {
  const std::optional<std::string> png = base64_decode(snapshot.base64);
  if (!png || png->empty()) return unexpected(std::string("the snapshot had no picture"));
  auto pixels = png_pixels(*png);
  if (pixels) return std::move(*pixels);
  switch (pixels.error().kind) {
    case PngProblem::Kind::Empty: return unexpected(std::string("the snapshot was empty"));
    case PngProblem::Kind::TooLarge: return unexpected(std::string("no bitmap context for the snapshot"));
    case PngProblem::Kind::Unreadable: break;
  }
  return unexpected(std::string("the snapshot had no picture"));
}

Result<WebSession, std::string> WebSession::open(const Prepared& prepared, const fs::path& folder,
                                                 std::string_view variables, std::uint32_t pixel_width) {
  std::error_code error;
  const fs::path rules = folder / "webkit-rules";
  fs::create_directories(rules, error);
  if (error) return unexpected(fmt::format("can't make the web view's rules folder: {}", error.message()));
  // Made before the browser, so the early returns below run the destructor, which removes whatever
  // was started by then.
  WebSession session(g_next_id.fetch_add(1));
  const std::uint64_t id = session.id_;

  // Only the page's own folder is shown to the browser; a page at the top of the file system gets none. The
  // folder is resolved, the file is not: a page that is a link to elsewhere stays outside what is shown.
  const fs::path given = fs::absolute(prepared.index, error);
  const fs::path shown = fs::weakly_canonical(given.parent_path(), error);
  const fs::path index = shown / given.filename();
  if (error || shown.empty() || shown == shown.root_path() || given.filename().empty())
    return unexpected(std::string("the composition must sit in a folder of its own"));
  const fs::path profile = fs::weakly_canonical(fs::absolute(rules, error), error) / fmt::format("profile-{}", id);

  auto started =
      on_main<bool>("starting its browser", [id, profile, shown](OnWebThread on, Once<Result<bool, std::string>> once) {
        std::error_code failed;
        // Ids begin at 1 in every process, so an earlier run may have left a profile of this name
        // in the folder.
        fs::remove_all(profile, failed);
        fs::create_directories(profile, failed);
        if (!failed) fs::permissions(profile, fs::perms::owner_all, failed);
        if (failed) {
          once.send(unexpected(fmt::format("can't make the web view's rules folder: {}", failed.message())));
          return;
        }
        auto launched = Browser::launch(profile, shown);
        if (!launched) {
          fs::remove_all(profile, failed);
          once.send(unexpected(launched.error()));
          return;
        }
        // Stored before attaching, because the lookup handed to `attach_new_page` finds the
        // browser by id.
        pages(on)[id] = Page{std::move(*launched), profile};
        attach_new_page(on, lookup(id), std::move(once));
      });
  // After a timeout the start may still be under way on the web thread; the destructor's removal
  // is queued behind it and so cleans up what it leaves.
  if (!started) return unexpected(started.error());

  // Sent before the navigation, so the page's very first request is already intercepted.
  std::vector<Step> rules_steps;
  rules_steps.push_back(
      {"Fetch.enable", object_of({{"patterns", Json(Array{object_of({{"urlPattern", Json("*")}})})}})});
  rules_steps.push_back({"Page.enable", Json(Object())});
  rules_steps.push_back({"Inspector.enable", Json(Object())});
  if (auto compiled = steps_on_main("compiling its content rules", lookup(id), std::move(rules_steps),
                                    "its content rules didn't compile ({})");
      !compiled)
    return unexpected(session.ended_on_silence(std::move(compiled), "compiling its content rules").error());

  // The page lays out at its declared size in CSS pixels; the device scale makes the snapshot the asked width.
  const double css_width = std::max(1.0, std::round(std::isfinite(prepared.width) ? prepared.width : 1920));
  // A height that isn't finite falls back to 1080, and zero or a negative one becomes 1; 199.6
  // becomes 200.
  const double css_height = std::max(1.0, std::round(std::isfinite(prepared.height) ? prepared.height : 1080));
  // A page 400 wide asked for at 800 pixels gets a scale of 2, so a height of 200 yields 400 rows.
  // The width is at least 1, so this never divides by zero.
  const double scale = static_cast<double>(std::max<std::uint32_t>(pixel_width, 1)) / css_width;
  std::vector<Step> view_steps;
  view_steps.push_back(
      {"Emulation.setDeviceMetricsOverride", object_of({{"width", Json(static_cast<std::int64_t>(css_width))},
                                                        {"height", Json(static_cast<std::int64_t>(css_height))},
                                                        {"deviceScaleFactor", Json(scale)},
                                                        {"mobile", Json(false)}})});
  view_steps.push_back(
      {"Emulation.setDefaultBackgroundColorOverride",
       object_of({{"color", object_of({{"r", Json(0)}, {"g", Json(0)}, {"b", Json(0)}, {"a", Json(0)}})}})});
  // Must come before the navigation: it applies only to documents created after it.
  view_steps.push_back(
      {"Page.addScriptToEvaluateOnNewDocument", object_of({{"source", Json(variables_script(variables))}})});
  view_steps.push_back({"Page.navigate", object_of({{"url", Json(file_url(index))}})});
  if (auto opened =
          steps_on_main("opening the web view", lookup(id), std::move(view_steps), "the web view didn't open ({})");
      !opened)
    return unexpected(session.ended_on_silence(std::move(opened), "opening the web view").error());

  // The limit is checked between evaluations, and each of those may itself wait up to 20 s, so
  // `open` can take longer than kLoadSeconds.
  const auto began = std::chrono::steady_clock::now();
  for (;;) {
    auto loaded = session.evaluate("waiting for it to load", load_check_script());
    if (!loaded) return unexpected(loaded.error());
    if (*loaded == 1.0) break;
    if (std::chrono::steady_clock::now() - began > std::chrono::seconds(kLoadSeconds))
      return unexpected(fmt::format("the web view didn't load the composition within {} s", kLoadSeconds));
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
  }
  // Installed only now because navigation replaces the page's globals, and the function with them.
  if (auto seeking = session.evaluate("setting up seeking", seek_setup_script()); !seeking)
    return unexpected(seeking.error());
  return session;
}

// The source's id becomes 0, so its destructor leaves the page to the new owner.
WebSession::WebSession(WebSession&& other) noexcept : id_(std::exchange(other.id_, 0)) {}

WebSession::~WebSession() {
  if (id_ == 0) return;
  auto done = std::make_shared<detail::Channel<bool>>();
  post([id = id_, done](OnWebThread on) {
    auto& all = pages(on);
    auto found = all.find(id);
    if (found != all.end()) {
      // Out of the map first, so a lookup finds nothing while the browser shuts down. The browser
      // then goes before its profile is deleted, as it could still be writing there.
      Page page = std::move(found->second);
      all.erase(found);
      page.browser.reset();
      std::error_code ignored;
      fs::remove_all(page.profile, ignored);
    }
    {
      const std::lock_guard hold(done->lock);
      // Set even when no page was found, or the waiting thread would sit out the full time.
      done->value = true;
    }
    done->changed.notify_all();
  });
  // A worker waits for the browser to end and its profile to go, so that it may delete the folder it gave
  // right away; the main and web threads never wait.
  if (on_web_thread() || on_process_main_thread()) return;
  std::unique_lock hold(done->lock);
  // Giving up after kDropSeconds cancels nothing: the removal stays with the web thread, and the
  // shared channel outlives this object.
  done->changed.wait_for(hold, std::chrono::seconds(kDropSeconds), [&] { return done->value.has_value(); });
}

// Kills the browser when the outcome is the no-answer text for this label, and passes the outcome
// on unchanged. The match is by text, so the label must be the one given to the call, and the call
// must have used the default limit.
template <class T>
Result<T, std::string> WebSession::ended_on_silence(Result<T, std::string> outcome, std::string_view label) const {
  if (!outcome && outcome.error() == no_answer_text(label))
    kill_page(id_, fmt::format("it didn't answer within {} s", kAnswerSeconds));
  return outcome;
}

Result<std::optional<double>, std::string> WebSession::evaluate(std::string_view label, std::string_view script) const {
  auto remote =
      ended_on_silence(evaluate_on_main(label, lookup(id_), std::string(script), "its script failed ({})"), label);
  if (!remote) return unexpected(remote.error());
  return number_of(*remote);
}

// An empty optional means the script ran but its result wasn't a string; a failed call is an
// error.
Result<std::optional<std::string>, std::string> WebSession::evaluate_text(std::string_view label,
                                                                          std::string_view script) const {
  auto remote =
      ended_on_silence(evaluate_on_main(label, lookup(id_), std::string(script), "its script failed ({})"), label);
  if (!remote) return unexpected(remote.error());
  const Json* type = member(*remote, "type");
  const Json* value = member(*remote, "value");
  if (type && type->is_string() && *type->as_string() == "string" && value && value->is_string())
    return std::optional<std::string>(*value->as_string());
  return std::optional<std::string>();
}

// Decoding happens on the caller's thread, so a large picture doesn't hold up the web thread.
Result<Pixels, std::string> WebSession::frame_as(double seconds, bool mask) const {
  auto snapshot = snapshot_as(seconds, mask);
  if (!snapshot) return unexpected(snapshot.error());
  return pixels_of(*snapshot);
}

// Two commands in a row: the screenshot is asked for only in the handler of the seek, so the
// picture can't be taken before the page has moved. Both handlers hold the same slot; if they are
// dropped without answering, the caller gets the no-answer text.
Result<Snapshot, std::string> WebSession::snapshot_as(double seconds, bool mask) const {
  constexpr std::string_view label = "seeking and drawing a frame";
  auto snapshot = on_main<Snapshot>(
      label, [id = id_, script = seek_call(seconds, mask)](OnWebThread on, Once<Result<Snapshot, std::string>> once) {
        Browser* browser = browser_of(on, id);
        if (browser == nullptr) {
          once.send(unexpected(std::string("its web view is gone")));
          return;
        }
        command(*browser, "Runtime.evaluate", object_of({{"expression", Json(script)}, {"returnByValue", Json(true)}}),
                true, [id, once](OnWebThread next, Result<Json, std::string> sought) {
                  if (auto checked = evaluated(sought, "seeking failed ({})"); !checked) {
                    once.send(unexpected(checked.error()));
                    return;
                  }
                  // Looked up afresh: the session may have been dropped while the seek was under
                  // way.
                  Browser* browser = browser_of(next, id);
                  if (browser == nullptr) {
                    once.send(unexpected(std::string("its web view is gone")));
                    return;
                  }
                  command(*browser, "Page.captureScreenshot",
                          object_of({{"format", Json("png")}, {"optimizeForSpeed", Json(true)}}), true,
                          [once](OnWebThread, Result<Json, std::string> shot) {
                            if (!shot) {
                              once.send(unexpected(command_failure(shot.error(), "the snapshot failed ({})")));
                              return;
                            }
                            const Json* data = member(*shot, "data");
                            if (data == nullptr || !data->is_string()) {
                              once.send(unexpected(std::string("the snapshot had no picture")));
                              return;
                            }
                            once.send(Snapshot{*data->as_string()});
                          });
                });
      });
  return ended_on_silence(std::move(snapshot), label);
}

// A timeout here doesn't kill the browser, unlike one in an evaluation or a snapshot.
Result<std::vector<std::string>, std::string> WebSession::refused() const {
  return on_main<std::vector<std::string>>(
      "reading what it refused", [id = id_](OnWebThread on, Once<Result<std::vector<std::string>, std::string>> once) {
        Browser* browser = browser_of(on, id);
        if (browser == nullptr)
          once.send(unexpected(std::string("its web view is gone")));
        else
          once.send(browser->refused());
      });
}

// Any failure, a missing page or a timeout included, gives none.
std::optional<int> WebSession::browser_pid() const {
  auto pid = on_main<int>("finding its browser", [id = id_](OnWebThread on, Once<Result<int, std::string>> once) {
    Browser* browser = browser_of(on, id);
    if (browser == nullptr)
      once.send(unexpected(std::string("its web view is gone")));
    else
      once.send(static_cast<int>(browser->pid()));
  });
  return pid ? std::optional<int>(*pid) : std::nullopt;
}

// The outcome is ignored, since a page that crashes can't be counted on to answer.
void WebSession::crash_page_for_testing() const {
  (void)steps_on_main("crashing its page", lookup(id_), {Step{"Page.crash", Json(Object())}}, "{}");
}

}  // namespace corvelin::web
