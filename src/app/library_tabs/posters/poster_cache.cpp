/*
 * Answers which picture a template tile can show now, and whether the caller must start a render
 * for a better one. `picture` writes the template's own poster first, then looks for the kit
 * poster under a name derived from everything that shapes it. If that file is missing it hands out
 * a job and marks its path in `pending_`, which blocks further jobs until `finished` or `abandon`
 * is called with that same job.
 */
#include "app/library_tabs/posters/poster_cache.h"

#include <unistd.h>

#include <cstdio>
#include <span>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "core/files/atomic_write.h"
#include "core/graphic_templates/graphic_template.h"
#include "core/hash/sha256.h"
#include "core/kit/graphics_tokens.h"
#include "core/model/project.h"
#include "media/render/graphics/kit_style.h"

namespace corvelin::app::library_tabs::posters {
namespace {

namespace fs = std::filesystem;

// The first 8 bytes of the SHA-256 digest, as 16 lower-case hex digits.
std::string digits(std::string_view bytes) {
  const Sha256Digest digest = Sha256::of(bytes);
  return lowercase_hex(std::span<const std::uint8_t>(digest.data(), 8));
}

std::string_view poster_bytes(const graphic_templates::GraphicTemplate& graphic) {
  if (!graphic.poster_image) return {};
  return {reinterpret_cast<const char*>(graphic.poster_image->data()), graphic.poster_image->size()};
}

}  // namespace

std::string plain_poster_name(const graphic_templates::GraphicTemplate& graphic) {
  return fmt::format("{}-plain-{}.png", graphic.id, digits(poster_bytes(graphic)));
}

std::string kit_poster_name(const graphic_templates::GraphicTemplate& graphic, std::string_view kit_css) {
  // The kit's whole CSS text goes into the key, so a one-character change in it gives a new name
  // and the old file stays valid for the old kit.
  const std::string key = fmt::format("poster 1\ntemplate {}\ncomposition {}\nkit {}\nsize {}x{}", graphic.full_id(),
                                      digits(graphic.composition), kit_css, kPosterWidth, kPosterHeight);
  return fmt::format("{}-{}.png", graphic.id, digits(key));
}

PosterCache::PosterCache(fs::path folder, bool can_render) : folder_(std::move(folder)), can_render_(can_render) {}

void PosterCache::follow_kit(const Project& project, const fs::path& project_folder) {
  std::optional<std::string> key = kit_state_key(project.metadata);
  // Also keeps set_kit's style while the project has no kit of its own.
  if (kit_key_ && *kit_key_ == key) return;
  std::optional<kit_style::KitStyle> style = kit_style::KitStyle::for_project(project, project_folder);
  style_ = style ? std::make_shared<const kit_style::KitStyle>(std::move(*style)) : nullptr;
  // Stored even when no style came back, so the style isn't asked for again until the key changes.
  kit_key_ = std::move(key);
}

void PosterCache::set_kit(std::optional<kit_style::KitStyle> style) {
  style_ = style ? std::make_shared<const kit_style::KitStyle>(std::move(*style)) : nullptr;
  // The inner none equals the key of a project without a kit, so a later `follow_kit` for such a
  // project returns early and leaves this style in place.
  kit_key_ = std::optional<std::string>{};
}

bool PosterCache::present(const fs::path& path) {
  if (ready_.contains(path)) return true;
  std::error_code ec;
  // A missing file isn't remembered, so it is looked for again on the next call.
  if (!fs::is_regular_file(path, ec)) return false;
  ready_.insert(path);
  return true;
}

std::optional<fs::path> PosterCache::plain(const graphic_templates::GraphicTemplate& graphic) {
  if (!graphic.poster_image) return std::nullopt;
  fs::path path = folder_ / plain_poster_name(graphic);
  if (present(path)) return path;
  std::error_code ec;
  fs::create_directories(folder_, ec);
  if (ec) return std::nullopt;
  fs::path temporary = path;
  // With process id 4711, "a-plain-X.png" is written by way of "a-plain-X.4711.png", so two
  // processes sharing the folder don't use the same temporary file.
  temporary.replace_extension(fmt::format("{}.png", ::getpid()));
  if (!write_atomically(poster_bytes(graphic), path, temporary)) return std::nullopt;
  ready_.insert(path);
  return path;
}

PosterAnswer PosterCache::picture(const graphic_templates::GraphicTemplate& graphic) {
  std::optional<fs::path> own = plain(graphic);
  const bool kit_kind = !graphic.is_saved() || graphic.renderer == composition::RendererChoice::webkit;
  if (!style_ || !kit_kind) return PosterAnswer{std::move(own), false, false, std::nullopt};
  fs::path kit = folder_ / kit_poster_name(graphic, style_->css);
  if (present(kit)) return PosterAnswer{std::move(kit), true, false, std::nullopt};
  // A change of kit doesn't clear `pending_`, so a job from the old kit holds the turn until it is
  // reported.
  if (can_render_ && !pending_ && !failed_.contains(kit)) {
    pending_ = kit;
    return PosterAnswer{std::move(own), false, true, PosterJob{graphic.full_id(), std::move(kit), style_}};
  }
  const bool waiting = pending_ == kit;
  return PosterAnswer{std::move(own), false, waiting, std::nullopt};
}

void PosterCache::finished(const PosterJob& job, const Result<void, std::string>& result) {
  // A late report for another path must not free the turn of the job now running.
  if (pending_ == job.path) pending_.reset();
  if (result) {
    ready_.insert(job.path);
    return;
  }
  std::fputs(fmt::format("corvelin-app: the {} poster failed: {}\n", job.template_id, result.error()).c_str(), stderr);
  failed_[job.path] = result.error();
}

void PosterCache::abandon(const PosterJob& job) {
  if (pending_ == job.path) pending_.reset();
}

}  // namespace corvelin::app::library_tabs::posters
