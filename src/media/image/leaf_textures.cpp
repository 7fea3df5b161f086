/*
 * Makes a source picture's pixels into textures that a frame's passes can sample, and carries them
 * from frame to frame through the source's TextureCell. Frame::leaf_textures first asks cached for
 * textures this frame already holds or may copy from the cell; failing that, it checks the buffer
 * sizes with pixels_fill and uploads. Packed pictures get their base texture there, two-plane
 * video when Frame::leaf asks for it. publish_leaves merges frame copies into the cells, taking
 * the cell's mutex before those inside LeafTextures.
 */
#include "media/image/leaf_textures.h"

#include <cstdio>

#include <fmt/format.h>

#include "core/program_stop.h"
#include "media/image/frame.h"

namespace corvelin::image {
namespace {

// (kr, kb) by the matrix tag; a tag not given means BT.709 for video range and BT.601 for full range, and
// a tag of no known matrix reads as BT.709.
std::pair<float, float> ycbcr_coefficients(std::uint8_t matrix, bool full_range) {
  constexpr std::pair<float, float> bt709{0.2126f, 0.0722f};
  constexpr std::pair<float, float> bt601{0.299f, 0.114f};
  switch (matrix) {
    case 1: return bt601;
    case 2: return {0.2627f, 0.0593f};
    case kUnknownColourTag: return full_range ? bt601 : bt709;
    default: return bt709;
  }
}

// Whether `size` bytes hold `rows` rows of `row` bytes every `stride` bytes.
bool holds_rows(std::size_t size, std::uint64_t row, std::size_t stride, std::uint32_t rows) {
  // With no rows, the unsigned rows - 1 below would wrap to 4294967295.
  if (rows == 0) return true;
  // The last row needs its own bytes but no padding: 3 rows of 200 bytes at stride 256 need 256 ×
  // 2 + 200 = 712. The 128-bit product keeps a huge stride from wrapping to a small size that
  // would pass.
  return stride >= row && size >= static_cast<unsigned __int128>(stride) * (rows - 1) + row;
}

// A view, not a copy: the vector must outlive the span and keep its size meanwhile.
template <class T>
std::span<const std::uint8_t> bytes_of(const std::vector<T>& values) {
  return {reinterpret_cast<const std::uint8_t*>(values.data()), values.size() * sizeof(T)};
}

// 5 gives 5 - 2 = 3; unlike (side + 1) / 2, this cannot wrap at the largest side.
std::uint32_t half_up(std::uint32_t side) { return side - side / 2; }

}  // namespace

Vec4 plane_conversion(std::uint8_t matrix, bool full_range, std::uint32_t height) {
  const auto [kr, kb] = ycbcr_coefficients(matrix, full_range);
  return {kr, kb, full_range ? 1.0f : 0.0f, static_cast<float>(height)};
}

// Float sources are counted in values and the others in bytes, so one row length of 4w serves
// both: a 2 × 2 picture needs 16 of either.
bool pixels_fill(const SourcePixels& pixels, std::uint32_t w, std::uint32_t h) {
  const std::uint64_t rgba_row = 4ull * w;  // values or bytes
  const auto rows_fill = [&](std::size_t size) { return holds_rows(size, rgba_row, rgba_row, h); };
  if (const auto* p = std::get_if<SourcePixels::Rgba8>(&pixels.kind)) return rows_fill(p->bytes.size());
  if (const auto* p = std::get_if<SourcePixels::RgbaF32>(&pixels.kind)) return rows_fill(p->values.size());
  if (const auto* p = std::get_if<SourcePixels::RgbaF16>(&pixels.kind)) return rows_fill(p->values.size());
  const auto* decoded = std::get_if<SourcePixels::Decoded>(&pixels.kind);
  // A placeholder has no buffer to measure; leaf_textures makes zeros of the right size for it.
  if (decoded == nullptr) return true;
  const DecodedFrame& frame = decoded->frame;
  // The index test comes first, so a frame with too few planes yields false. leaf_textures indexes
  // the planes without a test of its own and depends on this answer.
  const auto plane_fills = [&](std::size_t i, std::uint64_t row, std::uint32_t rows) {
    return i < frame.planes.size() && holds_rows(frame.planes[i].data.size(), row, frame.planes[i].bytes_per_row, rows);
  };
  switch (frame.layout) {
    case PixelLayout::video_range_420:
    // A 5 × 3 picture needs 3 luma rows of 5 bytes and 2 chroma rows of 6, a CbCr pair for each of
    // 3 columns.
    case PixelLayout::full_range_420: return plane_fills(0, w, h) && plane_fills(1, 2ull * half_up(w), half_up(h));
    case PixelLayout::bgra: return plane_fills(0, rgba_row, h);
  }
  // Reached by a layout value outside the cases above, which then counts as unfilled.
  return false;
}

std::shared_ptr<LeafTextures> LeafTextures::copy() const {
  // base() releases its mutex before the levels are locked, so the two are read in separate steps.
  // cached holds the cell's mutex around this call, which keeps publish_leaves from merging in
  // between.
  auto c = std::make_shared<LeafTextures>(planes, generation, number, base());
  const std::lock_guard lock(levels_mutex_);
  c->levels_ = levels_;
  return c;
}

std::optional<Tex> LeafTextures::base() const {
  const std::lock_guard lock(base_mutex_);
  return base_;
}

void LeafTextures::set_base(Tex tex) {
  const std::lock_guard lock(base_mutex_);
  base_ = std::move(tex);
}

void LeafTextures::clear_base() {
  const std::lock_guard lock(base_mutex_);
  base_.reset();
}

std::optional<Tex> LeafTextures::level(const Level& level) const {
  const std::lock_guard lock(levels_mutex_);
  // A lookup with find, as operator[] would insert an empty level on a miss.
  const auto it = levels_.find(level);
  if (it == levels_.end()) return std::nullopt;
  return it->second;
}

void LeafTextures::set_level(const Level& level, Tex tex) {
  const std::lock_guard lock(levels_mutex_);
  levels_[level] = std::move(tex);
}

std::size_t LeafTextures::level_count() const {
  const std::lock_guard lock(levels_mutex_);
  return levels_.size();
}

void publish_leaves(std::vector<LeafEntry> leaves) {
  for (auto& [cell, made] : leaves) {
    if (cell == nullptr || made == nullptr) continue;
    const std::lock_guard lock(cell->mutex);
    std::shared_ptr<LeafTextures>& held = cell->textures;
    // The number is compared before the generation, as generations are ordered within one context
    // only: number 2, generation 3 replaces number 1, generation 5.
    if (held == nullptr || held->number != made->number || held->generation < made->generation) {
      held = made;
      continue;
    }
    // An entry already in its cell must stop here: going on would lock the same non-recursive
    // mutexes twice.
    if (held->generation > made->generation || held == made) continue;
    {
      const std::lock_guard base_lock(held->base_mutex_);
      if (!held->base_) held->base_ = made->base();
    }
    const std::lock_guard levels_lock(held->levels_mutex_);
    const std::lock_guard made_levels_lock(made->levels_mutex_);
    // insert skips keys already present: if the cell holds (1, 0) and the copy has (1, 0) and (1,
    // 1), only (1, 1) is added.
    held->levels_.insert(made->levels_.begin(), made->levels_.end());
  }
}

std::shared_ptr<LeafTextures> Frame::cached(const std::shared_ptr<TextureCell>& cell) {
  if (cell == nullptr) return nullptr;
  // Nodes that share a cell get the same object within a frame, so a base or level made for one is
  // found by the next.
  for (const auto& [c, textures] : leaves_) {
    if (c == cell) return textures;
  }
  // A dry run still finds its own entries above, but takes nothing from the cell, so it goes
  // through the upload path as a first frame would.
  if (dry_run_) return nullptr;
  const std::lock_guard lock(cell->mutex);
  const std::shared_ptr<LeafTextures>& held = cell->textures;
  if (held == nullptr || held->generation != context_.generation() || held->number != context_.number()) return nullptr;
  std::shared_ptr<LeafTextures> copy = held->copy();
  leaves_.emplace_back(cell, copy);
  return copy;
}

std::shared_ptr<LeafTextures> Frame::leaf_textures(const Node::Source& source) {
  if (auto textures = cached(source.textures)) return textures;
  const std::uint32_t w = source.width;
  const std::uint32_t h = source.height;
  std::optional<SourcePlanes> planes;
  std::optional<Tex> base;

  // A picture uploaded as it is and drawn y-up into a half-float base texture.
  const auto rgba = [&](TextureFormat format, std::span<const std::uint8_t> data, std::size_t bytes_per_row) {
    const Tex uploaded = upload(w, h, format, data, bytes_per_row);
    // LeafTextures records the base drawn from this upload but not the upload itself, so the frame
    // holds on to it here.
    keep_.push_back(uploaded);
    base = texture(w, h, 0, 0, 1, 1);
    append(PassProgram::rgba, *base, TextureFormat::rgba16f).aux0 = uploaded;
  };
  // The node's own planes are read where they lie when the backend can; made-up ones are uploaded.
  const auto two_planes = [&](std::span<const std::uint8_t> luma, std::size_t luma_row,
                              std::span<const std::uint8_t> chroma, std::size_t chroma_row, const Vec4& values,
                              bool of_the_node) {
    const auto plane = [&](std::uint32_t pw, std::uint32_t ph, TextureFormat format, std::span<const std::uint8_t> data,
                           std::size_t row) {
      // Made-up planes are temporaries that die when the call to two_planes ends, so they must not
      // be read in place.
      return of_the_node ? source_texture(pw, ph, format, data, row) : upload(pw, ph, format, data, row);
    };
    planes = SourcePlanes{plane(w, h, TextureFormat::r8, luma, luma_row),
                          plane(half_up(w), half_up(h), TextureFormat::rg8, chroma, chroma_row), values};
  };
  // Zero bytes for a picture that is not there; nothing in a dry run, which copies nothing.
  const auto zeros = [&](std::uint64_t row, std::uint32_t rows) {
    return std::vector<std::uint8_t>(dry_run_ ? 0 : static_cast<std::size_t>(row * rows));
  };
  const auto transparent = [&] { rgba(TextureFormat::rgba8, zeros(4ull * w, h), 4ull * w); };

  const std::uint64_t rgba_row = 4ull * w;
  // Checked in a dry run too, so that it takes the same branch as the real frame; just the message
  // is left out.
  const bool filled = pixels_fill(source.pixels, w, h);
  if (!filled && !dry_run_) {
    // Pixels from outside that do not fill the picture are never read past their end.
    const std::string line =
        fmt::format("ci: the pixels of a {}x{} source do not fill it; it draws as transparent\n", w, h);
    std::fputs(line.c_str(), stderr);
  }
  const auto* rgba8 = std::get_if<SourcePixels::Rgba8>(&source.pixels.kind);
  const auto* f32 = std::get_if<SourcePixels::RgbaF32>(&source.pixels.kind);
  const auto* f16 = std::get_if<SourcePixels::RgbaF16>(&source.pixels.kind);
  const auto* decoded = std::get_if<SourcePixels::Decoded>(&source.pixels.kind);
  const auto* placeholder = std::get_if<SourcePixels::Placeholder>(&source.pixels.kind);
  // This branch has to come first: those below hand over buffers and index planes on the strength
  // of the size check.
  if (!filled) {
    transparent();
  } else if (rgba8 != nullptr) {
    rgba(TextureFormat::rgba8, rgba8->bytes, rgba_row);
  } else if (f32 != nullptr) {
    // The row length in values becomes bytes here: a width of 2 is 8 values, 32 bytes as f32 and
    // 16 as half floats.
    rgba(TextureFormat::rgba32f, bytes_of(f32->values), rgba_row * sizeof(float));
  } else if (f16 != nullptr) {
    rgba(TextureFormat::rgba16f, bytes_of(f16->values), rgba_row * sizeof(std::uint16_t));
  } else if (decoded != nullptr) {
    const DecodedFrame& f = decoded->frame;
    if (f.layout == PixelLayout::bgra) {
      rgba(TextureFormat::bgra8, f.planes[0].data, f.planes[0].bytes_per_row);
    } else {
      const bool full = f.layout == PixelLayout::full_range_420;
      two_planes(f.planes[0].data, f.planes[0].bytes_per_row, f.planes[1].data, f.planes[1].bytes_per_row,
                 plane_conversion(f.matrix, full, h), true);
    }
  } else if (placeholder->format == static_cast<std::uint8_t>(PixelLayout::bgra)) {
    rgba(TextureFormat::bgra8, zeros(rgba_row, h), rgba_row);
  } else if (placeholder->format <= static_cast<std::uint8_t>(PixelLayout::full_range_420)) {
    // BT.709 video range, or BT.601 full range.
    const bool full = placeholder->format == static_cast<std::uint8_t>(PixelLayout::full_range_420);
    const std::uint64_t chroma_row = 2ull * half_up(w);
    two_planes(zeros(w, h), w, zeros(chroma_row, half_up(h)), chroma_row, plane_conversion(full ? 1 : 0, full, h),
               false);
  } else {
    transparent();
  }

  // Either planes or base is set by now, which leaf relies on. The generation and number stamped
  // here are what cached and publish_leaves compare later.
  auto textures =
      std::make_shared<LeafTextures>(std::move(planes), context_.generation(), context_.number(), std::move(base));
  // A source without a cell is not remembered, so each call for it uploads again.
  if (source.textures != nullptr) leaves_.emplace_back(source.textures, textures);
  return textures;
}

Tex Frame::leaf(const Node::Source& source) {
  const std::shared_ptr<LeafTextures> textures = leaf_textures(source);
  if (auto base = textures->base()) return *base;
  if (!textures->planes) stop_program("an NV12 source keeps its planes");
  const SourcePlanes& planes = *textures->planes;
  // The conversion pass is put off until a caller needs a full-size RGB texture; one that reads
  // the planes from leaf_textures does without it.
  const Tex base = texture(source.width, source.height, 0, 0, 1, 1);
  Pass& p = append(PassProgram::nv12, base, TextureFormat::rgba16f);
  p.params = {planes.conversion};
  p.aux0 = planes.luma;
  p.aux1 = planes.chroma;
  // Later calls for the same cell in this frame return this base instead of appending a second
  // conversion, and publish_leaves can pass it on.
  textures->set_base(base);
  return base;
}

}  // namespace corvelin::image
