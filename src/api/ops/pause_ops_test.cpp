/*
 * Checks the pause operations at two levels. The first two tests call pause_rules and the label
 * functions directly and need no session; the PauseOps tests send JSON bodies to the service over
 * a spoken project and compare fields of the reply. That project is 12 s long with two pauses
 * above the default minimum, 1.5 to 3 s and 4 to 5 s, and the expected numbers follow from those.
 */
#include "api/ops/pause_ops.h"

#include <gtest/gtest.h>

#include "api/codecs/service_json.h"
#include "api/testing/json_at.h"
#include "api/testing/spoken_project.h"
#include "core/json/parse.h"
#include "core/json/writer.h"

namespace corvelin {
namespace {

using namespace test_timeline;
using testing_support::json_at;

// Folds the outcome into one line so that a table row can expect rules or a refusal alike. A kind
// without a rule prints "off", which keeps it apart from a keep of 0, and a decode failure has its
// own prefix, so it can't pass for a refusal by pause_rules.
std::string rules_text(std::string_view body) {
  auto request = service_json::decode_request<TightenRequest>(body);
  if (!request) return "decode: " + request.error().message;
  auto rules = pause_ops::pause_rules(*request);
  if (!rules) return rules.error().code + ": " + rules.error().message;
  const auto keep = [](const std::optional<Time>& t) { return t ? seconds_of(*t) : std::string("off"); };
  return "s " + keep(rules->sentence) + " c " + keep(rules->comma) + " m " + keep(rules->mid) + " min " +
         seconds_of(rules->minimum) + " midMin " + seconds_of(rules->mid_minimum);
}

// The rows pin which form the keys choose: `{}` takes one keep of 0.15 s and minimums of 0.6 s,
// while a per-kind key or `house` moves both minimums to 0.5 s unless they are given. The row with
// `keep` 0.6 fixes the boundary, where equal is already refused.
TEST(PauseRules, SingleKeepAndPerKindForms) {
  const struct {
    std::string_view body;
    std::string_view rules;
  } cases[] = {
      {"{}", "s 0.15 c 0.15 m 0.15 min 0.6 midMin 0.6"},
      {R"({"keep":0.3})", "s 0.3 c 0.3 m 0.3 min 0.6 midMin 0.6"},
      {R"({"keep":0.7})", "badRequest: `keep` (0.700s) must be shorter than `min` (0.600s)."},
      {R"({"keep":0.6})", "badRequest: `keep` (0.600s) must be shorter than `min` (0.600s)."},
      {R"({"min":0})", "badRequest: `min` must be more than 0 seconds."},
      {R"({"midMin":0.3})",
       "badRequest: `midMin` is for comma and mid-sentence pauses; give `mid` or `comma` (or `house`) with it."},
      {R"({"house":true})", "s 0.4 c 0.12 m 0.08 min 0.5 midMin 0.5"},
      {R"({"comma":0.2,"midMin":0.3})", "s off c 0.2 m off min 0.5 midMin 0.3"},
      {R"({"house":true,"sentence":1})", "s 1 c 0.12 m 0.08 min 0.5 midMin 0.5"},
      {R"({"mid":0})", "s off c off m 0 min 0.5 midMin 0.5"},
      {R"({"comma":0.1,"keep":0.1})",
       "badRequest: `keep` is one keep for every pause. With `sentence`, `comma`, `mid` or `house`, give each kind "
       "its own instead."},
      {R"({"sentence":-0.1,"mid":-0.2})", "badRequest: `sentence` can't be less than 0 seconds."},
      {R"({"mid":-0.2})", "badRequest: `mid` can't be less than 0 seconds."},
      {R"({"house":true,"min":0})", "badRequest: `min` must be more than 0 seconds."},
      {R"({"house":true,"midMin":0})", "badRequest: `midMin` must be more than 0 seconds."},
  };
  for (const auto& c : cases) EXPECT_EQ(rules_text(c.body), c.rules) << c.body;
}

// Resizing with default records is enough, because the label reads just the counts and the keeps.
// The 75 s keep covers the switch to minutes, 01:15.000.
TEST(TightenLabel, CountsPausesAndJoinsWithTheKeeps) {
  TightenResult single;
  single.keep = sec(0.15);
  single.cuts.resize(3);
  EXPECT_EQ(pause_ops::tighten_label(single), "Tighten 3 pauses to 0.150s");
  single.cuts.resize(1);
  single.widened.resize(2);
  EXPECT_EQ(pause_ops::tighten_label(single), "Tighten 1 pause to 0.150s, widen 2 joins");

  TightenResult kinds;
  kinds.sentence = sec(0.4);
  kinds.comma = sec(0.12);
  kinds.mid = sec(0.08);
  EXPECT_EQ(kinds.keeps_text(), "0.400s after a sentence, 0.120s after a comma, 0.080s mid-sentence");
  kinds.widened.resize(1);
  EXPECT_EQ(pause_ops::tighten_label(kinds),
            "Widen 1 join: 0.400s after a sentence, 0.120s after a comma, 0.080s mid-sentence");
  kinds.comma.reset();
  kinds.mid.reset();
  kinds.cuts.resize(2);
  EXPECT_EQ(pause_ops::tighten_label(kinds), "Tighten 2 pauses, widen 1 join: 0.400s after a sentence");
  kinds.sentence = sec(75);
  EXPECT_EQ(kinds.keeps_text(), "01:15.000 after a sentence");
}

class PauseOps : public SpokenProjectFixture {
 protected:
  Json answer(ServiceOperation operation, std::string_view body) {
    auto text = call(operation, body);
    EXPECT_TRUE(text.has_value()) << (text ? "" : text.error().message);
    return text ? *parse(*text) : Json();
  }
  // The project is reopened first and the service replaced afterwards, so the new service is
  // created over the session that holds the locked track.
  void lock_mic() {
    Project locked = spoken_project();
    locked.audioTracks[0].locked = true;
    open(true, locked);
    service_->shutdown();
    service_ = EngineService::create(session_, true, source_);
  }
};

TEST_F(PauseOps, PausesListTheGapsBetweenSpokenWords) {
  const Json listed = answer(ServiceOperation::pauses, "{}");
  // 1.5-3 s after "there." and 4-5 s after "back,"; the 0.5 s before "Hello" is no pause.
  EXPECT_EQ(json_at(listed, "pauses.0.start"), "1.5");
  EXPECT_EQ(json_at(listed, "pauses.1.end"), "5");
  EXPECT_EQ(json_at(listed, "pauses.2"), "<none>");
  // The two gaps add up to 1.5 + 1 = 2.5 s. Raising the minimum to 1.2 s below leaves the first
  // alone.
  EXPECT_EQ(json_at(listed, "total"), "2.5");
  EXPECT_EQ(json_at(listed, "minimum"), "0.6");
  EXPECT_EQ(json_at(answer(ServiceOperation::pauses, R"({"min":1.2})"), "pauses.1"), "<none>");
  EXPECT_EQ(reply(ServiceOperation::pauses, R"({"min":0})"), "badRequest: `min` must be more than 0 seconds.");
}

// The dry run's durationAfter is compared with the applied reply and with the project itself, so a
// plan promising a different length from the one the edit makes would fail. A single revision step
// for at least two commands shows that they land as one edit.
TEST_F(PauseOps, DryRunChangesNothingAndApplyMakesOneStep) {
  const std::int64_t before = revision();
  const Json dry = answer(ServiceOperation::tighten, "{}");
  EXPECT_EQ(revision(), before);
  EXPECT_EQ(json_at(dry, "applied"), "<none>");
  EXPECT_NE(json_at(dry, "commands.1"), "<none>");
  EXPECT_EQ(json_at(dry, "keep"), "0.15");
  EXPECT_EQ(json_at(dry, "sentence"), "<none>");
  EXPECT_EQ(json_at(dry, "durationBefore"), "12");
  const std::string after = json_at(dry, "durationAfter");
  EXPECT_NE(after, "12");

  const Json applied = answer(ServiceOperation::tighten, R"({"apply":true,"author":"user"})");
  EXPECT_EQ(revision(), before + 1);
  EXPECT_EQ(json_at(applied, "durationAfter"), after);
  EXPECT_EQ(json_at(applied, "applied.label"), R"("Tighten 2 pauses to 0.150s")");
  // An agent can't speak as the person.
  EXPECT_EQ(json_at(applied, "applied.author"), R"("agent:user")");
  EXPECT_EQ(project().duration(), Time::from_seconds(std::stod(after)));
}

// The moment at 2 s lies in the 1.5 to 3 s pause, which leaves the comma pause at 4 s as the only
// cut. `keep` reads 0.4 because the sentence rule is reported first, even though no sentence pause
// is cut here.
TEST_F(PauseOps, ProtectedPausesStayWholeAndHouseRulesReportEachKind) {
  const Json guarded = answer(ServiceOperation::tighten, R"({"protect":[2],"house":true})");
  EXPECT_EQ(json_at(guarded, "protected.0.start"), "1.5");
  EXPECT_EQ(json_at(guarded, "cuts.0.pause.start"), "4");
  EXPECT_EQ(json_at(guarded, "cuts.0.kind"), R"("comma")");
  EXPECT_EQ(json_at(guarded, "cuts.1"), "<none>");
  EXPECT_EQ(json_at(guarded, "sentence"), "0.4");
  EXPECT_EQ(json_at(guarded, "midMinimum"), "0.5");
  EXPECT_EQ(json_at(guarded, "keep"), "0.4");
}

TEST_F(PauseOps, ALockedTakeTrackStopsAnApplyThatWouldCut) {
  lock_mic();
  const std::string message = "Track \"Mic\" is locked, so tightening would put the take out of sync. Unlock it first.";
  EXPECT_EQ(reply(ServiceOperation::tighten, R"({"apply":true})"), "locked: " + message);
  const Json dry = answer(ServiceOperation::tighten, "{}");
  EXPECT_EQ(json_at(dry, "warnings.0"), to_compact(Json(message)));
  // Nothing to cut: no guard, no dry run, nothing applied.
  const std::int64_t before = revision();
  // A minimum of 5 s exceeds the longest pause, 1.5 s, so the plan is empty, and `keep` 1 passes
  // the rules as it is shorter than 5.
  const Json nothing = answer(ServiceOperation::tighten, R"({"apply":true,"min":5,"keep":1})");
  EXPECT_EQ(json_at(nothing, "commands"), "[]");
  EXPECT_EQ(json_at(nothing, "applied"), "<none>");
  EXPECT_EQ(json_at(nothing, "durationAfter"), json_at(nothing, "durationBefore"));
  EXPECT_EQ(revision(), before);
}

}  // namespace
}  // namespace corvelin
