#pragma once
// Titles, captions and labels as pictures: one process-wide renderer that picks the faces, breaks the text into
// lines, sizes a box around it and draws box, outline, shadow, first line, highlight and typewriter reveal,
// keeping a small cache of finished drawings and a larger one of measured sizes so that a title seen on every
// frame is drawn once.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/limited_cache.h"
#include "media/image/image.h"
#include "media/text/canvas.h"
#include "media/text/fonts/font.h"
#include "media/text/resolved_text.h"

namespace corvelin::text {

// Colours are lists of four straight values (red, green, blue, alpha, 0..1); a list of any other length is
// opaque black. Sizes are in pixels; proportional settings are multiples of `size`.
struct TextRendererRequest {
  std::string text;  // U+000A separates lines
  std::string font;  // family, PostScript or full name; "" is the system face
  double size = 0;
  double weight = 400;  // 100 to 900
  std::vector<double> color;
  std::optional<std::vector<double>> stroke_color;
  double stroke_width = 0;                              // the outline is drawn above 0 when `stroke_color` is present
  std::optional<std::vector<double>> background_color;  // a rounded box behind the text
  std::string alignment;  // "left"/"leading", "right"/"trailing" in any letter case; anything else centres
  bool shadow = false;
  double line_spacing = 0;  // extra space between lines
  double max_width = 0;     // the wrapping width, never narrower than `size`
  std::optional<Utf16Range> highlight;
  std::vector<double> highlight_color;
  std::optional<std::size_t> visible_length;  // UTF-16 units drawn; the rest is laid out but transparent
  double first_line_scale = 1;                // applies only when a line feed ends the first line
  std::optional<std::vector<double>> first_line_color;
  std::optional<double> line_height;               // every line this many times `size` high, whatever the fonts say
  std::optional<std::vector<double>> box_padding;  // the first value horizontal, the last vertical
  std::optional<double> max_box_width;             // a wider box is drawn this wide, centred; the text keeps its lines
  std::optional<std::vector<double>> subpixel_offset;  // exactly two values shift the drawing

  bool operator==(const TextRendererRequest&) const = default;
};

struct TextImage {
  image::Image image;
  double text_height = 0;  // the block of lines, without padding and margin
};

// What `lay_out` gives: the drawing's size and, when asked to draw, its pixels.
struct TextLayout {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  double text_height = 0;
  std::optional<Bitmap> bitmap;
};

class TextRenderer {
 public:
  static constexpr std::size_t kDrawings = 96;
  // The pixels of the drawings kept at most: a caption drawn again for every word it highlights is a new
  // drawing each time.
  static constexpr std::uint64_t kDrawingBytes = std::uint64_t{192} << 20;
  static constexpr std::size_t kSizes = 4096;

  // The process's renderer, created empty on first use.
  static TextRenderer& shared();

  explicit TextRenderer(std::uint64_t most_bytes = kDrawingBytes)
      : images_(kDrawings, most_bytes, [](const TextImage& drawn) { return drawing_bytes(drawn.image); }) {}

  // The drawn text, from the cache or drawn now. Nothing for a request that draws nothing.
  std::optional<TextImage> image(const TextRendererRequest& request);
  // The cached drawing when there is one, else a transparent picture of the drawing's size and text height,
  // measured once for every highlight, reveal and offset of the same request.
  std::optional<TextImage> stand_in(const TextRendererRequest& request);
  // Empties both caches (the project's fonts changed).
  void forget_drawings();
  // The bytes of the drawings kept.
  std::uint64_t drawings_held() const;

  // Measures the request and, with `draw`, draws it. Nothing for empty text, a size not above 0, any
  // non-finite size, scale, stroke width, spacing, line height or padding, no face at all, a drawing larger
  // than 16,383 pixels on a side or one that cannot be allocated.
  static std::optional<TextLayout> lay_out(const TextRendererRequest& request, bool draw);

  // Every field by name and value: two requests have one key exactly when they are equal.
  static std::string key(const TextRendererRequest& request);

 private:
  struct Size {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    double text_height = 0;
  };

  std::optional<TextImage> cached(const std::string& key);

  // Lock order: drawings, then sizes (only `forget_drawings` holds both).
  mutable std::mutex drawings_mutex_;
  LimitedCache<TextImage> images_;  // a hit does not refresh an entry
  std::mutex sizes_mutex_;
  std::unordered_map<std::string, std::optional<Size>> sizes_;
};

// The face for a family name at a size and weight: the system's monospaced face for the monospaced system
// names (else the built-in mono face), then the installed face of that name (not for system names), then the
// system face, the built-in sans face, and face 0 of the first registered font file that reads. Nothing only
// on a machine with none of those.
std::optional<Font> make_font(std::string_view name, double size, double weight);

// The empty name and, in any letter case, "system", "system-ui", "-apple-system", "sf pro", "sf pro text",
// "sf pro display" and "san francisco".
bool is_system_name(std::string_view name);

}  // namespace corvelin::text
