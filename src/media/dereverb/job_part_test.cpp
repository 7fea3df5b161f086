/*
 * Drives a job part against a recording owner to check what reaches the owner, in what form, and
 * what is held back.
 */
#include "media/dereverb/job_part.h"

#include <vector>

#include <gtest/gtest.h>

#include "media/jobs/testing/recording_job_context.h"

namespace corvelin {
namespace {

using testing::RecordingJobContext;

TEST(JobPart, ReportsItsProgressAsASliceOfItsOwners) {
  RecordingJobContext owner;
  JobPart second_half(owner, 0.5, 0.5);
  // Fractions outside 0 to 1 land on the slice's ends, and 0.25 becomes 0.5 + 0.25 · 0.5 = 0.625.
  for (const double f : {-1.0, 0.0, 0.25, 1.0, 7.0}) second_half.progress(f);
  EXPECT_EQ(owner.fractions, (std::vector<double>{0.5, 0.5, 0.625, 1.0, 1.0}));

  // A message would replace the owner's own: only the fraction goes on.
  second_half.progress_message(0.5, "Denoising");
  EXPECT_EQ(owner.fractions.back(), 0.75);
  EXPECT_TRUE(owner.notes.empty());
}

TEST(JobPart, PassesEverythingElseToItsOwnerButTheEncoder) {
  // Cancels at its second check, so the first call below passes and the checkpoint fails, which
  // shows that both reach the owner.
  RecordingJobContext owner(2);
  JobPart part(owner, 0, 0.5);
  part.note("De-reverb: done");
  part.acquire_encoder();
  EXPECT_EQ(owner.notes, std::vector<std::string>{"De-reverb: done"});
  EXPECT_EQ(owner.encoder_requests, 0);
  EXPECT_TRUE(part.check_cancellation());
  EXPECT_EQ(part.checkpoint().error(), cancellation_error()) << "the owner's second check cancels";
  EXPECT_EQ(owner.checks, 2);
}

}  // namespace
}  // namespace corvelin
