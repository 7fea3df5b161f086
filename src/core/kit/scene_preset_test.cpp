/*
 * Checks the order in which a preset's members are read by the error each bad text gives, then
 * checks one complete read.
 */
#include "core/kit/scene_preset.h"

#include <gtest/gtest.h>

#include "core/json/parse.h"

namespace corvelin {
namespace {

Result<ScenePreset, DecodeError> read(std::string_view json) { return from_json<ScenePreset>(parse(json).value()); }

TEST(ScenePreset, ReadsSceneFirstThenTheTexts) {
  // Several texts have more than one fault, which is what pins the order: the third lacks both
  // "id" and "summary" and reports "id". It also shows that a null "scene" counts as present.
  const std::pair<const char*, const char*> failures[] = {
      {"[]", "expected an object"},
      {R"({"name":"N"})", R"(scene: no value for key "scene")"},
      {R"({"scene":null,"name":"N"})", R"(id: no value for key "id")"},
      {R"({"scene":{},"id":"a","name":"N","summary":1})", "summary: expected a string"},
      {R"({"scene":{},"id":"a","name":"N","summary":"s","pack":2})", "pack: expected a string"},
  };
  for (const auto& [json, message] : failures) {
    auto p = read(json);
    ASSERT_FALSE(p.has_value()) << json;
    EXPECT_EQ(p.error().to_string(), message) << json;
  }
  auto p = read(R"({"scene":[1,"x"],"id":"a","name":"N","summary":"s","pack":"mine"})");
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->pack, "mine");
  EXPECT_TRUE(p->scene.is_array());  // any value is held as it is
}

}  // namespace
}  // namespace corvelin
