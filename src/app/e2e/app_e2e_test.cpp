// corvelin-app end to end: every driver script in scripts/ played against the built program, headless, the
// way CI runs it. The CTest entries AppEndToEnd.Offscreen and AppEndToEnd.Xvfb start these tests inside a
// private session bus with a throwaway keyring (scripts/keyring-session.sh), on the offscreen platform and
// on X11 under Xvfb; run any other way they skip.
//
// Each run gets one temporary folder holding its home, XDG folders, support folder, trash and a library of
// two projects ("Demo" and "Talk"), and is started there. A script passes when the program printed
// "drive: done" and exited 0 (quit by the script or by --quit-after) with no line saying a step failed.
// Comment lines of a script tell the harness more:
//   # e2e: quit-after 5          seconds before the program quits (5 unless told); the scripts end with
//                                "expect native [Recording Room|" (the menu-bar item is up after the first
//                                tick of the program's event task) and "menubar quit", which ends the run
//                                sooner, so for them this is only a ceiling
//   # e2e: line <text>           some line of standard error contains the text
//   # e2e: no-line <text>        no line of standard error contains the text (a "dump" step writes the state)
//   # e2e: open <name>           the program opens a package "<name>.scrivala" of one finished recording,
//                                made for the run (--open); the driver starts once it has opened
//   # e2e: transcript <words>    that recording has sound and these words were heard in it, kept in the
//                                package as the earlier product keeps its transcript, so the open puts them
//                                in the project's analysis cache, where the engine finds them (with open)
//   # e2e: read-script           (with open) the recording is two takes, segments 1 and 2 of 2 s each, read from
//                                the Script "Workshop" of two chapters, "Hello there. Welcome back." and
//                                "Thanks for watching.", each take heard saying all seven words (as
//                                transcript has them); the earlier product's edit leaves take 2 off the
//                                timeline. Before the run the package is opened once here and "bed.wav", a
//                                2 s tone that ffmpeg makes, imported into it as music; "{music}" in the
//                                script's steps stands for its media id
//   # e2e: golden <name> [flat] [mask <x>,<y>,<w>,<h>]...
//                                the script's picture "<name>.png", the masked rectangles (in its pixels: text
//                                new every run, such as the engine's port in the status bar) painted black,
//                                shrunk 2, 4 or 8 times each way until it is at most 240 pixels wide (so the
//                                kept goldens stay small, and a small popover keeps what it shows), matches
//                                goldens/<name>.png within 3 levels a channel. A golden of one flat colour
//                                compares nothing and is refused, unless the script says "flat": the view it
//                                pictures is meant to be one colour (and then it must be)
//   # e2e: lut <name>            a 2-point LUT that swaps red and blue, "<name>.cube": with open in the
//                                package's "lut" folder, else in the Looks folder of the person's shared
//                                library (the run's "shared-library" folder), where any project finds it
//   # e2e: sticker <name>        a 48×48 orange PNG, "<name>.png", in the Stickers folder of the person's
//                                shared library (the run's "shared-library" folder), put there before the start
//   # e2e: kits                  the engine's asset library is the run's "assets" folder, whose kit library
//                                holds "Acme" (versions 1 and 2) and "Plain" (version 1)
//   # e2e: kit-logo              (with kits) Acme's version 2 holds a PNG logo, "mark.png", its main one: an
//                                orange mark on a near-black field with a white line
//   # e2e: kit-sounds            (with kits) that library also holds "Sounds" (version 1), whose music bed is a
//                                2 s WAV tone that ffmpeg makes for the run
//   # e2e: overlays              the program's overlays folder is the run's "overlays" folder, holding the amber
//                                leak's movie with a still and a moving poster that ffmpeg makes for the run
//   # e2e: fresh-settings        the run starts without a settings file, as a first start does; other runs
//                                start with the first-run sheet and the permissions walk already seen, so
//                                neither covers anything
//   # e2e: settings <members>    those JSON members ("key":value, ...) are added to that settings file
//   # e2e: stored <text>         after the run that settings file holds the text ("\"prompterSpeed\" : 1.75",
//                                as the program writes its members)
//   # e2e: movie <generator> [<seconds>]
//                                (with open) that recording is a movie the ffmpeg program makes for the run
//                                from its picture generator of that name (testsrc2), with the options
//                                written after it ("color=c=0x2F63C7", a flat colour): 1920×1080 at 30 fps,
//                                6 s (unless told) of H.264 with a keyframe every 30 frames, BT.709 levels
//                                and tags
//   # e2e: voice                 (with open) that recording is a 2 s movie as movie testsrc2 makes it with a
//                                440 Hz tone as its sound, and nothing was heard in it yet: a take whose words
//                                the speech model is still to make
//   # e2e: movie-frame <name> <seconds> [<x>,<y>,<w>,<h>]
//                                the script's picture "<name>.png" shows that movie's frame at that time:
//                                against ffmpeg's own decode of it (the BT.709 matrix, scaled to the
//                                picture's size) the channels differ by at most 3 levels on average, the
//                                rectangle (in the picture's pixels: where a title covers it) left out
//   # e2e: pixel <name> <x>,<y> <RRGGBB>
//                                the script's picture "<name>.png" is that colour at that point of it (the
//                                mean of the 5×5 pixels around it), within 3 levels a channel
//   # e2e: rendered <name> <seconds>
//                                (with open) the script's picture "<name>.png" is the frame renderer's image
//                                of the package's project as the run left it, at that time, within 3 levels a
//                                channel at every pixel: the viewer draws what an export would
//   # e2e: exported "<file name>" <codec> <w>x<h> <seconds> [<target> LUFS]
//                                after the run, ffprobe finds that file in the exports folder of the opened
//                                package (without open: of the newest package in the run's library): a video
//                                stream of that codec and size lasting the seconds ("project": as long as the
//                                project the run left) within one frame (1/30 s), and no sound stream or an
//                                AAC one; with a target, an AAC one whose integrated loudness, as libebur128
//                                measures ffmpeg's decode of it, is within 1 LU of the target
//   # e2e: exported-frame "<file name>" <seconds>
//                                that exported file's frame at that time, as ffmpeg decodes it, is the frame
//                                renderer's image of the project the run left at that time and size, within
//                                3 levels on average
//   # e2e: exported-shell "<file name>" <seconds>
//                                that exported file's frame at that time, as ffmpeg decodes it, is the system
//                                headless shell's own screenshot (--screenshot) of the page of the project's one
//                                HTML graphic, prepared as its renderer loads it and paused at that time of the
//                                clip, over black at the file's size, within a PSNR of 30 dB
//   # e2e: absent <glob>         after the run nothing in that exports folder matches the glob (fnmatch, so
//                                "*" matches a leading dot only when the glob starts with one)
//   # e2e: speech-model          the speech model's host is the run's "model-host" folder, holding the speech
//                                tests' generated stand-in (the real model's file names and shapes; it hears
//                                "hello world" in the first loud stretch of what it is given), and the run's
//                                program takes that stand-in's digests as the files' own; its store copies and
//                                checks it when the person downloads the model
//   # e2e: renderer-addon        the graphics renderer add-on is in the run's support folder, put there by the
//                                add-on store's real install from a loopback copy of its pinned parts (the
//                                set-up script's cache), so its renderer draws with the add-on's Node and the
//                                system's headless shell
//   # e2e: env <NAME>=<value>    the program runs with that environment variable set
//   # e2e: platform <name>       the script plays only on that platform ("xcb": X11 under Xvfb, whose display
//                                a take records); the other entry does not list it
//   # e2e: no-camera             the script plays only on a machine without a camera (no /dev/video* node at
//                                all); elsewhere no entry lists it
//   # e2e: take <sources> <seconds>
//                                after the run, the newest package in the run's library holds a recording
//                                with each source named (screen: a screen video stream, camera: a camera
//                                video stream, mic: the camera movie's sound stream), each lasting the
//                                seconds within half a second over all the segments its manifests list, as
//                                ffprobe reads them
//   # e2e: desktop <seconds>     (xcb) the desktop's background is painted one colour for the run, as a window
//                                manager may leave it (a pixmap as the root's background, named in no
//                                property); afterwards the newest package's screen movie at that time shows
//                                nothing but that colour: at most 1% of its pixels (the pointer's picture)
//                                more than 24 levels off
//   # e2e: pulse <hz> <amplitude>
//                                a PulseAudio server of the run's own (one null output, whose monitor is
//                                the default input) answers the program, and a sine of that frequency and
//                                amplitude plays into its output from before the start to the end
//   # e2e: take-mic "<name>" <hz> <rms>
//                                after the run, the newest package's recording names that microphone, and
//                                its camera movie's sound is one AAC channel whose tone, a second in from
//                                either end, has that frequency within 1 Hz and that RMS within 3%
//   # e2e: services              loopback stand-ins for the account service (a sign-in is approved at once)
//                                and the feedback service (its first message is refused with HTTP 503, the
//                                next ones stored); an "xdg-open" first on PATH writes each link it is given
//                                as a line of the run's file "opened"
//   # e2e: asset-services        the web asset providers answer from one loopback service (CORVELIN_SERVICES_BASE):
//                                Iconify and SVGL with the hand-written answers of testdata/assets/providers
//                                and a small SVG for each Iconify icon, Pixabay with HTTP 429; the asset
//                                library is the run's "asset-library" folder unless kits gives one
//   # e2e: fal <takes>           fal answers from the loopback fake generation service (CORVELIN_SERVICES_BASE):
//                                a price of $0.025 a picture, and the next generation's that many picture takes
//                                (1 to 8), each done at once with a small PNG and a seed; keys are kept in memory
//                                (CORVELIN_MEMORY_KEYS), so the run saves its own; the asset library is as for
//                                asset-services, with which it can't be asked (both need the base)
//   # e2e: page <sentence>       a loopback site serves "/article", a page holding the sentence, which the run
//                                (a test process) may load for a page capture; "{page}" in the script's steps
//                                stands for the article's address
//   # e2e: claude                a stand-in claude program (it keeps its "mcp add" entry in the run's
//                                ~/.claude.json), the product's tool and its skill in the run's "app"
//                                folder, and the shared engine folder in the run's "engine" folder
//   # e2e: claude-turn           as claude, and the stand-in is signed in and runs one turn: it calls the
//                                timeline tool, replies "Adding a track for the music at [[t:00:01]].",
//                                waits (at most 60 s) until the harness made an edit for the script
//                                ("drive: e2e edit"), then ends the turn
// and the script's own line "drive: e2e touch <name>" has the harness create that file in the run's folder,
// which an `until <name>` step waits for: a handshake for work the harness does mid-script. The line
// "drive: e2e edit <label>" has the harness add an audio track under the label to the opened package (or,
// without one, to the newest package of the run's library) through the engine API, as an agent would (the port and
// token from the project's lock file), and then create the file "edited"; "drive: e2e title <text>" likewise adds a
// track "Titles" with a title of that text over the first 2 s, in the middle of the picture, each one on a track of its
// own; "drive: e2e caption <text>" adds a track "Captions" with a caption of that text over the first 2 s, its words
// timed evenly across it as a transcript's captions are (so a new words-per-caption regroups them at once); "drive: e2e
// cards" adds a section marker "Intro" at 0.5 s and the section cards for the markers. "drive: e2e screenshot" has it
// ask the engine for a screenshot into the run's folder, add the line "e2e: screenshot <width>x<height>" of the PNG it
// got, and create the file "shot". "drive: e2e remote <json>" has it connect to the controllers server as a remote on
// this computer (the port from the "corvelin-app: controllers: listening on" line), send the JSON as one text message,
// and create the file "remoted". "drive: e2e kit-version <name>" (with kits) has it write the next version of that kit,
// with another accent, into the run's kit library and create the file "kit-written".

#include <gtest/gtest.h>

#include <fnmatch.h>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <ebur128.h>
#include <fmt/format.h>

#include "api/kits/kit_library.h"
#include "api/ops/media_intake_ops.h"
#include "api/service/call_context.h"
#include "api/service/engine_service.h"
#include "api/session/session_lock.h"
#include "api/transport/http_client.h"
#include "app/account/testing/fake_account.h"
#include "app/agent_access_model/testing/claude_setup.h"
#include "app/agent_model/testing/claude_stand_in.h"
#include "app/agent_model/testing/scratch.h"
#include "app/controllers/testing/raw_peer.h"
#include "app/host/testing/host_package.h"
#include "app/host/testing/opened_host.h"
#include "app/library_tabs/generate/testing/fal_library.h"
#include "app/shell/testing/app_process.h"
#include "assets/providers/fal/testing/fal_fake_service.h"
#include "assets/providers/testing/loopback_service.h"
#include "assets/shared_library.h"
#include "core/files/project_folder.h"
#include "core/files/read_whole_file.h"
#include "core/files/testing/scratch_home.h"
#include "core/json/json.h"
#include "core/json/writer.h"
#include "core/project_store/project_file.h"
#include "core/testing/checkout.h"
#include "core/text/text_lines.h"
#include "core/text/unicode_text.h"
#include "format/recording/recording_manifest.h"
#include "format/sv/sv_twin.h"
#include "media/composition/frame_renderer.h"
#include "media/graphics_cache/attach.h"
#include "media/graphics_cache/composition_prep.h"
#include "media/graphics_cache/html_graphics.h"
#include "media/graphics_cache/testing/real_addon.h"
#include "media/graphics_cache/web_view_graphic.h"
#include "media/io/ffmpeg/locate.h"
#include "media/io/testing/scripted_http_server.h"
#include "media/jobs/model_store.h"
#include "media/onnx/runtime.h"
#include "media/speech/parakeet/testing/stand_in_model.h"
#include "media/speech/parakeet_models.h"
#include "media/web/testing/loopback_site.h"
#include "record/screen/testing/xvfb_display.h"
#include "record/sound/testing/private_pulse.h"
#include "ui/image/png_bytes.h"
#include "ui/paint/bitmap.h"
#include "ui/testing/golden.h"

