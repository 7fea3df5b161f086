/*
 * Keeps shaped text from one frame to the next in two maps, so unchanged text is not shaped again.
 * find_or_shape looks in the current frame's map, then in the previous one's, and asks the text
 * system last; whatever it finds or makes ends in the current map. end_frame is meant to run once
 * a frame, as it retires what a whole frame did not use.
 */
#include "ui/text/line_cache.h"

#include <algorithm>
#include <bit>
#include <functional>

#include "ui/core/hash.h"
#include "ui/text/text_system.h"

namespace corvelin::ui {
namespace {

enum Mode : std::uint8_t { kOneLine, kWrapped, kWordsOnly };

LineCache::KeyView view_of(const LineCache::Key& key) { return {key.text, key.runs, key.size, key.width, key.mode}; }

}  // namespace

std::size_t LineCache::Hash::operator()(const KeyView& key) const {
  std::size_t h = std::hash<std::string_view>{}(key.text);
  const auto mix = [&h](std::size_t v) { h = hash_combine(h, v); };
  for (const FontRun& run : key.runs) {
    mix(run.length);
    mix(run.font.value);
  }
  mix(key.size);
  mix(key.width);
  mix(key.mode);
  return h;
}

// Goes through the view, so a stored key and a lookup by view hash alike, and a lookup need not
// copy the text.
std::size_t LineCache::Hash::operator()(const Key& key) const { return (*this)(view_of(key)); }

bool LineCache::Equal::operator()(const KeyView& a, const KeyView& b) const {
  return a.size == b.size && a.width == b.width && a.mode == b.mode && a.text == b.text &&
         std::equal(a.runs.begin(), a.runs.end(), b.runs.begin(), b.runs.end());
}
bool LineCache::Equal::operator()(const Key& a, const KeyView& b) const { return (*this)(view_of(a), b); }
bool LineCache::Equal::operator()(const KeyView& a, const Key& b) const { return (*this)(a, view_of(b)); }
bool LineCache::Equal::operator()(const Key& a, const Key& b) const { return (*this)(view_of(a), view_of(b)); }

LineCache& LineCache::shared() {
  // Never destroyed, like the text system whose lines it keeps.
  static LineCache* const cache = new LineCache(TextSystem::shared());
  return *cache;
}

ShapedLines LineCache::find_or_shape(const KeyView& key) {
  if (const auto found = current_.find(key); found != current_.end()) return found->second;
  if (const auto found = previous_.find(key); found != previous_.end()) {
    // Moving the map node carries its key and lines over without copying them; the insert cannot
    // clash, as current_ was searched first.
    auto node = previous_.extract(found);
    ShapedLines lines = node.mapped();
    current_.insert(std::move(node));
    return lines;
  }
  const float size = std::bit_cast<float>(key.size);
  std::vector<ShapedLine> shaped;
  if (key.mode == kOneLine) {
    shaped.push_back(system_.layout_line(key.text, size, key.runs));
  } else {
    shaped = system_.wrap_lines(key.text, size, key.runs, std::bit_cast<float>(key.width), key.mode == kWordsOnly);
  }
  auto lines = std::make_shared<const std::vector<ShapedLine>>(std::move(shaped));
  // The view refers to the caller's memory, so the stored key takes its own copies.
  current_.emplace(
      Key{std::string(key.text), std::vector<FontRun>(key.runs.begin(), key.runs.end()), key.size, key.width, key.mode},
      lines);
  return lines;
}

ShapedLine LineCache::line(std::string_view text, float font_size, std::span<const FontRun> runs) {
  // The mode is part of the key, so this width of 0 cannot meet a wrapped entry of width 0.
  return find_or_shape(KeyView{text, runs, std::bit_cast<std::uint32_t>(font_size), 0, kOneLine})->front();
}

ShapedLines LineCache::wrapped(std::string_view text, float font_size, std::span<const FontRun> runs, float width,
                               bool words_only) {
  return find_or_shape(KeyView{text, runs, std::bit_cast<std::uint32_t>(font_size), std::bit_cast<std::uint32_t>(width),
                               words_only ? kWordsOnly : kWrapped});
}

void LineCache::end_frame() {
  // Entries not asked for since the last call are still in previous_ and go here; the swap then
  // leaves current_ empty.
  previous_.clear();
  std::swap(previous_, current_);
}

void LineCache::clear() {
  previous_.clear();
  current_.clear();
}

}  // namespace corvelin::ui
