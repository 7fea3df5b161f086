/*
 * Judges whether a folder can take a recording, and words the result. `preflight_for` plans from
 * the facts, picks the folder and hands both to `evaluate`, which turns the estimated rate into
 * two thresholds, then checks the folder, a probe file and the free space in that order, stopping
 * at the first that fails. The thresholds are filled in before the folder is touched, so an early
 * verdict still carries them. Sums that could pass 64 bits are held at the maximum, so an enormous
 * estimate can't wrap into a small one.
 */
#include "record/session/preflight.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <system_error>

#include <fmt/format.h>

#include "format/package/package_layout.h"
#include "record/session/plan.h"

namespace corvelin::record::session {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

std::uint64_t saturating_multiply(std::uint64_t a, std::uint64_t b) {
  // Dividing finds the overflow without causing it; the test for zero keeps the division defined.
  if (a != 0 && b > kMax / a) return kMax;
  return a * b;
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) { return b > kMax - a ? kMax : a + b; }

// A non-negative double as a whole number, halves away from zero, held at the 64-bit range.
std::uint64_t rounded(double value) {
  // Written as a negation so that NaN gives 0 as well.
  if (!(value > 0)) return 0;
  const double whole = std::round(value);
  // As a double the literal becomes 2^64, and casting that or more to 64 bits would be undefined.
  if (whole >= 18446744073709551615.0) return kMax;
  return static_cast<std::uint64_t>(whole);
}

double bits_per_pixel(format::RecordingCodec codec) {
  switch (codec) {
    case format::RecordingCodec::hevc: return 0.1;
    case format::RecordingCodec::h264: return 0.1;
    case format::RecordingCodec::prores422proxy: return 0.72;
    case format::RecordingCodec::prores422: return 2.37;
    case format::RecordingCodec::prores422hq: return 3.54;
  }
  return 0.1;
}

// Writes and removes the probe file; false when it cannot be made. A leftover from an earlier run that died
// between the two steps is removed first, so the exclusive create below does not fail on it. The exclusive
// create never follows a link at the probe's name.
bool probe_writable(const std::filesystem::path& folder) {
  // The process id keeps two running instances from removing each other's probe.
  const std::filesystem::path probe = folder / fmt::format(".corvelin-preflight.tmp-{}", ::getpid());
  ::unlink(probe.c_str());
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  // Returns before the second unlink, so a file that someone else holds under this name is left
  // alone.
  if (fd < 0) return false;
  ::unlink(probe.c_str());
  ::close(fd);
  return true;
}

}  // namespace

bool Preflight::allows_take() const { return !issue || *issue == PreflightIssue::lowCapacity; }

std::string_view preflight_sentence(std::optional<PreflightIssue> issue) {
  if (!issue) return "Recording destination is ready.";
  switch (*issue) {
    case PreflightIssue::destinationUnavailable:
      return "Recording destination is unavailable. Reconnect the drive or choose another folder.";
    case PreflightIssue::destinationNotWritable: return "Recording destination is not writable.";
    case PreflightIssue::capacityUnavailable: return "Recording destination capacity could not be checked.";
    case PreflightIssue::insufficientCapacity: return "Recording destination does not have enough available capacity.";
    case PreflightIssue::lowCapacity: return "Recording destination has less than one estimated hour available.";
  }
  return "Recording destination is ready.";
}

