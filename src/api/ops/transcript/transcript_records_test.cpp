/*
 * Pins the exact compact JSON text of each transcript record, so a renamed key, a changed key
 * order or a stray empty optional fails the test. Records are filled by position in field order,
 * which means that reordering the fields of a struct changes what these initialisers mean.
 */
#include "api/ops/transcript/transcript_records.h"

#include <gtest/gtest.h>

#include "core/json/writer.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin {
namespace {

using test_timeline::sec;

// T is deduced from the record and picks the codec, so one helper serves all the record types.
template <class T>
std::string written(const T& record) {
  return to_compact(JsonCodec<T>::write(record));
}

TEST(TranscriptRecords, WrittenWithTheirKeysAndOnlyPresentOptionals) {
  const Pause pause{"so.", "next", {"c1", "c2"}, sec(1), sec(1.5), sec(0.5)};
  EXPECT_EQ(written(pause),
            R"({"after":"next","before":"so.","clipIDs":["c1","c2"],"duration":0.5,"end":1.5,"start":1})");
  // With both optionals empty only cut and pause remain. The expected text reuses written(pause),
  // which the check above has already pinned.
  EXPECT_EQ(written(PlannedCut{std::nullopt, pause, test_timeline::span(1.1, 0.3), std::nullopt}),
            R"({"cut":{"duration":0.3,"start":1.1},"pause":)" + written(pause) + "}");
  EXPECT_EQ(written(PlannedCut{sec(0.15), pause, test_timeline::span(1.1, 0.3), PauseKind::sentence}),
            R"({"cut":{"duration":0.3,"start":1.1},"keep":0.15,"kind":"sentence","pause":)" + written(pause) + "}");
  // A head of zero is still written, as 0, because it is a plain Time and not an optional.
  EXPECT_EQ(written(PlannedWiden{pause, "c1", "c2", sec(0.15), sec(1.5), sec(0.1), sec(0), PauseKind::comma}),
            R"({"at":1.5,"clipID":"c1","head":0,"keep":0.15,"kind":"comma","nextClipID":"c2","pause":)" +
                written(pause) + R"(,"tail":0.1})");
  // The missing confidence leaves no key and no null behind.
  EXPECT_EQ(written(WordTiming{"hi", sec(1), sec(2), "c1", std::nullopt, "high"}),
            R"({"clipID":"c1","end":2,"heard":"high","start":1,"text":"hi"})");
  EXPECT_EQ(written(SearchHit{"a b", sec(1), sec(2), {"v", "s"}, "med_a", sec(3), sec(4), true, "x", "y"}),
            R"({"after":"y","before":"x","clipIDs":["v","s"],"end":2,"mediaEnd":4,"mediaID":"med_a",)"
            R"("mediaStart":3,"partial":true,"start":1,"text":"a b"})");
  EXPECT_EQ(written(UnusedHit{"med_b", "b.wav", "a b", sec(3), sec(4), "", "y"}),
            R"({"after":"y","before":"","mediaEnd":4,"mediaID":"med_b","mediaStart":3,"path":"b.wav","text":"a b"})");
}

}  // namespace
}  // namespace corvelin
