/*
 * Works out which stretch of a take belongs to a reading and where that stretch plays on the
 * timeline. A cut runs from its reading to the start of the next one by word index, so pauses and
 * extra words after a reading go with it. The cut's take time is then mapped through the take's
 * clips, and the pieces are fitted to clip edges or whole frames.
 */
#include "api/ops/script/reading_cuts.h"

#include "api/codecs/time_text.h"
#include "core/model/project.h"
#include "core/model/take_pieces.h"

namespace corvelin::script_tools {

ScriptToolsTakeCut cut(const ProductionTakeReading& reading, const SharedTakeText& take) {
  const ProductionTakeReading* next = nullptr;
  for (const ProductionTakeReading& r : take->readings)
    if (r.firstTranscriptWord > reading.lastTranscriptWord &&
        (!next || r.firstTranscriptWord < next->firstTranscriptWord))
      next = &r;
  ScriptToolsTakeCut out;
  out.take = take;
  // The take's first reading also gets whatever precedes its first word.
  out.start = reading.firstTranscriptWord == 0 ? Time{0} : reading.start;
  const Time end = next ? next->start : kTakeEnd;
  out.duration = end > out.start ? end - out.start : Time{0};
  out.first_word = reading.firstTranscriptWord;
  if (take->words.empty()) return out;
  out.last_word = next ? next->firstTranscriptWord - 1 : static_cast<std::int64_t>(take->words.size()) - 1;
  out.has_words = out.last_word >= out.first_word;
  return out;
}

std::vector<TimeRange> timeline_cuts(const ScriptToolsTakeCut& cut, const Project& project) {
  if (!project.settings.frameRate.positive()) return {};
  return timeline_cuts(cut, take_clips(cut.take->take, project), project.settings.frameRate);
}

std::vector<TimeRange> timeline_cuts(const ScriptToolsTakeCut& cut, const TakeClips& clips, const FrameRate& rate) {
  if (!rate.positive()) return {};
  const Time frame = rate.frame_duration();
  std::vector<TimeRange> out;
  for (const ProductionTakeTimelinePiece& piece : timeline_pieces(clips, cut.start, cut.duration)) {
    const Time clip_start = piece.clip_range.start;
    const Time clip_end = piece.clip_range.end();
    const Time piece_end = piece.timeline_range.end();
    // An edge within one frame of the clip's edge moves onto it, leaving no sliver. At 25 frames a
    // second, a start 30 ms into the clip becomes the clip's start.
    const Time start = piece.timeline_range.start - clip_start <= frame
                           ? clip_start
                           : time_text::floor_to_frame(piece.timeline_range.start, rate);
    const Time end = clip_end - piece_end <= frame ? clip_end : time_text::floor_to_frame(piece_end, rate);
    if (start < end) out.push_back(TimeRange{start, end - start});
  }
  return out;
}

}  // namespace corvelin::script_tools
