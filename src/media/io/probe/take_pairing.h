#pragma once
// The "-camera" and "-screen" movies of one recorded take, found among a scan's media, given one take id and
// lined up: from the take's sidecar ("{take}.take.json") when one lies beside them, else from the movies'
// creation dates. Offsets that can't be right become 0 with a note for the scan's report.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json_codec.h"
#include "core/model/media_item.h"
#include "media/io/facts/media_probe.h"

namespace corvelin {
namespace project_folder {
class ProjectFolder;
}

namespace av {

// A file's take: its folder text, the name without the role suffix and the role word, letter case kept.
struct TakeName {
  std::string folder;
  std::string take;
  std::string role;  // "camera" or "screen"

  friend bool operator==(const TakeName&, const TakeName&) = default;
};

struct TakeSidecarFile {
  std::string role;
  std::optional<std::string> file;  // the file's name; "{take}-{role}.mov" when absent
  double startHostTime = 0;         // seconds on a clock the take's files share

  // "role" and "startHostTime" required, "file" optional; other keys are not read.
  static Result<TakeSidecarFile, DecodeError> from_json(const Json& json);

  friend bool operator==(const TakeSidecarFile&, const TakeSidecarFile&) = default;
};

struct TakeSidecar {
  std::int64_t version = 0;  // any integer; not used
  std::vector<TakeSidecarFile> files;
};

// Seconds from the take's start, by item index.
using TakeOffsets = std::map<std::size_t, double>;

namespace take_pairing {

// Pairs the video items of each take (changing them in place) and gives the notes in the order they were
// made. `probed` holds the scan's probes by item position; a probe's creation date is used before the file's.
std::vector<std::string> pair(std::vector<MediaItem>& items, std::span<const MediaProbe> probed,
                              const project_folder::ProjectFolder& folder);

std::optional<TakeName> take_name_for_path(std::string_view path);

// None when the file can't be read or is not a sidecar.
std::optional<TakeSidecar> load_sidecar(const std::filesystem::path& path);
// The same over a sidecar's bytes.
std::optional<TakeSidecar> parse_sidecar(std::string_view bytes);

TakeOffsets sidecar_offsets(const TakeSidecar& sidecar, const TakeName& name, const std::vector<MediaItem>& items,
                            const std::vector<std::size_t>& take, std::string_view label,
                            std::vector<std::string>& notes);

TakeOffsets creation_date_offsets(const std::vector<MediaItem>& items, std::span<const MediaProbe> probed,
                                  const std::vector<std::size_t>& take, const project_folder::ProjectFolder& folder,
                                  std::string_view label, std::vector<std::string>& notes);

// The offset when it is finite, not negative, at most `largest` and (when the duration is known) inside the
// file; else 0 with a note.
double clamp(std::optional<Time> duration, std::string_view path, std::string_view label,
             std::vector<std::string>& notes, double offset, double largest);

}  // namespace take_pairing
}  // namespace av
}  // namespace corvelin
