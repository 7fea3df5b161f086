// The preset fonts and the keyframes read-out over the engine's HTTP API with the real renderer and a real asset
// library in a scratch folder: a frame of a project whose caption preset's font is missing installs it from the
// library when the library holds it or finds it on a loopback font service by its family, and tells why not when
// an offline library doesn't.
#include <mutex>

#include <fmt/format.h>

#include <gtest/gtest.h>

#include "api/host/api_host.h"
#include "api/ops/assets/asset_service.h"
#include "api/ops/assets/font_installer.h"
#include "api/ops/assets/opened_asset_library.h"
#include "api/session/session_lock.h"
#include "api/testing/engine_fixture.h"
#include "api/testing/forwarding_backend.h"
#include "api/testing/json_at.h"
#include "api/transport/http_client.h"
#include "assets/catalog/asset_catalog.h"
#include "assets/library/asset_library.h"
#include "assets/providers/fontsource_provider.h"
#include "assets/providers/testing/loopback_service.h"
#include "core/files/read_whole_file.h"
#include "core/json/parse.h"
#include "core/json/writer.h"
#include "core/model/testing/test_timeline.h"
#include "core/model/text_content.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;
using namespace test_timeline;
using testing_support::json_at;

// The media side's renderer, except that the caption preset's font counts as missing until the project's own
// fonts folder has given it a file: this machine may have it built in, and the test is about installing it.
class CaptionFontBackend final : public ForwardingBackend {
 public:
  // The real renderer registers first; then any .ttf below the project's assets folder sets the
  // flag, whatever family the file holds. A project without that folder only fills `error` and
  // gives an empty walk. Nothing clears the flag again.
  std::vector<fs::path> register_project_fonts(const fs::path& folder) override {
    std::vector<fs::path> added = real_->register_project_fonts(folder);
    std::error_code error;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder / "assets", error)) {
      if (entry.path().extension() == ".ttf") {
        std::lock_guard guard(mutex_);
        has_caption_font_ = true;
      }
    }
    return added;
  }
  std::vector<render::MissingFont> missing_fonts(const Project& project) override {
    std::vector<render::MissingFont> missing = real_->missing_fonts(project);
    // The real renderer's own verdict on this family is dropped first. Otherwise a machine that
    // lacks the font would list it twice, and one that has it would disagree with the flag.
    std::erase_if(missing, [](const render::MissingFont& font) { return font.family == "Tilt Warp"; });
    // Called without holding mutex_, because is_font_available takes it and a std::mutex can't be
    // locked twice by one thread.
    if (!is_font_available("Tilt Warp"))
      missing.push_back(render::MissingFont{"Tilt Warp", {"cap"}, "fontsource:tilt-warp", "caption"});
    return missing;
  }
  bool is_font_available(const std::string& family) override {
    if (family != "Tilt Warp") return real_->is_font_available(family);
    std::lock_guard guard(mutex_);
    return has_caption_font_;
  }

 private:
  std::mutex mutex_;
  bool has_caption_font_ = false;
};

Keyframe key(double seconds, double value) {
  return Keyframe{sec(seconds), ParamValue::number(value), Interpolation::linear};
}