namespace corvelin::app {
namespace {

namespace fs = std::filesystem;

const fs::path kProgram = checkout::build() / "corvelin-app";
const fs::path kScripts = checkout::source() / "src/app/e2e/scripts";
const fs::path kGoldens = checkout::source() / "src/app/e2e/goldens";
// Past every script's quit-after, so a slow machine (a small one, under the sanitizers) gets to say what it
// never saw rather than being cut off.
constexpr int kHardLimitSeconds = 180;

// Each channel of each `factor` × `factor` block averaged into one pixel (a partial block at the edges too).
ui::Bitmap shrunk(const ui::Bitmap& picture, int factor) {
  ui::Bitmap out((picture.width + factor - 1) / factor, (picture.height + factor - 1) / factor);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      std::uint64_t sums[4] = {0, 0, 0, 0};
      std::uint64_t count = 0;
      for (int yy = y * factor; yy < std::min(picture.height, (y + 1) * factor); ++yy) {
        for (int xx = x * factor; xx < std::min(picture.width, (x + 1) * factor); ++xx) {
          const std::uint32_t p = picture.at(xx, yy);
          for (int c = 0; c < 4; ++c) sums[c] += (p >> (8 * c)) & 0xFF;
          ++count;
        }
      }
      std::uint32_t pixel = 0;
      for (int c = 0; c < 4; ++c) pixel |= static_cast<std::uint32_t>((sums[c] + count / 2) / count) << (8 * c);
      out.pixels[static_cast<std::size_t>(y) * out.width + x] = pixel;
    }
  }
  return out;
}

// The movies `# e2e: movie` makes unless told: long enough that a skip of 5 s forward lands inside.
constexpr double kMovieSeconds = 6;
// The most the channels of a picture may differ on average from ffmpeg's decode of the movie's frame.
constexpr double kMovieTolerance = 3;
constexpr int kRenderTolerance = 3;  // a channel, at every pixel

Result<av::ffmpeg::FFmpeg, std::string> located_ffmpeg() {
  auto found = av::ffmpeg::FFmpeg::locate_here();
  if (!found) return unexpected(std::string("the ffmpeg program is not installed (Debian package ffmpeg)"));
  return *found;
}

// The model host of `# e2e: speech-model`: the stand-in's four files and the listing of their digests.
Result<std::map<std::string, std::string>, std::string> make_model_host(const fs::path& root) {
  const fs::path host = root / "model-host";
  testing_support::write_stand_in_model(host, testing_support::talking_model());
  std::string listing;
  for (const ParakeetModelFile& file : ParakeetModels::required_files()) {
    auto digest = RVMModelStore::checksum(host / file.name);
    if (!digest) return unexpected(fmt::format("the stand-in has no {}: {}", file.name, digest.error().text()));
    listing += *digest + "  " + file.name + "\n";
  }
  const fs::path digests = root / "model-digests";
  std::ofstream(digests) << listing;
  return std::map<std::string, std::string>{
      {"CORVELIN_SPEECH_MODEL_SOURCE", host.string()},
      {"CORVELIN_SPEECH_MODEL_DIGESTS", digests.string()},
      {"CORVELIN_TESTING", "1"},
      // The build tree keeps the runtime where an installed program does.
      {onnx::kLibraryVariable, (checkout::build() / "lib/corvelin/libonnxruntime.so").string()}};
}

// The movie of ffmpeg's picture generator `generator` (its name, then "=" and its own options when it has
// some) in `folder`: the size and rate of the recordings, a keyframe a second, converted to video levels with
// the BT.709 matrix and tagged as such. x264 with threads makes choices that depend on how many it runs, so
// one encoder thread keeps the movie, and the pictures compared with goldens, the same on every machine.
// With `tone`, the movie's sound is a 440 Hz sine as long as the picture.
Result<fs::path, std::string> make_movie(const fs::path& folder, const std::string& generator, double seconds,
                                         bool tone = false) {
  auto ffmpeg = located_ffmpeg();
  if (!ffmpeg) return unexpected(ffmpeg.error());
  const std::size_t options = generator.find('=');
  const fs::path movie = folder / (generator.substr(0, options) + ".mp4");
  const std::string source = fmt::format("{}{}size=1920x1080:rate=30:duration={}", generator,
                                         options == std::string::npos ? "=" : ":", seconds);
  std::vector<std::string> arguments = {"-nostdin", "-hide_banner", "-loglevel", "error", "-y",
                                        "-f",       "lavfi",        "-i",        source};
  if (tone) {
    for (const std::string& more : {std::string("-f"), std::string("lavfi"), std::string("-i"),
                                    fmt::format("sine=frequency=440:sample_rate=48000:duration={}", seconds),
                                    std::string("-c:a"), std::string("aac")}) {
      arguments.push_back(more);
    }
  }
  for (const char* more : {"-vf", "scale=out_color_matrix=bt709:out_range=tv,format=yuv420p", "-c:v", "libx264",
                           "-preset", "ultrafast", "-threads", "1", "-g", "30", "-colorspace", "bt709",
                           "-color_primaries", "bt709", "-color_trc", "bt709", "-color_range", "tv"}) {
    arguments.emplace_back(more);
  }
  arguments.push_back(movie.string());
  auto made = av::ffmpeg::run(*ffmpeg, arguments);
  if (!made) return unexpected(fmt::format("ffmpeg made no movie: {}", made.error().text()));
  return movie;
}

// The overlays folder of `# e2e: overlays`: the amber leak's movie, its still poster (a flat amber picture) and
// its moving one (ffmpeg's test pattern, moving).
Result<fs::path, std::string> make_overlays(const fs::path& root) {
  auto ffmpeg = located_ffmpeg();
  if (!ffmpeg) return unexpected(ffmpeg.error());
  const fs::path folder = root / "overlays";
  fs::create_directories(folder / "posters");
  std::error_code copied;
  fs::copy_file(checkout::testdata() / "media/frame_index_h264.mp4", folder / "amber-leak.mp4", copied);
  if (copied) return unexpected(copied.message());
  const std::pair<const char*, const char*> posters[] = {{"color=c=0xF0A030:size=320x180", "-frames:v"},
                                                         {"testsrc2=size=320x180:rate=5:duration=1", "-t"}};
  for (const auto& [source, length] : posters) {
    const bool moving = std::string_view(length) == "-t";
    auto made = av::ffmpeg::run(
        *ffmpeg, {"-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i", source, length, "1",
                  (folder / "posters" / (moving ? "amber-leak.gif" : "amber-leak.png")).string()});
    if (!made) return unexpected(fmt::format("ffmpeg made no poster: {}", made.error().text()));
  }
  return folder;
}

