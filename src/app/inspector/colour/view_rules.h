#pragma once
// The colour panel's small decisions that draw nothing: where a press lands on a wheel's square, which
// copy-list ids a click leaves out, where the tile pictures of one opening go, and the scopes' timing line.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvelin::app::inspector::colour {

// The pointer as a fraction of the wheel's square (origin, size), per axis and unclamped; a square under
// 1 px counts as 1 px. None when anything is not a finite number.
std::optional<std::pair<double, double>> square_fraction(double origin_x, double origin_y, double width, double height,
                                                         double x, double y);

// The id comes out of the set when it is in it, else goes in.
void toggle(std::set<std::string>& ids, const std::string& id);

// The folder of one opening's tile pictures: "colour-tiles/{identity}" under the cache root, the identity
// made safe as one path component (anything but letters, digits, "-" and "_" becomes "_"; empty is "project").
std::filesystem::path tiles_folder(const std::filesystem::path& cache_root, std::string_view identity);
// Removes a closing opening's tile folder with everything in it; nothing without one.
void forget_tiles(const std::optional<std::filesystem::path>& folder);

// The value at index round(q × (n − 1)) of the sorted times (halves away from zero); none for no times.
std::optional<float> percentile(std::vector<float> times, double q);

// "{} scopes drawn, {} frames passed over, reading p50 {} / p95 {} ms, the maths p50 {} / p95 {} ms", times
// with one decimal; none while no read was shown.
std::optional<std::string> scopes_summary(std::uint64_t passed_over, const std::vector<float>& reading_ms,
                                          const std::vector<float>& maths_ms);

}  // namespace corvelin::app::inspector::colour
