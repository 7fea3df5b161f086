/*
 * Turns a generation request into one that a fal model will take, and works out how many priced
 * units a take uses. fal_normalised copies the request, fills in what was left out and stops at
 * the first thing it must refuse, so its checks run from kind and prompt through model, count and
 * shape to length or size. Rules that differ between models hang on the family in the table; a
 * model ID outside the table gets only the general checks. fal_units_per_take reads the length and
 * size that normalising fills in, so it belongs after it. The last helpers escape text, read a
 * number out of JSON and shorten a key to a hash.
 */
#include "assets/providers/fal/fal_models.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "assets/text/trimmed_by.h"
#include "core/hash/sha256.h"
#include "core/text/unicode_text.h"

namespace corvelin {
namespace {

// Lookups compare whole IDs, and all() hands out this order. The family picks the limits and
// allowed shapes below, so a new row with an existing family takes on all of that family's rules.
constexpr std::array kModels = {
    FalModel{"fal-ai/flux/dev", "FLUX.1 [dev]",
             "fal's model page says FLUX.1 [dev] on fal is suitable for personal and commercial use.", AssetKind::image,
             FalFamily::FluxDev},
    FalModel{"fal-ai/flux-2", "FLUX.2 [dev]",
             "fal's model page doesn't state commercial terms for FLUX.2 [dev]: check Black Forest Labs' licence "
             "before using it commercially.",
             AssetKind::image, FalFamily::FluxDev},
    FalModel{"fal-ai/flux-2-pro", "FLUX.2 [pro]",
             "fal's model page doesn't state commercial terms for FLUX.2 [pro]: check its licence before using it "
             "commercially.",
             AssetKind::image, FalFamily::FluxPro},
    FalModel{"kling/v4/text-to-video", "Kling 4.0",
             "fal's model page tags Kling 4.0 (a partner model) for commercial use.", AssetKind::video,
             FalFamily::Kling},
    FalModel{"fal-ai/veo3.1", "Veo 3.1", "Check Veo 3.1's terms on fal before using it commercially.", AssetKind::video,
             FalFamily::Veo},
    FalModel{"fal-ai/wan/v2.2-a14b/text-to-video", "Wan 2.2",
             "Check Wan 2.2's licence on fal before using it commercially.", AssetKind::video, FalFamily::Wan},
};

// The result is a view into the given text, so that text must outlive it.
std::string_view trimmed(std::string_view text) { return trimmed_by(text, is_white_space); }

// The whole trimmed text must be a number: " 16 " gives 16, while "16px" and "1e3" give none, as
// the fixed format stops at the "e". from_chars ignores the locale, but it does read "inf" and
// "nan", hence the check for a finite value.
std::optional<double> decimal(std::string_view text) {
  text = trimmed(text);
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, ec] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
  if (text.empty() || ec != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Halves away from zero, as std::round does; a value no integer can hold answers none.
std::optional<std::int64_t> rounded(double value) {
  // Below this limit every whole number is exact in a double and fits 64 bits, so the cast can't
  // overflow.
  if (!std::isfinite(value) || std::fabs(value) > 9.0e15) return std::nullopt;
  return static_cast<std::int64_t>(std::round(value));
}

// An empty list means that the family sets no limit of its own.
std::vector<std::string_view> allowed_shapes(FalFamily family) {
  switch (family) {
    case FalFamily::Kling: return {"16:9", "9:16", "1:1", "21:9"};
    case FalFamily::Veo: return {"16:9", "9:16"};
    case FalFamily::Wan: return {"16:9", "9:16", "1:1"};
    default: return {};
  }
}

bool is_model_id(std::string_view id) {
  // The ID becomes part of the queue path, so it may not begin or end with a slash or hold "..".
  if (id.empty() || id.front() == '/' || id.back() == '/' || id.find("..") != std::string_view::npos) return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '/' || c == '_';
  });
}

bool is_blank(std::string_view text) { return trimmed(text).empty(); }

std::string_view kind_name(AssetKind kind) { return word_of(kind); }

AssetError invalid(std::string text) { return AssetError::invalid(std::move(text)); }

// Rounds to the nearest multiple of 8, and to no less than 8: 562.5 / 8 is 70.3, which gives 560.
// A value too large to round becomes 8, which the range check in fill_picture then refuses.
std::int64_t side(double value) { return std::max<std::int64_t>(8, rounded(value / 8).value_or(0) * 8); }

Result<void, AssetError> fill_clip(GenerationRequest& r, const std::optional<FalModel>& model) {
  // A clip is described by its shape and length, so any size in pixels is dropped.
  r.width.reset();
  r.height.reset();
  const std::optional<double> d = r.duration;
  if (!model) {
    r.duration = d.value_or(5);
    return {};
  }
  switch (model->family) {
    case FalFamily::Kling: {
      // Rounding comes before the range check, so 2.5 becomes 3 and passes while 2.4 becomes 2 and
      // is refused. A length that can't be rounded turns into -1 and is refused too.
      const double seconds = d ? static_cast<double>(rounded(*d).value_or(-1)) : 5;
      if (seconds < 3 || seconds > 30) return unexpected(invalid("Kling 4.0 makes 3 to 30 seconds."));
      r.duration = seconds;
      return {};
    }
    case FalFamily::Veo: {
      // Lengths go up to the next one offered, with a hundredth of a second's grace: 4.005 still
      // gives 4, 4.5 gives 6 and 9 is refused. With no length given, 7.99 lands on 8.
      const double x = d ? *d - 0.01 : 7.99;
      if (x <= 4) {
        r.duration = 4;
      } else if (x <= 6) {
        r.duration = 6;
      } else if (x <= 8) {
        r.duration = 8;
      } else {
        return unexpected(invalid("Veo 3.1 makes 4, 6 or 8 seconds."));
      }
      return {};
    }
    case FalFamily::Wan: {
      // Counted at 16 frames a second, 80 frames being the 5 seconds used when no length is given.
      const std::int64_t frames = d ? rounded(*d * 16).value_or(-1) : 80;
      if (frames < 17 || frames > 161) return unexpected(invalid("Wan 2.2 makes about 1 to 10 seconds."));
      // The length is written back from the whole frame count, so 2.03 seconds becomes 32 frames
      // and then exactly 2. Dividing by 16 is exact in a double, so the count can be recovered
      // from it.
      r.duration = static_cast<double>(frames) / 16;
      return {};
    }
    default: r.duration = d.value_or(5); return {};
  }
}

Result<void, AssetError> fill_picture(GenerationRequest& r, double ratio) {
  r.duration.reset();
  // One given side decides the other: a width of 1024 at 16:9 gives a height of 576. When both are
  // given they stand, and the ratio isn't used.
  if (r.width && !r.height) {
    r.height = side(static_cast<double>(*r.width) / ratio);
  } else if (r.height && !r.width) {
    r.width = side(ratio * static_cast<double>(*r.height));
  } else if (!r.width && !r.height) {
    // The longer side is 1920: 16:9 gives 1920x1080 and 9:16 gives 1080x1920.
    if (ratio >= 1) {
      r.width = 1920;
      r.height = side(1920 / ratio);
    } else {
      r.height = 1920;
      r.width = side(ratio * 1920);
    }
  }
  // By now both sides are set, so reading them is sound. A side worked out above can still be out
  // of range: a width of 256 at 16:9 gives a height of 144, which is refused.
  const auto in_range = [](std::int64_t v) { return v >= 256 && v <= 4096; };
  if (!in_range(*r.width) || !in_range(*r.height)) {
    return unexpected(invalid(
        fmt::format("{}x{} is outside what an image can be here (256 to 4096 pixels a side).", *r.width, *r.height)));
  }
  return {};
}

}  // namespace

