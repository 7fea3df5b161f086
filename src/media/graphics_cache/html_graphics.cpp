/*
 * Renders HyperFrames compositions by running the command-line renderer inside a bubblewrap
 * sandbox and reading back the PNG frames it writes. `render_file` turns the frames into a cache
 * entry's movie and `outside_still` picks one of them as a still; both write the page into a
 * "composition" folder first and then go through `run_renderer`. Each deletes its work folder
 * whatever the outcome, so the frames must be read before that. `render_file` also remembers its
 * outcome under the clip's id, the id `entry_note` asks for, so the note is read after the render.
 */
#include "media/graphics_cache/html_graphics.h"

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <system_error>
#include <tuple>

#include "core/composition/composition_reader.h"
#include "core/composition/composition_variables.h"
#include "core/files/package_modes.h"
#include "core/files/project_folder.h"
#include "core/files/remove_tree.h"
#include "core/files/suite_names.h"
#include "core/files/write_whole_file.h"
#include "core/json/writer.h"
#include "core/numeric/saturating.h"
#include "media/graphics_cache/composition_prep.h"
#include "media/graphics_cache/graphic_movie.h"
#include "media/graphics_cache/hyperframes_cli.h"
#include "media/graphics_cache/hyperframes_render.h"
#include "media/graphics_cache/render_filter.h"
#include "media/graphics_cache/render_watch.h"
#include "media/io/ffmpeg/child_process.h"
#include "media/render/graphics/file_hash.h"
#include "media/render/graphics/kit_style.h"
#include "media/web/browser.h"

// POSIX has the program declare this variable itself.
extern char** environ;

namespace corvelin::graphics_cache {

namespace fs = std::filesystem;
using namespace hyperframes_graphic;

namespace {

// Part of `key_text`, so raising it gives each composition a new key and has it rendered afresh.
// Raise it when a change here alters the pictures made from the same input.
constexpr int kPipelineVersion = 2;
constexpr std::string_view kName = "HyperFrames";
// Fifteen minutes, the time limit handed to `run` for one render.
constexpr std::chrono::seconds kLimit{900};

// Empty for a clip whose content isn't a graphic and for a graphic with no composition visual. The
// methods below use it to decide whether a clip is theirs.
std::optional<composition::VisualSource> visual_of(const Clip& clip) {
  const GraphicContent* graphic = clip.content.as_graphic();
  return graphic ? composition::VisualSource::of(*graphic) : std::nullopt;
}

// The clip must hold a graphic, as the pointer isn't checked here; callers go through `visual_of`
// first. The same text goes into the key and onto the command line, so a changed variable changes
// the key too.
std::string variables_of(const Clip& clip) {
  return to_compact(composition::variables_json(*clip.content.as_graphic()));
}

// What the sandbox sees of the work folder on disk; the rest of it is in memory, made by the sandbox. What a
// render that was killed left there goes first: it counts against no render's bound.
Result<void, std::string> make_folders(const fs::path& work) {
  std::error_code cleared;
  remove_tree(work / "output", cleared);
  if (cleared) return unexpected(fmt::format("can't clear the render's folder: {}", cleared.message()));
  for (const fs::path& folder : {work / "bin", work / "output"}) {
    std::error_code error;
    make_package_folders(folder, error);
    if (error) return unexpected(fmt::format("can't make the render's folder: {}", error.message()));
  }
  // Starts the log empty, so a refused call found after the run belongs to this run.
  if (auto log = write_whole_file(work / "stub-calls.log", ""); !log)
    return unexpected(fmt::format("can't make the render's folder: {}", log.error().message()));
  return {};
}

// The application's environment with the child's home, temporary and cache folders inside the work folder, the
// stand-in programs, and the renderer's calls home switched off.
std::map<std::string, std::string> child_environment(const Cli& cli, const fs::path& work) {
  std::map<std::string, std::string> env;
  // Walks the null-terminated list of "NAME=value" texts, cutting at the first equals sign since a
  // value may hold more of them. An entry without one is dropped.
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string_view text(*entry);
    const std::size_t equals = text.find('=');
    if (equals != std::string_view::npos)
      env[std::string(text.substr(0, equals))] = std::string(text.substr(equals + 1));
  }
  // The folder of the chosen node comes first, so a script that looks up "node" by name finds that
  // one. For a node in /opt/node/bin the path starts "/opt/node/bin:/usr/bin:".
  std::string path;
  if (cli.node.has_parent_path()) path = cli.node.parent_path().string() + ":";
  env["PATH"] = path + "/usr/bin:/bin:/usr/sbin:/sbin";
  const fs::path home = work / "home";
  env["HOME"] = home.string();
  env["XDG_CACHE_HOME"] = (home / ".cache").string();
  env["XDG_CONFIG_HOME"] = (home / ".config").string();
  env["XDG_DATA_HOME"] = (home / ".local" / "share").string();
  env["TMPDIR"] = "/tmp";
  env["HYPERFRAMES_FFMPEG_PATH"] = (work / "bin" / "ffmpeg").string();
  env["HYPERFRAMES_FFPROBE_PATH"] = (work / "bin" / "ffprobe").string();
  env["NIMBRELLO_STUB_LOG"] = (work / "stub-calls.log").string();
  // DO_NOT_TRACK is the common switch the renderer's usage reports also honour.
  for (const char* off : {"HYPERFRAMES_NO_TELEMETRY", "HYPERFRAMES_NO_UPDATE_CHECK", "HYPERFRAMES_NO_AUTO_INSTALL",
                          "HYPERFRAMES_SKIP_SKILLS", "DO_NOT_TRACK"})
    env[off] = "1";
  env.erase("HYPERFRAMES_STDOUT_IS_TTY");
  // The renderer's browser library takes the shell from PRODUCER_HEADLESS_SHELL_PATH; its own name is the other.
  for (const char* browser : {"HYPERFRAMES_BROWSER_PATH", "PRODUCER_HEADLESS_SHELL_PATH"}) {
    // With no browser found, an inherited setting is erased: it could name a program that
    // `run_renderer` hasn't listed for the sandbox.
    if (cli.browser)
      env[browser] = cli.browser->string();
    else
      env.erase(browser);
  }
  return env;
}

// The PNG files the renderer wrote, by path; an unreadable folder or entry counts as none.
std::vector<fs::path> frame_files(const fs::path& folder) {
  std::vector<fs::path> out;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::string extension = it->path().extension().string();
    // The cast matters: `tolower` is undefined for a negative `char`, which a byte outside ASCII
    // can be.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    // A separate error code, so that one entry whose type can't be read is skipped without ending
    // the loop.
    std::error_code kind;
    if (extension == ".png" && it->is_regular_file(kind)) out.push_back(it->path());
  }
  // A directory lists its files in no set order, and the callers take a place in this list as the
  // frame number. The order is that of text, so it relies on numbers padded with zeros: "10" sorts
  // before "9" but after "09".
  std::sort(out.begin(), out.end());
  return out;
}

