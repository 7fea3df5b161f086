/*
 * Pins the exact wording of both renderings of MediaError, and of the helper texts for
 * four-character codes and system errors. Each is compared with a literal, so a change of wording
 * has to be made here too. The system sentences come from the C library and are expected in
 * English.
 */
#include "media/io/facts/media_error.h"

#include <gtest/gtest.h>

#include "media/io/facts/error_text.h"
#include "media/io/facts/four_character_code.h"

namespace corvelin {
namespace {

TEST(MediaError, TextsAndDebugForms) {
  struct Case {
    MediaError error;
    std::string_view text, debug;
  } cases[] = {
      {MediaError::unreadable("a.mov", std::string(kNotAMediaFile)), "Can't read a.mov: not a media file",
       R"(Unreadable(file: "a.mov", reason: "not a media file"))"},
      {MediaError::file_changed("a.mov"), "a.mov changed during analysis", R"(FileChanged(file: "a.mov"))"},
      {MediaError::not_applicable("No speech in this clip."), "No speech in this clip.",
       R"(NotApplicable(message: "No speech in this clip."))"},
      {MediaError::failed("say \"hi\"\n"), "say \"hi\"\n", R"(Failed(message: "say \"hi\"\n"))"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.error.text(), c.text);
    // The fmt formatter goes through text(), so both must agree.
    EXPECT_EQ(fmt::format("{}", c.error), c.text);
    EXPECT_EQ(debug_text(c.error), c.debug);
  }
  // Equal messages aren't enough: variants holding different alternatives compare unequal.
  EXPECT_NE(MediaError::failed("x"), MediaError::not_applicable("x"));
}

TEST(MediaProbeTexts, FourCharacterCodesAndSystemErrors) {
  struct Case {
    std::uint32_t code;
    std::string_view text;
  } cases[] = {
      {0x61766331, "avc1"},
      {0x68766331, "hvc1"},
      {0x20202020, "    "},
      {0x7E7E7E7E, "~~~~"},
      {1, "1"},
      {0x61766300, "1635148544"},
      {0x7F766331, "2138465073"},
      {0xFFFFFFFF, "4294967295"},
  };
  // Space (0x20) and ~ (0x7E) are the ends of the printable range; 0x7F in the first byte is
  // already enough for decimal.
  for (const Case& c : cases) EXPECT_EQ(media_probe::four_character_code(c.code), c.text) << c.code;

  EXPECT_EQ(media_probe::strerror(std::make_error_code(std::errc::no_such_file_or_directory)),
            "No such file or directory");

  // A category whose texts carry the number the way some system libraries write it.
  struct Tagged : std::error_category {
    const char* name() const noexcept override { return "tagged"; }
    std::string message(int) const override { return "Broken pipe (os error 32) (os error 32)"; }
  };
  // Static because an error_code keeps a pointer to its category.
  static const Tagged tagged;
  EXPECT_EQ(media_probe::strerror(std::error_code(32, tagged)), "Broken pipe (os error 32)");

  EXPECT_EQ(media_probe::strerror_numbered(std::make_error_code(std::errc::no_such_file_or_directory)),
            "No such file or directory (os error 2)");
  EXPECT_EQ(media_probe::strerror_numbered(std::error_code(28, std::system_category())),
            "No space left on device (os error 28)");
  // The tagged category is neither system nor generic, so no number is added; the one left is the
  // message's own.
  EXPECT_EQ(media_probe::strerror_numbered(std::error_code(32, tagged)), "Broken pipe (os error 32)");
}

}  // namespace
}  // namespace corvelin
