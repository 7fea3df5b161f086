/*
 * Writes encoded video and AAC or PCM sound into a movie or WAVE file. Settings and tracks come
 * first, then `start_writing`, the appends and `finish_writing`; the status decides which calls
 * are still accepted. Appended samples gather in a pending chunk per track, and flushing a chunk
 * writes its bytes and records the offset from which the index is built. The data goes straight
 * into the target, into a temporary that is copied behind the index, or into fragments that
 * `finish_writing` turns into one plain movie. The state behind all this sits in `State`, which
 * the public methods use under the writer's mutex.
 */
#include "media/io/mux/portable_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>

#include <fmt/format.h>

#include "core/files/atomic_write.h"
#include "core/files/file_descriptor.h"
#include "core/files/held_temporary.h"
#include "core/files/package_modes.h"
#include "core/text/path_parts.h"
#include "core/usable_cores.h"
#include "media/io/codecs/avcodec_aac.h"
#include "media/io/codecs/ffmpeg_aac.h"
#include "media/io/codecs/segmented_aac.h"
#include "media/io/facts/four_character_code.h"
#include "media/io/mux/boxes.h"
#include "media/io/mux/disk_sync.h"
#include "media/io/mux/fragment.h"
#include "media/io/mux/movie_index.h"
#include "media/io/mux/sound_channels.h"
#include "media/io/mux/tracks.h"
#include "media/io/quicktime/atoms.h"

namespace corvelin::av::mux {

namespace {

using quicktime::fourcc;

constexpr std::size_t kWriteBuffer = 8192;
// A soft limit: a single sample larger than this still becomes a chunk of its own.
constexpr std::size_t kChunkBytes = 1 << 20;
constexpr std::size_t kCopyBlock = 1 << 20;
// A second is 705,600,000 flicks, and divided by 48,000 that is 14,700 exactly, so frame counts
// turn into times without rounding.
constexpr std::int64_t kFlicksPerFrame = 14'700;  // one frame at 48 kHz
constexpr std::uint32_t kSampleRate = 48'000;
constexpr std::string_view kNoFile = "the writer has no file";

std::string system_text(const std::error_code& error) { return error.message(); }

// A file written through an 8 KiB buffer; `end` is the offset the next appended byte lands at.
class BufferedFile {
 public:
  explicit BufferedFile(FileDescriptor fd, std::uint64_t end = 0) : fd_(std::move(fd)), end_(end) {}

  int fd() const { return fd_.get(); }
  // Counts bytes still in the buffer, so an offset taken just before an append is right without a
  // flush.
  std::uint64_t end() const { return end_ + buffer_.size(); }

  Result<void, std::string> append(std::span<const std::uint8_t> bytes) {
    // Buffered bytes go out before a large block is written directly. Any block of 8192 bytes or
    // more on top of a non-empty buffer exceeds the limit here, so the direct write below can't
    // overtake earlier bytes.
    if (buffer_.size() + bytes.size() > kWriteBuffer) TRY(flush());
    if (bytes.size() >= kWriteBuffer) return write_through(bytes);
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    return {};
  }

  Result<void, std::string> flush() {
    if (buffer_.empty()) return {};
    // The buffer is cleared only once the write has succeeded; until then `end` still counts its
    // bytes.
    TRY(write_through(buffer_));
    buffer_.clear();
    return {};
  }

  // Overwrites bytes already in the file (the buffer is flushed first).
  Result<void, std::string> write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    // The range to overwrite may still be in the buffer, and a later flush would then put the old
    // bytes back over the new ones.
    TRY(flush());
    return write_all_at(offset, bytes);
  }

  Result<void, std::string> close() {
    TRY(flush());
    // A close can report a write error that showed up late, so its result counts as a failure of
    // the file.
    if (fd_.get() >= 0 && fd_.close() != 0) return unexpected(system_text(last_os_error()));
    return {};
  }

 private:
  Result<void, std::string> write_through(std::span<const std::uint8_t> bytes) {
    TRY(write_all_at(end_, bytes));
    // Moves only after the whole block is written, so a failed write leaves the append offset
    // where it was.
    end_ += bytes.size();
    return {};
  }

  Result<void, std::string> write_all_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    if (auto written = corvelin::write_all_at(fd_.get(), bytes, offset); !written)
      return unexpected(system_text(written.error()));
    return {};
  }

  FileDescriptor fd_;
  std::uint64_t end_;
  Bytes buffer_;
};

Result<FileDescriptor, std::string> create_file(const std::filesystem::path& path) {
  // O_CLOEXEC keeps the descriptor out of programs started later, such as an ffmpeg encoder. The
  // file is open for writing only, so reading it back takes another descriptor.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, package_file_mode(path, 0666));
  if (fd < 0) return unexpected(system_text(last_os_error()));
  return FileDescriptor(fd);
}

// Repeats a sync that a signal interrupted. Any other error ends the loop and isn't reported to
// the caller.
void full_file_sync(int fd) {
  while (::fsync(fd) != 0 && errno == EINTR) {
  }
}

struct Output {
  explicit Output(BufferedFile opened, std::optional<HeldTemporary> gathering = std::nullopt)
      : file(std::move(opened)), scratch(std::move(gathering)) {}

  BufferedFile file;
  // The file a fast-start movie's data is gathered in, held against other processes' sweeps while it is.
  std::optional<HeldTemporary> scratch;
  // Where the header of the `mdat` now being filled starts; its size is patched there later. In a
  // QuickTime movie the 8 bytes before it are a 'wide' box that a 64-bit header can grow into.
  std::uint64_t mdat_at = 0;
  std::uint64_t data_start = 0;
  // The offset recorded for the next chunk. A plain or fast-start movie counts it from the start
  // of its data, a fragmented one from the start of the file, and a WAVE file uses it as its count
  // of PCM bytes. `finish_writing` picks the index's base offset to match.
  std::uint64_t position = 0;
};

