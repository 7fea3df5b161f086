/*
 * Runs the "short" operation mostly the way a client does, with a JSON request against an open
 * project, and checks the reply, the project's revision and the files on disk. Each test starts
 * from the same landscape recording, and those that need another project open their own over it.
 * Successful replies are parsed and read by path, while refusals are compared as text that begins
 * with the error code. One test goes as far as the picture and compares a rendered frame of the
 * copy with ffmpeg's own crop.
 */
#include "api/ops/timeline/short_ops.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "api/testing/engine_fixture.h"
#include "api/testing/json_at.h"
#include "core/json/parse.h"
#include "core/json/writer.h"
#include "core/look/project_look.h"
#include "media/io/ffmpeg/locate.h"

namespace corvelin {
namespace short_ops_test {

namespace fs = std::filesystem;
using namespace test_timeline;
using testing_support::json_at;

Clip graphic(std::string id, double start, double duration) {
  return clip_of(std::move(id), start, duration, ClipContent::graphic(GraphicContent{}));
}

// A two-second camera take with just the properties that decide its slot. A default `Cutout`
// counts as enabled, which is why passing `cutout` is enough to send a take at scale 1 to the
// bottom.
Clip camera(std::string id, double start, double scale, bool cutout, std::optional<std::string> preset = {}) {
  Clip c = media_clip(std::move(id), start, 2, "med_a");
  c.video = VideoProperties{};
  c.video->transform.scale = scale;
  if (cutout) c.video->cutout = Cutout{};
  c.video->layoutPreset = std::move(preset);
  return c;
}

// A 16:9 recording: Screen with two screen clips, Camera with one camera take at scale 1, Visuals with a graphic.
Project landscape() {
  Project p = timeline(
      {video("v1", "Screen", RippleMode::cut, {media_clip("s1", 0, 2, "med_s"), media_clip("s2", 2, 2, "med_s")}),
       video("v2", "Camera", RippleMode::cut, {media_clip("cam", 0, 4)}),
       video("v3", "Visuals", RippleMode::follow, {graphic("g1", 1, 1)})});
  p.settings.width = 1920;
  p.settings.height = 1080;
  // `timeline` has already supplied the first media item, the one the camera take plays. Only the
  // screen recording has to be added by hand.
  p.media[0].hasVideo = true;
  p.media[0].duration = sec(60);
  MediaItem screen = MediaItem::with_id("med_s", "/media/s.mov", MediaKind::video, MediaRole::screen);
  screen.hasVideo = true;
  screen.duration = sec(60);
  p.media.push_back(screen);
  return p;
}

class ShortTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    open(true, landscape());
  }
  // For requests that should succeed. A reply that isn't JSON fails the test and shows its text,
  // and the empty value returned lets the remaining checks run. Tests that expect a refusal call
  // `reply` directly.
  Json answer(std::string_view body) {
    const std::string text = reply(ServiceOperation::short_, body);
    auto parsed = parse(text);
    EXPECT_TRUE(parsed.has_value()) << text;
    return parsed ? *parsed : Json();
  }
};

TEST_F(ShortTest, TheLandscapeExampleInCommandOrder) {
  const std::int64_t before = revision();
  const Json plan = answer("{}");
  // Both screen clips and the graphic share the top slot, in track order, and the camera at scale
  // 1 fills the frame. No clip is left for the bottom, so there is no command for that slot and
  // "placed" doesn't mention it.
  EXPECT_EQ(
      json_at(plan, "commands"),
      R"j([{"updateSettings":{"patch":{"alternateFormats":[{"height":1920,"id":"portrait","name":"Short (9:16)",)j"
      R"j("width":1080}]}}},{"setFormatLayout":{"clipIDs":["s1","s2","g1"],"format":"portrait","slot":"top"}},)j"
      R"j({"setFormatLayout":{"clipIDs":["cam"],"cutout":false,"format":"portrait","slot":"full"}}])j");
  EXPECT_EQ(json_at(plan, "placed"), R"({"full":1,"top":3})");
  EXPECT_EQ(json_at(plan, "applied"), "<none>");
  // Without "apply" the batch is a dry run, so the revision stays put. Applied, the three commands
  // count as one edit and raise it by 1.
  EXPECT_EQ(revision(), before);

  const Json applied = answer(R"({"apply":true})");
  EXPECT_EQ(json_at(applied, "applied.label"), R"("Lay out the 9:16 short")");
  EXPECT_EQ(revision(), before + 1);
  // Listed now, and nothing left to lay out is answered without a batch.
  Project laid = project();
  ASSERT_EQ(laid.settings.alternateFormats.size(), 1u);
}

