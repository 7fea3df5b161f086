#include "app/shell/fonts.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace corvelin::app::fonts {
namespace {

// A text system that answers each weight of a family with the face the test gives it.
struct FakeFaces final : FaceLookup {
  std::map<std::pair<std::string, float>, Face> answers;

  std::optional<Face> face(std::string_view family, float weight) override {
    auto found = answers.find({std::string(family), weight});
    if (found == answers.end()) return Face{999, "DejaVu Sans"};  // the system's own fallback
    return found->second;
  }
};

FakeFaces whole_set() {
  FakeFaces faces;
  std::uint32_t id = 1;
  for (float weight : {300.0f, 400.0f, 500.0f, 600.0f, 700.0f, 800.0f}) {
    faces.answers[{"Funnel Display", weight}] = Face{id++, "Funnel Display"};
  }
  faces.answers[{"Sometype Mono", 400.0f}] = Face{id, "Sometype Mono"};
  return faces;
}

TEST(Fonts, DescribesHowTheSetResolves) {
  FakeFaces faces = whole_set();
  EXPECT_EQ(described(faces), "Funnel Display 6 of 6 weights resolve (6 faces), Sometype Mono yes");

  // No ExtraBold: weight 800 lands on the Bold face of the family itself.
  faces.answers[{"Funnel Display", 800.0f}] = faces.answers[{"Funnel Display", 700.0f}];
  EXPECT_EQ(described(faces), "Funnel Display 6 of 6 weights resolve (5 faces), Sometype Mono yes");

  // Weight 800 answered by another family does not count.
  faces.answers[{"Funnel Display", 800.0f}] = Face{50, "Funnel Sans"};
  faces.answers.erase({"Sometype Mono", 400.0f});
  EXPECT_EQ(described(faces), "Funnel Display 5 of 6 weights resolve (5 faces), Sometype Mono fell back");

  EXPECT_EQ(described(*std::make_unique<FakeFaces>()),
            "Funnel Display 0 of 6 weights resolve (0 faces), Sometype Mono fell back");
}

TEST(Fonts, TheBuildCompilesInTheSevenFilesInOrder) {
  const auto set = files();
  if (set.empty()) {
    if (std::getenv("CI")) FAIL() << "built without the font packages (scripts/setup.sh fetches them)";
    GTEST_SKIP() << "built without the font packages";
  }
  ASSERT_EQ(set.size(), 7u);
  for (const ui::FontFile& file : set) {
    EXPECT_TRUE(file.is_built_in());
    EXPECT_GT(file.bytes().size(), 1000u);
  }
}

}  // namespace
}  // namespace corvelin::app::fonts
