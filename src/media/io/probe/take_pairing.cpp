#include "media/io/probe/take_pairing.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "core/files/project_folder.h"
#include "core/files/read_whole_file.h"
#include "core/ids/ids.h"
#include "core/json/obj.h"
#include "core/json/parse.h"
#include "core/numeric/saturating.h"
#include "core/text/ascii_text.h"
#include "core/text/path_parts.h"
#include "core/text/unicode_text.h"
#include "core/time/date.h"
#include "media/io/probe/probe.h"

namespace corvelin::av {

Result<TakeSidecarFile, DecodeError> TakeSidecarFile::from_json(const Json& json) {
  auto object = Obj::of(json);
  if (!object) return unexpected(std::move(object).error());
  auto role = object->req<std::string>("role");
  if (!role) return unexpected(std::move(role).error());
  auto file = object->opt<std::string>("file");
  if (!file) return unexpected(std::move(file).error());
  auto start = object->req<double>("startHostTime");
  if (!start) return unexpected(std::move(start).error());
  return TakeSidecarFile{std::move(*role), std::move(*file), *start};
}

namespace take_pairing {
namespace {

constexpr std::string_view kRoles[] = {"camera", "screen"};
constexpr double kLargestOffset = 30.0;
// Sidecars are a few lines; anything longer is not one.
constexpr std::size_t kLargestSidecar = 1 << 20;

// Seconds on the 48 kHz grid, as flicks.
Time time_of(double seconds) { return Time{saturating_mul(round_half_away<std::int64_t>(seconds * 48'000), 14'700)}; }

std::string joined(std::string_view folder, std::string_view name) {
  return folder.empty() ? std::string(name) : fmt::format("{}/{}", folder, name);
}

std::string sidecar_name(const TakeName& name) { return name.take + ".take.json"; }

}  // namespace

std::optional<TakeName> take_name_for_path(std::string_view path) {
  const std::string stem = file_stem(path);
  for (const std::string_view role : kRoles) {
    const std::string suffix = fmt::format("-{}", role);
    if (stem.size() > suffix.size() &&
        ascii_lowered(std::string_view(stem).substr(stem.size() - suffix.size())) == suffix)
      return TakeName{media_scanner::deleting_last_path_component(path), stem.substr(0, stem.size() - suffix.size()),
                      std::string(role)};
  }
  return std::nullopt;
}

std::optional<TakeSidecar> load_sidecar(const std::filesystem::path& path) {
  const auto bytes = read_file_up_to(path, kLargestSidecar + 1);
  if (!bytes || bytes->size() > kLargestSidecar) return std::nullopt;
  return parse_sidecar(*bytes);
}

std::optional<TakeSidecar> parse_sidecar(std::string_view bytes) {
  const auto json = parse_bytes(bytes);
  if (!json) return std::nullopt;
  const auto object = Obj::of(*json);
  if (!object) return std::nullopt;
  const auto version = object->req<std::int64_t>("version");
  const Json* files = object->raw("files");
  if (!version || files == nullptr || !files->is_array()) return std::nullopt;
  TakeSidecar sidecar{*version, {}};
  for (const Json& entry : *files->as_array()) {
    auto file = TakeSidecarFile::from_json(entry);
    if (!file) return std::nullopt;
    sidecar.files.push_back(std::move(*file));
  }
  return sidecar;
}

double clamp(std::optional<Time> duration, std::string_view path, std::string_view label,
             std::vector<std::string>& notes, double offset, double largest) {
  const bool inside = !duration || offset < duration->seconds();
  if (std::isfinite(offset) && offset >= 0 && offset <= largest && inside) return offset;
  notes.push_back(
      fmt::format("Take {}: {} would start {:.2f} s into the take, which can't be right, so it starts "
                  "with the take.",
                  label, last_path_component(path), offset));
  return 0;
}

TakeOffsets sidecar_offsets(const TakeSidecar& sidecar, const TakeName& name, const std::vector<MediaItem>& items,
                            const std::vector<std::size_t>& take, std::string_view label,
                            std::vector<std::string>& notes) {
  std::map<std::size_t, double> starts;
  for (const std::size_t index : take) {
    const std::string file_name = to_lower(last_path_component(items[index].path));
    const TakeSidecarFile* found = nullptr;
    for (const TakeSidecarFile& entry : sidecar.files) {
      const std::string entry_name = entry.file ? *entry.file : fmt::format("{}-{}.mov", name.take, entry.role);
      if (to_lower(entry_name) == file_name) {
        found = &entry;
        break;
      }
    }
    if (found == nullptr) {
      if (const auto own = take_name_for_path(items[index].path)) {
        for (const TakeSidecarFile& entry : sidecar.files) {
          if (to_lower(entry.role) == own->role) {
            found = &entry;
            break;
          }
        }
      }
    }
    if (found != nullptr && std::isfinite(found->startHostTime)) starts[index] = found->startHostTime;
  }
  if (starts.empty()) {
    notes.push_back(
        fmt::format("Take {}: {} doesn't list these files, so they start together.", label, sidecar_name(name)));
    return {};
  }
  double first = starts.begin()->second;
  for (const auto& [index, start] : starts) first = std::min(first, start);
  TakeOffsets offsets;
  for (const auto& [index, start] : starts)
    offsets[index] = clamp(items[index].duration, items[index].path, label, notes, start - first, kLargestOffset);
  return offsets;
}

TakeOffsets creation_date_offsets(const std::vector<MediaItem>& items, std::span<const MediaProbe> probed,
                                  const std::vector<std::size_t>& take, const project_folder::ProjectFolder& folder,
                                  std::string_view label, std::vector<std::string>& notes) {
  std::map<std::size_t, Date> dates;
  for (const std::size_t index : take) {
    std::optional<Date> date = index < probed.size() ? probed[index].created : std::nullopt;
    if (!date) date = platform::creation_date(folder.url(items[index]));
    if (!date) {
      notes.push_back(fmt::format("Take {}: no creation dates, so its files start together.", label));
      return {};
    }
    dates[index] = *date;
  }
  double first = dates.begin()->second.seconds;
  bool whole_seconds = true;
  for (const auto& [index, date] : dates) {
    first = std::min(first, date.seconds);
    const double unix_seconds = date.seconds + Date::unix_offset;
    whole_seconds = whole_seconds && std::isfinite(unix_seconds) && std::floor(unix_seconds) == unix_seconds;
  }
  TakeOffsets offsets;
  for (const auto& [index, date] : dates) {
    double offset = date.seconds - first;
    // Whole-second dates can't tell a second's difference from none.
    if (whole_seconds && offset <= 1.0) offset = 0;
    offsets[index] = clamp(items[index].duration, items[index].path, label, notes, offset, kLargestOffset);
  }
  return offsets;
}

std::vector<std::string> pair(std::vector<MediaItem>& items, std::span<const MediaProbe> probed,
                              const project_folder::ProjectFolder& folder) {
  struct Group {
    std::vector<std::size_t> indices;
    TakeName name;  // of the last file added
  };
  std::map<std::string, Group> groups;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].kind != MediaKind::video) continue;
    auto name = take_name_for_path(items[i].path);
    if (!name) continue;
    Group& group = groups[to_lower(fmt::format("{}/{}", name->folder, name->take))];
    group.indices.push_back(i);
    group.name = std::move(*name);
  }

  std::vector<std::string> notes;
  for (const auto& [key, group] : groups) {
    if (group.indices.size() == 1) {
      items[group.indices[0]].takeID.reset();
      items[group.indices[0]].takeOffset.reset();
      continue;
    }
    std::optional<std::string> take_id;
    for (const std::size_t index : group.indices) {
      if (items[index].takeID) {
        take_id = items[index].takeID;
        break;
      }
    }
    if (!take_id) take_id = ids::make("take");
    const std::string label = joined(group.name.folder, group.name.take);
    const auto sidecar = load_sidecar(folder.url_for_path(joined(group.name.folder, sidecar_name(group.name))));
    const TakeOffsets offsets = sidecar ? sidecar_offsets(*sidecar, group.name, items, group.indices, label, notes)
                                        : creation_date_offsets(items, probed, group.indices, folder, label, notes);
    for (const std::size_t index : group.indices) {
      items[index].takeID = take_id;
      const auto offset = offsets.find(index);
      items[index].takeOffset = time_of(offset == offsets.end() ? 0 : offset->second);
    }
  }
  return notes;
}

}  // namespace take_pairing
}  // namespace corvelin::av
