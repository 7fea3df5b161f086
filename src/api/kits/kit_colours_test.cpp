// Brand colours proposed from synthetic pixel sets and small pictures, and the frames a project is sampled at.
#include "api/kits/kit_colours.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <functional>

#include "core/time/time.h"

#include "media/io/testing/still_test_support.h"

namespace corvelin::kit_colours {
namespace {

using av::platform::testing::ByteVector;
using av::platform::testing::PngSpec;

// The count becomes the cluster's weight, which is how these tests decide what is heaviest.
std::vector<Pixel> repeat(Pixel p, int n) { return std::vector<Pixel>(std::size_t(n), p); }

std::vector<Pixel> join(std::initializer_list<std::vector<Pixel>> parts) {
  std::vector<Pixel> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// The notes are compared as well as the colours, since they show which fallback was taken. In the
// grey case the background is the base moved 12 % toward 128: 11 → 25 and 15 → 28.6, so "#19191D".
TEST(KitColours, ProposalsFromPixelSets) {
  const std::string strong_note = "The logo has no strong colour, so the accent is its darkest grey that isn't black.";
  const std::string dark_note = "The logo has no dark colour to sit text on, so the background is the accent darkened.";
  struct Case {
    std::string name;
    std::vector<Pixel> pixels;
    std::string accent, background, text;
    // Counts the clusters kept. The see-through red of the grey case has alpha 10, under 128, so
    // it adds none.
    std::size_t palette;
    std::vector<std::string> notes;
  } cases[] = {
      // Orange over black and white: the saturated cluster is the accent, black the background, white the text.
      {"brand logo",
       join({repeat({227, 70, 17, 255}, 300), repeat({0, 0, 0, 255}, 500), repeat({255, 255, 255, 255}, 200)}),
       "#E34611",
       "#000000",
       "#FFFFFF",
       3,
       {}},
      // One saturated colour: the accent; no dark colour, so the base is moved 12 % toward it.
      {"one colour", repeat({0, 0, 255, 255}, 50), "#0000FF", "#0A0A2C", "#FFFFFF", 1, {dark_note}},
      // Mid grey on see-through: no strong colour, so the grey in the luminance band is the accent.
      {"grey logo",
       join({repeat({128, 128, 128, 255}, 40), repeat({255, 0, 0, 10}, 400)}),
       "#808080",
       "#19191D",
       "#FFFFFF",
       1,
       {strong_note, dark_note}},
      // Only black and white: no grey in the band, so the stock accent.
      {"black and white",
       join({repeat({0, 0, 0, 255}, 60), repeat({255, 255, 255, 255}, 40)}),
       "#E34611",
       "#000000",
       "#FFFFFF",
       2,
       {strong_note}},
  };
  for (const Case& c : cases) {
    // Names the case in a failure message, as all of them share the checks below.
    SCOPED_TRACE(c.name);
    const auto proposal = propose_from_pixels(c.pixels);
    // Has to stop the test here, because the checks below read through the optional.
    ASSERT_TRUE(proposal);
    EXPECT_EQ(proposal->accent, c.accent);
    EXPECT_EQ(proposal->background, c.background);
    EXPECT_EQ(proposal->text, c.text);
    EXPECT_EQ(proposal->palette.size(), c.palette);
    EXPECT_EQ(proposal->notes, c.notes);
  }
}

TEST(KitColours, SurfaceIsTheBackgroundLiftedAndTokensComeInTheirOrder) {
  const auto proposal = propose_from_pixels(join({repeat({0, 0, 0, 255}, 10), repeat({255, 255, 255, 255}, 10)}));
  ASSERT_TRUE(proposal);
  // 0.07 × 255 = 17.85, which rounds to 18, or 12 in hex.
  EXPECT_EQ(proposal->surface, "#121212");  // 7 % of the way from black to white
  // The highest ratio there is: (1 + 0.05) / (0 + 0.05).
  EXPECT_DOUBLE_EQ(proposal->contrast, 21);
  const auto tokens = proposal->tokens();
  // Checked by position, because tokens promises an order as well as the names.
  EXPECT_EQ(tokens[0], (std::pair<std::string, std::string>{"brand.accent", proposal->accent}));
  EXPECT_EQ(tokens[3], (std::pair<std::string, std::string>{"brand.text", "#FFFFFF"}));
  EXPECT_EQ(tokens[1].first, "brand.background");
  EXPECT_EQ(tokens[2].first, "brand.surface");
}

// Alpha 127 and 128 lie on either side of the cut. A single pixel is enough for a proposal, since
// shares are relative and it makes up 100 % of the weight.
TEST(KitColours, NothingToProposeFromSeeThroughPixels) {
  EXPECT_FALSE(propose_from_pixels({}));
  EXPECT_FALSE(propose_from_pixels(repeat({200, 10, 10, 127}, 100)));
  EXPECT_TRUE(propose_from_pixels(repeat({200, 10, 10, 128}, 1)));
}

// Each pair or set sits just on either side of a limit, so a small change to the merge distance,
// the share or the cluster cap fails here. "#640000" is red 100, the heavier colour kept as it
// was; a weighted mean would have been red 112.
TEST(KitColours, MergingAndTheMinimumShare) {
  // Red 100 and 130 sit in different bins 30/255 (0.118) apart: one cluster. 131 is 0.122 away: two.
  EXPECT_EQ(propose_from_pixels(join({repeat({100, 0, 0, 255}, 60), repeat({130, 0, 0, 255}, 40)}))->palette,
            std::vector<std::string>{"#640000"});
  EXPECT_EQ(propose_from_pixels(join({repeat({100, 0, 0, 255}, 60), repeat({131, 0, 0, 255}, 40)}))->palette.size(),
            2u);
  // 9 pixels in 1,000 (0.9 %) are dropped; 10 (1 %) stay.
  EXPECT_EQ(propose_from_pixels(join({repeat({0, 0, 0, 255}, 991), repeat({255, 255, 255, 255}, 9)}))->palette.size(),
            1u);
  EXPECT_EQ(propose_from_pixels(join({repeat({0, 0, 0, 255}, 990), repeat({255, 255, 255, 255}, 10)}))->palette.size(),
            2u);
  // Seven far-apart colours over 1 % each: only the six heaviest count, the lightest of them left out.
  std::vector<Pixel> seven;
  // Each differs from the others by a full channel, a distance of at least 1, so none of them
  // merge.
  const Pixel colours[] = {{0, 0, 0, 255},     {255, 0, 0, 255},   {0, 255, 0, 255},    {0, 0, 255, 255},
                           {255, 255, 0, 255}, {0, 255, 255, 255}, {255, 255, 255, 255}};
  // Weights run from 100 down to 94, so the order is fixed and the lightest still has 94 of 679,
  // about 14 %. What removes white is therefore the cap of six and not the minimum share.
  for (int i = 0; i < 7; ++i) {
    const auto more = repeat(colours[i], 100 - i);
    seven.insert(seven.end(), more.begin(), more.end());
  }
  const auto six = propose_from_pixels(seven);
  ASSERT_TRUE(six);
  // White is the seventh and is missing, so the text has to come from green, yellow or cyan, the
  // light colours that are left.
  EXPECT_EQ(six->palette, (std::vector<std::string>{"#000000", "#FF0000", "#00FF00", "#0000FF", "#FFFF00", "#00FFFF"}));
  EXPECT_EQ(six->text, "#00FF00");  // the heaviest light cluster readable on black
}

// The bins are 15 for blue, 240 for green and 3840 for red. Red is given before blue with the same
// weight, so the expected order shows that ties follow the bins and not the input.
TEST(KitColours, ClustersAreHeaviestFirstInBinOrderOnTies) {
  const auto found =
      clusters(join({repeat({255, 0, 0, 255}, 2), repeat({0, 0, 255, 255}, 2), repeat({0, 255, 0, 255}, 3)}));
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].colour.hex(), "#00FF00");
  EXPECT_EQ(found[1].colour.hex(), "#0000FF");  // blue's bin comes before red's
  EXPECT_EQ(found[2].colour.hex(), "#FF0000");
  EXPECT_DOUBLE_EQ(found[0].weight, 3);
}

// Swapping the colours changes nothing, and hex digits are read in either case, so a colour
// against itself gives 1. Five digits or a colour name give no ratio.
TEST(KitColours, ContrastOfHexTexts) {
  EXPECT_DOUBLE_EQ(*contrast_hex("#000000", "#FFFFFF"), 21);
  EXPECT_DOUBLE_EQ(*contrast_hex("#FFFFFF", "#000000"), 21);
  EXPECT_DOUBLE_EQ(*contrast_hex("#E34611", "#e34611"), 1);
  EXPECT_FALSE(contrast_hex("#00000", "#FFFFFF"));
  EXPECT_FALSE(contrast_hex("#000000", "white"));
}

// Twelve seconds split into six parts of two, and the middles of those are the odd seconds. This
// length makes them whole seconds, so they can be compared exactly.
TEST(KitColours, FramesOfATwelveSecondProjectAreAtOddSeconds) {
  std::vector<std::int64_t> seconds;
  for (const std::int64_t t : frame_times(12 * Time::per_second)) {
    EXPECT_EQ(t % Time::per_second, 0);
    seconds.push_back(t / Time::per_second);
  }
  EXPECT_EQ(seconds, (std::vector<std::int64_t>{1, 3, 5, 7, 9, 11}));
  // With a runtime of one flick every time rounds to sample 0, which must still be on the grid.
  for (const std::int64_t t : frame_times(1)) EXPECT_EQ(t % Time::per_sample_48k, 0);
}

// Gives each test a folder of its own under the system's temporary folder, named after the test so
// that two of them don't share files, and removes it with its contents afterwards.
class LogoFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("kit-colours-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::filesystem::path write(const std::string& name, const ByteVector& bytes) {
    const auto path = folder_ / name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the path is handed out for reading.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
  }

