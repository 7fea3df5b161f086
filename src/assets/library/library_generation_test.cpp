/*
 * Drives AssetLibrary's generation with a provider that writes small local files in place of real
 * takes. Each test opens a library on its own LibraryRoot, arranges the provider first, then calls
 * generate, or quote followed by generate_confirmed. The provider puts its takes in the staging
 * folder; the library files them under folder_for, and the tests read the outcome from the assets,
 * the notes and the disk. The last test leaves the library out and calls move_take_file with a
 * rename that fails on purpose.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>

#include "assets/catalog/asset_catalog.h"
#include "assets/library/asset_library.h"
#include "assets/library/take_file_move.h"
#include "assets/library/testing/library_test_support.h"
#include "assets/normalise/testing/sound_fixture_test_support.h"
#include "core/files/atomic_write.h"

namespace corvelin {
namespace {

using testing_assets::FakeProvider;
using testing_assets::LibraryRoot;

// Makes one take per variation as a file in the staging folder; may charge and quote like a paid service.
class GeneratingProvider : public FakeProvider {
 public:
  // Writes take n's file into its folder and gives its path.
  using TakeMaker = std::function<std::filesystem::path(std::int64_t n, const std::filesystem::path& folder)>;

  explicit GeneratingProvider(std::string id, bool paid, AssetKind kind = AssetKind::video)
      : FakeProvider(std::move(id), {kind}), paid_(paid) {
    // Search is off and generation on, so the library can pick this provider to generate but not
    // to search.
    capabilities_ = ProviderCapabilities{false, true};
  }

  bool charges() const override { return paid_; }
  // Kind, takes and fingerprint follow the request; the rest is fixed. The quote runs from
  // 800'000'000 to 800'000'900, so a test that spends it must set the clock inside that window.
  Result<GenerationQuote, AssetError> quote(const GenerationRequest& request) const override {
    GenerationQuote q;
    q.id = GenerationQuote::new_id();
    q.provider = id();
    q.model = "m";
    q.model_name = "M";
    q.kind = request.kind;
    q.takes = request.variations;
    // The paid test confirms 0.13 against this 0.123, the total rounded up to two decimals, so a
    // confirmed price need not equal the quote digit for digit.
    q.total = 0.123;
    q.request = request;
    q.fingerprint = GenerationQuote::fingerprint_of(request);
    q.made_at = Date{800'000'000};
    q.expires_at = Date{800'000'900};
    return q;
  }
  Result<GeneratedTakes, AssetError> generate(const GenerationRequest& request,
                                              const std::filesystem::path& staging) const override {
    // Counts calls, not takes, and does so before any work, so a test can prove that a refused
    // generation never got this far.
    ++generations;
    GeneratedTakes made;
    for (std::int64_t n = 1; n <= request.variations; ++n) {
      // A folder for each take, because the takes share one file name and would overwrite one
      // another in a common folder.
      const auto folder = staging / fmt::format("take-{}", n);
      std::filesystem::create_directories(folder);
      std::filesystem::path file = folder / "original.mp4";
      if (make_take) {
        // The path is passed on without looking for a file there, which lets a test hand over a
        // take whose file is missing.
        file = make_take(n, folder);
      } else {
        std::ofstream(file, std::ios::binary) << "not really a movie " << n;
      }
      Asset asset;
      asset.provider = id();
      // Numbering starts at 1, so the second take of provider "free" is stored as "free:g-2"; the
      // tests look takes up by these ids.
      asset.provider_id = fmt::format("g-{}", n);
      asset.kind = *kinds_.begin();
      asset.name = fmt::format("Take {}", n);
      made.takes.push_back(FetchedOriginal::create(asset, file));
    }
    // Reported on every call, even when all the takes were made, so this note is expected first in
    // every successful result.
    made.failures = {"Take 9 of 9 was cancelled."};
    return made;
  }

  // Refuses one take by its provider id, which makes a generation fail partway with the takes
  // around it intact.
  Result<AssetLicence, AssetError> licence(const Asset& asset) const override {
    if (refused_licence && asset.provider_id == *refused_licence) return unexpected(AssetError::invalid("no licence"));
    return licence_;
  }

  // Mutable because generate is const.
  mutable std::atomic<int> generations{0};
  // Left empty, generate writes a line of text as the take, which is enough for tests that don't
  // care about the content.
  TakeMaker make_take;
  std::optional<std::string> refused_licence;  // the provider id whose licence can't be read

 private:
  bool paid_;
};

GenerationRequest clips(std::int64_t takes) {
  GenerationRequest r = GenerationRequest::create(AssetKind::video, "a lighthouse");
  r.variations = takes;
  return r;
}

TEST(LibraryGeneration, ChoosingTheProvider) {
  LibraryRoot root("library-generation-choice");
  auto free = std::make_shared<GeneratingProvider>("free", false);
  auto library = root.open({free});
  ASSERT_TRUE(library);
  EXPECT_EQ(library->generator(clips(1), std::nullopt).value()->id(), "free");
  EXPECT_EQ(library->generator(clips(1), "nobody").error().to_string(),
            AssetError::not_found("provider nobody").to_string());
  // No provider here offers icons, so the choice fails before any provider is named in the
  // message.
  GenerationRequest icon = GenerationRequest::create(AssetKind::icon, "x");
  EXPECT_EQ(library->generator(icon, std::nullopt).error(),
            AssetError::invalid("No asset source in this build makes icons"));
  // Only a phrase is looked for, so the rest of the message for sounds may change without breaking
  // the test.
  GenerationRequest sound = GenerationRequest::create(AssetKind::sfx, "x");
  EXPECT_NE(library->generator(sound, std::nullopt).error().to_string().find("sound effects or music"),
            std::string::npos);
  // Asking a free provider for a price is an error rather than a quote of zero.
  EXPECT_EQ(library->quote(clips(1), std::nullopt).error(),
            AssetError::unsupported("Fake free doesn't charge for a generation; generate directly"));
}

// Walks a quote through its whole life: generation without one is refused, a confirmed one pays
// for two takes, and the same confirmation can't be used twice.
TEST(LibraryGeneration, PaidGenerationNeedsASpentQuote) {
  LibraryRoot root("library-generation-paid");
  auto paid = std::make_shared<GeneratingProvider>("paid", true);
  auto library = root.open({paid});
  ASSERT_TRUE(library);
  // Sixty past the quote's start and well before its end, so expiry plays no part in this test.
  root.now = Date{800'000'060};

  auto refused = library->generate(clips(2), std::nullopt);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), AssetError::invalid("Fake paid charges for every take: ask for a quote first and "
                                                 "confirm its price. Nothing was spent."));
  EXPECT_EQ(paid->generations, 0);

  auto quote = library->quote(clips(2), std::nullopt);
  ASSERT_TRUE(quote) << quote.error().to_string();
  // The library keeps the quote it gave out under its id, which is how the confirmation below
  // finds it.
  EXPECT_TRUE(library->quote_book().quote(quote->id));
  const QuoteConfirmation confirmed{0.13, quote->id, false};
  auto made = library->generate_confirmed(clips(2), std::nullopt, confirmed);
  ASSERT_TRUE(made) << made.error().to_string();
  ASSERT_EQ(made->assets.size(), 2u);
  EXPECT_EQ(made->notes.front(), "Take 9 of 9 was cancelled.");
  const std::string group = made->assets[0].remote.at("group");
  // The group is "gen-" and ten more characters, 14 in all; rfind with position 0 only matches at
  // the start.
  EXPECT_EQ(group.rfind("gen-", 0), 0u);
  EXPECT_EQ(group.size(), 14u);
  for (const Asset& asset : made->assets) {
    // Takes of one generation share the group and carry the quote that paid for them.
    EXPECT_EQ(asset.remote.at("group"), group);
    EXPECT_EQ(asset.remote.at("quote"), quote->id);
    const auto folder = library->folder_for(asset);
    EXPECT_TRUE(std::filesystem::exists(folder / "original.mp4")) << folder;
    EXPECT_TRUE(library->asset(asset.id).value()) << asset.id;
  }
  // An absent staging folder is as good as an empty one. The existence check must come first,
  // since is_empty throws for a missing path.
  EXPECT_FALSE(std::filesystem::exists(root.root() / "staging") && !std::filesystem::is_empty(root.root() / "staging"));

  auto again = library->generate_confirmed(clips(2), std::nullopt, confirmed);
  ASSERT_FALSE(again);
  EXPECT_NE(again.error().to_string().find("has been spent already"), std::string::npos);
  // Still 1: the spent quote was refused before the provider was asked again.
  EXPECT_EQ(paid->generations, 1);
}

// The provider's first take has the id g-1, so its folder can be worked out and filled before
// anything is generated.
TEST(LibraryGeneration, ATakeReplacesAnOldOriginalInItsFolder) {
  LibraryRoot root("library-generation-replace");
  auto free = std::make_shared<GeneratingProvider>("free", false);
  auto library = root.open({free});
  ASSERT_TRUE(library);
  Asset first;
  first.provider = "free";
  first.provider_id = "g-1";
  const auto folder = library->folder_for(first);
  std::filesystem::create_directories(folder);
  // The temporary stream closes at the end of the statement, so the old bytes are on disk before
  // generate runs.
  std::ofstream(folder / "original.mp4") << "an old take";
  auto made = library->generate(clips(1), std::nullopt);
  ASSERT_TRUE(made) << made.error().to_string();
  std::ifstream in(folder / "original.mp4", std::ios::binary);
  // The whole content is compared, so an old file that was kept or appended to would fail.
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "not really a movie 1");
}

// Three takes are asked for and the second fails in a different way each time. The error must be
// that step's own, the first take must survive, and the third must not be filed.
TEST(LibraryGeneration, ATakeThatCantBeFiledEndsTheGenerationAndKeepsTheTakesBefore) {
  const struct {
    const char* label;
    std::function<void(GeneratingProvider&, const AssetLibrary&)> arrange;
    AssetError error;
  } cases[] = {
      {"its folder can't be made",
       [](GeneratingProvider&, const AssetLibrary& library) {
         Asset second;
         second.provider = "free";
         second.provider_id = "g-2";
         const auto folder = library.folder_for(second);
         // The parent has to exist, or the stream below could not create the file that blocks the
         // folder.
         std::filesystem::create_directories(folder.parent_path());
         std::ofstream(folder) << "a file where the folder goes";
       },
       AssetError::invalid(std::make_error_code(std::errc::not_a_directory).message())},
      {"its file is gone",
       [](GeneratingProvider& provider, const AssetLibrary&) {
         provider.make_take = [](std::int64_t n, const std::filesystem::path& folder) {
           const auto file = folder / "original.mp4";
           // Only the first take is written; the second returns a path with nothing behind it.
           if (n == 1) std::ofstream(file, std::ios::binary) << "take one";
           return file;
         };
       },
       AssetError::invalid(std::make_error_code(std::errc::no_such_file_or_directory).message())},
      {"its licence can't be read",
       [](GeneratingProvider& provider, const AssetLibrary&) { provider.refused_licence = "g-2"; },
       AssetError::invalid("no licence")},
  };
  // Each case has its own provider and library, so a take maker or a refused licence set by one
  // doesn't reach the next.
  for (const auto& c : cases) {
    LibraryRoot root("library-generation-filing");
    auto free = std::make_shared<GeneratingProvider>("free", false);
    auto library = root.open({free});
    ASSERT_TRUE(library);
    c.arrange(*free, *library);

    auto made = library->generate(clips(3), std::nullopt);
    ASSERT_FALSE(made) << c.label;
    EXPECT_EQ(made.error(), c.error) << c.label << ": " << made.error().to_string();
    // The take before stays filed; nothing after the failing one is; the staging folder is gone.
    auto first = library->asset("free:g-1");
    // Two layers are checked: the lookup itself may fail, or it may succeed and find no record.
    ASSERT_TRUE(first && *first) << c.label;
    EXPECT_TRUE(std::filesystem::exists(library->folder_for(**first) / "original.mp4")) << c.label;
    EXPECT_FALSE(library->asset("free:g-3").value()) << c.label;
    EXPECT_TRUE(!std::filesystem::exists(root.root() / "staging") || std::filesystem::is_empty(root.root() / "staging"))
        << c.label;
  }
}

// Failing to normalise is milder than failing to file: the generation succeeds, the asset stays
// with its original, and a note tells the user.
TEST(LibraryGeneration, ASecondTakeThatWontNormaliseIsKeptWithANote) {
  LibraryRoot root("library-generation-normalise");
  auto free = std::make_shared<GeneratingProvider>("free", false, AssetKind::sfx);
  free->make_take = [](std::int64_t n, const std::filesystem::path& folder) {
    const auto file = folder / "original.wav";
    if (n == 1) return testing_assets::pcm16_wav(file, 1, 48000, 4800, 0.5f);
    // Starts like a WAV file but holds no audio, so it can be filed yet not normalised.
    std::ofstream(file, std::ios::binary) << "RIFF but nothing a sound is made of";
    return file;
  };
  auto library = root.open({free});
  ASSERT_TRUE(library);
  GenerationRequest request = GenerationRequest::create(AssetKind::sfx, "a door creaks");
  request.variations = 2;

  auto made = library->generate(request, std::nullopt);
  ASSERT_TRUE(made) << made.error().to_string();
  ASSERT_EQ(made->assets.size(), 2u);
  EXPECT_EQ(made->assets[0].state, AssetState::normalised);
  EXPECT_EQ(made->assets[1].id, "free:g-2");
  EXPECT_NE(made->assets[1].state, AssetState::normalised);
  ASSERT_EQ(made->notes.size(), 2u);
  // The provider's own failures come before the notes the library adds.
  EXPECT_EQ(made->notes[0], "Take 9 of 9 was cancelled.");
  // Only the start is fixed; what follows is the reason normalising failed.
  EXPECT_EQ(made->notes[1].rfind("Take 2 is saved as free:g-2 but couldn't be normalised: ", 0), 0u) << made->notes[1];
  EXPECT_TRUE(std::filesystem::exists(library->folder_for(made->assets[1]) / "original.wav"));
}

// The rename is passed in, so the copying fallback can be tested without a second file system.
TEST(LibraryGeneration, ATakeOnAnotherVolumeIsCopiedAcross) {
  testing_support::ScratchFolder folder("take-file-move");
  const auto across = [](const std::filesystem::path&, const std::filesystem::path&) {
    return std::make_error_code(std::errc::cross_device_link);
  };
  const auto staged = folder / "staged.mp4";
  const auto placed = folder / "original.mp4";
  std::ofstream(staged, std::ios::binary) << "the new take";
  std::ofstream(placed, std::ios::binary) << "an old take";
  ASSERT_TRUE(move_take_file(staged, placed, across));
  std::ifstream in(placed, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "the new take");
  // After a copy the staged file must be removed as well, to end up as a rename would have left
  // things.
  EXPECT_FALSE(std::filesystem::exists(staged));

  // Neither renamed nor copied: the system's text, and nothing is removed that was not replaced.
  auto lost = move_take_file(folder / "gone.mp4", placed, across);
  ASSERT_FALSE(lost);
  // The error is that of the missing source met while copying, not the cross-device one from the
  // rename.
  EXPECT_EQ(lost.error(), AssetError::invalid(std::make_error_code(std::errc::no_such_file_or_directory).message()));
  std::ifstream kept(placed, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), {}), "the new take") << "the take in place stays";
  // The failed move leaves no temporary file beside the take either.
  EXPECT_FALSE(std::filesystem::exists(atomic_temporary_path(placed)));
}

}  // namespace
}  // namespace corvelin