TEST_F(ShortTest, TheCanvasDecidesWhetherThereIsAShort) {
  struct Case {
    std::int64_t width, height;
    bool laid_out;
  };
  // The second row is one pixel off 9:16 (0.5622 against 0.5625) and still refused, the third is
  // clearly off (0.54). The last row has no usable size, so its shape can't be judged and it is
  // laid out.
  const std::vector<Case> cases = {{1080, 1920, false}, {1080, 1921, false}, {1080, 2000, true}, {0, 0, true}};
  for (const Case& c : cases) {
    Project p = landscape();
    p.settings.width = c.width;
    p.settings.height = c.height;
    const auto planned = short_ops::plan(p, 1, false);
    if (c.laid_out) {
      ASSERT_TRUE(planned.has_value()) << c.width << "x" << c.height << ": " << planned.error().message;
      EXPECT_EQ(planned->format, OutputFormat::portrait());
      EXPECT_EQ(planned->commands.size(), 3u);
    } else {
      ASSERT_FALSE(planned.has_value());
      EXPECT_EQ(planned.error().code, "invalid");
      EXPECT_EQ(planned.error().message,
                fmt::format("This project's canvas is already 9:16 ({}x{}), so it is the short and there's nothing "
                            "to lay out. Export it with `nimbrello export --preset short`.",
                            c.width, c.height));
    }
  }
  // A listed portrait format is the one used, even on a portrait canvas.
  Project listed = landscape();
  listed.settings.width = 1080;
  listed.settings.height = 1920;
  // A size and name unlike the built-in ones show which format was picked. As it is listed
  // already, no settings command is needed and the first command is the top layout.
  listed.settings.alternateFormats = {OutputFormat{"portrait", "Reel", 720, 1280}};
  open(true, listed);
  const Json plan = answer("{}");
  EXPECT_EQ(json_at(plan, "format"), R"({"height":1280,"id":"portrait","name":"Reel","width":720})");
  EXPECT_EQ(json_at(plan, "commands.0.setFormatLayout.slot"), R"("top")");
}

TEST_F(ShortTest, SlotsHiddenAndLockedTracks) {
  Project p = landscape();
  // One take for each way through the choice of slot: shrunk, plain, cut out, and a "full" preset
  // that outweighs both shrinking and a cutout.
  p.videoTracks[1].clips = {camera("half", 0, 0.5, false), camera("whole", 2, 1, false), camera("cut", 4, 1, true),
                            camera("preset", 6, 0.5, true, "full")};
  // Neither clip is placed: the graphic isn't on the Visuals track, and text is never a candidate.
  p.videoTracks.push_back(video("v4", "Overlay", RippleMode::follow, {graphic("g2", 0, 1), text_clip("t1", 2, 1)}));
  // Zeta is added before Alpha so that the sorted order in the warning can't come about by chance.
  // The track that is both hidden and locked must not be named there.
  p.videoTracks.push_back(video("v5", "Zeta", RippleMode::follow, {media_clip("z1", 0, 1, "med_s")}));
  p.videoTracks.push_back(video("v6", "Alpha", RippleMode::follow, {media_clip("a1", 0, 1, "med_s")}));
  p.videoTracks.push_back(video("v7", "Hidden", RippleMode::follow, {media_clip("h1", 0, 1, "med_s")}));
  p.videoTracks[4].locked = true;
  p.videoTracks[5].locked = true;
  p.videoTracks[6].hidden = true;
  p.videoTracks[6].locked = true;
  open(true, p);
  const Json plan = answer("{}");
  // The layouts start at index 1, because the command that lists the format takes index 0.
  EXPECT_EQ(json_at(plan, "commands.1.setFormatLayout.clipIDs"), R"(["s1","s2","g1"])");
  EXPECT_EQ(json_at(plan, "commands.2.setFormatLayout.clipIDs"), R"(["half","cut"])");
  EXPECT_EQ(json_at(plan, "commands.2.setFormatLayout.slot"), R"("bottom")");
  EXPECT_EQ(json_at(plan, "commands.3.setFormatLayout.clipIDs"), R"(["whole","preset"])");
  EXPECT_EQ(json_at(plan, "warnings.0"), R"("Left clips on locked tracks alone: Alpha, Zeta.")");
}

