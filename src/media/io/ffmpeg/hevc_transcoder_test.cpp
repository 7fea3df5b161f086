/*
 * Checks the transcoder mostly against shell scripts that act as ffmpeg and ffprobe, so that
 * argument lists, the choice of alpha and the files left behind can be compared exactly. The usual
 * script logs its arguments and creates its last one as an empty file, which is enough for the
 * transcoder to go on to its next step. Other scripts fail or kill a process, to show what
 * survives in the folder. The last test makes small WebM files and runs the real programs, and is
 * skipped where they are not found.
 */
#include "media/io/ffmpeg/hevc_transcoder.h"

#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <optional>
#include <sstream>

#include <gtest/gtest.h>

#include "core/files/held_temporary.h"
#include "core/files/testing/scratch_home.h"
#include "core/json/parse.h"

namespace corvelin::hevc_transcoder {
namespace {

using Strings = std::vector<std::string>;
namespace fs = std::filesystem;

void write_script(const fs::path& path, const std::string& body) {
  // The stream is a temporary, so the text is written out and the file closed before the mode is
  // changed and the script can be run.
  std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
  ::chmod(path.c_str(), 0755);
}

Strings lines_of(const fs::path& path) {
  Strings lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Takes well-formed text only, since the parse result is dereferenced at once.
Json json(std::string_view text) { return *parse_bytes(text); }

TEST(HevcTranscoder, ColourAndPixelFormatRules) {
  // bt470bg is no accepted matrix, so it gives way to smpte170m; the other three values pass
  // through.
  EXPECT_EQ(web_colour(json(R"({"color_primaries":"bt2020","color_transfer":"smpte2084","color_space":"bt470bg",
                                "color_range":"pc"})")),
            (WebColour{"bt2020", "smpte2084", "smpte170m", "pc"}));
  // A number where text belongs counts as missing.
  EXPECT_EQ(web_colour(json(R"({"color_primaries":7,"color_range":"tv"})")),
            (WebColour{"bt709", "bt709", "smpte170m", "tv"}));
  for (const char* name : {"yuva420p", "gbrap", "ya8", "argb", "rgba", "abgr", "bgra", "pal8"})
    EXPECT_TRUE(has_alpha_channel(name)) << name;
  for (const char* name : {"yuv420p", "rgb24", "gray", "nv12"}) EXPECT_FALSE(has_alpha_channel(name)) << name;
  // Some names pass both checks: pal8 and ya8 are not Y'CbCr and have alpha as well.
  for (const char* name : {"rgb24", "bgr0", "gbrp", "pal8", "gray16le", "ya8", "monow", "x2rgb10le", "0rgb"})
    EXPECT_TRUE(is_rgb(name)) << name;
  for (const char* name : {"yuv420p", "yuva444p10le", "nv12", "p010le"}) EXPECT_FALSE(is_rgb(name)) << name;
  // 17 bytes: the last one, 16, must not show in the digits.
  const std::uint8_t bytes[] = {0x00, 0x01, 0xAB, 0xFF, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  EXPECT_EQ(uuid_string(bytes), "0001ABFF0405060708090A0B0C0D0E0F");
}

// An ffmpeg that writes its arguments to a log and makes its output file; an ffprobe beside it that prints the
// given streams.
struct FakeTools {
  // Declared first because the two paths below are built from it.
  ScratchHome scratch{"hevc-transcoder"};
  fs::path log = scratch.root() / "arguments.log";
  av::ffmpeg::FFmpeg ffmpeg{scratch.root() / "bin/ffmpeg"};

  explicit FakeTools(const std::optional<std::string>& probe_json) {
    fs::create_directories(scratch.root() / "bin");
    // Appends each argument on its own line and a ---- line after each run, then creates the last
    // argument, the output file, empty. An argument with a line feed in it would be read back as
    // two.
    write_script(ffmpeg.path, "for a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" + log.string() +
                                  "'\necho ---- >> '" + log.string() +
                                  "'\nfor a in \"$@\"; do last=\"$a\"; done\n: > \"$last\"");
    // The quoted END keeps the shell from expanding anything in the JSON. Without this script
    // there is no ffprobe beside ffmpeg, and the transcoder gets no stream facts.
    if (probe_json) write_script(scratch.root() / "bin/ffprobe", "cat <<'END'\n" + *probe_json + "\nEND");
  }
  // The argument lists of each run.
  std::vector<Strings> runs() const {
    // Each ---- opens a new list, so the last one is empty and is dropped: two runs make three
    // lists, then two.
    std::vector<Strings> all(1);
    for (auto& line : lines_of(log)) {
      if (line == "----")
        all.emplace_back();
      else
        all.back().push_back(line);
    }
    all.pop_back();
    return all;
  }
};

// A case pairs ffprobe's answer, the source name and the hint with the decoder options, filter and
// alpha flag they must lead to. The whole first argument list is compared, so an option added or
// moved in the transcoder must be followed here.
TEST(HevcTranscoder, ArgumentsFollowTheSource) {
  struct Case {
    const char* what;
    std::optional<std::string> probe;  // none: no ffprobe beside ffmpeg
    const char* source;
    bool with_sound;
    std::optional<bool> hint;
    Strings decoder;
    std::optional<std::string> filter;
    bool alpha;
  };
  // The braces take the intermediate's pixel format; as the text is not a compile-time constant,
  // fmt needs runtime() to accept it.
  const std::string bt709 =
      "scale=out_color_matrix=bt709:out_range=tv,format={},setparams=color_primaries=bt709:color_trc=bt709:"
      "colorspace=bt709:range=tv";
  // The VP8 case has both spellings of the alpha tag with different values, to show that the
  // lower-case one wins. The case without ffprobe hints false and still expects alpha, as a WebM
  // that could not be probed is taken to have it.
  const Case cases[] = {
      {"VP9 with alpha",
       R"({"streams":[{"codec_type":"audio"},{"codec_type":"video","codec_name":"vp9","pix_fmt":"yuv420p","tags":{"ALPHA_MODE":"1"}}]})",
       "a.webm",
       true,
       std::nullopt,
       {"-c:v", "libvpx-vp9"},
       "scale=in_range=tv:out_range=tv,format=yuva444p10le,setparams=color_primaries=bt709:color_trc=bt709:"
       "colorspace=smpte170m:range=tv",
       true},
      {"VP8 without alpha, its colours",
       R"({"streams":[{"codec_type":"video","codec_name":"vp8","pix_fmt":"yuv420p","color_space":"bt470bg","color_range":"pc","color_primaries":"smpte170m","tags":{"alpha_mode":"0","ALPHA_MODE":"1"}}]})",
       "b.webm",
       false,
       std::nullopt,
       {"-c:v", "libvpx"},
       "scale=in_range=pc:out_range=tv,format=yuv422p10le,setparams=color_primaries=smpte170m:color_trc=bt709:"
       "colorspace=smpte170m:range=tv",
       false},
      {"no ffprobe: a .webm is VP9 with alpha",
       std::nullopt,
       "c.WEBM",
       false,
       false,
       {"-c:v", "libvpx-vp9"},
       "scale=in_range=tv:out_range=tv,format=yuva444p10le,setparams=color_primaries=bt709:color_trc=bt709:"
       "colorspace=smpte170m:range=tv",
       true},
      {"an RGB source",
       R"({"streams":[{"codec_type":"video","codec_name":"qtrle","pix_fmt":"rgb24"}]})",
       "d.mov",
       false,
       true,
       {},
       fmt::format(fmt::runtime(bt709), "yuv422p10le"),
       false},
      {"a Y'CbCr source of another codec",
       R"({"streams":[{"codec_type":"video","codec_name":"h264","pix_fmt":"yuv420p"}]})",
       "e.mkv",
       false,
       true,
       {},
       std::nullopt,
       false},
      {"no facts, no hint",
       "not json",
       "f.avi",
       false,
       std::nullopt,
       {},
       fmt::format(fmt::runtime(bt709), "yuva444p10le"),
       true},
      {"no facts, the hint says no",
       R"({"streams":5})",
       "g.avi",
       false,
       false,
       {},
       fmt::format(fmt::runtime(bt709), "yuv422p10le"),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeTools tools(c.probe);
    const fs::path source = tools.scratch.root() / c.source;
    const fs::path destination = tools.scratch.root() / "out.mov";
    // An older file with content, so that the empty output of the fake ffmpeg shows it was
    // replaced.
    std::ofstream(destination) << "an older movie";
    const auto result = transcode(source, destination, tools.ffmpeg, c.with_sound, c.hint);
    ASSERT_TRUE(result) << result.error().text();
    EXPECT_EQ(*result, c.alpha);
    const auto runs = tools.runs();
    // With alpha the intermediate is the result, so there is no HEVC run.
    ASSERT_EQ(runs.size(), c.alpha ? 1u : 2u);
    const Strings& first = runs[0];
    // The name differs from call to call, so it is taken from the logged arguments.
    const std::string intermediate = first.back();
    EXPECT_EQ(fs::path(intermediate).parent_path(), tools.scratch.root());
    // Hidden, and a marked temporary, as the stale-file sweep knows them.
    const std::string name = fs::path(intermediate).filename().string();
    const std::optional<MarkedTemporary> parts = marked_temporary_parts(name);
    ASSERT_TRUE(parts) << intermediate;
    EXPECT_TRUE(parts->name.starts_with("intermediate-")) << intermediate;
    // 32 digits and four hyphens.
    EXPECT_EQ(parts->name.size(), std::string("intermediate-").size() + 36) << intermediate;
    EXPECT_EQ(parts->extension, "mov") << intermediate;
    Strings expected = {"-y", "-v", "error"};
    expected.insert(expected.end(), c.decoder.begin(), c.decoder.end());
    expected.insert(expected.end(), {"-i", source.string(), "-map", "0:v:0"});
    if (c.with_sound)
      expected.insert(expected.end(), {"-map", "0:a:0?", "-c:a", "pcm_s16le"});
    else
      expected.push_back("-an");
    if (c.filter) expected.insert(expected.end(), {"-vf", *c.filter});
    expected.insert(expected.end(), {"-c:v", "prores_ks", "-profile:v", c.alpha ? "4444" : "hq", "-pix_fmt",
                                     c.alpha ? "yuva444p10le" : "yuv422p10le"});
    if (c.alpha) expected.insert(expected.end(), {"-alpha_bits", "16"});
    expected.push_back(intermediate);
    EXPECT_EQ(first, expected);
    if (!c.alpha) {
      // The input follows -y, -v, error and -i.
      EXPECT_EQ(runs[1][4], intermediate);
    }
    EXPECT_FALSE(fs::exists(intermediate));
    EXPECT_TRUE(fs::exists(destination));
    std::ifstream written(destination);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), "");  // replaced
  }
}

TEST(HevcTranscoder, FailuresCarryTheErrorTail) {
  ScratchHome scratch("hevc-transcoder-fail");
  fs::create_directories(scratch.root() / "bin");
  const av::ffmpeg::FFmpeg ffmpeg{scratch.root() / "bin/ffmpeg"};
  const std::string long_text(600, 'x');
  // Writes "start", 600 x, a line feed and two spaces to standard error, after creating the output
  // so that there is something to clean up.
  write_script(ffmpeg.path, "for a in \"$@\"; do last=\"$a\"; done\n: > \"$last\"\nprintf 'start%s\\n  ' '" +
                                long_text + "' >&2\nexit 7");
  const fs::path destination = scratch.root() / "out.mov";
  const auto failed = transcode(scratch.root() / "a.mkv", destination, ffmpeg, false, false);
  ASSERT_FALSE(failed);
  // The last 500 characters are kept and then trimmed: the line feed and two spaces go, leaving
  // 497 x.
  EXPECT_EQ(failed.error(), MediaError::failed("ffmpeg failed (7): " + std::string(500 - 3, 'x')));
  // Temporaries have names starting with a dot, so none may be left after the failure.
  for (const auto& entry : fs::directory_iterator(scratch.root()))
    EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();

  // $$ is the shell itself, so it ends by a signal and has no exit code; the message shows -1.
  write_script(ffmpeg.path, "echo 'about to go' >&2\nkill -9 $$");
  const auto killed = av::ffmpeg::execute(ffmpeg.path, {"-version"});
  ASSERT_FALSE(killed);
  EXPECT_EQ(killed.error(), MediaError::failed("ffmpeg failed (-1): about to go"));
  const auto missing = av::ffmpeg::execute(scratch.root() / "nothing", {});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), MediaError::failed("No such file or directory"));
  EXPECT_EQ(av::ffmpeg::ffprobe(ffmpeg), std::nullopt);
  EXPECT_EQ(av::ffmpeg::ffprobe(av::ffmpeg::FFmpeg{"ffmpeg"}), std::nullopt);
}

// ffmpeg ends the transcoding process as a kill -9 would, after writing part of its output: what is left is
// hidden, and the next transcode into the folder sweeps it; the earlier movie stays.
TEST(HevcTranscoder, AKilledTranscodeLeavesNothingAfterTheNextStart) {
  FakeTools tools(std::nullopt);
  const fs::path destination = tools.scratch.root() / "out" / "movie.mov";
  fs::create_directories(destination.parent_path());
  std::ofstream(destination) << "an older movie";
  const av::ffmpeg::FFmpeg killing{tools.scratch.root() / "bin/killing-ffmpeg"};
  // $PPID is the process that started the script, here the one running transcode.
  write_script(killing.path, "for a in \"$@\"; do last=\"$a\"; done\necho half > \"$last\"\nkill -9 $PPID");
  // The statement runs in a process of its own, so the kill ends that one and not the test.
  EXPECT_EXIT((void)transcode(tools.scratch.root() / "a.webm", destination, killing, false, true),
              ::testing::KilledBySignal(SIGKILL), "");
  // The fourth entry is the older movie.
  ASSERT_EQ(std::distance(fs::directory_iterator(destination.parent_path()), {}), 4)
      << "the killed intermediate and the locks of it and of the result";

  // Another destination in the same folder: the sweep covers the folder, not one file name.
  ASSERT_TRUE(
      transcode(tools.scratch.root() / "b.webm", destination.parent_path() / "other.mov", tools.ffmpeg, false, false));
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(destination.parent_path())) left.push_back(entry.path().filename());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (Strings{"movie.mov", "other.mov"}));
  std::ifstream kept(destination);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "an older movie");
}

