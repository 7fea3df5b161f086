/*
 * Checks BiquadSetupD against a plain difference equation, over cascades of one, two and three
 * sections. The same signal is filtered whole, in pieces and as several channels, which shows that
 * the delay state carries everything needed from one call to the next. The last test expects
 * malformed calls to end the process with a message.
 */
#include "media/sound/dsp/biquad.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace corvelin::dsp {
namespace {

// A slow sine with a 0.8 spike every 17 samples, so both smooth and abrupt input reach the
// filters.
std::vector<double> test_signal(std::size_t n) {
  std::vector<double> x(n);
  for (std::size_t i = 0; i < n; ++i) x[i] = std::sin(0.05 * static_cast<double>(i)) + (i % 17 == 0 ? 0.8 : 0.0);
  return x;
}

// The textbook difference equation, one section after another over the whole signal.
std::vector<double> reference(const std::vector<BiquadSection>& sections, std::vector<double> x) {
  for (const BiquadSection& c : sections) {
    // Each section starts from silence, matching the zeroed delay vectors given to the setup.
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (double& v : x) {
      const double y = c[0] * v + c[1] * x1 + c[2] * x2 - c[3] * y1 - c[4] * y2;
      // The older values must move first, or x2 and y2 would receive the current sample. v still
      // holds the input here; overwriting it afterwards feeds this section's output to the next
      // one.
      x2 = x1, x1 = v, y2 = y1, y1 = y;
      v = y;
    }
  }
  return x;
}

// A section is ordered b0, b1, b2, a1, a2, with a0 taken as 1.
const std::vector<BiquadSection> cascades[] = {
    {{0.2, 0.3, 0.1, -0.5, 0.1}},
    {{1.5351, -2.6917, 1.1984, -1.6907, 0.7325}, {1.0, -2.0, 1.0, -1.9900, 0.9901}},
    {{0.2, 0.3, 0.1, -0.5, 0.1}, {1.0, 0.5, 0.0, 0.3, 0.0}, {0.9, -1.1, 0.4, -0.2, 0.05}},
};

TEST(BiquadSetupD, CascadesFollowTheDifferenceEquationWhateverTheCallSizes) {
  const std::vector<double> x = test_signal(1000);
  for (const std::vector<BiquadSection>& sections : cascades) {
    SCOPED_TRACE(sections.size());
    const BiquadSetupD setup = BiquadSetupD::create(sections);
    ASSERT_EQ(setup.delay_length(), 2 * sections.size() + 2);
    const std::vector<double> expected = reference(sections, x);

    std::vector<double> whole(x.size()), delay(setup.delay_length(), 0.0);
    setup.run(x, whole, delay);
    for (std::size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(whole[i], expected[i], 1e-9 * (1 + std::fabs(expected[i])));

    // 1000 is not a multiple of 7 or 333, so those runs end on short calls of 6 frames and 1
    // frame.
    for (std::size_t piece : {1u, 7u, 333u}) {
      std::vector<double> pieces = x;  // filtered in place
      std::vector<double> state(setup.delay_length(), 0.0);
      for (std::size_t at = 0; at < x.size(); at += piece) {
        const std::size_t n = std::min(piece, x.size() - at);
        setup.run({pieces.data() + at, n}, {pieces.data() + at, n}, state);
      }
      // Equality is exact: cutting the signal into calls may not change even the rounding, in the
      // output or in the final state.
      EXPECT_EQ(pieces, whole) << piece;
      EXPECT_EQ(state, delay) << piece;
    }
  }
}

TEST(BiquadSetupD, ChannelsRunTogetherAsTheyRunAlone) {
  for (const std::vector<BiquadSection>& sections : cascades) {
    const BiquadSetupD setup = BiquadSetupD::create(sections);
    const std::size_t length = setup.delay_length();
    std::vector<std::vector<double>> alone, together;
    for (std::size_t c = 0; c < 3; ++c) {
      std::vector<double> x = test_signal(500);
      // Scaling by 1, 2 and 3 makes the channels differ, so mixed-up buffers or delays would show.
      for (double& v : x) v *= 1.0 + static_cast<double>(c);
      together.push_back(x);
      std::vector<double> delay(length, 0.0);
      setup.run(x, x, delay);
      alone.push_back(x);
    }
    double* buffers[] = {together[0].data(), together[1].data(), together[2].data()};
    std::vector<double> delays(3 * length, 0.0);
    setup.run_channels(buffers, 500, delays);
    EXPECT_EQ(together, alone) << sections.size();
  }
}

TEST(BiquadSetupDDeathTest, BrokenCallsStopTheProgram) {
  EXPECT_DEATH(BiquadSetupD::create({}), "a biquad needs a section");
  const BiquadSetupD setup = BiquadSetupD::create(cascades[0]);
  // One section needs 2 × 1 + 2 = 4 delay values, so each call below breaks a single rule.
  std::vector<double> in(4), out(3), delay(4), short_delay(3);
  EXPECT_DEATH(setup.run(in, out, delay), "output is shorter");
  EXPECT_DEATH(setup.run(in, in, short_delay), "delay state has the wrong length");
}

}  // namespace
}  // namespace corvelin::dsp
