/*
 * Pins the exact wording of each RenderError value, since users see these sentences.
 */
#include "media/plan/render_error.h"

#include <gtest/gtest.h>

namespace corvelin::render {
namespace {

TEST(RenderError, ShowsEachValueAsItsSentence) {
  EXPECT_EQ(RenderError{RenderError::EmptyTimeline{}}.text(), "The timeline is empty.");
  EXPECT_EQ(RenderError{RenderError::Compositor{"no GPU"}}.text(), "Compositor: no GPU");
  // Built through the helper, and shown without a prefix, unlike the compositor and export
  // failures.
  EXPECT_EQ(RenderError::other("No sound in a.wav to shift.").text(), "No sound in a.wav to shift.");
  EXPECT_EQ(RenderError{RenderError::ExportFailed{"disk full"}}.text(), "Export failed: disk full");
  EXPECT_EQ(RenderError{RenderError::ExportCancelled{}}.text(), "Export cancelled.");
}

}  // namespace
}  // namespace corvelin::render