struct Fragmenting {
  // Empty until the first call of `cut_if_due`, which sets it one interval after the session's
  // start.
  std::optional<Time> next_cut;
  std::optional<DiskSync> disk_sync;
  // Set by the first cut, which writes a `moov`; later cuts write a `moof`.
  bool indexed = false;
  Time interval;
  // The offset of that first `moov`, kept so that `finish_writing` can change its type in place.
  std::uint64_t first_index_at = 0;
  std::uint32_t default_video_duration = 0;
  // The number of `moof` boxes so far, without the first index; the next one is numbered one
  // higher.
  std::uint32_t fragments = 0;
};

// The cast keeps the low 32 bits, so callers check `fits` on the same size first.
Bytes mdat_size_field(std::uint64_t size) {
  Bytes out;
  put32(out, static_cast<std::uint32_t>(size));
  return out;
}

// An `mdat` header whose size field is 0: the box runs to the end of the file until its size is written.
Bytes open_mdat_header() { return {0, 0, 0, 0, 'm', 'd', 'a', 't'}; }

using FloatLanes = float __attribute__((vector_size(16)));
using IntLanes = std::int32_t __attribute__((vector_size(16)));

// 24-bit PCM values of four samples: clamped to ±1, NaN as silence, scaled by 2^23 and rounded half away from
// zero. Scaling by a power of two is exact in a float and a scaled sample is at most 2^23, so its integer part
// and the fraction beside it are exact too: the rounding needs no library call, and four lanes go at once
// (the sound's conversion was most of the muxer's own time).
IntLanes pcm24_values(FloatLanes sample) {
  const FloatLanes zero{}, low = zero - 1.0f, high = zero + 1.0f, half = zero + 0.5f;
  // NaN is the one value unequal to itself. It has to go before the clamping, whose comparisons
  // are false for NaN and would let it through to the integer conversion.
  FloatLanes clamped = sample == sample ? sample : zero;
  clamped = clamped < low ? low : clamped;
  clamped = clamped > high ? high : clamped;
  const FloatLanes scaled = clamped * 8388608.0f;
  const IntLanes whole = __builtin_convertvector(scaled, IntLanes);
  // The conversion cuts towards zero, so the fraction has the sample's sign. A scaled value of
  // -2.5 gives whole -2 and fraction -0.5; the second comparison is then -1, and adding it gives
  // -3. For 2.5, subtracting the first comparison's -1 gives 3.
  const FloatLanes fraction = scaled - __builtin_convertvector(whole, FloatLanes);
  // A true comparison is −1 in every bit.
  const IntLanes rounded = whole - (fraction >= half) + (fraction <= -half);
  // A sample of +1 scales to 8388608, one more than 24 bits can hold, and is brought down to
  // 8388607. A sample of -1 gives -8388608, which fits and needs no limit.
  const IntLanes top = IntLanes{} + 8388607;
  return rounded > top ? top : rounded;
}

// Appends `samples` as 24-bit little-endian PCM.
void put_pcm24(std::span<const float> samples, Bytes& out) {
  const std::size_t at = out.size();
  out.resize(at + samples.size() * 3);
  std::uint8_t* p = out.data() + at;
  // Stores the first `n` lanes, low byte first, and moves `p` on by three bytes each: the value -2
  // becomes FE FF FF. The count keeps padded lanes from being written past the end of `out`.
  const auto put = [&](const IntLanes& values, std::size_t n) {
    for (std::size_t k = 0; k < n; ++k, p += 3) {
      p[0] = static_cast<std::uint8_t>(values[k]);
      p[1] = static_cast<std::uint8_t>(values[k] >> 8);
      p[2] = static_cast<std::uint8_t>(values[k] >> 16);
    }
  };
  // Rounds down to a multiple of four: of 10 samples, 8 go through the loop and 2 through the
  // padded step.
  const std::size_t whole = samples.size() / 4 * 4;
  for (std::size_t i = 0; i < whole; i += 4) {
    FloatLanes lanes;
    // Copied because a span of floats needn't have the 16-byte alignment of a vector.
    std::memcpy(&lanes, samples.data() + i, sizeof lanes);
    put(pcm24_values(lanes), 4);
  }
  if (whole < samples.size()) {
    // The last few samples, in lanes padded with silence.
    FloatLanes lanes{};
    std::memcpy(&lanes, samples.data() + whole, (samples.size() - whole) * sizeof(float));
    put(pcm24_values(lanes), samples.size() - whole);
  }
}

// The 16-byte form of the header: a 32-bit size of 1 announces the 64-bit size after the type.
// `size` covers the whole box, including these 16 bytes.
Bytes large_mdat_header(std::uint64_t size) {
  Bytes out;
  put32(out, 1);
  put32(out, fourcc("mdat"));
  put64(out, size);
  return out;
}

}  // namespace

Result<std::unique_ptr<AacEncoder>, std::string> make_aac_encoder(std::uint32_t rate, std::uint32_t channels,
                                                                  std::uint32_t bit_rate, bool real_time) {
  // Real-time sound tries the encoder inside the process first and falls through to ffmpeg if that
  // doesn't start. Other sound goes to ffmpeg directly, and only ffmpeg's failure is returned.
  if (real_time) {
    auto built_in = audio::AvcodecAacEncoder::create(rate, channels, bit_rate);
    if (built_in) return std::unique_ptr<AacEncoder>(std::move(*built_in));
    std::fprintf(stderr, "corvelin: the built-in AAC encoder didn't start (%s); using ffmpeg\n",
                 built_in.error().c_str());
  }
  auto child = audio::FfmpegAacEncoder::create(rate, channels, bit_rate);
  if (!child) return unexpected(std::move(child.error()));
  return std::unique_ptr<AacEncoder>(std::move(*child));
}

