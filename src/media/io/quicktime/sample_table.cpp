/*
 * Turns the children of an `stbl` into per-sample lists, derives file offsets from them and
 * extends them with fragments. Parsing starts with `stts`, which alone fixes the sample count n;
 * that count must pass a size or file-length check before memory is reserved for it, while later
 * tables are clipped instead of failing the parse. Chunks come last because they need both n and
 * the chunk offsets. Sample offsets aren't stored but worked out from chunks and sizes on request.
 * Appending first turns shorthand forms (constant size, absent sync list) into full lists where
 * the fragment needs it.
 */
#include "media/io/quicktime/sample_table.h"

#include <algorithm>

namespace corvelin::av::quicktime {
namespace {

// The entries of a table box that fit, up to its entry count (0 when the body is shorter than 8 bytes).
std::uint64_t entries_that_fit(Bytes body, std::size_t entry_size) {
  // The entry count ends at byte 8, so on a shorter body the subtraction below would wrap to a
  // huge size.
  if (body.size() < 8) return 0;
  return std::min<std::uint64_t>(be32(body, 4), (body.size() - 8) / entry_size);
}

// File numbers start at 1 and a stored 0 is taken as 1: both 0 and 1 give 0, and 4 gives 3.
std::uint32_t zero_based(std::uint32_t index) { return index == 0 ? 0 : index - 1; }

}  // namespace

std::optional<SampleTable> parse_samples(const std::vector<Atom>& stbl_children,
                                         std::optional<std::uint64_t> file_length) {
  const Atom* stts = first_atom(stbl_children, "stts");
  if (!stts || stts->body.size() < 8) return std::nullopt;
  const Bytes time_body = stts->body;
  const std::uint64_t time_entries = be32(time_body, 4);
  // Dividing the room left avoids multiplying the stored count. Unlike the other tables, an `stts`
  // with fewer entries than it declares fails the whole parse, since the sample count rests on it.
  if (time_entries > (time_body.size() - 8) / 8) return std::nullopt;

  SampleTable table;
  const Atom* stsz = first_atom(stbl_children, "stsz");
  std::uint64_t listed_sizes = 0;
  if (stsz && stsz->body.size() >= 8) {
    table.constant_size = be32(stsz->body, 4);
    if (table.constant_size == 0 && stsz->body.size() >= 12)
      listed_sizes = std::min<std::uint64_t>(be32(stsz->body, 8), (stsz->body.size() - 12) / 4);
  }
  std::uint64_t backed = unbacked_sample_limit;
  // A size list backs one sample per listed size, whatever the file length. Otherwise the file
  // length is divided by the constant size: 3,999,999 bytes at size 4 back 999,999 samples.
  if (stsz && stsz->body.size() >= 8 && table.constant_size == 0) {
    backed = listed_sizes;
  } else if (file_length) {
    backed = *file_length / std::max<std::uint64_t>(table.constant_size, 1);
  }
  std::uint64_t n = 0;
  for (std::uint64_t i = 0; i < time_entries; ++i) {
    n += be32(time_body, 8 + 8 * i);
    // Tested after each entry and ahead of the reservations below, so an excessive count never
    // turns into an allocation.
    if (n > backed) return std::nullopt;
  }

  table.times.reserve(n);
  table.durations.reserve(n);
  std::int64_t time = 0;
  for (std::uint64_t i = 0; i < time_entries; ++i) {
    const std::uint32_t count = be32(time_body, 8 + 8 * i);
    const std::uint32_t delta = be32(time_body, 12 + 8 * i);
    for (std::uint32_t k = 0; k < count; ++k) {
      table.times.push_back(time);
      table.durations.push_back(delta);
      // Added as unsigned because a signed sum past the range would be undefined; this one wraps.
      time = static_cast<std::int64_t>(static_cast<std::uint64_t>(time) + delta);
    }
  }
  table.composition_offsets.assign(n, 0);
  table.description_indexes.assign(n, 0);

  if (const Atom* ctts = first_atom(stbl_children, "ctts"); ctts && ctts->body.size() >= 8) {
    std::uint64_t sample = 0;
    const std::uint64_t entries = entries_that_fit(ctts->body, 8);
    for (std::uint64_t i = 0; i < entries && sample < n; ++i) {
      const std::uint64_t count = be32(ctts->body, 8 + 8 * i);
      // Read as signed whatever the box version says: 0xffffff9c gives -100.
      const auto offset = static_cast<std::int32_t>(be32(ctts->body, 12 + 8 * i));
      // A count running past the last sample is cut to n; samples that no entry reaches keep
      // offset 0.
      const std::uint64_t end = std::min(n, sample + count);
      std::fill(table.composition_offsets.begin() + sample, table.composition_offsets.begin() + end, offset);
      sample = end;
    }
  }

  if (const Atom* stss = first_atom(stbl_children, "stss")) {
    // An `stss` without entries still sets the list: present but empty means no sync samples,
    // absent means all are.
    auto& sync = table.sync_samples.emplace();
    const std::uint64_t entries = entries_that_fit(stss->body, 4);
    sync.reserve(entries);
    for (std::uint64_t i = 0; i < entries; ++i) sync.push_back(zero_based(be32(stss->body, 8 + 4 * i)));
  }

  std::vector<std::uint64_t> chunk_offsets;
  // Exclusive bound on chunk numbers for the last `stsc` entry. Without an offset table it stays
  // at 2^32, so descriptions can still be assigned; with one it is the stored count + 1, as chunk
  // numbers start at 1.
  std::uint64_t chunk_limit = std::uint64_t{1} << 32;
  const Atom* stco = first_atom(stbl_children, "stco");
  const Atom* co64 = stco ? nullptr : first_atom(stbl_children, "co64");
  if (const Atom* offsets = stco ? stco : co64) {
    const std::size_t width = stco ? 4 : 8;
    if (offsets->body.size() >= 8) chunk_limit = std::uint64_t{be32(offsets->body, 4)} + 1;
    const std::uint64_t entries = entries_that_fit(offsets->body, width);
    chunk_offsets.reserve(entries);
    for (std::uint64_t i = 0; i < entries; ++i)
      chunk_offsets.push_back(stco ? be32(offsets->body, 8 + 4 * i) : be64(offsets->body, 8 + 8 * i));
  }

  if (table.constant_size == 0) {
    table.sizes.reserve(listed_sizes);
    // `listed_sizes` is above 0 only when `stsz` was found, so this loop never reads through a
    // null pointer.
    for (std::uint64_t i = 0; i < listed_sizes; ++i) table.sizes.push_back(be32(stsz->body, 12 + 4 * i));
  }

  if (const Atom* stsc = first_atom(stbl_children, "stsc")) {
    const Bytes body = stsc->body;
    const std::uint64_t entries = entries_that_fit(body, 12);
    // Chunk numbers are 1-based; chunk 0 is taken as chunk 1.
    const auto offset_of = [&](std::uint64_t k) -> std::optional<std::uint64_t> {
      const std::uint64_t index = k == 0 ? 0 : k - 1;
      if (index >= chunk_offsets.size()) return std::nullopt;
      return chunk_offsets[index];
    };
    // The next sample to place. It runs on across entries, each one continuing where the previous
    // stopped.
    std::uint64_t c = 0;
    for (std::uint64_t i = 0; i < entries; ++i) {
      const std::uint64_t first = be32(body, 8 + 12 * i);
      const std::uint64_t per_chunk = be32(body, 12 + 12 * i);
      const std::uint32_t description = zero_based(be32(body, 16 + 12 * i));
      // An entry holds until the next entry's first chunk. When that isn't higher, the entry
      // covers no chunk and is skipped.
      const std::uint64_t end = i + 1 < entries ? be32(body, 8 + 12 * (i + 1)) : chunk_limit;
      if (end <= first || c == n) continue;
      if (per_chunk == 0) {
        // Only chunks that have offsets add anything, so the walk need not go past them.
        const std::uint64_t last = std::min<std::uint64_t>(end, chunk_offsets.size() + 1);
        for (std::uint64_t k = first; k < last; ++k)
          if (const auto offset = offset_of(k)) table.chunks.push_back({*offset, static_cast<std::uint32_t>(c), 0});
        continue;
      }
      for (std::uint64_t k = first; k < end && c < n; ++k) {
        // The last chunk takes what is left: 5 samples at 2 per chunk give 2, 2 and 1.
        const std::uint64_t take = std::min(per_chunk, n - c);
        // A chunk without a stored offset isn't listed, yet its samples still get their
        // description and move the cursor, so the numbering of later samples holds.
        if (const auto offset = offset_of(k))
          table.chunks.push_back({*offset, static_cast<std::uint32_t>(c), static_cast<std::uint32_t>(take)});
        std::fill(table.description_indexes.begin() + c, table.description_indexes.begin() + c + take, description);
        c += take;
      }
    }
  }
  return table;
}

std::vector<std::uint64_t> SampleTable::sample_offsets() const {
  const std::size_t n = times.size();
  std::vector<std::uint64_t> offsets;
  offsets.reserve(n);
  const auto size_of = [&](std::uint64_t sample) -> std::uint64_t {
    if (constant_size != 0) return constant_size;
    return sample < sizes.size() ? sizes[sample] : 0;
  };
  for (const Chunk& chunk : chunks) {
    const std::uint64_t end =
        std::min<std::uint64_t>(std::uint64_t{chunk.first_sample} + chunk.sample_count, 0xffffffff);
    std::uint64_t offset = chunk.offset;
    for (std::uint64_t j = chunk.first_sample; j < end && offsets.size() < n; ++j) {
      // Each sample starts where the one before it ends: a chunk at 1000 with sizes 10 and 20
      // gives 1000 and 1010.
      if (j != chunk.first_sample) offset += size_of(j - 1);
      offsets.push_back(offset);
    }
    if (offsets.size() == n) break;
  }
  return offsets;
}

void SampleTable::append(const TrackFragment& fragment, std::int64_t start) {
  const std::size_t m = times.size();
  const std::size_t added = fragment.durations.size();
  // Fragment samples bring their own sizes, so the constant becomes m listed copies; it must then
  // be 0, or readers would go on using it instead of the list.
  if (constant_size != 0) {
    sizes.assign(m, constant_size);
    constant_size = 0;
  }
  // The list can stay absent until a fragment brings a sample that isn't a sync sample. Then the m
  // earlier samples, implied until now, have to be written out as 0 to m - 1.
  if (!sync_samples && std::find(fragment.sync.begin(), fragment.sync.end(), false) != fragment.sync.end()) {
    auto& all = sync_samples.emplace(m);
    for (std::size_t i = 0; i < m; ++i) all[i] = static_cast<std::uint32_t>(i);
  }
  // A missing size counts as 0, so sizes listed short of the samples are filled before the fragment's follow.
  if (sizes.size() < m) sizes.resize(m, 0);
  // Fragments come one after another: growth stays geometric, so merging a whole recording is linear.
  const auto grow = [&](auto& list) {
    if (list.size() + added > list.capacity()) list.reserve(std::max(list.size() + added, 2 * list.capacity()));
  };
  grow(times);
  grow(durations);
  grow(composition_offsets);
  grow(description_indexes);
  grow(sizes);
  // Wrapping: the merge has checked the sums of the fragments it appends.
  auto time = static_cast<std::uint64_t>(start);
  for (std::size_t i = 0; i < added; ++i) {
    times.push_back(static_cast<std::int64_t>(time));
    time += fragment.durations[i];
    durations.push_back(fragment.durations[i]);
    composition_offsets.push_back(i < fragment.composition_offsets.size() ? fragment.composition_offsets[i] : 0);
    sizes.push_back(i < fragment.sizes.size() ? fragment.sizes[i] : 0);
    description_indexes.push_back(fragment.description_index);
    // Once a list exists, a sample whose flag is missing is not counted as a sync sample.
    if (sync_samples && i < fragment.sync.size() && fragment.sync[i])
      sync_samples->push_back(static_cast<std::uint32_t>(m + i));
  }
  // Runs number their samples from the fragment's start; adding m turns run sample 1 into table
  // sample 11 when 10 samples came before.
  for (const FragmentRun& run : fragment.runs)
    chunks.push_back({run.offset, static_cast<std::uint32_t>(m + run.first_sample), run.sample_count});
}

}  // namespace corvelin::av::quicktime