// "files/bed.wav" in `root`: a 2 s WAV tone that ffmpeg makes.
Result<fs::path, std::string> make_tone(const fs::path& root) {
  auto ffmpeg = located_ffmpeg();
  if (!ffmpeg) return unexpected(ffmpeg.error());
  const fs::path bed = root / "files" / "bed.wav";
  fs::create_directories(bed.parent_path());
  auto made =
      av::ffmpeg::run(*ffmpeg, {"-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                "sine=frequency=330:sample_rate=48000:duration=2", "-c:a", "pcm_s16le", bed.string()});
  if (!made) return unexpected(fmt::format("ffmpeg made no tone: {}", made.error().text()));
  return bed;
}

// The Script of `# e2e: read-script`, one text per chapter, and the words each take is heard saying.
const std::vector<std::string> kReadScript = {"Hello there. Welcome back.", "Thanks for watching."};
const std::vector<std::string> kReadWords = {"Hello", "there.", "Welcome", "back.", "Thanks", "for", "watching."};

// `# e2e: read-script` on the package: its two takes and their Script, then, through an open of its own
// (which also migrates it, so the program opens it as it is), the music imported. The music's media id.
Result<std::string, std::string> make_read_script(testing::HostPackage& package, const fs::path& root) {
  package.record({1, 2}).script("Workshop", kReadScript);
  for (std::int64_t segment : {1, 2}) package.say(segment, kReadWords);
  package.edit(R"({"version":1,"segmentEnabled":{"2":false}})");
  auto bed = make_tone(root);
  if (!bed) return unexpected(bed.error());
  std::unique_ptr<EngineHost> host =
      testing::opened_host(EngineHost::open(package.path(), testing::HostPackage::options()));
  if (!host) return unexpected(std::string("the package did not open"));
  ImportMediaRequest request;
  request.files = {project_folder::path_string(*bed)};
  request.role = MediaRole::music;
  request.label = "Import Media";
  request.author = "user";
  auto imported = media_intake_ops::import_media(*host->service(), request, CallContext::create("user"));
  host->close();
  if (!imported) return unexpected(fmt::format("the music was not imported: {}", imported.error().message));
  if (imported->files.size() != 1 || !imported->files.front().mediaID)
    return unexpected(std::string("the import gave no media id"));
  return *imported->files.front().mediaID;
}

// The movie's frame at `seconds` as ffmpeg decodes it to RGB with the BT.709 matrix, scaled to the size given.
Result<ui::Bitmap, std::string> decoded_frame(const fs::path& movie, double seconds, int width, int height) {
  auto ffmpeg = located_ffmpeg();
  if (!ffmpeg) return unexpected(ffmpeg.error());
  const fs::path raw = movie.parent_path() / fmt::format("frame-{:.3f}.rgb", seconds);
  auto decoded = av::ffmpeg::run(
      *ffmpeg, {"-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-ss", fmt::format("{:.6f}", seconds), "-i",
                movie.string(), "-frames:v", "1", "-vf",
                fmt::format("scale={}:{}:in_color_matrix=bt709:in_range=tv:flags=bicubic+accurate_rnd+full_chroma_int",
                            width, height),
                "-f", "rawvideo", "-pix_fmt", "rgb24", raw.string()});
  if (!decoded) return unexpected(fmt::format("ffmpeg decoded no frame at {} s: {}", seconds, decoded.error().text()));
  const auto bytes = read_whole_file(raw);
  const std::size_t wanted = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
  if (!bytes || bytes->size() != wanted) {
    return unexpected(
        fmt::format("ffmpeg's frame at {} s is {} bytes, not {}", seconds, bytes ? bytes->size() : 0, wanted));
  }
  ui::Bitmap frame(width, height);
  for (std::size_t i = 0; i < frame.pixels.size(); ++i) {
    const auto channel = [&](std::size_t c) { return static_cast<std::uint8_t>((*bytes)[i * 3 + c]); };
    frame.pixels[i] = 0xFF000000u | std::uint32_t{channel(0)} << 16 | std::uint32_t{channel(1)} << 8 | channel(2);
  }
  return frame;
}

struct Area {
  int x = 0, y = 0, width = 0, height = 0;
  bool holds(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};

// A picture the script asks to show the movie's frame at a time.
struct MovieFrame {
  std::string picture;
  double seconds = 0;
  Area left_out;  // none unless told
};

// A file the script asks the run to have exported.
struct ExportedFile {
  std::string name;
  std::string codec;
  std::int64_t width = 0;
  std::int64_t height = 0;
  double seconds = 0;
  bool project_length = false;  // the seconds are the project's
  std::optional<double> lufs;   // the sound's integrated loudness
};

// A frame of an exported file the script asks to be the renderer's image of the project.
struct ExportedFrame {
  std::string name;
  double seconds = 0;
};

// "\"<file name>\"" and the words after it, or none.
std::optional<std::pair<std::string, std::vector<std::string_view>>> quoted_name(std::string_view text) {
  if (!text.starts_with('"')) return std::nullopt;
  const std::size_t close = text.find('"', 1);
  if (close == std::string_view::npos || close == 1) return std::nullopt;
  return std::pair{std::string(text.substr(1, close - 1)), split_at_whitespace(text.substr(close + 1))};
}

// A number the whole word spells, or none.
std::optional<double> number_in(std::string_view word) {
  const std::string text(word);
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// "\"<file name>\" <seconds>", or none.
std::optional<ExportedFrame> exported_frame_asked(std::string_view text) {
  const auto quoted = quoted_name(text);
  if (!quoted || quoted->second.size() != 1) return std::nullopt;
  const std::optional<double> seconds = number_in(quoted->second[0]);
  if (!seconds || *seconds < 0) return std::nullopt;
  return ExportedFrame{quoted->first, *seconds};
}

// "\"<file name>\" <codec> <w>x<h> <seconds> [<target> LUFS]", or none.
std::optional<ExportedFile> exported_asked(std::string_view text) {
  const auto quoted = quoted_name(text);
  if (!quoted) return std::nullopt;
  ExportedFile asked;
  asked.name = quoted->first;
  const std::vector<std::string_view>& words = quoted->second;
  if (words.size() == 5 && words[4] == "LUFS") {
    asked.lufs = number_in(words[3]);
    if (!asked.lufs) return std::nullopt;
  } else if (words.size() != 3) {
    return std::nullopt;
  }
  asked.codec = std::string(words[0]);
  char extra = 0;
  long long width = 0, height = 0;
  if (std::sscanf(std::string(words[1]).c_str(), "%lldx%lld%c", &width, &height, &extra) != 2 || width <= 0 ||
      height <= 0) {
    return std::nullopt;
  }
  asked.width = width;
  asked.height = height;
  if (words[2] == "project") {
    asked.project_length = true;
    return asked;
  }
  const std::optional<double> seconds = number_in(words[2]);
  if (!seconds || !(*seconds > 0)) return std::nullopt;
  asked.seconds = *seconds;
  return asked;
}

std::string probe_text(const Json& stream, std::string_view key) {
  const Json* found = stream.as_object() ? stream.as_object()->find(key) : nullptr;
  const auto* text = found ? found->as_string() : nullptr;
  return text ? *text : std::string();
}

std::int64_t probe_number(const Json& stream, std::string_view key) {
  const Json* found = stream.as_object() ? stream.as_object()->find(key) : nullptr;
  if (!found) return 0;
  if (const Num* n = found->as_num()) return n->as_i64().value_or(0);
  return 0;
}

// The width and height of the first video stream ffprobe lists, 0 by 0 without one.
std::pair<std::int64_t, std::int64_t> picture_size(const std::vector<Json>& streams) {
  for (const Json& stream : streams) {
    if (probe_text(stream, "codec_type") == "video")
      return {probe_number(stream, "width"), probe_number(stream, "height")};
  }
  return {0, 0};
}

// The integrated loudness of the file's sound as libebur128 measures ffmpeg's decode of it (48 kHz stereo).
Result<double, std::string> integrated_loudness(const av::ffmpeg::FFmpeg& ffmpeg, const fs::path& file) {
  const fs::path raw = file.parent_path().parent_path() / (file.filename().string() + ".f32");
  auto decoded = av::ffmpeg::run(ffmpeg, {"-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-i", file.string(),
                                          "-map", "0:a:0", "-ac", "2", "-ar", "48000", "-f", "f32le", raw.string()});
  if (!decoded) return unexpected(fmt::format("ffmpeg decoded no sound: {}", decoded.error().text()));
  const auto bytes = read_whole_file(raw);
  std::error_code ignored;
  fs::remove(raw, ignored);
  if (!bytes || bytes->size() < 8) return unexpected(std::string("the sound decoded to nothing"));
  std::vector<float> samples(bytes->size() / sizeof(float));
  std::memcpy(samples.data(), bytes->data(), samples.size() * sizeof(float));
  ebur128_state* meter = ebur128_init(2, 48000, EBUR128_MODE_I);
  if (!meter) return unexpected(std::string("libebur128 made no meter"));
  double loudness = 0;
  const bool measured = ebur128_add_frames_float(meter, samples.data(), samples.size() / 2) == EBUR128_SUCCESS &&
                        ebur128_loudness_global(meter, &loudness) == EBUR128_SUCCESS;
  ebur128_destroy(&meter);
  if (!measured) return unexpected(std::string("libebur128 measured nothing"));
  return loudness;
}

// Empty when ffprobe finds the file as asked in `exports`; otherwise how it is not. `project_seconds`: how long
// the project the run left lasts.
std::string check_exported(const fs::path& exports, const ExportedFile& asked, std::optional<double> project_seconds) {
  const fs::path file = exports / asked.name;
  std::error_code ignored;
  if (!fs::is_regular_file(file, ignored)) return fmt::format("no file \"{}\" in {}", asked.name, exports.string());
  auto ffmpeg = located_ffmpeg();
  if (!ffmpeg) return ffmpeg.error();
  auto streams = av::ffmpeg::probe_streams(*ffmpeg, file);
  if (!streams) return fmt::format("ffprobe read nothing of \"{}\": {}", asked.name, streams.error().text());
  const Json* video = nullptr;
  bool sound = false;
  for (const Json& stream : *streams) {
    const std::string type = probe_text(stream, "codec_type");
    if (type == "video" && !video) video = &stream;
    if (type == "audio") sound = true;
    if (type == "audio" && probe_text(stream, "codec_name") != "aac") {
      return fmt::format("\"{}\" has a {} sound stream, not AAC", asked.name, probe_text(stream, "codec_name"));
    }
  }
  if (!video) return fmt::format("\"{}\" has no video stream", asked.name);
  const std::string codec = probe_text(*video, "codec_name");
  const std::int64_t width = probe_number(*video, "width");
  const std::int64_t height = probe_number(*video, "height");
  const double seconds = std::strtod(probe_text(*video, "duration").c_str(), nullptr);
  if (asked.project_length && !project_seconds) return "the run left no project to measure";
  const double wanted = asked.project_length ? *project_seconds : asked.seconds;
  if (codec != asked.codec || width != asked.width || height != asked.height ||
      !(std::abs(seconds - wanted) <= 1.0 / 30 + 1e-6)) {
    return fmt::format("\"{}\" is {} {}x{} of {} s, not {} {}x{} of {} s", asked.name, codec, width, height, seconds,
                       asked.codec, asked.width, asked.height, wanted);
  }
  if (asked.lufs) {
    if (!sound) return fmt::format("\"{}\" has no sound to measure", asked.name);
    auto loudness = integrated_loudness(*ffmpeg, file);
    if (!loudness) return fmt::format("\"{}\": {}", asked.name, loudness.error());
    if (!(std::abs(*loudness - *asked.lufs) <= 1)) {
      return fmt::format("\"{}\" is {:.2f} LUFS, not {} within 1 LU", asked.name, *loudness, *asked.lufs);
    }
  }
  return {};
}

// The names in `exports` that match the glob.
std::vector<std::string> matching(const fs::path& exports, const std::string& glob) {
  std::vector<std::string> found;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(exports, ignored)) {
    const std::string name = entry.path().filename().string();
    if (::fnmatch(glob.c_str(), name.c_str(), FNM_PERIOD) == 0) found.push_back(name);
  }
  return found;
}

// A take the script asks the run to have recorded: its sources and how long each lasts.
struct TakeAsked {
  bool screen = false;
  bool camera = false;
  bool mic = false;
  double seconds = 0;

  friend bool operator==(const TakeAsked&, const TakeAsked&) = default;
};

// "<sources> <seconds>": one or more of screen, camera and mic, each once, then seconds above 0; or none.
std::optional<TakeAsked> take_asked(std::string_view text) {
  const std::vector<std::string_view> words = split_at_whitespace(text);
  if (words.size() < 2) return std::nullopt;
  TakeAsked asked;
  for (std::size_t i = 0; i + 1 < words.size(); ++i) {
    bool* source = words[i] == "screen"   ? &asked.screen
                   : words[i] == "camera" ? &asked.camera
                   : words[i] == "mic"    ? &asked.mic
                                          : nullptr;
    if (!source || *source) return std::nullopt;
    *source = true;
  }
  char* end = nullptr;
  const std::string seconds(words.back());
  asked.seconds = std::strtod(seconds.c_str(), &end);
  if (end != seconds.c_str() + seconds.size() || !(asked.seconds > 0) || !std::isfinite(asked.seconds)) {
    return std::nullopt;
  }
  return asked;
}

// The package in `library` written last, or none.
std::optional<fs::path> newest_package(const fs::path& library) {
  std::optional<fs::path> newest;
  fs::file_time_type newest_time;
  std::error_code ignored;
  for (const auto& entry : fs::recursive_directory_iterator(library, ignored)) {
    if (!entry.is_regular_file(ignored)) continue;
    const fs::path relative = fs::relative(entry.path(), library, ignored);
    if (relative.empty() || relative.begin()->extension() != ".scrivala") continue;
    const fs::file_time_type written = entry.last_write_time(ignored);
    if (!newest || written > newest_time) {
      newest = library / *relative.begin();
      newest_time = written;
    }
  }
  return newest;
}

// How far a movie's first picture is stretched back before the next picture's interval: the new file of a roll
// whose boundary fell before the leader's next key frame starts with that key frame's picture stretched back to
// the boundary, while the pictures up to it went on in the closing file. 0 without two pictures.
double first_picture_stretch(const fs::path& ffprobe, const fs::path& movie) {
  const auto listed =
      av::ffmpeg::execute(ffprobe, {"-v", "error", "-select_streams", "v:0", "-show_entries", "packet=duration_time",
                                    "-of", "csv=p=0", "-read_intervals", "%+#2", movie.string()});
  if (!listed) return 0;
  std::vector<double> durations;
  for (std::string_view line : lines_of(*listed)) {
    const double seconds = std::strtod(std::string(line).c_str(), nullptr);
    if (std::isfinite(seconds)) durations.push_back(seconds);
  }
  return durations.size() >= 2 ? std::max(durations[0] - durations[1], 0.0) : 0.0;
}

// Empty when the newest package of `library` holds the take as asked; otherwise how it does not. Each
// source's length is the sum of its stream's durations over the recording's segment movies, less the time a
// roll's two files both show (the closing file's last pictures and the new file's first picture stretched
// back over them), which the microphone's sound, cut at the boundary, tells.
std::string check_recorded_take(const fs::path& library, const TakeAsked& asked) {
  const std::optional<fs::path> package = newest_package(library);
  if (!package) return fmt::format("no package in {}", library.string());
  auto ffmpeg = located_ffmpeg();
  if (!ffmpeg) return ffmpeg.error();
  // Seconds of each (folder, kind of stream) over the segments the recordings' manifests list: a segment that
  // was dropped leaves its files on the disk, unlisted, and is no part of the take.
  std::map<std::pair<std::string, std::string>, double> lengths;
  const std::optional<fs::path> ffprobe = av::ffmpeg::ffprobe(*ffmpeg);
  std::error_code ignored;
  for (const auto& recording : fs::directory_iterator(*package / "recordings", ignored)) {
    const auto text = read_whole_file(recording.path() / "manifest.json");
    if (!text) continue;
    auto manifest = format::RecordingManifestCodec::decode(*text);
    if (!manifest)
      return fmt::format("the manifest of {} doesn't read: {}", recording.path().string(), manifest.error().message);
    // The segment before's pictures past the microphone's sound, by folder: what a stretched first picture of
    // the next segment shows again.
    std::map<std::string, double> past_sound;
    for (const format::RecordingSegment& segment : manifest->segments) {
      std::map<std::pair<std::string, std::string>, double> here;
      for (const auto& [source, file] : segment.files) {
        const fs::path movie = recording.path() / file;
        const std::string folder = movie.parent_path().filename().string();
        auto streams = av::ffmpeg::probe_streams(*ffmpeg, movie);
        if (!streams) return fmt::format("ffprobe read nothing of {}: {}", movie.string(), streams.error().text());
        for (const Json& stream : *streams) {
          const double seconds = std::strtod(probe_text(stream, "duration").c_str(), nullptr);
          here[{folder, probe_text(stream, "codec_type")}] += std::isfinite(seconds) ? seconds : 0;
        }
        if (ffprobe && here.contains({folder, "video"}) && past_sound.contains(folder)) {
          here[{folder, "video"}] -= std::min(first_picture_stretch(*ffprobe, movie), past_sound[folder]);
        }
      }
      const auto sound = here.find({"camera", "audio"});
      past_sound.clear();
      for (const auto& [key, seconds] : here) {
        lengths[key] += seconds;
        if (key.second == "video" && sound != here.end())
          past_sound[key.first] = std::max(seconds - sound->second, 0.0);
      }
    }
  }
  // The script stops the take after its waits, and a loaded machine carries out the Stop click late, so a
  // take may run a little long; it must never be short, and its sources must agree with one another.
  constexpr double kShort = 0.5;
  constexpr double kLate = 3.0;
  constexpr double kApart = 0.5;
  std::string off;
  const auto say = [&](const std::string& what) { off += (off.empty() ? "" : "; ") + what; };
  std::optional<std::pair<double, double>> span;  // shortest and longest source
  std::vector<std::string> each;                  // every source's length, for the message
  const auto expect = [&](bool wanted, const char* source, const std::string& folder, const std::string& kind) {
    if (!wanted) return;
    const auto found = lengths.find({folder, kind});
    if (found == lengths.end()) {
      say(fmt::format("no {} stream for the {} in {}", kind, source, package->string()));
      return;
    }
    const double seconds = found->second;
    if (!(seconds >= asked.seconds - kShort && seconds <= asked.seconds + kLate)) {
      say(fmt::format("the {}'s {} lasts {:.2f} s, not {} s (from {} short to {} long)", source, kind, seconds,
                      asked.seconds, kShort, kLate));
    }
    span =
        span ? std::pair(std::min(span->first, seconds), std::max(span->second, seconds)) : std::pair(seconds, seconds);
    each.push_back(fmt::format("the {}'s {} {:.2f} s", source, kind, seconds));
  };
  expect(asked.screen, "screen", "screen", "video");
  expect(asked.camera, "camera", "camera", "video");
  expect(asked.mic, "mic", "camera", "audio");
  if (span && span->second - span->first > kApart) {
    say(fmt::format("the sources last from {:.2f} s to {:.2f} s, more than {} s apart ({})", span->first, span->second,
                    kApart, fmt::join(each, ", ")));
  }
  return off;
}

// The first movie, by path, in a folder of that name in the newest package of `library`'s recordings.
Result<fs::path, std::string> newest_take_movie(const fs::path& library, std::string_view folder) {
  const std::optional<fs::path> package = newest_package(library);
  if (!package) return unexpected(fmt::format("no package in {}", library.string()));
  std::vector<fs::path> movies;
  std::error_code ignored;
  for (const auto& entry : fs::recursive_directory_iterator(*package / "recordings", ignored)) {
    if (entry.is_regular_file(ignored) && entry.path().extension() == ".mov" &&
        entry.path().parent_path().filename() == folder) {
      movies.push_back(entry.path());
    }
  }
  if (movies.empty()) return unexpected(fmt::format("no {} movie in {}", folder, package->string()));
  std::sort(movies.begin(), movies.end());
  return movies.front();
}

// The colour the desktop of a `desktop` run is painted.
constexpr std::uint32_t kDesktopColour = 0x3A6EA5;

// Empty when the newest take's screen movie at the time shows only the desktop's colour (the pointer's
// picture aside); otherwise how much of it is something else, the frame kept in golden-failures/.
std::string check_screen_shows_desktop(const fs::path& library, double seconds) {
  auto movie = newest_take_movie(library, "screen");
  if (!movie) return movie.error();
  auto ffmpeg = located_ffmpeg();
  if (!ffmpeg) return ffmpeg.error();
  auto streams = av::ffmpeg::probe_streams(*ffmpeg, *movie);
  if (!streams) return fmt::format("ffprobe read nothing of {}: {}", movie->string(), streams.error().text());
  const auto [width, height] = picture_size(*streams);
  if (width <= 0 || height <= 0) return fmt::format("{} has no picture", movie->string());
  auto frame = decoded_frame(*movie, seconds, int(width), int(height));
  if (!frame) return frame.error();
  std::uint64_t off = 0;
  for (const std::uint32_t pixel : frame->pixels) {
    for (int shift : {16, 8, 0}) {
      const int d = std::abs(int((pixel >> shift) & 0xFF) - int((kDesktopColour >> shift) & 0xFF));
      if (d > 24) {
        ++off;
        break;
      }
    }
  }
  const double share = double(off) / double(frame->pixels.size());
  if (share <= 0.01) return {};
  const fs::path failures = fs::current_path() / "golden-failures";
  std::error_code ignored;
  fs::create_directories(failures, ignored);
  const fs::path kept = failures / "desktop-frame.png";
  (void)ui::testing::save_png(*frame, kept.string());
  return fmt::format(
      "{:.1f}% of the screen movie's frame at {} s is not the desktop's #{:06X} (at most 1%); the "
      "frame is at {}",
      100 * share, seconds, kDesktopColour, kept.string());
}

// The microphone a take names and the tone its sound must hold.
struct TakeMic {
  std::string name;
  double hz = 0;
  double rms = 0;
};

// "\"<name>\" <hz> <rms>", or none.
std::optional<TakeMic> take_mic_asked(std::string_view text) {
  const auto quoted = quoted_name(text);
  if (!quoted || quoted->second.size() != 2) return std::nullopt;
  const std::optional<double> hz = number_in(quoted->second[0]);
  const std::optional<double> rms = number_in(quoted->second[1]);
  if (!hz || !rms || !(*hz > 0) || !(*rms > 0)) return std::nullopt;
  return TakeMic{quoted->first, *hz, *rms};
}

// Empty when the newest take names the microphone and its sound is one AAC channel of the tone; otherwise how
// it is not.
std::string check_take_mic(const fs::path& library, const TakeMic& asked) {
  auto movie = newest_take_movie(library, "camera");
  if (!movie) return movie.error();
  const auto manifest_text = read_whole_file(movie->parent_path().parent_path() / "manifest.json");
  if (!manifest_text) return fmt::format("no manifest beside {}", movie->string());
  auto manifest = format::RecordingManifestCodec::decode(*manifest_text);
  if (!manifest) return fmt::format("the take's manifest doesn't read: {}", manifest.error().message);
  std::string named = "no camera source";
  for (const format::RecordingSource& source : manifest->sources)
    if (source.id == "camera") named = source.audio_device_name;
  if (named != asked.name) return fmt::format("the take names its microphone \"{}\", not \"{}\"", named, asked.name);
  auto ffmpeg = located_ffmpeg();
  if (!ffmpeg) return ffmpeg.error();
  auto streams = av::ffmpeg::probe_streams(*ffmpeg, *movie);
  if (!streams) return fmt::format("ffprobe read nothing of {}: {}", movie->string(), streams.error().text());
  const Json* sound = nullptr;
  for (const Json& stream : *streams)
    if (probe_text(stream, "codec_type") == "audio" && !sound) sound = &stream;
  if (!sound) return fmt::format("{} has no sound", movie->string());
  if (probe_text(*sound, "codec_name") != "aac" || probe_number(*sound, "channels") != 1) {
    return fmt::format("the take's sound is {} of {} channel(s), not one channel of AAC",
                       probe_text(*sound, "codec_name"), probe_number(*sound, "channels"));
  }
  const fs::path raw = library.parent_path() / "take-sound.f32";
  auto decoded =
      av::ffmpeg::run(*ffmpeg, {"-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-i", movie->string(), "-map",
                                "0:a:0", "-ac", "1", "-ar", "48000", "-f", "f32le", raw.string()});
  if (!decoded) return fmt::format("ffmpeg decoded no sound: {}", decoded.error().text());
  const auto bytes = read_whole_file(raw);
  std::error_code ignored;
  fs::remove(raw, ignored);
  if (!bytes) return "the take's sound decoded to nothing";
  std::vector<float> samples(bytes->size() / sizeof(float));
  std::memcpy(samples.data(), bytes->data(), samples.size() * sizeof(float));
  constexpr std::size_t kSecond = 48'000;
  if (samples.size() < 3 * kSecond) return fmt::format("the take's sound lasts {} samples, under 3 s", samples.size());
  double squares = 0;
  std::optional<double> first, last;
  std::size_t crossings = 0;
  for (std::size_t i = kSecond; i + kSecond < samples.size(); ++i) {
    squares += double(samples[i]) * samples[i];
    const float a = samples[i], b = samples[i + 1];
    if (a < 0 && b >= 0) {
      const double when = double(i) + a / (a - b);
      if (!first) first = when;
      last = when;
      ++crossings;
    }
  }
  const double rms = std::sqrt(squares / double(samples.size() - 2 * kSecond));
  const double hz = crossings >= 2 ? double(crossings - 1) / ((*last - *first) / 48'000) : 0;
  if (std::abs(hz - asked.hz) > 1 || std::abs(rms - asked.rms) > 0.03 * asked.rms) {
    return fmt::format("the take's sound is a {:.2f} Hz tone of RMS {:.4f}, not {} Hz of RMS {}", hz, rms, asked.hz,
                       asked.rms);
  }
  return {};
}

// A picture the script asks to show the project as the frame renderer draws it at a time.
struct RenderedFrame {
  std::string picture;
  double seconds = 0;
};

// "<name> <seconds> [<x>,<y>,<w>,<h>]", or none.
std::optional<MovieFrame> movie_frame_asked(std::string_view text) {
  const std::vector<std::string_view> words = split_at_whitespace(text);
  if (words.size() < 2 || words.size() > 3) return std::nullopt;
  MovieFrame asked;
  asked.picture = std::string(words[0]);
  char* end = nullptr;
  const std::string seconds(words[1]);
  asked.seconds = std::strtod(seconds.c_str(), &end);
  if (end != seconds.c_str() + seconds.size() || !(asked.seconds >= 0)) return std::nullopt;
  if (words.size() == 3) {
    Area& a = asked.left_out;
    char extra = 0;
    if (std::sscanf(std::string(words[2]).c_str(), "%d,%d,%d,%d%c", &a.x, &a.y, &a.width, &a.height, &extra) != 4 ||
        a.width <= 0 || a.height <= 0) {
      return std::nullopt;
    }
  }
  return asked;
}

// A picture the script asks to be one colour at a point of it.
struct PixelAsked {
  std::string picture;
  int x = 0;
  int y = 0;
  std::uint32_t rgb = 0;
};

// "<name> <x>,<y> <RRGGBB>", or none.
std::optional<PixelAsked> pixel_asked(std::string_view text) {
  const std::vector<std::string_view> words = split_at_whitespace(text);
  if (words.size() != 3 || words[2].size() != 6) return std::nullopt;
  PixelAsked asked;
  asked.picture = std::string(words[0]);
  char extra = 0;
  if (std::sscanf(std::string(words[1]).c_str(), "%d,%d%c", &asked.x, &asked.y, &extra) != 2) return std::nullopt;
  const auto [end, error] = std::from_chars(words[2].data(), words[2].data() + 6, asked.rgb, 16);
  if (error != std::errc() || end != words[2].data() + 6) return std::nullopt;
  return asked;
}

// Empty when the script's picture shows the colour asked for at its point; otherwise what it shows there.
std::string check_pixel(const fs::path& folder, const PixelAsked& asked) {
  const std::optional<ui::Bitmap> shown = ui::testing::load_png((folder / (asked.picture + ".png")).string());
  if (!shown) return fmt::format("the script saved no picture {}", asked.picture);
  int sums[3] = {0, 0, 0};
  int counted = 0;
  for (int y = asked.y - 2; y <= asked.y + 2; ++y) {
    for (int x = asked.x - 2; x <= asked.x + 2; ++x) {
      if (x < 0 || y < 0 || x >= shown->width || y >= shown->height) continue;
      const std::uint32_t pixel = shown->at(x, y);
      for (int c = 0; c < 3; ++c) sums[c] += static_cast<int>((pixel >> (16 - 8 * c)) & 0xFF);
      ++counted;
    }
  }
  if (counted == 0) return fmt::format("{}.png has no point {},{}", asked.picture, asked.x, asked.y);
  std::uint32_t mean = 0;
  bool near = true;
  for (int c = 0; c < 3; ++c) {
    const int channel = (sums[c] + counted / 2) / counted;
    mean = (mean << 8) | static_cast<std::uint32_t>(channel);
    near = near && std::abs(channel - static_cast<int>((asked.rgb >> (16 - 8 * c)) & 0xFF)) <= 3;
  }
  if (near) return {};
  return fmt::format("{}.png at {},{} is {:06X}, not {:06X}", asked.picture, asked.x, asked.y, mean, asked.rgb);
}

// How far `shown` is from `decoded` outside the area: each channel's mean absolute difference over the pixels
// counted, and which share of them is off by more than 16 levels in some channel.
struct Difference {
  double channels[3] = {0, 0, 0};  // red, green, blue
  double far_share = 0;
  double mean() const { return (channels[0] + channels[1] + channels[2]) / 3; }
};

Difference difference_outside(const ui::Bitmap& shown, const ui::Bitmap& decoded, const Area& left_out) {
  std::uint64_t sums[3] = {0, 0, 0};
  std::uint64_t counted = 0;
  std::uint64_t far = 0;
  for (int y = 0; y < shown.height; ++y) {
    for (int x = 0; x < shown.width; ++x) {
      if (left_out.holds(x, y)) continue;
      const std::uint32_t a = shown.at(x, y);
      const std::uint32_t b = decoded.at(x, y);
      int worst = 0;
      for (int c = 0; c < 3; ++c) {
        const int shift = 16 - 8 * c;
        const int d = std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
        sums[c] += static_cast<std::uint64_t>(d);
        worst = std::max(worst, d);
      }
      ++counted;
      if (worst > 16) ++far;
    }
  }
  Difference difference;
  if (counted == 0) return difference;
  for (int c = 0; c < 3; ++c) difference.channels[c] = static_cast<double>(sums[c]) / static_cast<double>(counted);
  difference.far_share = static_cast<double>(far) / static_cast<double>(counted);
  return difference;
}

// Keeps two pictures that should have matched in golden-failures/, as "{name}.{first_kind}.png" and
// "{name}.{second_kind}.png", to be looked at; their common stem.
std::string keep_failed_pair(const std::string& name, const ui::Bitmap& first, std::string_view first_kind,
                             const ui::Bitmap& second, std::string_view second_kind) {
  const fs::path failures = fs::current_path() / "golden-failures";
  std::error_code ignored;
  fs::create_directories(failures, ignored);
  const std::string stem = (failures / name).string();
  (void)ui::testing::save_png(first, fmt::format("{}.{}.png", stem, first_kind));
  (void)ui::testing::save_png(second, fmt::format("{}.{}.png", stem, second_kind));
  return stem;
}

// Empty when the script's picture shows the movie's frame; otherwise how far off it is. Both pictures go to
// golden-failures/ then, to be looked at.
std::string compare_with_movie(const fs::path& folder, const fs::path& movie, const MovieFrame& asked) {
  const std::optional<ui::Bitmap> shown = ui::testing::load_png((folder / (asked.picture + ".png")).string());
  if (!shown) return fmt::format("the script saved no picture {}", asked.picture);
  auto decoded = decoded_frame(movie, asked.seconds, shown->width, shown->height);
  if (!decoded) return decoded.error();
  const Difference off = difference_outside(*shown, *decoded, asked.left_out);
  if (off.mean() <= kMovieTolerance) return {};
  const std::string stem = keep_failed_pair(asked.picture, *shown, "shown", *decoded, "ffmpeg");
  const Area& a = asked.left_out;
  const std::string where =
      a.width > 0 ? fmt::format("outside {},{} {}×{}", a.x, a.y, a.width, a.height) : std::string("over it all");
  return fmt::format(
      "{}.png is {:.2f} levels on average from ffmpeg's decode of the movie at {} s (at most {}): red {:.2f}, "
      "green {:.2f}, blue {:.2f}; {:.1f}% of the pixels more than 16 levels off; {}; both pictures are at "
      "{}.shown.png and {}.ffmpeg.png",
      asked.picture, off.mean(), asked.seconds, kMovieTolerance, off.channels[0], off.channels[1], off.channels[2],
      100 * off.far_share, where, stem, stem);
}

// The frame renderer's image of the project in `twin` at the time and size.
Result<ui::Bitmap, std::string> rendered_frame(const fs::path& twin, double seconds, int width, int height) {
  auto loaded = ProjectFile::load(twin);
  if (!loaded) return unexpected(fmt::format("the run left no project to render: {}", loaded.error()));
  const render::FrameRenderer renderer(render::RenderContext::create(
      std::move(loaded->first), project_folder::ProjectFolder::from_project_file(twin), nullptr, false, std::nullopt));
  const auto image = renderer.image(Time::from_seconds(seconds), render::PixelSize{double(width), double(height)});
  if (!image) return unexpected(fmt::format("the renderer drew no frame at {} s: {}", seconds, image.error().text()));
  if (image->width != std::uint32_t(width) || image->height != std::uint32_t(height)) {
    return unexpected(
        fmt::format("the renderer's frame is {}×{}, not {}×{}", image->width, image->height, width, height));
  }
  ui::Bitmap rendered(width, height);
  for (std::size_t i = 0; i < rendered.pixels.size(); ++i) {
    const auto channel = [&](std::size_t c) { return std::uint32_t{image->pixels[i * 4 + c]}; };
    rendered.pixels[i] = channel(3) << 24 | channel(0) << 16 | channel(1) << 8 | channel(2);
  }
  return rendered;
}

// Empty when the picture is the renderer's image of the project in `twin` at the time; else how it is not.
std::string compare_with_render(const fs::path& folder, const fs::path& twin, const RenderedFrame& asked) {
  const std::optional<ui::Bitmap> shown = ui::testing::load_png((folder / (asked.picture + ".png")).string());
  if (!shown) return fmt::format("the script saved no picture {}", asked.picture);
  auto made = rendered_frame(twin, asked.seconds, shown->width, shown->height);
  if (!made) return made.error();
  const ui::Bitmap& rendered = *made;
  if (ui::testing::similar(*shown, rendered, kRenderTolerance)) return {};
  const std::string stem = keep_failed_pair(asked.picture, *shown, "shown", rendered, "rendered");
  const Difference off = difference_outside(*shown, rendered, Area{});
  return fmt::format(
      "{}.png is not the renderer's frame at {} s within {} levels: {:.2f} levels on average, {:.1f}% of the "
      "pixels more than 16 off; both pictures are at {}.shown.png and {}.rendered.png",
      asked.picture, asked.seconds, kRenderTolerance, off.mean(), 100 * off.far_share, stem, stem);
}

// The exported file's frame at the time, as ffmpeg decodes it at the file's size.
Result<ui::Bitmap, std::string> exported_frame(const fs::path& exports, const ExportedFrame& asked) {
  const fs::path file = exports / asked.name;
  auto ffmpeg = located_ffmpeg();
  if (!ffmpeg) return unexpected(ffmpeg.error());
  auto streams = av::ffmpeg::probe_streams(*ffmpeg, file);
  if (!streams)
    return unexpected(fmt::format("ffprobe read nothing of \"{}\": {}", asked.name, streams.error().text()));
  const auto [width, height] = picture_size(*streams);
  if (width <= 0 || height <= 0) return unexpected(fmt::format("\"{}\" has no picture", asked.name));
  return decoded_frame(file, asked.seconds, int(width), int(height));
}

// Empty when the exported file's frame at the time, as ffmpeg decodes it, is the renderer's image of the
// project in `twin` at its size within the movies' tolerance; else how far off it is.
std::string compare_export_with_render(const fs::path& exports, const fs::path& twin, const ExportedFrame& asked) {
  auto decoded = exported_frame(exports, asked);
  if (!decoded) return decoded.error();
  auto rendered = rendered_frame(twin, asked.seconds, decoded->width, decoded->height);
  if (!rendered) return rendered.error();
  const Difference off = difference_outside(*decoded, *rendered, Area{});
  if (off.mean() <= kMovieTolerance) return {};
  const std::string stem =
      keep_failed_pair(fmt::format("exported-{:.3f}", asked.seconds), *decoded, "ffmpeg", *rendered, "rendered");
  return fmt::format(
      "\"{}\" at {} s is {:.2f} levels on average from the renderer's frame (at most {}): red {:.2f}, green "
      "{:.2f}, blue {:.2f}; {:.1f}% of the pixels more than 16 levels off; both pictures are at {}.ffmpeg.png and "
      "{}.rendered.png",
      asked.name, asked.seconds, off.mean(), kMovieTolerance, off.channels[0], off.channels[1], off.channels[2],
      100 * off.far_share, stem, stem);
}

// The page of the project's one HTML graphic in `twin`, written into `folder` as its renderer loads it, and
// when its clip starts; or why there is none.
Result<std::pair<web::Prepared, double>, std::string> graphic_page(const fs::path& twin, const fs::path& folder) {
  auto loaded = ProjectFile::load(twin);
  if (!loaded) return unexpected(fmt::format("the run left no project: {}", loaded.error()));
  const render::RenderContext context = render::RenderContext::create(
      std::move(loaded->first), project_folder::ProjectFolder::from_project_file(twin), nullptr, false, std::nullopt);
  const std::optional<render::BuiltComposition> built = context.assembler.build();
  if (!built || !built->scene) return unexpected(std::string("the project's composition did not build"));
  // The HTML renderers in the program's order, in a registry of their own: this process fills the shared one
  // only where it hosts an engine, and filling it here would change what the other scripts' frames draw.
  RenderScene scene = *built->scene;
  graphics_cache::attach(scene,
                         graphics::GraphicRenderers({std::make_shared<const graphics_cache::WebKitGraphic>(),
                                                     std::make_shared<const graphics_cache::HyperFramesGraphic>()}));
  std::optional<graphics::GraphicJob> job;
  for (const auto& [id, clip] : scene.clips) {
    for (const graphics::SceneGraphic* graphic : clip.all_graphics()) {
      if (job) return unexpected(std::string("the project holds more than one graphic"));
      job = graphics::GraphicJob::for_graphic(clip, *graphic, scene);
    }
  }
  if (!job) return unexpected(std::string("the project holds no graphic"));
  auto prepared = graphics_cache::prepare(*job, folder);
  if (!prepared) return unexpected(fmt::format("its page was not written: {}", prepared.error()));
  return std::pair{std::move(*prepared), job->clip.clip.start.seconds()};
}

// Empty when the exported file's frame at the time, as ffmpeg decodes it, is the headless shell's screenshot of
// the project's graphic at that time of its clip, within the bound; else how far off it is (both pictures kept).
std::string compare_export_with_shell(const fs::path& exports, const fs::path& twin, const fs::path& run,
                                      const ExportedFrame& asked) {
  constexpr double kLeastPsnr = 30;
  auto decoded = exported_frame(exports, asked);
  if (!decoded) return decoded.error();
  auto page = graphic_page(twin, run / "shell-page");
  if (!page) return page.error();
  auto shot = graphics_cache::testing::shell_screenshot(page->first, asked.seconds - page->second, decoded->width,
                                                        decoded->height);
  if (!shot) return shot.error();
  std::string exported;
  exported.reserve(shot->size());
  ui::Bitmap shell(decoded->width, decoded->height);
  for (std::size_t i = 0; i < decoded->pixels.size(); ++i) {
    const std::uint32_t p = decoded->pixels[i];
    exported += {char(p >> 16 & 0xFFu), char(p >> 8 & 0xFFu), char(p & 0xFFu)};
    const auto channel = [&](std::size_t c) { return std::uint32_t{static_cast<std::uint8_t>((*shot)[i * 3 + c])}; };
    shell.pixels[i] = 0xFF000000u | channel(0) << 16 | channel(1) << 8 | channel(2);
  }
  const double ratio = graphics_cache::testing::psnr(exported, *shot);
  if (ratio >= kLeastPsnr) return {};
  const std::string stem =
      keep_failed_pair(fmt::format("exported-{:.3f}", asked.seconds), *decoded, "ffmpeg", shell, "shell");
  return fmt::format(
      "\"{}\" at {} s is {:.1f} dB from the headless shell's screenshot of the graphic (at least {}); both pictures "
      "are at {}.ffmpeg.png and {}.shell.png",
      asked.name, asked.seconds, ratio, kLeastPsnr, stem, stem);
}

// The project file of the package in `library` written last, or none.
std::optional<fs::path> newest_project(const fs::path& library) {
  const std::optional<fs::path> package = newest_package(library);
  if (!package) return std::nullopt;
  return format::SVTwin::create(*package).project_url();
}

// The platform the CTest entry chose; none outside those entries.
const char* e2e_platform() { return std::getenv("CORVELIN_E2E_PLATFORM"); }

struct E2eRun {
  testing::Finished finished;
  std::vector<std::string> lines;
  std::vector<std::string> touched;  // files the script asked the harness for
};

// One run of the program on the script, in a fresh folder of its own.
class E2eFolder {
 public:
  explicit E2eFolder(bool fresh_settings, const std::string& settings = {}) {
    root_ = home_.root();
    fs::create_directories(root_ / "support");
    // A later start: the first-run sheet and the permissions walk were seen.
    if (!fresh_settings) {
      std::ofstream(root_ / "support" / "settings.json") << R"({"firstRunShown":true,"permissionsWalkShown":true)"
                                                         << (settings.empty() ? "" : ",") << settings << "}\n";
    }
    fs::create_directories(root_ / "trash");
    // Demo the newer by a minute: made together, the two folders share a change time or not by the luck of
    // the clock's tick, and the library lists newest first, so the scripts' card numbers need a fixed order.
    const auto now = fs::file_time_type::clock::now();
    for (const auto& [project, age] : {std::pair{"Demo.scrivala", 0}, std::pair{"Talk.scrivala", 60}}) {
      const fs::path package = root_ / "library" / project;
      fs::create_directories(package);
      std::error_code failed;
      fs::last_write_time(package, now - std::chrono::seconds(age), failed);
      EXPECT_FALSE(failed) << package << ": " << failed.message();
    }
  }

  const fs::path& root() const { return root_; }
  // The kit library of `# e2e: kits`.
  void add_kits(bool logo) {
    assets_ = root_ / "assets";
    const KitLibrary library(*assets_ / "kits");
    const fs::path mark = root_ / "mark.png";
    if (logo) {
      ui::Bitmap picture(96, 64, 0xFF101014);
      for (int y = 8; y < 40; ++y)
        for (int x = 12; x < 84; ++x) picture.pixels[static_cast<std::size_t>(y) * 96 + x] = 0xFFF0562A;
      for (int x = 12; x < 84; ++x) picture.pixels[static_cast<std::size_t>(48) * 96 + x] = 0xFFF5F5F5;
      const std::optional<std::string> bytes = ui::png_bytes(picture);
      ASSERT_TRUE(bytes);
      std::ofstream(mark, std::ios::binary) << *bytes;
    }
    const auto kit = [](std::string name, std::string accent, std::string heading) {
      KitDraft draft;
      draft.name = std::move(name);
      draft.tokens.emplace("brand.accent", ParamValue::string(std::move(accent)));
      draft.tokens.emplace("type.heading", ParamValue::string(std::move(heading)));
      return draft;
    };
    auto acme = library.write(kit("Acme", "#F0562A", "DejaVu Sans"), std::nullopt);
    ASSERT_TRUE(acme) << acme.error().message;
    KitDraft second = kit("Acme", "#2A7BF0", "DejaVu Sans");
    if (logo) {
      second.files.emplace_back(mark, "logos/mark.png");
      second.logo = "mark.png";
    }
    auto written = library.write(second, acme->manifest.id);
    ASSERT_TRUE(written) << written.error().message;
    ASSERT_TRUE(library.write(kit("Plain", "#3C9A5F", "DejaVu Serif"), std::nullopt));
  }
  // The kit of `# e2e: kit-sounds`, after `add_kits`.
  void add_sound_kit() {
    ASSERT_TRUE(assets_) << "kit-sounds needs kits";
    auto bed = make_tone(root_);
    ASSERT_TRUE(bed) << bed.error();
    KitDraft draft;
    draft.name = "Sounds";
    draft.files = {{*bed, "sounds/bed.wav"}};
    draft.settings.sounds = std::map<std::string, KitSound>{{"bed", KitSound{"sounds/bed.wav", -18}}};
    const KitLibrary library(*assets_ / "kits");
    auto written = library.write(draft, std::nullopt);
    ASSERT_TRUE(written) << written.error().message;
  }
  // The run meets the desktop as it is: no status area, and no stand-in for one.
  void without_fake_status_item() { fake_status_item_ = false; }
  // Variables of `# e2e: env`, set over the harness's own.
  void set_variables(std::map<std::string, std::string> variables) { variables_ = std::move(variables); }

  std::map<std::string, std::string> environment() const {
    auto environment = home_.environment();
    environment["QT_QPA_PLATFORM"] = e2e_platform();
    environment["TZ"] = "UTC";
    environment["LANG"] = "C.UTF-8";
    environment["CORVELIN_REDUCE_MOTION"] = "1";
    environment["CORVELIN_APP_SUPPORT"] = (root_ / "support").string();
    environment["CORVELIN_TRASH"] = (root_ / "trash").string();
    if (assets_) environment["SV_ENGINE_ASSETS_ROOT"] = assets_->string();
    // Headless desktops have no status area; the stand-in item lets scripts press its rows.
    if (fake_status_item_) environment["CORVELIN_FAKE_STATUS_ITEM"] = "1";
    // The private bus and its keyring, and the display Xvfb gave, come from the harness's own environment.
    for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "XAUTHORITY"}) {
      if (const char* value = std::getenv(name)) environment[name] = value;
    }
    for (const auto& [name, value] : variables_) environment[name] = value;
    return environment;
  }

  // `package`: the package to open, none for the start view.
  E2eRun play(const fs::path& script, double quit_after, const testing::HostPackage* package = nullptr) const {
    E2eRun run;
    const std::string touch = "drive: e2e touch ";
    const std::string edit = "drive: e2e edit ";
    const std::string title = "drive: e2e title ";
    const std::string caption = "drive: e2e caption ";
    const std::string cards = "drive: e2e cards";
    const std::string screenshot = "drive: e2e screenshot";
    int titles_made = 0;
    const std::string remote = "drive: e2e remote ";
    const std::string kit_version = "drive: e2e kit-version ";
    const std::string listening = "corvelin-app: controllers: listening on [";
    std::optional<std::uint16_t> controllers_port;
    std::vector<std::unique_ptr<controllers::server::testing::RawPeer>> remotes;
    std::vector<std::string> arguments = {"--drive",      script.string(),
                                          "--quit-after", std::to_string(quit_after),
                                          "--library",    (root_ / "library").string()};
    if (package) {
      arguments.emplace_back("--open");
      arguments.push_back(package->path().string());
    }
    run.finished = testing::run_program(
        kProgram, arguments, environment(), kHardLimitSeconds,
        [&](std::string_view line) {
          run.lines.emplace_back(line);
          if (line.starts_with(touch)) {
            const std::string name(line.substr(touch.size()));
            run.touched.push_back(name);
            std::ofstream(root_ / name) << "go\n";
          }
          std::optional<std::string> body;
          if (line.starts_with(edit)) body = audio_track_edit(line.substr(edit.size()));
          if (line.starts_with(title)) body = title_edit(line.substr(title.size()), titles_made++);
          if (line.starts_with(caption)) body = caption_edit(line.substr(caption.size()));
          if (line == cards) {
            body = R"({"label":"Add cards","commands":[)"
                   R"({"addMarker":{"marker":{"time":0.5,"name":"Intro","kind":"section"}}},{"addSectionCards":{}}]})";
          }
          if (body) {
            const std::optional<fs::path> twin =
                package ? std::optional<fs::path>(package->twin()) : newest_project(root_ / "library");
            if (twin) {
              edit_as_agent(*twin, *body, run);
            } else {
              run.lines.emplace_back("drive: never saw a project to edit");
            }
            run.touched.emplace_back("edited");
            std::ofstream(root_ / "edited") << "go\n";
          }
          if (line.starts_with(listening)) controllers_port = port_in(line.substr(listening.size()));
          if (line.starts_with(remote)) {
            send_as_remote(controllers_port, line.substr(remote.size()), remotes, run);
            run.touched.emplace_back("remoted");
            std::ofstream(root_ / "remoted") << "go\n";
          }
          if (line.starts_with(kit_version)) {
            write_kit_version(line.substr(kit_version.size()), run);
            run.touched.emplace_back("kit-written");
            std::ofstream(root_ / "kit-written") << "go\n";
          }
          if (package && line == screenshot) {
            screenshot_as_agent(*package, run);
            run.touched.emplace_back("shot");
            std::ofstream(root_ / "shot") << "go\n";
          }
        },
        root_);
    return run;
  }

  static std::string caption_edit(std::string_view text) {
    const std::vector<std::string_view> words = split_at_whitespace(text);
    std::string timed;
    for (std::size_t i = 0; i < words.size(); ++i) {
      const double each = 2.0 / static_cast<double>(words.size());
      timed += fmt::format(R"({}{{"text":"{}","start":{},"end":{}}})", i == 0 ? "" : ",", words[i],
                           each * static_cast<double>(i), each * static_cast<double>(i + 1));
    }
    return fmt::format(
        R"({{"label":"Add caption","commands":[{{"addTrack":{{"kind":"video","name":"Captions","id":"trk_captions"}}}},)"
        R"({{"insertClip":{{"trackID":"trk_captions","clip":{{"id":"clip_caption","content":{{"text":{{"text":"{}",)"
        R"("words":[{}]}}}},"start":0,"duration":2}}}}}}]}})",
        text, timed);
  }

  // Reported among the run's lines, where a failed step would be.
  void write_kit_version(std::string_view name, E2eRun& run) const {
    if (!assets_) {
      run.lines.emplace_back("drive: never saw a kit library to write into");
      return;
    }
    const KitLibrary library(*assets_ / "kits");
    const auto kit = library.find(name);
    if (!kit) {
      run.lines.emplace_back("drive: never saw the kit written: " + kit.error().message);
      return;
    }
    auto latest = library.read(*kit, std::nullopt);
    if (!latest) {
      run.lines.emplace_back("drive: never saw the kit written: " + latest.error().message);
      return;
    }
    KitDraft draft;
    draft.name = latest->manifest.name;
    draft.tokens = latest->tokens;
    draft.tokens["brand.accent"] = ParamValue::string("#7A3CF0");
    if (auto written = library.write(draft, *kit); !written)
      run.lines.emplace_back("drive: never saw the kit written: " + written.error().message);
  }

  // The port of the first address in "127.0.0.1:41234, ...]".
  static std::optional<std::uint16_t> port_in(std::string_view addresses) {
    const std::size_t end = addresses.find_first_of(",]");
    const std::size_t colon = addresses.substr(0, end).rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::uint16_t port = 0;
    const std::string_view digits = addresses.substr(colon + 1, end - colon - 1);
    if (std::from_chars(digits.data(), digits.data() + digits.size(), port).ec != std::errc()) return std::nullopt;
    return port;
  }

  // Reported among the run's lines, where a failed step would be; the remote stays connected for the run.
  static void send_as_remote(std::optional<std::uint16_t> port, std::string_view json,
                             std::vector<std::unique_ptr<controllers::server::testing::RawPeer>>& remotes,
                             E2eRun& run) {
    if (!port) {
      run.lines.emplace_back("drive: never saw the controllers server listening");
      return;
    }
    auto peer = std::make_unique<controllers::server::testing::RawPeer>(*port);
    if (!peer->connected() || peer->handshake().find(" 101 ") == std::string::npos || !peer->send_text(json)) {
      run.lines.emplace_back("drive: the controllers server took no remote");
    }
    remotes.push_back(std::move(peer));
  }

  static std::string audio_track_edit(std::string_view label) {
    return R"({"label":")" + std::string(label) + R"(","commands":[{"addTrack":{"kind":"audio"}}]})";
  }

  // The first title goes on "trk_titles" as "clip_title"; each later one on a track and clip of its own
  // ("trk_titles_2", "clip_title_2", ...), so a script can have an agent make several.
  static std::string title_edit(std::string_view text, int made) {
    const std::string suffix = made == 0 ? std::string() : fmt::format("_{}", made + 1);
    return fmt::format(
        R"({{"label":"Add title","commands":[{{"addTrack":{{"kind":"video","name":"Titles","id":"trk_titles{0}"}}}},)"
        R"({{"insertClip":{{"trackID":"trk_titles{0}","clip":{{"id":"clip_title{0}","content":{{"text":{{"text":"{1}"}}}},)"
        R"("start":0,"duration":2}}}}}}]}})",
        suffix, text);
  }

  // Reported among the run's lines, where a failed step would be.
  static void edit_as_agent(const fs::path& twin, const std::string& body, E2eRun& run) {
    const std::optional<SessionLock> lock = read_lock(twin);
    if (!lock || !lock->port || !lock->token) {
      run.lines.emplace_back("drive: never saw the lock's port and token");
      return;
    }
    const http::EngineHTTPClient agent(static_cast<std::uint16_t>(*lock->port), *lock->token, "bot");
    if (!agent.post("apply", body, 10)) run.lines.emplace_back("drive: never saw the edit land");
  }

  // The engine's screenshot of the running app, asked for as an agent would, reported among the run's lines
  // as "e2e: screenshot <width>x<height>" of the PNG it wrote.
  void screenshot_as_agent(const testing::HostPackage& package, E2eRun& run) const {
    const std::optional<SessionLock> lock = read_lock(package.twin());
    if (!lock || !lock->port || !lock->token) {
      run.lines.emplace_back("drive: never saw the lock's port and token");
      return;
    }
    const fs::path png = root_ / "screenshot.png";
    const http::EngineHTTPClient agent(static_cast<std::uint16_t>(*lock->port), *lock->token, "bot");
    const std::string body = "{\"output\":" + to_compact(Json(png.string())) + "}";
    if (auto shot = agent.post("screenshot", body, 20); !shot) {
      run.lines.emplace_back("drive: never saw the screenshot: " + shot.error().message);
      return;
    }
    const std::optional<ui::Bitmap> picture = ui::testing::load_png(png.string());
    if (!picture) {
      run.lines.emplace_back("drive: never saw the screenshot: no PNG at " + png.string());
    } else if (std::all_of(picture->pixels.begin(), picture->pixels.end(),
                           [&](std::uint32_t p) { return p == picture->pixels.front(); })) {
      run.lines.emplace_back("drive: never saw the screenshot: the picture is one colour");
    } else {
      run.lines.emplace_back(fmt::format("e2e: screenshot {}x{}", picture->width, picture->height));
    }
  }

 private:
  testing::HeadlessHome home_;
  fs::path root_;
  bool fake_status_item_ = true;
  std::map<std::string, std::string> variables_;
  std::optional<fs::path> assets_;
};

// A golden a script's picture is compared with.
struct GoldenAsked {
  std::string name;
  bool flat = false;  // the view is meant to be one colour
  struct Mask {
    int x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const Mask&, const Mask&) = default;
  };
  std::vector<Mask> masks;  // painted black first, in the picture's pixels
  friend bool operator==(const GoldenAsked&, const GoldenAsked&) = default;
};

// "<name> [flat] [mask <x>,<y>,<w>,<h>]..."; none when unclear.
std::optional<GoldenAsked> golden_asked(std::string_view text) {
  const std::vector<std::string_view> words = split_at_whitespace(text);
  if (words.empty()) return std::nullopt;
  GoldenAsked asked;
  asked.name = std::string(words[0]);
  for (std::size_t i = 1; i < words.size(); ++i) {
    if (words[i] == "flat" && !asked.flat) {
      asked.flat = true;
      continue;
    }
    if (words[i] != "mask" || ++i == words.size()) return std::nullopt;
    int values[4] = {0, 0, 0, 0};
    std::string_view rest = words[i];
    for (int n = 0; n < 4; ++n) {
      const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), values[n]);
      if (error != std::errc() || values[n] < 0) return std::nullopt;
      rest.remove_prefix(static_cast<std::size_t>(end - rest.data()));
      if (n < 3 && !rest.starts_with(',')) return std::nullopt;
      if (n < 3) rest.remove_prefix(1);
    }
    if (!rest.empty() || values[2] == 0 || values[3] == 0) return std::nullopt;
    asked.masks.push_back({values[0], values[1], values[2], values[3]});
  }
  return asked;
}