// Splits long sound between several encoders. The usable cores decide how many at most: 3 cores
// give 1, 8 give 2, and 16 or more give 4. `aac_piece_frames` then decides whether splitting this
// many frames is worthwhile.
Result<std::unique_ptr<AacEncoder>, std::string> make_aac_encoder_for(std::uint32_t rate, std::uint32_t channels,
                                                                      std::uint32_t bit_rate, std::uint64_t frames) {
  // Captures by copy, because the segmented encoder receives this factory and can outlive the
  // call.
  const auto one = [rate, channels, bit_rate] { return make_aac_encoder(rate, channels, bit_rate, false); };
  // One encoder is one serial stream, on a machine of many cores slower than the pictures of a plain layout;
  // the pictures' encoders take the other cores. Counted from the cores the process may use: held to four, its
  // pictures are the slower by far, and each further piece is one more ffmpeg to start and a lead-in to encode.
  const unsigned lanes = std::clamp(usable_cores() / 4, 1u, 4u);
  const std::optional<std::uint64_t> piece = audio::aac_piece_frames(frames, lanes);
  if (!piece) return one();
  auto pieces = audio::SegmentedAacEncoder::create(channels, *piece, lanes, one);
  if (!pieces) return unexpected(std::move(pieces.error()));
  return std::unique_ptr<AacEncoder>(std::move(*pieces));
}

// What the public methods share. The helpers take no lock themselves, so they must be called with
// the writer's mutex held.
struct PortableWriter::State {
  std::optional<Time> session_start;
  std::optional<Time> session_end;
  std::optional<Fragmenting> fragmenting;
  std::optional<VideoTrack> video;
  std::optional<AudioTrack> audio;
  std::optional<std::string> error;
  std::optional<Output> output;
  bool optimize_for_network_use = false;
  WriterStatus status = WriterStatus::unknown;
  // The largest value a 32-bit size field holds. Tests lower it to reach the 64-bit paths without
  // writing 4 GB.
  std::uint64_t size_limit = std::numeric_limits<std::uint32_t>::max();

  // The first message stays: later failures are often consequences of it.
  void keep_error(std::string message) {
    if (!error) error = std::move(message);
  }
  // Only a running writer becomes failed. In any other state the message is kept and the status
  // stays as it is.
  void fail(std::string message) {
    if (status == WriterStatus::writing) status = WriterStatus::failed;
    keep_error(std::move(message));
  }
  bool fits(std::uint64_t size) const { return size <= size_limit; }

  // Writes a buffered chunk at the data's end and records it.
  Result<void, std::string> flush(ChunkBuffer& pending, std::vector<ChunkEntry>& chunks) {
    // An empty chunk would otherwise get an entry with no samples, since callers flush without
    // looking at the count.
    if (pending.count == 0) return {};
    if (!output) return unexpected(std::string(kNoFile));
    // The write comes before the record, so a failure leaves neither a chunk entry without data
    // nor a moved position.
    TRY(output->file.append(pending.bytes));
    chunks.push_back({output->position, pending.count});
    output->position += pending.bytes.size();
    pending.flushed += pending.count;
    pending.bytes.clear();
    pending.span = 0;
    pending.count = 0;
    return {};
  }

  // Flushes first when the sample would take the chunk past one second or 1 MiB.
  Result<void, std::string> make_room(ChunkBuffer& pending, std::vector<ChunkEntry>& chunks, std::size_t length,
                                      double span, double limit) {
    // The small allowance absorbs rounding in the summed spans, so samples that fill exactly one
    // second stay together. The check for a non-empty chunk lets a sample that is over a limit by
    // itself through.
    if (pending.count > 0 && (pending.span + span > limit + 1e-9 || pending.bytes.size() + length > kChunkBytes))
      TRY(flush(pending, chunks));
    return {};
  }

  Result<void, std::string> add_video_bytes(std::span<const std::uint8_t> bytes, Time duration) {
    VideoTrack& track = *video;
    const double scale = track.time_scale();
    // The span is in units of the track's time scale, which makes the scale itself the limit of
    // one second. At a scale of 600, a picture of 1/30 s is 23,520,000 flicks or 20 units, so 30
    // pictures fill a chunk.
    const double span = static_cast<double>(duration.flicks) * scale / static_cast<double>(Time::per_second);
    TRY(make_room(track.pending, track.chunks, bytes.size(), span, scale));
    track.pending.bytes.insert(track.pending.bytes.end(), bytes.begin(), bytes.end());
    track.pending.span += span;
    ++track.pending.count;
    return {};
  }

  // Moves the waiting picture into the track now that its length is known: the distance to the
  // next decode time replaces the stated duration. A picture stated as 1/30 s whose successor
  // decodes 2/30 s later is recorded as 2/30 s. Without a successor, or with one that isn't later,
  // the stated duration stays.
  Result<void, std::string> promote_held(std::optional<Time> next_decode) {
    VideoTrack& track = *video;
    if (!track.held) return {};
    HeldSample held = std::move(*track.held);
    track.held.reset();
    Time duration = held.duration;
    if (next_decode && next_decode->flicks - held.decode_time.flicks > 0)
      duration = Time{next_decode->flicks - held.decode_time.flicks};
    track.entries.push_back(
        {held.presentation_time, held.decode_time, duration, static_cast<std::uint32_t>(held.data.size()), held.key});
    return add_video_bytes(held.data, duration);
  }

  Result<void, std::string> add_audio_packets(const AacPackets& packets) {
    AudioTrack& track = *audio;
    const double rate = static_cast<double>(track.settings.sample_rate);
    for (const auto& packet : packets) {
      // An AAC packet stands for 1024 frames. At 48 kHz a chunk takes 46 of them, 47,104 frames,
      // because a 47th would reach 48,128 and pass one second.
      TRY(make_room(track.pending, track.chunks, packet.size(), 1024, rate));
      track.pending.bytes.insert(track.pending.bytes.end(), packet.begin(), packet.end());
      track.pending.span += 1024;
      ++track.pending.count;
      track.sizes.push_back(static_cast<std::uint32_t>(packet.size()));
    }
    return {};
  }

