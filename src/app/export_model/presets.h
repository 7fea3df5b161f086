#pragma once
// Named, saved export options: the six built-in presets, the person's own kept in "export-presets.json" in
// the application-support folder, and those the project's brand kit carries. The store reads its file afresh
// for every operation and writes it whole; it has no lock and is used from the UI thread.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/export_model/export_options.h"
#include "core/time/date.h"
#include "format/values/uuid.h"

namespace corvelin {
struct Project;
}

namespace corvelin::app::exporting {

struct ExportPreset {
  ExportOptions options;
  std::string id;         // "builtin.{key}", "kit.{the kit's own id}", or a random UUID for the person's own
  std::string name;       // at most 48 characters for the person's own
  double created_at = 0;  // seconds since 2001-01-01 UTC; built-ins carry -infinity and are never written

  // Every key ("options", "id", "name", "createdAt") is required.
  static Result<ExportPreset, DecodeError> from_json(const Json& j);
  Json to_json() const;

  friend bool operator==(const ExportPreset&, const ExportPreset&) = default;
};

// The six built-ins, in menu order: YouTube 4K, YouTube 1080p, Short 9:16, Course 1080p, Review 720p,
// ProRes master.
std::vector<ExportPreset> built_ins();

// Whether two names count as the same: equal once lower-cased and with the accented Latin letters folded to
// their base letter ("Café Mix" and "CAFE mix" collide; "Cafe" and "Caffe" do not).
bool names_collide(std::string_view a, std::string_view b);

// The presets of the kit the project follows, from "settings.json" in the kit version's folder (its path
// taken from `project_folder` unless absolute), with "kit." put before each id. Elements that do not decode
// and built-in ids are skipped; no kit, no file or settings that do not read give none.
std::vector<ExportPreset> kit_presets(const Project& project, const std::filesystem::path& project_folder);

// The person's presets in the bytes of "export-presets.json", built-in ids dropped, oldest first; or why the
// bytes hold none (text that is not JSON, "expected an array", the first element that does not decode).
Result<std::vector<ExportPreset>, std::string> read_presets_file(std::string_view bytes);

struct PresetError {
  struct NoName {
    friend bool operator==(const NoName&, const NoName&) = default;
  };
  struct Taken {
    std::string name;  // as checked
    friend bool operator==(const Taken&, const Taken&) = default;
  };
  struct NotSaved {
    friend bool operator==(const NotSaved&, const NotSaved&) = default;
  };
  std::variant<NoName, Taken, NotSaved> value;

  // The sentence the sheet shows under the name field.
  std::string text() const;

  friend bool operator==(const PresetError&, const PresetError&) = default;
};

class PresetStore {
 public:
  static constexpr std::string_view kFileName = "export-presets.json";
  // What a file that did not load is moved to before it is written over.
  static constexpr std::string_view kDamagedFileName = "export-presets.json.damaged";
  // A presets file is a few kilobytes; a larger one than this is not read.
  static constexpr std::size_t kMaxFileBytes = 16 * 1024 * 1024;
  static constexpr std::size_t kMaxNameCharacters = 48;

  explicit PresetStore(std::filesystem::path folder, DateClock clock = Date::clock(),
                       format::UuidMaker ids = format::Uuid::new_v4);

  const std::filesystem::path& folder() const { return folder_; }
  std::filesystem::path file() const { return folder_ / kFileName; }

  // The person's presets, oldest first (a stable sort, in total order); a file that is missing or does not
  // read as a whole gives none. Never fails.
  std::vector<ExportPreset> load() const;
  // The presets in the order given, as the file's pretty JSON and a line feed, written atomically into the
  // folder (made with its parents when missing). A file there that did not load is first moved aside to
  // kDamagedFileName, replacing an older one, with one line on standard error saying why, so a damaged file is
  // never lost to the first save after it. Any failure is NotSaved and leaves the file as it was.
  Result<void, PresetError> write(const std::vector<ExportPreset>& presets) const;

  // The name trimmed, cut to its first 48 characters and trimmed again; NoName when nothing is left, Taken
  // when it collides with a built-in or with one of the person's presets other than `except_id` (kit presets
  // take no part).
  Result<std::string, PresetError> checked_name(std::string_view name,
                                                const std::optional<std::string>& except_id = std::nullopt) const;
  // A new preset of the checked name and the options, with a new id and the time now, appended to the file.
  Result<ExportPreset, PresetError> save(std::string_view name, const ExportOptions& options) const;
  // Renames the first preset with the id (its own name in other letter case is allowed); an id that is not
  // in the file changes nothing and succeeds.
  Result<void, PresetError> rename(std::string_view id, std::string_view new_name) const;
  // Removes every preset with the id; when none has it the file is not touched and the result is success.
  Result<void, PresetError> remove(std::string_view id) const;

 private:
  // Why the file at file() does not load; none when it loads or nothing is there.
  std::optional<std::string> damage() const;

  std::filesystem::path folder_;
  DateClock clock_;
  format::UuidMaker ids_;
};

}  // namespace corvelin::app::exporting

namespace corvelin {

template <>
struct JsonCodec<app::exporting::ExportPreset> {
  static Result<app::exporting::ExportPreset, DecodeError> read(const Json& j) {
    return app::exporting::ExportPreset::from_json(j);
  }
  static Json write(const app::exporting::ExportPreset& p) { return p.to_json(); }
};

}  // namespace corvelin
