#pragma once
// The facts a captured web page leaves in the project: its address, title and capture time, the quote and its
// boxes, the sizes involved and a scrolling capture's plan, kept as JSON in the project metadata under the media
// item's id. With them, the checks of a capture request (address, width, where a scroll starts) and the test
// for a sign-in wall.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/geometry/rect.h"
#include "core/json/json_codec.h"
#include "core/result.h"

namespace corvelin {
struct Project;
}

namespace corvelin::page_capture {

// The plan of a scrolling capture.
struct ScrollFacts {
  std::string from = "top";            // where the scroll was asked to start, as ScrollFrom::text gives it
  std::optional<std::string> heading;  // the heading it starts at
  double travel = 4;                   // seconds of movement
  double hold = 2;                     // seconds held on the quote
  std::int64_t frames = 0;
  std::int64_t travel_frames = 0;
  std::int64_t mark_start = 0;
  std::int64_t mark_end = 0;
  double start_y = 0;  // CSS pixels from the page's top
  double end_y = 0;
  std::string colour = "kit";
  std::string colour_hex;
  bool capped = false;  // the start was moved down to keep the scroll short
  bool centred = true;  // the quote sits in the middle of the viewport at the end

  friend bool operator==(const ScrollFacts&, const ScrollFacts&) = default;
};

// One captured page.
struct PageFacts {
  std::string url;
  std::optional<std::string> final_url;
  std::string title;
  std::string captured_at;  // "YYYY-MM-DDTHH:MM:SSZ"
  std::optional<std::string> quote;
  std::vector<Rect> boxes;  // the quote's boxes, one per line, in picture pixels
  std::int64_t width = 0;   // picture pixels
  std::int64_t height = 0;
  std::int64_t page_width = 1440;  // CSS pixels the page was laid out at
  double scale = 2;                // picture pixels per CSS pixel
  bool full_page = false;
  double top = 0;  // page position of the picture's top edge
  double page_height = 0;
  std::int64_t banners_hidden = 0;
  std::optional<ScrollFacts> scroll;
  std::optional<std::string> login_wall;

  // "pageCapture." and the media item's id.
  static std::string metadata_key(std::string_view media_id);
  // The facts stored for the media item; none when missing or unreadable.
  static std::optional<PageFacts> of(const std::map<std::string, std::string>& metadata, std::string_view media_id);

  friend bool operator==(const PageFacts&, const PageFacts&) = default;
};

// "Page: {title} — {url} (captured {date})" for every captured page an enabled video clip shows, in order of
// the clips' starts, each line once.
std::vector<std::string> credit_lines(const Project& project);

// The trimmed address when it is an http or https address with a host, or the message saying what to give.
Result<std::string, std::string> check_url(std::string_view text);

// The width a page is laid out at: 1440 when none is given, else the given width within 320 to 2560.
std::int64_t clamp_width(std::optional<std::int64_t> width);

// Where a scroll starts: the page's top, the nearest heading above the quote, or the first heading whose text
// holds a name.
struct ScrollFrom {
  struct Top {
    friend bool operator==(const Top&, const Top&) = default;
  };
  struct HeadingAbove {
    friend bool operator==(const HeadingAbove&, const HeadingAbove&) = default;
  };
  struct Named {
    std::string name;
    friend bool operator==(const Named&, const Named&) = default;
  };
  std::variant<Top, HeadingAbove, Named> value;

  // "top" or nothing, "heading" (any case, blanks around ignored), or a name (trimmed, case kept).
  static ScrollFrom parse(std::string_view text);
  // "top", "heading" or the name.
  std::string text() const;

  friend bool operator==(const ScrollFrom&, const ScrollFrom&) = default;
};

// A heading of the loaded page.
struct Heading {
  std::string text;  // visible text, blanks collapsed, trimmed
  double y = 0;      // page position of its top edge

  friend bool operator==(const Heading&, const Heading&) = default;
};

// What the loaded page showed.
struct LoginSigns {
  std::string url;   // asked for
  std::string href;  // where the page says it is
  std::string title;
  std::int64_t passwords = 0;  // visible password inputs
};

// The note for a capture that met a sign-in wall (a redirect to a sign-in address, a password field, a
// sign-in title); none otherwise.
std::optional<std::string> login_wall(const LoginSigns& signs);

}  // namespace corvelin::page_capture

namespace corvelin {

template <>
struct JsonCodec<page_capture::ScrollFacts> {
  static Result<page_capture::ScrollFacts, DecodeError> read(const Json& j);
  static Json write(const page_capture::ScrollFacts& v);
};

template <>
struct JsonCodec<page_capture::PageFacts> {
  static Result<page_capture::PageFacts, DecodeError> read(const Json& j);
  static Json write(const page_capture::PageFacts& v);
};

}  // namespace corvelin
