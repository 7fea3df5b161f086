#pragma once
// What an imported file is and what it is for, from its path alone: the media kind from the extension, the
// role from a name suffix, a folder or the words of the name, whether a folder walk enters a folder, and
// whether a file found on disk is a missing item's file under another name. Beside them, the records that a
// media scan reports. Nothing here touches the disk.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/files/fingerprint.h"
#include "core/model/media_item.h"
#include "core/text/path_parts.h"
#include "core/time/date.h"
#include "core/time/time.h"

namespace corvelin::media_scanner {

// A role and whether the path settled it. An uncertain role is only the default for the extension's class, which
// callers may overrule with what a probe tells.
struct RoleGuess {
  MediaRole role = MediaRole::other;
  bool certain = false;

  friend bool operator==(const RoleGuess&, const RoleGuess&) = default;
};

// The kind that the extension names (compared lower-cased: mov, mp4, m4v; m4a, mp3, wav, aif, aiff, caf; png, jpg,
// jpeg, gif, heic, webp), or none.
std::optional<MediaKind> media_kind_for_path(std::string_view path);

// The first rule that applies, on the lower-cased path: a "-camera", "-screen" or "-audio" stem suffix (video and
// audio only); then the innermost folder named for a role; then the words of the name by the extension's class.
RoleGuess role_guess_for_path(std::string_view path);
RoleGuess role_for_path(std::string_view path);

// The guess, or for an uncertain guess of a probed sound, sfx below 10 seconds and music otherwise. The certain flag
// stays as the guess gave it.
RoleGuess role_for_path_kind(std::string_view path, MediaKind probed_kind, std::optional<Time> probed_duration);

// Whether a folder walk must stay out of the folder with this name: hidden folders, "exports", "node_modules" and
// ".wfp.dir" bundles, in any letter case.
bool is_skipped_folder(std::string_view name);

// Why a file with the camera role counts as a camera file, for the camera takes a scan lists.
std::string camera_reason_for_path(std::string_view path);

// Whether the found file has the same size and content as the item's fingerprint says; the modification date does
// not count. False when either fingerprint is missing or the item's cannot be read.
bool rename_matches(const MediaItem& item, const std::optional<fingerprint::Fingerprint>& found);

// The missing item with the file facts of the item probed from the found file (path, kind, duration, frame rate,
// size, the video, audio, alpha and frame-rate flags, undecodable codec, fingerprint); its id and everything the
// person set stay, so clips that refer to it keep working.
MediaItem relinked(const MediaItem& missing, const MediaItem& found);

// A file a scan lists as a camera take or as another camera's angle, with the sentence that says why.
struct CameraTakeNote {
  std::string id;    // the media item's id
  std::string path;  // its stored path text
  std::string reason;

  friend bool operator==(const CameraTakeNote&, const CameraTakeNote&) = default;
};

// One examined file of a scan.
struct ProbedFile {
  MediaItem item;                                       // as it will be stored
  std::optional<MediaItem> previous;                    // the project's item this file already was
  std::optional<fingerprint::Fingerprint> fingerprint;  // none when the file was skipped
  bool from_camera = false;                             // a timecode track, or a known camera's make and model
  std::optional<Date> created;                          // the creation date the probe read, for take pairing

  friend bool operator==(const ProbedFile&, const ProbedFile&) = default;
};

// A missing item found again under another stored path.
struct RenamedMedia {
  std::string media_id;
  std::string from;  // the old stored path
  std::string to;    // the new stored path

  friend bool operator==(const RenamedMedia&, const RenamedMedia&) = default;
};

// A file the scan could not examine.
struct SkippedMedia {
  std::string path;  // stored path
  std::string reason;

  friend bool operator==(const SkippedMedia&, const SkippedMedia&) = default;
};

struct ScanReport {
  std::vector<MediaItem> media;    // every file found or kept, as it should now stand in the project
  std::vector<MediaItem> missing;  // items whose files were found neither where they were nor renamed
  std::vector<RenamedMedia> relinked;
  std::vector<SkippedMedia> skipped;
  std::vector<std::string> notes;  // from take pairing
  std::vector<CameraTakeNote> camera_takes;
  std::vector<CameraTakeNote> angles;
  std::int64_t live_photos = 0;  // Live Photos paired in this scan

  friend bool operator==(const ScanReport&, const ScanReport&) = default;
};

}  // namespace corvelin::media_scanner
