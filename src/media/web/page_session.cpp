/*
 * Drives one open web page by running scripts in it and turning their answers, mostly JSON text,
 * into C++ values. A start script goes in when the view opens; it silences sound, hides known
 * cookie banners and counts requests in flight, and `settle` polls the page, that count included,
 * until nothing changes. The scripts share state inside the page, so order matters: `hide_banners`
 * marks elements that `headings` and `find` then pass over, `find` leaves the node list that
 * `rects` reads, and the marks from `marks_js` must exist before `frame_js` can move them.
 */
#include "media/web/page_session.h"

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <thread>

#include "core/json/parse.h"
#include "core/json/writer.h"

namespace corvelin::web {

namespace {

using Clock = std::chrono::steady_clock;

// Used twice: joined into one style rule by the start script, and tried one by one by
// `hide_banners`. The size must equal the number of entries: a larger one would compile, but leave
// empty selectors that spoil the joined rule.
constexpr std::array<std::string_view, 30> kBanners = {"#onetrust-consent-sdk",
                                                       "#onetrust-banner-sdk",
                                                       ".onetrust-pc-dark-filter",
                                                       "#CybotCookiebotDialog",
                                                       "#CybotCookiebotDialogBodyUnderlay",
                                                       "#didomi-host",
                                                       ".qc-cmp2-container",
                                                       "#qc-cmp2-container",
                                                       "[id^=\"sp_message_container\"]",
                                                       "#truste-consent-track",
                                                       "#consent_blackbar",
                                                       "#usercentrics-root",
                                                       ".osano-cm-window",
                                                       ".cc-window",
                                                       ".cc-banner",
                                                       ".cmplz-cookiebanner",
                                                       ".cky-consent-container",
                                                       "#termly-code-snippet-support",
                                                       "#iubenda-cs-banner",
                                                       ".fc-consent-root",
                                                       "#cookie-banner",
                                                       ".cookie-banner",
                                                       "#cookie-notice",
                                                       ".cookie-notice",
                                                       "#cookie-consent",
                                                       ".cookie-consent",
                                                       "#cookieConsent",
                                                       "#cookie-law-info-bar",
                                                       ".gdpr-banner",
                                                       "#gdpr-banner"};

// A JSON array is also a valid JavaScript literal, and the writer escapes the quotes inside
// selectors such as `[id^="..."]`.
std::string banner_list_json() {
  Array list;
  for (const std::string_view s : kBanners) list.emplace_back(std::string(s));
  return to_compact(Json(std::move(list)));
}

// Callers pass finite values only, since JSON has no way to write NaN or infinity.
std::string number_text(double value) { return to_compact(Json(value)); }

// NaN, infinities and negative positions all become 0, the top of the page.
double finite_or_zero(double y) { return std::isfinite(y) && y > 0 ? y : 0; }

// Null both when the value isn't an object and when the key is absent, so the readers below need
// one test.
const Json* field(const Json& object, std::string_view key) {
  return object.is_object() ? object.as_object()->find(key) : nullptr;
}
std::string text_field(const Json& object, std::string_view key) {
  const Json* f = field(object, key);
  return f && f->is_string() ? *f->as_string() : std::string();
}
std::int64_t integer_field(const Json& object, std::string_view key) {
  const Json* f = field(object, key);
  if (!f || !f->is_num()) return 0;
  if (auto whole = f->as_num()->as_i64()) return *whole;
  const auto real = f->as_num()->as_f64();
  // Rounds a number that isn't whole, so 2.6 gives 3. The bound keeps `llround` within 64 bits,
  // whose limit is about 9.22e18; 1e300 gives 0.
  return real && std::isfinite(*real) && std::fabs(*real) < 9e18 ? static_cast<std::int64_t>(std::llround(*real)) : 0;
}
double real_field(const Json& object, std::string_view key) {
  const Json* f = field(object, key);
  if (!f || !f->is_num()) return 0;
  return f->as_num()->as_f64().value_or(0);
}
// Unlike `real_field`, keeps "not a number" apart from 0, so that callers can drop a malformed
// entry.
std::optional<double> real_of(const Json& value) {
  if (!value.is_num()) return std::nullopt;
  return value.as_num()->as_f64();
}

// One reading of the page for `settle`. Lazy pictures aren't counted as loading, since they may
// wait until scrolled to and would hold the page busy for good. The status is 0 where the browser
// doesn't report one, which `settle` takes as no error. The height is the larger of root and body,
// as either can be the taller.
constexpr std::string_view kStateScript = R"JS((function () {
  var root = document.documentElement, body = document.body;
  var images = 0;
  Array.prototype.forEach.call(document.images || [], function (i) {
    if (!i.complete && i.loading !== "lazy") images++;
  });
  var nav = (performance.getEntriesByType && performance.getEntriesByType("navigation")) || [];
  var status = nav.length && typeof nav[0].responseStatus === "number" ? nav[0].responseStatus : 0;
  return JSON.stringify({
    ready: document.readyState,
    fonts: document.fonts ? document.fonts.status : "loaded",
    images: images,
    pending: window.__nbPending || 0,
    height: Math.max(root ? root.scrollHeight : 0, body ? body.scrollHeight : 0),
    resources: performance.getEntriesByType ? performance.getEntriesByType("resource").length : 0,
    title: document.title || "",
    href: location.href,
    status: status,
    text: body ? (body.innerText || "").length : 0,
    scrollY: window.scrollY
  });
})())JS";

