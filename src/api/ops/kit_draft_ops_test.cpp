// kitDraft on an open project: colours from frames a stand-in renderer hands over (or fails to), the
// measured direction and notes, what a drafted kit leaves out, names already taken, and the readable text;
// one draft reads real frames through the engine's own renderer; and the whole round over loopback HTTP.
#include "api/ops/kit_draft_ops.h"

#include <fmt/ranges.h>

#include <fstream>

#include <gtest/gtest.h>

#include "api/host/api_host.h"
#include "api/kits/kit_library.h"
#include "api/kits/kits.h"
#include "api/ops/kit_apply_ops.h"
#include "api/seams/render_backend.h"
#include "api/seams/stand_ins.h"
#include "api/session/session_lock.h"
#include "api/testing/engine_fixture.h"
#include "api/transport/http_client.h"
#include "core/json/parse.h"
#include "media/io/testing/still_test_support.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;
using namespace test_timeline;

// Hands back a 16 by 9 picture of one colour for each frame asked, or fails every one.
class ColourBackend final : public seams::UnavailableRenderBackend {
 public:
  // Filled in call order and before the failure branch, so a request that goes on to fail is
  // counted too.
  std::vector<Time> asked;
  bool fail = false;
  // Red, green, blue and alpha bytes. In hex 227 is E3, 70 is 46 and 17 is 11, which is why the
  // first test expects the accent #E34611.
  std::array<std::uint8_t, 4> colour{227, 70, 17, 255};

  // Stands in for the renderer at the seam the draft reads through. The render context is ignored,
  // so the picture doesn't depend on the project, only on `colour` and `fail`.
  Result<seams::RenderedFrame, ServiceError> frame(const seams::RenderContext&, Time time,
                                                   std::optional<std::pair<double, double>> bound) override {
    asked.push_back(time);
    // Pins the size limit the draft asks for. It is a soft expectation: a wrong bound fails the
    // test, but a frame still comes back.
    EXPECT_EQ(bound, (std::pair<double, double>{160, 90}));
    if (fail) return unexpected(ServiceError::create(ServiceErrorCode::internalError, "no frames today"));
    av::platform::testing::PngSpec spec;
    spec.width = 16;
    spec.height = 9;
    // Appends the four bytes once for each pixel, row by row: 144 pixels make 576 bytes. The loop
    // count has to follow the width and height set above.
    for (int i = 0; i < 16 * 9; ++i) spec.rows.insert(spec.rows.end(), colour.begin(), colour.end());
    return seams::RenderedFrame{av::platform::testing::png_bytes(spec), {}};
  }
};

// Calls the draft two ways: `draft` goes straight to the operation and gives a typed result, while
// `body` is for tests that send JSON through `reply`. Both name the same library below the test's
// own folder, so what one writes the other can see.
class KitDraftOpTest : public EngineFixture {
 protected:
  // Requests carry the path of `library`, while the kits lie one level down in `kits`. Both paths
  // must stay in step, or the checks would look in a different place from the one written to.
  KitLibrary library() const { return KitLibrary(dir_ / "library" / "kits"); }
  // Doubled braces come out of fmt as single ones. The name and path go in without JSON escaping,
  // so neither may hold a quote or a backslash.
  std::string body(std::string_view name) const {
    return fmt::format(R"({{"name":"{}","library":"{}"}})", name, (dir_ / "library").string());
  }
  // The service again, rendering through `backend`.
  void render_with(std::shared_ptr<seams::RenderBackend> backend) {
    // The old service is shut down before another is made on the same session. As `open` sets up
    // the fixture afresh, the tests call this after it, not before, whenever they need their own
    // backend.
    service_->shutdown();
    service_ = EngineService::create(session_, true, nullptr, std::move(backend));
  }
  // Skips JSON decoding and the operation table, so a failure here is a ServiceError to inspect
  // and not a line of text.
  Result<KitDraftResult, ServiceError> draft(std::string_view name) {
    KitDraftRequest request;
    request.name = std::string(name);
    request.library = (dir_ / "library").string();
    return kit_draft_ops::kit_draft(*service_, request);
  }
};

