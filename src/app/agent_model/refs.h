#pragma once
// References in the agent chat: a clip, a recorded take, a moment or a stretch of the timeline, which the
// person picks from the composer's "@" menu and the agent writes in its replies as "[[clip:ID]]",
// "[[take:ID]]", "[[t:01:05]]" or "[[range:00:10-00:20]]". This module writes and reads them, gives their
// plain words, decides when the composer shows a menu, lists the menu's rows and finds where a reference
// points on the open project's timeline. Everything here is a pure function of its arguments.
//
// Lengths count Unicode scalar values (an ill-formed byte counts as one); positions are byte offsets.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace corvelin {
struct Project;
}

namespace corvelin::app::timeline {
struct Lanes;
}

namespace corvelin::app::agent::refs {

struct Link {
  // A timeline clip by its id.
  struct Clip {
    std::string id;
    friend bool operator==(const Clip&, const Clip&) = default;
  };
  // A take of the project's production block by its id.
  struct Take {
    std::string id;
    friend bool operator==(const Take&, const Take&) = default;
  };
  // A moment of the timeline, in whole milliseconds.
  struct Time {
    std::int64_t ms = 0;
    friend bool operator==(const Time&, const Time&) = default;
  };
  // A stretch of the timeline; read from text, the end is never before the start.
  struct Range {
    std::int64_t start = 0;
    std::int64_t end = 0;
    friend bool operator==(const Range&, const Range&) = default;
  };

  std::variant<Clip, Take, Time, Range> value;

  // The written form, which is also what the agent is sent: "[[clip:{}]]", "[[take:{}]]", "[[t:{}]]",
  // "[[range:{}-{}]]" with the clock texts of the times.
  std::string source() const;
  // The words shown when nothing better is known: "a clip that's no longer there", "a take that's no
  // longer there", the clock text of a time, "{}-{}" with those of a range.
  std::string plain_text() const;
  // The inside of a written reference (between "[[" and "]]", without a "|" label); none when it is not
  // one. Only the first ":" splits the kind from the value, so "t:1:05" is 65 s.
  static std::optional<Link> parse(std::string_view inside);

  friend bool operator==(const Link&, const Link&) = default;
};

// The clock text of a count of milliseconds, rounded to the nearest second (halves up), negative taken as
// 0: "00:05", "59:59" under an hour, "1:00:00" and "12:03:04" from one on.
std::string clock_text(std::int64_t ms);

// "90", "1:30", "0:90", "1:00:00" and "1.5" (seconds, minutes and seconds, or hours, minutes and seconds,
// each made of ASCII digits and "."), in milliseconds; none for anything else or for 10,000,000 s and
// more.
std::optional<std::int64_t> parse_time(std::string_view text);

// What the composer's menu shows for the text before the cursor: the starter menu (slash) for a text that
// begins with "/" on one line, else the reference menu for the word after the last "@" that starts a word.
struct MenuQuery {
  std::string query;
  std::size_t position = 0;  // byte offset of the "@" (0 for the starter menu)
  bool slash = false;

  friend bool operator==(const MenuQuery&, const MenuQuery&) = default;
};
std::optional<MenuQuery> menu_query(std::string_view before_cursor);

inline constexpr std::string_view kTakesGroup = "Takes";
inline constexpr std::string_view kClipsGroup = "Clips";

// One row of the "@" menu.
struct Choice {
  Link link;
  std::string label;
  std::string detail;      // a clock text, or "not on the timeline"
  std::string_view group;  // kTakesGroup or kClipsGroup

  friend bool operator==(const Choice&, const Choice&) = default;
};

// The menu's rows for the query (matched in lower case against the labels and the takes' names): the
// production takes in order, then one row per clip of the video and audio lanes (a link group once,
// captions left out) by start time; at most `limit` of them.
std::vector<Choice> choices(const Project& project, const timeline::Lanes& lanes, std::string_view query,
                            std::size_t limit);

// Where a reference points on the timeline: the chip's words, the clip to select, the time in seconds.
struct Target {
  std::string label;
  std::optional<std::string> clip;
  double at = 0;

  friend bool operator==(const Target&, const Target&) = default;
};

// The earliest media clip on any lane that plays one of the take's media; none without one.
std::optional<Target> take_target(std::string_view take_id, const Project& project, const timeline::Lanes& lanes);
// None when the place no longer exists: a clip or take that is gone, a time more than half a second past
// the timeline's end (a time up to then goes to the end).
std::optional<Target> resolve(const Link& link, const Project& project, const timeline::Lanes& lanes);

// A text of more than 28 characters as its first 27 and "…".
std::string shortened(std::string_view text);

}  // namespace corvelin::app::agent::refs