// A function left uncalled: `hide_banners` appends the selector list as its argument. The first
// pass only marks matches, as the start script's style already hides the same selectors; a
// selector the browser rejects is skipped. The second pass hides fixed or sticky elements that
// hold both a consent word in their first 2000 characters and a button. Anything inside a marked
// element is passed over, so a banner found this way counts once and a repeated call returns only
// new finds. If something was hidden, a scroll lock on root or body is lifted too.
constexpr std::string_view kHideScript = R"JS((function (selectors) {
  var count = 0;
  selectors.forEach(function (s) {
    var found;
    try { found = document.querySelectorAll(s); } catch (e) { return; }
    Array.prototype.forEach.call(found, function (el) {
      if (!el.hasAttribute("data-nimbrello-hidden")) { el.setAttribute("data-nimbrello-hidden", ""); count++; }
    });
  });
  var words = ["cookie", "consent", "gdpr", "we value your privacy", "privacy choices"];
  var buttons = "button, [role=button], a.button, input[type=button], input[type=submit]";
  if (document.body) {
    Array.prototype.forEach.call(document.body.querySelectorAll("*"), function (el) {
      if (el.closest("[data-nimbrello-hidden]")) return;
      var position = getComputedStyle(el).position;
      if (position !== "fixed" && position !== "sticky") return;
      var text = (el.innerText || "").slice(0, 2000).toLowerCase();
      if (!words.some(function (w) { return text.indexOf(w) >= 0; })) return;
      if (!el.querySelector(buttons)) return;
      el.setAttribute("data-nimbrello-hidden", "");
      el.style.setProperty("display", "none", "important");
      count++;
    });
  }
  if (count > 0) {
    [document.documentElement, document.body].forEach(function (el) {
      if (!el) return;
      var style = getComputedStyle(el);
      if (style.overflow === "hidden") el.style.setProperty("overflow", "visible", "important");
      if (style.position === "fixed") el.style.setProperty("position", "static", "important");
    });
  }
  return count;
}))JS";

// Counts only password fields that have a box on the page and aren't invisible, so a sign-in form
// folded away doesn't make the page look like a sign-in page.
constexpr std::string_view kLoginScript = R"JS((function () {
  var passwords = 0;
  Array.prototype.forEach.call(document.querySelectorAll("input[type=password]"), function (el) {
    if (el.getClientRects().length > 0 && getComputedStyle(el).visibility !== "hidden") passwords++;
  });
  return JSON.stringify({ href: location.href, title: document.title || "", passwords: passwords });
})())JS";

// Counts pictures still loading in the window or within a quarter of its height above or below. In
// a window 800 px high, that means a bottom edge at -200 or lower down and a top edge at 1000 or
// higher up. Pictures without width are left out.
constexpr std::string_view kPicturesScript = R"JS((function () {
  var h = window.innerHeight, count = 0;
  Array.prototype.forEach.call(document.images || [], function (i) {
    if (i.complete) return;
    var r = i.getBoundingClientRect();
    if (r.width > 0 && r.bottom >= -0.25 * h && r.top <= 1.25 * h) count++;
  });
  return count;
})())JS";

