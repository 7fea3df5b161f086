/*
 * Pins how headings are matched, how Markdown is split and merged, and which edits count as a
 * change. Expected values are compared whole, so a stray blank line or a lost empty section shows
 * up as a failure. Sections are filled both through set, which trims, and by assigning own
 * directly, which does not.
 */
#include "core/kit/kit_direction.h"

#include <gtest/gtest.h>

namespace corvelin {
namespace {

TEST(KitDirection, HeadingNamed) {
  // "Do's" gives the key "dos", which is not "do"; "" and "::" leave an empty key and so match
  // nothing.
  const std::pair<const char*, std::optional<std::string_view>> cases[] = {
      {"b-roll:", "B-roll"}, {"B ROLL", "B-roll"},   {"Broll", "B-roll"},    {" Pace: ", "Pace"}, {"DON'T", "Don't"},
      {"do", "Do"},          {"Do's", std::nullopt}, {"Tone", std::nullopt}, {"", std::nullopt},  {"::", std::nullopt},
  };
  for (const auto& [heading, expected] : cases) EXPECT_EQ(KitDirection::heading_named(heading), expected) << heading;
}

TEST(KitDirection, ParseSectionsAndMergesRepeatedHeadings) {
  // Mixes both kinds of line break. "Pace:" and "pace" name the same fixed section, the title and
  // "lost text" come before any section, and Cuts holds only spaces.
  const KitDirection d = KitDirection::parse(
      "# Direction for Acme\r\n"
      "lost text\n"
      "## Pace:\r\n"
      "Fast.\r\n"
      "### Notes\n"
      "##Pace\n"
      "## Tone\n"
      "  Warm, dry.  \n"
      "## Empty own\n"
      "## pace\n"
      "\n"
      "No dead air.\n"
      "## Cuts\n"
      "   \n");
  // The second Pace text loses its leading blank line and joins the first with one line feed. Cuts
  // leaves no key at all.
  EXPECT_EQ(d.known, (std::map<std::string, std::string>{{"Pace", "Fast.\n### Notes\n##Pace\nNo dead air."}}));
  // "Empty own" stays in own with no text, while sections leaves it out.
  EXPECT_EQ(d.own, (std::vector<KitDirectionSection>{{"Tone", "Warm, dry."}, {"Empty own", ""}}));
  EXPECT_EQ(d.sections(), (std::vector<KitDirectionSection>{{"Pace", "Fast.\n### Notes\n##Pace\nNo dead air."},
                                                            {"Tone", "Warm, dry."}}));

  EXPECT_EQ(KitDirection::parse("no headings\nat all\n"), KitDirection{});
  EXPECT_EQ(KitDirection::parse(""), KitDirection{});
}

TEST(KitDirection, MarkdownRoundTrip) {
  EXPECT_EQ(KitDirection{}.to_markdown("Demo"),
            "# Direction for Demo\n\n## Pace\n\n## Cuts\n\n## Fillers\n\n## Graphics\n\n## B-roll\n\n## Music\n"
            "\n## Do\n\n## Don't\n");

  KitDirection d;
  d.set("Pace", "  Brisk.\nNo lulls. ");
  d.set("Don't", "Stock footage.");
  // Assigned directly, so the texts must already be trimmed for the round trip below to give an
  // equal value.
  d.own = {{"Tone", "Warm."}, {"Blank", ""}};
  const std::string md = d.to_markdown("Acme");
  EXPECT_NE(md.find("\n## Pace\n\nBrisk.\nNo lulls.\n\n## Cuts\n"), std::string::npos);
  EXPECT_TRUE(md.ends_with("\n## Don't\n\nStock footage.\n\n## Tone\n\nWarm.\n\n## Blank\n"));
  // Holds although the Markdown lists all eight fixed headings: those without text leave no key
  // when parsed.
  EXPECT_EQ(KitDirection::parse(md), d);
}

TEST(KitDirection, SetGetAndEmptiness) {
  KitDirection d;
  EXPECT_TRUE(d.is_empty());
  d.set("Pace", "Fast");
  EXPECT_EQ(d.get("Pace"), "Fast");
  EXPECT_FALSE(d.is_empty());
  d.set("Pace", " \n\t ");
  EXPECT_EQ(d.get("Pace"), "");
  EXPECT_TRUE(d.known.empty());

  d.own = {{"Tone", ""}};
  EXPECT_TRUE(d.is_empty());  // a heading alone does not count
  d.own[0].text = " x ";
  EXPECT_FALSE(d.is_empty());

  // Other keys are kept and compared, but neither listed nor written.
  KitDirection odd;
  // set does not map "pace" to "Pace", so the text sits under a key that the fixed headings never
  // look up.
  odd.set("pace", "lower-case key");
  EXPECT_NE(odd, KitDirection{});
  EXPECT_TRUE(odd.sections().empty());
  EXPECT_EQ(odd.to_markdown("X"), KitDirection{}.to_markdown("X"));
}

TEST(KitDirection, ChangedHeadings) {
  KitDirection a;
  a.own = {{"Tone", "Warm."}, {"Voice", "Plain."}};
  KitDirection b = a;
  EXPECT_TRUE(a.changed_headings(b).empty());

  b.set("Pace", "Fast.");
  b.set("Don't", "Jargon.");
  // Same sections in another order, which is enough for the own headings to be reported.
  std::swap(b.own[0], b.own[1]);
  EXPECT_EQ(a.changed_headings(b), (std::vector<std::string>{"Pace", "Don't", "your own headings"}));
  EXPECT_EQ(b.changed_headings(a), (std::vector<std::string>{"Pace", "Don't", "your own headings"}));
}

}  // namespace
}  // namespace corvelin
