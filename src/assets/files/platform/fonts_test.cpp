/*
 * Checks listing faces, registering font files, and drawing font specimens and thumbnails. The
 * sources are DejaVu fonts installed on the machine, copied or joined in a scratch folder, plus
 * byte runs that are no font. As no ready-made collection is needed, the helpers build one in
 * memory by reading whole fonts and moving their table offsets.
 */
#include "assets/files/platform/fonts.h"

#include <fstream>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "assets/files/platform/thumbnailer.h"
#include "media/io/testing/scratch_folder_test_support.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;
using testing_support::ScratchFolder;
using Bytes = std::vector<std::uint8_t>;

// These fonts must be installed: read gives an empty list for a missing file, while collection
// looks at bytes 4 and 5 of every font.
const fs::path kDejaVu = "/usr/share/fonts/truetype/dejavu";

Bytes read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Font files store numbers with the high byte first; four bytes from `at` on must exist.
std::uint32_t be32(const Bytes& b, std::size_t at) {
  return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

void put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + k] = static_cast<std::uint8_t>(v >> (24 - 8 * k));
}

// A font collection of whole font files: each copied after the header, its table offsets moved with it.
Bytes collection(const std::vector<Bytes>& fonts) {
  // The header holds the tag, version and font count in 12 bytes, then a 4-byte offset per font,
  // so two fonts need 20 bytes.
  Bytes out(12 + 4 * fonts.size(), 0);
  out[0] = 't', out[1] = 't', out[2] = 'c', out[3] = 'f';
  put32(out, 4, 0x00010000);
  put32(out, 8, static_cast<std::uint32_t>(fonts.size()));
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    while (out.size() % 4) out.push_back(0);
    // Taken after the padding, so each font starts on a multiple of four.
    const auto base = static_cast<std::uint32_t>(out.size());
    put32(out, 12 + 4 * i, base);
    out.insert(out.end(), fonts[i].begin(), fonts[i].end());
    // The table count is a 16-bit number at byte 4 of the font.
    const std::size_t tables = std::size_t{fonts[i][4]} << 8 | fonts[i][5];
    for (std::size_t t = 0; t < tables; ++t) {
      // Table records are 16 bytes each and follow the font's 12-byte header, with the offset at
      // byte 8 of a record. For a font at 20, the first offset is at 20 + 12 + 8 = 40.
      const std::size_t record = base + 12 + 16 * t + 8;
      // Offsets count from the start of the whole file, so each grows by the font's position in
      // the collection.
      put32(out, record, be32(out, record) + base);
    }
  }
  return out;
}

class FontFilesTest : public ::testing::Test {
 protected:
  fs::path write(const std::string& name, const Bytes& bytes) {
    // The temporary stream closes at the end of this statement, so the bytes are written out
    // before the path is used.
    std::ofstream(folder_ / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return folder_ / name;
  }
  ScratchFolder folder_{"font-files"};
};

TEST_F(FontFilesTest, OneFacePerFaceOfACollection) {
  const fs::path ttc =
      write("Pair.ttc", collection({read(kDejaVu / "DejaVuSans.ttf"), read(kDejaVu / "DejaVuSans-Bold.ttf")}));
  EXPECT_EQ(fonts::platform::faces(ttc),
            (std::vector<FontFace>{{"DejaVuSans", "DejaVu Sans", "Book"}, {"DejaVuSans-Bold", "DejaVu Sans", "Bold"}}));
  EXPECT_EQ(FontInstaller::faces(kDejaVu / "DejaVuSans.ttf").size(), 1u);
  EXPECT_TRUE(
      fonts::platform::faces(write("notes.ttf", Bytes{'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'})).empty());
  EXPECT_TRUE(fonts::platform::faces(folder_ / "missing.ttf").empty());
}

TEST_F(FontFilesTest, RegisteringTwiceRecordsNothingAndNonFontsAreRecorded) {
  const fs::path font = write("Sans.ttf", read(kDejaVu / "DejaVuSans.ttf"));
  const fs::path words = write("words.ttf", Bytes(100, 'x'));
  EXPECT_TRUE(fonts::platform::register_files({font}).empty());
  // One call mixes a font registered before, a file of plain bytes and an empty path, showing that
  // a failure doesn't stop the rest.
  const auto second = fonts::platform::register_files({font, words, fs::path()});
  EXPECT_EQ(second.size(), 2u);
  EXPECT_EQ(second.count(font), 0u);
  EXPECT_EQ(second.count(words), 1u);
  EXPECT_EQ(second.at(fs::path()), "not a file URL");
}

TEST_F(FontFilesTest, SpecimenFitsItsLinesWithinSixteenPixelsOfEachEdge) {
  const auto specimen = thumbnailer::platform::font_specimen(kDejaVu / "DejaVuSans.ttf", 100, 256);
  ASSERT_TRUE(specimen);
  ASSERT_EQ(specimen->width, 100u);
  EXPECT_FALSE(specimen->has_alpha);
  int ink = 0;
  for (std::uint32_t y = 0; y < specimen->height; ++y) {
    for (std::uint32_t x = 0; x < specimen->width; ++x) {
      const std::uint8_t* p = specimen->pixels.data() + (std::size_t{y} * specimen->width + x) * 4;
      // Pixels of exactly this colour count as background, and everything else as ink.
      if (p[0] == 28 && p[1] == 28 && p[2] == 31) continue;
      ++ink;
      // Margins of 16 in a width of 100 leave columns 16 to 83; the test allows one more on each
      // side.
      EXPECT_TRUE(x >= 15 && x < 85) << x << "," << y;
    }
  }
  // Without this, a blank specimen would pass the loop above.
  EXPECT_GT(ink, 200);

  const auto written = thumbnailer::platform::font(kDejaVu / "DejaVuSans.ttf", folder_.path(), 512, 256);
  ASSERT_TRUE(written);
  EXPECT_EQ(*written, "thumbnail.jpg");
  const auto none = thumbnailer::platform::font(write("bad.otf", Bytes(64, 0)), folder_.path(), 512, 256);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().to_string(), "Normalising failed: no fonts in bad.otf");
}

}  // namespace
}  // namespace corvelin