// Adding the scroll position turns window positions into page positions, so the answer doesn't
// depend on where the page is scrolled. The sort is needed because layout can place headings in
// another order than the document has them.
constexpr std::string_view kHeadingsScript = R"JS((function () {
  var out = [];
  Array.prototype.forEach.call(document.querySelectorAll("h1, h2, h3, h4, h5, h6, [role=heading]"), function (el) {
    if (el.closest("[data-nimbrello-hidden]")) return;
    var r = el.getBoundingClientRect();
    if (r.width === 0 || r.height === 0) return;
    var text = (el.innerText || el.textContent || "").replace(/\s+/g, " ").trim().slice(0, 160);
    if (text) out.push([text, r.top + window.scrollY]);
  });
  out.sort(function (a, b) { return a[1] - b[1]; });
  return JSON.stringify(out);
})())JS";

// Returns the visible text nodes' words and keeps the nodes themselves in `window.__nbNodes`,
// pushed in step, so that text number i belongs to node i. The words go out untrimmed: offsets
// found in them are used on the nodes later, and trimming would shift them.
constexpr std::string_view kWordsScript = R"JS((function () {
  var root = document.body || document.documentElement, nodes = [], texts = [];
  if (root) {
    var walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
    var skip = { SCRIPT: 1, STYLE: 1, NOSCRIPT: 1, TEMPLATE: 1 };
    for (var n = walker.nextNode(); n; n = walker.nextNode()) {
      var p = n.parentElement;
      if (!p || skip[p.tagName] || !n.nodeValue || !n.nodeValue.trim()) continue;
      if (p.closest("[data-nimbrello-hidden]") || p.getClientRects().length === 0) continue;
      var style = getComputedStyle(p);
      if (style.visibility === "hidden" || style.display === "none") continue;
      nodes.push(n);
      texts.push(n.nodeValue);
    }
  }
  window.__nbNodes = nodes;
  return JSON.stringify(texts);
})())JS";

std::string start_script_text() {
  std::string selectors;
  for (const std::string_view s : kBanners) {
    if (!selectors.empty()) selectors += ", ";
    selectors += s;
  }
  // All selectors share one rule, and CSS drops a whole rule when one of its selectors is invalid,
  // so each entry in `kBanners` must be one the browser accepts. The JSON writer turns the rule
  // into a quoted JavaScript string.
  const std::string style =
      to_compact(Json(selectors + " { display: none !important; visibility: hidden !important; }"));
  // Doubled braces are fmt's escape for single ones; the lone pair takes the style text. The two
  // `try` blocks are separate so that a failure in silencing sound doesn't cost the request count.
  // The count falls on failure as well as success: `done` handles both outcomes of a fetch, and
  // `loadend` follows a load, an error or an abort. `banners` runs at once and again when the
  // document is parsed, in case there was no root element yet; the id check prevents a second
  // style.
  return fmt::format(R"JS((function () {{
  try {{
    var play = HTMLMediaElement.prototype.play;
    HTMLMediaElement.prototype.play = function () {{
      this.muted = true;
      this.volume = 0;
      return play.apply(this, arguments);
    }};
    ["AudioContext", "webkitAudioContext"].forEach(function (name) {{
      if (window[name]) window[name].prototype.resume = function () {{ return Promise.resolve(); }};
    }});
  }} catch (e) {{}}
  try {{
    window.__nbPending = 0;
    if (window.fetch) {{
      var fetch = window.fetch;
      window.fetch = function () {{
        window.__nbPending++;
        var done = function () {{ window.__nbPending--; }};
        var p = fetch.apply(this, arguments);
        p.then(done, done);
        return p;
      }};
    }}
    var send = XMLHttpRequest.prototype.send;
    XMLHttpRequest.prototype.send = function () {{
      window.__nbPending++;
      this.addEventListener("loadend", function () {{ window.__nbPending--; }});
      return send.apply(this, arguments);
    }};
  }} catch (e) {{}}
  var css = {};
  function banners() {{
    if (document.getElementById("nimbrello-banners")) return;
    var root = document.documentElement;
    if (!root) return;
    var style = document.createElement("style");
    style.id = "nimbrello-banners";
    style.textContent = css;
    (document.head || root).appendChild(style);
  }}
  banners();
  document.addEventListener("DOMContentLoaded", banners);
}})();)JS",
                     style);
}

}  // namespace