  // PCM: every frame is a sample of span 1; taken in runs that fit the chunk.
  Result<void, std::string> add_audio_frames(std::span<const std::uint8_t> bytes, std::size_t frame_bytes) {
    AudioTrack& track = *audio;
    const double rate = static_cast<double>(track.settings.sample_rate);
    std::size_t at = 0;
    while (at + frame_bytes <= bytes.size()) {
      ChunkBuffer& pending = track.pending;
      // The frames that still fit by time and by size; the smaller wins. 24-bit stereo takes 6
      // bytes a frame, so a second is 288,000 bytes and time decides. With eight channels, 24
      // bytes a frame, the size limit comes first, at 43,690 frames.
      const auto by_time = static_cast<std::size_t>(std::max(0.0, std::floor(rate + 1e-9 - pending.span)));
      const std::size_t by_size = (kChunkBytes - std::min(kChunkBytes, pending.bytes.size())) / frame_bytes;
      std::size_t take = std::min({by_time, by_size, (bytes.size() - at) / frame_bytes});
      if (take == 0) {
        // A full chunk is flushed and the room worked out again. If nothing is pending and still
        // no frame fits, one is taken anyway, as the loop would otherwise never move on.
        if (pending.count > 0) {
          TRY(flush(pending, track.chunks));
          continue;
        }
        take = 1;
      }
      pending.bytes.insert(pending.bytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                           bytes.begin() + static_cast<std::ptrdiff_t>(at + take * frame_bytes));
      pending.span += static_cast<double>(take);
      pending.count += static_cast<std::uint32_t>(take);
      at += take * frame_bytes;
    }
    return {};
  }

  // Compares the samples recorded so far with the marks the last cut left. `sizes` grows with AAC
  // packets only, so PCM doesn't count here.
  bool has_unfragmented() const {
    return (video && video->entries.size() > video->fragment_first_sample) ||
           (audio && audio->sizes.size() > audio->fragment_first_sample);
  }

  // Ends the current fragment: writes out the pending chunks, fills in the size of the open
  // `mdat`, appends the box that describes it and opens the next `mdat`. The description follows
  // its data, so up to the last cut the file holds complete data with its index.
  Result<void, std::string> cut() {
    if (!output || !fragmenting) return unexpected(std::string(kNoFile));
    Fragmenting& fragments = *fragmenting;
    // Pending chunks go first, because both the data's size and the chunk lists used below must
    // include them.
    if (audio) TRY(flush(audio->pending, audio->chunks));
    if (video) TRY(flush(video->pending, video->chunks));
    TRY(output->file.flush());
    // Both values are file offsets in a fragmented movie, so the difference is the payload. The
    // header adds 8 bytes, or 16 in the 64-bit form, which starts 8 bytes earlier over the 'wide'
    // box.
    const std::uint64_t data = output->position - output->data_start;
    if (fits(data + 8))
      TRY(output->file.write_at(output->mdat_at, mdat_size_field(data + 8)));
    else
      TRY(output->file.write_at(output->mdat_at - 8, large_mdat_header(data + 16)));

    Bytes box;
    if (!fragments.indexed) {
      const MovieIndexContext context{std::nullopt,     std::nullopt, session_start.value_or(Time{0}),
                                      now_since_1904(), true,         MovieFileType::quick_time_movie};
      auto index = moov(context, video ? &*video : nullptr, audio ? &*audio : nullptr, 0);
      if (!index) return unexpected(index.error().text());
      box = std::move(*index);
      // Read before the box is appended, so it is the offset of the box's first byte.
      fragments.first_index_at = output->file.end();
      if (video) fragments.default_video_duration = first_video_duration(*video);
    } else {
      std::optional<VideoFragment> video_part;
      std::optional<SoundFragment> sound_part;
      if (video)
        video_part = VideoFragment{&*video, video->fragment_first_sample, video->fragment_first_chunk,
                                   fragments.default_video_duration, session_start};
      if (audio)
        sound_part = SoundFragment{&*audio, audio->fragment_first_sample, audio->fragment_first_chunk, video ? 2u : 1u};
      // The first cut leaves the count at 0, so the second cut writes number 1 and the third
      // number 2.
      auto fragment = moof(fragments.fragments + 1, video_part, sound_part);
      if (!fragment) return unexpected(fragment.error().text());
      box = std::move(*fragment);
    }
    TRY(output->file.append(box));
    fragments.fragments = fragments.indexed ? fragments.fragments + 1 : 0;
    fragments.indexed = true;
    // The marks move only after the box is appended; the next fragment then starts with the
    // samples after them.
    if (video) {
      video->fragment_first_sample = video->entries.size();
      video->fragment_first_chunk = video->chunks.size();
    }
    if (audio) {
      audio->fragment_first_sample = audio->sizes.size();
      audio->fragment_first_chunk = audio->chunks.size();
    }
    // Reserves the 8 bytes that a 64-bit `mdat` header would need if this fragment grows past the
    // limit.
    TRY(output->file.append(*bx(fourcc("wide"), {})));
    output->mdat_at = output->file.end();
    TRY(output->file.append(open_mdat_header()));
    output->data_start = output->position = output->file.end();
    // The bytes have to leave the buffer before the sync is signalled, since a sync can't reach
    // what is still in this process.
    TRY(output->file.flush());
    if (fragments.disk_sync) fragments.disk_sync->signal();
    return {};
  }

  // Cuts when `x` has reached the planned time plus the tolerance. Callers need a fragmented
  // writer, and the interval is above zero because `set_fragment_interval` accepts no other.
  Result<void, std::string> cut_if_due(Time x, std::int64_t tolerance) {
    Fragmenting& fragments = *fragmenting;
    const std::int64_t interval = fragments.interval.flicks;
    if (!fragments.next_cut) fragments.next_cut = Time{session_start.value_or(x).flicks + interval};
    if (x.flicks < fragments.next_cut->flicks + tolerance) return {};
    const std::int64_t behind = x.flicks - fragments.next_cut->flicks;
    // Skips the cuts already missed and stays on the grid. With an interval of 2 s and a cut
    // planned at 2 s, a sample at 7 s is 5 s behind; 5 / 2 + 1 is 3 intervals, so the next cut is
    // at 8 s. The plan moves on even when there is nothing to cut.
    fragments.next_cut = Time{fragments.next_cut->flicks + (behind / interval + 1) * interval};
    if (has_unfragmented()) return cut();
    return {};
  }

  void stop_sync() {
    if (fragmenting && fragmenting->disk_sync) fragmenting->disk_sync.reset();
  }

