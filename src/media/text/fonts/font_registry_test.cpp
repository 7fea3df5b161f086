/*
 * Checks the keys made from paths, then the registry's handling of real files in a temporary
 * folder. Each test builds its own `FontRegistry`, so the stamps start empty, but the
 * registrations beneath it belong to the whole process and are withdrawn after each test.
 */
#include "media/text/fonts/font_registry.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "media/text/fonts/font_lookup.h"
#include "media/text/testing/test_font_config.h"

namespace corvelin::text {
namespace {

namespace fs = std::filesystem;

TEST(FontRegistryKey, LexicalWithItsOwnDotDotRule) {
  struct Case {
    const char* path;
    const char* key;
  };
  for (const auto c : {Case{"/a/./b/../c", "/a/c"}, Case{"a//b/", "a/b"}, Case{"../x", "x"}, Case{"/../x", "/x"},
                       Case{"a/../../b", "b"}, Case{"a/b/../../c", "c"}, Case{"./a", "a"}})
    EXPECT_EQ(FontRegistry::key_of(c.path), c.key) << c.path;
  // The byte FF cannot occur in UTF-8 and becomes the three bytes of the replacement character
  // U+FFFD.
  EXPECT_EQ(FontRegistry::key_of(fs::path("/f\xFF.ttf")), "/f\xEF\xBF\xBD.ttf");
}

class FontRegistryFiles : public testing::Test {
 protected:
  void SetUp() override {
    test_fonts::use_test_font_config();
    folder_ = fs::temp_directory_path() / ("corvelin-registry-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "sub");
    // A face the test configuration already has, so registering it changes no other test's answers.
    font_ = folder_ / "Mono.ttf";
    fs::copy_file(test_fonts::kDejaVuFolder / "DejaVuSansMono.ttf", font_);
  }
  void TearDown() override {
    platform::unregister(font_);
    fs::remove_all(folder_);
  }
  fs::path folder_, font_;
};

TEST_F(FontRegistryFiles, RegistersAgainOnlyWhenTheFileChanges) {
  FontRegistry registry;
  EXPECT_EQ(registry.register_files({font_}), std::vector<fs::path>{font_});
  EXPECT_TRUE(registry.register_files({font_}).empty()) << "unchanged";
  // Joining paths does not normalize them, so this spelling keeps its "sub/../." and only `key_of`
  // makes it equal to `font_`.
  const auto same = folder_ / "sub" / ".." / "." / "Mono.ttf";
  EXPECT_TRUE(registry.register_files({same}).empty()) << "the same key";
  EXPECT_EQ(registry.files(), std::vector<fs::path>{font_});

  // The size stays the same, so the changed modification time alone must cause the new
  // registration.
  fs::last_write_time(font_, fs::last_write_time(font_) + std::chrono::seconds(2));
  EXPECT_EQ(registry.register_files({font_}), std::vector<fs::path>{font_}) << "touched";
  EXPECT_TRUE(platform::installed_font("DejaVu Sans Mono", 12, 400));
}

TEST_F(FontRegistryFiles, RefusedFilesAreStampedAndMissingOnesSkipped) {
  FontRegistry registry;
  const auto notes = folder_ / "notes.ttf";
  std::ofstream(notes) << "not a font";
  EXPECT_EQ(registry.register_files({notes, folder_ / "missing.ttf", font_}), std::vector<fs::path>{font_});
  // The missing file leaves no entry, while the refused one does. "Mono.ttf" comes first because
  // keys compare by bytes, where capitals precede small letters.
  EXPECT_EQ(registry.files(), (std::vector<fs::path>{font_, notes}));
  EXPECT_TRUE(registry.register_files({notes}).empty());
}

}  // namespace
}  // namespace corvelin::text