// The frames' size as the renderer captures them: the preset's, else the composition's own.
RenderAsk ask_of(std::int64_t frames, std::optional<std::string_view> preset, double width, double height) {
  // Rounds and keeps the result between 1 and 65,536, so 1079.6 becomes 1080 and a size of 0
  // becomes 1.
  const auto whole = [](double v) { return static_cast<std::uint32_t>(std::clamp(std::round(v), 1.0, 65536.0)); };
  RenderAsk ask{frames, whole(width), whole(height)};
  // A preset without a known size leaves the composition's own size in place.
  if (const auto size = preset ? preset_size(*preset) : std::nullopt) std::tie(ask.width, ask.height) = *size;
  return ask;
}

// Runs the renderer on the page in work/"composition", confined and held to the bounds, into work/"output"/"frames"
// (the renderer writes its frames beside that folder and moves them in, so the folder above is on disk too): the
// PNG frames it wrote, in order, or the one sentence that says why there are none.
Result<std::vector<fs::path>, std::string> run_renderer(const Cli& renderer, const fs::path& work,
                                                        const std::string& fps, const std::string& variables,
                                                        std::optional<std::string_view> preset, const RenderAsk& ask,
                                                        const RenderBounds& bounds,
                                                        const std::function<void(std::string_view)>& on_line,
                                                        const graphics::Cancelled& cancelled) {
  if (auto made = make_folders(work); !made) return unexpected(made.error());
  // The "bin" folder must exist by now, which is why `make_folders` runs first.
  for (const char* program : {"ffmpeg", "ffprobe"})
    if (auto written = write_program(work / "bin" / program); !written) return unexpected(written.error());
  // Without bubblewrap the render is refused; there is no path that runs the renderer outside the
  // sandbox.
  if (web::bubblewrap_missing())
    return unexpected(std::string("This computer has no bubblewrap, so the network can't be shut for the render."));

  // The files the sandbox has to let the child see. The browser is listed when one was found, the
  // same condition under which `child_environment` names it.
  std::vector<fs::path> programs{renderer.node, renderer.script};
  if (renderer.browser) programs.push_back(*renderer.browser);
  // The same sizes go to the sandbox's arguments and to the watch, so both work from one set of
  // limits.
  const ScratchSizes scratch = scratch_sizes(bounds);
  std::vector<std::string> arguments =
      sandbox_arguments(work, scratch, programs, {package_tree(renderer.script)},
                        font_configuration(environment_value("FONTCONFIG_FILE"), environment_value("FONTCONFIG_PATH")));
  std::vector<std::string> command = {renderer.node.string(),
                                      renderer.script.string(),
                                      "render",
                                      (work / "composition").string(),
                                      "--output",
                                      (work / "output" / "frames").string(),
                                      "--format",
                                      "png-sequence",
                                      "--fps",
                                      fps,
                                      "--variables",
                                      variables};
  if (preset) command.insert(command.end(), {"--resolution", std::string(*preset)});
  const std::vector<std::string> limited = limited_command(command);
  // Bubblewrap reads its own options first and takes what follows as the command to run, so the
  // renderer's command goes last.
  arguments.insert(arguments.end(), limited.begin(), limited.end());

  auto filter = render_filter();
  if (!filter) return unexpected(fmt::format("{} didn't start: {}", kName, filter.error()));
  int ready[2];
  // Close-on-exec keeps both ends out of other programs this process may start at the same time.
  // The child gets its read end through `inherited` below.
  if (::pipe2(ready, O_CLOEXEC) != 0)
    return unexpected(fmt::format("{} didn't start: {}", kName, std::strerror(errno)));
  FileDescriptor wait_end(ready[0]);
  FileDescriptor go(ready[1]);
  av::ChildStreams streams;
  streams.input = false;
  streams.own_group = true;
  streams.environment = child_environment(renderer, work);
  streams.folder = work;
  streams.inherited = {{wait_end.get(), kReadyDescriptor}, {filter->get(), kFilterDescriptor}};
  auto child = av::ChildProcess::spawn(std::string(web::kBubblewrap), arguments, streams);
  // The spawn is over, so our copies of the child's descriptors are closed, and before the check
  // so that a failed start closes them too.
  wait_end.close();
  filter->close();
  if (!child) return unexpected(fmt::format("{} didn't start: {}", kName, child.error()));

  OutputTail tail;
  // The pipe's write end moves into the watch here, so `go` must not be used afterwards.
  RenderWatch watch(std::string(kName), ask, bounds, scratch, work, std::move(go), cancelled);
  auto ended =
      run(*child, kName, kLimit, on_line, cancelled, tail, [&](pid_t sandbox) { return watch.passed(sandbox); });
  // A renderer that ran but ended badly is turned into the same kind of error as a run that
  // failed, with the end of its output as the reason. One branch below then handles both.
  if (ended && !ended->success())
    ended = unexpected(fmt::format("{} failed ({}): {}", kName, ended->describe(), tail.summary()));
  if (!ended) {
    if (auto call = refused_call(work / "stub-calls.log"))
      return unexpected(
          fmt::format("{} (HyperFrames wanted ffmpeg for `{}`, which Nimbrello doesn't ship: "
                      "compositions with <video> or <audio> can't render yet)",
                      ended.error(), *call));
    return unexpected(ended.error());
  }
  std::vector<fs::path> pngs = frame_files(work / "output" / "frames");
  // An empty list is an error even after a successful exit. Both callers count on at least one
  // frame, since they compute `size() - 1`.
  if (pngs.empty()) return unexpected(std::string("HyperFrames finished without writing any frames"));
  return pngs;
}

}  // namespace

