/*
 * Writes made-up long recordings in which the boxes are real and the picture and sound bytes are
 * holes in a sparse file. Both writers draw a size for every frame and packet, add the sizes up to
 * learn where each piece would lie, and build the sample tables or fragments from those offsets.
 * Only then do they open the file at its full length and write the boxes at their places.
 * LongRecordings makes one-hour and four-hour files of both layouts in a folder of its own and
 * deletes the folder when it is destroyed.
 */
#include "long_recording.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "media/io/quicktime/atoms.h"
#include "media/io/testing/box_builder.h"

namespace corvelin::bench {
namespace {

namespace fs = std::filesystem;
using namespace corvelin::av::quicktime;
using namespace corvelin::av::quicktime::testing;

// The three belong together: 15360 ticks a second / 512 ticks a frame = 30 frames a second.
constexpr std::uint32_t video_scale = 15360, frame_ticks = 512, frames_per_second = 30;
// 48000 / 1024 is 46.875, so 47 whole packets make 48,128 samples, slightly more than a second of
// sound.
constexpr std::uint32_t sound_rate = 48000, packet_frames = 1024, packets_per_second = 47;
// 60 frames are two seconds, the length of a fragment, so every fragment starts on a key frame.
// Change this and the fragment step in write_fragmented_recording together.
constexpr std::uint32_t frames_per_key = 60;

struct Samples {
  std::vector<std::uint32_t> video, sound;
};

// The fixed seed gives the same sizes on every run with the same standard library. All video sizes
// are drawn before the sound, so a longer recording begins with the same video sizes as a shorter
// one, but its packet sizes differ.
Samples draw_sizes(std::uint64_t seconds) {
  std::mt19937 random(20261217);
  std::uniform_int_distribution<std::uint32_t> key(20000, 30000), other(1000, 6000), packet(300, 400);
  Samples sizes;
  for (std::uint64_t i = 0; i < seconds * frames_per_second; ++i)
    sizes.video.push_back(i % frames_per_key == 0 ? key(random) : other(random));
  for (std::uint64_t i = 0; i < seconds * packets_per_second; ++i) sizes.sound.push_back(packet(random));
  return sizes;
}

// The fixed 78-byte part of a visual sample entry, with no codec configuration after it. Numbers
// are big-endian: 1920 is stored as 7, 128 and 1080 as 4, 56.
ByteVector visual_entry() {
  ByteVector b(78, 0);
  b[7] = 1;  // data reference index
  b[24] = 1920 >> 8, b[25] = 1920 & 0xff, b[26] = 1080 >> 8, b[27] = 1080 & 0xff;
  return b;
}

ByteVector sound_entry() {
  ByteVector b(28, 0);
  b[7] = 1;
  b[17] = 2, b[19] = 16;
  b[24] = sound_rate >> 8, b[25] = sound_rate & 0xff;
  return b;
}

ByteVector sample_entry(std::string_view format, const ByteVector& body) {
  ByteVector b = version_flags(0);
  put32(b, 1);
  return box("stsd", concat({b, box(format, body)}));
}

// The duration counts in units of scale, not in the movie's milliseconds. A handler other than
// vide gets a track of zero width and height.
ByteVector full_track(std::uint32_t id, std::string_view handler, std::string_view format, const ByteVector& entry,
                      std::uint32_t scale, std::uint64_t duration, const ByteVector& tables) {
  return box("trak", {tkhd(id, handler == "vide" ? 1920 : 0, handler == "vide" ? 1080 : 0),
                      box("mdia", {mdhd(scale, duration), hdlr(handler),
                                   box("minf", {box("stbl", {sample_entry(format, entry), tables})})})});
}

// The values are a flat list of words. An stsc entry takes three of them, so {1, 30, 1} counts as
// one entry. prefix_words acts as a switch: any value but 0 writes a single zero word.
ByteVector table(std::string_view type, const std::vector<std::uint32_t>& values, std::uint32_t prefix_words = 0) {
  ByteVector b = version_flags(0);
  if (prefix_words) put32(b, 0);  // stsz: no constant size
  put32(b, static_cast<std::uint32_t>(values.size() / (type == "stsc" ? 3 : 1)));
  for (std::uint32_t v : values) put32(b, v);
  return box(type, b);
}

// The composition offset of a frame at `position` in its group: the key frame is shown two frames late, the two
// after it one frame early.
std::int32_t open_gop_offset(std::uint64_t position) {
  // Around the key frame at position 60, decode times 30720, 31232 and 31744 become show times
  // 31744, 30720 and 31232. The two frames after the key are shown before it, and no two frames
  // share a time.
  const std::uint64_t p = position % frames_per_key;
  return p == 0 ? 2 * static_cast<std::int32_t>(frame_ticks) : p <= 2 ? -static_cast<std::int32_t>(frame_ticks) : 0;
}

std::string_view video_format(RecordingVideo video) { return video == RecordingVideo::h264 ? "avc1" : "hvc1"; }

// Offsets take 64 bits each, so a chunk may lie beyond 4 GiB.
ByteVector chunk_offsets(const std::vector<std::uint64_t>& offsets) {
  ByteVector b = version_flags(0);
  put32(b, static_cast<std::uint32_t>(offsets.size()));
  for (std::uint64_t o : offsets) put64(b, o);
  return box("co64", b);
}

// Owns the descriptor and sets the file's full length at once. Ranges that are not written read as
// zeros and take no disk space where the file system supports holes. A failure ends the process,
// so no benchmark runs on a damaged recording.
class SparseFile {
 public:
  SparseFile(const fs::path& path, std::uint64_t length)
      : fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)) {
    if (fd_ < 0 || ::ftruncate(fd_, static_cast<off_t>(length)) != 0) std::abort();
  }
  ~SparseFile() { ::close(fd_); }
  void write(std::uint64_t at, const ByteVector& bytes) {
    if (::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(at)) != static_cast<ssize_t>(bytes.size()))
      std::abort();
  }

 private:
  int fd_;
};

