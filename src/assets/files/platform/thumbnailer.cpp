/*
 * Makes thumbnails for pictures, movies and fonts. A picture is decoded and averaged down in
 * memory, and a font is drawn as a specimen on a canvas; both then go through Thumbnailer::write.
 * A movie is probed first for its size and length, then the media layer writes a frame into a
 * scratch folder, and that file is renamed to the name Thumbnailer::name_for gives. Pictures and
 * movies share one fitting rule, while a font's canvas size is the caller's choice.
 */
#include "assets/files/platform/thumbnailer.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "assets/files/platform/fonts.h"
#include "assets/files/platform/media_probe.h"
#include "assets/files/thumbnailer.h"
#include "core/colour/rgba.h"
#include "core/files/project_folder.h"
#include "core/text/path_parts.h"
#include "media/analysis/thumbnails.h"
#include "media/io/stills/still_decoder.h"
#include "media/text/canvas.h"
#include "media/text/fonts/font.h"
#include "media/text/fonts/font_files.h"
#include "media/text/typeset.h"
#include "media/text/utf16_text.h"

namespace corvelin::thumbnailer::platform {
namespace {

namespace fs = std::filesystem;

std::string name_of(const fs::path& path) { return last_path_component(project_folder::path_string(path)); }

// The longer side brought down to `longest`, the shorter in proportion and at least 1.
std::pair<std::uint32_t, std::uint32_t> fitted(double width, double height, std::uint32_t longest) {
  // Capping the scale at 1 keeps small pictures at their own size. 1920 by 1080 with 512 gives 512
  // by 288, 300 by 200 stays as it is, and 5000 by 1 gives 512 by 1. The callers rule out zero
  // sizes first, since the longer side is a divisor.
  const double scale = std::min(1.0, longest / std::max(width, height));
  const auto side = [&](double v) {
    return static_cast<std::uint32_t>(std::clamp(std::round(v * scale), 1.0, static_cast<double>(longest)));
  };
  return {side(width), side(height)};
}

// One line centred on the canvas with its baseline `baseline` up from the bottom; a line wider than the canvas
// less 16 points a side is laid out again at the size that fits.
void draw_centred(text::Canvas& canvas, const text::FontData& data, const std::string& line, double size,
                  double baseline, const RGBA& colour) {
  const text::Utf16Text text = text::Utf16Text::create(line);
  const double room = static_cast<double>(canvas.width) - 32;
  for (int attempt = 0; attempt < 2; ++attempt) {
    const auto font = text::Font::from_data(data, std::nullopt, {}, size);
    // A font is made for one size, so each pass needs a new one. When none can be made, the line
    // is left out and the caller isn't told.
    if (!font) return;
    const text::Font* fonts[] = {&*font};
    const text::Typeset typeset = text::Typeset::create(text, fonts, {}, std::nullopt);
    const text::TypesetLine laid = typeset.line(0, text.len);
    // On a canvas 32 wide or less there is no room to fit into, and the line is drawn at the size
    // asked for.
    if (attempt == 0 && laid.width > room && room > 0) {
      size = size * room / laid.width;
      continue;
    }
    // One colour per UTF-16 unit, and at least one even for an empty line.
    const std::vector<RGBA> colours(std::max<std::size_t>(text.len, 1), colour);
    canvas.draw_line(laid, fonts, colours, std::nullopt, (static_cast<double>(canvas.width) - laid.width) / 2,
                     baseline);
    return;
  }
}

}  // namespace

// Averages a block of source pixels for each output pixel. The values are premultiplied, so
// transparent pixels add no colour to the mean and edges don't pick up fringes.
RasterImage shrunk(const av::stills::StillImage& still, std::uint32_t width, std::uint32_t height) {
  RasterImage out;
  out.width = width;
  out.height = height;
  out.has_alpha = still.has_alpha;
  out.pixels.resize(std::size_t{width} * height * 4);
  for (std::uint32_t y = 0; y < height; ++y) {
    // A block starts where the one before it ended, so when shrinking no source row is missed or
    // counted twice: 5 rows into 2 gives rows 0 to 1 and rows 2 to 4. The product is taken in 64
    // bits because it could overflow 32.
    const std::uint32_t y0 = static_cast<std::uint32_t>(std::uint64_t{y} * still.height / height);
    // Keeps at least one row in the block when the output is taller than the source, so the count
    // below is never 0.
    const std::uint32_t y1 = std::max(y0 + 1, static_cast<std::uint32_t>(std::uint64_t{y + 1} * still.height / height));
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint32_t x0 = static_cast<std::uint32_t>(std::uint64_t{x} * still.width / width);
      const std::uint32_t x1 = std::max(x0 + 1, static_cast<std::uint32_t>(std::uint64_t{x + 1} * still.width / width));
      double sums[4] = {0, 0, 0, 0};
      for (std::uint32_t sy = y0; sy < y1; ++sy)
        for (std::uint32_t sx = x0; sx < x1; ++sx)
          for (std::size_t k = 0; k < 4; ++k) sums[k] += still.pixels[(std::size_t{sy} * still.width + sx) * 4 + k];
      // Samples outside 0 to 1 are clamped after averaging, not one by one. A mean of 0.5 is 127.5
      // and rounds to 128.
      const double count = double(y1 - y0) * double(x1 - x0);
      for (std::size_t k = 0; k < 4; ++k)
        out.pixels[(std::size_t{y} * width + x) * 4 + k] =
            static_cast<std::uint8_t>(std::lround(std::clamp(sums[k] / count, 0.0, 1.0) * 255));
    }
  }
  return out;
}