  std::filesystem::path folder_;
};

// Builds a picture by asking at for each pixel, row by row from the top, and appending its four
// bytes as red, green, blue, alpha. The rows must hold exactly width × height × 4 bytes to match
// the header.
ByteVector png(std::uint32_t width, std::uint32_t height,
               const std::function<Pixel(std::uint32_t, std::uint32_t)>& at) {
  PngSpec spec;
  spec.width = width;
  spec.height = height;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const Pixel p = at(x, y);
      spec.rows.insert(spec.rows.end(), p.begin(), p.end());
    }
  }
  return av::platform::testing::png_bytes(spec);
}

// The colours can be exact because the edge survives the shrinking: target column 48 starts at
// source column 48 × 300 / 96 = 150, where black begins. No target pixel averages orange with
// black.
TEST_F(LogoFiles, ALogoPictureIsShrunkAndProposedFrom) {
  // 300 by 150: shrunk to 96 by 48 before clustering; the left half orange, the right half black.
  const auto path = write("logo.png", png(300, 150, [](std::uint32_t x, std::uint32_t) -> Pixel {
                            return x < 150 ? Pixel{227, 70, 17, 255} : Pixel{0, 0, 0, 255};
                          }));
  const auto proposal = propose_from_file(path);
  ASSERT_TRUE(proposal) << proposal.error();
  EXPECT_EQ(proposal->accent, "#E34611");
  EXPECT_EQ(proposal->background, "#000000");
}

