/*
 * Builds edit commands that attach recorded cursor logs to screen media items. For a whole
 * package, batch first calls sources, which maps each merged segment to its recording and that
 * recording's own segment index, loads the manifest through SVPointerRecording::create and asks
 * pointer for a source. That in turn relies on sidecar to find the log inside the sitting's
 * folder. Failures surface as an empty optional, so one bad sitting or segment is skipped and the
 * rest go on. Style commands are added last, and only if at least one source was found.
 */
#include "format/sv/sv_pointer.h"

#include <map>
#include <string>
#include <system_error>
#include <utility>

#include "core/commands/edit_batch.h"
#include "core/files/read_whole_file.h"
#include "core/json/json_value.h"
#include "format/edit/edit_style.h"
#include "format/package/package_layout.h"
#include "format/recording/editor_timeline.h"
#include "format/sv/sv_package.h"
#include "format/sv/sv_system_batch.h"

namespace corvelin::format {
namespace {

namespace fs = std::filesystem;

// Compared with != in style_commands; 1.5 has an exact binary form, so an untouched setting
// matches it without a tolerance.
constexpr double kDefaultPointerScale = 1.5;
// The bytes E3, 46 and 11 in hex, each divided by 255. The comparison in style_commands is exact,
// so a blue of 18 instead of 17 already counts as another colour.
constexpr EditColorHex::Components kDefaultRippleColour{227.0 / 255.0, 70.0 / 255.0, 17.0 / 255.0};

// The first match wins. The result points into the manifest's own list, so it is good only while
// that manifest lives unchanged.
const RecordingSource* screen_source(const RecordingManifest& manifest) {
  for (const RecordingSource& source : manifest.sources) {
    if (source.kind == RecordingSourceKind::screenSystemAudio) return &source;
  }
  return nullptr;
}

// A window or an area capture shows only part of the display the pointer log describes.
bool captures_whole_display(const RecordingSource& source) {
  // A stated kind decides alone and is compared exactly, so "Display" does not count. The display
  // id is consulted only when no kind was recorded.
  if (source.source_kind) return *source.source_kind == "display";
  return source.display_id.has_value();
}

}  // namespace

std::optional<SVPointerRecording> SVPointerRecording::create(const SVPackage& package, std::int64_t recording) {
  const auto directory = package.recording_folders.find(recording);
  if (directory == package.recording_folders.end()) return std::nullopt;
  fs::path folder = package.package_url;
  // A folder of "." means the package itself is the sitting, so its own path is used without
  // resolving anything.
  if (directory->second != ".") {
    auto resolved = PrompterProjectLayout{standardized(package.package_url)}.resolve_embedded_path(directory->second);
    if (!resolved) return std::nullopt;
    folder = std::move(resolved).value();
  }
  // The same cap as every other manifest read: a huge or endless file is never loaded whole.
  const auto bytes =
      read_file_up_to(PrompterProjectLayout::manifest(standardized(folder)), SVPackage::manifest_size_cap + 1);
  // The read asks for one byte more than the cap, so a file of exactly the cap passes while a
  // longer one shows up as too big instead of looking complete.
  if (!bytes || bytes->size() > SVPackage::manifest_size_cap) return std::nullopt;
  auto manifest = RecordingManifestCodec::decode(*bytes);
  if (!manifest) return std::nullopt;
  return SVPointerRecording{std::move(manifest).value(), std::move(folder)};
}

std::optional<fs::path> SVPointerRecording::sidecar(RecordingSidecarKind kind) const {
  if (!manifest.sidecars) return std::nullopt;
  for (const RecordingSidecar& entry : *manifest.sidecars) {
    if (entry.kind != kind) continue;
    // The first entry of the kind settles the result: an empty path, a refused path or a missing
    // file ends the search, even if a later entry would be usable.
    if (entry.path.empty()) return std::nullopt;
    // A sitting that is not itself a package gets no containment check from the layout, so a path
    // leaving the sitting's folder is refused here: the log is read from inside the sitting only.
    const fs::path sitting = standardized(folder);
    auto resolved = PrompterProjectLayout{sitting}.resolve_embedded_path(entry.path);
    if (!resolved || !PrompterProjectLayout::is_descendant(*resolved, sitting)) return std::nullopt;
    // With an error code the lookup reports failure here instead of throwing, and the caller just
    // gets no sidecar.
    std::error_code error;
    (void)fs::status(*resolved, error);
    if (error) return std::nullopt;
    return std::move(resolved).value();
  }
  return std::nullopt;
}

std::optional<PointerSource> SVPointerRecording::pointer(std::int64_t segment,
                                                         const project_folder::ProjectFolder& folder) const {
  const RecordingSource* screen = screen_source(manifest);
  if (!screen || !captures_whole_display(*screen)) return std::nullopt;
  const auto cursor = sidecar(RecordingSidecarKind::cursor);
  if (!cursor) return std::nullopt;
  const RecordingSegment* recorded = first_segment_with_index(manifest, segment);
  if (!recorded) return std::nullopt;

  // Seconds from the reference source's start to the screen's. Camera at 0.5 and screen at 1.25
  // give 0.75; when the screen is itself the reference, both terms are equal and the result is 0.
  const double offset = EditorTimelineBuilder::start_offset("screen", *recorded) -
                        EditorTimelineBuilder::start_offset(reference_source(manifest.session.shape), *recorded);
  PointerSource source;
  source.cursor = folder.path(*cursor);
  // Artwork is optional: without it the source is still returned, unlike a missing cursor log.
  if (const auto artwork = sidecar(RecordingSidecarKind::cursorArtwork)) source.artwork = folder.path(*artwork);
  source.segment = segment;
  source.offset = Time::from_seconds(offset);
  // A manifest that does not say whether the cursor was captured is taken as having it in the
  // picture.
  source.baked = screen->captures_cursor.value_or(true);
  return source;
}

namespace sv_pointer {

std::vector<EditCommand> sources(const SVPackage& package, const SVImporterMedia& media,
                                 const project_folder::ProjectFolder& folder) {
  std::vector<EditCommand> commands;
  // An entry holding nothing marks a sitting that could not be read, so it is not tried again.
  std::map<std::int64_t, std::optional<SVPointerRecording>> recordings;
  for (const auto& [merged, items] : media.by_segment) {
    const auto screen = items.find("screen");
    if (screen == items.end()) continue;
    // Both maps are keyed by the merged number. If recording 0 has three segments, merged 5 may
    // lead to recording 1 and own index 2; a segment missing from either map is skipped.
    const auto recording_number = package.recording_of_segment.find(merged);
    const auto own_index = package.segment_in_recording.find(merged);
    if (recording_number == package.recording_of_segment.end() || own_index == package.segment_in_recording.end()) {
      continue;
    }
    auto cached = recordings.find(recording_number->second);
    if (cached == recordings.end()) {
      cached =
          recordings.emplace(recording_number->second, SVPointerRecording::create(package, recording_number->second))
              .first;
    }
    if (!cached->second) continue;
    // Takes the sitting's own index, since its manifest knows nothing of merged numbers; passing
    // the merged one could pick a wrong segment or none.
    auto source = cached->second->pointer(own_index->second, folder);
    if (!source) continue;
    JSONObject patch;
    patch.set("pointer", JSONValue::from(*source));
    commands.push_back(EditCommand{UpdateMediaArgs{screen->second.id, JSONValue(std::move(patch))}});
  }
  return commands;
}

// Fields equal to the default stay unset in the commands. The style should already be sanitized,
// as batch does, because values are copied here without a range check.
std::vector<EditCommand> style_commands(const EditStyle& style) {
  std::vector<EditCommand> commands;
  if (style.pointer_scale != kDefaultPointerScale || !style.pointer_hides_when_idle) {
    SetPointerStyleArgs pointer;
    if (style.pointer_scale != kDefaultPointerScale) pointer.scale = style.pointer_scale;
    if (!style.pointer_hides_when_idle) pointer.hidesWhenIdle = false;
    commands.push_back(EditCommand{std::move(pointer)});
  }
  const auto colour = EditColorHex::components(style.click_ripple_color_hex);
  // Set only to switch ripples off; an unset value says nothing about them.
  const std::optional<bool> enabled = style.click_ripples ? std::nullopt : std::optional<bool>(false);
  // One command carries both the colour and the off switch. A default or unparsable colour falls
  // to the next branch, so ripples that are off are still reported, without a colour.
  if (colour && *colour != kDefaultRippleColour) {
    SetClickRipplesArgs ripples;
    ripples.color = RGBA{colour->red, colour->green, colour->blue, 1.0};
    ripples.enabled = enabled;
    commands.push_back(EditCommand{std::move(ripples)});
  } else if (enabled) {
    SetClickRipplesArgs ripples;
    ripples.enabled = enabled;
    commands.push_back(EditCommand{std::move(ripples)});
  }
  return commands;
}

std::optional<EditBatch> batch(const SVPackage& package, const SVImporterMedia& media,
                               const project_folder::ProjectFolder& folder) {
  std::vector<EditCommand> commands = sources(package, media, folder);
  if (commands.empty()) return std::nullopt;
  // The returned vector lives until the loop ends, so its commands can be moved out. They follow
  // the media updates.
  for (EditCommand& command : style_commands(package.edit.style.sanitized())) commands.push_back(std::move(command));
  return system_batch("Scrivala pointer", std::move(commands));
}

}  // namespace sv_pointer
}  // namespace corvelin::format
