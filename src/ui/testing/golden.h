#pragma once
// Golden images for tests: a rendered bitmap is compared with a PNG kept under testdata, each channel
// of each premultiplied pixel allowed to differ by `tolerance` (rasterisers round differently). On a
// mismatch the actual picture and a diff (differing pixels red over a faded copy of the golden) are
// written beside the test's working directory, under golden-failures/, and the message names them.
// With CORVELIN_UPDATE_GOLDENS=1 in the environment the golden is written anew instead and the check
// passes.

#include <optional>
#include <string>

#include "ui/paint/bitmap.h"

namespace corvelin::ui::testing {

struct GoldenCheck {
  bool matched = false;
  std::string message;  // what differed and where the pictures went
};

// `folder` holds the goldens; `name` is the file's name without ".png".
GoldenCheck check_golden(const Bitmap& actual, const std::string& folder, const std::string& name, int tolerance = 2);

// The same size, and no channel of any pixel further apart than `tolerance`.
bool similar(const Bitmap& a, const Bitmap& b, int tolerance);

// Bitmaps to and from PNG files.
bool save_png(const Bitmap& bitmap, const std::string& path);
std::optional<Bitmap> load_png(const std::string& path);

}  // namespace corvelin::ui::testing
