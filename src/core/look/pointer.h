#pragma once
// The pointer drawn over a screen recording: where a media item's pointer log is (PointerSource), how
// the pointer and the ripple at each click are drawn (PointerStyle, ClickRipples), and the style in force
// for one clip with every default filled in (ResolvedPointer).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/colour/rgba.h"
#include "core/json/enum_words.h"
#include "core/json/json_codec.h"
#include "core/time/time.h"
#include "core/time/time_range.h"

namespace corvelin {

// The pointer log of one media item.
struct PointerSource {
  std::string cursor;                   // path of the log of positions and presses
  std::optional<std::string> artwork;   // path of the log of pointer images; without it only ripples draw
  std::optional<std::int64_t> segment;  // only log lines with this segment number belong to the media
  Time offset;                          // added to a log line's time to give its media time
  bool baked = false;                   // the recording already shows the pointer: ripples only

  // The first problem, or none: an empty cursor path, then an empty artwork path.
  std::optional<std::string> problem() const;

  friend bool operator==(const PointerSource&, const PointerSource&) = default;
};

enum class RippleStyle { ripple, ring, dot };

template <>
struct EnumWords<RippleStyle> {
  static constexpr std::string_view type_name = "RippleStyle";
  static constexpr std::array words = {EnumWord<RippleStyle>{RippleStyle::ripple, "ripple"},
                                       EnumWord<RippleStyle>{RippleStyle::ring, "ring"},
                                       EnumWord<RippleStyle>{RippleStyle::dot, "dot"}};
};

struct ClickRipples {
  std::optional<bool> enabled;
  std::optional<RippleStyle> style;
  std::optional<RGBA> color;

  friend bool operator==(const ClickRipples&, const ClickRipples&) = default;
};

struct ResolvedPointer {
  std::vector<TimeRange> hidden_ranges;  // in the clip's media time
  double scale = 1.5;
  RGBA ripple_color;
  bool smoothing = true;
  bool hides_when_idle = true;
  bool hidden = false;
  bool ripples_on = true;
  RippleStyle ripple_style = RippleStyle::ripple;

  // Whether the pointer is hidden at a media time: always when hidden, else inside a hidden range (its
  // start included, its end not).
  bool hides(Time media_time) const;

  friend bool operator==(const ResolvedPointer&, const ResolvedPointer&) = default;
};

// How the pointer is drawn. Every field is optional; a clip's style is layered over the project's.
struct PointerStyle {
  std::optional<double> scale;        // against the recorded size, 1 to 4; 1.5 when absent
  std::optional<bool> smoothing;      // spring smoothing; on when absent
  std::optional<bool> hidesWhenIdle;  // fade out after 2.5 s without a move; on when absent
  std::optional<bool> hidden;         // no pointer at all (ripples follow their own settings)
  std::optional<ClickRipples> ripples;
  std::optional<std::vector<TimeRange>> hiddenRanges;  // on a clip only, in its media time

  // The ripple colour when a style does not set one: #E34611.
  static RGBA default_ripple_color() { return RGBA{227 / 255.0, 70 / 255.0, 17 / 255.0, 1}; }

  bool is_empty() const;

  // The first problem, or none: the scale, then the ripple colour's channels, then a hidden range
  // without a positive length.
  std::optional<std::string> problem() const;

  // This (a clip's) style over `base` (the project's): each setting this style's where set, else the
  // base's; the ripple settings field by field; hidden ranges only this style's own.
  PointerStyle over(const std::optional<PointerStyle>& base) const;

  // Every default filled in.
  ResolvedPointer resolved() const;

  friend bool operator==(const PointerStyle&, const PointerStyle&) = default;
};

// As JSON: "cursor" required; "artwork" and "segment" optional, written when present; "offset" (seconds)
// and "baked" defaulted and always written.
template <>
struct JsonCodec<PointerSource> {
  static Result<PointerSource, DecodeError> read(const Json& j);
  static Json write(const PointerSource& s);
};

// As JSON: each key optional (missing or null leaves the field absent) and written only when set.
template <>
struct JsonCodec<ClickRipples> {
  static Result<ClickRipples, DecodeError> read(const Json& j);
  static Json write(const ClickRipples& r);
};
template <>
struct JsonCodec<PointerStyle> {
  static Result<PointerStyle, DecodeError> read(const Json& j);
  static Json write(const PointerStyle& s);
};

}  // namespace corvelin
