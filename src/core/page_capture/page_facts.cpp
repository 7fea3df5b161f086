/*
 * Turns what a capture learned about a web page into stored JSON and back, and judges the values
 * around a capture request. Facts sit in the project's metadata as JSON text under a key made from
 * the media id; reading them parses the text and then decodes it through the codecs at the end,
 * and the credit lines are built from the result. The address, width and scroll start checks and
 * the sign-in test depend only on their arguments. The sign-in helpers compare against lower-case
 * lists, so their callers lower the text first.
 */
#include "core/page_capture/page_facts.h"

#include <algorithm>
#include <array>
#include <tuple>

#include <fmt/format.h>

#include "core/json/containers.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/json/parse.h"
#include "core/json/utf8.h"
#include "core/model/project.h"
#include "core/text/ascii_text.h"
#include "core/text/unicode_text.h"

namespace corvelin::page_capture {

namespace {

constexpr std::int64_t kDefaultWidth = 1440;
constexpr std::int64_t kNarrowestWidth = 320;
constexpr std::int64_t kWidestWidth = 2560;

bool holds_white_space(std::string_view text) {
  // The loop has no step of its own: decode_next moves i past each character. Decoding whole
  // characters lets white space outside ASCII be found too.
  for (std::size_t i = 0; i < text.size();)
    if (is_white_space(utf8::decode_next(text, i))) return true;
  return false;
}

// The date part of a capture time: its first ten bytes when they end on a character boundary.
std::string_view date_of(std::string_view captured_at) {
  // A byte of the form 10xxxxxx continues a UTF-8 character, so cutting before one would split it.
  // For "YYYY-MM-DDTHH:MM:SSZ" the byte at index 10 is "T" and the first ten bytes are the date;
  // text that is shorter, or would be split, comes back whole.
  if (captured_at.size() >= 10 &&
      (captured_at.size() == 10 || (static_cast<unsigned char>(captured_at[10]) & 0xC0) != 0x80))
    return captured_at.substr(0, 10);
  return captured_at;
}

// Whether an address, past its scheme, names a sign-in page.
bool looks_like_sign_in(std::string_view lower_address) {
  static constexpr std::array<std::string_view, 14> kSigns = {
      "login", "log-in",    "log_in", "signin", "sign-in",     "sign_in",       "sso",
      "oauth", "authorize", "auth/",  "/auth",  "session/new", "account/login", "accounts."};
  std::string_view rest = lower_address;
  if (const std::size_t scheme = rest.find("://"); scheme != std::string_view::npos) {
    rest = rest.substr(scheme + 3);
    // A second "://" means another address is carried inside this one, for example as a return
    // target in the query. Cutting there keeps that inner address's host and path from counting as
    // signs of this page.
    if (const std::size_t next = rest.find("://"); next != std::string_view::npos) rest = rest.substr(0, next);
  }
  return std::any_of(kSigns.begin(), kSigns.end(),
                     [&](std::string_view sign) { return rest.find(sign) != std::string_view::npos; });
}

// A title matches when it is one of the words or starts with one followed by a separator, so
// "login - shop" and "sign in to shop" match while "login tips" doesn't. A word whose follower
// fails doesn't end the search; the remaining words are still tried.
bool is_sign_in_title(std::string_view lower_title) {
  static constexpr std::array<std::string_view, 6> kWords = {"sign in", "sign-in", "log in",
                                                             "login",   "log-in",  "signin"};
  static constexpr std::array<std::string_view, 8> kFollowers = {" |",      " -",      " \u2013", " \u2014",
                                                                 " \u00B7", " \u2022", ":",       " to "};
  for (std::string_view word : kWords) {
    if (lower_title == word) return true;
    if (!lower_title.starts_with(word)) continue;
    const std::string_view rest = lower_title.substr(word.size());
    if (std::any_of(kFollowers.begin(), kFollowers.end(), [&](std::string_view f) { return rest.starts_with(f); }))
      return true;
  }
  return false;
}

}  // namespace

std::string PageFacts::metadata_key(std::string_view media_id) { return fmt::format("pageCapture.{}", media_id); }

std::optional<PageFacts> PageFacts::of(const std::map<std::string, std::string>& metadata, std::string_view media_id) {
  const auto found = metadata.find(metadata_key(media_id));
  if (found == metadata.end()) return std::nullopt;
  const Result<Json, DecodeError> json = parse(found->second);
  // Text that doesn't parse and JSON that doesn't decode both end as none, the same as a missing
  // entry, so callers can't tell these cases apart.
  if (!json) return std::nullopt;
  Result<PageFacts, DecodeError> facts = from_json<PageFacts>(*json);
  if (!facts) return std::nullopt;
  return std::move(*facts);
}

std::vector<std::string> credit_lines(const Project& project) {
  // The views point into the project's own media ids rather than copies, so the list must not
  // outlive the project or a change to its clips.
  std::vector<std::pair<Time, std::string_view>> shown;
  for (const Track& track : project.videoTracks)
    for (const Clip& clip : track.clips)
      if (const MediaContent* media = clip.content.as_media(); media && clip.enabled)
        shown.emplace_back(clip.start, media->mediaID);
  // Pairs compare by start and then by media id, so clips that start together are ordered by id,
  // not by track.
  std::stable_sort(shown.begin(), shown.end());

  std::vector<std::string> lines;
  for (const auto& [start, media_id] : shown) {
    const std::optional<PageFacts> facts = PageFacts::of(project.metadata, media_id);
    if (!facts) continue;
    const std::string_view trimmed = trim_whitespace_and_newlines(facts->title);
    const std::string line =
        fmt::format("Page: {} \u2014 {} (captured {})", trimmed.empty() ? "Untitled page" : trimmed, facts->url,
                    date_of(facts->captured_at));
    // Duplicates are judged by the finished line, not by media id: two captures of one address
    // with the same title and date give one line, while a different date gives two. The first
    // occurrence keeps its place.
    if (std::find(lines.begin(), lines.end(), line) == lines.end()) lines.push_back(line);
  }
  return lines;
}

Result<std::string, std::string> check_url(std::string_view text) {
  const std::string_view trimmed = trim_whitespace_and_newlines(text);
  if (trimmed.empty()) return unexpected(std::string("Give the page's address (url)."));
  // The lowered copy serves only to recognise the scheme in any case; the address returned keeps
  // its own capitals, which can matter in a path.
  const std::string lower = ascii_lowered(trimmed);
  std::size_t scheme = 0;
  if (lower.starts_with("https://"))
    scheme = 8;
  else if (lower.starts_with("http://"))
    scheme = 7;
  else
    return unexpected(fmt::format("{} isn't a web address: give one starting with https:// (or http://).", trimmed));
  const std::string_view rest = trimmed.substr(scheme);
  // The host ends at the first "/", "?" or "#"; without one, find_first_of gives npos and substr
  // takes the whole rest. An address with nothing between the scheme and its path has an empty
  // host and is refused.
  const std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
  if (host.empty() || holds_white_space(trimmed))
    return unexpected(fmt::format("{} isn't a web address a page loads from.", trimmed));
  return std::string(trimmed);
}

std::int64_t clamp_width(std::optional<std::int64_t> width) {
  if (!width) return kDefaultWidth;
  // Out-of-range widths are moved to the nearest limit rather than refused: 200 becomes 320 and
  // 5000 becomes 2560.
  return std::clamp(*width, kNarrowestWidth, kWidestWidth);
}

// Keywords are compared in lower case, but a name is kept as typed apart from trimming. A heading
// whose text is just "top" or "heading" can't be asked for by name, since the keywords win.
ScrollFrom ScrollFrom::parse(std::string_view text) {
  const std::string_view trimmed = trim_whitespace_and_newlines(text);
  const std::string lower = to_lower(trimmed);
  if (lower.empty() || lower == "top") return ScrollFrom{Top{}};
  if (lower == "heading") return ScrollFrom{HeadingAbove{}};
  return ScrollFrom{Named{std::string(trimmed)}};
}

// Gives text that parse turns back into the same value, for any value that came from parse.
std::string ScrollFrom::text() const {
  if (std::holds_alternative<Top>(value)) return "top";
  if (std::holds_alternative<HeadingAbove>(value)) return "heading";
  return std::get<Named>(value).name;
}

// The signs are tried in order and the first that holds gives the note: the redirect, then a
// password field, then the title. Addresses and titles are compared in lower case but quoted in
// the note with their own capitals.
std::optional<std::string> login_wall(const LoginSigns& signs) {
  const std::string_view href = trim_whitespace_and_newlines(signs.href);
  const std::string asked = ascii_lowered(trim_whitespace_and_newlines(signs.url));
  const std::string landed = ascii_lowered(href);
  // Landing on a sign-in address counts only when the address asked for didn't look like one
  // itself; someone who asked for a sign-in page wasn't redirected to it. Such a page can still be
  // noted by the two tests below.
  if (!landed.empty() && landed != asked && looks_like_sign_in(landed) && !looks_like_sign_in(asked))
    return fmt::format(
        "The page sent the capture to a sign-in page ({}), so what was captured is that page, logged out.", href);
  if (signs.passwords >= 1) return "The page shows a sign-in form, so it was captured as it shows logged out.";
  const std::string_view title = trim_whitespace_and_newlines(signs.title);
  if (is_sign_in_title(to_lower(title)))
    return fmt::format("The page's title is \u201C{}\u201D, a sign-in page, so it was captured as it shows logged out.",
                       title);
  return std::nullopt;
}

}  // namespace corvelin::page_capture

