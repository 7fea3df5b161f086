#pragma once
// The two line files a screen take writes beside its recording, read for drawing and planning: the pointer's
// events (moves, presses, releases) and its pictures. Lines that can't be used are skipped, so a log cut off
// mid-line or damaged still gives every good line; nothing here fails.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "format/recording/recording_cursor.h"
#include "media/image/image.h"

namespace corvelin {

class Obj;

using PointerEventKind = format::RecordingCursorEventKind;

struct PointerEvent {
  std::int64_t segment = 0;  // the recording segment ("seg")
  double time = 0;           // seconds on the recording's clock, never negative
  double x = 0;              // fractions of the recorded picture, 0 at the left and top; not clamped
  double y = 0;
  PointerEventKind kind = PointerEventKind::move;

  friend bool operator==(const PointerEvent&, const PointerEvent&) = default;
};

struct PointerArtwork {
  image::Image image;  // unpremultiplied linear light, its extent from (0, 0) at the picture's pixel size
  std::int64_t segment = 0;
  double time = 0;       // shown from this time on, never negative
  double hotspot_x = 0;  // points from the picture's left and top edges
  double hotspot_y = 0;
  double scale = 1;  // picture pixels per point, above 0
};

// The key's value when it is present and a number, else none.
std::optional<double> number(const Obj& object, std::string_view key);

namespace pointer_log_reader {

// The lines of a log that hold anything: split at line feeds, each without its leading spaces, tabs and
// carriage returns (the rest is left to the JSON parser).
std::vector<std::string_view> lines(std::string_view bytes);

// The usable events, by segment, then time; equal ones in file order.
std::vector<PointerEvent> events(std::string_view bytes);

// The usable artworks, ordered like events; relative picture names are taken below `folder`.
std::vector<PointerArtwork> artworks(std::string_view bytes, const std::filesystem::path& folder);

}  // namespace pointer_log_reader

}  // namespace corvelin