TEST(HevcTranscoder, RealWebMs) {
  const auto found = av::ffmpeg::FFmpeg::locate_here();
  if (!found || !av::ffmpeg::ffprobe(*found)) GTEST_SKIP() << "no ffmpeg and ffprobe";
  ScratchHome scratch("hevc-transcoder-real");
  struct Case {
    const char* name;
    const char* arguments;
    bool alpha;
    const char* codec;
  };
  for (const Case& c : {Case{"vp8.webm", "-c:v libvpx -pix_fmt yuv420p", false, "hevc"},
                        Case{"vp9a.webm", "-c:v libvpx-vp9 -pix_fmt yuva420p", true, "prores"}}) {
    SCOPED_TRACE(c.name);
    const fs::path source = scratch.root() / c.name;
    // Three frames, 0.3 seconds at 10 a second, with no sound.
    const std::string make =
        fmt::format("ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=10:duration=0.3,format=rgba {} '{}'",
                    c.arguments, source.string());
    ASSERT_EQ(std::system(make.c_str()), 0);
    const fs::path destination = scratch.root() / (std::string(c.name) + ".mov");
    // Sound is asked for though the source has none, which the optional audio mapping must allow.
    const auto result = transcode(source, destination, *found, true, std::nullopt);
    ASSERT_TRUE(result) << result.error().text();
    EXPECT_EQ(*result, c.alpha);
    const auto streams = av::ffmpeg::probe_streams(*found, destination);
    ASSERT_TRUE(streams);
    ASSERT_EQ(streams->size(), 1u);
    // Tells which path ran: hevc from the second run, prores when the intermediate itself became
    // the result.
    EXPECT_EQ(*(*streams)[0].as_object()->find("codec_name")->as_string(), c.codec);
  }
}

}  // namespace
}  // namespace corvelin::hevc_transcoder