// Saves a project with two animated solids and a caption, then runs an engine host on it, so each
// test talks to the engine through posted operations. Tests that need an installer set it on the
// host's service before asking for a frame.
class PresetFontsOverHttp : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    Clip fade = clip_of("fade", 0, 2, ClipContent::solid(RGBA{0.2, 0.3, 0.8, 1}));
    fade.keyframes["video.opacity"] = {key(0, 0), key(1, 1)};
    Clip grow = clip_of("grow", 2, 2, ClipContent::solid(RGBA{0.8, 0.2, 0.2, 1}));
    grow.keyframes["video.transform.scale"] = {key(0, 1), key(2, 1.5)};
    Clip caption = text_clip("cap", 0, 4, "Hello there");
    std::get<TextContent>(caption.content.value).preset = "caption";
    open(true, timeline({video("v1", "Picture", RippleMode::cut, {fade, grow}),
                         video("v2", "Captions", RippleMode::off, {caption})}));
    // The session that wrote the project is closed before the same file is opened again as the
    // app's session, which is the one the host runs on.
    close();
    auto opened = ProjectSession::open_with(file_, SessionOwner::app, seams::media_jobs());
    ASSERT_TRUE(opened.has_value());
    session_ = *opened;
    auto started = EngineAPIHost::start(session_, 0, nullptr, backend_);
    ASSERT_TRUE(started.has_value());
    host_ = std::move(*started);
    // The port and token are read from the project's lock once the host has started. Without both
    // of them post() couldn't reach it, so setup stops here if either is absent.
    const auto lock = read_lock(file_);
    ASSERT_TRUE(lock && lock->port && lock->token);
    port_ = static_cast<std::uint16_t>(*lock->port);
    token_ = *lock->token;
  }
  void TearDown() override {
    // gtest runs TearDown even when an assertion in SetUp failed, so host_ may still be null. The
    // host is stopped and released before the base fixture tears down what it was using.
    if (host_) host_->stop(0.5);
    host_.reset();
    EngineFixture::TearDown();
  }
  Json post(std::string_view operation, std::string_view body) {
    auto answer = http::EngineHTTPClient(port_, token_, "bot").post(operation, body, 60);
    EXPECT_TRUE(answer.has_value()) << operation << ": " << answer.error().message;
    // A failed request or an answer that doesn't parse is recorded as a test failure and becomes
    // an empty Json, so the test goes on to its own checks instead of reading a missing value.
    if (!answer) return Json();
    auto parsed = parse(*answer);
    EXPECT_TRUE(parsed.has_value()) << *answer;
    return parsed ? *parsed : Json();
  }
  // The engine installs from an offline standard library at `root`.
  std::map<std::string, std::string> library_environment(const fs::path& root) {
    return {{"SV_ENGINE_ASSETS_ROOT", root.string()}, {"SV_ENGINE_ASSETS_OFFLINE", "1"}};
  }

  std::shared_ptr<CaptionFontBackend> backend_ = std::make_shared<CaptionFontBackend>();
  std::unique_ptr<EngineAPIHost> host_;
  std::uint16_t port_ = 0;
  std::string token_;
};

// The clips come back in the order the request names them, "grow" first, although "fade" is
// earlier on the track. The 1.5 is the value of the scale's second key, and the count of 2 covers
// the opacity keys at 0 and 1 s.
TEST_F(PresetFontsOverHttp, KeyframesOfTwoClips) {
  const Json listed = post("keyframes", R"({"clipIDs":["grow","fade"]})");
  EXPECT_EQ(json_at(listed, "clips.0.clipID"), R"("grow")") << to_compact(listed);
  EXPECT_EQ(json_at(listed, "clips.0.parameters.0.parameter"), R"("video.transform.scale")");
  EXPECT_EQ(json_at(listed, "clips.0.parameters.0.lastValue"), "1.5");
  EXPECT_EQ(json_at(listed, "clips.1.clipID"), R"("fade")");
  EXPECT_EQ(json_at(listed, "clips.1.parameters.0.parameter"), R"("video.opacity")");
  EXPECT_EQ(json_at(listed, "clips.1.parameters.0.count"), "2");
  EXPECT_EQ(json_at(listed, "clips.2"), "<none>");
}

TEST_F(PresetFontsOverHttp, AFrameInstallsTheCaptionFontTheLibraryHolds) {
  const fs::path root = dir_ / "library";
  {
    // This handle on the library is released at the end of the block, before the installer is
    // given the same root.
    auto library = AssetService::standard_library(library_environment(root));
    ASSERT_TRUE(library.has_value()) << library.error().message;
    // Provider and name have to match the asset id the backend reports as missing,
    // "fontsource:tilt-warp".
    Asset font = Asset::create("fontsource", "tilt-warp", AssetKind::font, "Tilt Warp");
    font.files.folder = "fontsource/tilt-warp";
    font.files.original = "TiltWarp.ttf";
    font.files.normalised = "TiltWarp.ttf";
    font.state = AssetState::normalised;
    ASSERT_TRUE((*library)->catalog()->upsert(font).has_value());
    // The catalogue entry alone is not enough: the file must also lie where the library resolves
    // the normalised copy, so the path is asked for rather than built by hand.
    const auto file = (*library)->url(font, AssetFileKind::normalised);
    ASSERT_TRUE(file.has_value());
    fs::create_directories(file->parent_path());
    // Any real TrueType file will do, because the test's backend goes by the .ttf extension and
    // not by the family inside.
    fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", *file);
  }
  host_->service()->set_font_installer(std::make_shared<LibraryFontInstaller>(library_environment(root)));

  const Json frame = post("frame", R"({"time":1})");
  // A failed install would have put its note here, so an empty list means the install went
  // through.
  EXPECT_EQ(json_at(frame, "warnings"), "[]") << to_compact(frame);
  EXPECT_TRUE(backend_->is_font_available("Tilt Warp"));
  // Installed once: the next frame finds it and installs nothing more.
  EXPECT_EQ(json_at(post("frame", R"({"time":2})"), "warnings"), "[]");
}