void paint_masks(ui::Bitmap& picture, const std::vector<GoldenAsked::Mask>& masks) {
  for (const GoldenAsked::Mask& m : masks) {
    for (int y = std::max(m.y, 0); y < std::min(m.y + m.height, picture.height); ++y) {
      for (int x = std::max(m.x, 0); x < std::min(m.x + m.width, picture.width); ++x)
        picture.pixels[static_cast<std::size_t>(y) * picture.width + x] = 0xFF000000u;
    }
  }
}

bool one_colour(const ui::Bitmap& picture) {
  return std::all_of(picture.pixels.begin(), picture.pixels.end(),
                     [&](std::uint32_t p) { return p == picture.pixels.front(); });
}

// Empty when the picture may be kept as the golden: one flat colour only when the script says so, and then
// nothing else. A flat golden passes whatever the view draws over the part of it the picture shows.
std::string flatness_refused(const ui::Bitmap& picture, const GoldenAsked& asked, const std::string& shown_as) {
  const bool flat = one_colour(picture);
  if (flat && !asked.flat) {
    return fmt::format(
        "{} is one flat colour ({:08X}), so it compares nothing: picture the view the script opens "
        "(window-picture), or say \"# e2e: golden {} flat\" where the view is meant to be one colour",
        shown_as, picture.pixels.empty() ? 0u : picture.pixels.front(), asked.name);
  }
  if (!flat && asked.flat) return fmt::format("{} is said to be flat but is not one colour", shown_as);
  return {};
}

