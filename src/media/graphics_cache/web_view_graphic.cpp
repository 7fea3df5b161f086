/*
 * Turns HTML compositions into movies, stills and element boxes by way of a web view session. For
 * a clip, own_visual decides whether its visual belongs here, stage and key_text give its place
 * and its cache key, and render_file prepares the page, opens one session and hands a frame source
 * to write_frames. Stills and measurements take a shorter path: write the page into a scratch
 * folder, open a session, read one answer, delete the folder. How a render ended is remembered
 * under the clip's id, and entry_note looks it up there.
 */
#include "media/graphics_cache/web_view_graphic.h"

#include <png.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <system_error>

#include "core/composition/composition_reader.h"
#include "core/composition/composition_rewrite.h"
#include "core/composition/composition_variables.h"
#include "core/composition/webkit_lint.h"
#include "core/files/package_modes.h"
#include "core/files/project_folder.h"
#include "core/files/read_whole_file.h"
#include "core/json/parse.h"
#include "core/json/writer.h"
#include "core/time/time.h"
#include "media/graphics_cache/composition_prep.h"
#include "media/graphics_cache/graphic_movie.h"
#include "media/graphics_cache/graphic_store.h"
#include "media/graphics_cache/html_graphics.h"
#include "media/graphics_cache/hyperframes_cli.h"
#include "media/render/graphics/file_hash.h"
#include "media/render/graphics/kit_style.h"
#include "media/web/browser.h"
#include "media/web/web_bridge.h"
#include "media/web/web_session.h"

