/*
 * Checks how the sounds folder is found, how the three sounds are searched, and how one of them is
 * copied into an asset's folder. The folder tests build a layout in a scratch folder and pass the
 * search in as a value, so the process environment plays no part in them. Fetching and status take
 * no search, so the tests of those point CORVELIN_SOUNDS at a scratch folder for as long as the
 * test runs. One test looks beside the running test executable instead, and so reads the real
 * sound files.
 */
#include "assets/providers/built_in_sounds_provider.h"

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "assets/files/platform/audio_conversion.h"
#include "core/files/read_whole_file.h"
#include "media/io/testing/scratch_folder_test_support.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;
using testing_support::ScratchFolder;

// Each file holds the content followed by its sound's id, so a copy shows which sound it came
// from: "sound of " gives "sound of swoosh" in the swoosh file. Missing parent folders are created
// too.
void put_sounds(const fs::path& folder, const std::string& content = "RIFF") {
  fs::create_directories(folder);
  for (const auto& sound : BuiltInSoundsProvider::kSounds)
    std::ofstream(folder / sound.file, std::ios::binary) << content << sound.id;
}

// Sets CORVELIN_SOUNDS for one test and puts back what was there.
class SoundsVariable {
 public:
  explicit SoundsVariable(const std::string& value) {
    // The old value has to be copied before setenv runs, because the pointer getenv returns may no
    // longer be good once the variable changes.
    if (const char* was = std::getenv("CORVELIN_SOUNDS")) before_ = was;
    ::setenv("CORVELIN_SOUNDS", value.c_str(), 1);
  }
  // Also runs when an ASSERT leaves the test early, so later tests in the process don't inherit
  // the scratch path. Two of these alive together must end in reverse order, as nested locals do.
  ~SoundsVariable() {
    if (before_)
      ::setenv("CORVELIN_SOUNDS", before_->c_str(), 1);
    else
      ::unsetenv("CORVELIN_SOUNDS");
  }

 private:
  // None means the variable was unset, which is kept apart from set but empty: the first is undone
  // with unsetenv, the second by writing the empty text back.
  std::optional<std::string> before_;
};

TEST(BuiltInSoundsFolderTest, VariableAloneDecidesWhenSetAndNotEmpty) {
  ScratchFolder tree("builtin-sounds-variable");
  put_sounds(tree / "chosen");
  fs::create_directories(tree / "empty");
  // A complete bundle lies beside the executable throughout, so a none below can't be put down to
  // there being nothing else to find.
  put_sounds(tree / "bin/Engine_EngineAssets.bundle/Sounds");
  const fs::path executable = tree / "bin/app";
  const fs::path bundled = tree / "bin/Engine_EngineAssets.bundle/Sounds";

  // The closing slash is deliberate: path comparison tells "chosen/" from "chosen", so this
  // expects the variable's path back just as it was given.
  const std::string chosen = (tree / "chosen").string() + "/";
  EXPECT_EQ(BuiltInSoundsProvider::folder({chosen, std::nullopt, executable}), fs::path(chosen));
  // The folder exists but holds no sounds. A variable that is set and not empty still decides
  // alone, so the answer is none and not the bundle.
  EXPECT_EQ(BuiltInSoundsProvider::folder({(tree / "empty").string(), std::nullopt, executable}), std::nullopt);
  // An empty variable counts as unset, so the search goes on to the bundle.
  EXPECT_EQ(BuiltInSoundsProvider::folder({"", std::nullopt, executable}), bundled);
  EXPECT_EQ(BuiltInSoundsProvider::folder({std::nullopt, std::nullopt, executable}), bundled);
  EXPECT_EQ(BuiltInSoundsProvider::folder({std::nullopt, std::nullopt, std::nullopt}), std::nullopt);
}

