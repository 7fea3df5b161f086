/*
 * Pins what the real built-in pack offers, so adding, removing or renaming one of its templates
 * means changing the ids and counts here. A damaged copy of the pack then shows what
 * build_graphics leaves out.
 */
#include "core/graphic_templates/pack_templates.h"

#include <gtest/gtest.h>

#include "core/composition/composition_reader.h"

namespace corvelin::packs {
namespace {

TEST(PackGraphics, TheShippedPackOffersItsSevenTemplates) {
  ASSERT_EQ(built_in().size(), 1u);
  EXPECT_EQ(titles().size(), 4u);
  EXPECT_EQ(scenes().size(), 6u);

  std::vector<std::string> ids;
  for (const graphic_templates::GraphicTemplate& t : graphics()) {
    ids.push_back(t.id);
    EXPECT_EQ(t.pack, "scrivala") << t.id;
    EXPECT_TRUE(t.poster_image.has_value()) << t.id;
    // Only the first of a repeated marker is replaced, so this also catches a page that holds one
    // twice.
    EXPECT_EQ(t.composition.find("<!-- nimbrello:"), std::string::npos) << t.id;
    // Every field reaches the page as a declared variable.
    const composition::CompositionInfo info = composition::parse_composition(t.composition).value();
    // Stops the test on a mismatch, since the loop below indexes both lists by the same number.
    ASSERT_EQ(info.variables.size(), t.fields.size()) << t.id;
    for (std::size_t i = 0; i < t.fields.size(); ++i) EXPECT_EQ(info.variables[i].id, t.fields[i].id) << t.id;
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"callout", "chapter-card", "checklist", "highlight", "lower-third", "quote",
                                           "stat"}));
}

TEST(PackGraphics, FoundByIdFullIdOrName) {
  for (std::string_view query : {" lower-third\n", "LOWER-THIRD", "scrivala/lower-third", "Lower third"}) {
    const graphic_templates::GraphicTemplate* t = graphic(query);
    ASSERT_NE(t, nullptr) << query;
    EXPECT_EQ(t->full_id(), "scrivala/lower-third");
  }
  EXPECT_EQ(graphic("lower"), nullptr);
}

TEST(PackGraphics, APackWithABrokenTemplateOffersNone) {
  Pack pack = built_in().at(0);
  std::vector<PackTemplateSource> sources = pack.template_sources;
  sources.back().composition = "<p>no markers</p>";
  pack.template_sources = sources;
  // The intact pack gives seven. The damaged one fails at its last template and loses the six
  // built before it, so the total is 7, not 13.
  const Pack packs[] = {built_in().at(0), pack};
  EXPECT_EQ(build_graphics(packs).size(), 7u);
}

}  // namespace
}  // namespace corvelin::packs