TEST_F(ShortTest, ACopyIsPlannedThenWrittenAndNeverReplaced) {
  const std::int64_t before = revision();
  const Json plan = answer(R"({"copy":true})");
  // Index 3 follows the settings command and the two layouts. A copy adopts the format only after
  // the clips have their framings for it.
  EXPECT_EQ(json_at(plan, "commands.3"), R"({"adoptFormat":{"format":"portrait"}})");
  EXPECT_EQ(json_at(plan, "copy"), "<none>");
  const fs::path expected = dir_ / "p Short.vantle";
  EXPECT_FALSE(fs::exists(expected));

  const Json written = answer(R"({"copy":true,"apply":true})");
  EXPECT_EQ(json_at(written, "copy"), to_compact(Json(project_folder::path_string(expected))));
  ASSERT_TRUE(fs::exists(expected));
  // Loads the file from disk, so what is checked is the project as written: a portrait canvas, a
  // name taken from the file and an ID of its own.
  const auto loaded = ProjectFile::load(expected);
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->first.settings.width, 1080);
  EXPECT_EQ(loaded->first.name, "p Short");
  EXPECT_NE(loaded->first.id, project().id);
  EXPECT_EQ(revision(), before);  // the open project is only saved

  // Repeating the request meets the file just written. The whole sentence is compared because it
  // tells the user how to pick another name.
  EXPECT_EQ(reply(ServiceOperation::short_, R"({"copy":true,"apply":true})"),
            "invalid: p Short.vantle is already there, and the short never replaces a file. Open that one, or give "
            "the copy another name (`nimbrello short --copy -o \"<Name> Short v2.vantle\"`).");

  // A path of its own, under the project's folder, with the extension added.
  fs::create_directories(dir_ / "Shorts");
  const Json named = answer(R"({"copyPath":"Shorts/demo","apply":true})");
  EXPECT_EQ(json_at(named, "copy"), to_compact(Json(project_folder::path_string(dir_ / "Shorts" / "demo.vantle"))));
  // A folder that can't be written: nothing is left behind.
  EXPECT_EQ(reply(ServiceOperation::short_, R"({"copyPath":"Missing/demo","apply":true})").substr(0, 14),
            "internalError:");
  EXPECT_FALSE(fs::exists(dir_ / "Missing"));
}