// The golden the script's picture is compared with, or why it is refused: missing, unreadable, or flat when the
// script does not say its view is.
Result<ui::Bitmap, std::string> load_golden(const fs::path& folder, const GoldenAsked& asked) {
  const fs::path path = folder / (asked.name + ".png");
  std::optional<ui::Bitmap> golden = ui::testing::load_png(path.string());
  if (!golden) return unexpected(fmt::format("no golden at {}", path.string()));
  if (std::string refused = flatness_refused(*golden, asked, path.string()); !refused.empty())
    return unexpected(std::move(refused));
  return std::move(*golden);
}

// What a script's comment lines ask of its run.
struct Asked {
  double quit_after = 5;
  std::vector<std::string> lines;
  std::vector<std::string> no_lines;
  std::optional<std::string> open;
  std::vector<std::string> transcript;
  std::vector<GoldenAsked> goldens;
  std::vector<std::string> luts;
  std::vector<std::string> stickers;
  bool fresh_settings = false;
  std::string settings;             // JSON members added to the settings file
  std::vector<std::string> stored;  // texts the settings file holds after the run
  bool kits = false;
  bool kit_logo = false;
  bool kit_sounds = false;
  bool overlays = false;
  bool speech_model = false;
  bool services = false;
  bool asset_services = false;
  std::optional<int> fal_takes;  // the takes fal's fake makes for the run's generation
  bool renderer_addon = false;
  bool claude = false;
  bool claude_turn = false;
  bool read_script = false;
  std::optional<std::string> page;   // the sentence the loopback article holds
  std::optional<std::string> movie;  // ffmpeg's generator
  double movie_seconds = kMovieSeconds;
  bool voice = false;  // the movie has a tone for its sound
  std::vector<ExportedFile> exported;
  std::vector<ExportedFrame> exported_frames;
  std::vector<ExportedFrame> exported_shell_frames;
  std::vector<std::string> absent;
  std::vector<MovieFrame> movie_frames;
  std::vector<RenderedFrame> rendered;
  std::vector<PixelAsked> pixels;
  std::optional<TakeAsked> take;
  std::optional<double> desktop;                   // the take's screen shows only the desktop at that time
  std::optional<std::pair<double, double>> pulse;  // a sound server of the run's own: its tone's Hz, amplitude
  std::optional<TakeMic> take_mic;
  std::optional<std::string> platform;  // the one platform the script plays on
  bool no_camera = false;               // the script plays only on a machine without a camera
  std::vector<std::string> unreadable;  // comment lines asking for something unclear
  std::map<std::string, std::string> variables;
};

