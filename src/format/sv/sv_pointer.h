#pragma once
// The earlier product's pointer logs carried into a twin: each whole-display screen recording's media
// item gets a pointer source from its sitting's first cursor sidecar, and the editor's pointer size,
// hide-when-idle setting and click ripples come along when some source was found. Nothing here
// changes a project; only the sittings' manifests are read and sidecar files looked for.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "core/files/project_folder.h"
#include "core/look/pointer.h"
#include "format/recording/recording_manifest.h"
#include "format/sv/sv_importer_media.h"

namespace corvelin {
struct EditBatch;
struct EditCommand;
}  // namespace corvelin

namespace corvelin::format {

struct EditStyle;
struct SVPackage;

// One recording sitting of a package, read afresh for its pointer logs.
struct SVPointerRecording {
  RecordingManifest manifest;  // the sitting's own: segment indexes are the sitting's, not the merged ones
  std::filesystem::path folder;

  // None when the package lists no folder for the recording, the folder is refused, or its
  // "manifest.json" is missing, too long, or does not decode.
  static std::optional<SVPointerRecording> create(const SVPackage& package, std::int64_t recording);

  // The pointer source of the sitting's segment `segment` (its own index): none unless the sitting's
  // screen source captured a whole display, a cursor sidecar is on disk and the manifest lists the segment.
  std::optional<PointerSource> pointer(std::int64_t segment, const project_folder::ProjectFolder& folder) const;

  // The first sidecar of the kind, resolved inside the sitting's folder, when its file exists.
  std::optional<std::filesystem::path> sidecar(RecordingSidecarKind kind) const;

  friend bool operator==(const SVPointerRecording&, const SVPointerRecording&) = default;
};

namespace sv_pointer {

// One "updateMedia" per screen media item that gets a pointer source, in merged segment order. Each
// sitting's manifest is read at most once per call.
std::vector<EditCommand> sources(const SVPackage& package, const SVImporterMedia& media,
                                 const project_folder::ProjectFolder& folder);

// "setPointerStyle" and then "setClickRipples", each only when the style leaves the defaults.
std::vector<EditCommand> style_commands(const EditStyle& style);

// "Scrivala pointer": the sources, then the editor's (sanitized) pointer style; none when no source
// was found, and then the style is not carried over either.
std::optional<EditBatch> batch(const SVPackage& package, const SVImporterMedia& media,
                               const project_folder::ProjectFolder& folder);

}  // namespace sv_pointer
}  // namespace corvelin::format
