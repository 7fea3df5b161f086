#pragma once
// The two ITU-R BT.709 colour profiles PNG files embed: BT.709 primaries, the D65 white and the BT.709
// transfer curve. Each is made once per process, on first use by any thread, and is absent for the rest
// of the process when it cannot be made.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace corvelin::png {

// The profile of BT.709 video pictures, under the iCCP name rendered frames carry.
const std::optional<std::vector<std::uint8_t>>& video_709_icc();
inline constexpr std::string_view kVideo709IccName = "kCGColorSpaceCoreMedia709";

// The ITU-R BT.709 colour space's profile, under the iCCP name baked plates carry.
const std::optional<std::vector<std::uint8_t>>& itur_709_icc();
inline constexpr std::string_view kItur709IccName = "kCGColorSpaceITUR_709";

}  // namespace corvelin::png
