/*
 * Runs the poster cache against a scratch folder, with the tests playing the renderer: they take a
 * job from `picture`, write its file or not, and report back with `finished` or `abandon`. The
 * expected names come from a separate SHA-256 helper in the naming test and from the cache's own
 * name functions in the others. A fresh PosterCache on the same folder stands for a later run,
 * since what is ready, pending or failed is kept in the object and just the files carry over.
 */
#include "app/library_tabs/posters/poster_cache.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "core/graphic_templates/graphic_template.h"
#include "core/kit/kit.h"
#include "core/model/project.h"
#include "media/io/testing/scratch_folder_test_support.h"
#include "media/render/graphics/kit_style.h"

namespace corvelin::app::library_tabs::posters {
namespace {

namespace fs = std::filesystem;
using graphic_templates::GraphicTemplate;

// The 16 hex digits of the first 8 bytes of SHA-256, computed apart from the code under test.
std::string first_digits(std::string_view bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  std::string out;
  // Two digits per byte with a leading zero, so 8 bytes always give 16 characters.
  for (int i = 0; i < 8; ++i) out += fmt::format("{:02x}", digest[i]);
  return out;
}

// The default poster is the text "PNG of x", which later tests read back from disk; passing none
// gives a template without poster bytes.
GraphicTemplate graphic(std::string id, std::optional<std::string> poster = "PNG of " + std::string("x")) {
  GraphicTemplate t;
  t.id = std::move(id);
  t.pack = "core";
  t.composition = "<html>" + t.id + "</html>";
  if (poster) t.poster_image = std::vector<unsigned char>(poster->begin(), poster->end());
  return t;
}

GraphicTemplate saved(std::string id, composition::RendererChoice renderer) {
  GraphicTemplate t = graphic(std::move(id));
  t.pack = "my";
  t.renderer = renderer;
  return t;
}

kit_style::KitStyle style(std::string css) { return *kit_style::KitStyle::create(std::move(css), {}); }

std::string read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void touch(const fs::path& file) { std::ofstream(file, std::ios::binary) << "png"; }

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  // Directory iteration has no fixed order, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(PosterNames, DigestsOfThePosterBytesAndOfTheFiveLineKey) {
  EXPECT_EQ(plain_poster_name(graphic("lower-third", std::nullopt)), "lower-third-plain-" + first_digits("") + ".png");
  EXPECT_EQ(plain_poster_name(graphic("lower-third", "\x89PNG bytes")),
            "lower-third-plain-" + first_digits("\x89PNG bytes") + ".png");
  // A fixed literal checks the helper itself, since the other expected names here lean on it.
  EXPECT_EQ(first_digits(""), "e3b0c44298fc1c14");

  const GraphicTemplate t = graphic("lower-third");
  // Spelled out by hand rather than built from the code's constants, so a change to the key's
  // format or the poster size fails here. Such a change would leave every kit poster already on
  // disk under a name that is no longer looked up.
  const std::string key = "poster 1\ntemplate core/lower-third\ncomposition " + first_digits(t.composition) +
                          "\nkit --brand-accent: #112233;\nsize 480x270";
  EXPECT_EQ(kit_poster_name(t, "--brand-accent: #112233;"), "lower-third-" + first_digits(key) + ".png");
  EXPECT_NE(kit_poster_name(t, "--brand-accent: #112234;"), kit_poster_name(t, "--brand-accent: #112233;"));
  GraphicTemplate changed = t;
  // A single added space is enough, because the composition enters the key as a digest of its
  // exact text.
  changed.composition += " ";
  EXPECT_NE(kit_poster_name(changed, "--a: 1;"), kit_poster_name(t, "--a: 1;")) << "a new composition, a new name";
}

class Posters : public ::testing::Test {
 protected:
  // Not created here: the cache makes the folder when it writes the first plain poster.
  fs::path folder() const { return scratch.path() / "graphic-posters"; }
  fs::path kit_path(const GraphicTemplate& t, std::string_view css) const { return folder() / kit_poster_name(t, css); }
  fs::path plain_path(const GraphicTemplate& t) const { return folder() / plain_poster_name(t); }