namespace corvelin {

using page_capture::PageFacts;
using page_capture::ScrollFacts;

// The fallbacks repeat the member defaults of ScrollFacts, so a change to one needs the same
// change in the other.
Result<ScrollFacts, DecodeError> JsonCodec<ScrollFacts>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  ScrollFacts s;
  s.from = TRY(o.get_or<std::string>("from", "top"));
  s.heading = TRY(o.opt<std::string>("heading"));
  s.travel = TRY(o.get_or<double>("travel", 4.0));
  s.hold = TRY(o.get_or<double>("hold", 2.0));
  s.frames = TRY(o.get_or<std::int64_t>("frames", 0));
  s.travel_frames = TRY(o.get_or<std::int64_t>("travelFrames", 0));
  s.mark_start = TRY(o.get_or<std::int64_t>("markStart", 0));
  s.mark_end = TRY(o.get_or<std::int64_t>("markEnd", 0));
  s.start_y = TRY(o.get_or<double>("startY", 0.0));
  s.end_y = TRY(o.get_or<double>("endY", 0.0));
  s.colour = TRY(o.get_or<std::string>("colour", "kit"));
  s.colour_hex = TRY(o.get_or<std::string>("colourHex", ""));
  s.capped = TRY(o.get_or<bool>("capped", false));
  s.centred = TRY(o.get_or<bool>("centred", true));
  return s;
}

