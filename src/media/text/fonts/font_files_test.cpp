/*
 * Tests the font file cache and the face queries on DejaVu fonts and on small fonts built in
 * memory. The fixture gives each test a folder of its own, where the tests write bytes and then
 * ask for them by path. The cache belongs to the process and outlives a test's folder, so a test
 * that expects a fresh read needs a path not kept before, or must call forget_font_file first.
 */
#include "media/text/fonts/font_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "media/text/testing/test_fonts.h"
#include "media/text/testing/test_sfnt.h"
#include "woff/woff.h"

namespace corvelin::text {
namespace {

using test_sfnt::ByteVector;

class FontFiles : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests that run side by side out of each other's
    // folders; remove_all clears what an earlier process with the same id may have left.
    folder_ = std::filesystem::temp_directory_path() / ("corvelin-font-files-" + std::to_string(::getpid()) + "-" +
                                                        testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::filesystem::path write(const std::string& name, const ByteVector& bytes) {
    const auto path = folder_ / name;
    // The stream is a temporary that closes at the end of the statement, so the bytes are in the
    // file before the path is returned.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
  }
  std::filesystem::path write(const std::string& name, const FontData& data) { return write(name, *data); }

  std::filesystem::path folder_;
};

// Tables of one face. An empty name adds no record, which is how a test gets a face without a
// family, and without weight_and_selection there is no "OS/2" table. The records are Windows,
// Unicode, US English.
std::vector<test_sfnt::Table> face(const std::u16string& family, const std::u16string& typographic_family,
                                   std::optional<std::pair<std::uint16_t, std::uint16_t>> weight_and_selection) {
  std::vector<test_sfnt::NameRecord> names;
  if (!family.empty()) names.push_back({3, 1, 0x0409, 1, test_sfnt::utf16be(family)});
  if (!typographic_family.empty()) names.push_back({3, 1, 0x0409, 16, test_sfnt::utf16be(typographic_family)});
  std::vector<test_sfnt::Table> tables{{"head", test_sfnt::head_table(1000)}, {"name", test_sfnt::name_table(names)}};
  if (weight_and_selection) {
    // 78 bytes is above the 64 that first_face_in_file asks for. Both fields are big-endian:
    // weight 700 is stored as 02 BC at byte 4, the selection flags at byte 62.
    ByteVector os2(78, 0);
    os2[4] = std::uint8_t(weight_and_selection->first >> 8), os2[5] = std::uint8_t(weight_and_selection->first);
    os2[62] = std::uint8_t(weight_and_selection->second >> 8), os2[63] = std::uint8_t(weight_and_selection->second);
    tables.push_back({"OS/2", os2});
  }
  return tables;
}

TEST_F(FontFiles, OneSharedBufferPerPathUntilForgotten) {
  const auto path = write("Sans.ttf", test_fonts::dejavu_sans());
  const auto first = font_file(path);
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, *test_fonts::dejavu_sans());
  // Compares the shared pointers, so this holds only for the very same buffer, not for equal
  // bytes.
  EXPECT_EQ(font_file(path), first);
  EXPECT_EQ(font_file(folder_ / "." / "Sans.ttf"), first) << "compared component by component";
  // With the file gone a new read would fail, so the next answer can only come from the cache, and
  // the one after forget_font_file must be null.
  std::filesystem::remove(path);
  EXPECT_EQ(font_file(path), first) << "a kept path is not read again";
  forget_font_file(path);
  EXPECT_FALSE(font_file(path));
}

TEST_F(FontFiles, BytesThatAreNotAFontAreNotKept) {
  const auto path = write("Repaired.ttf", ByteVector{'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'});
  EXPECT_FALSE(font_file(path));
  // The same path as the failed read: had the failure been remembered, the next call would still
  // return null.
  write("Repaired.ttf", test_fonts::dejavu_sans());
  EXPECT_TRUE(font_file(path)) << "read again once repaired";
  forget_font_file(path);
  EXPECT_FALSE(font_file(folder_ / "missing.ttf"));
}

TEST_F(FontFiles, FirstFaceOfAFile) {
  struct Case {
    const char* what;
    ByteVector bytes;
    std::optional<FirstFace> expected;
  };
  // Weights 0 and 1200 come back as 1 and 1000, the ends of the range. In the collection the
  // second face differs in name, weight and slant, so reading the wrong face would show.
  const Case cases[] = {
      {"weight class 0 and oblique", test_sfnt::face(face(u"Sample", u"", std::pair{0, 0x0200})),
       FirstFace{"Sample", 1, true}},
      {"weight class above 1000, italic", test_sfnt::face(face(u"Sample", u"", std::pair{1200, 0x0001})),
       FirstFace{"Sample", 1000, true}},
      {"typographic family first", test_sfnt::face(face(u"Sample Bold", u"Sample", std::pair{700, 0})),
       FirstFace{"Sample", 700, false}},
      {"no family name", test_sfnt::face(face(u"", u"", std::pair{400, 0})), std::nullopt},
      {"a collection's first face",
       test_sfnt::collection({face(u"One", u"", std::pair{300, 0}), face(u"Two", u"", std::pair{800, 1})}),
       FirstFace{"One", 300, false}},
  };
  int n = 0;
  for (const auto& c : cases) {
    // Each case needs its own file name; under a shared one the cache would answer with the bytes
    // of the case before.
    const auto path = write("face" + std::to_string(n++) + ".ttf", c.bytes);
    EXPECT_EQ(first_face_in_file(path), c.expected) << c.what;
  }
  const auto bold = first_face_in_file(test_fonts::kDejaVuFolder / "DejaVuSans-Bold.ttf");
  EXPECT_EQ(bold, (FirstFace{"DejaVu Sans", 700, false}));
  EXPECT_FALSE(first_face_in_file(folder_ / "missing.ttf"));
}

TEST_F(FontFiles, FamiliesOfACollectionInFileOrderEachOnce) {
  // The four faces give "Sample", "Sample" again (ID 16 goes before "Sample Bold"), no family and
  // "Other", which leaves two names.
  const auto path =
      write("Family.ttc",
            test_sfnt::collection({face(u"Sample", u"", std::nullopt), face(u"Sample Bold", u"Sample", std::nullopt),
                                   face(u"", u"", std::nullopt), face(u"Other", u"", std::nullopt)}));
  EXPECT_EQ(families_in_file(path), (std::vector<std::string>{"Sample", "Other"}));
  EXPECT_TRUE(families_in_file(folder_ / "missing.ttf").empty());
}

TEST_F(FontFiles, WoffFilesAreKeptUnpacked) {
  // Only the WOFF2 signature and four zero bytes, with no face in them.
  const ByteVector woff2{'w', 'O', 'F', '2', 0, 0, 0, 0};
  EXPECT_FALSE(font_file(write("web.woff2", woff2))) << "passed through, and not a font we read";
}

}  // namespace
}  // namespace corvelin::text