namespace corvelin::graphics_cache {

namespace fs = std::filesystem;

namespace {

// The clip's visual when the clip is a graphic whose visual asks for this renderer.
std::optional<composition::VisualSource> own_visual(const Clip& clip) {
  // Nothing comes back when the clip is no graphic, when the graphic has no visual source, or when
  // its renderer choice isn't webkit. Callers lean on this: once own_visual has answered for a
  // clip, as_graphic() on that clip is known not to be null.
  const GraphicContent* graphic = clip.content.as_graphic();
  if (graphic == nullptr) return std::nullopt;
  auto visual = composition::VisualSource::of(*graphic);
  if (!visual || composition::VisualSource::renderer(*graphic) != composition::RendererChoice::webkit)
    return std::nullopt;
  return visual;
}

// With a project folder the visual's path is resolved through it; without one the path is used as
// it stands. stage, key_text and glass share this, so they read the same file.
fs::path composition_path(const composition::VisualSource& visual, const RenderScene& scene) {
  return scene.folder ? scene.folder->url_for_path(visual.composition) : fs::path(visual.composition);
}

bool switched_off() {
  // The variable is read anew at each call, so a change counts at once. Unset, "00" and "false"
  // all leave the web view on.
  const char* value = std::getenv("CORVELIN_WEBKIT_GRAPHICS");
  return value != nullptr && std::string_view(value) == "0";
}

// Cleanup must not change an answer already in hand, so a failed removal is ignored. The
// error_code form also keeps remove_all from throwing on a filesystem error.
void remove_quietly(const fs::path& folder) {
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

// Both the cache key and the render's session take their variables from here, so the key can't
// drift from what the page is given.
std::string variables_of(const GraphicContent& graphic) { return to_compact(composition::variables_json(graphic)); }

// The addresses a render refused: the page's own, then those it asked for while running (http and https only).
std::vector<std::string> refused_addresses(std::vector<std::string> listed, const std::vector<std::string>& asked) {
  // The order is kept, and since additions go into the searched list, an address asked for twice
  // is added once. With web addresses A and B, listed [A] and asked [A, data:x, B, B] give [A, B].
  for (const std::string& url : asked) {
    const bool web = url.starts_with("http://") || url.starts_with("https://");
    if (web && std::find(listed.begin(), listed.end(), url) == listed.end()) listed.push_back(url);
  }
  return listed;
}

// The words are a format string whose {} takes the system's message. fmt::runtime puts off
// checking it until the folder fails, so a malformed string would throw only then.
Result<void, std::string> make_folder(const fs::path& folder, std::string_view words) {
  std::error_code error;
  make_package_folders(folder, error);
  if (error) return unexpected(fmt::format(fmt::runtime(words), error.message()));
  return {};
}

// The function's text cancels animations first, so that boxes reflect the plain styles and not a
// moment of a movement, and reads offsetHeight to force a layout before measuring. The catch keeps
// one invalid selector from ending the loop over the others. The index i counts every match, also
// those skipped for having no area, so element positions can have gaps.
constexpr std::string_view kMeasureScript = R"JS((function (selectors) {
  document.getAnimations().forEach(function (a) { a.cancel(); });
  if (document.body) void document.body.offsetHeight;
  var out = [];
  selectors.forEach(function (s, f) {
    var found = [];
    try { found = document.querySelectorAll(s); } catch (e) { found = []; }
    Array.prototype.forEach.call(found, function (element, i) {
      var r = element.getBoundingClientRect();
      if (r.width > 0 && r.height > 0) out.push([f, i, r.left, r.top, r.width, r.height]);
    });
  });
  return JSON.stringify(out);
})()JS";

std::uint64_t count_of(double value) {
  if (!(value > 0)) return 0;
  return value >= 1.8e19 ? UINT64_MAX : static_cast<std::uint64_t>(value);
}

Result<std::vector<std::uint8_t>, std::string> frame_bytes(const web::WebSession& session, std::mutex& lock, double t,
                                                           bool mask, std::uint32_t width, std::uint32_t height) {
  std::optional<web::Snapshot> masked;
  // The workers of a render share one session, and taking a snapshot moves the page to time t, so
  // the lock is held from the first snapshot to the last one of this frame.
  std::unique_lock hold(lock);
  auto picture = session.snapshot_as(t, false);
  if (!picture) return unexpected(picture.error());
  if (mask) {
    // Both pictures of a frame come from one seek position: no other worker seeks in between.
    auto second = session.snapshot_as(t, true);
    if (!second) return unexpected(second.error());
    masked = std::move(*second);
  }
  hold.unlock();
  // Decoding and placing run outside the lock, beside the other worker's next snapshot.
  const auto placed_snapshot = [&](const web::Snapshot& snapshot) -> Result<std::vector<std::uint8_t>, std::string> {
    auto pixels = web::pixels_of(snapshot);
    if (!pixels) return unexpected(pixels.error());
    return placed(pixels->rgba, pixels->width, pixels->height, width, height);
  };
  auto placed_picture = placed_snapshot(*picture);
  // Without a mask the picture alone is the answer; a failure to decode or place it leaves by the
  // same return.
  if (!placed_picture || !masked) return placed_picture;
  auto placed_mask = placed_snapshot(*masked);
  if (!placed_mask) return unexpected(placed_mask.error());
  // The mask's rows follow the picture's, which makes one image of twice the height: at 64 x 36
  // that is 9216 bytes of picture, then 9216 bytes of mask.
  placed_picture->insert(placed_picture->end(), placed_mask->begin(), placed_mask->end());
  return placed_picture;
}

}  // namespace

bool available() { return !unavailable_reason(); }

std::optional<std::string> unavailable_reason() {
  // The first reason found wins, so a process whose main thread doesn't serve says so even when
  // the switch is off or the browser is missing too.
  if (!web::main_thread_serves()) return fmt::format("only the app serves {}", kWebViewName);
  if (switched_off()) return fmt::format("CORVELIN_WEBKIT_GRAPHICS is 0, which turns {} off", kWebViewName);
  if (auto missing = web::browser_missing())
    return fmt::format("{} runs only confined by bubblewrap: {}", kWebViewName, *missing);
  return std::nullopt;
}