// The span looks at a constant array, so it stays valid for the whole run.
std::span<const std::string_view> banner_selectors() { return kBanners; }

std::string start_script() {
  // Built on the first call and kept; the language makes this initialisation safe between threads.
  static const std::string script = start_script_text();
  return script;
}

// Builds the script for one frame: it scrolls, then stretches mark i to `progress[i]`; surplus
// values or marks are ignored. Reading `offsetHeight` forces the layout. `__nbPaint` goes to 0 and
// becomes 1 two animation frames later, because the first callback still runs before the change is
// painted. The script returns the scroll position really reached.
std::string frame_js(std::span<const double> progress, double y) {
  std::string values;
  for (const double p : progress) {
    if (!values.empty()) values += ",";
    // Keeps four decimals, so 0.123456 is sent as 0.1235; a value that isn't finite counts as 0.
    values += number_text(std::isfinite(p) ? std::round(p * 10000) / 10000 : 0);
  }
  return fmt::format(R"JS((function (y, s) {{
  window.scrollTo(0, y);
  var marks = window.__nbMarks || [];
  for (var i = 0; i < marks.length && i < s.length; i++) marks[i].style.transform = "scaleX(" + s[i] + ")";
  void document.documentElement.offsetHeight;
  window.__nbPaint = 0;
  requestAnimationFrame(function () {{ requestAnimationFrame(function () {{ window.__nbPaint = 1; }}); }});
  return window.scrollY;
}})({}, [{}]))JS",
                     number_text(finite_or_zero(y)), values);
}

// Builds the script that lays a coloured box over the page for each mark. It removes the host
// element of an earlier call first, so calling again replaces the marks and doesn't add to them.
// Each mark starts at `scaleX(0)` with its origin on the left edge, so it is invisible until
// `frame_js` grows it to the right.
std::string marks_js(std::span<const page_capture::MarkBox> marks, std::string_view colour) {
  Array boxes;
  // The order is a contract with the script, which reads x, y, width, height and radius as `b[0]`
  // to `b[4]`.
  for (const auto& m : marks)
    boxes.emplace_back(Array{Json(m.box.x), Json(m.box.y), Json(m.box.width), Json(m.box.height), Json(m.radius)});
  return fmt::format(R"JS((function (boxes, colour, opacity) {{
  var old = document.getElementById("nimbrello-marks");
  if (old) old.remove();
  var host = document.createElement("div");
  host.id = "nimbrello-marks";
  host.setAttribute("style", "position:absolute;left:0;top:0;width:0;height:0;margin:0;padding:0;border:0;z-index:2147483647;pointer-events:none;");
  boxes.forEach(function (b) {{
    var mark = document.createElement("div");
    mark.setAttribute("style", "position:absolute;left:" + b[0] + "px;top:" + b[1] + "px;width:" + b[2] + "px;height:" + b[3] +
      "px;background:" + colour + ";opacity:" + opacity + ";border-radius:" + b[4] +
      "px;transform-origin:0% 50%;transform:scaleX(0);margin:0;padding:0;border:0;");
    host.appendChild(mark);
  }});
  document.documentElement.appendChild(host);
  window.__nbMarks = Array.prototype.slice.call(host.children);
  return window.__nbMarks.length;
}})({}, {}, 0.45))JS",
                     to_compact(Json(std::move(boxes))), to_compact(Json(std::string(colour))));
}

