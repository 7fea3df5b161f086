/*
 * Reduces pixels to weighted colour clusters and picks an accent, a background, a surface and a
 * text colour from them. Logo files and rendered frames take the same path: decoded premultiplied
 * floats become straight bytes, clusters bins them, and propose_from_pixels merges the bins and
 * chooses. The choices run in a fixed order, because the fallback background is mixed from the
 * accent, and the surface and the text depend on the background. A logo file that fails gives an
 * error message, while project frames that fail leave the result empty and add a note.
 */
#include "api/kits/kit_colours.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <span>

#include "api/seams/render_backend.h"
#include "core/files/project_folder.h"
#include "core/files/read_whole_file.h"
#include "core/model/project.h"
#include "core/text/ascii_text.h"
#include "media/io/stills/still.h"
#include "media/io/stills/still_decoder.h"

namespace corvelin::kit_colours {

namespace {

// Serves both as the number of levels and as the width of one, which works because 16 × 16 = 256.
// With 8, a byte of 255 would land in level 31 and index past the end of the bins.
constexpr int kLevels = 16;
// Measured on channels from 0 to 1, so 0.12 is about 30.6 steps of a byte channel.
constexpr double kMergeDistance = 0.12;
constexpr double kMinimumShare = 0.01;
constexpr std::size_t kMostClusters = 6;
constexpr double kReadable = 4.5;
constexpr int kLogoBox = 96;
// A crafted header can claim any size; pictures above this are refused before a byte is decoded.
constexpr std::uint64_t kLargestLogoPixels = 40'000'000;
constexpr std::string_view kFallbackAccent = "#E34611";
constexpr RGBA kBackgroundBase{11.0 / 255, 11.0 / 255, 15.0 / 255, 1};
constexpr RGBA kDarkText{17.0 / 255, 17.0 / 255, 20.0 / 255, 1};
constexpr RGBA kWhite{1, 1, 1, 1};

// Undoes the sRGB curve, since the luminance weights hold for linear light. A byte of 10 (0.0392)
// is still on the straight part; 11 (0.0431) is on the power curve.
double linear(double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

// The order of the arguments doesn't matter. The 0.05 keeps black from dividing by zero and puts
// white on black at 1.05 / 0.05 = 21.
double contrast(const RGBA& a, const RGBA& b) {
  const double la = luminance(a);
  const double lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// NaN is skipped by fmax/fmin, as the maxima here must.
double value_of(const RGBA& c) { return std::fmax(std::fmax(c.r, c.g), c.b); }

// Runs from 0 for greys to 1 when one channel is zero; 227, 70, 17 gives (227 − 17) / 227 = 0.93.
// The negated test returns 0 for black and for NaN before the division.
double saturation_of(const RGBA& c) {
  const double v = value_of(c);
  if (!(v > 0)) return 0;
  return (v - std::fmin(std::fmin(c.r, c.g), c.b)) / v;
}

double distance(const RGBA& a, const RGBA& b) {
  return std::sqrt((a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b));
}

// An amount of 0 gives from and 1 gives to; the result is opaque whatever the two alphas were.
RGBA mix(const RGBA& from, const RGBA& to, double amount) {
  return RGBA{from.r + amount * (to.r - from.r), from.g + amount * (to.g - from.g), from.b + amount * (to.b - from.b),
              1};
}

// Premultiplied float pixels back to straight 8-bit RGBA.
std::vector<Pixel> straight_bytes(const std::vector<float>& rgba) {
  std::vector<Pixel> out;
  out.reserve(rgba.size() / 4);
  // The negated test sends NaN and negatives to 0, and min caps values above 1, so the cast can't
  // wrap round.
  auto byte = [](double v) {
    if (!(v > 0)) return std::uint8_t{0};
    return static_cast<std::uint8_t>(std::lround(std::min(v, 1.0) * 255));
  };
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
    const double a = rgba[i + 3];
    // A fully see-through pixel has no colour to recover, so it becomes all zeros instead of
    // dividing by zero. Otherwise 0.25 at alpha 0.5 goes back to 0.5, stored as 128.
    const double un = a > 0 ? 1 / a : 0;
    out.push_back({byte(rgba[i] * un), byte(rgba[i + 1] * un), byte(rgba[i + 2] * un), byte(a)});
  }
  return out;
}

// The picture shrunk to fit the box with its shape kept, each target pixel the mean of the source pixels
// under it (in premultiplied form, so see-through edges don't darken).
std::vector<float> fit_within(const av::stills::StillImage& image, int box) {
  const std::uint32_t w = image.width;
  const std::uint32_t h = image.height;
  // Small pictures pass through untouched; nothing is ever enlarged.
  if (w <= std::uint32_t(box) && h <= std::uint32_t(box)) return image.pixels;
  // The tighter side sets the scale: 300 by 150 in a box of 96 gives min(0.32, 0.64), so 96 by 48.
  const double scale = std::min(double(box) / w, double(box) / h);
  // At least one pixel a side: 1000 by 1 scales its height to 0.096, which would round to no rows
  // at all.
  const std::uint32_t nw = std::max<std::uint32_t>(1, std::uint32_t(std::lround(w * scale)));
  const std::uint32_t nh = std::max<std::uint32_t>(1, std::uint32_t(std::lround(h * scale)));
  std::vector<float> out(std::size_t(nw) * nh * 4, 0.0f);
  for (std::uint32_t y = 0; y < nh; ++y) {
    // Each target row ends where the next begins, so no source row is skipped or counted twice.
    // Shrinking 150 rows to 48, row 0 covers 0 to 2 and row 7 covers 21 to 24. The product is
    // taken in 64 bits so that it can't overflow.
    const std::uint32_t y0 = std::uint32_t(std::uint64_t(y) * h / nh);
    const std::uint32_t y1 = std::max(y0 + 1, std::uint32_t(std::uint64_t(y + 1) * h / nh));
    for (std::uint32_t x = 0; x < nw; ++x) {
      const std::uint32_t x0 = std::uint32_t(std::uint64_t(x) * w / nw);
      const std::uint32_t x1 = std::max(x0 + 1, std::uint32_t(std::uint64_t(x + 1) * w / nw));
      double sum[4] = {0, 0, 0, 0};
      for (std::uint32_t sy = y0; sy < y1 && sy < h; ++sy) {
        for (std::uint32_t sx = x0; sx < x1 && sx < w; ++sx) {
          const std::size_t at = (std::size_t(sy) * w + sx) * 4;
          for (int c = 0; c < 4; ++c) sum[c] += image.pixels[at + c];
        }
      }
      const double n = double(y1 - y0) * double(x1 - x0);
      const std::size_t to = (std::size_t(y) * nw + x) * 4;
      for (int c = 0; c < 4; ++c) out[to + c] = float(sum[c] / n);
    }
  }
  return out;
}

// "logo.SVG" gives "svg", and a name without an extension gives an empty string.
std::string lower_extension(const std::filesystem::path& path) {
  // Bad UTF-8 bytes can never spell "svg", so lowering the ASCII letters of the raw bytes is enough.
  std::string extension = ascii_lowered(path.extension().native());
  if (!extension.empty() && extension.front() == '.') extension.erase(0, 1);
  return extension;
}

}  // namespace

// The weights add up to 1, so white comes out at 1 and black at 0.
double luminance(const RGBA& colour) {
  return 0.2126 * linear(colour.r) + 0.7152 * linear(colour.g) + 0.0722 * linear(colour.b);
}

std::array<std::pair<std::string, std::string>, 4> LogoColours::tokens() const {
  return {
      {{"brand.accent", accent}, {"brand.background", background}, {"brand.surface", surface}, {"brand.text", text}}};
}

std::vector<Cluster> clusters(const std::vector<Pixel>& pixels) {
  constexpr int bins = kLevels * kLevels * kLevels;
  std::vector<std::array<double, 4>> sums(bins, {0, 0, 0, 0});
  for (const Pixel& p : pixels) {
    if (p[3] < 128) continue;
    // Red is the highest digit of the index, then green, then blue. Pixel 227, 70, 17 has levels
    // 14, 4, 1 and goes to bin 14 × 256 + 4 × 16 + 1 = 3649.
    auto& bin = sums[(p[0] / kLevels) * kLevels * kLevels + (p[1] / kLevels) * kLevels + p[2] / kLevels];
    bin[0] += p[0];
    bin[1] += p[1];
    bin[2] += p[2];
    bin[3] += 1;
  }
  std::vector<Cluster> out;
  for (const auto& bin : sums) {
    // Empty bins are left out, which also keeps the means below from dividing by zero.
    if (!(bin[3] > 0)) continue;
    out.push_back(Cluster{RGBA{bin[0] / bin[3] / 255, bin[1] / bin[3] / 255, bin[2] / bin[3] / 255, 1}, bin[3]});
  }
  // The sort has to be stable so that equal weights stay in bin order and the same pixels give the
  // same result on every run.
  std::stable_sort(out.begin(), out.end(), [](const Cluster& a, const Cluster& b) {
    return std::strong_order(a.weight, b.weight) == std::strong_ordering::greater;
  });
  return out;
}

std::optional<LogoColours> propose_from_pixels(const std::vector<Pixel>& pixels) {
  std::vector<Cluster> kept;
  // Clusters arrive heaviest first, so the first of a group of near colours sets its colour and
  // lighter ones just add their weight. Reds 100 (60 pixels) and 130 (40) become red 100 with
  // weight 100, not a mean of the two.
  for (const Cluster& cluster : clusters(pixels)) {
    auto near = std::find_if(kept.begin(), kept.end(),
                             [&](const Cluster& k) { return distance(k.colour, cluster.colour) < kMergeDistance; });
    if (near != kept.end()) {
      near->weight += cluster.weight;
    } else {
      kept.push_back(cluster);
    }
  }
  double total = 0;
  for (const Cluster& c : kept) total += c.weight;
  // Shares are taken after merging, so several near shades can reach 1 % together. With nothing
  // kept the total is 0, but then no element is there to divide by it.
  std::erase_if(kept, [&](const Cluster& c) { return c.weight / total < kMinimumShare; });
  // Merging doesn't sort kept again, so this cut and the palette follow the order in which the
  // clusters arrived.
  if (kept.size() > kMostClusters) kept.resize(kMostClusters);
  if (kept.empty()) return std::nullopt;

  LogoColours out;
  // Accent: the strong colour that weighs most for its saturation.
  std::optional<RGBA> accent;
  double best_score = 0;
  for (const Cluster& c : kept) {
    const double v = value_of(c.colour);
    const double s = saturation_of(c.colour);
    // Near-black and greyish clusters can't be the accent, however heavy. Written as a negation so
    // that NaN is turned away too.
    if (!(v >= 0.3 && s >= 0.25)) continue;
    // The added 0.3 softens the pull of saturation: 100 pixels at saturation 1 score 130 and beat
    // 200 pixels at 0.25, which score 110. On equal scores the later cluster wins.
    const double score = c.weight * (s + 0.3);
    if (!accent || score >= best_score) {
      accent = c.colour;
      best_score = score;
    }
  }
  if (!accent) {
    out.notes.push_back("The logo has no strong colour, so the accent is its darkest grey that isn't black.");
    double darkest = 0;
    for (const Cluster& c : kept) {
      const double l = luminance(c.colour);
      // The band leaves out near-black and near-white; a mid grey of 128 has a luminance of about
      // 0.22 and fits.
      if (!(l > 0.02 && l < 0.6)) continue;
      if (!accent || l < darkest) {
        accent = c.colour;
        darkest = l;
      }
    }
    // Reached by a plain black and white logo, for one. From here on the accent holds a value,
    // which the background mix and the hex output rely on.
    if (!accent) accent = RGBA::from_hex(kFallbackAccent);
  }

  std::optional<RGBA> background;
  double heaviest = 0;
  for (const Cluster& c : kept) {
    // Of the clusters this dark the heaviest wins, and on equal weights the later one.
    if (!(luminance(c.colour) < 0.06)) continue;
    if (!background || c.weight >= heaviest) {
      background = c.colour;
      heaviest = c.weight;
    }
  }
  if (!background) {
    out.notes.push_back("The logo has no dark colour to sit text on, so the background is the accent darkened.");
    // The near-black base is moved 12 % toward the accent, which leaves a tint of it. For pure
    // blue, red goes 11 → 9.7 and blue 15 → 43.8, so "#0A0A2C".
    background = mix(kBackgroundBase, *accent, 0.12);
  }
  const RGBA surface = mix(*background, kWhite, 0.07);

  std::optional<RGBA> text;
  heaviest = 0;
  for (const Cluster& c : kept) {
    // Luminance above 0.6 admits light colours: pure green (0.7152) passes, pure red (0.2126)
    // doesn't. The contrast is measured against the background settled above, so this loop must
    // come after it.
    if (!(luminance(c.colour) > 0.6 && contrast(c.colour, *background) >= kReadable)) continue;
    if (!text || c.weight >= heaviest) {
      text = c.colour;
      heaviest = c.weight;
    }
  }
  // With no light cluster to use, the more readable of white and near-black is taken, white on a
  // tie.
  if (!text) text = contrast(kWhite, *background) >= contrast(kDarkText, *background) ? kWhite : kDarkText;

  const double ratio = contrast(*text, *background);
  if (ratio < kReadable) {
    out.notes.push_back(
        fmt::format("The text on this background is {:.1f}:1, under the 4.5:1 body text needs (WCAG AA).",
                    std::round(ratio * 10) / 10));
  }
  // Worked out from the unrounded colours, so contrast_hex on the hex texts below can differ
  // slightly.
  out.contrast = std::round(ratio * 100) / 100;
  out.accent = accent->hex();
  out.background = background->hex();
  out.surface = surface.hex();
  out.text = text->hex();
  for (const Cluster& c : kept) out.palette.push_back(c.colour.hex());
  return out;
}

Result<LogoColours, std::string> propose_from_file(const std::filesystem::path& path) {
  const std::string shown = project_folder::path_string(path);
  // Decided by the name before any reading, so an .svg path gives this message even when the file
  // doesn't exist.
  if (lower_extension(path) == "svg") {
    return unexpected(std::string("An SVG logo can't be read for colours yet: add a PNG or JPEG of it to pick from."));
  }
  auto bytes = read_whole_file(path);
  if (!bytes) return unexpected(fmt::format("{} can't be read as a picture: {}", shown, bytes.error().message()));
  // A view into bytes, not a copy; bytes must stay alive until decoding is done.
  const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
  if (auto facts = av::platform::still_facts(data)) {
    if (facts->width * facts->height > kLargestLogoPixels) {
      return unexpected(
          fmt::format("{} is too large to read for colours ({}×{} pixels).", shown, facts->width, facts->height));
    }
  }
  // The limit goes to the decoder as well, because the check above is skipped when still_facts
  // returns nothing.
  auto image = av::platform::decode_still_bytes(data, kLargestLogoPixels);
  if (!image)
    return unexpected(fmt::format("{} can't be read as a picture: {}", shown, "no image decoder here can read it"));
  // Shrinking comes first, while the pixels are still premultiplied; averaging straight colours
  // would let see-through pixels tint the edges.
  auto proposal = propose_from_pixels(straight_bytes(fit_within(*image, kLogoBox)));
  if (!proposal) return unexpected(fmt::format("{} is see-through all over: no colours to pick.", shown));
  return std::move(*proposal);
}

std::optional<double> contrast_hex(std::string_view a, std::string_view b) {
  const auto first = RGBA::from_hex(a);
  const auto second = RGBA::from_hex(b);
  if (!first || !second) return std::nullopt;
  return contrast(*first, *second);
}

std::vector<std::int64_t> frame_times(std::int64_t runtime_flicks) {
  const double seconds = double(runtime_flicks) / double(Time::per_second);
  std::vector<std::int64_t> times;
  for (int i = 0; i < 6; ++i) {
    // Takes the middle of each sixth, rounded to a whole sample. For 12 seconds the first is 12 ×
    // 0.5 / 6 = 1 second, or sample 48,000. In a very short project several times can fall on the
    // same sample.
    const double samples = std::round(seconds * (i + 0.5) / 6 * 48'000);
    times.push_back(std::int64_t(samples) * Time::per_sample_48k);
  }
  return times;
}

MeasuredColours measured_colours(const Project& project,
                                 const std::function<Result<seams::RenderContext, ServiceError>()>& make_context,
                                 seams::RenderBackend& backend, std::vector<std::string>& notes) {
  const Time runtime = project.duration();
  if (runtime.flicks < 1) {
    notes.push_back("The timeline is empty, so the colours are the defaults.");
    return {};
  }
  // Built once for all six frames, and not at all for an empty timeline.
  auto context = make_context();
  if (!context) {
    notes.push_back(fmt::format("The frames couldn't be read for colours ({}).", context.error().message));
    return {};
  }
  std::vector<Pixel> pixels;
  std::int64_t read = 0;
  for (const std::int64_t at : frame_times(runtime.flicks)) {
    auto frame = backend.frame(*context, Time{at}, std::pair{160.0, 90.0});
    // A frame that fails to render or decode is passed over, so the rest still count.
    if (!frame) continue;
    auto image = av::platform::decode_still_bytes(frame->png);
    if (!image) continue;
    const std::vector<Pixel> more = straight_bytes(image->pixels);
    // All frames go into one pool, so the 1 % share applies to them together. Six opaque frames
    // make 86,400 pixels, and a colour needs 864 of them, about 6 % of a single frame.
    pixels.insert(pixels.end(), more.begin(), more.end());
    ++read;
  }
  // Also empty when frames were read but held no pixel opaque enough, so that case ends in the
  // same note.
  const auto proposal = read > 0 ? propose_from_pixels(pixels) : std::nullopt;
  if (!proposal) {
    notes.push_back("No frame could be read, so the colours are the defaults.");
    return {};
  }
  MeasuredColours out;
  // Just the four tokens and the frame count are handed on; the proposal's own notes and palette
  // stay here.
  for (const auto& [name, hex] : proposal->tokens()) out.tokens[name] = hex;
  out.frames = read;
  return out;
}

}  // namespace corvelin::kit_colours