// Where the web view can't draw, the outside renderer takes the graphic (it comes after the web view among the
// renderers), so the line says why not here and ends with what that renderer's lookup says of it.
std::string summary() {
  if (auto reason = unavailable_reason())
    return fmt::format("{} can't draw it here ({}). In this process the graphics renderer add-on would: {}",
                       kWebViewNameFirst, *reason, hyperframes_graphic::cli().summary());
  return fmt::format("{} renders it (built in, offline).", kWebViewNameFirst);
}

std::optional<graphics::GraphicStage> WebKitGraphic::stage(const SceneClip& clip, const RenderScene& scene) const {
  // No stage means this renderer passes on the clip, which leaves it to the others.
  if (!available()) return std::nullopt;
  const auto visual = own_visual(clip.clip);
  if (!visual) return std::nullopt;
  // A template the web view would draw wrong goes to the outside renderer, where there is one, which draws it
  // right; without one the web view's render says what it gets wrong.
  if (hyperframes_graphic::cli().found()) {
    // The text is linted with the kit's style applied, as the kit can take part in what the page
    // looks like. A file that can't be read doesn't count as a finding: the clip stays here, and
    // the error comes up when it is rendered.
    if (auto text = read_whole_file(composition_path(*visual, scene));
        text && composition::webkit_lint(page_text(*text, scene.kit_style.get())))
      return std::nullopt;
  }
  return graphics::GraphicStage::source;
}

std::optional<graphics::GraphicStage> WebKitGraphic::alternate_stage(const SceneClip& clip, const RenderScene&) const {
  // Only the choice of renderer counts here; unlike stage, this asks neither for availability nor
  // for a lint.
  return own_visual(clip.clip) ? std::optional(graphics::GraphicStage::source) : std::nullopt;
}

std::string WebKitGraphic::key_text(const SceneClip& saved, const RenderScene& scene) const {
  // An empty key stands for a clip that isn't this renderer's.
  const auto visual = own_visual(saved.clip);
  if (!visual) return {};
  // The file's content is hashed, not its path, so an edited composition gets a new key. A file
  // that gives no hash still gets a key, with the word "missing" in that place.
  const std::optional<std::string> hash = kit_style::file_hash(composition_path(*visual, scene));
  return fmt::format("webkit {} {}|composition {}|variables {}|kit {}", kKeyVersion, engine_key(web::engine_version()),
                     hash.value_or("missing"), variables_of(*saved.clip.content.as_graphic()),
                     scene.kit_style ? scene.kit_style->digest : std::string("none"));
}

graphics::DrawnFrame WebKitGraphic::draw(const graphics::GraphicJob&, std::int64_t) const {
  // Frames come out of render_file as a whole movie, so a call for a single frame is answered with
  // an error.
  return unexpected(std::string("built-in templates are rendered in the web view, not drawn"));
}

std::optional<std::string> WebKitGraphic::entry_note(const graphics::GraphicJob& job) const {
  return note(job.clip.clip.id);
}

std::optional<graphics::GraphicGlass> WebKitGraphic::glass(const SceneClip& clip, const RenderScene& scene) const {
  // Glass needs three things together: a kit style with glass, a visual of this renderer, and a
  // composition file that can be read and marks surfaces.
  if (!scene.kit_style || !scene.kit_style->glass) return std::nullopt;
  const auto visual = own_visual(clip.clip);
  if (!visual) return std::nullopt;
  auto text = read_whole_file(composition_path(*visual, scene));
  if (!text || !composition::marks_surfaces(*text)) return std::nullopt;
  const kit_style::KitGlass& kit = *scene.kit_style->glass;
  graphics::GraphicGlass glass;
  glass.kind = 0;
  glass.blur = kit.blur > 0 ? kit.blur : 0;  // negative and not-a-number blurs count as none
  glass.shade = 0.5;
  glass.edge = 0.6;
  glass.whole = false;
  // None maps to 0, AsDesigned to 1 and every other kit shadow to 2.
  glass.shadow = kit.shadow == kit_style::KitGlassShadow::None         ? 0
                 : kit.shadow == kit_style::KitGlassShadow::AsDesigned ? 1
                                                                       : 2;
  return glass;
}