TEST(BuiltInSoundsFolderTest, BundleLayoutsBesideTheExecutable) {
  const struct {
    const char* sounds;      // under the tree
    const char* executable;  // under the tree
  } cases[] = {
      {"App/Contents/MacOS/Engine_EngineAssets.bundle/Sounds", "App/Contents/MacOS/engine"},
      {"App/Contents/MacOS/Engine_EngineAssets.bundle/Contents/Resources/Sounds", "App/Contents/MacOS/engine"},
      {"App/Contents/MacOS/Contents/Resources/Engine_EngineAssets.bundle/Sounds", "App/Contents/MacOS/engine"},
      // The ../Resources sibling with its second candidate.
      {"App/Contents/MacOS/../Resources/Engine_EngineAssets.bundle/Contents/Resources/Sounds",
       "App/Contents/MacOS/engine"},
      // An installed program's share folder.
      {"App/bin/../share/corvelin/Engine_EngineAssets.bundle/Sounds", "App/bin/engine"},
  };
  // Each case gets its own scratch folder; otherwise the layout of an earlier case could answer a
  // later one.
  for (const auto& c : cases) {
    ScratchFolder tree("builtin-sounds-layout");
    // Both folders must exist first, because a path such as App/bin/../share only resolves when
    // App/bin is there. The executable itself is never created: its path is enough for the search.
    fs::create_directories(tree / "App/Contents/MacOS");
    fs::create_directories(tree / "App/bin");
    put_sounds(tree / c.sounds);
    // The expected path keeps its ".." parts, so the candidate must come back as it was joined,
    // not normalised.
    EXPECT_EQ(BuiltInSoundsProvider::folder({std::nullopt, std::nullopt, tree / c.executable}),
              fs::path(tree / c.sounds))
        << c.sounds;
  }
  // The package variable's parent comes first.
  ScratchFolder tree("builtin-sounds-package");
  // Both places hold every sound, so only the order of the search decides. Other.bundle doesn't
  // exist; just its parent folder matters.
  put_sounds(tree / "pkg/Engine_EngineAssets.bundle/Sounds");
  put_sounds(tree / "bin/Engine_EngineAssets.bundle/Sounds");
  EXPECT_EQ(BuiltInSoundsProvider::folder({std::nullopt, (tree / "pkg/Other.bundle").string(), tree / "bin/engine"}),
            tree / "pkg/Engine_EngineAssets.bundle/Sounds");
}