std::optional<graphics::GraphicStage> HyperFramesGraphic::stage(const SceneClip& clip, const RenderScene&) const {
  return visual_of(clip.clip) ? std::optional(graphics::GraphicStage::source) : std::nullopt;
}

std::optional<graphics::GraphicStage> HyperFramesGraphic::alternate_stage(const SceneClip& clip,
                                                                          const RenderScene&) const {
  const GraphicContent* graphic = clip.clip.content.as_graphic();
  // Offered as the alternate only where the clip's own choice is the web-view renderer.
  if (!graphic || !composition::VisualSource::of(*graphic) ||
      composition::VisualSource::renderer(*graphic) != composition::RendererChoice::webkit)
    return std::nullopt;
  return graphics::GraphicStage::source;
}

std::string HyperFramesGraphic::key_text(const SceneClip& saved, const RenderScene& scene) const {
  const auto visual = visual_of(saved.clip);
  if (!visual) return {};
  // A path in the clip is resolved against the project folder when the scene has one, and
  // otherwise used as it stands.
  const fs::path composition =
      scene.folder ? scene.folder->url_for_path(visual->composition) : fs::path(visual->composition);
  const CliStatus found = cli();
  // The version and source of the command-line tool are part of the key, so a graphic gets a new
  // key after the tool is updated, installed or removed.
  const std::string renderer = found.cli()
                                   ? fmt::format("cli {} {}", found.cli()->version, source_word(found.cli()->source))
                                   : std::string("cli missing");
  // The composition enters by its file's hash and not by its path, so an edit changes the key.
  // Size and timing aren't here because `KeyParts` carries them separately.
  return fmt::format("pipeline {}|composition {}|variables {}|kit {}|{}", kPipelineVersion,
                     kit_style::file_hash(composition).value_or("missing"), variables_of(saved.clip),
                     scene.kit_style ? scene.kit_style->digest : std::string("none"), renderer);
}

