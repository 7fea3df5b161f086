/*
 * Lists the machine's cameras and works out what to ask of one. cameras() opens, queries and
 * closes the video nodes in turn; find and default_camera pick from that list. choose_format turns
 * a camera's formats into size and rate candidates, scores them against the wish and maps the
 * winner back to a format index, while frame_duration fits a wanted frame length into duration
 * ranges. access probes the same nodes for permission. The overloads that take no driver or list
 * look at the machine afresh on each call.
 */
#include "record/camera/camera_devices.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>

#include "core/numeric/saturating.h"
#include "record/camera/v4l2_device.h"

namespace corvelin::record::camera {
namespace {

constexpr Rate kStandardRates[] = {{24000, 1001}, {24, 1},       {25, 1}, {30000, 1001}, {30, 1},
                                   {50, 1},       {60000, 1001}, {60, 1}, {120, 1}};

struct SnapRow {
  double value;
  Rate rate;
};
// The same nine rates as kStandardRates with their quotients written out; a rate added to one
// table belongs in the other too.
constexpr SnapRow kSnapRows[] = {
    {23.976023976023978, {24000, 1001}}, {24.0, {24, 1}}, {25.0, {25, 1}},
    {29.97002997002997, {30000, 1001}},  {30.0, {30, 1}}, {50.0, {50, 1}},
    {59.94005994005994, {60000, 1001}},  {60.0, {60, 1}}, {120.0, {120, 1}},
};

// A rate read off a driver's range, on the standard rate it is meant to be when it is that close to one.
Rate snapped(double fps) {
  // Neighbouring rows are at least 0.02 apart (23.976 and 24), so at most one row can match and
  // their order doesn't matter. A driver's 29.97 is 0.00003 away from 30000/1001 and takes that
  // ratio.
  for (const SnapRow& row : kSnapRows)
    if (std::abs(row.value - fps) < 0.01) return row.rate;
  // Off the table the rate is kept in thousandths and not reduced: 7.5 becomes 7500/1000 and 1.0
  // becomes 1000/1000, which doesn't compare equal to 1/1.
  return {round_half_away<std::int64_t>(fps * 1000.0), 1000};
}

bool allows(const std::pair<double, double>& range, double fps) {
  // The slack absorbs rounding in the driver's figures: a range fixed at 29.97 still holds
  // 30000/1001, about 29.97003.
  return range.first - 0.0001 <= fps && fps <= range.second + 0.0001;
}

struct Candidate {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Rate rate;
  friend bool operator==(const Candidate&, const Candidate&) = default;
};

// Offers the standard rates that fit plus both ends of each range, so a format fixed at 7.5 still
// gets a candidate. Duplicates are expected: a range of 30 to 30 yields 30/1 three times, and
// choose_format removes the extras.
std::vector<Candidate> candidates_of(const std::vector<FormatInfo>& formats) {
  std::vector<Candidate> candidates;
  for (const FormatInfo& format : formats) {
    if (format.width == 0 || format.height == 0) continue;
    for (const Rate& rate : kStandardRates)
      if (offers_rate(format, static_cast<double>(rate.num) / static_cast<double>(rate.den)))
        candidates.push_back({format.width, format.height, rate});
    for (const auto& [slowest, fastest] : format.ranges) {
      if (slowest > 0) candidates.push_back({format.width, format.height, snapped(slowest)});
      if (fastest > 0) candidates.push_back({format.width, format.height, snapped(fastest)});
    }
  }
  return candidates;
}

double seconds_of(const FrameInterval& interval) {
  return static_cast<double>(interval.value) / static_cast<double>(interval.scale);
}

}  // namespace

double Rate::fps() const { return static_cast<double>(num) / static_cast<double>(den < 1 ? 1 : den); }

bool offers_rate(const FormatInfo& format, double fps) {
  return std::any_of(format.ranges.begin(), format.ranges.end(), [&](const auto& range) { return allows(range, fps); });
}

std::string fourcc_text(std::uint32_t fourcc) {
  std::string text(4, '?');
  for (int i = 0; i < 4; ++i) {
    // The first character sits in the lowest byte, so the shift goes up by 8 for each position.
    const auto byte = static_cast<unsigned char>(fourcc >> (8 * i));
    if (byte >= 32 && byte <= 126) text[static_cast<std::size_t>(i)] = static_cast<char>(byte);
  }
  return text;
}

std::vector<CameraInfo> cameras() { return cameras(*libv4l2_calls(), DeviceFolders{}); }

std::vector<CameraInfo> cameras(V4l2Calls& calls, const DeviceFolders& folders) {
  std::vector<CameraInfo> listed;
  for (const std::filesystem::path& node : video_nodes(folders)) {
    const auto fd = calls.open(node.string());
    // A node that can't be opened is just left out; access() is what tells a refusal from no
    // camera.
    if (!fd) continue;
    auto facts = query_node(calls, *fd);
    // Closed before the facts are checked, so a node that turns out to be no camera doesn't leave
    // its descriptor open.
    calls.close(*fd);
    if (!facts) continue;
    CameraInfo info;
    // Must come before the card name is moved out below, because the fallback id is built from it.
    info.unique_id = unique_id_of(folders, node, *facts);
    info.name = std::move(facts->card);
    info.node = node.string();
    info.formats = std::move(facts->formats);
    listed.push_back(std::move(info));
  }
  return listed;
}

Result<CameraInfo, std::string> find(const std::optional<std::string>& id) { return find(cameras(), id); }

Result<CameraInfo, std::string> find(const std::vector<CameraInfo>& listed, const std::optional<std::string>& id) {
  // Only a missing id falls back to the default. An id that matches nothing is an error, even when
  // other cameras are listed.
  const std::optional<std::string> wanted = id ? id : default_camera(listed);
  if (!wanted) return unexpected(std::string("There's no camera to record."));
  for (const CameraInfo& camera : listed)
    if (camera.unique_id == *wanted) return camera;
  return unexpected(std::string("That camera isn't connected."));
}

std::optional<std::string> default_camera() { return default_camera(cameras()); }

std::optional<std::string> default_camera(const std::vector<CameraInfo>& listed) {
  if (listed.empty()) return std::nullopt;
  return listed.front().unique_id;
}

std::optional<FormatChoice> choose_format(const std::vector<FormatInfo>& formats,
                                          std::optional<std::pair<std::uint32_t, std::uint32_t>> size,
                                          std::optional<double> fps) {
  std::vector<Candidate> candidates = candidates_of(formats);
  if (candidates.empty()) return std::nullopt;
  // Largest size first, then the fastest rate. This puts equal candidates side by side for
  // std::unique and also decides ties in the scoring below.
  std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    if (a.width != b.width) return a.width > b.width;
    if (a.height != b.height) return a.height > b.height;
    return a.rate.fps() > b.rate.fps();  // false both ways for a NaN: equal
  });
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());

  Candidate winner = candidates.front();
  if (candidates.size() > 1) {
    const auto [target_width, target_height] = size.value_or(std::pair<std::uint32_t, std::uint32_t>{1920, 1080});
    const double target_fps = fps.value_or(30.0);
    std::int64_t best = 0;
    bool first = true;
    for (const Candidate& candidate : candidates) {
      // Pixels off in width plus height, plus 100 for each frame a second off. Against 1920 x 1080
      // at 30, 1280 x 720 at 30 scores 640 + 360 = 1000, as much as the right size 10 frames off.
      // The sizes are widened to signed 64 bits so the differences can go below zero, and
      // saturation keeps an extreme wish from overflowing.
      const std::int64_t score =
          saturating_add(std::abs(std::int64_t{candidate.width} - std::int64_t{target_width}) +
                             std::abs(std::int64_t{candidate.height} - std::int64_t{target_height}),
                         saturating_cast<std::int64_t>(std::abs(candidate.rate.fps() - target_fps) * 100.0));
      // Strictly less, so a tie stays with the earlier candidate: the larger size, or the faster
      // rate at the same size.
      if (first || score < best) {
        best = score;
        winner = candidate;
        first = false;
      }
    }
  }
  // Candidates carry no index, so the format is looked up again. Size alone isn't enough, since
  // several formats can share a size and differ in rates.
  for (std::size_t index = 0; index < formats.size(); ++index) {
    const FormatInfo& format = formats[index];
    if (format.width == winner.width && format.height == winner.height && offers_rate(format, winner.rate.fps()))
      return FormatChoice{winner.rate, index, winner.width, winner.height};
  }
  return std::nullopt;
}

