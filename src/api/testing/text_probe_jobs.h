/*
 * Stands in for the media jobs with probe as the one method that does real work: it reads the
 * file's words, picks a kind and fills a MediaItem from them. The job side is inert: requests are
 * dropped, the job list stays empty and observers are never called. A scan is answered with a
 * notImplemented error.
 */
#pragma once
// For tests only: media jobs whose probe reads a tiny text file instead of a movie. A file holding
// "video 4" probes as a 4-second video, "audio 9.5" as a 9.5-second sound, "image" as a 640x480 picture;
// anything else fails as unreadable. Everything else does nothing.

#include <charconv>
#include <filesystem>
#include <sstream>
#include <string>

#include "api/seams/media_jobs.h"
#include "core/files/fingerprint.h"
#include "core/files/read_whole_file.h"

namespace corvelin::testing_support {

class TextProbeJobs final : public seams::MediaJobs {
 public:
  std::vector<JobStatus> jobs() override { return {}; }
  std::uint64_t observe(JobObserver) override { return 0; }
  void remove_observer(std::uint64_t) override {}
  void request(AnalysisKind, const MediaItem&, Qos) override {}
  void request_needed(const Project&) override {}
  std::optional<MediaAnalysisResultState> scheduled_state(AnalysisKind, const MediaItem&) override {
    return std::nullopt;
  }
  void cancel_all() override {}
  Result<MediaItem, MediaError> probe(const std::filesystem::path& file, const project_folder::ProjectFolder& folder,
                                      std::string id, MediaRole role) override {
    // Counted before the file is read, so failed probes count too.
    ++probes;
    std::string text;
    {
      // A failed read leaves text empty, which ends in the same unreadable error as an unknown
      // word.
      auto bytes = read_whole_file(file);
      if (bytes) text = *bytes;
    }
    std::istringstream in(text);
    std::string kind;
    // Stays 0 when no number follows the word: harmless for "image", which does not use it, while
    // a bare "video" becomes a clip of zero length.
    double seconds = 0;
    in >> kind >> seconds;
    // Starts out as a video; the audio and image branches below correct the kind.
    MediaItem item = MediaItem::with_id(std::move(id), folder.path(file), MediaKind::video, role);
    if (kind == "video") {
      item.hasVideo = true;
      item.duration = Time::from_seconds(seconds);
      item.width = 1920;
      item.height = 1080;
    } else if (kind == "audio") {
      item.kind = MediaKind::audio;
      item.hasAudio = true;
      item.duration = Time::from_seconds(seconds);
    } else if (kind == "image") {
      item.kind = MediaKind::image;
      item.hasVideo = true;
      item.width = 640;
      item.height = 480;
    } else {
      return unexpected(MediaError::unreadable(file.filename().string(), "not a media file"));
    }
    // Optional: if no fingerprint can be computed, the probe still succeeds and the item goes
    // without one.
    if (auto print = fingerprint::Fingerprint::compute(file)) item.fingerprint = print->text();
    return item;
  }
  Result<media_scanner::ScanReport, ServiceError> scan_report(const project_folder::ProjectFolder&,
                                                              const Project&) override {
    return unexpected(ServiceError::create(ServiceErrorCode::notImplemented, "No scans here."));
  }
  // Says yes without looking, even for a file that probe would refuse.
  bool is_decodable(const std::filesystem::path&) override { return true; }

  int probes = 0;
};

}  // namespace corvelin::testing_support
