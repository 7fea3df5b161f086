/*
 * Checks how kit tokens are read from a project's pinned copy, completed with derived shades, and
 * turned into fonts, colours and CSS text. The PinnedTokens tests write a real tokens.json and
 * pass a metadata link to pinned_tokens, Tokens::for_project and css_for_project; the plain Tokens
 * tests build their values in memory. A copy that cannot be used shows up as nullopt from
 * pinned_tokens and as an empty Tokens from for_project.
 */
#include "core/kit/kit_tokens.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <unistd.h>

namespace corvelin {
namespace {

namespace fs = std::filesystem;

Tokens tokens_of(std::initializer_list<std::pair<const std::string, ParamValue>> values) { return Tokens{values}; }

std::string text_of(const std::optional<ParamValue>& v) {
  return v && v->as_string() ? *v->as_string() : std::string("<none>");
}

// A project folder holding a pinned kit copy, and the metadata that links to it.
class PinnedTokens : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep tests apart when several run at once. Removing the
    // folder first clears what an earlier run with the same id may have left.
    dir_ = fs::temp_directory_path() / ("corvelin-kit-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    folder_ = dir_ / "project";
    fs::create_directories(folder_ / ".kit/acme/3");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A stream does not create folders, so the parents come first. The unnamed stream closes at the
  // end of its statement, which puts the text on disk before the next read.
  static void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }
  static ProjectMetadata linked(const std::string& path) {
    return ProjectMetadata{{"nimbrello.kit", KitRef{"acme", "Acme", 3, path, {}, "", std::nullopt}.metadata_value()}};
  }