graphics::DrawnFrame HyperFramesGraphic::draw(const graphics::GraphicJob&, std::int64_t) const {
  return unexpected(std::string("HyperFrames visuals are rendered by the CLI, not drawn"));
}

std::optional<std::string> HyperFramesGraphic::entry_note(const graphics::GraphicJob& job) const {
  return note(job.clip.clip.id);
}

Result<void, std::string> HyperFramesGraphic::render_file(const graphics::GraphicJob& job, const fs::path& movie,
                                                          const graphics::Cancelled& cancelled,
                                                          const graphics::Progress& progress) const {
  const std::string& clip_id = job.clip.clip.id;
  // For the failures before the render starts: each is remembered for the clip as well as
  // returned. The text is copied into the first call and moved into the second, so the order
  // matters.
  const auto failed = [&clip_id](std::string text) -> Result<void, std::string> {
    remember(clip_id, unexpected(text));
    return unexpected(std::move(text));
  };
  const CliStatus found = cli();
  if (!found.cli()) return failed(found.summary());
  const Cli& renderer = *found.cli();
  const auto visual = visual_of(job.clip.clip);
  if (!visual) return failed("not a HyperFrames visual");
  if (!movie.has_parent_path()) return failed("no entry folder");

  // The work folder lies beside the movie, inside the entry being made, so it has to be gone
  // before this method returns or it would become part of the entry.
  const fs::path work = movie.parent_path() / "work";
  const std::int64_t frames = job.graphic.frames;
  const graphics::Progress passer = onward(progress);
  // Called on the spot, so that each early return inside still reaches the clean-up and the
  // `remember` call below.
  const auto rendered = [&]() -> Result<std::vector<std::string>, std::string> {
    auto prepared = prepare(job, work / "composition");
    if (!prepared) return unexpected(prepared.error());
    const auto preset = capture_preset(job.graphic.width, job.graphic.height, prepared->width, prepared->height);
    const auto on_line = [&](std::string_view line) {
      const auto reported = progress_line(line);
      // A total under 1 would divide by zero, and with no frames the cap of `frames - 1` would be
      // negative.
      if (!reported || reported->second < 1 || frames < 1) return;
      const auto [done, total] = *reported;
      const double share = static_cast<double>(std::clamp(done, std::int64_t{0}, total)) / static_cast<double>(total);
      // Scales the renderer's count to the movie's: 50 of 200 with 48 frames gives 12. At 200 of
      // 200 the result is held at 47, because the movie still has to be written.
      const auto count =
          std::min(static_cast<std::int64_t>(std::floor(share * static_cast<double>(frames))), frames - 1);
      if (passer) passer(count, frames);
    };
    const RenderAsk ask = ask_of(frames, preset, prepared->width, prepared->height);
    auto listed = run_renderer(renderer, work, fps_text(job.graphic.frame_duration), variables_of(job.clip.clip),
                               preset, ask, bounds_(ask, work), on_line, cancelled);
    if (!listed) return unexpected(listed.error());
    const std::vector<fs::path> pngs = std::move(*listed);
    const std::uint32_t width = job.graphic.width, height = job.graphic.height;
    const std::uint64_t cap = frame_cap(ask);
    const FrameSource source = [&](std::int64_t i) -> graphics::DrawnFrame {
      // A frame past the end repeats the last picture: with 47 files, frame 47 takes the file at
      // index 46. The subtraction can't wrap, as `run_renderer` never returns an empty list.
      const std::size_t at =
          std::min<std::size_t>(static_cast<std::size_t>(std::max<std::int64_t>(i, 0)), pngs.size() - 1);
      auto pixels = frame_from_png(pngs[at], width, height, cap);
      if (!pixels) return unexpected(pixels.error());
      return std::optional<text::Bitmap>(text::Bitmap{std::move(*pixels), width, height});
    };
    const graphics::Progress writing = [&](std::int64_t done, std::int64_t total) {
      // Held one short of the total here too, since the writer may reach its last frame before the
      // file is complete.
      if (passer && total > 0) passer(std::min(done, total - 1), total);
    };
    auto written = write_frames(job, frame_threads(), cancelled, writing, movie, source);
    if (!written) return unexpected(written.error());
    // The full count is reported at this one place, once the movie is written.
    if (progress) progress(frames, frames);
    // The value kept for a successful render is the list of remote addresses found while the page
    // was prepared.
    return prepared->remote_urls;
  }();
  std::error_code ignored;
  // A failed removal is ignored, as it says nothing about whether the movie was made.
  remove_tree(work, ignored);
  remember(clip_id, rendered);
  if (!rendered) return unexpected(rendered.error());
  return {};
}