// Only text that isn't a JSON object is an error. A missing field, or one of the wrong type, reads
// as empty or 0: from `{}` comes a state whose `ready` is empty, which `settle` takes for a busy
// page.
Result<PageState, std::string> read_page_state(std::string_view json) {
  auto parsed = parse(json);
  if (!parsed || !parsed->is_object()) return unexpected(std::string("the page's state didn't read"));
  PageState s;
  s.ready = text_field(*parsed, "ready");
  s.fonts = text_field(*parsed, "fonts");
  s.images = integer_field(*parsed, "images");
  s.pending = integer_field(*parsed, "pending");
  s.height = real_field(*parsed, "height");
  s.resources = integer_field(*parsed, "resources");
  s.title = text_field(*parsed, "title");
  s.href = text_field(*parsed, "href");
  s.status = integer_field(*parsed, "status");
  s.text = integer_field(*parsed, "text");
  s.scrollY = real_field(*parsed, "scrollY");
  return s;
}

Result<PageSession, std::string> PageSession::open(std::string_view address, double width, double height,
                                                   const EgressPolicy& policy, const PageTimes& times) {
  // The start script has to go in here, as the pending count that `settle` waits on is kept by it.
  auto view = View::open(address, start_script(), width, height, policy, times);
  if (!view) return unexpected(view.error());
  return PageSession(std::move(*view), width, height);
}

Result<PageState, std::string> PageSession::state() const {
  auto text = view_.evaluate_text("reading the page", kStateScript);
  if (!text) return unexpected(text.error());
  // The script ran but gave no text, which is told apart from a failed evaluation above.
  if (!*text) return unexpected(std::string("the page's state didn't read"));
  return read_page_state(**text);
}

// Polls until the page has stayed unchanged and idle for `t.quiet`. The result is `true` with the
// last state when it did, `false` with the last state when `limit` ran out first, and an error
// when there is no page worth capturing. With a quiet time of 500 ms, for example, a change of
// height seen at 1200 ms restarts the wait, so the earliest success is at 1700 ms.
Result<Settled, std::string> PageSession::settle(std::chrono::milliseconds limit) const {
  const PageTimes& t = view_.times();
  const auto began = Clock::now();
  auto quiet_since = began;
  // Makes the first reading count as busy, since `last` holds nothing to compare it with yet.
  bool first = true;
  PageState last;
  for (;;) {
    auto read = state();
    const auto now = Clock::now();
    // A failed reading is tried again until `t.load` has passed. The test for an ended browser
    // goes by the opening words of the error, so that message and this text must change together.
    if (!read) {
      // A browser that has ended answers nothing more: no point in asking again.
      if (now - began >= t.load || read.error().starts_with("the web view's browser ended"))
        return unexpected(read.error());
      std::this_thread::sleep_for(t.settle_poll);
      continue;
    }
    const PageState& s = *read;
    // A page led where the view doesn't load shows the browser's error page, or the gate's refusal: neither
    // is the site, so neither is captured.
    if (auto outside = view_.led_outside(s.href); !outside) {
      // The check itself failed; the branch below is for a check that worked and named an address.
      return unexpected(outside.error());
    } else if (*outside) {
      return unexpected(
          fmt::format("The page led to {}, which this app doesn't load (a local file, or an address on "
                      "this computer or its network).",
                      **outside));
    }
    // The browser shows its own error page as soon as the page can't be had: that is said at once, with the
    // reason, rather than waited out.
    if (s.href.starts_with("chrome-error:")) {
      auto failure = view_.load_failure(s.href);
      if (!failure) return unexpected(failure.error());
      // The reasons are tried in order: why the host wasn't reached, then what the browser said,
      // then a general sentence when neither is known.
      if (failure->unreached) return unexpected(fmt::format("The page couldn't be reached: {}.", *failure->unreached));
      if (failure->browser)
        return unexpected(fmt::format("The page didn't load: the browser said {}.", *failure->browser));
      return unexpected(std::string("The page didn't load: the browser showed its error page."));
    }
    // An unknown status is 0 and passes.
    if (s.status >= 400)
      return unexpected(fmt::format("The page answered {} (an error), so there's nothing to capture.", s.status));
    // The page's own document isn't there yet. Skipping the rest of the loop keeps a blank page,
    // which is perfectly quiet, from being taken as settled. The wait is measured against `t.load`
    // here, not `limit`, and `first` stays set, so the quiet time starts only with the real page.
    if (s.href.starts_with("about:")) {
      if (now - began > t.load)
        return unexpected(fmt::format("The page didn't load within {} s (no answer, or the address doesn't exist).",
                                      std::chrono::duration_cast<std::chrono::seconds>(t.load).count()));
      std::this_thread::sleep_for(t.settle_poll);
      continue;
    }
    // Resources and height are compared with the reading before, as they have no finished value of
    // their own; the other signs can be judged from one reading.
    const bool busy = first || s.resources != last.resources || s.height != last.height || s.ready != "complete" ||
                      s.fonts == "loading" || s.images != 0 || s.pending > 0;
    if (busy) {
      quiet_since = now;
      last.resources = s.resources;
      last.height = s.height;
      first = false;
    } else if (now - quiet_since >= t.quiet) {
      return Settled{true, s};
    }
    // Tested after the quiet check, so a page that falls quiet on the last poll still counts as
    // settled.
    if (now - began > limit) return Settled{false, s};
    std::this_thread::sleep_for(t.settle_poll);
  }
}