Asked asked_by(const std::string& script) {
  Asked asked;
  const std::string prefix = "# e2e: ";
  for (std::string_view line : lines_of(script)) {
    if (!line.starts_with(prefix)) continue;
    line.remove_prefix(prefix.size());
    if (line.starts_with("quit-after ")) asked.quit_after = std::stod(std::string(line.substr(11)));
    if (line.starts_with("line ")) asked.lines.emplace_back(line.substr(5));
    if (line.starts_with("no-line ")) asked.no_lines.emplace_back(line.substr(8));
    if (line.starts_with("open ")) asked.open = std::string(line.substr(5));
    if (line.starts_with("transcript "))
      for (std::string_view word : split_at_whitespace(line.substr(11))) asked.transcript.emplace_back(word);
    if (line.starts_with("golden ")) {
      if (auto golden = golden_asked(line.substr(7))) {
        asked.goldens.push_back(std::move(*golden));
      } else {
        asked.unreadable.emplace_back(line);
      }
    }
    if (line.starts_with("lut ")) asked.luts.emplace_back(line.substr(4));
    if (line.starts_with("sticker ")) asked.stickers.emplace_back(line.substr(8));
    if (line == "fresh-settings") asked.fresh_settings = true;
    if (line.starts_with("settings ")) asked.settings = std::string(line.substr(9));
    if (line.starts_with("stored ")) asked.stored.emplace_back(line.substr(7));
    if (line == "kits") asked.kits = true;
    if (line == "kit-logo") asked.kit_logo = true;
    if (line == "kit-sounds") asked.kit_sounds = true;
    if (line == "overlays") asked.overlays = true;
    if (line == "speech-model") asked.speech_model = true;
    if (line == "renderer-addon") asked.renderer_addon = true;
    if (line == "services") asked.services = true;
    if (line == "asset-services") asked.asset_services = true;
    if (line.starts_with("fal ")) {
      const std::string_view count = line.substr(4);
      int takes = 0;
      const auto [end, error] = std::from_chars(count.data(), count.data() + count.size(), takes);
      if (error != std::errc() || end != count.data() + count.size() || takes < 1 || takes > 8) {
        asked.unreadable.emplace_back(line);
      } else {
        asked.fal_takes = takes;
      }
    }
    if (line == "claude") asked.claude = true;
    if (line == "claude-turn") asked.claude = asked.claude_turn = true;
    if (line == "read-script") asked.read_script = true;
    if (line.starts_with("page ")) asked.page = std::string(line.substr(5));
    if (line == "voice") {
      asked.movie = "testsrc2";
      asked.movie_seconds = 2;
      asked.voice = true;
    }
    if (line.starts_with("movie ")) {
      const std::vector<std::string_view> words = split_at_whitespace(line.substr(6));
      char* end = nullptr;
      const std::string seconds = words.size() == 2 ? std::string(words[1]) : std::string();
      const double length = seconds.empty() ? kMovieSeconds : std::strtod(seconds.c_str(), &end);
      if (words.empty() || words.size() > 2 || (!seconds.empty() && end != seconds.c_str() + seconds.size()) ||
          !(length > 0)) {
        asked.unreadable.emplace_back(line);
      } else {
        asked.movie = std::string(words[0]);
        asked.movie_seconds = length;
      }
    }
    if (line.starts_with("exported ")) {
      if (auto file = exported_asked(line.substr(9))) {
        asked.exported.push_back(std::move(*file));
      } else {
        asked.unreadable.emplace_back(line);
      }
    }
    if (line.starts_with("exported-frame ")) {
      if (auto frame = exported_frame_asked(line.substr(15))) {
        asked.exported_frames.push_back(std::move(*frame));
      } else {
        asked.unreadable.emplace_back(line);
      }
    }
    if (line.starts_with("exported-shell ")) {
      if (auto frame = exported_frame_asked(line.substr(15))) {
        asked.exported_shell_frames.push_back(std::move(*frame));
      } else {
        asked.unreadable.emplace_back(line);
      }
    }
    if (line.starts_with("absent ")) asked.absent.emplace_back(line.substr(7));
    if (line.starts_with("platform ")) asked.platform = std::string(line.substr(9));
    if (line == "no-camera") asked.no_camera = true;
    if (line.starts_with("take ")) {
      asked.take = take_asked(line.substr(5));
      if (!asked.take) asked.unreadable.emplace_back(line);
    }
    if (line.starts_with("desktop ")) {
      asked.desktop = number_in(line.substr(8));
      if (!asked.desktop || *asked.desktop < 0) asked.unreadable.emplace_back(line);
    }
    if (line.starts_with("pulse ")) {
      const std::vector<std::string_view> words = split_at_whitespace(line.substr(6));
      const std::optional<double> hz = words.size() == 2 ? number_in(words[0]) : std::nullopt;
      const std::optional<double> amplitude = words.size() == 2 ? number_in(words[1]) : std::nullopt;
      if (hz && amplitude && *hz > 0 && *hz < 24'000 && *amplitude > 0 && *amplitude <= 1) {
        asked.pulse = std::pair{*hz, *amplitude};
      } else {
        asked.unreadable.emplace_back(line);
      }
    }
    if (line.starts_with("take-mic ")) {
      asked.take_mic = take_mic_asked(line.substr(9));
      if (!asked.take_mic) asked.unreadable.emplace_back(line);
    }
    if (line.starts_with("env ")) {
      const std::string_view assignment = line.substr(4);
      const std::size_t equals = assignment.find('=');
      if (equals == 0 || equals == std::string_view::npos) {
        asked.unreadable.emplace_back(line);
      } else {
        asked.variables[std::string(assignment.substr(0, equals))] = std::string(assignment.substr(equals + 1));
      }
    }
    if (line.starts_with("rendered ")) {
      const std::vector<std::string_view> words = split_at_whitespace(line.substr(9));
      char* end = nullptr;
      const std::string seconds = words.size() == 2 ? std::string(words[1]) : std::string();
      const double at = std::strtod(seconds.c_str(), &end);
      if (!seconds.empty() && end == seconds.c_str() + seconds.size() && at >= 0) {
        asked.rendered.push_back(RenderedFrame{std::string(words[0]), at});
      } else {
        asked.unreadable.emplace_back(line);
      }
    }
    if (line.starts_with("pixel ")) {
      if (auto pixel = pixel_asked(line.substr(6))) {
        asked.pixels.push_back(std::move(*pixel));
      } else {
        asked.unreadable.emplace_back(line);
      }
    }
    if (line.starts_with("movie-frame ")) {
      if (auto frame = movie_frame_asked(line.substr(12))) {
        asked.movie_frames.push_back(std::move(*frame));
      } else {
        asked.unreadable.emplace_back(line);
      }
    }
  }
  return asked;
}

