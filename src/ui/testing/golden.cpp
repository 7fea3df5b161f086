/*
 * Compares a drawn picture with a stored PNG and leaves pictures behind when they disagree.
 * `check_golden` either writes the golden, when the environment asks for it, or loads it, checks
 * the size and counts the pixels that differ by more than the tolerance. A failed comparison saves
 * the drawn picture under `golden-failures` in the working directory, with a difference image if
 * the sizes match.
 */
#include "ui/testing/golden.h"

#include <QImage>
#include <QString>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include <fmt/format.h>

namespace corvelin::ui::testing {
namespace {

// The image borrows the bitmap's pixels without copying, so the bitmap must outlive it.
QImage as_image(const Bitmap& bitmap) {
  return QImage(reinterpret_cast<const uchar*>(bitmap.pixels.data()), bitmap.width, bitmap.height, bitmap.width * 4,
                QImage::Format_ARGB32_Premultiplied);
}

int difference(std::uint32_t a, std::uint32_t b) {
  int most = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    // The largest gap in one channel counts, not the sum: 0xFF102030 against 0xFF122130 gives 2.
    // The casts to int keep a negative gap from wrapping round.
    most = std::max(most, std::abs(static_cast<int>((a >> shift) & 0xFFu) - static_cast<int>((b >> shift) & 0xFFu)));
  }
  return most;
}

bool updating() {
  const char* flag = std::getenv("CORVELIN_UPDATE_GOLDENS");
  return flag != nullptr && std::string_view(flag) == "1";
}

// Differing pixels in red over a faded copy of the golden.
Bitmap diff_image(const Bitmap& golden, const Bitmap& actual, int tolerance) {
  Bitmap diff(golden.width, golden.height);
  for (int y = 0; y < golden.height; ++y) {
    for (int x = 0; x < golden.width; ++x) {
      const std::uint32_t g = golden.at(x, y);
      // The average of the three channels is squeezed into 32 to 95: black gives 32 and white 255
      // / 4 + 32 = 95, dark enough for the red to stand out.
      const std::uint32_t grey = (((g >> 16 & 0xFFu) + (g >> 8 & 0xFFu) + (g & 0xFFu)) / 3) / 4 + 32;
      diff.pixels[static_cast<std::size_t>(y) * diff.width + x] =
          difference(g, actual.at(x, y)) > tolerance ? 0xFFFF0000u : 0xFF000000u | grey << 16 | grey << 8 | grey;
    }
  }
  return diff;
}

}  // namespace

bool similar(const Bitmap& a, const Bitmap& b, int tolerance) {
  // Checked first, as the loop indexes both pixel lists with one counter.
  if (a.width != b.width || a.height != b.height) return false;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    if (difference(a.pixels[i], b.pixels[i]) > tolerance) return false;
  }
  return true;
}

bool save_png(const Bitmap& bitmap, const std::string& path) {
  std::error_code ignored;
  // An error here is dropped because a folder that is still missing makes the save below return
  // false.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  return as_image(bitmap).save(QString::fromStdString(path), "PNG");
}

std::optional<Bitmap> load_png(const std::string& path) {
  QImage image(QString::fromStdString(path));
  if (image.isNull()) return std::nullopt;
  // Brings whatever format the PNG had to the one `as_image` uses, so pixels can be compared word
  // by word.
  image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  Bitmap bitmap(image.width(), image.height());
  for (int y = 0; y < bitmap.height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
    std::copy_n(row, bitmap.width, bitmap.pixels.begin() + static_cast<std::ptrdiff_t>(y) * bitmap.width);
  }
  return bitmap;
}

GoldenCheck check_golden(const Bitmap& actual, const std::string& folder, const std::string& name, int tolerance) {
  const std::string path = folder + "/" + name + ".png";
  // Update mode passes without comparing anything, provided the file can be written.
  if (updating()) {
    if (!save_png(actual, path)) return {false, "could not write the golden " + path};
    return {true, "wrote the golden " + path};
  }
  const std::string failures = (std::filesystem::current_path() / "golden-failures" / name).string();
  const std::string actual_path = failures + ".actual.png";
  const auto golden = load_png(path);
  if (!golden) {
    save_png(actual, actual_path);
    return {false, fmt::format("no golden at {} (the picture drawn is at {}); run with CORVELIN_UPDATE_GOLDENS=1 "
                               "to make it",
                               path, actual_path)};
  }
  // Must come before the pixel loop, which reads both pictures at the same x and y.
  if (golden->width != actual.width || golden->height != actual.height) {
    save_png(actual, actual_path);
    return {false, fmt::format("{} is {} x {} pixels but the picture drawn is {} x {} (at {})", path, golden->width,
                               golden->height, actual.width, actual.height, actual_path)};
  }
  int differing = 0;
  int worst = 0;
  int first_x = -1;
  int first_y = -1;
  for (int y = 0; y < actual.height; ++y) {
    for (int x = 0; x < actual.width; ++x) {
      const int d = difference(golden->at(x, y), actual.at(x, y));
      if (d <= tolerance) continue;
      // The count is 0 only at the first differing pixel, going row by row from the top.
      if (differing++ == 0) first_x = x, first_y = y;
      worst = std::max(worst, d);
    }
  }
  if (differing == 0) return {true, {}};
  const std::string diff_path = failures + ".diff.png";
  save_png(actual, actual_path);
  save_png(diff_image(*golden, actual, tolerance), diff_path);
  return {false, fmt::format("{} pixels differ from {} by up to {} (the first at {}, {}); drawn: {}, differences: {}",
                             differing, path, worst, first_x, first_y, actual_path, diff_path)};
}

}  // namespace corvelin::ui::testing
