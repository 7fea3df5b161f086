/*
 * Checks the inspector's font picker on hand-written family lists: which choices a typed text
 * leaves and in what order, which family a typed name settles on, and what a row shows. Most cases
 * run on the small list from sample(), while the limit test builds a huge one of its own. keys()
 * reduces choices to their keys, so that one comparison covers both content and order.
 */
#include "app/inspector/fonts.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "media/text/font_families.h"

namespace corvelin::app::inspector::fonts {
namespace {

// "Mono" occurs in both lists, and "Inter" is a whole name as well as part of "Inter Tight", so
// order and exactness both show.
text::FontFamilies sample() {
  text::FontFamilies f;
  f.registered = {"Anton", "Sometype Mono", "Inter"};
  f.installed = {"DejaVu Sans Mono", "Inter Tight", "Liberation Mono", "Noto Sans", "Noto Serif Display"};
  return f;
}

std::vector<std::string> keys(const std::vector<Choice>& choices) {
  std::vector<std::string> out;
  for (const Choice& c : choices) out.push_back(c.key);
  return out;
}

TEST(FontChoices, MatchEveryWordOwnFamiliesFirst) {
  const text::FontFamilies f = sample();
  const std::vector<Choice> mono = choices(f, "mono", "Anton (the card's own)");
  EXPECT_EQ(keys(mono), (std::vector<std::string>{"Sometype Mono", "DejaVu Sans Mono", "Liberation Mono"}));
  EXPECT_EQ(mono[0], (Choice{"Sometype Mono", "Sometype Mono", true}));  // the app's own
  EXPECT_EQ(mono[1], (Choice{"DejaVu Sans Mono", "DejaVu Sans Mono", false}));

  // Word order, case and extra spaces make no difference. Below, "mono" and "serif" each match
  // some family, but no family holds both.
  EXPECT_EQ(keys(choices(f, " DISPLAY  noto ", "")), (std::vector<std::string>{"Noto Serif Display"}));
  EXPECT_TRUE(choices(f, "mono serif", "").empty());

  const std::vector<Choice> all = choices(f, "", "Anton (the card's own)");
  // The default entry, 3 own and 5 installed families make 9.
  ASSERT_EQ(all.size(), 9u);
  EXPECT_EQ(all[0], (Choice{"", "Anton (the card's own)", false}));
  EXPECT_EQ(all[1].key, "Anton");
  // A lone tab counts as nothing typed, so the default entry still leads.
  EXPECT_EQ(choices(f, "\t", "")[0], (Choice{"", "", false}));
}

TEST(FontChoices, StopAtFortyWithTheDefaultCounted) {
  text::FontFamilies many;
  for (int i = 0; i < 100'000; ++i) many.installed.push_back("Family " + std::to_string(i));
  const std::vector<Choice> all = choices(many, "", "Default");
  ASSERT_EQ(all.size(), 40u);
  EXPECT_EQ(all[0].key, "");
  // The default entry takes index 0 and "Family 0" index 1, so index 39 holds "Family 38".
  EXPECT_EQ(all[39].key, "Family 38");
  EXPECT_EQ(choices(many, "family", "Default").size(), 40u);
  // The one match is the last of 100,000 names: the limit counts matches, not families looked at.
  EXPECT_EQ(keys(choices(many, "99999", "")), std::vector<std::string>{"Family 99999"});
  EXPECT_TRUE(choices(many, "\u00DF\u0130\U0001F600", "").empty());
}

TEST(FontBest, ExactNameFirstThenWords) {
  text::FontFamilies f = sample();
  f.installed.push_back("anton");  // the app's own spelling wins over an installed twin
  struct Case {
    std::string typed;
    std::optional<std::string> best;
  };
  // Blank text has to give none, although a family trivially holds every word of an empty list.
  const std::vector<Case> cases = {
      {"  noto sans  ", "Noto Sans"},  // installed, in its own spelling
      {"ANTON", "Anton"},              // the app's own first
      {"inter", "Inter"},              // the exact name, not "Inter Tight" after it
      {"display serif", "Noto Serif Display"},
      {"mono", "Sometype Mono"},  // no exact name: the first holding the word
      {"tight INTER", "Inter Tight"},
      {"", std::nullopt},
      {" \n ", std::nullopt},
      {"Helvetica", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(best(f, c.typed), c.best) << c.typed;
}

TEST(FontShown, MixedDefaultOrValue) {
  EXPECT_EQ(shown(std::nullopt, "Anton (the card's own)"), "mixed");
  EXPECT_EQ(shown(std::string(), "Anton (the card's own)"), "Anton (the card's own)");
  EXPECT_EQ(shown(std::string("Inter"), "Anton"), "Inter");
}

}  // namespace
}  // namespace corvelin::app::inspector::fonts
