/*
 * Runs text_step against a one-graphic checklist project and compares each outcome as a single
 * string. Where a batch comes back, its commands are previewed on the same project and the stored
 * property is read from the result, so the cases check what would be kept and not just what was
 * sent. A second test covers refusals that come from the edit itself.
 */
#include "app/graphics_mode/text_step.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/graphics_mode/testing/template_graphic.h"
#include "app/timeline/edits.h"

namespace corvelin::app::graphics_mode {
namespace {

using testing::template_clip;
using testing::with_graphics;

Project checklist_project() {
  return with_graphics(
      {template_clip("list", 0, 6, "checklist",
                     {{"title", ParamValue::string("Plan")}, {"items", ParamValue::string("One\nTwo\nThree")}})});
}

std::string stored(const Project& p, const std::string& key) {
  const auto& props = std::get<GraphicContent>(p.clip("list")->content.value).props;
  const auto found = props.find(key);
  return found == props.end() ? "<none>" : *found->second.as_string();
}

TEST(TextStep, TypedWordsBecomeTheInspectorsEditOrNothing) {
  const Project p = checklist_project();
  struct Case {
    TextTarget target;
    std::string before;
    std::optional<std::string> after;
    std::string outcome;  // "-" for nothing, "! refusal", or "label: key=stored value"
  };
  // Items count from 0, so item 3 is one past the three lines of "items" and is refused, while
  // item 0 replaces "One" and leaves the other lines alone.
  const std::vector<Case> cases = {
      {TextTarget::field(0), "Plan", std::nullopt, "-"},
      {TextTarget::field(0), "Plan", "Plan", "-"},
      {TextTarget::field(0), " Plan", "  Plan \t", "-"},  // only the spaces around differ
      // Sent as typed; the graphics service stores a text field trimmed, as it does for agents.
      {TextTarget::field(0), "Plan", " New plan ", "Change Title: title=New plan"},
      {TextTarget::item(1, 0), "One", " Uno ", "Change Steps: items=Uno\nTwo\nThree"},
      {TextTarget::item(1, 3), "Four", "Cuatro", "! That item isn't there any more."},
      {TextTarget::item(0, 0), "Plan", "Other", "! Title isn't a list."},
      {TextTarget::field(9), "", "Other", "! The checklist has no field there."},
  };
  for (const Case& c : cases) {
    const auto step = text_step(p, "list", c.target, c.before, c.after);
    std::string got = "-";
    // The outer optional says whether there is anything to do, the inner result whether it was
    // refused, so both must be tested in that order.
    if (step && !*step) got = "! " + step->error();
    if (step && *step) {
      const EditBatch& batch = **step;
      EXPECT_EQ(batch.author, "user");
      EXPECT_FALSE(batch.expectedRevision);
      const auto after = timeline::preview(p, batch.commands);
      ASSERT_TRUE(after) << after.error();
      // The key follows the kind of target, which suffices because the cases that reach here are
      // field 0 and an item of field 1.
      const std::string key = std::holds_alternative<TextTarget::Item>(c.target.value) ? "items" : "title";
      got = batch.label + ": " + key + "=" + stored(*after, key);
    }
    EXPECT_EQ(got, c.outcome) << c.target.id() << " " << c.after.value_or("<none>");
  }
}

TEST(TextStep, TheGraphicsServicesRefusalIsPassedOn) {
  const auto too_long = text_step(checklist_project(), "list", TextTarget::field(0), "Plan", std::string(41, 'x'));
  ASSERT_TRUE(too_long && !*too_long);
  // Only the presence of a sentence is pinned, not its wording.
  EXPECT_FALSE(too_long->error().empty());

  Project locked = checklist_project();
  // Index 3 must be the Graphics track of the standard project, as the expected sentence names it.
  locked.videoTracks[3].locked = true;
  const auto refused = text_step(locked, "list", TextTarget::field(0), "Plan", "Other");
  ASSERT_TRUE(refused && !*refused);
  EXPECT_EQ(refused->error(), "The Graphics track is locked, so the checklist can't change. Unlock it first.");
}

}  // namespace
}  // namespace corvelin::app::graphics_mode