  corvelin::testing_support::ScratchFolder scratch{"posters"};
};

TEST_F(Posters, OneKitPosterAtATimeEachRenderedOnceUnderItsKitsName) {
  PosterCache cache(folder(), true);
  const GraphicTemplate a = graphic("a");
  const GraphicTemplate b = graphic("b");

  // Without a kit: the own poster, written once with exactly its bytes and no stray temporary file.
  EXPECT_EQ(cache.picture(a), (PosterAnswer{plain_path(a), false, false, std::nullopt}));
  EXPECT_EQ(read(plain_path(a)), "PNG of x");
  EXPECT_EQ(names_in(folder()), std::vector<std::string>{plain_poster_name(a)});

  // A new kit: two templates in one pass give one job; only the first is waiting.
  cache.set_kit(style("--brand-accent: #112233;"));
  // The expected names use the style's own css, the same text the cache puts into its key.
  const std::string css = cache.style()->css;
  const PosterAnswer first = cache.picture(a);
  ASSERT_TRUE(first.job);
  EXPECT_EQ(first.job->template_id, "core/a");
  EXPECT_EQ(first.job->path, kit_path(a, css));
  EXPECT_EQ(first.job->style, cache.style());
  EXPECT_EQ(first.path, plain_path(a));
  EXPECT_TRUE(first.waiting);
  EXPECT_FALSE(first.kit);
  // b gets its plain poster and no waiting mark, because the pending path is a's.
  EXPECT_EQ(cache.picture(b), (PosterAnswer{plain_path(b), false, false, std::nullopt}));
  EXPECT_EQ(cache.picture(a), (PosterAnswer{plain_path(a), false, true, std::nullopt})) << "asked again: no second job";

  // Done: a shows its kit poster; b's job comes on the next draw.
  touch(first.job->path);
  // The cache doesn't write the kit file itself. The file touched above plays the renderer's
  // output, and the later cache on this folder finds a's poster through it.
  cache.finished(*first.job, {});
  EXPECT_EQ(cache.picture(a), (PosterAnswer{kit_path(a, css), true, false, std::nullopt}));
  const PosterAnswer second = cache.picture(b);
  ASSERT_TRUE(second.job);
  EXPECT_EQ(second.job->path, kit_path(b, css));

  // Another kit: new names, the old file kept; going back finds it without a render.
  cache.abandon(*second.job);
  // b's job was given back first; otherwise its path would still be pending and a would get no job
  // under the new kit.
  cache.set_kit(style("--brand-accent: #445566;"));
  const PosterAnswer other = cache.picture(a);
  ASSERT_TRUE(other.job);
  EXPECT_NE(other.job->path, kit_path(a, css));
  EXPECT_TRUE(fs::exists(kit_path(a, css)));
  cache.abandon(*other.job);
  cache.set_kit(style("--brand-accent: #112233;"));
  EXPECT_EQ(cache.picture(a), (PosterAnswer{kit_path(a, css), true, false, std::nullopt}));

  // A new cache (a later run) finds the files on disk, even when it can't render.
  PosterCache later(folder(), false);
  later.set_kit(style("--brand-accent: #112233;"));
  EXPECT_EQ(later.picture(a), (PosterAnswer{kit_path(a, css), true, false, std::nullopt}));
  // b's kit poster was never written, as its job was abandoned, so the plain one is shown.
  EXPECT_EQ(later.picture(b), (PosterAnswer{plain_path(b), false, false, std::nullopt})) << "no job without a renderer";
}

TEST_F(Posters, WhichTemplatesGetKitPosters) {
  struct Case {
    const char* label;
    GraphicTemplate graphic;
    bool kit;
    bool has_path;
  };
  // The add-on row is the one without a kit poster: it is saved and its renderer isn't webkit. The
  // row without poster bytes still gets a job, since those bytes matter to the plain poster and
  // not to the kit render.
  const Case cases[] = {
      {"pack template", graphic("pack"), true, true},
      {"saved, web view", saved("web", composition::RendererChoice::webkit), true, true},
      {"saved, add-on renderer", saved("addon", composition::RendererChoice::addon), false, true},
      {"no poster bytes", graphic("bare", std::nullopt), true, false},
  };
  // Each case needs its own caches: the jobs are never reported back, so a shared cache would hold
  // its turn after the first one and refuse the rest.
  for (const Case& c : cases) {
    PosterCache plain(folder(), true);
    const PosterAnswer without = plain.picture(c.graphic);
    EXPECT_EQ(without.path.has_value(), c.has_path) << c.label;
    // The cache may render here, but without a style there is nothing to draw the template in.
    EXPECT_FALSE(without.job) << c.label;

    PosterCache kit(folder(), true);
    kit.set_kit(style("--x: 1;"));
    const PosterAnswer with = kit.picture(c.graphic);
    EXPECT_EQ(with.job.has_value(), c.kit) << c.label;
    EXPECT_EQ(with.waiting, c.kit) << c.label;
    EXPECT_EQ(with.path.has_value(), c.has_path) << c.label << ": the own poster while the kit one renders";
  }
}

TEST_F(Posters, AFailedRenderIsLoggedOnceAndNeverTriedAgain) {
  PosterCache cache(folder(), true);
  cache.set_kit(style("--x: 1;"));
  const GraphicTemplate a = graphic("a");
  const PosterAnswer asked = cache.picture(a);
  ASSERT_TRUE(asked.job);
  ::testing::internal::CaptureStderr();
  cache.finished(*asked.job, unexpected(std::string("the page did not load")));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "corvelin-app: the core/a poster failed: the page did not load\n");
  // The failure is kept under the file's path, so another kit, which gives another path, would get
  // a fresh try.
  EXPECT_TRUE(cache.failed(asked.job->path));
  EXPECT_FALSE(cache.pending());
  ::testing::internal::CaptureStderr();
  // Three draws after the failure give the plain poster with neither a job nor a waiting mark, and
  // log nothing more.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(cache.picture(a), (PosterAnswer{plain_path(a), false, false, std::nullopt}));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  // Another template still gets its turn.
  EXPECT_TRUE(cache.picture(graphic("b")).job);
}