FrameInterval frame_duration(FrameInterval wanted, const std::vector<IntervalRange>& ranges) {
  // Without a wanted length every range keeps `wanted`.
  if (wanted.scale < 1) return wanted;
  const double w = seconds_of(wanted);
  std::optional<FrameInterval> best;
  double best_distance = 0;
  for (const auto& [shortest, longest] : ranges) {
    // A scale below 1 gives no usable length, and one bad end rules out the whole range.
    if (shortest.scale < 1 || longest.scale < 1) continue;
    const double low = seconds_of(shortest);
    const double high = seconds_of(longest);
    if (!std::isfinite(low) || !std::isfinite(high)) continue;
    // Clamps the wanted length into the range: 1/30 s against 1/25 to 1 s is too short and becomes
    // 1/25.
    const FrameInterval candidate = w < low ? shortest : !(w > high) ? wanted : longest;
    const double distance = std::abs(seconds_of(candidate) - w);
    // A range that holds the wanted length has distance 0 and can't be beaten later; equal
    // distances keep the earlier range.
    if (!best || distance < best_distance) {
      best = candidate;
      best_distance = distance;
    }
  }
  return best.value_or(wanted);
}

CameraAccess access() { return access(*libv4l2_calls(), DeviceFolders{}); }

CameraAccess access(V4l2Calls& calls, const DeviceFolders& folders) {
  bool refused = false;
  for (const std::filesystem::path& node : video_nodes(folders)) {
    const auto fd = calls.open(node.string());
    if (fd) {
      // Capture nodes only: a codec's or a camera's metadata node opens as well.
      const bool camera = query_node(calls, *fd).has_value();
      calls.close(*fd);
      // One usable camera settles it, whatever other nodes refused.
      if (camera) return CameraAccess::granted;
      continue;
    }
    // Other errors, such as a busy device, don't count as a refusal.
    if (fd.error() == EACCES || fd.error() == EPERM) refused = true;
  }
  return refused ? CameraAccess::denied : CameraAccess::absent;
}

bool request_access(std::chrono::milliseconds) { return access() == CameraAccess::granted; }

}  // namespace corvelin::record::camera