std::uint64_t estimated_bytes_per_second(const RecordingPlan& plan) {
  // One rather than zero; the minimum then rests on its 2 GB floor.
  if (plan.sources.empty()) return 1;
  double frames_per_second = 1.0;
  if (plan.frame_rate.denominator != 0) {
    frames_per_second = std::max(
        1.0, static_cast<double>(plan.frame_rate.numerator) / static_cast<double>(plan.frame_rate.denominator));
  }
  const double bpp = bits_per_pixel(plan.codec);
  std::uint64_t bits = 0;
  for (const format::RecordingSource& source : plan.sources) {
    // A source's own resolution wins over the plan's, and sides of zero or less count as 1.
    const format::RecordingResolution resolution = source.resolution.value_or(plan.resolution);
    const double width = static_cast<double>(std::max<std::int64_t>(resolution.width, 1));
    const double height = static_cast<double>(std::max<std::int64_t>(resolution.height, 1));
    // At 1080p, 30 fps and 0.1 bits per pixel this is 6,220,800 bits. Two such sources with sound
    // make 12,825,600 bits, or 1,603,200 bytes a second.
    const std::uint64_t picture =
        std::max<std::uint64_t>(rounded(frames_per_second * (width * height) * bpp), 2'000'000);
    bits = saturating_add(bits, saturating_add(picture, 192'000));
  }
  // Rounds up without adding 7 first, which would wrap when `bits` is held at the maximum.
  const std::uint64_t bytes = bits / 8 + (bits % 8 != 0 ? 1 : 0);
  return std::max<std::uint64_t>(bytes, 1);
}

Preflight evaluate(const std::filesystem::path& folder, bool create, const RecordingPlan& plan,
                   const disk::AvailableBytes& probe) {
  Preflight verdict;
  verdict.folder = folder;
  verdict.bytes_per_second = estimated_bytes_per_second(plan);
  // The 2 GB floor decides up to 3,333,333 bytes a second. At 1,603,200, ten minutes are only
  // 961,920,000 bytes, so the floor applies.
  verdict.minimum = std::max<std::uint64_t>(saturating_multiply(600, verdict.bytes_per_second), 2'000'000'000);
  verdict.one_hour = saturating_multiply(3600, verdict.bytes_per_second);

  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) {
    // std::filesystem creates with 0777 before the process's mask.
    bool made = false;
    if (create && !folder.empty()) {
      std::filesystem::create_directories(folder, error);
      // Checked again because creating can end without an error and still leave no folder.
      made = !error && std::filesystem::is_directory(folder, error);
    }
    if (!made) {
      verdict.issue = PreflightIssue::destinationUnavailable;
      return verdict;
    }
  }
  if (!probe_writable(folder)) {
    verdict.issue = PreflightIssue::destinationNotWritable;
    return verdict;
  }
  // An empty probe function counts as no answer, and an unknown capacity stops the take.
  const std::optional<std::uint64_t> available = probe ? probe(folder) : std::nullopt;
  if (!available) {
    verdict.issue = PreflightIssue::capacityUnavailable;
    return verdict;
  }
  verdict.available = *available;
  // Strict comparisons: exactly the minimum is already enough to start with a warning, and exactly
  // one hour gives no issue.
  if (*available < verdict.minimum) {
    verdict.issue = PreflightIssue::insufficientCapacity;
  } else if (*available < verdict.one_hour) {
    verdict.issue = PreflightIssue::lowCapacity;
  }
  return verdict;
}

Preflight preflight_for(const PlanFacts& facts, const TakeDestination& destination, const disk::AvailableBytes& probe) {
  // The title is only a filler: the estimate reads the sources, resolution, frame rate and codec.
  const RecordingPlan made = plan(facts, "Untitled Recording", "");
  if (const auto* package = std::get_if<take_destination::Package>(&destination)) {
    std::filesystem::path folder = package->path.parent_path();
    if (folder.empty()) folder = package->path;
    return evaluate(folder, false, made, probe);
  }
  const auto& project = std::get<take_destination::NewProject>(destination);
  return evaluate(project.folder, project.create, made, probe);
}

TakeDestination new_project(const std::filesystem::path& folder, const std::filesystem::path& library_folder) {
  const std::filesystem::path a = format::standardized(folder);
  const std::filesystem::path b = format::standardized(library_folder);
  // Compares whole components and both lengths, so a subfolder of the library doesn't match. The
  // project keeps the folder as it was given.
  const bool same = std::equal(a.begin(), a.end(), b.begin(), b.end());
  return take_destination::NewProject{folder, same};
}

std::string bytes_text(std::uint64_t bytes) {
  if (bytes >= 1'000'000'000) return fmt::format("{:.1f} GB", static_cast<double>(bytes) / 1e9);
  return fmt::format("{:.0f} MB", static_cast<double>(bytes) / 1e6);
}

std::string disk_filling_sentence(std::uint64_t available, std::uint64_t bytes_per_second, std::uint64_t floor) {
  // Held at 0 because the unsigned difference would wrap once the free space is below the floor.
  const std::uint64_t left = available > floor ? available - floor : 0;
  // Both divisions round down: 59,999,999 bytes at 1,000,000 a second are 59 seconds, hence 0
  // minutes.
  const std::uint64_t minutes = left / std::max<std::uint64_t>(bytes_per_second, 1) / 60;
  const std::string time = minutes == 0   ? std::string("less than a minute")
                           : minutes == 1 ? std::string("about a minute")
                                          : fmt::format("about {} minutes", minutes);
  return fmt::format(
      "The disk is filling up: {} free, {} of recording. The take stops by itself before the disk is full, and "
      "keeps what it has.",
      bytes_text(available), time);
}

std::optional<std::string> software_encoder_sentence(std::uint32_t width, std::uint32_t height, bool hardware) {
  if (hardware) return std::nullopt;
  return fmt::format(
      "This screen is too large for hardware encoding at full size: recording at {} × {} goes to the software "
      "encoder, which may drop frames. Choose a smaller display or window.",
      width, height);
}

}  // namespace corvelin::record::session
