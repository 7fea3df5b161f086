#pragma once
// Newly recorded segments brought into an open twin, as far as media and placement go: the media of the
// segments the twin lacks, registered with ids and take ids that the twin does not use yet, and the edit
// commands that lay one segment's media at the place the earlier editor's clip order gives it. Nothing
// here changes the twin: trial edits are made on copies and the commands are returned.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "core/files/project_folder.h"
#include "core/model/media_item.h"
#include "core/result.h"
#include "format/sv/sv_errors.h"
#include "format/sv/sv_importer_media.h"
#include "format/sv/sv_media_probing.h"

namespace corvelin {
struct EditCommand;
struct Project;
}  // namespace corvelin

namespace corvelin::format {

struct EditDocument;
struct SVPackage;
struct SVTwinRead;

namespace sv_timeline_edits {

// `base` when it is free, else "{base}_2", "{base}_3"... (the counter never read back from a name); the
// name returned is added to `taken`.
std::string unique(const std::string& base, std::set<std::string>& taken);

// The media of those of `segments` of which the twin has no media yet, by segment and source. Items the
// twin already has for a file are reused; ids and take ids are made unique against the twin's.
Result<SVImporterMedia, SVError> media_for_segments(const std::vector<std::int64_t>& segments, const SVPackage& package,
                                                    const Project& project, const project_folder::ProjectFolder& folder,
                                                    const SVMediaProbing& probe);

// Copies of the segment's registered media, by id.
std::vector<MediaItem> media_for_segment(const SVImporterMedia& media, std::int64_t segment);

// The commands that add the segment's new media, open the time its clip plays at its place in the
// document's order and lay the segment's clips into it, linked; empty when nothing is to be placed. Fails
// only when the trial placement is refused.
Result<std::vector<EditCommand>, SVError> enable(std::int64_t segment, const EditDocument& document,
                                                 const SVPackage& package, const Project& project,
                                                 const SVTwinRead& reading, const std::vector<MediaItem>& media);

}  // namespace sv_timeline_edits

}  // namespace corvelin::format
