#pragma once
// Recycling intermediate textures between frames. A pooled texture carries a return address; when the last
// Tex holding it lets go, the texture goes to the recycler rather than away. The next frame to take the
// pool moves the recycler's textures into the pool, keyed by size, format and kind, and takes its textures
// from there. Textures therefore come back only between frames.

#include <compare>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "media/image/backend/backend.h"

namespace corvelin::image {

struct TexKey {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  TextureFormat format = TextureFormat::rgba16f;
  std::uint8_t kind = 0;  // keeps apart textures of one size and format made for different uses

  friend auto operator<=>(const TexKey&, const TexKey&) = default;
};

// width × height × the format's pool texel size.
std::uint64_t pool_bytes(const TexKey& key);

// The pool's cap: a frame that finds more than this many bytes in the pool empties it.
inline constexpr std::uint64_t kPoolCapBytes = 1ull << 30;

// Textures given back since the last frame began.
class Recycler {
 public:
  void give_back(const TexKey& key, std::shared_ptr<Texture> texture);
  std::vector<std::pair<TexKey, std::shared_ptr<Texture>>> take_all();
  std::pair<std::uint64_t, std::uint64_t> held() const;  // (textures, bytes)

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<TexKey, std::shared_ptr<Texture>>> items_;
};

// Textures available to the next frame; the last given back is the first taken.
struct Pool {
  std::map<TexKey, std::vector<std::shared_ptr<Texture>>> textures;
  std::uint64_t bytes = 0;

  std::shared_ptr<Texture> take(const TexKey& key);
  void put(const TexKey& key, std::shared_ptr<Texture> texture);
  void clear();
  std::uint64_t count() const;
};

// A texture placed in the engine's space: the corner of texel (0, 0) and the units per texel (1 at full
// resolution, 2^k for a level halved k times). Copies share the texture; a copy with another placement
// (`placed`) stands for the same texels elsewhere.
class Tex {
 public:
  Tex() = default;
  // A texture that goes back to the recycler under `key` when the last Tex sharing it is dropped.
  static Tex pooled(std::shared_ptr<Texture> texture, const TexKey& key, std::shared_ptr<Recycler> recycler);
  // A texture with no return address (an output texture), released with its last Tex.
  static Tex owned(std::shared_ptr<Texture> texture);

  Tex placed(double origin_x, double origin_y, double units_x, double units_y) const;

  const std::shared_ptr<Texture>& texture() const;
  std::uint32_t width() const;
  std::uint32_t height() const;
  double origin_x = 0;
  double origin_y = 0;
  double units_x = 1;
  double units_y = 1;

 private:
  struct Holder;
  std::shared_ptr<Holder> holder_;
};

}  // namespace corvelin::image