Result<void, std::string> WebKitGraphic::render_file(const graphics::GraphicJob& job, const fs::path& movie,
                                                     const graphics::Cancelled& cancelled,
                                                     const graphics::Progress& progress) const {
  const std::string& clip_id = job.clip.clip.id;
  // The two early exits below go through this, so they too leave their error under the clip's id;
  // later failures are remembered at the end.
  const auto failed = [&clip_id](std::string text) -> Result<void, std::string> {
    remember(clip_id, unexpected(text));
    return unexpected(std::move(text));
  };
  if (!own_visual(job.clip.clip)) return failed("not a built-in template");
  if (!movie.has_parent_path()) return failed("no entry folder");
  // The work folder lies beside the movie in its entry folder, which is why a movie path without a
  // parent is refused above.
  const fs::path work = movie.parent_path() / "work";
  // Everything that can fail runs inside this lambda, so each early return still reaches the
  // cleanup and the remembering after it. The session is a local here and is therefore gone before
  // its folder is deleted.
  const auto rendered = [&]() -> Result<std::vector<std::string>, std::string> {
    auto prepared = prepare(job, work / "composition");
    if (!prepared) return unexpected(prepared.error());
    auto text = read_whole_file(prepared->index);
    if (!text) return unexpected(fmt::format("can't read it back: {}", text.error().message()));
    // stage lints only where an outside renderer is found. This lint of the prepared page is what
    // stops a template the web view draws wrong when there is none.
    if (auto finding = composition::webkit_lint(*text)) return unexpected(*finding);

    // Rounds a page size to whole pixels between 1 and 65536. Zero, negative and not-a-number
    // sizes fail r >= 1 and become 1, so fit never gets an empty side and the cast stays in range.
    const auto whole = [](double v) {
      const double r = std::round(v);
      return r >= 1 ? (r >= 65536 ? 65536u : static_cast<std::uint32_t>(r)) : 1u;
    };
    // The page is fitted to the graphic's own height, not to the doubled one used for writing,
    // since picture and mask are placed separately.
    const Fit size = fit(whole(prepared->width), whole(prepared->height), job.graphic.width, job.graphic.height);
    auto session =
        web::WebSession::open(*prepared, work, variables_of(*job.clip.clip.content.as_graphic()), size.width);
    if (!session) return unexpected(session.error());

    const bool mask = job.graphic.has_panels();
    std::mutex lock;
    const std::uint32_t width = job.graphic.width, height = job.graphic.height;
    const std::int64_t frame_duration = job.graphic.frame_duration;
    const FrameSource source = [&](std::int64_t i) -> graphics::DrawnFrame {
      // Frame i is drawn at i frame durations from the composition's start, whatever the graphic's phase.
      const double t =
          static_cast<double>(static_cast<__int128>(i) * frame_duration) / static_cast<double>(Time::per_second);
      auto bytes = frame_bytes(*session, lock, t, mask, width, height);
      if (!bytes) return unexpected(bytes.error());
      return std::optional<text::Bitmap>(text::Bitmap{std::move(*bytes), width, mask ? height * 2 : height});
    };
    // The writer must be told the size of the frames it gets, so a copy of the job carries the
    // doubled height and the caller's job keeps its own.
    graphics::GraphicJob writing = job;
    if (mask) writing.graphic.height = height * 2;
    auto written = write_frames(writing, kFrameWorkers, cancelled, onward(progress), movie, source);
    if (!written) return unexpected(written.error());
    // Reports the full count once the movie is written, so a listener ends at the total whatever
    // was reported before.
    if (progress) progress(job.graphic.frames, job.graphic.frames);
    // Asked only now because the page may request addresses at any frame. If the question itself
    // fails, the movie is kept and only the page's listed addresses are noted.
    auto asked = session->refused();
    return refused_addresses(prepared->remote_urls, asked ? *asked : std::vector<std::string>{});
  }();
  remove_quietly(work);
  // Successes are remembered as well as errors, so a render that works replaces an earlier failure
  // of the same clip.
  remember(clip_id, rendered);
  if (!rendered) return unexpected(rendered.error());
  return {};
}