// Uses one 12 second clip so that each expected figure can be worked out by hand, and checks the
// returned result, the kit as read back from the library and the readable text against one
// another.
TEST_F(KitDraftOpTest, ColoursFromSixFramesAndAMeasuredDirection) {
  Project twelve = timeline({video("v1", "Screen", RippleMode::cut, {media_clip("a", 0, 12)})});
  open(true, twelve);
  auto backend = std::make_shared<ColourBackend>();
  render_with(backend);
  const std::int64_t before = revision();

  auto drafted = draft("Launch");
  ASSERT_TRUE(drafted) << drafted.error().message;
  std::vector<double> seconds;
  for (const Time t : backend->asked) seconds.push_back(t.seconds());
  // Six equal slices of 12 seconds are 2 seconds long, and each is sampled at its middle: 0 + 1, 2
  // + 1 and so on up to 10 + 1.
  EXPECT_EQ(seconds, (std::vector<double>{1, 3, 5, 7, 9, 11}));
  EXPECT_EQ(drafted->frames, 6);
  EXPECT_EQ(drafted->colours.at("brand.accent"), "#E34611");
  EXPECT_EQ(drafted->colours.size(), 4u);
  EXPECT_EQ(drafted->version, 1);
  EXPECT_EQ(drafted->name, "Launch");
  // Drafting reads the project but makes no edit, so the revision stays where it was.
  EXPECT_EQ(revision(), before);

  ASSERT_FALSE(drafted->direction.empty());
  EXPECT_EQ(drafted->direction.front(), "Pace: Measured: no transcript yet, so no speaking rate.");
  // One clip has no join with another, hence 0 cuts and a rate of 0.
  EXPECT_EQ(drafted->direction[1], "Cuts: Measured: 0 cuts a minute (0 cuts in the take).");
  const auto written = library().read(drafted->kit, std::nullopt);
  ASSERT_TRUE(written);
  EXPECT_EQ(written->manifest.madeFrom, "Test, measured");
  // Compares the stored token with the reported colour, so the answer can't name a colour that the
  // kit on disk lacks.
  EXPECT_EQ(written->tokens.at("brand.text"), ParamValue::string(drafted->colours.at("brand.text")));
  ASSERT_TRUE(written->direction());
  EXPECT_EQ(written->direction()->get("B-roll"), "Measured: B-roll covers 0% of the runtime.");

  const std::string text = drafted->readable_text();
  EXPECT_TRUE(text.starts_with(fmt::format("Drafted kit Launch ({}) v1 from the project, in ", drafted->kit)));
  EXPECT_NE(text.find("\n  colours from 6 frames: {brand.accent} #E34611, {brand.background} "), std::string::npos);
  EXPECT_NE(text.find("\n  direction draft (measured):\n    Pace: Measured: "), std::string::npos);
  const std::size_t text_token = text.find("{brand.text}");
  // Needed before the order check: a missing token gives npos, the largest value, which would pass
  // the comparison below. A missing surface token fails that comparison by itself.
  EXPECT_NE(text_token, std::string::npos);
  EXPECT_GT(text_token, text.find("{brand.surface}"));

  // The name is taken now, whatever its case and spaces: refused before anything is written.
  const auto again = draft("  launch ");
  ASSERT_FALSE(again);
  // Still one kit, so the refused draft left no second one behind.
  EXPECT_EQ(library().ids().size(), 1u);
}

// Covers the two ways to end with default colours, frames that fail and a timeline with nothing on
// it, then names that are refused. The first two still write a kit and explain themselves in a
// note.
TEST_F(KitDraftOpTest, NotesWhenNoColoursCanBeMeasured) {
  auto backend = std::make_shared<ColourBackend>();
  backend->fail = true;
  render_with(backend);
  auto failed = draft("Broken frames");
  ASSERT_TRUE(failed) << failed.error().message;
  // All six times are tried although the first one fails, so one unreadable frame doesn't end the
  // sampling.
  EXPECT_EQ(backend->asked.size(), 6u);
  EXPECT_EQ(failed->frames, 0);
  EXPECT_TRUE(failed->colours.empty());
  EXPECT_NE(
      std::find(failed->notes.begin(), failed->notes.end(), "No frame could be read, so the colours are the defaults."),
      failed->notes.end());
  EXPECT_NE(failed->readable_text().find("\n  colours: the defaults (no frames could be read)"), std::string::npos);

  open(true, timeline({}));
  // The backend still fails here, so the note checked below tells the empty timeline apart from
  // the failed frames.
  render_with(backend);
  auto empty = draft("Empty");
  ASSERT_TRUE(empty) << empty.error().message;
  EXPECT_EQ(empty->notes.front(), "The timeline is empty, so the colours are the defaults.");
  EXPECT_EQ(empty->frames, 0);

  // A name of spaces counts as no name. The empty object on the next line lacks the key
  // altogether, and only the start of that message is pinned.
  EXPECT_EQ(reply(ServiceOperation::kitDraft, body("  ")), "badRequest: Name the drafted kit (name, --name).");
  EXPECT_TRUE(reply(ServiceOperation::kitDraft, "{}").starts_with("badRequest: "));
  // The two kits are "Broken frames" and "Empty"; neither refused request added one.
  EXPECT_EQ(library().ids().size(), 2u);
}