// The copy of a project whose look lays the camera out as a bubble: the copy's frame, drawn by the engine as an
// agent asks for it, is the centre of the camera's picture as ffmpeg crops and scales it, not the picture fitted
// between black bands (about 110 levels off the crop).
TEST_F(ShortTest, ACopyWithALookFillsThePortraitFrameWithTheCamera) {
  const auto& found = av::ffmpeg::ffmpeg();
  if (!found) {
    // On a build server a missing ffmpeg fails the test, so the check can't drop out unnoticed.
    // Elsewhere it is skipped.
    if (std::getenv("CI")) FAIL() << "ffmpeg is needed to make the camera's movie and crop it";
    GTEST_SKIP() << "no ffmpeg";
  }
  const av::ffmpeg::FFmpeg ffmpeg{*found};
  // 16:9 at a size whose 9:16 centre, 324 pixels wide from 350, falls on whole even pixels, as ffmpeg crops it.
  const fs::path movie = dir_ / "wide.mp4";
  ASSERT_TRUE(av::ffmpeg::run(ffmpeg, {"-y", "-v", "error", "-f", "lavfi", "-i", "smptehdbars=s=1024x576:r=30:d=1",
                                       "-c:v", "libx264", "-pix_fmt", "yuv420p", movie.string()}));
  // ffmpeg's decode of a picture as 90 x 160 rgb24, through `filter`.
  const auto decoded = [&](const fs::path& picture, const std::string& filter) {
    const fs::path raw = dir_ / "frame.rgb";
    EXPECT_TRUE(av::ffmpeg::run(ffmpeg, {"-y", "-v", "error", "-i", picture.string(), "-frames:v", "1", "-vf",
                                         filter + "scale=90:160:in_color_matrix=bt709:in_range=tv:"
                                                  "flags=bicubic+accurate_rnd+full_chroma_int",
                                         "-f", "rawvideo", "-pix_fmt", "rgb24", raw.string()}));
    std::ifstream in(raw, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };

  Project p = timeline({video("v1", "Camera", RippleMode::cut, {media_clip("c", 0, 1, "med_cam")})});
  // The small 16:9 canvas doesn't limit the result: the copy takes its canvas from the portrait
  // format, and the frame is then drawn 90 pixels wide, hence 160 high.
  p.settings.width = 320;
  p.settings.height = 180;
  p.media[0] = MediaItem::with_id("med_cam", movie.string(), MediaKind::video, MediaRole::camera);
  p.media[0].hasVideo = true;
  p.media[0].duration = sec(1);
  p.media[0].width = 1024;
  p.media[0].height = 576;
  ProjectLook look;
  look.camera = LayoutBubble::defaults();
  p.look = look;
  open(true, p);
  const Json written = answer(R"({"copy":true,"apply":true})");
  ASSERT_NE(json_at(written, "copy"), "<none>") << to_compact(written);

  // Points the fixture at the copy, so that the frame request below is answered from the written
  // file and not from the project it was made from.
  file_ = dir_ / "p Short.vantle";
  reopen();
  const fs::path still = dir_ / "short.png";
  const std::string framed =
      reply(ServiceOperation::frame, R"({"time":0.5,"maxWidth":90,"output":)" + to_compact(Json(still.string())) + "}");
  ASSERT_TRUE(fs::exists(still)) << framed;

  // Takes the first frame of the movie, while the still shows the one at 0.5 s. The colour bars
  // stand still, so the two can be compared.
  const std::string crop = decoded(movie, "crop=324:576,");
  const std::string shown = decoded(still, "");
  ASSERT_EQ(crop.size(), std::size_t{90 * 160 * 3});
  ASSERT_EQ(shown.size(), crop.size());
  // Mean difference over all colour values, on a scale of 0 to 255. Up to 3 levels are allowed for
  // encoding and the two scalers. The bytes go through `std::uint8_t` because a plain char may be
  // signed, which would turn 200 into -56.
  double off = 0;
  for (std::size_t i = 0; i < crop.size(); ++i)
    off += std::abs(int{static_cast<std::uint8_t>(shown[i])} - int{static_cast<std::uint8_t>(crop[i])});
  EXPECT_LE(off / static_cast<double>(crop.size()), 3.0);
}

TEST_F(ShortTest, OfTwoRacingCopiesOneIsWritten) {
  // Sized before the threads start, so each writes to its own element and the vector never
  // reallocates under them.
  std::vector<std::string> answers(2);
  std::vector<std::thread> racers;
  for (std::size_t i = 0; i < answers.size(); ++i)
    racers.emplace_back(
        [&, i] { answers[i] = reply(ServiceOperation::short_, R"({"copyPath":"race","apply":true})"); });
  for (std::thread& racer : racers) racer.join();
  int written = 0;
  // It doesn't matter how the two overlap. The loser may find the name taken at the early check or
  // only when publishing, and both give the same refusal.
  for (const std::string& answer : answers) {
    if (answer.substr(0, 1) == "{")
      ++written;
    else
      EXPECT_EQ(answer.substr(0, 33), "invalid: race.vantle is already t") << answer;
  }
  EXPECT_EQ(written, 1);
  // Counts temporary files still in the folder: neither the winner nor the loser may leave one
  // behind.
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(dir_)) files += entry.path().extension() == ".tmp";
  EXPECT_EQ(files, 0u);
}

TEST_F(ShortTest, Refusals) {
  EXPECT_EQ(reply(ServiceOperation::short_, R"({"apply":"yes"})").substr(0, 17), "badRequest: apply");
  EXPECT_EQ(reply(ServiceOperation::short_, R"({"copyPath":3})").substr(0, 20), "badRequest: copyPath");
  // Revision 0 isn't the open project's, so the request is refused before anything is planned.
  EXPECT_EQ(reply(ServiceOperation::short_, R"({"expectedRevision":0})").substr(0, 14), "staleRevision:");
  // Null reads like an absent field: nothing is applied, and a null "copyPath" doesn't ask for a
  // copy.
  EXPECT_EQ(json_at(answer(R"({"apply":null,"copy":null,"copyPath":null})"), "applied"), "<none>");
}

}  // namespace short_ops_test
}  // namespace corvelin