Result<StillPicture, std::string> still_linted(std::string_view composition, std::string_view variables,
                                               const kit_style::KitStyle* kit, std::uint32_t width, std::uint32_t,
                                               double seconds, const fs::path& scratch, bool lint) {
  // The lint comes before the availability check, so a page with a finding can go to the outside
  // renderer even in a process that has no web view.
  if (lint) {
    if (auto finding = composition::webkit_lint(page_text(composition, kit))) {
      // What the web view draws wrong the outside renderer draws right, where there is one.
      if (hyperframes_graphic::cli().found())
        return outside_still(composition, variables, kit, width, seconds, scratch);
      return unexpected(*finding);
    }
  }
  if (!available())
    return unexpected(fmt::format("{} can't draw here (not in the app, or the runtime missing)", kWebViewName));
  // As in render_file, the lambda closes the session before the scratch folder is removed, on
  // success and on failure alike.
  auto picture = [&]() -> Result<StillPicture, std::string> {
    const fs::path folder = scratch / "composition";
    if (auto made = make_folder(folder, "can't make the still's folder: {}"); !made) return unexpected(made.error());
    auto prepared = write_page(composition, kit, folder);
    if (!prepared) return unexpected(prepared.error());
    auto session = web::WebSession::open(*prepared, scratch, variables, width);
    if (!session) return unexpected(session.error());
    auto pixels = session->frame_as(seconds, false);
    if (!pixels) return unexpected(pixels.error());
    // Snapshot pixels are premultiplied, while StillPicture holds straight alpha. Without this
    // step half-clear edges would come out too dark.
    unpremultiply(pixels->rgba);
    return StillPicture{std::move(pixels->rgba), pixels->width, pixels->height};
  }();
  remove_quietly(scratch);
  return picture;
}

namespace {

Result<void, std::string> still_written(std::string_view composition, std::string_view variables,
                                        const kit_style::KitStyle* kit, std::uint32_t width, std::uint32_t height,
                                        double seconds, const fs::path& scratch, const fs::path& png, bool lint) {
  // The picture's own size goes to write_png, because its height follows the composition and can
  // differ from the height asked for.
  auto picture = still_linted(composition, variables, kit, width, height, seconds, scratch, lint);
  if (!picture) return unexpected(picture.error());
  return write_png(picture->rgba, picture->width, picture->height, png);
}

}  // namespace

Result<void, std::string> still_png(std::string_view composition, std::string_view variables,
                                    const kit_style::KitStyle* kit, std::uint32_t width, std::uint32_t height,
                                    double seconds, const fs::path& scratch, const fs::path& png) {
  return still_written(composition, variables, kit, width, height, seconds, scratch, png, true);
}

Result<void, std::string> poster_png(std::string_view composition, std::string_view variables,
                                     const kit_style::KitStyle* kit, std::uint32_t width, std::uint32_t height,
                                     double seconds, const fs::path& scratch, const fs::path& png) {
  return still_written(composition, variables, kit, width, height, seconds, scratch, png, false);
}

