/*
 * Turns a graphic's composition into an "index.html" page with its size and remote addresses,
 * brings rendered pixels to the target frame, and keeps how renders ended. prepare reads and
 * rewrites a job's composition from disk, while write_page starts from text it is handed and
 * shapes it through page_text. placed takes its size and offsets from fit, so both agree on where
 * a picture sits. The one state shared between calls is the pair of maps that remember fills and
 * that note and failure read by clip id; a clip without an entry gives nullopt.
 */
#include "media/graphics_cache/composition_prep.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>

#include <fcntl.h>
#include "core/composition/composition_reader.h"
#include "core/composition/composition_rewrite.h"
#include "core/composition/composition_variables.h"
#include "core/files/file_descriptor.h"
#include "core/files/package_modes.h"
#include "core/files/project_folder.h"
#include "core/files/read_whole_file.h"
#include "core/time/time.h"
#include "media/image/planes/plane.h"
#include "media/render/graphics/kit_style.h"

namespace corvelin::graphics_cache {

namespace fs = std::filesystem;

namespace {

// Each map has its own lock, so a lookup in one doesn't wait for a lookup in the other. Code that
// needs both takes failures_lock first, as remember does; the opposite order could deadlock with
// it. std::less<> lets the lookups search by string_view without building a string.
struct Outcomes {
  std::mutex failures_lock;
  std::map<std::string, std::string, std::less<>> failures;
  std::mutex notes_lock;
  std::map<std::string, std::string, std::less<>> notes;
};

// Built on first use and deliberately never deleted, so a thread still running while the process
// exits can't meet destroyed maps or locks.
Outcomes& outcomes() {
  static auto* const shared = new Outcomes();
  return *shared;
}

// Rounds to a whole pixel count from 1 up to most, which must itself be at least 1. The negated
// test also catches NaN, and comparing with most before the cast keeps an oversized double from
// being converted. With most 1080, 607.5 gives 608 and 0.2 gives 1.
std::uint32_t rounded_within(double value, std::uint32_t most) {
  const double r = std::round(value);  // halves away from zero
  if (!(r >= 1)) return 1;
  return r >= most ? most : static_cast<std::uint32_t>(r);
}

}  // namespace

Result<web::Prepared, std::string> prepare(const graphics::GraphicJob& job, const fs::path& folder) {
  const GraphicContent* graphic = job.clip.clip.content.as_graphic();
  const std::optional<composition::VisualSource> visual =
      graphic != nullptr ? composition::VisualSource::of(*graphic) : std::nullopt;
  if (!visual) return unexpected(std::string("not a HyperFrames visual"));

  // Without a scene or a scene folder the composition's path is used as it stands, so a relative
  // one resolves against the process's working directory.
  const fs::path source = job.scene && job.scene->folder ? job.scene->folder->url_for_path(visual->composition)
                                                         : fs::path(visual->composition);
  auto read = read_whole_file(source);
  if (!read)
    return unexpected(
        fmt::format("the composition {} can't be read ({})", visual->composition, read.error().message()));
  std::string text = std::move(*read);
  // Parsed before the rewrites below, so the width and height returned are those the composition
  // file itself declares.
  auto info = composition::parse_composition(text);
  if (!info) return unexpected(info.error());

  if (job.graphic.layer) text = composition::with_layer(text, job.graphic.layer->first);
  // A negative frame count becomes 0 seconds. The factors are doubles before they multiply, so a
  // long graphic can't overflow an integer: 90 frames, each a thirtieth of Time::per_second, give
  // 3.0.
  const double seconds = static_cast<double>(std::max<std::int64_t>(job.graphic.frames, 0)) *
                         static_cast<double>(job.graphic.frame_duration) / static_cast<double>(Time::per_second);
  text = composition::with_duration(text, seconds);
  text = composition::with_no_timeline(text);
  if (job.graphic.has_panels()) text = composition::with_head_block(text, kGlassBlock);
  if (job.scene && job.scene->kit_style) {
    if (auto copied = job.scene->kit_style->copy_fonts(folder); !copied) return unexpected(copied.error());
    text = composition::with_head_block(text, job.scene->kit_style->head_block());
  }
  std::error_code error;
  make_package_folders(folder, error);
  if (error) return unexpected(fmt::format("can't make the render's folder: {}", error.message()));
  const fs::path index = folder / "index.html";
  {
    // O_TRUNC lets a repeated render into the same folder replace a longer old page without
    // leaving its tail. The inner block closes the file before its path is handed back.
    FileDescriptor out(::open(index.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (out.get() < 0)
      return unexpected(fmt::format("can't write the composition for rendering: {}", last_os_error().message()));
    if (auto wrote = write_all(out.get(), text); !wrote)
      return unexpected(fmt::format("can't write the composition for rendering: {}", wrote.error().message()));
  }
  // The addresses come from the rewritten text, so those brought in by the added head blocks count
  // too.
  return web::Prepared{index, composition::remote_urls(text), info->width.value_or(1920), info->height.value_or(1080)};
}

// The smaller of the two ratios is the scale, so neither side outgrows the target. 1920x1080 into
// 1080x1080 scales by 0.5625 to 1080x608 (607.5 rounded up) at x 0, y 236. An empty picture or one
// already of the target size gets the whole target at offset 0. An odd remainder leaves its extra
// pixel on the right or bottom.
Fit fit(std::uint32_t width, std::uint32_t height, std::uint32_t target_width, std::uint32_t target_height) {
  if (width == 0 || height == 0 || (width == target_width && height == target_height))
    return Fit{target_width, target_height, 0, 0};
  const double scale = std::min(static_cast<double>(target_width) / width, static_cast<double>(target_height) / height);
  const std::uint32_t w = rounded_within(width * scale, target_width);
  const std::uint32_t h = rounded_within(height * scale, target_height);
  return Fit{w, h, (target_width - w) / 2, (target_height - h) / 2};
}

Result<std::vector<std::uint8_t>, std::string> placed(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                                      std::uint32_t height, std::uint32_t target_width,
                                                      std::uint32_t target_height) {
  // Computed in size_t, as 32-bit arithmetic could wrap for large pictures. A longer buffer is
  // accepted and its surplus ignored; a shorter one is refused here because the loops below read
  // without checks.
  const std::size_t bytes = std::size_t{width} * height * 4;
  if (rgba.size() < bytes) return unexpected(std::string("a frame's size doesn't match its pixels"));
  const Fit f = fit(width, height, target_width, target_height);
  std::vector<std::uint8_t> picture;
  if (f.width != width || f.height != height) {
    // The colours are premultiplied, so each channel resamples on its own.
    const std::size_t source_pixels = std::size_t{width} * height;
    const std::size_t fitted_pixels = std::size_t{f.width} * f.height;
    std::vector<std::uint8_t> channel(source_pixels), scaled(fitted_pixels);
    picture.assign(fitted_pixels * 4, 0);
    for (std::size_t c = 0; c < 4; ++c) {
      // planes::scale gets one channel at a time, so the interleaved bytes are pulled apart here
      // and woven back after scaling.
      for (std::size_t i = 0; i < source_pixels; ++i) channel[i] = rgba[i * 4 + c];
      planes::scale(channel, width, height, scaled, f.width, f.height);
      for (std::size_t i = 0; i < fitted_pixels; ++i) picture[i * 4 + c] = scaled[i];
    }
    // A colour above its alpha is no premultiplied colour; the filter's overshoot is cut back.
    for (std::size_t i = 0; i < fitted_pixels; ++i)
      for (std::size_t c = 0; c < 3; ++c) picture[i * 4 + c] = std::min(picture[i * 4 + c], picture[i * 4 + 3]);
  } else {
    picture.assign(rgba.begin(), rgba.begin() + static_cast<std::ptrdiff_t>(bytes));
  }
  if (f.width == target_width && f.height == target_height) return picture;
  // Zero bytes are transparent black, which makes the bands. Each row then lands at its offset:
  // for the 1080x608 picture in 1080x1080, row 0 goes to row 236 of the output.
  std::vector<std::uint8_t> out(std::size_t{target_width} * target_height * 4, 0);
  const std::size_t row = std::size_t{f.width} * 4;
  for (std::uint32_t y = 0; y < f.height; ++y)
    std::copy_n(picture.begin() + static_cast<std::ptrdiff_t>(y * row), row,
                out.begin() + static_cast<std::ptrdiff_t>((std::size_t{f.y + y} * target_width + f.x) * 4));
  return out;
}

std::string page_text(std::string_view composition, const kit_style::KitStyle* kit) {
  std::string text = composition::with_no_timeline(composition);
  if (kit != nullptr) text = composition::with_head_block(text, kit->head_block());
  return text;
}

// The size is parsed from the finished page, and the list of remote addresses is left empty,
// unlike in prepare.
Result<web::Prepared, std::string> write_page(std::string_view composition, const kit_style::KitStyle* kit,
                                              const fs::path& folder) {
  if (kit != nullptr)
    if (auto copied = kit->copy_fonts(folder); !copied) return unexpected(copied.error());
  const std::string text = page_text(composition, kit);
  auto info = composition::parse_composition(text);
  if (!info) return unexpected(info.error());
  const fs::path index = folder / "index.html";
  {
    std::FILE* out = std::fopen(index.c_str(), "wb");
    if (out == nullptr) return unexpected(fmt::format("can't write the composition: {}", std::strerror(errno)));
    const bool wrote = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    // fclose may overwrite errno, so the value left by fwrite is kept first. fclose is tested
    // first so that the file is closed even after a short write, and because buffered bytes may
    // only fail to reach the disk at that point.
    const int saved = errno;
    if (std::fclose(out) != 0 || !wrote)
      return unexpected(fmt::format("can't write the composition: {}", std::strerror(wrote ? errno : saved)));
  }
  return web::Prepared{index, {}, info->width.value_or(1920), info->height.value_or(1080)};
}

// Counts 3, 5, 4, 5, 6 reach the wrapped callback as 3, 5, 6. It runs while the lock is held, so
// it must not call the returned callback itself, which would deadlock. An empty progress is
// accepted and nothing is passed on.
graphics::Progress onward(graphics::Progress progress) {
  // The count is checked and passed on under one lock: a thread that raised the count and was then overtaken
  // would otherwise pass its lower count after the higher one.
  struct Highest {
    std::mutex lock;
    // Below zero so that a first count of 0 still gets through.
    std::int64_t done = -1;
  };
  // Shared ownership lets copies of the returned callback measure against one highest count.
  auto highest = std::make_shared<Highest>();
  return [progress = std::move(progress), highest](std::int64_t done, std::int64_t total) {
    const std::lock_guard hold(highest->lock);
    if (done <= highest->done) return;
    highest->done = done;
    if (progress) progress(done, total);
  };
}

// Holds both locks so that a success changes the two maps as one step. A failure leaves an earlier
// note in place, and "cancelled" changes neither map.
void remember(const std::string& clip_id, const Result<std::vector<std::string>, std::string>& outcome) {
  Outcomes& o = outcomes();
  const std::lock_guard failures(o.failures_lock);
  const std::lock_guard notes(o.notes_lock);
  if (outcome) {
    o.failures.erase(clip_id);
    if (auto words = refused_words(*outcome))
      o.notes[clip_id] = *words;
    else
      o.notes.erase(clip_id);
  } else if (outcome.error() != "cancelled") {
    o.failures[clip_id] = outcome.error();
  }
}

// The text is copied out under the lock, so the caller's string stays valid when a later remember
// replaces or erases the entry.
std::optional<std::string> note(std::string_view clip_id) {
  Outcomes& o = outcomes();
  const std::lock_guard notes(o.notes_lock);
  auto found = o.notes.find(clip_id);
  return found == o.notes.end() ? std::nullopt : std::optional<std::string>(found->second);
}

std::optional<std::string> failure(std::string_view clip_id) {
  Outcomes& o = outcomes();
  const std::lock_guard failures(o.failures_lock);
  auto found = o.failures.find(clip_id);
  return found == o.failures.end() ? std::nullopt : std::optional<std::string>(found->second);
}

// Names at most three addresses and counts the rest: five give the first three and " and 2 more",
// while exactly three give no such ending.
std::optional<std::string> refused_words(const std::vector<std::string>& urls) {
  if (urls.empty()) return std::nullopt;
  const std::size_t shown = std::min<std::size_t>(urls.size(), 3);
  std::string list;
  for (std::size_t i = 0; i < shown; ++i) list += (i == 0 ? "" : ", ") + urls[i];
  const std::string more = urls.size() > 3 ? fmt::format(" and {} more", urls.size() - 3) : std::string();
  return fmt::format(
      "Rendered offline: it asks for {}{}, which the render refused (graphics render with the network shut). Embed "
      "what it needs in the composition.",
      list, more);
}

}  // namespace corvelin::graphics_cache
