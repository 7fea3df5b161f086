#pragma once
// What the lanes draw of their media: waveform peaks as a pyramid of levels for sound lanes and thumbnail
// strips for picture lanes, kept per media id, which media still lack them, and loading them from the
// analysis cache off the UI thread. Drawing only looks values up; a block without them draws bare.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/timeline/lanes.h"
#include "core/model/media_item.h"
#include "media/analysis/media_analysis.h"

namespace corvelin {
struct Project;
}

namespace corvelin::app::timeline {

struct WavePeaks {
  // Level 0 is the waveform's own list; each next level halves it (rounded up), keeping the larger of each
  // pair and never less than 0. The last level has at most 16 values.
  std::vector<std::vector<float>> levels;
  double rate = 1;  // values per second of level 0

  // Peaks that are not numbers count as 0.
  static WavePeaks make(const std::vector<float>& peaks, std::int64_t samples_per_second);
};

struct Thumbnails {
  std::vector<std::shared_ptr<const std::filesystem::path>> files;  // in time order
  double interval = 0;                                              // seconds of source between two
  double aspect = 16.0 / 9.0;                                       // width / height
};

// One media item to load: its waveform when `waveform`, else its thumbnails.
struct MediaRequest {
  MediaItem item;
  bool waveform = false;
};

using MediaWant = std::pair<std::string, bool>;  // media id, wants the waveform

struct LoadedMedia {
  std::vector<std::pair<std::string, std::shared_ptr<const WavePeaks>>> peaks;
  std::vector<std::pair<std::string, std::shared_ptr<const Thumbnails>>> thumbnails;
  std::vector<MediaWant> gone;  // will never be fulfilled
};

struct LaneMedia {
  // Hashes a media id as its text, so that a view of one finds it too.
  struct IdHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view id) const { return std::hash<std::string_view>{}(id); }
  };
  // By media id: hashed, since the lanes look one up for every block they draw.
  std::unordered_map<std::string, std::shared_ptr<const WavePeaks>, IdHash, std::equal_to<>> peaks;
  std::unordered_map<std::string, std::shared_ptr<const Thumbnails>, IdHash, std::equal_to<>> thumbnails;
  std::set<MediaWant> gone;

  // What still has to be asked for, by (media id, flag): the media of the picture and sound lanes' blocks
  // and every movie of the project.
  std::vector<MediaRequest> missing(const Lanes& lanes, const Project& project) const;
  // Adds a load's results; a later value for an id replaces the earlier.
  void take(const LoadedMedia& loaded);
};

// The three reads of the analysis that loading needs; the facade answers them, tests stand in for it.
class MediaReads {
 public:
  virtual ~MediaReads() = default;
  virtual MediaAnalysisResultState state(AnalysisKind kind, const MediaItem& item) const = 0;
  virtual std::optional<WaveformPeaks> waveform(const MediaItem& item) const = 0;
  virtual std::optional<AnalysisThumbnails> thumbnails(const MediaItem& item) const = 0;
};

// Reads only the analysis cache; safe on a background task.
LoadedMedia load_media(const std::vector<MediaRequest>& requests, const MediaReads& reads);
LoadedMedia load_media(const std::vector<MediaRequest>& requests, std::shared_ptr<const MediaAnalysis> analysis);
// The analysis's cache as lane media reads; none without an analysis.
std::shared_ptr<const MediaReads> reads_of(std::shared_ptr<const MediaAnalysis> analysis);

}  // namespace corvelin::app::timeline