std::optional<FalModel> FalModel::known(std::string_view id) {
  for (const FalModel& model : kModels) {
    if (model.id == id) return model;
  }
  return std::nullopt;
}

std::span<const FalModel> FalModel::all() { return kModels; }

std::optional<double> parse_aspect(std::string_view text) {
  const auto colon = text.find(':');
  // The split is at the first colon, so "1:2:3" fails because "2:3" isn't a number.
  if (colon == std::string_view::npos) return std::nullopt;
  const auto w = decimal(text.substr(0, colon));
  const auto h = decimal(text.substr(colon + 1));
  if (!w || !h || *w <= 0 || *h <= 0) return std::nullopt;
  const double ratio = *w / *h;
  // Both ends are excluded, so "5:1" and "1:5" are refused.
  if (!(ratio > 0.2 && ratio < 5)) return std::nullopt;
  return ratio;
}

Result<GenerationRequest, AssetError> fal_normalised(const GenerationRequest& request) {
  GenerationRequest r = request;
  if (r.kind != AssetKind::video && r.kind != AssetKind::image) {
    return unexpected(AssetError::unsupported("fal makes images and clips here; sound comes from other sources"));
  }
  // The trimmed view points into the prompt itself, so a new string is made before the prompt is
  // replaced.
  r.prompt = std::string(trimmed(r.prompt));
  if (r.prompt.empty()) return unexpected(invalid("Say what to make: the prompt is empty."));

  if (!r.model || is_blank(*r.model)) {
    r.model = std::string(r.kind == AssetKind::video ? FalModel::kDefaultVideoModel : FalModel::kDefaultImageModel);
  }
  // A name isn't trimmed, so one with a space around it is refused here.
  if (!is_model_id(*r.model)) {
    return unexpected(invalid(fmt::format("\"{}\" isn't a fal model ID (like fal-ai/flux/dev).", *r.model)));
  }
  // None for an ID outside the table, which is no error: the family checks below are then skipped.
  const std::optional<FalModel> model = FalModel::known(*r.model);
  if (model && model->kind != r.kind) {
    return unexpected(
        invalid(fmt::format("{} makes {}s, not {}s.", model->name, kind_name(model->kind), kind_name(r.kind))));
  }

  const std::int64_t most = r.kind == AssetKind::video ? 4 : 8;
  if (r.variations < 1 || r.variations > most) {
    return unexpected(
        invalid(fmt::format("Make 1 to {} {}s at a time, not {}.", most, kind_name(r.kind), r.variations)));
  }

  if (r.negative_prompt) {
    r.negative_prompt = std::string(trimmed(*r.negative_prompt));
    // A blank negative prompt becomes none before the family check, so models that take none don't
    // refuse it.
    if (r.negative_prompt->empty()) r.negative_prompt.reset();
  }
  if (model) {
    const FalFamily family = model->family;
    if (r.negative_prompt &&
        (family == FalFamily::FluxDev || family == FalFamily::FluxPro || family == FalFamily::Kling)) {
      return unexpected(invalid(fmt::format("{} takes no negative prompt.", model->name)));
    }
    if (family == FalFamily::Kling && r.seed) return unexpected(invalid(fmt::format("{} takes no seed.", model->name)));
  }

  const std::string shape = r.aspect_ratio.value_or("16:9");
  const std::optional<double> ratio = parse_aspect(shape);
  if (!ratio) return unexpected(invalid(fmt::format("\"{}\" isn't a shape; use one like 16:9.", shape)));
  if (model) {
    const auto allowed = allowed_shapes(model->family);
    // Shapes are compared as text, so "32:18" is refused where only "16:9" is listed, though the
    // ratio is the same.
    if (!allowed.empty() && std::find(allowed.begin(), allowed.end(), shape) == allowed.end()) {
      return unexpected(invalid(fmt::format("{} makes {}, not {}.", model->name, fmt::join(allowed, ", "), shape)));
    }
  }
  r.aspect_ratio = shape;

  const GenerationRequest fresh = GenerationRequest::create(r.kind, "");
  // These three go back to a new request's values, so requests that differ only in them come out
  // alike.
  r.loop = fresh.loop;
  r.instrumental = fresh.instrumental;
  r.prompt_influence = fresh.prompt_influence;

  if (r.kind == AssetKind::video) {
    TRY(fill_clip(r, model));
  } else {
    TRY(fill_picture(r, *ratio));
  }
  return r;
}