Result<std::int64_t, std::string> PageSession::hide_banners() const {
  // The script is a function in brackets, so appending the list in brackets makes the call.
  auto count = view_.evaluate_number("hiding cookie banners", fmt::format("{}({})", kHideScript, banner_list_json()));
  if (!count) return unexpected(count.error());
  // A missing or unusable count is reported as nothing hidden, not as a failure.
  if (!*count || !std::isfinite(**count)) return std::int64_t{0};
  return static_cast<std::int64_t>(std::llround(**count));
}

Result<page_capture::LoginSigns, std::string> PageSession::login_signs(std::string_view asked) const {
  auto text = view_.evaluate_text("looking for a sign-in", kLoginScript);
  if (!text) return unexpected(text.error());
  std::optional<Json> parsed;
  // No text, broken JSON and JSON that isn't an object all leave `parsed` empty and end in the
  // same error.
  if (*text)
    if (auto p = parse(**text); p && p->is_object()) parsed = std::move(*p);
  if (!parsed) return unexpected(std::string("the sign-in check didn't read"));
  page_capture::LoginSigns signs;
  // The address asked for is kept beside the one the page ended at, so that a redirect shows as a
  // difference between the two.
  signs.url = std::string(asked);
  signs.href = text_field(*parsed, "href");
  signs.title = text_field(*parsed, "title");
  signs.passwords = integer_field(*parsed, "passwords");
  return signs;
}

// Returns whether it had to wait, not whether the pictures came: `false` if none was loading at
// the start, `true` both when they finished and when `limit` ran out.
Result<bool, std::string> PageSession::wait_for_pictures(std::chrono::milliseconds limit) const {
  const auto began = Clock::now();
  auto count = [&]() -> Result<double, std::string> {
    auto n = view_.evaluate_number("checking the pictures", kPicturesScript);
    if (!n) return unexpected(n.error());
    // No usable number counts as 0, that is, nothing to wait for.
    return *n && std::isfinite(**n) ? std::round(**n) : 0.0;
  };
  auto first = count();
  if (!first) return unexpected(first.error());
  if (*first < 1) return false;
  for (;;) {
    std::this_thread::sleep_for(view_.times().picture_poll);
    auto again = count();
    if (!again) return unexpected(again.error());
    // The limit is tested only after a sleep and a new count, so the wait can run past it by about
    // one poll.
    if (*again < 1 || Clock::now() - began > limit) return true;
  }
}

// Only a failed evaluation is an error. An answer that doesn't read gives an empty list, and an
// entry of the wrong shape is dropped without losing the others.
Result<std::vector<page_capture::Heading>, std::string> PageSession::headings() const {
  auto text = view_.evaluate_text("reading the page's headings", kHeadingsScript);
  if (!text) return unexpected(text.error());
  std::vector<page_capture::Heading> out;
  auto parsed = parse(text->value_or("[]"));
  if (!parsed || !parsed->is_array()) return out;
  for (const Json& item : *parsed->as_array()) {
    // The size is checked before entries 0 and 1 are read below.
    if (!item.is_array() || item.as_array()->size() != 2) continue;
    const Json& words = (*item.as_array())[0];
    const auto y = real_of((*item.as_array())[1]);
    if (!words.is_string() || !y) continue;
    out.push_back({*words.as_string(), *y});
  }
  return out;
}