// Draws the composition from its start and keeps the one frame at `seconds`. The whole of
// `scratch` is deleted at the end, so the caller must keep nothing else in it; only a missing
// command-line tool returns before that.
Result<StillPicture, std::string> outside_still(std::string_view composition, std::string_view variables,
                                                const kit_style::KitStyle* kit, std::uint32_t width, double seconds,
                                                const fs::path& scratch) {
  const CliStatus found = cli();
  if (!found.cli()) return unexpected(found.summary());
  auto picture = [&]() -> Result<StillPicture, std::string> {
    const fs::path folder = scratch / "composition";
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return unexpected(fmt::format("can't make the still's folder: {}", error.message()));
    auto prepared = write_page(composition, kit, folder);
    if (!prepared) return unexpected(prepared.error());
    // A rate whose frames fall on the moment, so that one of them is the still.
    const double at = std::max(seconds, 0.0);
    int rate = 1;
    // The rates go from low to high, so the first that fits needs the fewest frames. For 0.25 s it
    // is 4, for 1.5 s it is 2, and a third of a second needs 30. The tolerance absorbs
    // floating-point error.
    for (int r : {1, 2, 4, 5, 10, 20, 25, 30, 50, 60})
      if (std::abs(at * r - std::round(at * r)) < 1e-6) {
        rate = r;
        break;
      }
    // Every frame of the composition at that rate, up to the moment at least.
    const auto info = composition::parse_composition(composition);
    // A composition that gives no duration, or one shorter than the moment asked for, is drawn as
    // far as that moment.
    const double seconds_drawn = std::max(info && info->duration ? *info->duration : 0.0, at);
    // One more than the product, because the frame at the end counts as well: 2 seconds at rate 1
    // need frames 0, 1 and 2. The saturating steps keep a huge duration from overflowing.
    const RenderAsk ask = ask_of(saturating_add(saturating_cast<std::int64_t>(std::ceil(seconds_drawn * rate)), 1),
                                 std::nullopt, prepared->width, prepared->height);
    auto pngs = run_renderer(*found.cli(), scratch, std::to_string(rate), std::string(variables), std::nullopt, ask,
                             standard_bounds(ask, scratch), {}, {});
    if (!pngs) return unexpected(pngs.error());
    // The frame number at the moment: 1.5 s at rate 2 is frame 3. The line below falls back to the
    // last picture if the renderer wrote fewer.
    const auto index = static_cast<std::size_t>(std::llround(at * rate));
    const fs::path& png = (*pngs)[std::min(index, pngs->size() - 1)];
    const auto whole = [](double v) { return static_cast<std::uint32_t>(std::clamp(std::round(v), 1.0, 65536.0)); };
    // The height follows the composition's proportions: a width of 640 for a page of 1920 by 1080
    // gives 360.
    const std::uint32_t height = whole(static_cast<double>(width) * prepared->height / prepared->width);
    auto pixels = frame_from_png(png, width, height, frame_cap(ask));
    if (!pixels) return unexpected(pixels.error());
    // The still is handed out with straight alpha, while `render_file` passes its frames on
    // without this step.
    unpremultiply(*pixels);
    return StillPicture{std::move(*pixels), width, height};
  }();
  std::error_code ignored;
  // Runs after the lambda has returned, when the picture is already in memory and the files are no
  // longer needed.
  remove_tree(scratch, ignored);
  return picture;
}

}  // namespace corvelin::graphics_cache
