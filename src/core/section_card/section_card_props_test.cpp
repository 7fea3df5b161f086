/*
 * Pins down how a section card's props are read from a map of typed parameter values, written back
 * to one, and turned into derived texts and progress. Most reading checks pass a single key
 * through from_props, so a failure points to one field's rule, while the derived texts are checked
 * on cards built directly. The last tests move up to clips and their content, where parameters
 * that hold token references have to survive an edit. The tests share no mutable state, so their
 * order doesn't matter.
 */
#include "core/section_card/section_card_props.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "core/model/clip.h"
#include "core/model/clip_content.h"

namespace corvelin {
namespace {

using Params = std::map<std::string, ParamValue>;

// Fills one key only, so the other fields keep their defaults and a test can compare a whole
// colour set with the default one.
SectionCardProps read_one(const std::string& key, ParamValue value) {
  return SectionCardProps::from_props(Params{{key, std::move(value)}});
}

// Sets the fields directly, past the padding and clamping that from_props applies, so a test can
// hold a raw number such as " +4 ". Subtitle, colours, cursor and font keep their initial values.
SectionCardProps card(std::string number, std::int64_t total, std::string kicker, std::string title = "") {
  SectionCardProps props;
  props.number = std::move(number);
  props.total = total;
  props.kicker = std::move(kicker);
  props.title = std::move(title);
  return props;
}

// NaN is unequal even to itself, so the tables use it only as input and compare the text, total or
// flag read from it.
const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

TEST(SectionCardProps, ReadsTextKeysFromEveryValueKind) {
  struct Case {
    ParamValue value;
    std::string text;
  };
  // Text is kept untrimmed and numbers are spelled out: 42 gives "42" without a fraction, while
  // 1e15 gets ".0". True gives "true" but false gives the empty text, as points and colours do.
  const Case cases[] = {
      {ParamValue::string("  Intro\n"), "  Intro\n"},
      {ParamValue::number(42), "42"},
      {ParamValue::number(-3), "-3"},
      {ParamValue::number(2.5), "2.5"},
      {ParamValue::number(1e15), "1000000000000000.0"},
      {ParamValue::number(nan), "nan"},
      {ParamValue::boolean(true), "true"},
      {ParamValue::boolean(false), ""},
      {ParamValue::point(Point{1, 2}), ""},
      {ParamValue::color(RGBA{}), ""},
  };
  // One table serves the three keys because they must follow the same rule; "number", which pads,
  // has its own table in the next test.
  for (const Case& c : cases) {
    EXPECT_EQ(read_one("title", c.value).title, c.text) << c.text;
    EXPECT_EQ(read_one("subtitle", c.value).subtitle, c.text) << c.text;
    EXPECT_EQ(read_one("kicker", c.value).kicker, c.text) << c.text;
  }
  EXPECT_EQ(SectionCardProps::from_props({}), SectionCardProps::defaults());
}

TEST(SectionCardProps, ReadsNumberTotalCursorAndFont) {
  struct NumberCase {
    ParamValue value;
    std::string number;
  };
  // A single-digit whole number gets a leading zero, so 7 gives "07", and negative zero must not
  // leave a sign. Padding belongs to number values alone: the text "7" stays "7".
  const NumberCase numbers[] = {
      {ParamValue::number(7), "07"},       {ParamValue::number(0), "00"},    {ParamValue::number(-0.0), "00"},
      {ParamValue::number(12), "12"},      {ParamValue::number(999), "999"}, {ParamValue::number(1000), "1000"},
      {ParamValue::number(2.5), "2.5"},    {ParamValue::number(-4), "-4"},   {ParamValue::string("7"), "7"},
      {ParamValue::boolean(true), "true"}, {ParamValue::number(inf), "inf"},
  };
  for (const NumberCase& c : numbers) EXPECT_EQ(read_one("number", c.value).number, c.number) << c.number;

  struct TotalCase {
    ParamValue value;
    std::int64_t total;
  };
  // Numbers and texts follow different rules: the number 2.5 rounds to 3 and 1500 is held to 999,
  // while the text " 1500\t" gives 1500. Negative, non-finite, malformed and overflowing input
  // gives 0, which kicker_line treats as no total.
  const TotalCase totals[] = {
      {ParamValue::number(5), 5},
      {ParamValue::number(1500), 999},
      {ParamValue::number(2.5), 3},
      {ParamValue::number(-2), 0},
      {ParamValue::number(nan), 0},
      {ParamValue::number(inf), 0},
      {ParamValue::string(" 1500\t"), 1500},
      {ParamValue::string("+12"), 12},
      {ParamValue::string("-4"), 0},
      {ParamValue::string("12abc"), 0},
      {ParamValue::string("99999999999999999999"), 0},
      {ParamValue::string("\u0663"), 0},  // an Arabic-Indic digit three
      {ParamValue::string("\n5"), 0},     // a line break is not trimmed
      {ParamValue::boolean(true), 0},
  };
  for (const TotalCase& c : totals) EXPECT_EQ(read_one("total", c.value).total, c.total) << c.total;

  struct CursorCase {
    ParamValue value;
    bool on;
  };
  // A few words turn the cursor off, matched after trimming and without regard to case, so " OFF "
  // is false. Other texts mean on, even the empty one and "off\n", whose line break is not
  // trimmed. Among the numbers, both zeros are off and NaN is on.
  const CursorCase cursors[] = {
      {ParamValue::string(" OFF "), false}, {ParamValue::string("No"), false},      {ParamValue::string("none"), false},
      {ParamValue::string("FALSE"), false}, {ParamValue::string("0"), false},       {ParamValue::string("yes"), true},
      {ParamValue::string(""), true},       {ParamValue::string("off\n"), true},    {ParamValue::number(0), false},
      {ParamValue::number(-0.0), false},    {ParamValue::number(nan), true},        {ParamValue::number(2), true},
      {ParamValue::boolean(false), false},  {ParamValue::point(Point{0, 0}), true}, {ParamValue::color(RGBA{}), true},
  };
  for (const CursorCase& c : cursors) EXPECT_EQ(read_one("cursor", c.value).cursor, c.on);
  EXPECT_TRUE(SectionCardProps::from_props({}).cursor);

  // The leading no-break space takes two bytes in UTF-8, so trimming has to go by characters, not
  // bytes. The reference is kept as text, not resolved.
  EXPECT_EQ(read_one("font", ParamValue::string("\u00a0{type.heading} ")).font, "{type.heading}");
  // Unlike a title, a font takes no spelled-out number: 3 gives the empty text, not "3".
  EXPECT_EQ(read_one("font", ParamValue::number(3)).font, "");
}

TEST(SectionCardProps, ReadsColoursFromColoursAndHexTexts) {
  const SectionCardColors defaults = SectionCardColors::defaults();
  // Components are bytes divided by 255 and compared exactly: e3 is 227, 46 is 70 and 11 is 17,
  // which is why "#e34611" below equals this default. The parentheses around RGBA keep the macro
  // from splitting its arguments at the commas inside the braces.
  EXPECT_EQ(defaults.accent, (RGBA{227 / 255.0, 70 / 255.0, 17 / 255.0, 1}));
  EXPECT_EQ(defaults.background, (RGBA{16 / 255.0, 16 / 255.0, 20 / 255.0, 1}));

  const RGBA half{0.5, 0.5, 0.5, 0.5};
  // A colour value keeps its own alpha, here 0.5, while the six-digit hex text on the next line
  // comes out opaque.
  EXPECT_EQ(read_one("band2", ParamValue::color(half)).colors.band2, half);
  EXPECT_EQ(read_one("band3", ParamValue::string("#00FF80")).colors.band3, (RGBA{0, 1, 128 / 255.0, 1}));
  // A token reference, a bad hex text and any other kind read as the default colour.
  EXPECT_EQ(read_one("accent", ParamValue::string("{brand.accent}")).colors, defaults);
  EXPECT_EQ(read_one("background", ParamValue::string("#00FF80FF")).colors, defaults);
  EXPECT_EQ(read_one("accent", ParamValue::number(1)).colors, defaults);

  // The default accent written in lower case is the default, so params leaves it out.
  const SectionCardProps lower = read_one("accent", ParamValue::string("#e34611"));
  EXPECT_EQ(lower.colors.accent, defaults.accent);
  EXPECT_TRUE(lower.params().empty());
}

TEST(SectionCardProps, ParamsWriteOnlyWhatDiffersAndReadBack) {
  EXPECT_TRUE(SectionCardProps::defaults().params().empty());

  SectionCardColors colors = SectionCardColors::defaults();
  colors.band3 = RGBA{0.1, 0.2, 0.3, 1};
  SectionCardProps props = SectionCardProps::create("Title", "Sub", "03", 9, "Chapter", colors, false);
  props.font = "{type.heading}";
  const Params params = props.params();
  // The card number goes out as text because texts are read back unpadded and unchanged, so "03"
  // survives the round trip. Band3 is the only colour entry, as the other three still equal their
  // defaults.
  const Params expected = {
      {"band3", ParamValue::color(colors.band3)},     {"cursor", ParamValue::boolean(false)},
      {"font", ParamValue::string("{type.heading}")}, {"kicker", ParamValue::string("Chapter")},
      {"number", ParamValue::string("03")},           {"subtitle", ParamValue::string("Sub")},
      {"title", ParamValue::string("Title")},         {"total", ParamValue::number(9)},
  };
  EXPECT_EQ(params, expected);
  EXPECT_EQ(SectionCardProps::from_props(params), props);

  EXPECT_EQ(SectionCardProps::create("", "", "", -5, "", colors, true).total, 0);
}

TEST(SectionCardProps, KickerLineIndexAndProgress) {
  struct Case {
    SectionCardProps props;
    std::optional<std::string> kicker_line;
    std::optional<std::int64_t> index;
    std::optional<SectionCardProgress> progress;
  };
  // The index is the trimmed number as an ASCII integer of at least 1, so "02" gives 2 and "0"
  // gives none. The kicker line appends the index, then "of" and the total unless that is 0; an
  // empty kicker gives no line. Progress needs an index no greater than the total: totals of 5 and
  // 6 give segments and 7 gives a counter, while 8 of 7 gives none although its kicker line stays.
  // Segments hold the total first, the counter holds the index first.
  const Case cases[] = {
      {card("02", 5, "K"), "K 2 of 5", 2, SectionCardProgress{SectionCardSegments{5, 2}}},
      {card("02", 0, " K\t"), "K 2", 2, std::nullopt},
      {card("x", 5, "K"), "K", std::nullopt, std::nullopt},
      {card("\u0663", 5, "K"), "K", std::nullopt, std::nullopt},  // a non-ASCII digit is no index
      {card(" +4 ", 5, ""), std::nullopt, 4, SectionCardProgress{SectionCardSegments{5, 4}}},
      {card("0", 5, "K"), "K", std::nullopt, std::nullopt},
      {card("-1", 5, "K"), "K", std::nullopt, std::nullopt},
      {card("6", 6, "K"), "K 6 of 6", 6, SectionCardProgress{SectionCardSegments{6, 6}}},
      {card("3", 7, "K"), "K 3 of 7", 3, SectionCardProgress{SectionCardCounter{3, 7}}},
      {card("8", 7, "K"), "K 8 of 7", 8, std::nullopt},
      {card("99999999999999999999", 7, "K"), "K", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kicker_line(c.props), c.kicker_line) << c.props.number;
    EXPECT_EQ(index(c.props), c.index) << c.props.number;
    EXPECT_EQ(progress(c.props), c.progress) << c.props.number;
  }
  EXPECT_EQ((SectionCardProgress{SectionCardCounter{3, 7}}.count_text()), "3 / 7");
  EXPECT_EQ((SectionCardProgress{SectionCardSegments{6, 6}}.count_text()), std::nullopt);
}

TEST(SectionCardProps, LabelAndReadingText) {
  // Number and title are both blank once their whitespace is gone, so the fixed label stands in.
  EXPECT_EQ(label(card(" ", 0, "", "\n")), "Section card");
  EXPECT_EQ(label(card(" 03", 0, "", "First\nSecond \n")), "03 First Second");
  EXPECT_EQ(label(card("", 0, "", "Only")), "Only");

  SectionCardProps props = card("2", 3, "Chapter", "  A  title\n");
  props.subtitle = "the\u2003sub";
  // Title, subtitle and kicker line are joined in that order, with whitespace runs, the em space
  // included, turned into single plain spaces. The card's number appears only through the kicker
  // line.
  EXPECT_EQ(reading_text(props), "A title the sub Chapter 2 of 3");
  EXPECT_EQ(reading_text(SectionCardProps::defaults()), "");
}

TEST(SectionCardProps, TrimWhitespacesAndHexColours) {
  EXPECT_EQ(trim_whitespaces("\t\u00a0\u3000 a b\u202f\u205f"), "a b");
  // A line break is not only kept but also ends the trimming, so the spaces on its inner side stay
  // too.
  EXPECT_EQ(trim_whitespaces("\n a \r\n"), "\n a \r\n");
  EXPECT_EQ(trim_whitespaces("\u2028x\u2029"), "\u2028x\u2029");
  // The byte 0xff never occurs in valid UTF-8; trimming must stop at it and leave it unchanged.
  EXPECT_EQ(trim_whitespaces(" \xff "), "\xff");
  EXPECT_EQ(trim_whitespaces("\u2000\u200a"), "");

  EXPECT_EQ(rgba_from_hex_string(" #ff0000\t"), (RGBA{1, 0, 0, 1}));
  EXPECT_EQ(rgba_from_hex_string("0000Ff"), (RGBA{0, 0, 1, 1}));
  // After trimming and at most one "#", exactly six hex digits must remain. "+f0000" has the right
  // length, but its sign, which a general integer parser might accept, is no digit.
  for (const char* bad : {"", "#", "##ff0000", "ff000", "ff00000", "ff0000ff", "gg0000", "+f0000", "\nff0000"}) {
    EXPECT_EQ(rgba_from_hex_string(bad), std::nullopt) << bad;
  }
}

TEST(SectionCard, NumberTextsAndClipProps) {
  EXPECT_EQ(section_card::number_text(0), "00");
  EXPECT_EQ(section_card::number_text(9), "09");
  EXPECT_EQ(section_card::number_text(10), "10");
  EXPECT_EQ(section_card::number(12), "12");
  EXPECT_EQ(section_card::number(0.25), "0.25");

  GraphicContent graphic{"sectionCard", {{"title", ParamValue::string("Hi")}}, std::nullopt, {}};
  EXPECT_EQ(section_card::props(Clip::create(ClipContent::graphic(graphic), Time{}, Time{}))->title, "Hi");
  // The template name is matched with its case, so this spelling gives no props, just as media
  // content does.
  graphic.template_name = "SectionCard";
  EXPECT_EQ(section_card::props(Clip::create(ClipContent::graphic(graphic), Time{}, Time{})), std::nullopt);
  EXPECT_EQ(section_card::props(Clip::create(ClipContent::media("m"), Time{}, Time{})), std::nullopt);
}

TEST(SectionCard, ContentKeepsReferencesWhoseValueDidNotChange) {
  // The template name, the extra text and the layer here differ from a plain section card's, to
  // show that none of them reaches the rebuilt content.
  const ClipContent old_content =
      ClipContent::graphic(GraphicContent{"custom",
                                          {{"accent", ParamValue::string("{brand.accent}")},
                                           {"band2", ParamValue::string("{brand.band}")},
                                           {"background", ParamValue::string("{not a token}")},
                                           {"font", ParamValue::string("{type.heading}")},
                                           {"title", ParamValue::string("{brand.title}")}},
                                          "{\"x\":1}",
                                          {GraphicLayer{}}});

  SectionCardProps props;
  props.title = "New";
  props.font = "{type.heading}";
  props.colors.band2 = RGBA{0, 0, 0, 1};
  const ClipContent rebuilt = section_card::content_keeping_references(props, old_content);
  // Accent keeps its reference because a reference reads as the default colour and the new accent
  // is that default. Band2 now differs from the default, so its colour replaces the reference.
  // "{not a token}" also reads as the default but is dropped, since braces alone don't make a
  // reference.
  const GraphicContent expected{"sectionCard",
                                {{"accent", ParamValue::string("{brand.accent}")},
                                 {"band2", ParamValue::color(RGBA{0, 0, 0, 1})},
                                 {"font", ParamValue::string("{type.heading}")},
                                 {"title", ParamValue::string("New")}},
                                std::nullopt,
                                {}};
  EXPECT_EQ(rebuilt, ClipContent::graphic(expected));

  // A changed font drops its reference; non-graphic content keeps nothing.
  props.font = "Serif";
  EXPECT_EQ(section_card::content_keeping_references(props, old_content).as_graphic()->props.at("font"),
            ParamValue::string("Serif"));
  EXPECT_EQ(section_card::content_keeping_references(props, ClipContent::solid(RGBA{})),
            ClipContent::graphic(GraphicContent{"sectionCard", props.params(), std::nullopt, {}}));
}

// A cache key: any change of any field gives another text, and texts cannot run into the next field.
TEST(SectionCardProps, DebugTextTellsEveryFieldApart) {
  const SectionCardProps base;
  using Change = void (*)(SectionCardProps&);
  // The colour changes touch a different component in each of the four colours. The last change
  // gives the title a text that looks like a subtitle entry, which must not be mistaken for the
  // subtitle "A".
  const Change changes[] = {
      [](SectionCardProps& p) { p.title = "A"; },
      [](SectionCardProps& p) { p.subtitle = "A"; },
      [](SectionCardProps& p) { p.number = "01"; },
      [](SectionCardProps& p) { p.total = 3; },
      [](SectionCardProps& p) { p.kicker = "A"; },
      [](SectionCardProps& p) { p.colors.accent.r = 0.5; },
      [](SectionCardProps& p) { p.colors.band2.g = 0.5; },
      [](SectionCardProps& p) { p.colors.band3.b = 0.5; },
      [](SectionCardProps& p) { p.colors.background.a = 0.5; },
      [](SectionCardProps& p) { p.cursor = !p.cursor; },
      [](SectionCardProps& p) { p.font = "A"; },
      [](SectionCardProps& p) { p.title = "subtitle=1:A;"; },
  };
  std::set<std::string> texts{debug_text(base)};
  for (const auto change : changes) {
    auto props = base;
    change(props);
    // The insert fails on a text already in the set, so a change is compared with the base and
    // with all changes before it.
    EXPECT_TRUE(texts.insert(debug_text(props)).second) << debug_text(props);
    // A copy must give the same text, so the text may depend on values only, not on where the
    // object lives.
    EXPECT_EQ(debug_text(props), debug_text(SectionCardProps(props)));
  }
}

}  // namespace
}  // namespace corvelin