TEST(BuiltInSoundsFolderTest, TheBuildPlacesTheCheckedInSoundsBesideItsExecutables) {
  // Only the executable is taken from the real search. Leaving both variables out keeps a
  // developer's own environment from sending the test elsewhere.
  const auto folder =
      BuiltInSoundsProvider::folder({std::nullopt, std::nullopt, BuiltInSoundsSearch::here().executable});
  ASSERT_TRUE(folder);
  for (const auto& sound : BuiltInSoundsProvider::kSounds) {
    const auto facts = audio_conversion::platform::facts(*folder / sound.file);
    ASSERT_TRUE(facts) << sound.file;
    EXPECT_EQ(facts->sample_rate, 48'000);
    EXPECT_EQ(facts->channels, 1u);
    EXPECT_TRUE(facts->is_pcm);
    // 24,000 frames at 48,000 a second: each sound must last more than half a second.
    EXPECT_GT(facts->frames, 48'000 / 2) << sound.file;
  }
}

TEST(BuiltInSoundsProviderTest, AssetIds) {
  EXPECT_EQ(BuiltInSoundsProvider::asset_id("card-whoosh-out"), "builtin:card-whoosh-out");
  // The match is exact: another case, a trailing space, a missing prefix, an empty id and an
  // unknown id are all refused.
  const struct {
    const char* id;
    bool built_in;
  } cases[] = {{"builtin:swoosh", true}, {"builtin:card-whoosh-in", true}, {"builtin:Swoosh", false},
               {"swoosh", false},        {"builtin:swoosh ", false},       {"builtin:", false},
               {"builtin:drum", false}};
  for (const auto& c : cases) EXPECT_EQ(BuiltInSoundsProvider::is_built_in(c.id), c.built_in) << c.id;
}

// An error becomes a list of one entry holding its text, so it equals none of the expected lists,
// not even an empty one, and the failure message shows what went wrong.
std::vector<std::string> ids(const Result<std::vector<Asset>, AssetError>& found) {
  std::vector<std::string> out;
  if (!found) return {"error: " + found.error().to_string()};
  for (const Asset& asset : *found) out.push_back(asset.provider_id);
  return out;
}

TEST(BuiltInSoundsProviderTest, SearchKindsTextAndPages) {
  const BuiltInSoundsProvider provider;
  const std::vector<std::string> all{"card-whoosh-in", "card-whoosh-out", "swoosh"};
  ProviderQuery query = ProviderQuery::create("");
  EXPECT_EQ(ids(provider.search(query)), all);
  query.page = 2;
  EXPECT_EQ(ids(provider.search(query)), std::vector<std::string>{});
  query.page = 2;
  // Pages count from 1: with two a page, page 2 skips the first two sounds and holds only the
  // third.
  query.per_page = 2;
  EXPECT_EQ(ids(provider.search(query)), std::vector<std::string>{"swoosh"});

  query = ProviderQuery::create("");
  query.kinds = {AssetKind::music};
  EXPECT_EQ(ids(provider.search(query)), std::vector<std::string>{});
  // One matching kind in the set is enough; the sounds aren't required to be music as well.
  query.kinds = {AssetKind::music, AssetKind::sfx};
  EXPECT_EQ(ids(provider.search(query)), all);

  EXPECT_EQ(ids(provider.search(ProviderQuery::create("section card"))),
            (std::vector<std::string>{"card-whoosh-in", "card-whoosh-out"}));
  EXPECT_EQ(ids(provider.search(ProviderQuery::create("push"))), std::vector<std::string>{"swoosh"});
  EXPECT_EQ(ids(provider.search(ProviderQuery::create("thunder"))), std::vector<std::string>{});

  const Asset swoosh = BuiltInSoundsProvider::assets()[2];
  EXPECT_EQ(swoosh.id, "builtin:swoosh");
  EXPECT_EQ(swoosh.kind, AssetKind::sfx);
  EXPECT_EQ(swoosh.licence_class, LicenceClass::noCredit);
  EXPECT_EQ(swoosh.tags, (std::vector<std::string>{"swoosh", "whoosh", "transition", "push", "slide"}));
  EXPECT_EQ(swoosh.remote, (std::map<std::string, std::string>{{"file", "swoosh.wav"}}));
  EXPECT_EQ(swoosh.state, AssetState::remote);
}

TEST(BuiltInSoundsProviderTest, FetchReplacesTheOriginalWithACopy) {
  ScratchFolder tree("builtin-sounds-fetch");
  put_sounds(tree / "sounds", "sound of ");
  const SoundsVariable sounds((tree / "sounds").string());
  fs::create_directories(tree / "asset");
  // The old text is 38 bytes and the new one 15, so a copy that wrote over the start without
  // truncating would leave a tail for the comparison below to catch.
  std::ofstream(tree / "asset/original.wav") << "an older and much longer original file";

  const BuiltInSoundsProvider provider;
  EXPECT_EQ(provider.status(), (ProviderStatus{ProviderStatus::Kind::Ready, std::nullopt}));
  const Asset swoosh = BuiltInSoundsProvider::assets()[2];
  const auto fetched = provider.fetch_original(swoosh, tree / "asset");
  ASSERT_TRUE(fetched) << fetched.error().to_string();
  EXPECT_EQ(fetched->asset, swoosh);
  EXPECT_EQ(fetched->file, tree / "asset/original.wav");
  EXPECT_TRUE(fetched->extra_files.empty());
  EXPECT_EQ(read_whole_file(tree / "asset/original.wav").value_or(""), "sound of swoosh");

  // A destination that doesn't exist: the copy's own error.
  const auto nowhere = provider.fetch_original(swoosh, tree / "missing");
  ASSERT_FALSE(nowhere);
  EXPECT_TRUE(std::holds_alternative<AssetError::Invalid>(nowhere.error().value));
}

TEST(BuiltInSoundsProviderTest, WithoutTheSoundsFolder) {
  ScratchFolder tree("builtin-sounds-missing");
  // Since a set variable decides alone, naming a missing folder hides the real bundle that lies
  // beside the test executable.
  const SoundsVariable sounds((tree / "nothing here").string());
  const BuiltInSoundsProvider provider;
  Asset drum = BuiltInSoundsProvider::assets()[0];
  drum.provider_id = "drum";
  // The id is checked before the folder is looked for.
  EXPECT_EQ(provider.fetch_original(drum, tree.path()).error(), AssetError::not_found("built-in sound drum"));
  EXPECT_EQ(provider.fetch_original(BuiltInSoundsProvider::assets()[1], tree.path()).error(),
            AssetError::unavailable("Built-in sounds", "the engine's resource bundle isn't beside this build"));

  const ProviderInfo info = provider.info();
  EXPECT_EQ(info.status.kind, ProviderStatus::Kind::Unavailable);
  EXPECT_EQ(info.status.message, "The engine's resource bundle (Engine_EngineAssets.bundle) isn't beside this build.");
  EXPECT_EQ(info.kinds, std::vector<std::string>{"sfx"});
  EXPECT_EQ(info.capabilities, (ProviderCapabilities{.search = true, .generate = false}));
  EXPECT_EQ(info.id, "builtin");
  EXPECT_EQ(info.rules.notes, std::vector<std::string>{"Made for the engine with Sonvarel; free to use, no credit."});
  // Search never needs the folder.
  EXPECT_EQ(provider.search(ProviderQuery::create("")).value().size(), 3u);
}

}  // namespace
}  // namespace corvelin