  fs::path dir_;
  fs::path folder_;
};

TEST_F(PinnedTokens, OverlaysGraphicsOverridesAndDerivesShades) {
  write(folder_ / ".kit/acme/3/tokens.json",
        R"({"brand.accent":"#E34611","graphics.shadow":"soft","type.body":"Instrument Sans"})");
  ProjectMetadata metadata = linked(".kit/acme/3");
  metadata["nimbrello.kitGraphics"] = R"({"graphics.shadow":"LIFTED","graphics.radius":"12px"})";

  EXPECT_TRUE(follows_kit(metadata));
  const Tokens tokens = Tokens::for_project(metadata, folder_);
  // Six: the three pinned tokens, graphics.radius from the overrides, and the two shades derived
  // from brand.accent. The graphics.shadow override replaces a pinned value and adds nothing to
  // the count.
  EXPECT_EQ(tokens.values.size(), 6u);
  EXPECT_EQ(text_of(*tokens.value("graphics.shadow")), "lifted");
  EXPECT_EQ(*tokens.value("graphics.radius"), ParamValue::number(12));
  EXPECT_EQ(text_of(*tokens.value("brand.accentBright")), "#F0562A");
  EXPECT_EQ(css_for_project(metadata, folder_), tokens.css_custom_properties());

  // The overrides never apply without pinned tokens.
  fs::remove(folder_ / ".kit/acme/3/tokens.json");
  EXPECT_EQ(Tokens::for_project(metadata, folder_), Tokens{});
  metadata.erase("nimbrello.kit");
  EXPECT_FALSE(follows_kit(metadata));
  EXPECT_EQ(Tokens::for_project(metadata, folder_), Tokens{});
}

TEST_F(PinnedTokens, UnreadableOrDamagedCopiesGiveNone) {
  const ProjectMetadata metadata = linked(".kit/acme/3");
  EXPECT_EQ(pinned_tokens(metadata, folder_), std::nullopt);  // missing
  // In turn: cut-off JSON, an array at the top, a null value and a list value. The last two parse,
  // but hold a value that is not accepted as a token.
  for (const char* text : {"{", "[]", R"({"a.b":null})", R"({"a.b":[1]})"}) {
    write(folder_ / ".kit/acme/3/tokens.json", text);
    EXPECT_EQ(pinned_tokens(metadata, folder_), std::nullopt) << text;
  }
  // The file must go first, since a folder cannot be made under the name of an existing file.
  fs::remove(folder_ / ".kit/acme/3/tokens.json");
  fs::create_directory(folder_ / ".kit/acme/3/tokens.json");  // a folder where the file should be
  EXPECT_EQ(pinned_tokens(metadata, folder_), std::nullopt);
}

TEST_F(PinnedTokens, LinkPathMustStayInsideTheFolder) {
  // Tokens lie outside the project folder; a link that reaches them must not read them.
  write(dir_ / "outside/tokens.json", R"({"brand.accent":"#000000"})");
  write(folder_ / ".kit/acme/3/tokens.json", R"({"brand.accent":"#FFFFFF"})");
  fs::create_directory_symlink(dir_ / "outside", folder_ / ".kit/escape");

  // Both spellings of the good path must work, or the refusals below could pass just because
  // nothing is ever read.
  EXPECT_TRUE(pinned_tokens(linked(".kit/acme/3"), folder_).has_value());
  EXPECT_TRUE(pinned_tokens(linked("./.kit/acme/3/"), folder_).has_value());
  // An absolute path, a step up, a path that starts inside and then climbs out, and a symlink. The
  // symlink's path has no ".." in it, so a check of the text alone would let it through; where the
  // path really leads has to count.
  for (const std::string& path : {(dir_ / "outside").string(), std::string("../outside"),
                                  std::string(".kit/acme/../../../outside"), std::string(".kit/escape")}) {
    EXPECT_EQ(pinned_tokens(linked(path), folder_), std::nullopt) << path;
    EXPECT_EQ(Tokens::for_project(linked(path), folder_), Tokens{}) << path;
  }
}

TEST(Tokens, DerivedShades) {
  struct Case {
    ParamValue accent;
    const char* bright;
    const char* deep;
  };
  // Bright adds 13, 16 and 25 to red, green and blue; deep takes away 37, 22 and 17. So E34611
  // (227, 70, 17) gives 240, 86, 42 (F0562A) and 190, 48, 0 (BE3000). In the colour case 1.5
  // counts as 255 and the NaN as 0, so bright is 255, 16, 25.
  const Case cases[] = {
      {ParamValue::string("#E34611"), "#F0562A", "#BE3000"},  // deep blue clamps at 0
      {ParamValue::string("#FFFFFF"), "#FFFFFF", "#DAE9EE"},  // bright clamps at 255
      {ParamValue::string("  #e34611 "), "#F0562A", "#BE3000"},
      {ParamValue::color(RGBA{1.5, std::nan(""), 0, 1}), "#FF1019", "#DA0000"},
      {ParamValue::string("red"), "<none>", "<none>"},
      {ParamValue::string("E34611"), "<none>", "<none>"},  // no "#"
      {ParamValue::number(3), "<none>", "<none>"},
  };
  for (const Case& c : cases) {
    const Tokens t = Tokens::from_kit(tokens_of({{"brand.accent", c.accent}}));
    auto shade = [&](const char* name) { return t.value(name) ? text_of(*t.value(name)) : std::string("<none>"); };
    EXPECT_EQ(shade("brand.accentBright"), c.bright) << Tokens::shown(c.accent);
    EXPECT_EQ(shade("brand.accentDeep"), c.deep) << Tokens::shown(c.accent);
  }
  // A shade that the kit sets itself is kept, even as a number, while the missing one is still
  // derived.
  const Tokens own = Tokens::from_kit(
      tokens_of({{"brand.accent", ParamValue::string("#E34611")}, {"brand.accentDeep", ParamValue::number(1)}}));
  EXPECT_EQ(*own.value("brand.accentDeep"), ParamValue::number(1));
  EXPECT_EQ(text_of(*own.value("brand.accentBright")), "#F0562A");
  EXPECT_EQ(Tokens::from_kit(Tokens{}), Tokens{});
}

TEST(Tokens, ColourFontAndResolve) {
  Tokens t = default_tokens();
  t.values["brand.accent"] = ParamValue::string("#e34611");
  t.values["brand.blank"] = ParamValue::string("  ");
  t.values["brand.rgba"] = ParamValue::color(RGBA{0, 0.5, 1, 0.2});
  t.values["type.padded"] = ParamValue::string(" Anton ");
  t.values["type.hashy"] = ParamValue::string("#1 Font");

  EXPECT_EQ(t.font("type.heading"), "Anton");
  EXPECT_EQ(t.font("type.padded"), "Anton");
  EXPECT_EQ(t.font("type.hashy"), "#1 Font");  // "#" alone does not make a colour
  EXPECT_EQ(t.font("brand.accent"), std::nullopt);
  EXPECT_EQ(t.font("brand.blank"), std::nullopt);
  EXPECT_EQ(t.font("motion.speed"), std::nullopt);
  EXPECT_EQ(t.font("type.missing"), std::nullopt);

  EXPECT_EQ(t.colour("brand.rgba"), (RGBA{0, 0.5, 1, 0.2}));
  EXPECT_EQ(t.colour("type.heading"), std::nullopt);
  // The flag chooses the reading: true asks for a font, false for a colour, and a value of the
  // other kind gives none. Colours come out as upper-case hex without alpha; 0.5 becomes 128 of
  // 255, or 80.
  EXPECT_EQ(text_of(t.resolve("brand.accent", false)), "#E34611");
  EXPECT_EQ(text_of(t.resolve("brand.rgba", false)), "#0080FF");
  EXPECT_EQ(text_of(t.resolve("type.heading", true)), "Anton");
  EXPECT_EQ(t.resolve("type.heading", false), std::nullopt);
  EXPECT_EQ(t.resolve("brand.accent", true), std::nullopt);
  EXPECT_EQ(t.resolve("brand.missing", false), std::nullopt);
}

TEST(Tokens, DefaultsAndShownValues) {
  const Tokens d = default_tokens();
  EXPECT_EQ(d.values.size(), 8u);
  EXPECT_EQ(*d.value("motion.speed"), ParamValue::number(1));
  EXPECT_EQ(text_of(*d.value("type.body")), "Instrument Sans");

  EXPECT_EQ(Tokens::shown(ParamValue::number(1)), "1.0");
  EXPECT_EQ(Tokens::shown(ParamValue::boolean(false)), "false");
  EXPECT_EQ(Tokens::shown(ParamValue::string(" as is ")), " as is ");
  EXPECT_EQ(Tokens::shown(ParamValue::point(Point{0.5, 2})), "0.5,2");
  EXPECT_EQ(Tokens::shown(ParamValue::color(RGBA{1, 0, 0.5, 1})), "#FF0080");
}

TEST(Tokens, CssCustomProperties) {
  // Eleven entries give nine lines, sorted by name and not in the order listed here. Text is
  // quoted, with its quotes and backslashes escaped, unless it is a hex colour, which is trimmed
  // and put in upper case; " #nope " is no colour, so it keeps its spaces.
  const Tokens t = tokens_of({
      {"type.body", ParamValue::string("Instrument Sans")},
      {"motion.speed", ParamValue::number(1.0)},
      {"motion.slow", ParamValue::number(0.5)},
      {"brand.accent", ParamValue::string(" #e34611")},
      {"brand.quote", ParamValue::string(R"(say "hi" \o/)")},
      {"brand.raw", ParamValue::string(" #nope ")},
      {"brand.on", ParamValue::boolean(true)},
      {"brand.offset", ParamValue::point(Point{2, -0.5})},
      {"brand.tint", ParamValue::color(RGBA{0, 1, 0, 1})},
      {"brand", ParamValue::string("skipped: not a token name")},
      {"brand..x", ParamValue::string("skipped too")},
  });
  EXPECT_EQ(t.css_custom_properties(),
            "--brand-accent: #E34611;\n"
            "--brand-offset: 2 -0.5;\n"
            "--brand-on: true;\n"
            "--brand-quote: \"say \\\"hi\\\" \\\\o/\";\n"
            "--brand-raw: \" #nope \";\n"
            "--brand-tint: #00FF00;\n"
            "--motion-slow: 0.5;\n"
            "--motion-speed: 1;\n"
            "--type-body: \"Instrument Sans\";\n");
}

TEST(Tokens, CssNameAndReferences) {
  // A capital starts a new dashed word but adds no second dash right after a dot: ".URL" gives
  // "-u-r-l".
  const std::pair<const char*, const char*> names[] = {
      {"brand.accentBright", "--brand-accent-bright"},
      {"graphics.lowerThird", "--graphics-lower-third"},
      {"graphics.glass_blur", "--graphics-glass-blur"},
      {"Brand.URL", "--brand-u-r-l"},
      {"type.body-2", "--type-body-2"},
  };
  for (const auto& [name, css] : names) EXPECT_EQ(css_name(name), css) << name;

  EXPECT_EQ(reference("brand.accent"), "{brand.accent}");
  // param_reference undoes reference when the whole text is one reference. Stray spaces, a name
  // without a dot or missing braces give none.
  EXPECT_EQ(param_reference(ParamValue::string("{brand.accent}")), "brand.accent");
  for (const char* text : {" {brand.accent}", "{brand}", "{brand.accent} ", "{ brand.accent}", "{}", "brand.accent"})
    EXPECT_EQ(param_reference(ParamValue::string(text)), std::nullopt) << text;
  EXPECT_EQ(param_reference(ParamValue::number(1)), std::nullopt);
}

}  // namespace
}  // namespace corvelin
