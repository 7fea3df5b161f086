/*
 * Pins down the matte states with tables of cases: how the four inputs combine into a state, what
 * each state says and whether it counts as a matte, and how failure messages are tidied. The
 * expectations don't stop a test, so one run reports all the rows that fail.
 */
#include "app/background/model/matte_state.h"

#include <gtest/gtest.h>

#include <limits>

#include "media/analysis/analysis_result_state.h"

namespace corvelin::app::background {
namespace {

using A = MediaAnalysisResultState;
using M = MatteState;

// Rows that differ in one input show which input decides. Ready with a fallback record gives
// BuiltIn without the model and Made with it, and the same failure message gives NeedsModel or
// Failed by the model alone. The running rows also cover progress out of range: 1.7 reads as 100,
// while -3 and NaN read as 0.
TEST(MatteStates, FromTheAnalysisTheJobTheFallbackAndTheModel) {
  struct Case {
    A analysis;
    std::optional<std::string> message;
    bool fallback;
    bool model;
    std::optional<M> state;
  } cases[] = {
      {{A::NotApplicable{}}, {}, false, true, std::nullopt},
      {{A::Unavailable{}}, {}, false, false, std::nullopt},
      {{A::NotStarted{}}, {}, true, true, std::nullopt},
      {{A::Queued{}}, {}, false, true, M{M::Waiting{}}},
      // The system's cutout: always without the model, with it only when the job says it uses Vision.
      {{A::Running{0.429}}, {}, false, true, M{M::Making{42, false}}},
      {{A::Running{0.429}}, {}, false, false, M{M::Making{42, true}}},
      {{A::Running{0.5}}, "Vision person segmentation", false, true, M{M::Making{50, true}}},
      {{A::Running{0.5}}, "RVM frame 12 of 90", false, true, M{M::Making{50, false}}},
      {{A::Running{1.7}}, {}, false, true, M{M::Making{100, false}}},
      {{A::Running{-3}}, {}, false, true, M{M::Making{0, false}}},
      {{A::Running{std::numeric_limits<double>::quiet_NaN()}}, {}, false, true, M{M::Making{0, false}}},
      // A fallback matte is built in only while the model is absent: installing it makes the same take made.
      {{A::Ready{}}, {}, true, false, M{M::BuiltIn{}}},
      {{A::Ready{}}, {}, true, true, M{M::Made{}}},
      {{A::Ready{}}, {}, false, false, M{M::Made{}}},
      {{A::Failed{"RVM model missing"}}, {}, false, false, M{M::NeedsModel{}}},
      {{A::Failed{"RVM model missing"}}, {}, false, true, M{M::Failed{"RVM model missing."}}},
      {{A::Failed{"the matte model isn't downloaded yet"}}, {}, false, false, M{M::NeedsModel{}}},
      {{A::Failed{"disk full."}}, {}, false, false, M{M::Failed{"disk full."}}},
  };
  // On failure the row is identified by the index of its analysis alternative, the message or "-",
  // and the two flags printed side by side, so "10" means a fallback record and no model.
  for (const Case& c : cases) {
    EXPECT_EQ(matte_state(c.analysis, c.message, c.fallback, c.model), c.state)
        << c.analysis.value.index() << " " << c.message.value_or("-") << " " << c.fallback << c.model;
  }
}

// Texts are compared whole, so a change of wording in badge or sentence has to be repeated here.
// The Failed row gives its reason with the full stop already on it, and the sentence must not add
// a second one. Of the six alternatives, only Made and BuiltIn count as a matte.
TEST(MatteStates, BadgesSentencesAndWhetherThereIsAMatte) {
  struct Case {
    M state;
    std::string_view badge;
    std::string_view sentence;
    bool made;
  } cases[] = {
      {M{M::Waiting{}}, "Matte waiting", "The matte for this take is waiting its turn behind other work.", false},
      {M{M::Making{42, false}}, "Matte 42 %", "Making the matte for this take (42 %).", false},
      {M{M::Making{7, true}}, "Matte 7 %",
       "Making the matte for this take with the system's own cutout (7 %). The matte model gives a steadier edge.",
       false},
      {M{M::Made{}}, "Matte", "The matte for this take is made: what's set behind you draws behind you.", true},
      {M{M::BuiltIn{}}, "Matte \u00b7 built-in",
       "Made with the system's own cutout, because the matte model isn't on this computer. The matte model gives a "
       "steadier edge; with it the matte is made again.",
       true},
      {M{M::NeedsModel{}}, "Needs matte model",
       "This take's matte needs the matte model, which isn't on this computer yet.", false},
      {M{M::Failed{"the disk is full."}}, "Matte failed", "The matte for this take couldn't be made: the disk is full.",
       false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.state.badge(), c.badge);
    EXPECT_EQ(c.state.sentence(), c.sentence);
    EXPECT_EQ(c.state.made(), c.made) << c.badge;
  }
}

// Covers messages that come down to nothing, including one of only full stops and one whose blanks
// include a no-break space, which the trimming must also remove. Full stops inside the text stay,
// as in "v1.2 failed", and so does one cut off from the last by a space.
TEST(MatteStates, PlainReasonsEndInOneFullStop) {
  struct Case {
    std::string_view message;
    std::string_view reason;
  } cases[] = {
      {"network lost...", "network lost."},
      {"...", "something went wrong."},
      {"", "something went wrong."},
      {" \u00a0 \n", "something went wrong."},
      {"  disk full  ", "disk full."},
      {"v1.2 failed", "v1.2 failed."},
      {"done. .", "done. ."},
  };
  for (const Case& c : cases) EXPECT_EQ(plain_reason(c.message), c.reason) << c.message;
}

}  // namespace
}  // namespace corvelin::app::background