  // Lets go of the file without flushing its buffer and removes the fast-start temporary. The file
  // at the target path stays; only `cancel_writing` removes that.
  void drop_output() {
    stop_sync();
    if (output) {
      if (output->scratch) {
        std::error_code ignored;
        std::filesystem::remove(output->scratch->path(), ignored);
      }
      output.reset();
    }
  }
};

PortableWriter::PortableWriter(std::filesystem::path path, MovieFileType file_type, AacEncoderFactory encoders)
    : path_(std::move(path)),
      file_type_(file_type),
      encoders_(std::move(encoders)),
      state_(std::make_unique<State>()) {}

// Taking the lock waits for a call still running in another thread. The sync is stopped by hand
// because `output` is declared after `fragmenting` and so destroyed first, which would close the
// descriptor the sync was started on.
PortableWriter::~PortableWriter() {
  const std::lock_guard lock(mutex_);
  state_->stop_sync();
}

Result<std::unique_ptr<PortableWriter>, std::string> PortableWriter::create(const std::filesystem::path& path,
                                                                            MovieFileType file_type,
                                                                            AacEncoderFactory encoders) {
  struct stat facts {};
  // `lstat` doesn't follow links, so a link whose target is missing counts as an existing file
  // too.
  if (::lstat(path.c_str(), &facts) == 0)
    return unexpected(fmt::format("Cannot Save: the file {} already exists", last_path_component(path.string())));
  return std::unique_ptr<PortableWriter>(new PortableWriter(path, file_type, std::move(encoders)));
}

void PortableWriter::set_size_limit_for_testing(std::uint64_t limit) {
  const std::lock_guard lock(mutex_);
  state_->size_limit = limit;
}

// Read once, by `start_writing`, so a later change has no effect. QuickTime movies and WAVE files
// ignore it.
void PortableWriter::set_optimize_for_network_use(bool optimize) {
  const std::lock_guard lock(mutex_);
  state_->optimize_for_network_use = optimize;
}

// Set this before adding tracks: `add_video` and `add_audio` check their formats against it as
// they are called. No interval, or one of zero or less, turns fragments off.
void PortableWriter::set_fragment_interval(std::optional<Time> interval) {
  const std::lock_guard lock(mutex_);
  State& s = *state_;
  if (s.status != WriterStatus::unknown) return;
  s.fragmenting.reset();
  if (interval && interval->flicks > 0) {
    s.fragmenting.emplace();
    s.fragmenting->interval = *interval;
  }
}

// Atomic and without the lock, so it doesn't wait for a running call. `add_audio` reads it when it
// makes the encoder, so later changes don't affect that encoder.
void PortableWriter::set_real_time(bool real_time) { real_time_.store(real_time); }

// Gives up without waiting: if another call holds the lock it returns false and changes nothing.
// Unlike `cancel_writing` it leaves the target file in place, so a fragmented recording keeps what
// its cuts have written.
bool PortableWriter::abandon() {
  std::unique_lock lock(mutex_, std::try_to_lock);
  if (!lock.owns_lock()) return false;
  State& s = *state_;
  s.stop_sync();
  // Closing flushes the buffer, so it comes before the output is dropped. Samples still pending in
  // a chunk are not written.
  if (s.output) (void)s.output->file.close();
  s.drop_output();
  if (s.status == WriterStatus::writing) s.status = WriterStatus::failed;
  return true;
}

bool PortableWriter::add_video(const EncodedFormat& format, std::optional<std::int32_t> media_time_scale,
                               std::optional<quicktime::TrackTransform> transform) {
  const std::lock_guard lock(mutex_);
  State& s = *state_;
  if (s.status != WriterStatus::unknown || s.video || file_type_ == MovieFileType::wave ||
      file_type_ == MovieFileType::apple_m4a)
    return false;
  auto portable = format.to_portable();
  if (!portable) return false;
  // Refusing a codec keeps a message but leaves the status alone, so the caller can still add
  // another format.
  if (s.fragmenting && portable->subtype != fourcc("avc1") && portable->subtype != fourcc("hvc1")) {
    s.keep_error(fmt::format("Fragments are only written for H.264 and HEVC here, not {}.",
                             media_probe::four_character_code(portable->subtype)));
    return false;
  }
  VideoTrack track;
  track.timescale = media_time_scale;
  track.format = std::move(portable);
  track.transform = transform.value_or(quicktime::TrackTransform{});
  s.video = std::move(track);
  return true;
}

bool PortableWriter::add_audio(const AudioTrackSettings& settings) {
  const std::lock_guard lock(mutex_);
  State& s = *state_;
  if (s.status != WriterStatus::unknown || s.audio) return false;
  AudioTrack track;
  track.settings = settings;
  if (settings.pcm) {
    if (s.fragmenting) {
      s.keep_error("Fragments are only written with AAC sound here, not PCM.");
      return false;
    }
    // PCM is taken at 48 kHz only, and only for QuickTime movies and WAVE files. This refusal
    // leaves no message.
    if (settings.sample_rate != kSampleRate ||
        !(file_type_ == MovieFileType::quick_time_movie || file_type_ == MovieFileType::wave))
      return false;
  } else {
    if (file_type_ == MovieFileType::wave) return false;
    // The settings are wider than the encoder's 32-bit parameters. Clamping first keeps a negative
    // or huge value from wrapping into a plausible one.
    const auto rate = static_cast<std::uint32_t>(std::clamp<std::int64_t>(settings.sample_rate, 0, 0xFFFFFFFF));
    const auto channels = static_cast<std::uint32_t>(std::clamp<std::int64_t>(settings.channel_count(), 1, 0xFFFF));
    const auto bit_rate = static_cast<std::uint32_t>(std::clamp<std::int64_t>(settings.bit_rate, 0, 0xFFFFFFFF));
    auto encoder = encoders_(rate, channels, bit_rate, real_time_.load(std::memory_order_acquire));
    if (!encoder) {
      s.keep_error(std::move(encoder.error()));
      return false;
    }
    // Times are worked out with `kFlicksPerFrame`, which holds for 48 kHz alone. The encoder is
    // made first, so if it refuses the rate its message is kept; a rate that it accepts but that
    // isn't 48 kHz is refused without one.
    if (settings.sample_rate != kSampleRate) return false;
    track.encoder = std::move(*encoder);
  }
  s.audio = std::move(track);
  return true;
}