// Has three outcomes: an error when the page couldn't be read or measured, an empty optional when
// the quote isn't there, and otherwise the match with its boxes.
Result<std::optional<Found>, std::string> PageSession::find(std::string_view quote) const {
  auto text = view_.evaluate_text("reading the page's words", kWordsScript);
  if (!text) return unexpected(text.error());
  std::vector<std::string> pieces;
  // An item that isn't a string becomes an empty piece and isn't skipped, because positions here
  // must equal those in `window.__nbNodes`. Dropping piece 3 would make a match in piece 4 point
  // at node 3.
  if (auto parsed = parse(text->value_or("[]")); parsed && parsed->is_array())
    for (const Json& item : *parsed->as_array()) pieces.push_back(item.is_string() ? *item.as_string() : std::string());
  auto match = page_capture::find_quote(pieces, quote);
  if (!match) return std::optional<Found>();
  // Must follow the word reading above in the same document, as it measures the nodes which that
  // script stored.
  auto boxes = rects(*match);
  if (!boxes) return unexpected(boxes.error());
  return std::optional<Found>(Found{*match, std::move(*boxes)});
}

// Measures a match against the node list left by the latest `find`; a match from before a newer
// `find` may point at other nodes. A match from node 4, offset 10, to node 6, offset 3, covers the
// rest of node 4, all the text between and the first 3 characters of node 6. If either node is
// missing, there are no boxes and no error.
Result<std::vector<Rect>, std::string> PageSession::rects(const page_capture::QuoteMatch& match) const {
  // The offsets are held to the nodes' lengths because a range throws when set past the end, as
  // could happen if the page changed its text meanwhile. The rectangles come relative to the
  // window, so the scroll position is added to get page positions.
  const std::string script = fmt::format(R"JS((function (a, ao, b, bo) {{
  var nodes = window.__nbNodes || [];
  var first = nodes[a], last = nodes[b];
  if (!first || !last) return "[]";
  var range = document.createRange();
  range.setStart(first, Math.min(ao, first.length));
  range.setEnd(last, Math.min(bo, last.length));
  var out = [];
  Array.prototype.forEach.call(range.getClientRects(), function (r) {{
    out.push([r.left + window.scrollX, r.top + window.scrollY, r.width, r.height]);
  }});
  return JSON.stringify(out);
}})({}, {}, {}, {}))JS",
                                         match.start_node, match.start_offset, match.end_node, match.end_offset);
  auto text = view_.evaluate_text("measuring the quote", script);
  if (!text) return unexpected(text.error());
  std::vector<Rect> measured;
  if (auto parsed = parse(text->value_or("[]")); parsed && parsed->is_array())
    for (const Json& item : *parsed->as_array()) {
      if (!item.is_array() || item.as_array()->size() != 4) continue;
      std::array<double, 4> v{};
      bool numbers = true;
      // Stops at the first value that isn't a number; the rectangle is then dropped whole, never
      // filled in with zeros.
      for (std::size_t i = 0; i < 4 && numbers; ++i) {
        auto n = real_of((*item.as_array())[i]);
        numbers = n.has_value();
        if (n) v[i] = *n;
      }
      if (numbers) measured.push_back({v[0], v[1], v[2], v[3]});
    }
  // What callers get is the outcome of `line_boxes`, not the raw rectangles, of which a range can
  // give several for one line of text.
  return page_capture::line_boxes(measured);
}

// Returns where the page really ended up, which can differ from what was asked: a page 3000 px
// high in a window of 800 px, asked for 5000, normally stops at 2200.
Result<double, std::string> PageSession::scroll_to(double y) const {
  auto reached = view_.evaluate_number(
      "scrolling", fmt::format("(function () {{ window.scrollTo(0, {}); void document.body.offsetHeight; return "
                               "window.scrollY; }})()",
                               number_text(finite_or_zero(y))));
  if (!reached) return unexpected(reached.error());
  return *reached && std::isfinite(**reached) ? **reached : 0.0;
}

}  // namespace corvelin::web
