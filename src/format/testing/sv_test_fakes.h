#pragma once
// For tests: the media prober and the media analysis of an import, in memory.

#include <filesystem>
#include <map>
#include <optional>
#include <set>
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

  std::optional<std::string> transcript_key(const MediaItem& item) const override {
    if (unkeyed.contains(item.id)) return std::nullopt;
    return "key-" + item.id;
  }

  std::optional<SVError> store_transcript(const std::string& key, const MediaItem&,
                                          const SVStoredTranscript& transcript) override {
    if (store_failure) return store_failure;
    stored[key] = transcript;
    return std::nullopt;
  }

  std::map<std::string, SVRawTranscript> transcripts;
  std::set<std::string> unkeyed;                     // item ids the analysis cannot key
  std::optional<SVError> store_failure;              // what every store gives, when set
  std::map<std::string, SVStoredTranscript> stored;  // by key
};

}  // namespace corvelin::format
