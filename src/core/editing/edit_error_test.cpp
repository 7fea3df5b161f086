/*
 * Checks the text shown for each kind of edit error and how a decoding failure becomes one.
 */
#include "core/editing/edit_error.h"

#include <gtest/gtest.h>

namespace corvelin {
namespace {

TEST(EditError, ShowsEachKindWithItsPrefix) {
  const struct {
    EditError error;
    const char* text;
  } cases[] = {
      {EditError::not_found("clip c1"), "Not found: clip c1"},
      {EditError::overlap("track is taken"), "Overlap: track is taken"},
      {EditError::locked("track t1"), "Locked: track t1"},
      {EditError::invalid("bad"), "Invalid edit: bad"},
      {EditError::changed(7, 9), "The project changed (expected revision 7, now 9). Re-read it and try again."},
      {EditError::not_implemented("splitAll"), "Not implemented yet: splitAll"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.to_string(), c.text);
    // Formatting goes through the fmt::formatter specialization, which must give the same text as
    // to_string.
    EXPECT_EQ(fmt::format("{}", c.error), c.text);
  }
}

TEST(EditError, FromDecodeErrorKeepsThePathOnce) {
  // Each at() puts its key in front, so the path is given from the innermost key outwards: name,
  // [2], tracks reads tracks.[2].name.
  DecodeError d = DecodeError::create("expected a string").at("name").at("[2]").at("tracks");
  const EditError e = EditError::from(d);
  EXPECT_TRUE(std::holds_alternative<EditError::Invalid>(e.value));
  EXPECT_EQ(e.to_string(), "Invalid edit: tracks.[2].name: expected a string");
  // With no path, the message must not start with a colon.
  EXPECT_EQ(EditError::from(DecodeError::create("expected an object")).to_string(), "Invalid edit: expected an object");
}

}  // namespace
}  // namespace corvelin