TEST_F(KitDraftOpTest, SpeechWithoutTranscriptsIsNoted) {
  // One file and two files take different wording, "leave it out" and "leave them out", so both
  // forms are run.
  for (int files : {1, 2}) {
    SCOPED_TRACE(files);
    Project project = starting_project();
    Track mic = audio("mic", "Mic", RippleMode::cut);
    for (int i = 0; i < files; ++i) {
      const std::string id = "med_voice" + std::to_string(i);
      MediaItem voice = MediaItem::with_id(id, id + ".wav", MediaKind::audio, MediaRole::other);
      voice.hasAudio = true;
      voice.duration = sec(10);
      project.media.push_back(voice);
      // Clips sit end to end, 0 to 2 seconds and then 2 to 4, each on its own media item. The note
      // counts files, so reusing one item for both clips would not reach the plural.
      mic.clips.push_back(media_clip("s" + std::to_string(i), 2.0 * i, 2, id));
    }
    project.audioTracks.push_back(mic);
    open(true, project);
    render_with(std::make_shared<ColourBackend>());
    auto drafted = draft(fmt::format("Voices {}", files));
    ASSERT_TRUE(drafted) << drafted.error().message;
    const std::string note =
        files == 1 ? "1 speech file had no transcript yet, so the words a minute, pauses and fillers leave it out "
                     "(wait transcripts, then draft again)."
                   : "2 speech files had no transcript yet, so the words a minute, pauses and fillers leave them out "
                     "(wait transcripts, then draft again).";
    ASSERT_FALSE(drafted->notes.empty());
    EXPECT_EQ(drafted->notes.front(), note);
  }
}

// References and sounds belong to the kit the project follows, not to the project, so a draft must
// not carry them over. The old kit is written by hand as a pinned copy inside the project folder.
TEST_F(KitDraftOpTest, ADraftedKitLeavesOutTheReferencesAndSoundsOfTheKitItCameFrom) {
  // The project follows a pinned kit with a reference frame and a sound.
  const fs::path pinned = dir_ / ".kit" / "old" / "1";
  fs::create_directories(pinned / "references");
  fs::create_directories(pinned / "sounds");
  std::ofstream(pinned / "kit.json") << R"({"id":"old","name":"Old","version":1})";
  std::ofstream(pinned / "settings.json") << R"({"sounds":{"pop":{"file":"sounds/pop.wav","level":0}}})";
  std::ofstream(pinned / "references" / "frame.png") << "png";
  std::ofstream(pinned / "sounds" / "pop.wav") << "wav";
  Project project = starting_project();
  // The path is relative to the project folder and must match the folder made above, or the
  // project would follow a kit that isn't there.
  project.metadata[std::string(kKitMetadataKey)] =
      KitRef{"old", "Old", 1, ".kit/old/1", {"sounds"}, "", std::nullopt}.metadata_value();
  open(true, project);
  render_with(std::make_shared<ColourBackend>());
  auto drafted = draft("Fresh");
  ASSERT_TRUE(drafted) << drafted.error().message;
  const auto written = library().read(drafted->kit, std::nullopt);
  ASSERT_TRUE(written);
  EXPECT_TRUE(written->references().empty());
  EXPECT_TRUE(kits::files_in(written->folder / "sounds").empty());
  // The settings entry has to go along with the file, since an entry left alone would name a sound
  // the new kit doesn't hold.
  EXPECT_FALSE(written->settings.sounds);
}

