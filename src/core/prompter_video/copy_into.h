#pragma once
// Copying a captured picture into a shared surface, plane by plane and row by row with each side's own stride,
// through level tables when the overlay's picture adjustment is set.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/prompter/overlay_settings.h"
#include "core/prompter_video/surface.h"

namespace corvelin::prompter_video {

// One plane of a picture as it lies in memory.
struct PlaneView {
  const std::uint8_t* base = nullptr;
  std::size_t stride = 0;    // bytes from one row to the next
  std::uint32_t width = 0;   // in elements: pixels, or chroma pairs
  std::uint32_t height = 0;  // rows
};

// A picture over memory someone else owns: BGRA with one plane, 420v or 420f with luma then chroma.
struct PixelView {
  std::uint32_t format = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<PlaneView> planes;
};

// The luma and chroma tables of a bi-planar source (clamped to the format's range), or the RGB table twice for
// a one-plane source.
struct LevelTables {
  std::array<std::uint8_t, 256> luma{};
  std::array<std::uint8_t, 256> chroma{};
};
LevelTables level_tables(const prompter::VideoFilter& filter, std::uint32_t source_format);

// Copies the source into the surface; none stands for a source whose pixels could not be had, an empty surface
// for one that cannot be written. False only then (or for a format other than BGRA, 420v and 420f); true once
// both were there, also when a plane was missing and left as it was. Rows are cut to the shorter of the two
// sides, so a source larger than the surface never writes past it.
bool copy_into(const std::optional<PixelView>& source, const Surface& surface,
               const std::optional<prompter::VideoFilter>& filter);

}  // namespace corvelin::prompter_video