// A size field of 1 says that the real 64-bit size follows the type. That size includes these 16
// header bytes, which the writers also add when they compute offsets.
ByteVector mdat_header(std::uint64_t body) {
  ByteVector b;
  put32(b, 1);
  put32(b, fourcc("mdat"));
  put64(b, body + 16);
  return b;
}

const ByteVector file_type = box("ftyp", ByteVector{'i', 's', 'o', 'm', 0, 0, 2, 0, 'i', 's', 'o', 'm'});

// ftyp, one mdat with a chunk of video then one of sound per second, the movie box last.
}  // namespace

void write_plain_recording(const fs::path& path, std::uint64_t seconds, RecordingVideo video) {
  const Samples sizes = draw_sizes(seconds);
  std::vector<std::uint64_t> video_chunks, sound_chunks;
  std::uint64_t at = file_type.size() + 16;
  // Each second is one video chunk followed by one sound chunk; a chunk's offset is noted before
  // its samples are added to the position.
  for (std::uint64_t s = 0; s < seconds; ++s) {
    video_chunks.push_back(at);
    for (std::uint32_t i = 0; i < frames_per_second; ++i) at += sizes.video[s * frames_per_second + i];
    sound_chunks.push_back(at);
    for (std::uint32_t i = 0; i < packets_per_second; ++i) at += sizes.sound[s * packets_per_second + i];
  }
  std::vector<std::uint32_t> keys;
  // Sync samples are numbered from 1, so the keys are 1, 61, 121 and so on.
  for (std::uint32_t i = 0; i < sizes.video.size(); i += frames_per_key) keys.push_back(i + 1);
  const auto video_count = static_cast<std::uint32_t>(sizes.video.size());
  const auto sound_count = static_cast<std::uint32_t>(sizes.sound.size());
  // One stts entry covers all frames because they last equally long, and one stsc entry covers all
  // chunks because each holds 30 frames.
  ByteVector video_tables =
      concat({stts({{video_count, frame_ticks}}), table("stss", keys), table("stsz", sizes.video, 1),
              table("stsc", {1, frames_per_second, 1}), chunk_offsets(video_chunks)});
  if (video == RecordingVideo::hevc_open_gops) {
    std::vector<std::uint32_t> offsets;
    for (std::uint32_t i = 0; i < video_count; ++i) {
      offsets.push_back(1);
      offsets.push_back(static_cast<std::uint32_t>(open_gop_offset(i)));
    }
    // Version 1 makes the offsets signed, which the -512 of the early frames needs. The count is
    // the number of pairs, one per frame, not the number of words in the list.
    ByteVector ctts = version_flags(1);
    put32(ctts, video_count);
    for (std::uint32_t v : offsets) put32(ctts, v);
    video_tables = concat({video_tables, box("ctts", ctts)});
  }
  const ByteVector sound_tables = concat({stts({{sound_count, packet_frames}}), table("stsz", sizes.sound, 1),
                                          table("stsc", {1, packets_per_second, 1}), chunk_offsets(sound_chunks)});
  const ByteVector moov = box("moov", {mvhd(1000, seconds * 1000),
                                       full_track(1, "vide", video_format(video), visual_entry(), video_scale,
                                                  std::uint64_t{video_count} * frame_ticks, video_tables),
                                       full_track(2, "soun", "mp4a", sound_entry(), sound_rate,
                                                  std::uint64_t{sound_count} * packet_frames, sound_tables)});
  // The position now stands at the end of the media, which is where the movie box goes.
  SparseFile file(path, at + moov.size());
  file.write(0, concat({file_type, mdat_header(at - file_type.size() - 16)}));
  file.write(at, moov);
}

