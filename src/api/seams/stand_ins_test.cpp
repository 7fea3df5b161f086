#include "api/seams/stand_ins.h"

#include <gtest/gtest.h>

namespace corvelin::seams {
namespace {

TEST(StandIns, RenderBackendRendersNothingAndKnowsNoFonts) {
  const std::shared_ptr<RenderBackend> backend = render_backend();
  RenderContext context{std::nullopt, Project::create("P"), "/tmp", std::nullopt, false};
  const auto frame = backend->frame(context, Time::from_seconds(1), std::nullopt);
  ASSERT_FALSE(frame.has_value());
  EXPECT_EQ(frame.error().known_code(), ServiceErrorCode::notImplemented);
  EXPECT_FALSE(backend->loudness(context, Time{}, Time::from_seconds(1), Time::from_seconds(0.1)).has_value());
  EXPECT_FALSE(backend->compose_contact_sheet({}, 1, 64, 36).has_value());
  EXPECT_TRUE(backend->missing_fonts(context.project).empty());
  EXPECT_FALSE(backend->is_font_available("Inter"));
  EXPECT_TRUE(backend->register_project_fonts("/tmp").empty());
}

}  // namespace
}  // namespace corvelin::seams
