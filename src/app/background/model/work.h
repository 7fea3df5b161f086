#pragma once
// The background work the person waits on: the proxy, transcript and matte jobs of the open project as sorted
// rows, and the top bar's chip that sums them up.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "media/analysis_model/analysis_types.h"

namespace corvelin {
struct MediaItem;
}

namespace corvelin::app::background {

struct WorkRow {
  std::string media_id;
  std::string label;     // the media file's shown name, or the media id when the project has no such item
  double progress = 0;   // as the job reports it, nominally 0 to 1
  bool running = false;  // running, not just queued
  AnalysisKind kind = AnalysisKind::proxy;  // proxy, transcript or matte

  friend bool operator==(const WorkRow&, const WorkRow&) = default;
};

// "Thumbnails", "Waveform", "Loudness", "Proxy", "Transcript", "Matte", "Clean voice", "Converted copy".
std::string_view kind_word(AnalysisKind kind);

// The queued and running proxy, transcript and matte jobs: running before queued, then matte, transcript and
// proxy, then by label byte by byte.
std::vector<WorkRow> work(const std::vector<JobStatus>& jobs, const std::vector<MediaItem>& media);

// A media file's shown name: the last part of the path (trailing "/" dropped) without its extension, where a
// full stop at the very start is not one (".hidden" stays).
std::string file_name(std::string_view path);

struct Chip {
  float progress = 0;  // 0 to 1, over the running rows
  std::string text;    // "Proxy 42 %", "Matte Waiting", "3 in the background"

  friend bool operator==(const Chip&, const Chip&) = default;
};
// None without rows.
std::optional<Chip> chip(const std::vector<WorkRow>& rows);

// A reported progress kept to 0 to 1, NaN as 0; and that times 100, rounded down.
double clamped_progress(double progress);
std::uint32_t whole_percent(double progress);

}  // namespace corvelin::app::background
