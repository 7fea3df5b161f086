#pragma once
// The errors of the operations on the earlier product's packages: the import's own refusals, and the
// package, edit, path, media and file-system failures they pass on, each shown as one sentence.

#include <cstdint>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "core/editing/edit_error.h"
#include "core/files/io_error.h"
#include "format/package/package_layout.h"
#include "format/sv/sv_package_read_error.h"
#include "format/sv/sv_twin.h"

namespace corvelin::format {

// The importer's version, written into every import record. Importers before version 4 baked the
// earlier product's look into the clips' keyframes.
inline constexpr std::int64_t kSVImporterVersion = 6;

struct SVImportError {
  // The twin was edited since its import; importing again would lose those edits.
  struct EditsSinceImport {
    std::vector<SVTwinForeignEdit> edits;
    bool baked_look = false;  // the twin came from an importer that baked the look into keyframes
    friend bool operator==(const EditsSinceImport&, const EditsSinceImport&) = default;
  };
  // A file the manifest names is not in the package; carries the path as the manifest gives it.
  struct MissingFile {
    std::string path;
    friend bool operator==(const MissingFile&, const MissingFile&) = default;
  };
  struct Backdrop {
    std::string message;
    friend bool operator==(const Backdrop&, const Backdrop&) = default;
  };

  std::variant<EditsSinceImport, MissingFile, Backdrop> value;

  std::string error_description() const;
  friend bool operator==(const SVImportError&, const SVImportError&) = default;
};

struct SVError {
  struct Media {
    std::string message;
    friend bool operator==(const Media&, const Media&) = default;
  };
  struct Io {
    std::string message;
    friend bool operator==(const Io&, const Io&) = default;
  };

  std::variant<SVImportError, SVPackageReadError, EditError, PrompterProjectLayoutPathError, Media, Io> value;

  // A file-system error, shown as the system words it.
  static SVError from(const IoError& error) { return SVError{Io{error.message}}; }
  static SVError from(std::error_code error) { return SVError{Io{error.message()}}; }

  std::string error_description() const;
  friend bool operator==(const SVError&, const SVError&) = default;
};

}  // namespace corvelin::format

template <>
struct fmt::formatter<corvelin::format::SVImportError> : fmt::formatter<std::string_view> {
  auto format(const corvelin::format::SVImportError& e, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(e.error_description(), ctx);
  }
};

template <>
struct fmt::formatter<corvelin::format::SVError> : fmt::formatter<std::string_view> {
  auto format(const corvelin::format::SVError& e, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(e.error_description(), ctx);
  }
};