// ftyp, a movie box with the defaults only, then per two seconds a moof of both tracks and its mdat.
void write_fragmented_recording(const fs::path& path, std::uint64_t seconds, RecordingVideo video) {
  const bool reordered = video == RecordingVideo::hevc_open_gops;
  const Samples sizes = draw_sizes(seconds);
  // The tables stay empty because the samples are described in the fragments.
  const ByteVector empty_tables = concat({stts({}), table("stsz", {}, 1), table("stsc", {}), table("stco", {})});
  // The video default flags 0x10000 mark a sample as not a key frame, so each run has to override
  // them for its first frame.
  const ByteVector moov =
      fragmented_moov(1000,
                      {full_track(1, "vide", video_format(video), visual_entry(), video_scale, 0, empty_tables),
                       full_track(2, "soun", "mp4a", sound_entry(), sound_rate, 0, empty_tables)},
                      concat({trex(1, frame_ticks, 0, 0x10000), trex(2, packet_frames, 0)}));
  // The boxes are collected first because the file's length is known only after the last fragment.
  std::vector<std::pair<std::uint64_t, ByteVector>> writes{{0, concat({file_type, moov})}};
  std::uint64_t at = file_type.size() + moov.size();
  std::uint32_t sequence = 0;
  for (std::uint64_t s = 0; s < seconds; s += 2) {
    // An odd length ends in a one-second fragment: 5 seconds give 2, 2 and 1.
    const std::uint64_t span = std::min<std::uint64_t>(2, seconds - s);
    const auto frames = static_cast<std::uint32_t>(span * frames_per_second);
    const auto packets = static_cast<std::uint32_t>(span * packets_per_second);
    // Builds a track run. The words must follow the order the flags imply: count, data offset
    // (0x1), first sample's flags (0x4), then for each sample its size (0x200) and, if reordered,
    // its composition offset (0x800). Version 1 makes that offset signed.
    const auto run = [&](std::uint32_t data_offset, bool is_video) {
      ByteVector b;
      put32(b, is_video ? frames : packets);
      put32(b, data_offset);
      if (is_video) put32(b, 0);  // the first frame is a key frame
      const std::uint64_t first = is_video ? s * frames_per_second : s * packets_per_second;
      for (std::uint32_t i = 0; i < (is_video ? frames : packets); ++i) {
        put32(b, is_video ? sizes.video[first + i] : sizes.sound[first + i]);
        if (is_video && reordered) put32(b, static_cast<std::uint32_t>(open_gop_offset(first + i)));
      }
      if (!is_video) return full_box("trun", 0, 0x1 | 0x200, b);
      return full_box("trun", reordered ? 1 : 0, 0x1 | 0x4 | 0x200 | (reordered ? 0x800 : 0), b);
    };
    std::uint64_t video_bytes = 0, sound_bytes = 0;
    for (std::uint32_t i = 0; i < frames; ++i) video_bytes += sizes.video[s * frames_per_second + i];
    for (std::uint32_t i = 0; i < packets; ++i) sound_bytes += sizes.sound[s * packets_per_second + i];
    const std::uint32_t number = ++sequence;
    const auto moof_of = [&](std::uint32_t moof_size) {
      // Data offsets count from the start of the moof, as the tfhd flag 0x020000 says, so they
      // skip the moof and the 16-byte mdat header. The sound lies after all of the fragment's
      // video bytes.
      const std::uint32_t data = moof_size + 16;
      return box("moof",
                 {mfhd(number),
                  box("traf", {full_box("tfhd", 0, 0x020000, words({1})), tfdt(s * video_scale), run(data, true)}),
                  box("traf", {full_box("tfhd", 0, 0x020000, words({2})), tfdt(s * packets_per_second * packet_frames),
                               run(static_cast<std::uint32_t>(data + video_bytes), false)})});
    };
    // The moof holds offsets that depend on its own size. All its fields have a fixed width, so a
    // first build with 0 gives the right size for the second.
    const ByteVector moof = moof_of(static_cast<std::uint32_t>(moof_of(0).size()));
    writes.emplace_back(at, concat({moof, mdat_header(video_bytes + sound_bytes)}));
    at += moof.size() + 16 + video_bytes + sound_bytes;
  }
  SparseFile file(path, at);
  for (const auto& [offset, bytes] : writes) file.write(offset, bytes);
}

LongRecordings::LongRecordings()
    : dir(fs::temp_directory_path() / ("corvelin-long-recordings-" + std::to_string(::getpid()))),
      plain_1h(dir / "plain_1h.mov"),
      plain_4h(dir / "plain_4h.mov"),
      fragmented_1h(dir / "fragmented_1h.mp4"),
      fragmented_4h(dir / "fragmented_4h.mp4") {
  // Must come before the writers, because opening a file creates the file but not its folder.
  fs::create_directories(dir);
  write_plain_recording(plain_1h, 3600);
  write_plain_recording(plain_4h, 4 * 3600);
  write_fragmented_recording(fragmented_1h, 3600);
  write_fragmented_recording(fragmented_4h, 4 * 3600);
}

// The paths lead nowhere once the object is gone, so it has to outlive every reader of the files.
LongRecordings::~LongRecordings() { fs::remove_all(dir); }

}  // namespace corvelin::bench