Result<MeasuredFields, std::string> field_boxes(std::string_view composition, std::string_view variables,
                                                const kit_style::KitStyle* kit,
                                                const std::vector<std::string>& selectors, const fs::path& scratch) {
  if (!available())
    return unexpected(fmt::format("{} can't measure here (not in the app, or the runtime missing)", kWebViewName));
  auto measured = [&]() -> Result<MeasuredFields, std::string> {
    const fs::path folder = scratch / "composition";
    if (auto made = make_folder(folder, "can't make the measure's folder: {}"); !made) return unexpected(made.error());
    auto prepared = write_page(composition, kit, folder);
    if (!prepared) return unexpected(prepared.error());
    Array list;
    for (const std::string& selector : selectors) list.emplace_back(selector);
    const std::string script = std::string(kMeasureScript) + to_compact(Json(std::move(list))) + ")";
    std::optional<std::string> answer;
    {
      // The width of 16 is small because no picture is taken from this session. The braces end it
      // as soon as its answer is copied out.
      auto session = web::WebSession::open(*prepared, scratch, variables, 16);
      if (!session) return unexpected(session.error());
      auto text = session->evaluate_text("measuring the fields", script);
      if (!text) return unexpected(text.error());
      // An evaluation can succeed and still give no text, which is reported apart from an error of
      // the evaluation.
      if (!*text) return unexpected(std::string("the measure returned nothing"));
      answer = std::move(**text);
    }
    auto json = parse(*answer);
    if (!json) return unexpected(fmt::format("the measure's answer: {}", json.error().message));
    if (!json->is_array()) return unexpected(std::string("the measure's answer isn't a list"));
    MeasuredFields fields{prepared->width, prepared->height, {}};
    for (const Json& entry : *json->as_array()) {
      if (!entry.is_array()) continue;
      std::vector<double> numbers;
      // Items that aren't numbers are dropped, so an entry holding one ends up shorter than six
      // and is skipped whole, never read with its values shifted.
      for (const Json& item : *entry.as_array())
        if (item.is_num()) numbers.push_back(item.as_num()->as_f64().value_or(0));
      if (numbers.size() != 6) continue;
      // An entry [0, 0, 10, 20, 30, 40] becomes selector 0, element 0, at left 10 and top 20, 30
      // wide and 40 high.
      fields.boxes.push_back(
          MeasuredBox{count_of(numbers[0]), count_of(numbers[1]), numbers[2], numbers[3], numbers[4], numbers[5]});
    }
    return fields;
  }();
  remove_quietly(scratch);
  return measured;
}

Result<void, std::string> write_png(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height,
                                    const fs::path& png) {
  std::error_code error;
  if (png.has_parent_path()) make_package_folders(png.parent_path(), error);
  if (error) return unexpected(fmt::format("can't make the poster folder: {}", error.message()));
  // libpng gets only a pointer and reads width x height x 4 bytes from it, so a shorter buffer has
  // to be refused here. The product is formed as size_t to keep it from wrapping at 32 bits.
  if (rgba.size() < std::size_t{width} * height * 4 || width == 0 || height == 0)
    return unexpected(std::string("can't write the poster: a frame's size doesn't match its pixels"));
  // In process 123, still.png is first written as still.123.png. Lying in the same folder, it can
  // be renamed without crossing filesystems, and a reader of the final path doesn't meet a
  // half-written picture.
  fs::path temporary = png;
  temporary.replace_extension(fmt::format("{}.png", ::getpid()));
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGBA;
  const bool wrote = png_image_write_to_file(&image, temporary.c_str(), 0, rgba.data(), 0, nullptr) != 0;
  const std::string why = image.message[0] != '\0' ? std::string(image.message) : std::string("unknown error");
  png_image_free(&image);
  if (!wrote) {
    // Neither failure leaves the temporary file behind. The second removal uses its own error code
    // so that the rename's message survives.
    fs::remove(temporary, error);
    return unexpected(fmt::format("can't write the poster: {}", why));
  }
  fs::rename(temporary, png, error);
  if (error) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    return unexpected(fmt::format("can't put the poster in place: {}", error.message()));
  }
  return {};
}

void unpremultiply(std::span<std::uint8_t> rgba) {
  // Stops at the last whole pixel; up to three leftover bytes stay as they are.
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
    const unsigned a = rgba[i + 3];
    if (a == 0 || a == 255) continue;
    // Adding a / 2 rounds to the nearest value: 64 at alpha 128 gives (16320 + 64) / 128 = 128. A
    // colour above its alpha isn't valid premultiplied data, and the cap holds it at 255: 200 at
    // alpha 100 would give 510.
    for (std::size_t c = 0; c < 3; ++c)
      rgba[i + c] = static_cast<std::uint8_t>(std::min(255u, (rgba[i + c] * 255u + a / 2) / a));
  }
}

}  // namespace corvelin::graphics_cache
