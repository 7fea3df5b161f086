#pragma once
// Whether a destination folder can hold a take: a rough upper estimate of what the take writes per second, the
// check of the folder (there, writable, enough free space), and the sentences the recording room shows as
// warnings.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/files/disk.h"
#include "record/package/package_writer.h"
#include "record/session/choice.h"
#include "record/take/take_settings.h"

namespace corvelin::record::session {

enum class PreflightIssue {
  destinationUnavailable,
  destinationNotWritable,
  capacityUnavailable,
  insufficientCapacity,
  lowCapacity,
};

struct Preflight {
  std::filesystem::path folder;
  std::uint64_t available = 0;  // 0 when the check stopped before asking the volume
  std::uint64_t minimum = 0;    // ten minutes of recording, at least 2 GB
  std::uint64_t one_hour = 0;
  std::uint64_t bytes_per_second = 0;
  std::optional<PreflightIssue> issue;  // none: the destination is fine

  // Only a low capacity or no issue lets a take start.
  bool allows_take() const;
  friend bool operator==(const Preflight&, const Preflight&) = default;
};

// The sentence of an issue; "Recording destination is ready." for none.
std::string_view preflight_sentence(std::optional<PreflightIssue> issue);

std::uint64_t estimated_bytes_per_second(const RecordingPlan& plan);

// Creates the folder and its missing parents when `create` is set. Leaves nothing behind but, when its removal
// fails, the probe file.
Preflight evaluate(const std::filesystem::path& folder, bool create, const RecordingPlan& plan,
                   const disk::AvailableBytes& probe);

// The room's check before a take, planned from the facts.
Preflight preflight_for(const PlanFacts& facts, const TakeDestination& destination, const disk::AvailableBytes& probe);

// A new project in `folder`, which may be created exactly when it is the library folder.
TakeDestination new_project(const std::filesystem::path& folder, const std::filesystem::path& library_folder);

// "2.5 GB" from a billion bytes on, else "999 MB".
std::string bytes_text(std::uint64_t bytes);

// The warning of a running take whose disk fills up; `floor` is where the take stops by itself.
std::string disk_filling_sentence(std::uint64_t available, std::uint64_t bytes_per_second, std::uint64_t floor);

std::optional<std::string> software_encoder_sentence(std::uint32_t width, std::uint32_t height, bool hardware);

}  // namespace corvelin::record::session
