/*
 * Checks the text a brand kit's style produces and how it behaves with files on disk. The plain
 * tests feed in-memory fonts and CSS to the style and compare the head block exactly, then run
 * tables of font extensions and glass settings. The KitFiles tests copy real fonts into a
 * temporary folder, because a font enters a style only once its first face and content hash have
 * been read. They follow one path: files become fonts, fonts and CSS become a style with a digest,
 * and the style is copied beside a composition or found through a project's kit link.
 */
#include "media/render/graphics/kit_style.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/kit/kit.h"
#include "core/kit/kit_tokens.h"
#include "core/model/project.h"
#include "media/render/graphics/file_hash.h"
#include "media/text/testing/test_fonts.h"

namespace corvelin::kit_style {
namespace {

namespace fs = std::filesystem;

// The path lies under a folder that need not exist, because the tests using this helper compare
// only text and never copy or hash the file. The name is used twice, so it is copied; only the
// family is moved.
KitFont font(std::string file, std::string family, std::uint16_t weight = 400, bool italic = false) {
  return {fs::path("/kit/fonts") / file, file, std::move(family), weight, italic, "00"};
}

TEST(KitStyle, HeadBlockTexts) {
  // Whitespace alone counts as blank CSS, so without fonts there is no style at all rather than an
  // empty one.
  EXPECT_FALSE(KitStyle::create(" \n ", {}));

  // The input mixes CRLF, an empty line, leading spaces and trailing spaces. Each declaration must
  // come out trimmed, on its own line with a two-space indent, and the empty line must vanish.
  const auto css_only = KitStyle::create("--brand-accent: #E34611;\r\n\n  --type-heading: \"Anton\";  \n", {});
  ASSERT_TRUE(css_only);
  EXPECT_EQ(css_only->head_block(),
            "<style data-nimbrello-kit>\n:root {\n  --brand-accent: #E34611;\n  --type-heading: \"Anton\";\n}\n"
            "</style>\n");

  // Empty CSS must leave out the ":root" rule. The two Brand faces keep weight 400 and differ by
  // style, the upright Display face, alone in its family, is declared for 1 to 1000, and the lone
  // italic keeps its 300. File names are percent-encoded as UTF-8 bytes, so é becomes %C3%A9,
  // while quotes and backslashes in a family are escaped for a CSS string.
  const auto fonts_only =
      KitStyle::create("", {font("Brand-Regular.ttf", "Brand"), font("Brand-Italic.ttf", "Brand", 400, true),
                            font("My Font.woff2", "Display", 700), font("Ré.OTF", "Wide\"\\Face", 300, true)});
  ASSERT_TRUE(fonts_only);
  EXPECT_EQ(fonts_only->head_block(),
            "<style data-nimbrello-kit>\n"
            "@font-face { font-family: \"Brand\"; src: url(\"nimbrello-kit-fonts/Brand-Regular.ttf\") "
            "format(\"truetype\"); font-weight: 400; font-style: normal; font-display: block; }\n"
            "@font-face { font-family: \"Brand\"; src: url(\"nimbrello-kit-fonts/Brand-Italic.ttf\") "
            "format(\"truetype\"); font-weight: 400; font-style: italic; font-display: block; }\n"
            "@font-face { font-family: \"Display\"; src: url(\"nimbrello-kit-fonts/My%20Font.woff2\") "
            "format(\"woff2\"); font-weight: 1 1000; font-style: normal; font-display: block; }\n"
            "@font-face { font-family: \"Wide\\\"\\\\Face\"; src: url(\"nimbrello-kit-fonts/R%C3%A9.OTF\") "
            "format(\"opentype\"); font-weight: 300; font-style: italic; font-display: block; }\n"
            "</style>\n");
}

// Families come from font files and the CSS from kit tokens: neither may end the style element.
TEST(KitStyle, HeadBlockKeepsMarkupOut) {
  // Each "<" must turn into the CSS escape "\3c ", whose trailing space ends the hexadecimal
  // digits, so a following letter such as the "b" of "<b>" is not read as part of the number. A
  // line break in a family becomes "\a".
  const auto style =
      KitStyle::create("--brand-name: </style><script>x()</script>;\n", {font("a.ttf", "Evil</style>\n<b>")});
  ASSERT_TRUE(style);
  const std::string block = style->head_block();
  // The first "</" must sit exactly where the last closing tag starts. An unescaped one from the
  // CSS or the family would be found earlier and make the positions differ.
  EXPECT_EQ(block.find("</"), block.rfind("</style>\n"));
  EXPECT_NE(block.find("--brand-name: \\3c /style>\\3c script>x()\\3c /script>;"), std::string::npos);
  EXPECT_NE(block.find("font-family: \"Evil\\3c /style>\\a\\3c b>\";"), std::string::npos);
}

TEST(KitStyle, FontFormats) {
  // Only the last extension counts, so "a.ttf.bak" has no format, and a bare "ttf" has no
  // extension at all. An extension that is not valid UTF-8 must give none as well.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"a.ttf", "truetype"}, {"a.OTF", "opentype"},       {"a.TtC", "collection"}, {"a.woff", "woff"},
      {"a.WOFF2", "woff2"},  {"a.ttf.bak", std::nullopt}, {"ttf", std::nullopt},   {"a.\xff", std::nullopt}};
  for (const auto& [name, format] : cases) EXPECT_EQ(font_format(name), format) << name;
}

TEST(KitGlass, Readings) {
  struct Case {
    const char* css;
    std::optional<KitGlass> glass;
  };
  // Glass needs the exact property "--graphics-surface" with the value glass, quoted or not; the
  // longer name ending in "-x" must not match. A blur that is a word, or overflows a double like
  // 1e999, falls back to 24, while "6.5pxpx" still reads as 6.5.
  const Case cases[] = {
      {"", std::nullopt},
      {"--graphics-surface: solid;", std::nullopt},
      {"--graphics-surface: glass;", KitGlass{KitGlassShadow::AsDesigned, 24}},
      {"  --graphics-surface : \"glass\" ;;\n--graphics-glass-blur: 18px;", KitGlass{KitGlassShadow::AsDesigned, 18}},
      {"--graphics-surface: glass;\n--graphics-glass-blur: soft;\n--graphics-shadow: none;",
       KitGlass{KitGlassShadow::None, 24}},
      {"--graphics-surface: glass;\n--graphics-glass-blur: 1e999;\n--graphics-shadow: lifted;",
       KitGlass{KitGlassShadow::Lifted, 24}},
      {"--graphics-surface-x: glass;\n--graphics-surface: glass;\r\n--graphics-glass-blur: 6.5pxpx;",
       KitGlass{KitGlassShadow::AsDesigned, 6.5}},
  };
  for (const auto& c : cases) EXPECT_EQ(KitGlass::from_css(c.css), c.glass) << c.css;
}

// Gives each test an empty folder named after the process id, so test processes running at the
// same time don't share files. It is cleared before use as well, since a crashed run may have left
// one under the same id.
class KitFiles : public testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("corvelin-kit-style-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  // Copies a real font to the path, making parent folders and replacing any file there, and
  // returns the path so that calls can be nested in an initialiser.
  fs::path put(const fs::path& path, const char* dejavu = "DejaVuSans.ttf") {
    fs::create_directories(path.parent_path());
    fs::copy_file(text::test_fonts::kDejaVuFolder / dejavu, path, fs::copy_options::overwrite_existing);
    return path;
  }

  fs::path root_;
};

TEST_F(KitFiles, DigestFollowsContentNotPlace) {
  const auto a = put(root_ / "one" / "Brand.ttf");
  std::ofstream(root_ / "one" / "notes.ttf") << "not a font";
  // Three paths go in and one font comes out: the text file has no readable face and the last path
  // doesn't exist, and both are dropped without an error.
  const auto style =
      KitStyle::create("--x: 1;\n", KitStyle::fonts_of({a, root_ / "one" / "notes.ttf", root_ / "gone.ttf"}));
  ASSERT_TRUE(style);
  ASSERT_EQ(style->fonts.size(), 1u);
  EXPECT_EQ(style->fonts[0].family, "DejaVu Sans");
  EXPECT_EQ(style->fonts[0].weight, 400);
  EXPECT_EQ(style->digest.size(), 64u);

  // The same bytes under the same file name in another folder must give the same digest, so the
  // folder can't be part of it.
  const auto moved = put(root_ / "two" / "Brand.ttf");
  EXPECT_EQ(KitStyle::create("--x: 1;\n", KitStyle::fonts_of({moved}))->digest, style->digest) << "moved";
  EXPECT_NE(KitStyle::create("--x: 2;\n", KitStyle::fonts_of({moved}))->digest, style->digest);

  // One byte changed (size kept, a later modification time): a new hash and digest.
  {
    // Opening for both reading and writing keeps the existing bytes; writing alone would truncate
    // the file. The stream closes at the end of this block, before the modification time is set,
    // because a later flush would change that time again.
    std::fstream f(moved, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(-1, std::ios::end);
    f.put('\x5a');
  }
  fs::last_write_time(moved, fs::last_write_time(a) + std::chrono::seconds(3));
  EXPECT_NE(file_hash(moved), file_hash(a));
  EXPECT_NE(KitStyle::create("--x: 1;\n", KitStyle::fonts_of({moved}))->digest, style->digest);
  EXPECT_EQ(file_hash(a), file_hash(a));
  EXPECT_FALSE(file_hash(root_ / "gone.ttf"));
}

TEST_F(KitFiles, CopyFontsAndItsFailures) {
  // Success without fonts must not even create the destination folder.
  const auto none = KitStyle::create("--x: 1;\n", {});
  EXPECT_TRUE(none->copy_fonts(root_ / "empty").has_value());
  EXPECT_FALSE(fs::exists(root_ / "empty"));

  const auto a = put(root_ / "src" / "A.ttf"), b = put(root_ / "src" / "B.ttf", "DejaVuSans-Bold.ttf");
  const auto style = KitStyle::create("", KitStyle::fonts_of({a, b}));
  ASSERT_TRUE(style);
  ASSERT_TRUE(style->copy_fonts(root_ / "comp").has_value());
  EXPECT_TRUE(fs::exists(root_ / "comp" / "nimbrello-kit-fonts" / "B.ttf"));

  // A regular file stands where the composition folder should be, so the font folder can't be
  // created beneath it.
  std::ofstream(root_ / "blocked") << "a file";
  const auto made = style->copy_fonts(root_ / "blocked");
  ASSERT_FALSE(made.has_value());
  EXPECT_TRUE(made.error().starts_with("can't make the kit's font folder: ")) << made.error();

  // The style already holds B's details, so deleting the source shows up only when copying. Fonts
  // are copied in order: A succeeds, B fails, and A is not rolled back.
  fs::remove(b);
  const auto copied = style->copy_fonts(root_ / "later");
  ASSERT_FALSE(copied.has_value());
  EXPECT_TRUE(copied.error().starts_with("can't copy the kit's font B.ttf (")) << copied.error();
  EXPECT_TRUE(fs::exists(root_ / "later" / "nimbrello-kit-fonts" / "A.ttf")) << "the fonts before stay";
}

TEST_F(KitFiles, ForProjectAndForKit) {
  const auto folder = root_ / "Film";
  const auto kit = folder / ".kit" / "brand" / "1";
  fs::create_directories(kit);
  // Dots in token names become hyphens, so "brand.accent" is expected as "--brand-accent", and the
  // surface token must reach the style's glass reading.
  std::ofstream(kit / "tokens.json") << R"({"brand.accent": "#112233", "graphics.surface": "glass"})";
  put(kit / "fonts" / "b.ttf", "DejaVuSans-Bold.ttf");
  put(kit / "fonts" / "a.ttf");
  put(root_ / "outside" / "fonts" / "x.ttf");

  Project project;
  EXPECT_FALSE(KitStyle::for_project(project, folder)) << "no kit";
  KitRef link;
  link.id = "brand";
  link.name = "Brand";
  link.version = 1;
  link.path = ".kit/brand/1";
  project.metadata["nimbrello.kit"] = link.metadata_value();
  const auto style = KitStyle::for_project(project, folder);
  ASSERT_TRUE(style);
  ASSERT_EQ(style->fonts.size(), 2u);
  EXPECT_EQ(style->fonts[0].file, "a.ttf");
  EXPECT_NE(style->css.find("--brand-accent: #112233;"), std::string::npos);
  EXPECT_TRUE(style->glass);

  // These leave the project folder by a parent step, by an absolute path, and by climbing out
  // after starting inside ".kit". The first and last both lead to the outside folder, which does
  // hold a usable font, so finding nothing shows the link was refused.
  for (const char* hostile : {"../outside", "/tmp", ".kit/../../outside"}) {
    link.path = hostile;
    project.metadata["nimbrello.kit"] = link.metadata_value();
    EXPECT_FALSE(KitStyle::for_project(project, folder)) << hostile << ": no tokens and no fonts";
  }
  // Here the path text stays inside the project, so only following the symbolic link on disk
  // reveals that it leads outside.
  fs::create_directory_symlink(root_ / "outside", folder / ".kit" / "away");
  link.path = ".kit/away";
  project.metadata["nimbrello.kit"] = link.metadata_value();
  EXPECT_FALSE(KitStyle::for_project(project, folder)) << "out through a link";

  // The files are given as b then a, yet a must come first: a kit's fonts are sorted by name,
  // whereas fonts_of keeps the given order. Default tokens yield empty CSS, and the fonts alone
  // are enough for a style.
  const auto from_kit = KitStyle::for_kit(Tokens{}, {kit / "fonts" / "b.ttf", kit / "fonts" / "a.ttf"});
  ASSERT_TRUE(from_kit);
  EXPECT_EQ(from_kit->fonts[0].file, "a.ttf") << "by name";
  EXPECT_TRUE(from_kit->css.empty());
}

}  // namespace
}  // namespace corvelin::kit_style