// Each file fails at a different step: no opaque pixels, an SVG name, bytes that no decoder knows,
// and a file that can't be opened.
TEST_F(LogoFiles, RefusalsSayWhy) {
  const auto clear = write("clear.png", png(4, 4, [](std::uint32_t, std::uint32_t) { return Pixel{9, 9, 9, 0}; }));
  EXPECT_EQ(propose_from_file(clear).error(), clear.string() + " is see-through all over: no colours to pick.");
  const std::string svg = "An SVG logo can't be read for colours yet: add a PNG or JPEG of it to pick from.";
  // This file is never written, and the extension is in capitals: the name alone decides, before
  // any reading.
  EXPECT_EQ(propose_from_file(folder_ / "logo.SVG").error(), svg);
  EXPECT_EQ(propose_from_file(write("logo.svg", {'<', 's'})).error(), svg);
  const auto junk = write("junk", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'});
  EXPECT_EQ(propose_from_file(junk).error(),
            junk.string() + " can't be read as a picture: no image decoder here can read it");
  // Checks just the start, because the rest is the system's own error text and differs between
  // platforms.
  EXPECT_TRUE(propose_from_file(folder_ / "missing.png")
                  .error()
                  .starts_with((folder_ / "missing.png").string() + " can't be read as a picture: "));
}

// The size message comes from the header check alone, so getting it shows that the picture was
// turned away there. 8000 × 5001 is 40,008,000, just over the limit; 5000 rows would be exactly 40
// million and pass that check.
TEST_F(LogoFiles, AHeaderClaimingAHugePictureIsRefusedUndecoded) {
  ByteVector bytes = png(1, 1, [](std::uint32_t, std::uint32_t) { return Pixel{1, 2, 3, 255}; });
  // The IHDR chunk follows the 8-byte signature: length (4), type (4), width (4), height (4), ..., CRC.
  auto put = [&](std::size_t at, std::uint32_t v) {
    // PNG stores numbers with the highest byte first, so 8000 is written as 00 00 1F 40.
    for (int i = 0; i < 4; ++i) bytes[at + std::size_t(i)] = std::uint8_t(v >> (24 - 8 * i));
  };
  put(16, 8000);
  put(20, 5001);
  // The checksum covers the chunk's type and data, 4 + 13 = 17 bytes from offset 12, and sits
  // right after them at 29. It must be worked out after both sizes are written, or the header
  // would no longer match it.
  put(29, std::uint32_t(crc32(0, bytes.data() + 12, 17)));
  const auto path = write("huge.png", bytes);
  EXPECT_EQ(propose_from_file(path).error(), path.string() + " is too large to read for colours (8000×5001 pixels).");
}

}  // namespace
}  // namespace corvelin::kit_colours
