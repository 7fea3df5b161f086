#pragma once
// A source picture's uploaded textures, kept in the source's cell so that later frames do not upload it
// again. A frame works on its own copy (or a new one) and adds the full-size texture and halved levels it
// makes; once the frame has run, publish_leaves merges that copy back into the cell. Textures made under
// an older generation or another context are never reused.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "media/image/kernels/vec4.h"
#include "media/image/texture_pool.h"

namespace corvelin::image {

struct TextureCell;

// A two-plane 4:2:0 source as uploaded: luma (r8, full size), interleaved CbCr (rg8, half size rounded up)
// and the conversion values (kr, kb, 1 for full range else 0, height in texels).
struct SourcePlanes {
  Tex luma;
  Tex chroma;
  Vec4 conversion{};
};

// The conversion values for a picture `height` texels high by its matrix tag and range.
Vec4 plane_conversion(std::uint8_t matrix, bool full_range, std::uint32_t height);

struct LeafTextures {
  using Level = std::pair<std::uint32_t, std::uint32_t>;  // halvings along x, along y

  LeafTextures(std::optional<SourcePlanes> planes, std::uint64_t generation, std::uint64_t number,
               std::optional<Tex> base)
      : planes(std::move(planes)), generation(generation), number(number), base_(std::move(base)) {}
  LeafTextures(const LeafTextures&) = delete;
  LeafTextures& operator=(const LeafTextures&) = delete;

  // A frame's own copy: the same planes, generation, number and base, and a copy of the levels.
  std::shared_ptr<LeafTextures> copy() const;

  std::optional<Tex> base() const;
  void set_base(Tex tex);
  // Forgets a base that no pass drew after all (its readers read the planes in place).
  void clear_base();
  std::optional<Tex> level(const Level& level) const;
  void set_level(const Level& level, Tex tex);
  std::size_t level_count() const;

  const std::optional<SourcePlanes> planes;
  const std::uint64_t generation;
  const std::uint64_t number;

 private:
  friend void publish_leaves(std::vector<std::pair<std::shared_ptr<TextureCell>, std::shared_ptr<LeafTextures>>>);

  mutable std::mutex base_mutex_;
  std::optional<Tex> base_;  // guarded by base_mutex_
  mutable std::mutex levels_mutex_;
  std::map<Level, Tex> levels_;  // guarded by levels_mutex_
};

using LeafEntry = std::pair<std::shared_ptr<TextureCell>, std::shared_ptr<LeafTextures>>;

// Puts each frame copy into its source's cell, in order: an empty cell, or one holding textures of another
// context or an older generation, takes the copy; one of the same generation keeps its base texture when it
// has one and gains the levels it lacks; one of a newer generation stays as it is.
void publish_leaves(std::vector<LeafEntry> leaves);

}  // namespace corvelin::image