// None means that the unit isn't known or that the request lacks the length or size it is counted
// in.
std::optional<double> fal_units_per_take(const GenerationRequest& request, std::string_view unit) {
  // Case, outer spaces and a plural "s" are dropped, so " Images" matches "image" and "seconds"
  // matches "second".
  std::string u = to_lower(trimmed(unit));
  while (!u.empty() && u.back() == 's') u.pop_back();
  for (std::string_view one : {"image", "video", "call", "request", "output", "generation"}) {
    if (u == one) return 1.0;
  }
  if (u == "second" || u == "sec" || u == "video second") return request.duration;
  if (u == "minute") {
    if (!request.duration) return std::nullopt;
    return *request.duration / 60;
  }
  if (u == "megapixel" || u == "mp" || u == "output megapixel") {
    if (!request.width || !request.height) return std::nullopt;
    const double mp = static_cast<double>(*request.width) * static_cast<double>(*request.height) / 1'048'576.0;
    // Megapixels are of 1024 x 1024 pixels and rounded up, with one as the least: 1920x1080 is
    // 1.98 and counts as 2. The tiny subtraction keeps an exact whole number from being pushed up
    // by a rounding error.
    return std::max(1.0, std::ceil(mp - 1e-9));
  }
  return std::nullopt;
}

std::string percent(std::string_view text) {
  std::string out;
  for (char c : text) {
    // Works byte by byte, unsigned so that bytes above 127 print as two hex digits: "é" in UTF-8
    // becomes %C3%A9. Slashes are kept, so a path keeps its parts.
    const auto b = static_cast<unsigned char>(c);
    if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || c == '-' || c == '.' ||
        c == '/' || c == '_' || c == '~') {
      out += c;
    } else {
      out += fmt::format("%{:02X}", b);
    }
  }
  return out;
}

std::optional<double> number_of(const Json& value, std::string_view key) {
  const Object* object = value.as_object();
  if (!object) return std::nullopt;
  const Json* member = object->find(key);
  // A number written as a string isn't converted; it gives none, as a missing member does.
  if (!member || !member->as_num()) return std::nullopt;
  return member->as_num()->as_f64();
}

// Sixteen hex digits are the first 64 bits of the hash: enough to tell keys apart without keeping
// the key itself.
std::string key_hash(std::string_view key) { return sha256_hex(key).substr(0, 16); }

}  // namespace corvelin
