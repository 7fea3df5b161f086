#pragma once
// For tests: an asset library whose only provider is fal over the loopback fake, with a memory key store and
// the fake's clock, and the fake scripted for a price and for the takes of one generation of pictures.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "assets/library/asset_library.h"
#include "assets/providers/fal/testing/fal_fake_service.h"
#include "media/io/testing/still_test_support.h"

namespace corvelin::app::library_tabs::generate::testing {

inline constexpr std::string_view kFalPricing = "/api/v1/models/pricing";
inline constexpr std::string_view kFalPictures = "/queue/fal-ai/flux/dev";

// A small opaque picture as fal would send it.
inline std::string picture_bytes(std::uint8_t shade) {
  av::platform::testing::PngSpec spec;
  spec.width = 32;
  spec.height = 18;
  spec.rows.assign(std::size_t{32} * 18 * 4, shade);
  for (std::size_t i = 3; i < spec.rows.size(); i += 4) spec.rows[i] = 255;
  const auto bytes = av::platform::testing::png_bytes(spec);
  return std::string(bytes.begin(), bytes.end());
}

using FalAnswer = testing_support::FalFakeService::Answer;

// fal prices a picture of FLUX.1 [dev] at the amount; `below` is where the service's paths start ("" for
// the fake's root, "/fal" under a services base).
inline void script_price(testing_support::FalFakeService& fal, double each, std::string_view below = "") {
  fal.script(
      std::string(below) + std::string(kFalPricing),
      FalAnswer{
          200,
          fmt::format(R"({{"prices":[{{"endpoint_id":"fal-ai/flux/dev","unit_price":{},"unit":"images"}}]}})", each),
          ""});
}

// The next generation's `takes` submissions, each done at once with a picture and a seed; `first` numbers the
// fake's requests so that two generations script apart.
inline void script_pictures(testing_support::FalFakeService& fal, int takes, int first = 1,
                            std::string_view below = "") {
  const std::string queue = std::string(below) + "/queue/fal-ai/flux";
  std::vector<FalAnswer> submissions;
  for (int n = first; n < first + takes; ++n) {
    submissions.push_back({200, fmt::format(R"({{"request_id":"req-{}"}})", n), ""});
    fal.script(fmt::format("{}/requests/req-{}/status", queue, n), FalAnswer{200, R"({"status":"COMPLETED"})", ""});
    const std::string file = fmt::format("/files/take-{}.png", n);
    fal.script(fmt::format("{}/requests/req-{}", queue, n),
               FalAnswer{200,
                         fmt::format(R"({{"images":[{{"url":"{}","content_type":"image/png","width":32,"height":18}}],
                                         "seed":{}}})",
                                     fal.url(file), 40 + n),
                         ""});
    fal.script(file, FalAnswer{200, picture_bytes(static_cast<std::uint8_t>(40 * n)), "Content-Type: image/png\r\n"});
  }
  fal.script(queue + "/dev", std::move(submissions));
}

struct FalLibrary {
  testing_support::FalFixture fal;
  std::shared_ptr<AssetLibrary> library;

  explicit FalLibrary(std::optional<std::string> key = "fal-test-key-0123456789abcdef") : fal(std::move(key)) {
    AssetLibraryOptions options;
    options.providers = std::vector<std::shared_ptr<AssetProvider>>{fal.provider};
    options.previews = fal.folder.path() / "previews";
    options.secrets = fal.secrets;
    // Quotes are dated by the fake's clock, so the library keeps its time too.
    options.clock = [now = fal.now] { return Date{*now}; };
    auto opened = AssetLibrary::create(fal.folder.path() / "library", std::move(options));
    if (!opened) {
      ADD_FAILURE() << opened.error().to_string();
      return;
    }
    library = std::move(opened).value();
  }

  void price_pictures(double each) { script_price(fal.fal, each); }

  // fal refuses the key when asked for a price.
  void refuse_key() {
    fal.fal.script(std::string(kFalPricing),
                   testing_support::FalFakeService::Answer{401, R"({"detail":"Invalid key"})", ""});
  }

  void make_pictures(int takes, int first = 1) { script_pictures(fal.fal, takes, first); }

  std::size_t submissions() const { return fal.fal.requests_to(std::string(kFalPictures)).size(); }
};

}  // namespace corvelin::app::library_tabs::generate::testing