bool PortableWriter::start_writing() {
  const std::lock_guard lock(mutex_);
  State& s = *state_;
  if (s.status != WriterStatus::unknown || (!s.video && !s.audio)) return false;
  // Sets the status directly, because `State::fail` changes it only while writing and the status
  // here is still unknown.
  const auto failed = [&](std::string message) {
    s.status = WriterStatus::failed;
    s.keep_error(std::move(message));
    s.drop_output();
    return false;
  };
  if (s.fragmenting && file_type_ != MovieFileType::quick_time_movie)
    return failed("Fragments are only written to QuickTime movies here.");
  std::error_code made;
  const auto folder = parent_or_dot(path_);
  make_package_folders(folder, made);
  if (made) return failed(system_text(made));

  if (file_type_ == MovieFileType::wave) {
    auto fd = create_file(path_);
    if (!fd) return failed(fd.error());
    s.output.emplace(BufferedFile(std::move(*fd)));
    const auto channels =
        s.audio ? static_cast<std::uint16_t>(std::clamp<std::int64_t>(s.audio->settings.channel_count(), 1, 0xFFFF))
                : 2;
    // A placeholder with a data size of 0; `finish_writing` writes the header again once the
    // number of bytes is known.
    if (auto written = s.output->file.append(wav_header(channels, 0)); !written) return failed(written.error());
  } else if (file_type_ != MovieFileType::quick_time_movie && s.optimize_for_network_use) {
    const std::string name = path_.filename().string();
    // A marked temporary, held while it is written, so a killed export leaves nothing that the sweep of the
    // folder doesn't take and a running one loses nothing to another process's sweep.
    HeldTemporary scratch(folder / ((name.empty() ? std::string("movie") : name) + ".mdat"));
    auto fd = create_file(scratch.path());
    if (!fd) return failed(fd.error());
    // The temporary receives sample data alone, with no boxes, so chunk offsets count from 0 and
    // the headers come when the movie is put together.
    s.output.emplace(BufferedFile(std::move(*fd)), std::move(scratch));
  } else {
    auto fd = create_file(path_);
    if (!fd) return failed(fd.error());
    s.output.emplace(BufferedFile(std::move(*fd)));
    Bytes head = ftyp(file_type_);
    // Only a QuickTime movie gets the spare 8 bytes. Without them the `mdat` header can't grow to
    // 64 bits, which is why `finish_writing` refuses other types over the limit.
    if (file_type_ == MovieFileType::quick_time_movie) put_bytes(head, *bx(fourcc("wide"), {}));
    s.output->mdat_at = head.size();
    put_bytes(head, open_mdat_header());
    if (auto written = s.output->file.append(head); !written) return failed(written.error());
    s.output->data_start = head.size();
    // Fragmented movies record file offsets, since each cut opens another `mdat`. A plain movie
    // counts from its data and adds the start when the index is built.
    s.output->position = s.fragmenting ? s.output->data_start : 0;
    if (s.fragmenting) {
      // The sync is optional: if it doesn't start, the recording goes on and cuts skip the signal.
      if (auto sync = DiskSync::start(s.output->file.fd())) s.fragmenting->disk_sync.emplace(std::move(*sync));
    }
  }
  s.status = WriterStatus::writing;
  return true;
}

// For a fragmented recording this belongs before the first append, because the first planned cut
// is fixed from it. Without a session start the index uses 0 and the cuts count from the first
// time they see.
void PortableWriter::start_session(Time at) {
  const std::lock_guard lock(mutex_);
  state_->session_start = at;
}

bool PortableWriter::is_ready_for_more_media_data(TrackKind kind) {
  const std::lock_guard lock(mutex_);
  const State& s = *state_;
  if (s.status != WriterStatus::writing) return false;
  // Depends only on the track being present and unfinished, not on how much is pending.
  return kind == TrackKind::video ? s.video && !s.video->finished : s.audio && !s.audio->finished;
}

bool PortableWriter::append_video(EncodedSample sample) {
  const std::lock_guard lock(mutex_);
  State& s = *state_;
  // Checked before the status, so an empty sample leaves a message in any state and makes a
  // running writer fail.
  if (sample.data().empty()) {
    s.fail("a video sample without its data");
    return false;
  }
  if (s.status != WriterStatus::writing || !s.video || s.video->finished) return false;
  VideoTrack& track = *s.video;
  const Time decode = sample.decode_time();
  Result<void, std::string> done;
  if (!s.fragmenting) {
    track.entries.push_back({sample.presentation_time(), decode, sample.duration(),
                             static_cast<std::uint32_t>(sample.data().size()), sample.is_key()});
    done = s.add_video_bytes(sample.data(), sample.duration());
  } else {
    if (!track.time_origin) track.time_origin = decode;
    // The order matters. The new decode time settles the held picture's length, the cut then takes
    // that picture in, and only afterwards is the new one held, so it belongs to the next
    // fragment.
    done = s.promote_held(decode);
    if (done) done = s.cut_if_due(decode, 0);
    if (done) {
      // The sample's times and key flag are read before `into_parts` takes it apart.
      const Time presentation = sample.presentation_time(), duration = sample.duration();
      const bool key = sample.is_key();
      track.held = HeldSample{std::move(std::move(sample).into_parts().data), presentation, decode, duration, key};
    }
  }
  if (!done) {
    s.fail(std::move(done.error()));
    return false;
  }
  return true;
}

