/*
 * Walks the runs in their stored order and returns one block of decoded samples per call. The
 * cursor holds the next media frame wanted and decides both which runs are passed over and where
 * reading starts inside a run, so it only moves forward.
 */
#include "media/sound/decode/pcm_reader.h"

#include <fcntl.h>

#include <algorithm>

#include "core/numeric/saturating.h"

namespace corvelin::av::audio::portable {
namespace {

constexpr std::int64_t kMostFramesPerRead = 8'192;

}  // namespace

Result<std::unique_ptr<PcmReader>, std::string> PcmReader::open(const std::filesystem::path& path,
                                                                std::vector<Run> runs, PcmLayout layout,
                                                                std::uint32_t channels, std::int64_t from) {
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return unexpected(last_os_error().message());
  // At least one channel, since next() divides by the count.
  return std::unique_ptr<PcmReader>(
      new PcmReader(std::move(file), std::move(runs), layout, std::max<std::uint32_t>(channels, 1), from));
}

MediaItem PcmReader::next() {
  for (; run_ < runs_.size(); ++run_) {
    const Run& run = runs_[run_];
    const std::int64_t end = saturating_add(run.start, run.frames);
    // Also leaves a run once the cursor has reached its end.
    if (run.frames <= 0 || end <= cursor_) continue;
    // A gap before the run is jumped, not filled with silence; the block's first frame shows it.
    const std::int64_t frame = std::max(cursor_, run.start);
    const std::int64_t count = std::min(end - frame, kMostFramesPerRead);
    PcmFacts facts;
    facts.layout = layout_;
    facts.channels = channels_;
    facts.data_offset = run.offset;
    facts.frames = static_cast<std::uint64_t>(run.frames);
    MediaBlock block{frame, {}};
    auto read = read_frames(file_.get(), facts, static_cast<std::uint64_t>(saturating_sub(frame, run.start)),
                            static_cast<std::uint64_t>(count), block.samples);
    if (!read) return read.error().message();
    if (block.samples.empty()) return EndOfStream{};
    // Advances by the frames actually read, and run_ stays put, so the next call continues in the
    // same run.
    cursor_ = frame + static_cast<std::int64_t>(block.samples.size() / channels_);
    return block;
  }
  return EndOfStream{};
}

}  // namespace corvelin::av::audio::portable
