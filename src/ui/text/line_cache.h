#pragma once
// Shaped text kept from one frame to the next, so text that does not change is shaped once. Entries
// live in two generations, this frame's and the last one's: an entry asked for is kept for the next
// frame, one not asked for during a whole frame is dropped when the frame after it ends. Used on the
// thread that draws.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ui/text/font.h"
#include "ui/text/shaped_line.h"

namespace corvelin::ui {

class TextSystem;

using ShapedLines = std::shared_ptr<const std::vector<ShapedLine>>;

class LineCache {
 public:
  // The cache of the shared text system, which windows age once per frame.
  static LineCache& shared();

  explicit LineCache(TextSystem& system) : system_(system) {}

  TextSystem& system() const { return system_; }

  // TextSystem::layout_line, cached.
  ShapedLine line(std::string_view text, float font_size, std::span<const FontRun> runs);
  // TextSystem::wrap_lines, cached; never empty.
  ShapedLines wrapped(std::string_view text, float font_size, std::span<const FontRun> runs, float width,
                      bool words_only = false);

  // Ends a frame: what was not asked for during it and the frame before is dropped.
  void end_frame();
  // Drops every line: after the text system's fonts changed, the faces lines fell back to may be others.
  void clear();
  // Entries kept, in both generations.
  std::size_t size() const { return current_.size() + previous_.size(); }

  struct Key {
    std::string text;
    std::vector<FontRun> runs;
    std::uint32_t size = 0;   // the bits of the font size
    std::uint32_t width = 0;  // and of the width
    std::uint8_t mode = 0;    // one line, wrapped, wrapped between words only
  };
  struct KeyView {
    std::string_view text;
    std::span<const FontRun> runs;
    std::uint32_t size = 0;
    std::uint32_t width = 0;
    std::uint8_t mode = 0;
  };
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(const KeyView& key) const;
    std::size_t operator()(const Key& key) const;
  };
  struct Equal {
    using is_transparent = void;
    bool operator()(const KeyView& a, const KeyView& b) const;
    bool operator()(const Key& a, const KeyView& b) const;
    bool operator()(const KeyView& a, const Key& b) const;
    bool operator()(const Key& a, const Key& b) const;
  };

 private:
  using Map = std::unordered_map<Key, ShapedLines, Hash, Equal>;

  ShapedLines find_or_shape(const KeyView& key);

  TextSystem& system_;
  Map current_;
  Map previous_;
};

}  // namespace corvelin::ui