bool PortableWriter::append_audio(std::span<const float> interleaved, Time first_frame) {
  const std::lock_guard lock(mutex_);
  State& s = *state_;
  if (s.status != WriterStatus::writing || !s.audio || s.audio->finished) return false;
  AudioTrack& track = *s.audio;
  const std::size_t frames = stereo_frame_count(interleaved.size());
  std::uint64_t gap = 0;
  // Sound that first arrives after the first index was written: that index was built without its
  // start. The delay since the session's start is filled with silence, so the track begins there
  // instead.
  if (s.fragmenting && s.fragmenting->indexed && !track.started && s.session_start &&
      s.session_start->flicks < first_frame.flicks) {
    gap = static_cast<std::uint64_t>(std::max<std::int64_t>(
        0, in_time_scale(Time{first_frame.flicks - s.session_start->flicks}, track.settings.sample_rate)));
    // Counting back whole frames keeps the first real frame exactly at its own time. With the
    // session at 0 and sound from 1 s, the gap is 48,000 frames and the start comes out as 0; any
    // part of a frame stays in the start.
    track.start = Time{first_frame.flicks - static_cast<std::int64_t>(gap) * kFlicksPerFrame};
  } else if (!track.started) {
    track.start = first_frame;
  }
  track.started = true;
  track.frames += gap + frames;

  const auto channels = static_cast<std::size_t>(track.settings.channel_count());
  // `converted` is declared outside the branch because `samples` points into it until the end of
  // the call.
  std::vector<float> converted;
  std::span<const float> samples = interleaved.first(frames * 2);
  if (channels != 2) {
    converted = from_stereo(samples, channels);
    samples = converted;
  }

  const auto run = [&]() -> Result<void, std::string> {
    if (track.encoder) {
      AacPackets packets;
      // Only a fragmented recording's first sound after its session start has a gap to fill.
      const std::vector<float> silence(gap > 0 ? 4800 * channels : 0, 0.0f);
      // Silence goes in blocks of up to 4800 frames, a tenth of a second: a gap of 10,000 frames
      // is encoded as 4800, 4800 and 400.
      for (std::uint64_t left = gap; left > 0;) {
        const std::size_t block = static_cast<std::size_t>(std::min<std::uint64_t>(left, 4800));
        TRY(track.encoder->encode(std::span(silence).first(block * channels), packets));
        left -= block;
      }
      TRY(track.encoder->encode(samples, packets));
      TRY(s.add_audio_packets(packets));
    } else {
      Bytes pcm;
      put_pcm24(samples, pcm);
      // A WAVE file has no chunks or index, so PCM goes straight to the file and only the byte
      // count is kept.
      if (file_type_ == MovieFileType::wave) {
        if (!s.output) return unexpected(std::string(kNoFile));
        TRY(s.output->file.append(pcm));
        s.output->position += pcm.size();
        return {};
      }
      TRY(s.add_audio_frames(pcm, 3 * channels));
    }
    if (s.fragmenting) {
      // With video present, the pictures normally make the cut, and sound does so only when they
      // are half an interval late. For an interval of 2 s and a cut planned at 2 s, sound waits
      // until 3 s. Sound alone cuts on time.
      const std::int64_t tolerance = s.video ? s.fragmenting->interval.flicks / 2 : 0;
      TRY(s.cut_if_due(Time{first_frame.flicks + static_cast<std::int64_t>(frames) * kFlicksPerFrame}, tolerance));
    }
    return {};
  };
  if (auto done = run(); !done) {
    s.fail(std::move(done.error()));
    return false;
  }
  return true;
}

// Only stops further appends. Packets still inside the encoder are fetched by `finish_writing`.
void PortableWriter::mark_as_finished(TrackKind kind) {
  const std::lock_guard lock(mutex_);
  State& s = *state_;
  if (kind == TrackKind::video && s.video) s.video->finished = true;
  if (kind == TrackKind::audio && s.audio) s.audio->finished = true;
}

WriterStatus PortableWriter::status() {
  const std::lock_guard lock(mutex_);
  return state_->status;
}

std::optional<std::string> PortableWriter::error() {
  const std::lock_guard lock(mutex_);
  return state_->error;
}

void PortableWriter::cancel_writing() {
  const std::lock_guard lock(mutex_);
  State& s = *state_;
  // A completed movie is left alone. A failed writer can still be cancelled, which removes its
  // partial file.
  if (s.status == WriterStatus::completed || s.status == WriterStatus::cancelled) return;
  s.status = WriterStatus::cancelled;
  // The sync stops before the output goes, since it works on the output's descriptor.
  s.stop_sync();
  s.fragmenting.reset();
  s.drop_output();
  std::error_code ignored;
  std::filesystem::remove(path_, ignored);
}

// Goes into the index as it is built, so it has to be set before `finish_writing`.
void PortableWriter::end_session(Time at) {
  const std::lock_guard lock(mutex_);
  state_->session_end = at;
}

