/*
 * Parses a finished index again and compares it, track by track, with the tables it was built
 * from, returning the first difference as text. Tracks are paired by position after those without
 * samples are left out, so both sides must keep the same track order.
 */
#include "media/io/seal/check_index.h"

#include <fmt/format.h>

namespace corvelin::av::seal {
namespace {

std::uint32_t size_at(const quicktime::SampleTable& table, std::size_t i) {
  if (table.constant_size != 0) return table.constant_size;
  return i < table.sizes.size() ? table.sizes[i] : 0;
}

bool same_sizes(const quicktime::SampleTable& a, const quicktime::SampleTable& b) {
  const std::size_t count = a.times.size();
  // With no samples the constants describe nothing, so they may differ. When at least one side has
  // a list, sizes are compared sample by sample, and a constant 4 equals a list of fours.
  if (a.constant_size != 0 && b.constant_size != 0) return count == 0 || a.constant_size == b.constant_size;
  for (std::size_t i = 0; i < count; ++i)
    if (size_at(a, i) != size_at(b, i)) return false;
  return true;
}

bool same(const quicktime::Track& rebuilt, const quicktime::Track& read) {
  const auto& a = rebuilt.samples;
  const auto& b = read.samples;
  // Chunks are compared through the sample offsets they lead to, so the same samples may be split
  // into chunks differently.
  return same_sizes(a, b) && a.times == b.times && a.durations == b.durations &&
         a.composition_offsets == b.composition_offsets && a.sync_samples == b.sync_samples &&
         a.description_indexes == b.description_indexes && a.sample_offsets() == b.sample_offsets() &&
         rebuilt.edits == read.edits && rebuilt.media_duration == read.media_duration &&
         rebuilt.media_timescale == read.media_timescale;
}

}  // namespace

Result<void, std::string> check_index(std::span<const std::uint8_t> index,
                                      const std::vector<quicktime::Track>& tracks) {
  // The parser gets what follows the 8-byte box header; a shorter index can't be cut that way and
  // counts as unparsed.
  const auto parsed = index.size() >= 8 ? quicktime::Movie::parse(index.subspan(8)) : std::nullopt;
  if (!parsed) return unexpected(std::string("the new index doesn't parse"));
  if (!parsed->extends.empty()) return unexpected(std::string("the new index still says fragments follow"));
  std::vector<const quicktime::Track*> with_samples;
  for (const auto& track : tracks)
    if (!track.samples.times.empty()) with_samples.push_back(&track);
  if (parsed->tracks.size() != with_samples.size())
    return unexpected(fmt::format("the new index has {} tracks, not {}", parsed->tracks.size(), with_samples.size()));
  for (std::size_t i = 0; i < with_samples.size(); ++i)
    if (!same(parsed->tracks[i], *with_samples[i]))
      return unexpected(
          fmt::format("track {} doesn't read back as the tables it came from", with_samples[i]->track_id));
  return {};
}

}  // namespace corvelin::av::seal