// The keys must match those in read letter for letter. A key renamed here alone would make read
// fall back to its default without an error.
Json JsonCodec<ScrollFacts>::write(const ScrollFacts& v) {
  return Json::from(ObjOut()
                        .put("from", v.from)
                        .put_opt("heading", v.heading)
                        .put("travel", v.travel)
                        .put("hold", v.hold)
                        .put("frames", v.frames)
                        .put("travelFrames", v.travel_frames)
                        .put("markStart", v.mark_start)
                        .put("markEnd", v.mark_end)
                        .put("startY", v.start_y)
                        .put("endY", v.end_y)
                        .put("colour", v.colour)
                        .put("colourHex", v.colour_hex)
                        .put("capped", v.capped)
                        .put("centred", v.centred));
}

// Only url is required; the other fields have a fallback or are optional. The fallbacks repeat the
// struct's defaults, and the 1440 also matches kDefaultWidth, so these are changed together.
Result<PageFacts, DecodeError> JsonCodec<PageFacts>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  PageFacts f;
  f.url = TRY(o.req<std::string>("url"));
  f.final_url = TRY(o.opt<std::string>("finalURL"));
  f.title = TRY(o.get_or<std::string>("title", ""));
  f.captured_at = TRY(o.get_or<std::string>("capturedAt", ""));
  f.quote = TRY(o.opt<std::string>("quote"));
  f.boxes = TRY(o.get_or<std::vector<Rect>>("boxes", std::vector<Rect>{}));
  f.width = TRY(o.get_or<std::int64_t>("width", 0));
  f.height = TRY(o.get_or<std::int64_t>("height", 0));
  f.page_width = TRY(o.get_or<std::int64_t>("pageWidth", 1440));
  f.scale = TRY(o.get_or<double>("scale", 2.0));
  f.full_page = TRY(o.get_or<bool>("fullPage", false));
  f.top = TRY(o.get_or<double>("top", 0.0));
  f.page_height = TRY(o.get_or<double>("pageHeight", 0.0));
  f.banners_hidden = TRY(o.get_or<std::int64_t>("bannersHidden", 0));
  f.scroll = TRY(o.opt<ScrollFacts>("scroll"));
  f.login_wall = TRY(o.opt<std::string>("loginWall"));
  return f;
}

// Boxes and the scroll plan are nested values with codecs of their own; the scroll plan uses the
// one above. Optional fields go through put_opt here and opt in read, and the two sides must stay
// paired.
Json JsonCodec<PageFacts>::write(const PageFacts& v) {
  return Json::from(ObjOut()
                        .put("url", v.url)
                        .put_opt("finalURL", v.final_url)
                        .put("title", v.title)
                        .put("capturedAt", v.captured_at)
                        .put_opt("quote", v.quote)
                        .put("boxes", v.boxes)
                        .put("width", v.width)
                        .put("height", v.height)
                        .put("pageWidth", v.page_width)
                        .put("scale", v.scale)
                        .put("fullPage", v.full_page)
                        .put("top", v.top)
                        .put("pageHeight", v.page_height)
                        .put("bannersHidden", v.banners_hidden)
                        .put_opt("scroll", v.scroll)
                        .put_opt("loginWall", v.login_wall));
}

}  // namespace corvelin
