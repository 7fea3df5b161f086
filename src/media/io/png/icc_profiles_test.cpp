/*
 * Checks the finished profile bytes twice over: first raw header fields at fixed offsets, then the
 * curve and white adaptation as Little CMS reads them back. Both profiles go through the same
 * checks. The last lines cover caching and that the two differ.
 */
#include "media/io/png/icc_profiles.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>
#include <lcms2.h>

namespace corvelin::png {
namespace {

TEST(IccProfiles, Bt709ProfilesAreMadeOnceWithTheVideoCurve) {
  for (const auto* profile : {&video_709_icc(), &itur_709_icc()}) {
    ASSERT_TRUE(profile->has_value());
    const std::vector<std::uint8_t>& bytes = **profile;
    // An ICC header is 128 bytes long, so the fixed offsets read below are in range.
    ASSERT_GT(bytes.size(), 128u);
    EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "acsp");
    EXPECT_EQ(std::string(bytes.begin() + 16, bytes.begin() + 20), "RGB ");
    // The fixed creation date: 2024-01-01.
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 24, bytes.begin() + 30),
              (std::vector<std::uint8_t>{0x07, 0xE8, 0, 1, 0, 1}));

    cmsHPROFILE opened = cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size()));
    ASSERT_NE(opened, nullptr);
    // The tag belongs to the opened profile, so it is not freed here and must not be used after
    // the close.
    const auto* red = static_cast<const cmsToneCurve*>(cmsReadTag(opened, cmsSigRedTRCTag));
    ASSERT_NE(red, nullptr);
    // One sample on each side of the 0.081 break: 0.5 takes the power branch to about 0.26, 0.05
    // the linear one to about 0.011.
    EXPECT_NEAR(cmsEvalToneCurveFloat(red, 0.5f), std::pow((0.5 + 0.099) / 1.099, 1 / 0.45), 1e-4);
    EXPECT_NEAR(cmsEvalToneCurveFloat(red, 0.05f), 0.05 / 4.5, 1e-5);
    // The white is D65: the profile's adaptation takes it to the D50 of the connection space.
    const auto* adapt = static_cast<const cmsFloat64Number*>(cmsReadTag(opened, cmsSigChromaticAdaptationTag));
    ASSERT_NE(adapt, nullptr);
    const double d65[3] = {0.95047, 1.0, 1.08883};
    const double d50[3] = {0.96422, 1.0, 0.82521};
    for (int row = 0; row < 3; ++row) {
      const double adapted = adapt[3 * row] * d65[0] + adapt[3 * row + 1] * d65[1] + adapt[3 * row + 2] * d65[2];
      EXPECT_NEAR(adapted, d50[row], 2e-3) << row;
    }
    cmsCloseProfile(opened);
  }
  EXPECT_EQ(&video_709_icc(), &video_709_icc());
  // The dates are fixed and the colours equal, so the description text is what sets them apart.
  EXPECT_NE(*video_709_icc(), *itur_709_icc());
}

}  // namespace
}  // namespace corvelin::png