// The lines that say a step failed.
bool says_a_step_failed(const std::string& line) {
  static const std::regex menubar_error("drive: menubar \\S+: ");
  static const std::regex click_missed("^drive: click .*: (outside the window|covered)$");
  for (const char* failure :
       {"drive: never saw", ": not found", "corvelin-app: --drive:", "drive: picture:", "drive: window-picture:"}) {
    if (line.find(failure) != std::string::npos) return true;
  }
  return std::regex_search(line, menubar_error) || std::regex_search(line, click_missed);
}

// Whether /dev holds a video node, a camera or not: looked at apart from the program's own reading of them.
bool has_video_node() {
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator("/dev", ignored))
    if (entry.path().filename().string().starts_with("video")) return true;
  return false;
}

// The scripts this entry plays: a script meant for one platform only is not listed on the others, nor one
// for a machine without a camera on a machine with one (the entries refuse any skipped test, so it cannot be a
// skip).
std::vector<std::string> script_names() {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(kScripts, ignored)) {
    if (entry.path().extension() != ".drive") continue;
    if (const char* platform = e2e_platform()) {
      const auto text = read_whole_file(entry.path());
      if (text && asked_by(*text).platform.value_or(platform) != platform) continue;
      if (text && asked_by(*text).no_camera && has_video_node()) continue;
    }
    names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class AppEndToEnd : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (!e2e_platform()) GTEST_SKIP() << "run by the CTest entries AppEndToEnd.Offscreen and AppEndToEnd.Xvfb";
  }
};

