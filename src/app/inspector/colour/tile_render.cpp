/*
 * Renders take pictures to PNG files, prepares the picture folder and the list of looks, and
 * brings a picked .cube file into the project. A tile goes from a one-clip project through the
 * frame renderer to a file that gets its final name only when complete. colour_tick empties the
 * folder it is given, so pictures written there earlier are lost. Failures come back as text,
 * except in colour_tick, which leaves the wheel unset and still scans.
 */
#include "app/inspector/colour/tile_render.h"

#include <algorithm>
#include <system_error>

#include <fmt/format.h>

#include "api/ops/media_intake_ops.h"
#include "api/service/call_context.h"
#include "api/service/engine_service.h"
#include "app/inspector/colour/wheel_face.h"
#include "assets/shared_library.h"
#include "core/files/atomic_write.h"
#include "core/files/package_modes.h"
#include "core/files/project_folder.h"
#include "core/files/write_whole_file.h"
#include "core/ids/ids.h"
#include "core/model/project.h"
#include "core/text/ascii_text.h"
#include "media/composition/frame_renderer.h"
#include "media/composition/render_context.h"
#include "media/io/png/png_writer.h"
#include "media/render/colour/lut_cache.h"

namespace corvelin::app::inspector::colour {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kTileWidth = 240;

std::string_view bytes_of(const std::vector<std::uint8_t>& data) {
  return {reinterpret_cast<const char*>(data.data()), data.size()};
}

// Through "{output}.partial", so a tile being written is never taken for a finished one.
Result<void, std::string> write_then_rename(const std::vector<std::uint8_t>& data, const fs::path& output) {
  // The extension is swapped, not added: tile.png is written as tile.partial.
  fs::path partial = output;
  partial.replace_extension("partial");
  if (auto written = write_atomically(bytes_of(data), output, partial); !written)
    return unexpected(fmt::format("{}: {}", project_folder::path_text(partial), written.error().message()));
  return {};
}

Project tile_project(const MediaItem& media, const std::vector<Effect>& effects, FrameRate rate) {
  const auto [width, height] = tile_size(media);
  Project project = Project::create("Tile");
  project.settings.width = width;
  project.settings.height = height;
  project.settings.frameRate = rate;
  MediaItem shown = media;
  shown.look = effects;
  project.media.push_back(shown);

  Track track;
  track.id = ids::make("trk");
  track.kind = TrackKind::video;
  track.name = "Camera";
  track.rippleMode = ripple_mode_default_for_track_named(track.name);
  const Time frame = rate.frame_duration();
  // The clip is two frames long from 0, so the frame rendered at time 0 lies inside it.
  Clip clip = Clip::create(ClipContent::media(media.id), Time{0}, frame + frame);
  clip.id = "clip_tile";
  // A length that is not positive (bad metadata) starts the clip at the file's start.
  if (media.duration && media.duration->flicks > 0)
    clip.sourceStart = Time::from_seconds(media.duration->seconds() / 3);
  track.clips.push_back(std::move(clip));
  project.videoTracks.push_back(std::move(track));
  return project;
}

}  // namespace

std::pair<std::int64_t, std::int64_t> tile_size(const MediaItem& media) {
  const std::int64_t w = media.width.value_or(0);
  const std::int64_t h = media.height.value_or(0);
  if (w <= 0 || h <= 0) return {kTileWidth, 135};
  // 1920 × 1080 gives 240 × 1080 / 1920 = 135. The division drops the fraction, so 10000 × 10
  // comes to 0 and is raised to 1. The product is taken in 128 bits because 240 times a large
  // height can overflow 64.
  const __int128 high = static_cast<__int128>(kTileWidth) * h / w;
  return {kTileWidth, static_cast<std::int64_t>(std::clamp<__int128>(high, 1, INT64_MAX))};
}

Result<void, std::string> render_tile(const MediaItem& media, const std::vector<Effect>& effects,
                                      std::int64_t numerator, std::int64_t denominator,
                                      const project_folder::ProjectFolder& folder,
                                      std::shared_ptr<const render::RenderAssets> analysis, const fs::path& output) {
  FrameRate rate{numerator, denominator};
  // The duration is asked for only once the rate is positive. A frame of no length would leave the
  // clip empty, so that rate is replaced as well.
  if (!rate.positive() || rate.frame_duration().flicks <= 0) rate = FrameRate{30, 1};
  render::RenderContext context = render::RenderContext::create(tile_project(media, effects, rate), folder,
                                                                std::move(analysis), false, std::nullopt);
  const render::FrameRenderer renderer(std::move(context));
  auto png = renderer.png_data(Time{0}, std::nullopt);
  if (!png) return unexpected(png.error().text());
  return write_then_rename(*png, output);
}

ColourTick colour_tick(const std::optional<fs::path>& picture_folder, const project_folder::ProjectFolder& folder,
                       const std::map<std::string, std::string>& environment) {
  ColourTick tick;
  tick.picture_folder = picture_folder;
  if (picture_folder) {
    std::error_code ignored;
    // Deletes the folder with everything in it, so it must hold nothing but pictures that can be
    // drawn again. Errors are dropped, and the scan below runs whatever happens here.
    fs::remove_all(*picture_folder, ignored);
    make_package_folders(*picture_folder, ignored);
    constexpr std::uint32_t size = 192;
    const std::vector<std::uint8_t> pixels = wheel_face(size, 0x171717);
    if (auto png = png::frame_png(size, size, pixels)) {
      const fs::path wheel = *picture_folder / "wheel.png";
      // The path is passed on only after the write succeeded, so a wheel that is set names a
      // written file.
      if (write_whole_file(wheel, bytes_of(*png))) tick.wheel = wheel;
    }
  }
  const SharedLibrary library = SharedLibrary::locate(environment);
  tick.scan = scan_looks(folder, library.url(SharedLibraryFolder{SharedLibraryFolder::looks}));
  return tick;
}

Result<std::string, std::string> colour_import(const fs::path& file, EngineService& service) {
  const std::string name = project_folder::path_text(file.filename());
  const std::size_t dot = name.rfind('.');
  // Only the text after the last dot counts, in any ASCII case: look.CUBE passes, look.cube.bak
  // and a name without a dot don't.
  if (dot == std::string::npos || !equals_ignoring_ascii_case(std::string_view(name).substr(dot + 1), "cube"))
    return unexpected(std::string("That isn't a .cube file."));
  // Parsed before the import, so a file that fails here is never brought into the project.
  if (!LUTCache::shared().lut(file)) return unexpected(std::string("That .cube file can't be read."));
  ImportMediaRequest request;
  request.files = {project_folder::path_text(file)};
  request.author = "user";
  auto imported = media_intake_ops::import_media(service, request, CallContext::create("user"));
  if (!imported) return unexpected(std::move(imported).error().message);
  // An import that reports no file or an empty path counts as a failure, so a returned path is
  // never empty.
  if (imported->files.empty() || imported->files.front().path.empty())
    return unexpected(std::string("Nothing came in."));
  return imported->files.front().path;
}

}  // namespace corvelin::app::inspector::colour