TEST_F(Posters, AnAbandonedJobFreesTheTurnWithoutAFailure) {
  PosterCache cache(folder(), true);
  cache.set_kit(style("--x: 1;"));
  const GraphicTemplate a = graphic("a");
  const PosterAnswer asked = cache.picture(a);
  ASSERT_TRUE(asked.job);
  // b is refused while a's job is out, which shows that the later success comes from `abandon`.
  EXPECT_FALSE(cache.picture(graphic("b")).job);
  cache.abandon(*asked.job);
  EXPECT_FALSE(cache.failed(asked.job->path));
  EXPECT_TRUE(cache.picture(graphic("b")).job);
  // A finished job that is not the one pending leaves the mark alone.
  cache.finished(*asked.job, {});
  // The pending path is b's by now, so the report for a doesn't match it and b keeps its turn.
  EXPECT_TRUE(cache.pending());
}

TEST_F(Posters, FollowingTheProjectsKit) {
  const fs::path project_folder = scratch.path() / "Film";
  // The folder must match `link.path` below, which is relative to the project folder.
  fs::create_directories(project_folder / ".kit/brand/1");
  std::ofstream(project_folder / ".kit/brand/1/tokens.json") << R"({"brand.accent": "#112233"})";
  Project none;
  Project branded;
  KitRef link;
  link.id = "brand";
  link.name = "Brand";
  link.version = 1;
  link.path = ".kit/brand/1";
  branded.metadata["nimbrello.kit"] = link.metadata_value();

  PosterCache cache(folder(), true);
  // The first call always asks for a style, even without a kit, because no key has been stored
  // yet.
  cache.follow_kit(none, project_folder);
  EXPECT_FALSE(cache.style());
  cache.follow_kit(branded, project_folder);
  ASSERT_TRUE(cache.style());
  EXPECT_NE(cache.style()->css.find("--brand-accent: #112233;"), std::string::npos);
  const auto followed = cache.style();
  cache.follow_kit(branded, project_folder);
  // This compares the shared pointers, not the CSS, so a style made again with equal text would
  // fail.
  EXPECT_EQ(cache.style(), followed) << "same key: the style is not made again";

  // A chosen style stays while the project has no kit, and gives way once it has one.
  cache.set_kit(style("--chosen: 1;"));
  // `set_kit` stored "followed, no kit" as the key, which equals this project's, so the call
  // returns before touching the style.
  cache.follow_kit(none, project_folder);
  ASSERT_TRUE(cache.style());
  EXPECT_EQ(cache.style()->css, style("--chosen: 1;").css);
  cache.follow_kit(branded, project_folder);
  EXPECT_NE(cache.style()->css.find("--brand-accent"), std::string::npos);
  // Setting none clears a style that came from the project as well as a chosen one.
  cache.set_kit(std::nullopt);
  EXPECT_FALSE(cache.style());
}

TEST_F(Posters, AnUnwritableFolderLeavesTheTileWithoutItsPoster) {
  std::ofstream(folder(), std::ios::binary) << "a file where the folder goes";
  PosterCache cache(folder(), true);
  // A file stands where the folder should go, so creating the folder fails and the answer has no
  // path. No kit is set, so the other fields keep their defaults too.
  EXPECT_EQ(cache.picture(graphic("a")), (PosterAnswer{}));

  fs::remove(folder());
  fs::create_directories(folder());
  ::chmod(folder().c_str(), 0555);
  // A user who writes anywhere (root) can't see this half.
  if (::access(folder().c_str(), W_OK) == 0) return;
  // The folder exists this time, so it is the write that fails rather than its creation.
  EXPECT_FALSE(PosterCache(folder(), true).picture(graphic("a")).path);
  // Mode 0555 still allows listing, so the check can see that no temporary file was left behind.
  EXPECT_TRUE(names_in(folder()).empty()) << "nothing half-written";
  ::chmod(folder().c_str(), 0755);
}

}  // namespace
}  // namespace corvelin::app::library_tabs::posters