Result<std::string, AssetError> image(const fs::path& source, const fs::path& folder) {
  const auto still = av::platform::decode_still(source);
  // A zero side is refused here because fitted divides by the longer one.
  if (!still || still->width == 0 || still->height == 0)
    return unexpected(AssetError::normalise(fmt::format("can't read {} for a thumbnail", name_of(source))));
  const auto [width, height] = fitted(still->width, still->height, kLongestSide);
  return Thumbnailer::write(shrunk(*still, width, height), folder);
}

Result<std::string, AssetError> video(const fs::path& source, const fs::path& folder, double position) {
  const auto probe = media_probe::platform::video(source);
  if (!probe) return unexpected(probe.error());
  if (!probe->has_video || probe->width <= 0 || probe->height <= 0)
    return unexpected(AssetError::normalise(fmt::format("no thumbnail for {}", name_of(source))));
  // Half way through a 10-second movie is 5 seconds. An unknown duration is 0, and that or a
  // product that isn't finite gives the start of the movie.
  const double at = probe->duration > 0 && std::isfinite(position * probe->duration) ? position * probe->duration : 0;
  const std::uint32_t width =
      fitted(static_cast<double>(probe->width), static_cast<double>(probe->height), kLongestSide).first;
  // The frame is taken within a tenth of a second of the time, written by the media layer into a scratch folder
  // beside the thumbnail and moved into place.
  const fs::path scratch = folder / fmt::format(".thumbnail-{}", ::getpid());
  std::error_code ignored;
  // Clears anything left under the same name by an earlier process with this id. It has to come
  // first, since create_directory returns false for a folder that already exists, and that counts
  // as a failure here.
  fs::remove_all(scratch, ignored);
  if (!fs::create_directory(scratch, ignored))
    return unexpected(AssetError::normalise(fmt::format("can't write {}", "thumbnail.jpg")));
  // The first callback always reports success and the second ignores its number, so neither stops
  // the run. A negative time is raised to 0.
  const auto strip = av::platform::thumbnails::filmstrip(
      source, width, scratch, [] { return Result<void, MediaError>{}; }, [](double) {}, 0.2,
      av::platform::thumbnails::SecondsRange{std::max(at, 0.0), 1e-6});
  // This error stands when the media layer succeeds but gives no files; the branches below replace
  // it in the other cases.
  Result<std::string, AssetError> result =
      unexpected(AssetError::normalise(fmt::format("no thumbnail for {}", name_of(source))));
  if (!strip) {
    result = unexpected(AssetError::normalise(strip.error().text()));
  } else if (!strip->files.empty()) {
    std::string name = Thumbnailer::name_for(false, folder);
    std::error_code moved;
    // The scratch folder lies inside `folder`, so this is a move within one directory tree and the
    // thumbnail appears under its final name already complete.
    fs::rename(scratch / strip->files.front(), folder / name, moved);
    if (moved)
      result = unexpected(AssetError::normalise(fmt::format("can't write {}", name)));
    else
      result = std::move(name);
  }
  // Once the scratch folder exists, success and failure both pass through here. An early return
  // added above would leave the folder behind.
  fs::remove_all(scratch, ignored);
  return result;
}

std::optional<RasterImage> font_specimen(const fs::path& source, std::uint32_t width, std::uint32_t height) {
  const std::vector<FontFace> faces = fonts::platform::faces(source);
  const text::FontData data = text::font_file(source);
  // Checked before the canvas is made, so a zero side gives no picture, just like a file without
  // faces or data.
  if (faces.empty() || !data || width == 0 || height == 0) return std::nullopt;
  text::Canvas canvas = text::Canvas::create(width, height);
  canvas.fill_rounded_rect(0, 0, width, height, RGBA{0.11, 0.11, 0.12, 1}, 0);
  const RGBA ink{0.85, 0.86, 0.88, 1};
  // A face without a family name is labelled with the file's name, less its extension.
  const std::string label = faces.front().family.empty() ? file_stem(name_of(source)) : faces.front().family;
  // Baselines count up from the bottom, so the large sample at 100 stands above the label at 32.
  // Both are fixed, so a canvas of another height shifts the space above them, not the lines.
  draw_centred(canvas, data, "Aa", 120, 100, ink);
  draw_centred(canvas, data, label, 28, 32, ink);
  text::Bitmap bitmap = canvas.make_image();
  RasterImage picture;
  // Only the pixel data is moved out; the bitmap's width and height are still good to read
  // afterwards.
  picture.pixels = std::move(bitmap.data);
  picture.width = bitmap.width;
  picture.height = bitmap.height;
  return picture;
}

Result<std::string, AssetError> font(const fs::path& source, const fs::path& folder, std::uint32_t width,
                                     std::uint32_t height) {
  const auto specimen = font_specimen(source, width, height);
  // Whatever kept the specimen from being made, a zero width or height included, is reported with
  // this one sentence.
  if (!specimen) return unexpected(AssetError::normalise(fmt::format("no fonts in {}", name_of(source))));
  return Thumbnailer::write(*specimen, folder);
}

}  // namespace corvelin::thumbnailer::platform
