/*
 * Checks the log by feeding it change events and reading back its lists, its bylines and the
 * standing of an agent's turn. Most tests start from short logs whose labels run a, b, c at
 * revisions 1, 2, 3, so an expected list shows at a glance which steps moved. Times are fixed and
 * the current time is passed in, so the results do not depend on when the tests run.
 */
#include "app/host/activity.h"

#include <gtest/gtest.h>

#include "core/coordinator/project_coordinator.h"

namespace corvelin::app {
namespace {

// 2025-03-04 (a Tuesday) at the given UTC time, or as many days before; the tests run with TZ=UTC.
Date march_4(int hour, int minute, int days_before = 0) {
  // The base is midnight of that day, and each day before takes off 86,400 seconds: march_4(14, 5,
  // 1) is Monday at 14:05.
  return Date{762'739'200.0 - days_before * 86'400.0 + hour * 3600.0 + minute * 60.0};
}

std::vector<std::string> labels_of(const std::deque<ActivityStep>& steps) {
  std::vector<std::string> out;
  for (const ActivityStep& step : steps) out.push_back(step.label);
  return out;
}

std::vector<std::string> labels_of(const std::vector<ActivityStep>& steps) {
  // Copied into a deque so that the overload above does the work for both containers.
  return labels_of(std::deque<ActivityStep>(steps.begin(), steps.end()));
}

// A log of edits "a", "b", ... by the given authors at revisions 1, 2, ...
Activity edits_by(const std::vector<std::string>& authors) {
  // Seeded empty at revision 0, so the first edit can take revision 1.
  Activity log = Activity::seeded({}, 0);
  for (std::size_t i = 0; i < authors.size(); ++i) {
    // Index 0 gives label "a" at revision 1. The labels stay letters for up to 26 authors.
    log.record(ChangeKind::edit, static_cast<std::int64_t>(i + 1), std::string(1, static_cast<char>('a' + i)),
               authors[i], march_4(9, 0));
  }
  return log;
}

TEST(Activity, RecordingMirrorsTheUndoHistory) {
  // The undone column lists the step undone first at the front. After two undos it holds c, b, and
  // a redo takes b from the back, which leaves c.
  const struct {
    const char* name;
    std::vector<ChangeKind> kinds;  // after the edits "a", "b", "c"
    std::vector<std::string> done;
    std::vector<std::string> undone;
  } cases[] = {
      {"undo, undo, redo", {ChangeKind::undo, ChangeKind::undo, ChangeKind::redo}, {"a", "b"}, {"c"}},
      {"undo, then a new edit ends the redo", {ChangeKind::undo, ChangeKind::edit}, {"a", "b", "new"}, {}},
      {"more undos than steps move nothing more",
       {ChangeKind::undo, ChangeKind::undo, ChangeKind::undo, ChangeKind::undo, ChangeKind::redo},
       {"a"},
       {"c", "b"}},
      {"a reload empties both", {ChangeKind::undo, ChangeKind::reload}, {}, {}},
  };
  for (const auto& c : cases) {
    Activity log = edits_by({"user", "user", "user"});
    std::int64_t revision = 3;
    // The edits used up revisions 1 to 3, so these events start at 4; undo and redo raise the
    // revision as well. The label "new" shows up just where the event is an edit.
    for (ChangeKind kind : c.kinds) log.record(kind, ++revision, "new", "user", march_4(10, 0));
    EXPECT_EQ(labels_of(log.done()), c.done) << c.name;
    EXPECT_EQ(labels_of(log.undone()), c.undone) << c.name;
    EXPECT_EQ(log.revision(), revision) << c.name;
  }
}

TEST(Activity, KeepsTheNewest500Steps) {
  Activity log = Activity::seeded({}, 0);
  // One edit more than the limit, so exactly the step at revision 1 must be dropped from the
  // front.
  for (std::int64_t revision = 1; revision <= 501; ++revision) {
    log.record(ChangeKind::edit, revision, std::to_string(revision), "user", march_4(9, 0));
  }
  ASSERT_EQ(log.done().size(), 500u);
  EXPECT_EQ(log.done().front().revision, 2);
  EXPECT_EQ(log.done().back().revision, 501);
}

TEST(Activity, SeededStepsComeFromBeforeThisSession) {
  // The coordinator's history, newest first.
  const Activity log = Activity::seeded({Step{"Cut", "agent:bot"}, Step{"Title", "user"}, Step{"Trim", "system"}}, 7);
  ASSERT_EQ(log.done().size(), 3u);
  EXPECT_EQ(log.done()[0], (ActivityStep{std::nullopt, "Trim", "system", -1}));
  EXPECT_EQ(log.done()[1], (ActivityStep{std::nullopt, "Title", "user", -2}));
  EXPECT_EQ(log.done()[2], (ActivityStep{std::nullopt, "Cut", "agent:bot", -3}));
  EXPECT_EQ(log.revision(), 7);
  EXPECT_EQ(log.done()[0].byline(march_4(9, 0)), "Nimbrello \u00B7 before this session");
  // The history does hold an agent's step, but its revision is negative, so a turn that began at 0
  // does not claim it.
  EXPECT_TRUE(log.agent_steps_since(0).empty());
  // With since below every seeded revision the agent's step appears, which shows that the revision
  // keeps it out above, not the missing time.
  EXPECT_EQ(log.agent_steps_since(-10), (std::vector<TurnStep>{{"Cut", "agent:bot", -3}}));
}

TEST(Activity, BylinesNameWhoAndWhen) {
  // Tuesday at 18:00. Steps from the same day show the clock alone, others get a weekday; 65 days
  // earlier is a Sunday in the previous year, and still no date is shown.
  const Date now = march_4(18, 0);
  const struct {
    ActivityStep step;
    const char* byline;
  } cases[] = {
      {{march_4(14, 5), "Trim", "user", 1}, "You \u00B7 14:05"},
      {{march_4(14, 5), "Trim", "", 1}, "You \u00B7 14:05"},
      {{march_4(14, 5, 1), "Trim", "user", 1}, "You \u00B7 Mon 14:05"},  // yesterday, a Monday
      {{march_4(9, 3, 65), "Trim", "user", 1}, "You \u00B7 Sun 09:03"},  // no date, however old
      {{march_4(0, 0), "Add Recording", "system", 1}, "Nimbrello \u00B7 00:00"},
      {{march_4(23, 59), "Zoom", "agent:claude-code", 1}, "Claude Code \u00B7 23:59"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.step.byline(now), c.byline) << c.step.author;
}

TEST(Activity, AgentStepsOfATurnLeaveOutThePersonAndTheSystem) {
  // The five edits take revisions 1 to 5, of which the agents made 2 and 5; the empty author at 4
  // counts as the person.
  Activity log = edits_by({"user", "agent:bot", "system", "", "agent:other"});
  EXPECT_EQ(log.agent_steps_since(0), (std::vector<TurnStep>{{"b", "agent:bot", 2}, {"e", "agent:other", 5}}));
  // The bound is exclusive: the step at revision 2 itself drops out.
  EXPECT_EQ(log.agent_steps_since(2), (std::vector<TurnStep>{{"e", "agent:other", 5}}));
}

TEST(Activity, ATurnStandsUntilUndoneOrReloaded) {
  Activity log = edits_by({"agent:bot", "agent:bot", "user"});
  // The turn is a and b; c is the person's edit on top of it.
  const std::vector<TurnStep> turn = log.agent_steps_since(0);
  ASSERT_EQ(turn.size(), 2u);

  const Standing live = log.standing(turn);
  const auto* steps = std::get_if<Standing::Live>(&live.value);
  ASSERT_TRUE(steps);
  // The turn's own steps are part of later, because a restore has to undo them as well; others
  // keeps what the warning must name.
  EXPECT_EQ(labels_of(steps->later), (std::vector<std::string>{"c", "b", "a"}));
  EXPECT_EQ(labels_of(steps->others), (std::vector<std::string>{"c"}));
  EXPECT_EQ(later_words(steps->others),
            "Restoring goes back through the undo history, so it also undoes your own \u201Cc\u201D. Redo brings "
            "them back until you make a new edit.");

  // Takes back c, b and a in that order. The empty label and author do no harm, as an undo does
  // not read them.
  for (int i = 0; i < 3; ++i) log.record(ChangeKind::undo, 4 + i, "", "", march_4(10, 0));
  EXPECT_EQ(log.standing(turn), Standing{Standing::Undone{}});
  // The steps return with the revisions 1 to 3 they were made at, not those of the redo events, so
  // the turn still matches.
  for (int i = 0; i < 3; ++i) log.record(ChangeKind::redo, 7 + i, "", "", march_4(10, 0));
  EXPECT_TRUE(std::holds_alternative<Standing::Live>(log.standing(turn).value));
  log.record(ChangeKind::reload, 10, "Reload", "system", march_4(10, 0));
  EXPECT_EQ(log.standing(turn), Standing{Standing::Gone{}});
  // An empty turn is gone whatever the log holds, as there is no first step to look for.
  EXPECT_EQ(log.standing({}), Standing{Standing::Gone{}});
}

// The shortening starts at three items, where two are named and the rest become a count: five
// items give "and 3 more".
TEST(Activity, QuotedListsNameTwoAndCountTheRest) {
  const struct {
    std::vector<std::string> items;
    const char* text;
  } cases[] = {
      {{}, ""},
      {{"Trim"}, "\u201CTrim\u201D"},
      {{"Trim", "Cut"}, "\u201CTrim\u201D and \u201CCut\u201D"},
      {{"Trim", "Cut", "Zoom"}, "\u201CTrim\u201D, \u201CCut\u201D and 1 more"},
      {{"a", "b", "c", "d", "e"}, "\u201Ca\u201D, \u201Cb\u201D and 3 more"},
  };
  for (const auto& c : cases) EXPECT_EQ(quoted(c.items), c.text) << c.items.size();
}

TEST(Activity, LaterEditsWarningSplitsThePersonsStepsFromTheRest) {
  // The time and revision are the same throughout, since the warning depends on label and author
  // alone.
  const auto step = [](std::string label, std::string author) {
    return ActivityStep{march_4(9, 0), std::move(label), std::move(author), 1};
  };
  // In the first row the person's Trim and Cut are brought together although Zoom lies between
  // them. The other three steps name Zoom and Title and count Move as 1 more. The rows with empty
  // labels show the fallback word in either group.
  const struct {
    std::vector<ActivityStep> steps;
    const char* part;
  } cases[] = {
      {{step("Trim", "user"), step("Zoom", "agent:bot"), step("Cut", ""), step("Title", "system"),
        step("Move", "agent:bot")},
       "your own \u201CTrim\u201D and \u201CCut\u201D and \u201CZoom\u201D, \u201CTitle\u201D and 1 more from "
       "after it"},
      {{step("", "agent:bot")}, "\u201CEdit\u201D from after it"},
      {{step("", "user")}, "your own \u201CEdit\u201D"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(later_words(c.steps), fmt::format("Restoring goes back through the undo history, so it also undoes {}. "
                                                "Redo brings them back until you make a new edit.",
                                                c.part));
  }
}

}  // namespace
}  // namespace corvelin::app
