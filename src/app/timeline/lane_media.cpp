/*
 * Finds which waveforms and thumbnail strips the timeline still lacks, reads them from the
 * analysis and keeps them by media id. The work runs in rounds: LaneMedia::missing lists requests,
 * load_media turns them into a LoadedMedia, and take merges that back so that the next round asks
 * for less. A request ends up loaded, gone, or in neither list, in which case missing returns it
 * again. load_media touches no LaneMedia; missing and take use its maps without a lock, so callers
 * must not let them overlap.
 */
#include "app/timeline/lane_media.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>

#include "core/model/project.h"

namespace corvelin::app::timeline {

namespace {

constexpr std::size_t top_level_size = 16;

// A strip's file name must stay inside its folder.
bool safe_name(const std::string& name) {
  // The name becomes one path component, so a slash or a dot entry would lead to another folder,
  // and an embedded null would cut the path short in a C call.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

class FacadeReads final : public MediaReads {
 public:
  explicit FacadeReads(std::shared_ptr<const MediaAnalysis> analysis) : analysis_(std::move(analysis)) {}
  MediaAnalysisResultState state(AnalysisKind kind, const MediaItem& item) const override {
    return analysis_->state(kind, item);
  }
  std::optional<WaveformPeaks> waveform(const MediaItem& item) const override { return analysis_->waveform(item); }
  std::optional<AnalysisThumbnails> thumbnails(const MediaItem& item) const override {
    return analysis_->thumbnails(item);
  }

 private:
  std::shared_ptr<const MediaAnalysis> analysis_;
};

}  // namespace

WavePeaks WavePeaks::make(const std::vector<float>& peaks, std::int64_t samples_per_second) {
  WavePeaks out;
  // A rate of 0 or less becomes 1, so dividing by it stays defined.
  out.rate = static_cast<double>(std::max<std::int64_t>(samples_per_second, 1));
  std::vector<float> level = peaks;
  for (float& value : level) {
    if (std::isnan(value)) value = 0;
  }
  out.levels.push_back(std::move(level));
  // Sizes run 1000, 500, 250, 125, 63, 32, 16; an empty list keeps its single empty level.
  while (out.levels.back().size() > top_level_size) {
    const std::vector<float>& below = out.levels.back();
    std::vector<float> next((below.size() + 1) / 2, 0.0f);
    // Values 2k and 2k+1 share slot k, so the last of 17 values lands alone in slot 8. The
    // reference to the level below must not be used after the push_back, which may move the
    // levels.
    for (std::size_t i = 0; i < below.size(); ++i) next[i / 2] = std::max(next[i / 2], below[i]);
    out.levels.push_back(std::move(next));
  }
  return out;
}

std::vector<MediaRequest> LaneMedia::missing(const Lanes& lanes, const Project& project) const {
  // Views into the lanes and the project, which outlive the call; each pair counts once.
  std::set<std::pair<std::string_view, bool>> wanted;
  for (const Lane& lane : lanes.lanes) {
    if (lane.kind != TrackKind::video && lane.kind != TrackKind::audio) continue;
    for (const Block& block : lane.blocks) {
      // A movie on both a video and an audio lane gives two entries, one per flag.
      if (block.media) wanted.emplace(*block.media, lane.kind == TrackKind::audio);
    }
  }
  // The first item with an id wins, as Project::media_item finds it.
  std::unordered_map<std::string_view, const MediaItem*> items;
  for (const MediaItem& item : project.media) {
    items.try_emplace(item.id, &item);
    // Movies without a block are wanted too. A still is skipped here even with hasVideo set, but
    // one on a video lane was already added above.
    if (item.hasVideo && item.kind != MediaKind::image) wanted.emplace(item.id, false);
  }
  std::vector<MediaRequest> out;
  for (const auto& [id, waveform] : wanted) {
    if (waveform ? peaks.contains(id) : thumbnails.contains(id)) continue;
    // This set has no lookup by view, so a string must be built; the empty check avoids that in
    // the common case.
    if (!gone.empty() && gone.contains(MediaWant{std::string(id), waveform})) continue;
    const auto item = items.find(id);
    // An id the project does not hold is dropped without being marked gone, so it is asked for
    // once the project has it.
    if (item == items.end()) continue;
    out.push_back(MediaRequest{*item->second, waveform});
  }
  return out;
}

void LaneMedia::take(const LoadedMedia& loaded) {
  for (const auto& [id, value] : loaded.peaks) peaks.insert_or_assign(id, value);
  for (const auto& [id, value] : loaded.thumbnails) thumbnails.insert_or_assign(id, value);
  gone.insert(loaded.gone.begin(), loaded.gone.end());
}

LoadedMedia load_media(const std::vector<MediaRequest>& requests, const MediaReads& reads) {
  LoadedMedia out;
  for (const MediaRequest& request : requests) {
    const MediaWant want{request.item.id, request.waveform};
    const MediaAnalysisResultState state =
        reads.state(request.waveform ? AnalysisKind::waveform : AnalysisKind::thumbnails, request.item);
    if (state.is<MediaAnalysisResultState::NotApplicable>() || state.is<MediaAnalysisResultState::Unavailable>() ||
        state.is<MediaAnalysisResultState::Failed>()) {
      out.gone.push_back(want);
      continue;
    }
    if (!state.is<MediaAnalysisResultState::Ready>()) continue;  // asked again on a later round
    if (request.waveform) {
      const std::optional<WaveformPeaks> waveform = reads.waveform(request.item);
      // Ready without data counts as gone, otherwise it would be requested on every round.
      if (!waveform) {
        out.gone.push_back(want);
        continue;
      }
      out.peaks.emplace_back(want.first, std::make_shared<const WavePeaks>(
                                             WavePeaks::make(waveform->peaks, waveform->samples_per_second)));
      continue;
    }
    const std::optional<AnalysisThumbnails> strip = reads.thumbnails(request.item);
    Thumbnails thumbnails;
    if (strip) {
      for (const std::string& name : strip->strip.files) {
        if (safe_name(name))
          thumbnails.files.push_back(std::make_shared<const std::filesystem::path>(strip->folder / name));
      }
    }
    // A missing strip and one whose names were all rejected both end here.
    if (thumbnails.files.empty()) {
      out.gone.push_back(want);
      continue;
    }
    thumbnails.interval = strip->strip.interval;
    // Without a height the default of 16:9 stays; 160 by 120 would give 1.33.
    if (strip->strip.height > 0) {
      thumbnails.aspect = static_cast<double>(strip->strip.width) / static_cast<double>(strip->strip.height);
    }
    out.thumbnails.emplace_back(want.first, std::make_shared<const Thumbnails>(std::move(thumbnails)));
  }
  return out;
}

LoadedMedia load_media(const std::vector<MediaRequest>& requests, std::shared_ptr<const MediaAnalysis> analysis) {
  // Nothing is marked gone without an analysis, so the same requests come back later.
  if (!analysis) return {};
  return load_media(requests, FacadeReads(std::move(analysis)));
}

std::shared_ptr<const MediaReads> reads_of(std::shared_ptr<const MediaAnalysis> analysis) {
  if (!analysis) return nullptr;
  return std::make_shared<const FacadeReads>(std::move(analysis));
}

}  // namespace corvelin::app::timeline