TEST_F(KitDraftOpTest, TheEnginesRendererReadsRealFrames) {
  open(true, timeline({video("v1", "Screen", RippleMode::cut,
                             {clip_of("red", 0, 2, ClipContent::solid(RGBA{0.8, 0.1, 0.1, 1}))})}));
  render_with(seams::render_backend());
  auto drafted = draft("Rendered");
  ASSERT_TRUE(drafted) << drafted.error().message;
  EXPECT_EQ(drafted->frames, 6) << fmt::format("{}", fmt::join(drafted->notes, " | "));
  // Red of 0.8 is 204 of 255, or CC. Green and blue of 0.1 come to 25.5, which may round either
  // way, so only the first pair is compared.
  EXPECT_EQ(drafted->colours.at("brand.accent").substr(0, 3), "#CC") << drafted->colours.at("brand.accent");
}

// Runs apply, undo and draft in turn through one host, so the draft at the end works on a project
// whose kit link has just been undone.
TEST_F(KitDraftOpTest, AppliedUndoneAndDraftedOverHttp) {
  KitDraft draft;
  draft.name = "Acme";
  draft.settings.look = KitLook{};
  draft.settings.look->aspect = CanvasAspect::ratio1x1;
  ASSERT_TRUE(library().write(draft, std::nullopt));

  // The fixture's own session must let go of the project before the same file is opened again for
  // the host.
  close();
  auto opened = ProjectSession::open_with(file_, SessionOwner::app, seams::media_jobs());
  ASSERT_TRUE(opened.has_value());
  session_ = *opened;
  // Port 0 lets the system choose a free port. The client learns the chosen port, and the token it
  // must send, from the lock file below.
  auto started = EngineAPIHost::start(session_, 0);
  ASSERT_TRUE(started.has_value()) << started.error().message;
  std::unique_ptr<EngineAPIHost> host = std::move(*started);
  const auto lock = read_lock(file_);
  ASSERT_TRUE(lock && lock->port && lock->token);
  http::EngineHTTPClient client(static_cast<std::uint16_t>(*lock->port), *lock->token, "bot");
  const std::int64_t before = session_->coordinator()->revision();
  const std::string library_text = (dir_ / "library").string();

  auto applied =
      client.post("kitApply", fmt::format(R"({{"kit":"acme","apply":true,"library":"{}"}})", library_text), 30);
  ASSERT_TRUE(applied.has_value()) << applied.error().message;
  auto result = from_json<KitApplyResult>(*parse(*applied));
  ASSERT_TRUE(result) << *applied;
  // The whole apply counts as one edit, so the single undo that follows is enough to remove the
  // kit link.
  EXPECT_EQ(result->revision, before + 1);
  EXPECT_EQ(session_->coordinator()->snapshot().project->look->aspect, CanvasAspect::ratio1x1);

  auto undone = client.post("undo", "{}", 30);
  ASSERT_TRUE(undone.has_value()) << undone.error().message;
  EXPECT_FALSE(KitRef::of(session_->coordinator()->snapshot().project->metadata));

  auto drafted = client.post("kitDraft", fmt::format(R"({{"name":"From the wire","library":"{}"}})", library_text), 60);
  ASSERT_TRUE(drafted.has_value()) << drafted.error().message;
  EXPECT_NE(drafted->find("\"version\":1"), std::string::npos) << *drafted;
  EXPECT_EQ(library().ids().size(), 2u);
  host->stop(0.5);
}

// Needs no service, as the prompt is built from the two strings alone. The id has to appear in the
// kit_edit instruction, since that is the kit the agent is told to change.
TEST(KitDraftPrompt, NamesTheKitThreeTimes) {
  const std::string prompt = kit_draft_ops::agent_prompt("Acme", "acme-1a2b3c");
  EXPECT_TRUE(prompt.starts_with("I drafted the brand kit \"Acme\" (acme-1a2b3c) from this project: "));
  EXPECT_NE(prompt.find("with kit_edit on kit acme-1a2b3c (direction and references, one call)"), std::string::npos);
  EXPECT_TRUE(prompt.ends_with("Don't change the project itself."));
}

}  // namespace
}  // namespace corvelin
