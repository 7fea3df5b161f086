// A project read from any bytes reads out: the full text, the summary and the range filter never fail, write
// well-formed UTF-8 ending in a line feed, and the filter keeps only clips that overlap its range. The first
// two bytes choose the range.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "api/ops/readouts/timeline_dump.h"
#include "api/ops/readouts/timeline_summary.h"
#include "core/json/parse.h"
#include "core/json/utf8.h"
#include "core/model/project.h"

namespace {

void check_text(const std::string& text) {
  if (text.empty() || text.back() != '\n' || !corvelin::utf8::is_valid(text)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvelin;
  if (size < 2) return 0;
  std::optional<Time> from, to;
  if (data[0] & 1) from = Time::from_seconds(static_cast<double>(data[0] >> 1));
  if (data[1] & 1) to = Time::from_seconds(static_cast<double>(data[1] >> 1));
  auto json = parse_bytes(std::string_view(reinterpret_cast<const char*>(data) + 2, size - 2));
  if (!json) return 0;
  auto project = JsonCodec<Project>::read(*json);
  if (!project) return 0;

  timeline_dump::DumpOptions options;
  options.from = from;
  options.to = to;
  options.transcript_of = [](const MediaItem& item) {
    Transcript t;
    for (int i = 0; i < 4; ++i) {
      t.words.push_back(TranscriptWord{item.id, Time::from_seconds(i * 0.75), Time::from_seconds(i * 0.75 + 1),
                                       std::nullopt, std::nullopt});
    }
    return item.path.size() % 2 ? std::optional<Transcript>(t) : std::nullopt;
  };
  options.matte_ready = [](const MediaItem& item) { return item.hasAlpha; };
  options.width = 40;
  check_text(timeline_dump::render(*project, true, 1, options));
  check_text(timeline_dump::summary(*project, false, 0));

  const Project cut = timeline_dump::filtered(*project, from, to);
  for (const Track* track : cut.video_and_audio_tracks()) {
    for (const Clip& clip : track->clips) {
      if ((from && !(end_of(clip) > *from)) || (to && !(clip.start < *to))) std::abort();
    }
  }
  if ((from || to) && cut.production) std::abort();
  return 0;
}
