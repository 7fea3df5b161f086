#pragma once
// The pointer as a screen take records it, in two line files of the recording folder: "cursor.jsonl",
// one event a line, and "cursor-artwork.jsonl", one line for each pointer picture first seen (the
// picture itself goes to a PNG file under "cursor-artwork"). Each line is one compact JSON object with
// "/" written as "\/", ended by a line feed.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/enum_words.h"

namespace corvelin::format {

enum class RecordingCursorEventKind { move, down, up };
enum class RecordingCursorButton { left, right, other };

struct RecordingCursorEvent {
  std::int64_t segment_index = 0;  // "seg": the segment's "index"
  double t = 0;                    // seconds from the segment's start, never negative
  RecordingCursorEventKind kind = RecordingCursorEventKind::move;
  std::optional<RecordingCursorButton> button;  // none for a move
  double x = 0;                                 // 0 at the display's left edge, 1 at its right edge
  double y = 0;                                 // 0 at the top edge, 1 at the bottom edge
  std::optional<bool> off_display;              // present (and true) only when the pointer left the captured display

  // A time that is negative or NaN is stored as 0.
  static RecordingCursorEvent create(std::int64_t segment_index, RecordingCursorEventKind kind,
                                     std::optional<RecordingCursorButton> button, bool off_display, double t, double x,
                                     double y);

  std::string encode_line() const;

  friend bool operator==(const RecordingCursorEvent&, const RecordingCursorEvent&) = default;
};

// One pointer picture: where it first appeared, its file and its geometry as the capture reported it.
struct RecordingCursorArtworkEntry {
  std::int64_t segment_index = 0;  // "seg"
  double t = 0;
  std::string file;  // from RecordingCursorArtworkLayout::relative_path
  double hot_x = 0;  // "hx", "hy": the hot spot
  double hot_y = 0;
  double width = 0;  // "w", "h"
  double height = 0;
  double scale = 0;  // pixels per point

  std::string encode_line() const;

  friend bool operator==(const RecordingCursorArtworkEntry&, const RecordingCursorArtworkEntry&) = default;
};

struct RecordingCursorArtworkLayout {
  // "cursor-artwork/0007.png": the number zero-padded to at least four digits. Takes number their
  // pictures from 1.
  static std::string relative_path(std::int64_t n);
};

struct RecordingCursorMath {
  // The captured display in a space whose y grows upwards; a negative width or height spans to the left
  // of or below the origin.
  struct DisplayRect {
    double origin_x = 0;
    double origin_y = 0;
    double width = 0;
    double height = 0;
  };
  struct Normalized {
    double x = 0;  // 0 at the left edge, 1 at the right edge
    double y = 0;  // 0 at the top edge, 1 at the bottom edge
    bool outside = false;
    friend bool operator==(const Normalized&, const Normalized&) = default;
  };

  // The point as fractions of the display, clamped to 0 to 1, and whether it lay outside before
  // clamping. A display with a zero or NaN width or height gives (0, 0, outside).
  static Normalized normalize(const DisplayRect& display, double point_x, double point_y);
};

}  // namespace corvelin::format

namespace corvelin {

template <>
struct EnumWords<format::RecordingCursorEventKind> {
  using E = format::RecordingCursorEventKind;
  static constexpr std::string_view type_name = "RecordingCursorEventKind";
  static constexpr std::array words = {
      EnumWord<E>{E::move, "move"},
      EnumWord<E>{E::down, "down"},
      EnumWord<E>{E::up, "up"},
  };
};

template <>
struct EnumWords<format::RecordingCursorButton> {
  using E = format::RecordingCursorButton;
  static constexpr std::string_view type_name = "RecordingCursorButton";
  static constexpr std::array words = {
      EnumWord<E>{E::left, "left"},
      EnumWord<E>{E::right, "right"},
      EnumWord<E>{E::other, "other"},
  };
};

// "seg", "t", "kind", "x", "y" always; "button" and "offDisplay" only when present.
template <>
struct JsonCodec<format::RecordingCursorEvent> {
  static Json write(const format::RecordingCursorEvent& e);
};

// All eight keys: "seg", "t", "file", "hx", "hy", "w", "h", "scale".
template <>
struct JsonCodec<format::RecordingCursorArtworkEntry> {
  static Json write(const format::RecordingCursorArtworkEntry& e);
};

}  // namespace corvelin
