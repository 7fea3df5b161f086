#pragma once
// Path commands in pixel space (origin at the top-left corner, y growing downwards) rasterised into an 8-bit
// anti-aliased coverage mask with the non-zero rule. The canvas's path filling and the section card's wipe
// masks share it.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace corvelin::text {

struct PathPoint {
  float x = 0;
  float y = 0;
  friend bool operator==(const PathPoint&, const PathPoint&) = default;
};

struct PathCommand {
  enum class Kind : std::uint8_t { move, line, quad, cubic, close };

  Kind kind = Kind::move;
  // Control points first, the end point last: one for move and line, two for quad, three for cubic.
  std::array<PathPoint, 3> points{};

  static PathCommand move_to(PathPoint p) { return {Kind::move, {p}}; }
  static PathCommand line_to(PathPoint p) { return {Kind::line, {p}}; }
  static PathCommand quad_to(PathPoint control, PathPoint end) { return {Kind::quad, {control, end}}; }
  static PathCommand cubic_to(PathPoint c1, PathPoint c2, PathPoint end) { return {Kind::cubic, {c1, c2, end}}; }
  static PathCommand close() { return {Kind::close, {}}; }

  friend bool operator==(const PathCommand&, const PathCommand&) = default;
};

// width × height coverage bytes, rows from the top. A subpath left open is closed by a straight line; a
// coordinate that is not finite counts as 0 and every coordinate is clamped to ±32,768 pixels.
std::vector<std::uint8_t> rasterise_path(std::span<const PathCommand> commands, std::uint32_t width,
                                         std::uint32_t height);

// The same coverage over only the part of the frame the path can reach: `width` × `height` bytes whose first is
// the frame's pixel (`left`, `top`), rows from the top; every byte of the frame outside it is 0. Empty (all
// zero) when the path reaches no pixel of the frame.
struct PathCoverage {
  std::uint32_t left = 0;
  std::uint32_t top = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> bytes;
};
PathCoverage rasterise_path_within(std::span<const PathCommand> commands, std::uint32_t width, std::uint32_t height);

}  // namespace corvelin::text