void PortableWriter::finish_writing() {
  const std::lock_guard lock(mutex_);
  State& s = *state_;
  if (s.status != WriterStatus::writing) return;

  // Fetches the packets the encoder still holds back. They must be added before the last chunks
  // are flushed, or the end of the sound would be missing from both data and index.
  const auto finish_encoder = [&]() -> Result<void, std::string> {
    if (!s.audio || !s.audio->encoder) return {};
    AacPackets packets;
    TRY(s.audio->encoder->finish(packets));
    return s.add_audio_packets(packets);
  };
  const auto index_context = [&](std::optional<Time> clip_end) {
    return MovieIndexContext{clip_end,         s.session_end, s.session_start.value_or(Time{0}),
                             now_since_1904(), false,         file_type_};
  };
  // `base` is what turns recorded chunk offsets into file offsets: the data's start for plain and
  // fast-start movies, 0 for fragmented ones, whose offsets already count from the start of the
  // file.
  const auto build = [&](const MovieIndexContext& context, std::uint64_t base) -> Result<Bytes, std::string> {
    auto index = moov(context, s.video ? &*s.video : nullptr, s.audio ? &*s.audio : nullptr, base);
    if (!index) return unexpected(index.error().text());
    return std::move(*index);
  };

  const auto run = [&]() -> Result<void, std::string> {
    if (file_type_ == MovieFileType::wave) {
      if (!s.output) return unexpected(std::string(kNoFile));
      const auto channels =
          s.audio ? static_cast<std::uint16_t>(std::clamp<std::int64_t>(s.audio->settings.channel_count(), 1, 0xFFFF))
                  : 2;
      TRY(s.output->file.write_at(0, wav_header(channels, s.output->position)));
      return s.output->file.close();
    }
    if (!s.fragmenting) {
      TRY(finish_encoder());
      if (!s.output) return unexpected(std::string(kNoFile));
      if (s.audio) TRY(s.flush(s.audio->pending, s.audio->chunks));
      if (s.video) TRY(s.flush(s.video->pending, s.video->chunks));
      Output& out = *s.output;
      TRY(out.file.flush());
      const MovieIndexContext context = index_context(std::nullopt);
      if (!out.scratch) {
        // Built after the last flush, so that the chunk lists are complete.
        const Bytes index = TRY(build(context, out.data_start));
        if (!s.fits(out.position + 8) && file_type_ != MovieFileType::quick_time_movie)
          return unexpected(std::string("the movie's data is over 4 GB"));
        TRY(out.file.append(index));
        if (s.fits(out.position + 8))
          TRY(out.file.write_at(out.mdat_at, mdat_size_field(out.position + 8)));
        else
          TRY(out.file.write_at(out.mdat_at - 8, large_mdat_header(out.position + 16)));
        return out.file.close();
      }
      // Fast start: the index goes first, so the data's offsets depend on the index's own length.
      TRY(out.file.close());
      const bool large = !s.fits(out.position + 8);
      const Bytes head = ftyp(file_type_);
      const std::size_t header = large ? 16 : 8;
      // The first build serves only to learn the length. With a 32-byte `ftyp`, an index of 1,000
      // bytes and an 8-byte header, the data starts at 1,040 and the index is built again with
      // that base. If its length changes, the base is wrong and another round follows.
      Bytes index = TRY(build(context, 0));
      for (int attempt = 0; attempt < 3; ++attempt) {
        const std::size_t length = index.size();
        index = TRY(build(context, head.size() + length + header));
        if (index.size() == length) break;  // a switch to 64-bit offsets changes the length once
      }
      auto fd = create_file(path_);
      if (!fd) return unexpected(fd.error());
      BufferedFile movie(std::move(*fd));
      TRY(movie.append(head));
      TRY(movie.append(index));
      TRY(movie.append(large ? large_mdat_header(out.position + 16) : *mdat_header(out.position, false)));
      const int scratch = ::open(out.scratch->path().c_str(), O_RDONLY | O_CLOEXEC);
      if (scratch < 0) return unexpected(system_text(last_os_error()));
      // Owns the descriptor, so each early return below closes it.
      const FileDescriptor scratch_fd(scratch);
      Bytes block(kCopyBlock);
      for (;;) {
        const ssize_t got = ::read(scratch, block.data(), block.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return unexpected(system_text(last_os_error()));
        if (got == 0) break;
        TRY(movie.append(std::span(block).first(static_cast<std::size_t>(got))));
      }
      TRY(movie.close());
      // Removed only after the movie has closed without an error. On an earlier return
      // `drop_output` removes the temporary instead.
      std::error_code ignored;
      std::filesystem::remove(out.scratch->path(), ignored);
      out.scratch.reset();
      return {};
    }

    // Fragmented: one more fragment for what came after the last cut, then the plain index of everything.
    TRY(finish_encoder());
    // No picture follows the last one, so it keeps its stated duration. It must be in the track
    // before the final cut and the index.
    if (s.video) TRY(s.promote_held(std::nullopt));
    if (!s.output) return unexpected(std::string(kNoFile));
    // A recording that ended before its first cut has no index yet and needs no fragment; the
    // plain index below covers it alone.
    if (s.fragmenting->indexed && s.has_unfragmented()) TRY(s.cut());
    if (s.audio) TRY(s.flush(s.audio->pending, s.audio->chunks));
    if (s.video) TRY(s.flush(s.video->pending, s.video->chunks));
    Output& out = *s.output;
    TRY(out.file.flush());
    std::optional<Time> clip_end;
    if (s.session_end && s.video && !s.video->entries.empty()) {
      // Samples are stored in decode order, so the last one needn't end last on screen. The
      // largest end over all of them is taken, and the clip ends there or at the session's end,
      // whichever is earlier.
      std::int64_t last = std::numeric_limits<std::int64_t>::min();
      for (const auto& entry : s.video->entries)
        last = std::max(last, entry.presentation_time.flicks + entry.duration.flicks);
      clip_end = Time{std::min(s.session_end->flicks, last)};
    }
    const Bytes index = TRY(build(index_context(clip_end), 0));
    const std::uint64_t index_at = out.file.end();
    TRY(out.file.append(index));
    TRY(out.file.flush());
    s.stop_sync();
    const bool indexed = s.fragmenting->indexed;
    // The final index has to be on disk before the headers at the front change, or a power loss
    // between the two could leave a movie pointing at an index that isn't there.
    if (indexed) full_file_sync(out.file.fd());
    const std::uint64_t head = ftyp(MovieFileType::quick_time_movie).size();
    // Stretches the first `mdat` over all fragments and their boxes, up to the final index. With a
    // 20-byte `ftyp` its header is at 28; if the index is at 1,028, the size is 1,000. The 64-bit
    // form starts at 20, over the 'wide' box, with a size of 1,008.
    const std::uint64_t stretched = index_at - (head + 8);
    if (s.fits(stretched))
      TRY(out.file.write_at(head + 8, mdat_size_field(stretched)));
    else
      TRY(out.file.write_at(head, large_mdat_header(index_at - head)));
    if (indexed) {
      Bytes hidden;
      put32(hidden, fourcc("hoov"));
      // A box's type stands 4 bytes in, after its size. Only the type of the first index changes,
      // from 'moov' to 'hoov', so the box keeps its length and the final index is the one left as
      // 'moov'.
      TRY(out.file.write_at(s.fragmenting->first_index_at + 4, hidden));
    }
    full_file_sync(out.file.fd());
    return out.file.close();
  };

  // A failure drops the output and any temporary, while the target file stays as far as it was
  // written.
  if (auto done = run(); !done) {
    s.fail(std::move(done.error()));
    s.drop_output();
    return;
  }
  // Stops the sync before the descriptor goes, and marks the movie completed only after everything
  // is closed.
  s.stop_sync();
  s.output.reset();
  s.status = WriterStatus::completed;
}

}  // namespace corvelin::av::mux
