#include "media/io/png/icc_profiles.h"

#include <algorithm>

#include <lcms2.h>

namespace corvelin::png {
namespace {

// An RGB profile of BT.709 primaries and white with the BT.709 curve, (V + 0.099) / 1.099 raised to
// 1 / 0.45 from V = 0.081 and V / 4.5 below, described by `description`; none when it cannot be made.
std::optional<std::vector<std::uint8_t>> bt709_profile(const char* description) {
  const cmsCIExyY white{0.3127, 0.3290, 1.0};
  const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
  const cmsFloat64Number curve[5] = {1 / 0.45, 1 / 1.099, 0.099 / 1.099, 1 / 4.5, 0.081};
  cmsToneCurve* transfer = cmsBuildParametricToneCurve(nullptr, 4, curve);
  if (transfer == nullptr) return std::nullopt;
  cmsToneCurve* const curves[3] = {transfer, transfer, transfer};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsFreeToneCurve(transfer);
  if (profile == nullptr) return std::nullopt;

  std::optional<std::vector<std::uint8_t>> bytes;
  cmsMLU* text = cmsMLUalloc(nullptr, 1);
  cmsUInt32Number size = 0;
  if (text != nullptr && cmsMLUsetASCII(text, "en", "US", description) &&
      cmsWriteTag(profile, cmsSigProfileDescriptionTag, text) && cmsSaveProfileToMem(profile, nullptr, &size) &&
      size > 0) {
    bytes.emplace(size);
    if (!cmsSaveProfileToMem(profile, bytes->data(), &size)) bytes.reset();
  }
  if (text != nullptr) cmsMLUfree(text);
  cmsCloseProfile(profile);
  // The header's creation date is the moment the profile was made; a fixed one (2024-01-01) keeps the
  // files written from one picture the same from run to run. The profile carries no checksum over it.
  constexpr std::size_t kDate = 24;
  constexpr std::uint8_t kFixedDate[12] = {0x07, 0xE8, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0};
  if (bytes && bytes->size() >= kDate + sizeof kFixedDate) {
    std::copy_n(kFixedDate, sizeof kFixedDate, bytes->begin() + kDate);
  }
  return bytes;
}

}  // namespace

const std::optional<std::vector<std::uint8_t>>& video_709_icc() {
  static const std::optional<std::vector<std::uint8_t>> profile = bt709_profile("HD video (BT.709)");
  return profile;
}

const std::optional<std::vector<std::uint8_t>>& itur_709_icc() {
  static const std::optional<std::vector<std::uint8_t>> profile = bt709_profile("ITU-R BT.709");
  return profile;
}

}  // namespace corvelin::png
