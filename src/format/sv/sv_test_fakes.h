#pragma once
// For tests: the media prober and the media analysis of an import, in memory.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/media_item.h"
#include "format/sv/sv_analysis.h"
#include "format/sv/sv_media_probing.h"

namespace corvelin::format {

// Describes every file as a video of the given id and role that declares itself BT.709, storing its
// path against the folder; a file whose name contains "broken" cannot be read.
class FakeProbe : public SVMediaProbing {
 public:
  Result<MediaItem, std::string> probe(const std::filesystem::path& file, const project_folder::ProjectFolder& folder,
                                       std::string_view media_id, MediaRole role) const override {
    probed.push_back(std::string(media_id));
    if (file.filename().string().find("broken") != std::string::npos) return unexpected(std::string(message));
    MediaItem item = MediaItem::with_id(std::string(media_id), folder.path(file), MediaKind::video, role);
    item.hasVideo = true;
    item.sourceEncoding = SourceEncoding::bt709;
    return item;
  }

  static constexpr std::string_view message = "The movie's sample table is damaged.";
  mutable std::vector<std::string> probed;  // media ids asked for, in order
};

// Transcripts by media id.
class FakeAnalysis : public SVAnalysis {
 public:
  std::optional<SVRawTranscript> raw_transcript(const MediaItem& item) const override {
    const auto it = transcripts.find(item.id);
    if (it == transcripts.end()) return std::nullopt;
    return it->second;
  }

  std::map<std::string, SVRawTranscript> transcripts;
};

}  // namespace corvelin::format