TEST_F(PresetFontsOverHttp, AFrameFindsTheCaptionFontOnTheFontServiceByItsFamily) {
  // The font service on loopback lists the family and serves one face; the library has never heard of it.
  testing_support::ProviderBench bench("preset-fonts-online");
  const std::string base = bench.service.base();
  bench.service.answer("/v1/fonts", 200,
                       R"([{"id": "tilt-warp", "family": "Tilt Warp", "subsets": ["latin"], "weights": [400],)"
                       R"( "styles": ["normal"], "license": "OFL-1.1", "type": "google"}])");
  // In this format string doubled braces are literal JSON braces. The one {} takes the service's
  // base address, so the link to the .ttf leads back to the loopback service.
  bench.service.answer(
      "/v1/fonts/tilt-warp", 200,
      fmt::format(R"({{"id": "tilt-warp", "family": "Tilt Warp", "license": "OFL-1.1", "variants": )"
                  R"({{"400": {{"normal": {{"latin": {{"url": {{"ttf": "{}/files/tilt-warp.ttf"}}}}}}}}}}}})",
                  base));
  bench.service.answer("/files/tilt-warp.ttf", 200,
                       read_whole_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf").value());
  AssetLibraryOptions options;
  options.transport = URLSessionTransport::create();
  // A new library in the scratch folder knows no fonts, so the asset can only come from the
  // provider registered on it below.
  auto library = AssetLibrary::create(dir_ / "online-library", std::move(options));
  ASSERT_TRUE(library.has_value()) << library.error().to_string();
  (*library)->register_provider(
      FontsourceProvider::create((*library)->environment(), FontsourceAddresses::at(base), bench.pacing()));
  // The installer gets this very library object, wrapped in the engine's seam, so it uses the
  // provider just registered instead of opening a library from environment settings.
  host_->service()->set_font_installer(
      std::make_shared<LibraryFontInstaller>(std::make_shared<OpenedAssetLibrary>(*library)));

  const Json frame = post("frame", R"({"time":1})");
  EXPECT_EQ(json_at(frame, "warnings"), "[]") << to_compact(frame);
  EXPECT_TRUE(backend_->is_font_available("Tilt Warp"));
  // Seeing the file's own path among the requests proves that the font was downloaded and not
  // merely listed.
  const std::vector<std::string> asked = bench.service.targets();
  EXPECT_NE(std::find(asked.begin(), asked.end(), "/files/tilt-warp.ttf"), asked.end());
  auto known = (*library)->asset("fontsource:tilt-warp");
  // Two layers are checked: the lookup itself succeeded, and the optional inside it holds an
  // asset.
  ASSERT_TRUE(known && known->has_value());
  EXPECT_EQ((*known)->kind, AssetKind::font);
}

TEST_F(PresetFontsOverHttp, AnOfflineLibraryWithoutTheFontLeavesANoteAndStillDrawsTheFrame) {
  // The root is a fresh folder and the library is offline, so the font is neither held nor
  // searched for and the install is refused.
  host_->service()->set_font_installer(std::make_shared<LibraryFontInstaller>(library_environment(dir_ / "empty")));

  const Json frame = post("frame", R"({"time":1})");
  EXPECT_NE(json_at(frame, "png"), "<none>");
  // json_at returns JSON text, so the expected value keeps its outer quotes and the backslashes
  // before the inner ones.
  EXPECT_EQ(json_at(frame, "warnings.0"),
            R"("Couldn't install Tilt Warp from the asset library: No asset fontsource:tilt-warp in the library. )"
            R"(Search for it first (nimbrello assets search \"...\" --online), then use the ID the search gives.")")
      << to_compact(frame);
  EXPECT_FALSE(backend_->is_font_available("Tilt Warp"));
}

}  // namespace
}  // namespace corvelin
