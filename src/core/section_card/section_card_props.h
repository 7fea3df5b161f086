#pragma once
// A section card's content: the typed view of a "sectionCard" graphic's parameters, the conversions both
// ways, and the small texts and numbers derived from it (kicker line, label, index, progress, reading text).

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/colour/rgba.h"
#include "core/params/param_value.h"
#include "core/time/frame_rate.h"
#include "core/time/time.h"

namespace corvelin {

struct Clip;
struct ClipContent;

// The three band colours paint bands 0, 1 and 2 of the card's wipes; background fills the card.
struct SectionCardColors {
  RGBA accent;
  RGBA band2;
  RGBA band3;
  RGBA background;

  // #E34611, #F0562A, #BE3000 and #101014, opaque.
  static SectionCardColors defaults();

  friend bool operator==(const SectionCardColors&, const SectionCardColors&) = default;
};

struct SectionCardProps {
  std::string title;
  std::string subtitle;
  std::string number;      // as shown: numbers below 10 stored as numbers read zero-padded ("07")
  std::int64_t total = 0;  // never negative; 0 means no total
  std::string kicker;
  SectionCardColors colors = SectionCardColors::defaults();
  bool cursor = true;
  std::string font;  // a font name or a kit token reference ("{type.heading}"); empty when none is set

  // A negative total becomes 0; the font is empty.
  static SectionCardProps create(std::string title, std::string subtitle, std::string number, std::int64_t total,
                                 std::string kicker, SectionCardColors colors, bool cursor);
  static SectionCardProps defaults() { return SectionCardProps{}; }

  // Reads any parameter map: every value kind under every key gives a value, nothing fails.
  static SectionCardProps from_props(const std::map<std::string, ParamValue>& params);
  // The parameters for these props: only what differs from the defaults is written.
  std::map<std::string, ParamValue> params() const;

  friend bool operator==(const SectionCardProps&, const SectionCardProps&) = default;
};

// The card's place among the sections: one mark per section up to six, a counter above.
struct SectionCardSegments {
  std::int64_t count = 0;
  std::int64_t current = 0;
  friend bool operator==(const SectionCardSegments&, const SectionCardSegments&) = default;
};
struct SectionCardCounter {
  std::int64_t current = 0;
  std::int64_t total = 0;
  friend bool operator==(const SectionCardCounter&, const SectionCardCounter&) = default;
};
struct SectionCardProgress {
  std::variant<SectionCardSegments, SectionCardCounter> form;

  // "3 / 7" for a counter; none for segments.
  std::optional<std::string> count_text() const;

  friend bool operator==(const SectionCardProgress&, const SectionCardProgress&) = default;
};

// Every field, each text with its byte count in front so no two props read alike: a cache key, never shown.
std::string debug_text(const SectionCardProps& props);

// The kicker with the card's index and total ("Chapter 2 of 5"); none when the trimmed kicker is empty.
std::optional<std::string> kicker_line(const SectionCardProps& props);
// The words of title, subtitle and kicker line joined by single spaces: what reading time is estimated on.
std::string reading_text(const SectionCardProps& props);
// The number as a positive integer: ASCII digits with an optional sign, after trimming.
std::optional<std::int64_t> index(const SectionCardProps& props);
// Number and title on one line, "Section card" when both are blank.
std::string label(const SectionCardProps& props);
// Needs an index and a total at least as large.
std::optional<SectionCardProgress> progress(const SectionCardProps& props);

// The text without tabs and space separators (general category Zs) at either end; line breaks stay.
std::string_view trim_whitespaces(std::string_view text);
// Six hex digits after trim_whitespaces and one optional "#", opaque; no alpha form.
std::optional<RGBA> rgba_from_hex_string(std::string_view text);

namespace section_card {

// The graphic's template name of a section card.
inline constexpr std::string_view template_name = "sectionCard";

// The props of a clip whose content is a "sectionCard" graphic; none for any other clip.
std::optional<SectionCardProps> props(const Clip& clip);
// The number text of graphics: whole numbers below 10^15 as integers.
std::string number(double x);
// A card's number: "00" to "09", then the plain integer.
std::string number_text(std::uint64_t n);
// A card's content rebuilt from props, keeping the old content's kit token references in "font" and the
// colours where the value they stand for did not change.
ClipContent content_keeping_references(const SectionCardProps& props, const ClipContent& old_content);
// How long a card must run to be read: 2.2 s and one per 15 characters of its reading text, 4 to 7 s, up
// to the next tenth; on the 48 kHz grid without a rate (or with one whose frame is under a flick), else in
// whole frames.
Time fitted_duration(const SectionCardProps& props, std::optional<FrameRate> rate);

}  // namespace section_card

}  // namespace corvelin
