#include <gtest/gtest.h>

#include <fstream>

#include "assets/catalog/asset_catalog.h"
#include "assets/library/asset_library.h"
#include "assets/library/testing/library_test_support.h"

namespace corvelin {
namespace {

using testing_assets::FakeProvider;
using testing_assets::LibraryRoot;

// Makes one take per variation as a file in the staging folder; may charge and quote like a paid service.
class GeneratingProvider : public FakeProvider {
 public:
  explicit GeneratingProvider(std::string id, bool paid) : FakeProvider(std::move(id), {AssetKind::video}), paid_(paid) {
    capabilities_ = ProviderCapabilities{false, true};
  }

  bool charges() const override { return paid_; }
  Result<GenerationQuote, AssetError> quote(const GenerationRequest& request) const override {
    GenerationQuote q;
    q.id = GenerationQuote::new_id();
    q.provider = id();
    q.model = "m";
    q.model_name = "M";
    q.kind = request.kind;
    q.takes = request.variations;
    q.total = 0.123;
    q.request = request;
    q.fingerprint = GenerationQuote::fingerprint_of(request);
    q.made_at = Date{800'000'000};
    q.expires_at = Date{800'000'900};
    return q;
  }
  Result<GeneratedTakes, AssetError> generate(const GenerationRequest& request,
                                              const std::filesystem::path& staging) const override {
    ++generations;
    GeneratedTakes made;
    for (std::int64_t n = 1; n <= request.variations; ++n) {
      const auto folder = staging / fmt::format("take-{}", n);
      std::filesystem::create_directories(folder);
      const auto file = folder / "original.mp4";
      std::ofstream(file, std::ios::binary) << "not really a movie " << n;
      Asset asset;
      asset.provider = id();
      asset.provider_id = fmt::format("g-{}", n);
      asset.kind = AssetKind::video;
      asset.name = fmt::format("Take {}", n);
      made.takes.push_back(FetchedOriginal::create(asset, file));
    }
    made.failures = {"Take 9 of 9 was cancelled."};
    return made;
  }

  mutable std::atomic<int> generations{0};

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
  GenerationRequest icon = GenerationRequest::create(AssetKind::icon, "x");
  EXPECT_EQ(library->generator(icon, std::nullopt).error(), AssetError::invalid("No asset source in this build makes icons"));
  GenerationRequest sound = GenerationRequest::create(AssetKind::sfx, "x");
  EXPECT_NE(library->generator(sound, std::nullopt).error().to_string().find("sound effects or music"), std::string::npos);
  EXPECT_EQ(library->quote(clips(1), std::nullopt).error(),
            AssetError::unsupported("Fake free doesn't charge for a generation; generate directly"));
}

TEST(LibraryGeneration, PaidGenerationNeedsASpentQuote) {
  LibraryRoot root("library-generation-paid");
  auto paid = std::make_shared<GeneratingProvider>("paid", true);
  auto library = root.open({paid});
  ASSERT_TRUE(library);
  root.now = Date{800'000'060};

  auto refused = library->generate(clips(2), std::nullopt);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), AssetError::invalid("Fake paid charges for every take: ask for a quote first and "
                                                 "confirm its price. Nothing was spent."));
  EXPECT_EQ(paid->generations, 0);

  auto quote = library->quote(clips(2), std::nullopt);
  ASSERT_TRUE(quote) << quote.error().to_string();
  EXPECT_TRUE(library->quote_book().quote(quote->id));
  const QuoteConfirmation confirmed{0.13, quote->id, false};
  auto made = library->generate_confirmed(clips(2), std::nullopt, confirmed);
  ASSERT_TRUE(made) << made.error().to_string();
  ASSERT_EQ(made->assets.size(), 2u);
  EXPECT_EQ(made->notes.front(), "Take 9 of 9 was cancelled.");
  const std::string group = made->assets[0].remote.at("group");
  EXPECT_EQ(group.rfind("gen-", 0), 0u);
  EXPECT_EQ(group.size(), 14u);
  for (const Asset& asset : made->assets) {
    EXPECT_EQ(asset.remote.at("group"), group);
    EXPECT_EQ(asset.remote.at("quote"), quote->id);
    const auto folder = library->folder_for(asset);
    EXPECT_TRUE(std::filesystem::exists(folder / "original.mp4")) << folder;
    EXPECT_TRUE(library->asset(asset.id).value()) << asset.id;
  }
  EXPECT_FALSE(std::filesystem::exists(root.root() / "staging") && !std::filesystem::is_empty(root.root() / "staging"));

  auto again = library->generate_confirmed(clips(2), std::nullopt, confirmed);
  ASSERT_FALSE(again);
  EXPECT_NE(again.error().to_string().find("has been spent already"), std::string::npos);
  EXPECT_EQ(paid->generations, 1);
}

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
  std::ofstream(folder / "original.mp4") << "an old take";
  auto made = library->generate(clips(1), std::nullopt);
  ASSERT_TRUE(made) << made.error().to_string();
  std::ifstream in(folder / "original.mp4", std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "not really a movie 1");
}

}  // namespace
}  // namespace corvelin
