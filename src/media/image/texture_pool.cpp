/*
 * Keeps idle textures for reuse and ties each texture's return to the lifetime of the Tex copies
 * that share it. Those copies share one Holder, whose destructor hands the texture to the
 * Recycler; the caller then drains the Recycler with take_all and fills a Pool through put. The
 * Recycler locks around its list, while Pool has no lock, so its user must keep access exclusive.
 */
#include "media/image/texture_pool.h"

#include <algorithm>

namespace corvelin::image {

std::uint64_t pool_bytes(const TexKey& key) {
  // Widening the width first makes the whole product 64-bit: 65536 × 65536 texels would wrap to 0
  // in 32 bits.
  return std::uint64_t{key.width} * key.height * pool_texel_bytes(key.format);
}

void Recycler::give_back(const TexKey& key, std::shared_ptr<Texture> texture) {
  const std::lock_guard lock(mutex_);
  items_.emplace_back(key, std::move(texture));
}

std::vector<std::pair<TexKey, std::shared_ptr<Texture>>> Recycler::take_all() {
  const std::lock_guard lock(mutex_);
  // The swap happens under the lock, so a texture given back meanwhile lands in this batch or the
  // next.
  return std::exchange(items_, {});
}

std::pair<std::uint64_t, std::uint64_t> Recycler::held() const {
  const std::lock_guard lock(mutex_);
  std::uint64_t bytes = 0;
  for (const auto& [key, texture] : items_) bytes += pool_bytes(key);
  return {items_.size(), bytes};
}

std::shared_ptr<Texture> Pool::take(const TexKey& key) {
  const auto it = textures.find(key);
  // A list emptied by earlier takes stays in the map, so finding the key isn't enough.
  if (it == textures.end() || it->second.empty()) return nullptr;
  std::shared_ptr<Texture> texture = std::move(it->second.back());
  it->second.pop_back();
  bytes -= std::min(bytes, pool_bytes(key));
  return texture;
}

void Pool::put(const TexKey& key, std::shared_ptr<Texture> texture) {
  bytes += pool_bytes(key);
  textures[key].push_back(std::move(texture));
}

void Pool::clear() {
  textures.clear();
  bytes = 0;
}

std::uint64_t Pool::count() const {
  std::uint64_t n = 0;
  for (const auto& [key, list] : textures) n += list.size();
  return n;
}

struct Tex::Holder {
  Holder(std::shared_ptr<Texture> t, const TexKey& k, std::shared_ptr<Recycler> r)
      : texture(std::move(t)), key(k), recycler(std::move(r)) {}
  // A copied Holder would give the same texture back twice.
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;

  std::shared_ptr<Texture> texture;
  TexKey key;
  std::shared_ptr<Recycler> recycler;  // null: no return address

  ~Holder() {
    if (recycler != nullptr && texture != nullptr) recycler->give_back(key, std::move(texture));
  }
};

Tex Tex::pooled(std::shared_ptr<Texture> texture, const TexKey& key, std::shared_ptr<Recycler> recycler) {
  Tex t;
  t.holder_ = std::make_shared<Holder>(std::move(texture), key, std::move(recycler));
  return t;
}

Tex Tex::owned(std::shared_ptr<Texture> texture) {
  Tex t;
  t.holder_ = std::make_shared<Holder>(std::move(texture), TexKey{}, nullptr);
  return t;
}

Tex Tex::placed(double ox, double oy, double ux, double uy) const {
  Tex t = *this;
  t.origin_x = ox;
  t.origin_y = oy;
  t.units_x = ux;
  t.units_y = uy;
  return t;
}

const std::shared_ptr<Texture>& Tex::texture() const {
  // Gives an empty Tex a null pointer that outlives the call, since a reference is returned.
  static const std::shared_ptr<Texture> none;
  return holder_ != nullptr ? holder_->texture : none;
}

std::uint32_t Tex::width() const { return texture() != nullptr ? texture()->width() : 0; }
std::uint32_t Tex::height() const { return texture() != nullptr ? texture()->height() : 0; }

}  // namespace corvelin::image