TEST_P(AppEndToEnd, ScriptPlaysThrough) {
  const fs::path script = kScripts / (GetParam() + ".drive");
  const auto text = read_whole_file(script);
  ASSERT_TRUE(text.has_value()) << script;
  Asked asked = asked_by(*text);
  for (const std::string& line : asked.unreadable) ADD_FAILURE() << "unclear: # e2e: " << line;
  ASSERT_TRUE(!asked.movie || asked.open) << "a movie without a package to open";
  ASSERT_TRUE(asked.movie_frames.empty() || asked.movie) << "movie-frame without a movie";
  ASSERT_TRUE(asked.rendered.empty() || asked.open) << "rendered without a package to open";
  E2eFolder folder(asked.fresh_settings, asked.settings);
  if (asked.overlays) {
    auto overlays = make_overlays(folder.root());
    ASSERT_TRUE(overlays) << overlays.error();
    asked.variables["CORVELIN_OVERLAYS"] = overlays->string();
  }
  if (asked.renderer_addon) {
    // The entries refuse a skip: without the parts the script fails, saying why.
    const std::optional<std::string> missing = graphics_cache::testing::real_addon_missing();
    ASSERT_FALSE(missing) << *missing;
    auto installed = graphics_cache::testing::install_real_addon(folder.root() / "support" / "Renderer");
    ASSERT_TRUE(installed) << installed.error();
  }
  if (asked.speech_model) {
    auto host = make_model_host(folder.root());
    ASSERT_TRUE(host) << host.error();
    asked.variables.insert(host->begin(), host->end());
  }
  std::map<std::string, std::string> variables = asked.variables;
  std::optional<account::testing::FakeAccount> account_service;
  std::optional<net::ScriptedHttpServer> feedback_service;
  if (asked.services) {
    account_service.emplace();
    account_service->answer_connect(200, account::testing::FakeAccount::connect_body("e2e-1", 0, 1));
    account_service->approve("tok-e2e");
    feedback_service.emplace([messages = 0](const net::ScriptedHttpServer::Request& request,
                                            net::ScriptedHttpServer::Connection& c) mutable {
      const std::string key = "\"submissionId\":\"";
      const std::size_t at = request.body.find(key);
      const std::size_t end = at == std::string::npos ? at : request.body.find('"', at + key.size());
      if (messages++ == 0 || end == std::string::npos) {
        c.reply(503, "<html>busy</html>", "Connection: close\r\n");
      } else {
        const std::string id = request.body.substr(at + key.size(), end - at - key.size());
        c.reply(201, R"({"id":"fb-e2e","submissionId":")" + id + R"(","status":"stored"})",
                "Content-Type: application/json\r\nConnection: close\r\n");
      }
      c.close();
    });
    variables["CORVELIN_CLOUD_BASE"] = account_service->base();
    variables["CORVELIN_FEEDBACK_URL"] = feedback_service->url("");
    const fs::path bin = folder.root() / "bin";
    fs::create_directories(bin);
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << (folder.root() / "opened").string()
                                    << "'\n";
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    variables["PATH"] = bin.string() + ":" + (path ? path : "/usr/bin:/bin");
  }
  std::optional<testing_support::LoopbackService> asset_service;
  if (asked.asset_services) {
    asset_service.emplace();
    asset_service->answer("/iconify/api/search", 200, testing_support::provider_answer("iconify_search.json"));
    const std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">)"
                            R"(<path d="M10 20v-6h4v6h5v-8h3L12 3 2 12h3v8z" fill="#FFFFFF"/></svg>)";
    for (const char* icon : {"mdi/home", "tabler/home", "gpl/home", "sa/home", "nospdx/home", "cc/home-outline"})
      asset_service->answer(std::string("/iconify/api/") + icon + ".svg", 200, svg);
    asset_service->answer("/svgl/api", 200, testing_support::provider_answer("svgl_logos.json"));
    asset_service->answer("/pixabay/api/", 429, R"({"error":"rate limit"})");
    asset_service->answer("/pixabay/api/videos/", 429, R"({"error":"rate limit"})");
    // The base is honoured only by a test process.
    variables["CORVELIN_TESTING"] = "1";
    variables["CORVELIN_SERVICES_BASE"] = asset_service->base();
    if (!asked.kits) variables["SV_ENGINE_ASSETS_ROOT"] = (folder.root() / "asset-library").string();
  }
  std::optional<testing_support::FalFakeService> fal_service;
  if (asked.fal_takes) {
    ASSERT_FALSE(asked.asset_services) << "fal and asset-services can't share the services base";
    fal_service.emplace();
    // fal lives below the base under its id, as every web provider does.
    library_tabs::generate::testing::script_price(*fal_service, 0.025, "/fal");
    library_tabs::generate::testing::script_pictures(*fal_service, *asked.fal_takes, 1, "/fal");
    variables["CORVELIN_TESTING"] = "1";
    variables["CORVELIN_MEMORY_KEYS"] = "1";
    variables["CORVELIN_SERVICES_BASE"] = fal_service->url("");
    if (!asked.kits) variables["SV_ENGINE_ASSETS_ROOT"] = (folder.root() / "asset-library").string();
  }
  if (asked.claude) {
    const fs::path app = folder.root() / "app";
    agent::testing::write_file(app / "nimbrello", "#!/bin/sh\necho tool\n", 0755);
    agent::testing::write_file(app / "nimbrello-edit" / "SKILL.md", "# Edit scripts\n");
    if (asked.claude_turn) {
      // Signed in, its "mcp" calls as the plain stand-in answers them, and one turn that replies, waits
      // until the harness made the script's edit as the agent (the file "edited"), then ends.
      agent::testing::ClaudeStandIn stand_in;
      stand_in.before = fmt::format("if [ \"$1\" = mcp ]; then\n{}\nfi", agent_access::testing::kFakeClaude);
      const std::string edited = (folder.root() / "edited").string();
      stand_in.turns = {
          agent::testing::lines(
              {R"({"type":"assistant","message":{"content":[{"type":"tool_use","id":"t1","name":"mcp__nimbrello__timeline","input":{}}]}})",
               R"({"type":"user","message":{"content":[{"type":"tool_result","tool_use_id":"t1","content":"ok"}]}})",
               R"({"type":"assistant","message":{"content":[{"type":"text","text":"Adding a track for the music at [[t:00:01]]."}]}})"}) +
          fmt::format("i=0; while [ ! -f '{}' ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done\n", edited) +
          agent::testing::lines({R"({"type":"result","session_id":"s1","is_error":false,"result":"done"})"})};
      (void)stand_in.write(folder.root() / "claude-bin");
    } else {
      agent::testing::write_script(folder.root() / "claude-bin" / "claude", agent_access::testing::kFakeClaude);
    }
    variables["CORVELIN_CLAUDE"] = (folder.root() / "claude-bin" / "claude").string();
    variables["CORVELIN_CLI"] = (app / "nimbrello").string();
    variables["CORVELIN_SKILL_SOURCE"] = (app / "nimbrello-edit").string();
    variables["CORVELIN_ENGINE_HOME"] = (folder.root() / "engine").string();
  }
  std::optional<web::testing_support::LoopbackSite> site;
  ASSERT_TRUE(!asked.read_script || asked.open) << "read-script without a package to open";
  ASSERT_TRUE(!asked.read_script || (asked.transcript.empty() && !asked.movie)) << "read-script has its own takes";
  std::string steps = *text;
  fs::path played = script;
  if (asked.page) {
    site.emplace();
    site->add("/article", fmt::format("<!doctype html><title>An article</title>"
                                      "<style>body{{margin:0;font:20px/30px sans-serif;padding:40px}}</style>"
                                      "<h1>Field notes</h1><p>Words before the quote, to scroll past.</p>"
                                      "<p>{}</p><p>Words after it.</p>",
                                      *asked.page));
    variables["CORVELIN_TESTING"] = "1";
    variables["CORVELIN_PAGE_CAPTURE_ALLOW"] = fmt::format("127.0.0.1:{}", site->port());
    const std::string address = site->url("/article");
    for (std::size_t at = steps.find("{page}"); at != std::string::npos; at = steps.find("{page}", at))
      steps.replace(at, 6, address);
    played = folder.root() / script.filename();
  }
  const fs::path shared_library = folder.root() / "shared-library";
  if ((!asked.luts.empty() && !asked.open) || !asked.stickers.empty())
    variables["SV_ENGINE_LIBRARY"] = shared_library.string();
  folder.set_variables(variables);
  if (asked.kits) {
    ASSERT_NO_FATAL_FAILURE(folder.add_kits(asked.kit_logo));
  }
  if (asked.kit_sounds) {
    ASSERT_NO_FATAL_FAILURE(folder.add_sound_kit());
  }
  testing::Footage footage;
  if (asked.movie) {
    auto movie = make_movie(folder.root(), *asked.movie, asked.movie_seconds, asked.voice);
    ASSERT_TRUE(movie) << movie.error();
    footage = {*movie, asked.movie_seconds};
  }
  std::optional<testing::HostPackage> package;
  if (asked.open) {
    package.emplace(*asked.open + ".scrivala");
    if (asked.read_script) {
      auto music = make_read_script(*package, folder.root());
      ASSERT_TRUE(music) << music.error();
      for (std::size_t at = steps.find("{music}"); at != std::string::npos; at = steps.find("{music}", at))
        steps.replace(at, 7, *music);
      played = folder.root() / script.filename();
    } else {
      package->record({1}, true, footage);
    }
    if (!asked.transcript.empty()) package->say(1, asked.transcript);
  }
  const fs::path luts = package
                            ? project_folder::ProjectFolder::from_project_file(package->twin()).assets_folder() / "lut"
                            : SharedLibrary(shared_library).url(SharedLibraryFolder{SharedLibraryFolder::looks});
  for (const std::string& name : asked.luts) {
    fs::create_directories(luts);
    std::ofstream(luts / (name + ".cube")) << "LUT_3D_SIZE 2\n0 0 0\n0 0 1\n0 1 0\n0 1 1\n1 0 0\n1 0 1\n1 1 0\n1 1 1\n";
  }
  const fs::path stickers = SharedLibrary(shared_library).url(SharedLibraryFolder{SharedLibraryFolder::stickers});
  for (const std::string& name : asked.stickers) {
    fs::create_directories(stickers);
    const std::optional<std::string> bytes = ui::png_bytes(ui::Bitmap(48, 48, 0xFFF0562A));
    ASSERT_TRUE(bytes);
    std::ofstream(stickers / (name + ".png"), std::ios::binary) << *bytes;
  }
  if (played != script) std::ofstream(played) << steps;
  // The run's own sound server, playing its tone from before the start to the end.
  std::optional<ScratchHome> pulse_home;
  std::unique_ptr<::corvelin::record::sound::PrivatePulse> pulse;
  std::optional<av::ChildProcess> tone;
  if (asked.pulse) {
    if (!::corvelin::record::sound::PrivatePulse::program("pulseaudio") ||
        !::corvelin::record::sound::PrivatePulse::program("paplay")) {
      FAIL() << "pulseaudio and paplay are missing (Debian's pulseaudio, pulseaudio-utils)";
    }
    pulse_home.emplace("e2e-pulse");
    auto server = ::corvelin::record::sound::PrivatePulse::start(*pulse_home);
    ASSERT_TRUE(server) << server.error();
    pulse = std::move(*server);
    const fs::path file = pulse_home->root() / "tone.wav";
    ::corvelin::record::sound::write_tone(file, asked.quit_after + 30, asked.pulse->first, asked.pulse->second);
    auto playing = pulse->play(file);
    ASSERT_TRUE(playing) << playing.error();
    tone.emplace(std::move(*playing));
    for (const char* name : {"PULSE_SERVER", "PULSE_COOKIE", "PULSE_RUNTIME_PATH"})
      if (const char* value = std::getenv(name)) variables[name] = value;
    folder.set_variables(variables);
  }
  std::unique_ptr<::corvelin::record::screen::XClient> desktop;
  if (asked.desktop) {
    const char* display = std::getenv("DISPLAY");
    ASSERT_TRUE(display && std::string_view(e2e_platform()) == "xcb") << "desktop needs X11: platform xcb";
    desktop = ::corvelin::record::screen::XClient::connect(display);
    ASSERT_TRUE(desktop) << "the harness can't reach the display " << display;
    desktop->paint_desktop(kDesktopColour, ::corvelin::record::screen::XClient::Desktop::pixmap_only);
  }
  const E2eRun run = folder.play(played, asked.quit_after, package ? &*package : nullptr);
  // The display is shared with the scripts after this one.
  desktop.reset();
  tone.reset();
  const std::string& all = run.finished.error;

  EXPECT_EQ(run.finished.status, 0) << all;
  // The step it stopped at comes first: a log cut short keeps its head.
  const auto last_step = std::find_if(run.lines.rbegin(), run.lines.rend(),
                                      [](const std::string& line) { return line.starts_with("drive: "); });
  EXPECT_NE(std::find(run.lines.begin(), run.lines.end(), "drive: done"), run.lines.end())
      << "the last step reported: " << (last_step == run.lines.rend() ? std::string("none") : *last_step) << "\n"
      << all;
  for (const std::string& line : run.lines) EXPECT_FALSE(says_a_step_failed(line)) << line;
  for (const std::string& wanted : asked.lines) {
    EXPECT_TRUE(std::any_of(run.lines.begin(), run.lines.end(),
                            [&](const std::string& line) { return line.find(wanted) != std::string::npos; }))
        << "no line with \"" << wanted << "\" in\n"
        << all;
  }
  for (const std::string& unwanted : asked.no_lines) {
    for (const std::string& line : run.lines) EXPECT_EQ(line.find(unwanted), std::string::npos) << line;
  }
  // `until` takes the file away once it has seen it.
  for (const std::string& name : run.touched) EXPECT_FALSE(fs::exists(folder.root() / name)) << name;
  for (const GoldenAsked& golden : asked.goldens) {
    std::optional<ui::Bitmap> shot = ui::testing::load_png((folder.root() / (golden.name + ".png")).string());
    ASSERT_TRUE(shot) << "the script saved no picture " << golden.name;
    paint_masks(*shot, golden.masks);
    int factor = 1;
    while (factor < 8 && shot->width > 240 * factor) factor *= 2;
    const ui::Bitmap small = shrunk(*shot, factor);
    // A golden about to be written is refused as the one already kept would be.
    const char* update = std::getenv("CORVELIN_UPDATE_GOLDENS");
    if (update && std::string_view(update) == "1") {
      const std::string refused = flatness_refused(small, golden, golden.name + ".png as drawn");
      ASSERT_TRUE(refused.empty()) << refused;
    } else if (auto kept = load_golden(kGoldens, golden); !kept) {
      ADD_FAILURE() << kept.error();
      continue;
    }
    const ui::testing::GoldenCheck check = ui::testing::check_golden(small, kGoldens.string(), golden.name, 3);
    EXPECT_TRUE(check.matched) << check.message;
    // The picture at its own size, to look at where a golden is written or missed: the golden is too small to read.
    if (!check.matched || (update && std::string_view(update) == "1")) {
      const fs::path drawn = fs::current_path() / "golden-failures" / (golden.name + ".drawn.png");
      if (ui::testing::save_png(*shot, drawn.string())) std::cout << "drawn at full size: " << drawn.string() << "\n";
    }
  }
  for (const MovieFrame& frame : asked.movie_frames) {
    const std::string off = compare_with_movie(folder.root(), footage.movie, frame);
    EXPECT_TRUE(off.empty()) << off;
  }
  for (const RenderedFrame& frame : asked.rendered) {
    const std::string off = compare_with_render(folder.root(), package->twin(), frame);
    EXPECT_TRUE(off.empty()) << off;
  }
  if (!asked.stored.empty()) {
    const auto settings = read_whole_file(folder.root() / "support" / "settings.json");
    ASSERT_TRUE(settings.has_value()) << "no settings file after the run";
    for (const std::string& text : asked.stored)
      EXPECT_NE(settings->find(text), std::string::npos) << "the settings file holds no " << text << " in\n"
                                                         << *settings;
  }
  for (const PixelAsked& pixel : asked.pixels) {
    const std::string off = check_pixel(folder.root(), pixel);
    EXPECT_TRUE(off.empty()) << off;
  }
  if (asked.take) {
    const std::string off = check_recorded_take(folder.root() / "library", *asked.take);
    EXPECT_TRUE(off.empty()) << off;
  }
  if (asked.desktop) {
    const std::string off = check_screen_shows_desktop(folder.root() / "library", *asked.desktop);
    EXPECT_TRUE(off.empty()) << off;
  }
  if (asked.take_mic) {
    const std::string off = check_take_mic(folder.root() / "library", *asked.take_mic);
    EXPECT_TRUE(off.empty()) << off;
  }
  const std::optional<fs::path> project =
      package ? std::optional<fs::path>(package->twin()) : newest_project(folder.root() / "library");
  if (project && (!asked.exported.empty() || !asked.exported_frames.empty() || !asked.exported_shell_frames.empty() ||
                  !asked.absent.empty())) {
    const fs::path exports = project_folder::ProjectFolder::from_project_file(*project).exports_folder();
    std::optional<double> project_seconds;
    if (auto loaded = ProjectFile::load(*project)) project_seconds = loaded->first.duration().seconds();
    for (const ExportedFile& file : asked.exported) {
      const std::string off = check_exported(exports, file, project_seconds);
      EXPECT_TRUE(off.empty()) << off;
    }
    for (const ExportedFrame& frame : asked.exported_frames) {
      const std::string off = compare_export_with_render(exports, *project, frame);
      EXPECT_TRUE(off.empty()) << off;
    }
    for (const ExportedFrame& frame : asked.exported_shell_frames) {
      const std::string off = compare_export_with_shell(exports, *project, folder.root(), frame);
      EXPECT_TRUE(off.empty()) << off;
    }
    for (const std::string& glob : asked.absent) {
      EXPECT_EQ(matching(exports, glob), std::vector<std::string>{}) << "in " << exports << " matching " << glob;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Scripts, AppEndToEnd, ::testing::ValuesIn(script_names()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

TEST(E2eTakeDirective, ReadsSourcesAndSecondsAndRefusesTheRest) {
  const std::pair<const char*, std::optional<TakeAsked>> cases[] = {
      {"screen camera mic 3", TakeAsked{true, true, true, 3}},
      {"mic   2.5", TakeAsked{false, false, true, 2.5}},
      {"camera screen 10", TakeAsked{true, true, false, 10}},
      {"3", std::nullopt},                // no source
      {"screen", std::nullopt},           // no length
      {"screen screen 3", std::nullopt},  // a source twice
      {"screen sound 3", std::nullopt},   // not a source
      {"screen 0", std::nullopt},         // nothing lasts no time
      {"screen -1", std::nullopt},
      {"screen 3s", std::nullopt},
      {"screen nan", std::nullopt},
      {"screen inf", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, asked] : cases) EXPECT_EQ(take_asked(text), asked) << text;
}

TEST(E2eGoldenDirective, ReadsFlatAndMasksAndRefusesTheRest) {
  using Mask = GoldenAsked::Mask;
  const std::pair<const char*, std::optional<GoldenAsked>> cases[] = {
      {"brands-list", GoldenAsked{"brands-list", false, {}}},
      {"start flat", GoldenAsked{"start", true, {}}},
      {"feed mask 56,836,1284,24 mask 0,0,1,2 flat",
       GoldenAsked{"feed", true, {Mask{56, 836, 1284, 24}, {0, 0, 1, 2}}}},
      {"", std::nullopt},
      {"feed mask", std::nullopt},        // no rectangle
      {"feed mask 1,2,3", std::nullopt},  // three numbers
      {"feed mask 1,2,3,4,5", std::nullopt},
      {"feed mask 1,2,0,4", std::nullopt},  // covers nothing
      {"feed mask -1,2,3,4", std::nullopt},
      {"feed flat flat", std::nullopt},
      {"feed flag", std::nullopt},
  };
  for (const auto& [text, asked] : cases) EXPECT_EQ(golden_asked(text), asked) << text;
}

// A golden of one colour passes whatever the view draws over the part of it the picture shows (a viewer still
// black at the strip's first frame, say): it loads only where the script says the view is meant to be flat.
TEST(E2eGolden, AFlatGoldenLoadsOnlyWhenTheScriptSaysTheViewIsFlat) {
  const ScratchHome home("e2e-goldens");
  const fs::path folder = home.root();
  ui::Bitmap drawn(8, 4, 0xFF000000u);
  ASSERT_TRUE(ui::testing::save_png(drawn, (folder / "flat.png").string()));
  drawn.pixels[5] = 0xFF2F63C7u;
  ASSERT_TRUE(ui::testing::save_png(drawn, (folder / "drawn.png").string()));
  const struct {
    GoldenAsked asked;
    const char* refusal;  // a part of the refusal; none: it loads
  } cases[] = {
      {{"drawn", false, {}}, nullptr},
      {{"flat", true, {}}, nullptr},
      {{"flat", false, {}}, "flat.png is one flat colour (FF000000), so it compares nothing"},
      {{"drawn", true, {}}, "drawn.png is said to be flat but is not one colour"},
      {{"missing", false, {}}, "no golden at"},
  };
  for (const auto& c : cases) {
    const auto loaded = load_golden(folder, c.asked);
    if (!c.refusal) {
      EXPECT_TRUE(loaded.has_value()) << c.asked.name << ": " << loaded.error();
    } else {
      ASSERT_FALSE(loaded.has_value()) << c.asked.name;
      EXPECT_NE(loaded.error().find(c.refusal), std::string::npos) << loaded.error();
    }
  }
  // A mask painted black over all that differs leaves the picture flat.
  ui::Bitmap masked = drawn;
  paint_masks(masked, {{4, 0, 4, 1}});
  EXPECT_TRUE(one_colour(masked));
}

TEST(AppEndToEndRefusal, AnUnparsableScriptRunsNothing) {
  if (!e2e_platform()) GTEST_SKIP() << "run by the CTest entries AppEndToEnd.Offscreen and AppEndToEnd.Xvfb";
  const E2eFolder folder(false);
  const fs::path script = folder.root() / "broken.drive";
  std::ofstream(script) << "echo first\n\n# a comment\nwait soon\necho last\n";
  const E2eRun run = folder.play(script, 2);
  const std::string& all = run.finished.error;
  EXPECT_EQ(run.finished.status, 0) << all;
  EXPECT_NE(all.find("corvelin-app: --drive: line 4: wait needs milliseconds\n"), std::string::npos) << all;
  EXPECT_EQ(all.find("drive: first"), std::string::npos) << all;
  EXPECT_EQ(all.find("drive: done"), std::string::npos) << all;
}

// Ten seconds of the program on a desktop without a status area, with the recording room open so that the
// sound devices are listed: each thing is said once, and the sound libraries' probing not at all.
TEST(AppEndToEndLog, ATenSecondRunSaysEachThingOnce) {
  if (!e2e_platform()) GTEST_SKIP() << "run by the CTest entries AppEndToEnd.Offscreen and AppEndToEnd.Xvfb";
  E2eFolder folder(false);
  folder.without_fake_status_item();
  const fs::path script = folder.root() / "idle.drive";
  std::ofstream(script) << "click @#room-record\nwait 9000\n";
  const E2eRun run = folder.play(script, 10);
  const std::string& all = run.finished.error;
  EXPECT_EQ(run.finished.status, 0) << all;
  EXPECT_NE(std::find(run.lines.begin(), run.lines.end(), "drive: done"), run.lines.end()) << all;

  std::map<std::string, int> said;
  for (const std::string& line : run.lines) ++said[line];
  for (const auto& [line, times] : said) EXPECT_EQ(times, 1) << "said " << times << " times: " << line;
  // A start, a window, the menu-bar item's failure, the driver and the quit say little more than ten lines.
  EXPECT_LE(run.lines.size(), 20u) << all;
  for (const std::string& line : run.lines) {
    for (const char* chatter : {"ALSA lib", "jack server", "Cannot connect to server", "JackShm"})
      EXPECT_EQ(line.find(chatter), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace corvelin::app
