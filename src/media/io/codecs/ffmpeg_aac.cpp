/*
 * Runs AAC coding in an ffmpeg child, with raw floats on one side of the pipes and ADTS frames on
 * the other. The caller's thread writes to the child's input, while a reader thread parses its
 * output into a queue guarded by a mutex, and a collector thread keeps its error text. Encode and
 * decode calls hand back whatever has arrived so far, so results lag behind the input. Finishing
 * closes the input, joins the threads and then drains the queue, which is how the tail of the
 * sound gets out. The ADTS helpers translate between the AudioSpecificConfig, frame headers and
 * bare packets.
 */
#include "media/io/codecs/ffmpeg_aac.h"

#include <signal.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <functional>
#include <mutex>
#include <string_view>
#include <thread>

#include <fmt/format.h>

#include "core/text/unicode_text.h"
#include "media/io/codecs/bitstream.h"
#include "media/io/ffmpeg/child_process.h"
#include "media/io/ffmpeg/locate.h"

namespace corvelin::av::audio {

namespace {

constexpr std::size_t read_block = 65536;
// A threshold, not a cap: the packet that crosses it goes out whole in the same write.
constexpr std::size_t kGatheredBytes = 16384;

// The position in the table is the index written into the config and the ADTS header, so the order
// must not change: 48000 is 3, 44100 is 4.
constexpr std::array<std::uint32_t, 13> frequency_table = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                                           22050, 16000, 12000, 11025, 8000,  7350};

}  // namespace

// The child and the two threads beside it. The reader thread owns the output pipe and the collector the error
// pipe; both end with the child's output. They are always joined before the child is reaped, so the reader may
// kill the child by its id.
class FfmpegCoderChild {
 public:
  using Reader = std::function<void(int output, pid_t child, FfmpegCoderChild& self)>;

  static Result<std::unique_ptr<FfmpegCoderChild>, std::string> start(const std::filesystem::path& executable,
                                                                      const std::vector<std::string>& arguments,
                                                                      Reader reader) {
    auto spawned = ChildProcess::spawn(executable, arguments);
    if (!spawned) return unexpected(fmt::format("ffmpeg didn't start: {}", spawned.error()));
    // Owned before the threads start, so that an early return runs the destructor, which ends the
    // child.
    auto self = std::unique_ptr<FfmpegCoderChild>(new FfmpegCoderChild(std::move(*spawned)));
    if (self->process_.output().get() < 0) return unexpected(std::string("ffmpeg has no output"));
    // Passed to the reader by value, so that thread needn't touch `process_` while the owner is
    // using it.
    const pid_t pid = self->process_.pid();
    // The raw `self` stays valid because the destructor joins this thread before the members go.
    self->reader_ = std::thread([self = self.get(), output = std::move(self->process_.output()), pid,
                                 reader = std::move(reader)] { reader(output.get(), pid, *self); });
    // The error pipe needs a thread of its own: a child blocked on a full error pipe would stop
    // reading its input. The text is gathered outside the lock, so the reader can go on queueing
    // meanwhile.
    self->collector_ = std::thread([self = self.get(), error = std::move(self->process_.error())] {
      std::string text = read_to_end(error.get());
      const std::lock_guard lock(self->mutex_);
      self->errors_ = std::move(text);
    });
    return self;
  }

  // The kill has to come before the join. The threads end when the child's pipes do, and a child
  // that ignores its closed input would keep them waiting.
  ~FfmpegCoderChild() {
    if (process_.input().get() >= 0) process_.input().close();
    process_.kill();
    join();
  }  // the process reaps the child

  // Writes while the input is open.
  Result<void, std::string> write(std::string_view bytes) {
    // With no open input the bytes are dropped and the call succeeds.
    if (process_.input().get() < 0) return {};
    if (auto written = write_all(process_.input().get(), bytes); !written)
      return unexpected(fmt::format("ffmpeg stopped reading: {}", written.error().message()));
    return {};
  }

  // Closes the input, waits for the threads and the child; the failure text for an unsuccessful exit starts
  // with `failure`.
  Result<void, std::string> end(std::string_view failure) {
    // The exit status is reported once; a later call returns success at once, whatever the first
    // one said.
    if (ended_) return {};
    ended_ = true;
    // Closing the input tells the child that no more is coming, so it can flush and exit. Joining
    // first would wait on a child that is itself waiting for input.
    if (process_.input().get() >= 0) process_.input().close();
    join();
    auto status = process_.wait();
    if (!status) return unexpected(status.error());
    if (status->success()) return {};
    // The collector has been joined by now, so the text is complete.
    const std::lock_guard lock(mutex_);
    return unexpected(fmt::format("{}: {}", failure, trim_whitespace_and_newlines(errors_)));
  }

  // `into` is `packets` or `blocks` of this same object; the reader threads add to them through
  // here, so the lock is held for each push.
  template <typename Item>
  void send(std::vector<Item>& into, Item item) {
    const std::lock_guard lock(mutex_);
    into.push_back(std::move(item));
  }

  mux::AacPackets packets;                 // from the encoder's reader, guarded by the mutex
  std::vector<std::vector<float>> blocks;  // from the decoder's reader, guarded by the mutex

  // Appends what has been queued, in order, and doesn't wait for more.
  void take_packets(mux::AacPackets& into) {
    const std::lock_guard lock(mutex_);
    for (auto& packet : packets) into.push_back(std::move(packet));
    packets.clear();
  }

  // Joins the blocks into one run of samples; where one block ended has no meaning to the caller.
  void take_blocks(std::vector<float>& into) {
    const std::lock_guard lock(mutex_);
    for (const auto& block : blocks) into.insert(into.end(), block.begin(), block.end());
    blocks.clear();
  }

 private:
  explicit FfmpegCoderChild(ChildProcess process) : process_(std::move(process)) {}

  // The checks let the destructor run after `end()` has already joined, or before the threads were
  // started.
  void join() {
    if (reader_.joinable()) reader_.join();
    if (collector_.joinable()) collector_.join();
  }

  // Declared first and so destroyed last, after the threads and the queues.
  ChildProcess process_;
  std::thread reader_;
  std::thread collector_;
  std::mutex mutex_;
  std::string errors_;
  bool ended_ = false;
};

namespace {

// Reads up to one block; false at the end of the output or a read error.
bool read_more(int fd, std::vector<std::uint8_t>& buffer) {
  // New bytes go behind what the last call left over, so a frame or a float cut by a read is
  // completed here.
  const std::size_t had = buffer.size();
  buffer.resize(had + read_block);
  ssize_t got;
  // A signal can interrupt the read before any data comes; that isn't the end of the output.
  do got = ::read(fd, buffer.data() + had, read_block);
  while (got < 0 && errno == EINTR);
  // Shrinks to what really came. An error gives -1, taken as 0, which leaves the buffer as it was.
  buffer.resize(had + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
  return got > 0;
}

void read_adts(int output, pid_t child, FfmpegCoderChild& self) {
  std::vector<std::uint8_t> buffer;
  mux::AacPackets frames;
  while (read_more(output, buffer)) {
    const bool in_sync = take_adts_frames(buffer, frames);
    // Frames found before the sync was lost are still passed on.
    for (auto& frame : frames) self.send(self.packets, std::move(frame));
    frames.clear();
    if (!in_sync) {
      // A child whose output we stop reading would block on the full pipe and never read its input again;
      // ending it makes the owner's next write fail instead of waiting for ever.
      ::kill(child, SIGKILL);
      return;
    }
  }
}

void read_floats(int output, pid_t, FfmpegCoderChild& self) {
  std::vector<std::uint8_t> buffer;
  while (read_more(output, buffer)) {
    // A read can end in the middle of a float: of 10 bytes, 8 make two samples and 2 wait for the
    // next read.
    const std::size_t whole = buffer.size() / 4;
    std::vector<float> block(whole);
    static_assert(std::endian::native == std::endian::little, "the pipe carries little-endian floats");
    std::memcpy(block.data(), buffer.data(), whole * 4);
    buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(whole * 4));
    if (!block.empty()) self.send(self.blocks, std::move(block));
  }
}

}  // namespace

// Needs an exact match; a rate such as 50000 isn't rounded to a neighbour.
std::optional<std::uint8_t> aac_frequency_index(std::uint32_t rate) {
  for (std::size_t i = 0; i < frequency_table.size(); ++i)
    if (frequency_table[i] == rate) return static_cast<std::uint8_t>(i);
  return std::nullopt;
}

// Reads a 5-bit object type, a 4-bit rate index and a 4-bit channel configuration. 11 90 is 00010
// 0011 0010 000, so type 2, index 3 and 2 channels, which gives {1, 3, 2}.
Result<AdtsFields, std::string> adts_fields(std::span<const std::uint8_t> config) {
  bitstream::Bits bits(config);
  auto object_type = bits.bits(5);
  // 31 is an escape: the real type is 32 plus the next six bits.
  if (object_type == 31u) {
    const auto extension = bits.bits(6);
    object_type = extension ? std::optional(32 + *extension) : std::nullopt;
  }
  const auto index = bits.bits(4);
  const auto channels = bits.bits(4);
  if (!object_type || !index || !channels) return unexpected(std::string("the AAC config is too short"));
  // Index 15 means that the rate itself follows in 24 bits, and an ADTS header has no room for it.
  // `channels` then holds the first bits of that rate, so this return must come before it is used.
  if (*index == 15) return unexpected(std::string("an AAC stream at an explicit sample rate can't go through ADTS"));
  // The header's profile field has two bits, so types 1 to 4 fit as 0 to 3.
  if (*object_type < 1 || *object_type > 4)
    return unexpected(fmt::format("AAC object type {} can't go through ADTS", *object_type));
  return AdtsFields{static_cast<std::uint8_t>(*object_type - 1), static_cast<std::uint8_t>(*index),
                    static_cast<std::uint8_t>(*channels)};
}

std::array<std::uint8_t, 7> adts_header(const AdtsFields& fields, std::size_t packet_length) {
  // The length counts the header too and is spread over bytes 3 to 5 as 2, 8 and 3 bits. For 300
  // bytes it's 307: 0 in byte 3, 0x26 in byte 4, and 3 in the top bits of byte 5, making 0x7F.
  // Thirteen bits hold packets of up to 8184 bytes.
  const std::size_t length = packet_length + 7;
  return {
      0xFF,
      0xF1,
      static_cast<std::uint8_t>(fields.profile << 6 | fields.frequency_index << 2 | fields.channel_configuration >> 2),
      static_cast<std::uint8_t>((fields.channel_configuration & 3) << 6 | ((length >> 11) & 3)),
      static_cast<std::uint8_t>((length >> 3) & 0xFF),
      static_cast<std::uint8_t>((length & 7) << 5 | 0x1F),
      0xFC};
}

bool take_adts_frames(std::vector<std::uint8_t>& buffer, mux::AacPackets& packets) {
  std::size_t at = 0;
  bool in_sync = true;
  // The length is complete only with the sixth byte, and seven is the shortest header. `at` can't
  // pass the end, since a frame is taken only when it's all there, so the subtraction doesn't
  // wrap.
  while (buffer.size() - at > 6) {
    const std::uint8_t* head = buffer.data() + at;
    // The sync word is twelve set bits: the first byte and the upper half of the second.
    if (head[0] != 0xFF || head[1] < 0xF0) {
      in_sync = false;
      break;
    }
    // A clear low bit means that a two-byte CRC follows the seven bytes.
    const std::size_t header = (head[1] & 1) ? 7 : 9;
    const std::size_t length = static_cast<std::size_t>(head[3] & 3) << 11 | static_cast<std::size_t>(head[4]) << 3 |
                               static_cast<std::size_t>(head[5] >> 5);
    // A frame shorter than its own header can never complete: the stream is as lost as without a sync word.
    if (length < header) {
      in_sync = false;
      break;
    }
    // The rest of the frame hasn't arrived. It stays at the front of the buffer, and the stream
    // still counts as in sync.
    if (length > buffer.size() - at) break;
    packets.emplace_back(head + header, head + length);
    at += length;
  }
  // One erase for all the frames taken, rather than moving the rest of the buffer for each of
  // them.
  buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(at));
  return in_sync;
}

Result<std::unique_ptr<FfmpegAacEncoder>, std::string> FfmpegAacEncoder::create(std::uint32_t rate,
                                                                                std::uint32_t channels,
                                                                                std::uint32_t bit_rate) {
  return create(rate, channels, bit_rate, ffmpeg::ffmpeg());
}

Result<std::unique_ptr<FfmpegAacEncoder>, std::string> FfmpegAacEncoder::create(
    std::uint32_t rate, std::uint32_t channels, std::uint32_t bit_rate,
    const std::optional<std::filesystem::path>& executable) {
  // The rate is checked before the executable, so an unusable rate gets its own message even where
  // there's no ffmpeg.
  const auto index = aac_frequency_index(rate);
  if (!index) return unexpected(fmt::format("AAC can't be written at {} Hz", rate));
  if (!executable) return unexpected(std::string("there's no AAC encoder here (no ffmpeg)"));
  // Raw floats carry no header, so the rate and channel count must be given ahead of `-i`.
  auto child = FfmpegCoderChild::start(
      *executable,
      {"-v", "error", "-f", "f32le", "-ar", std::to_string(rate), "-ac", std::to_string(channels), "-i", "pipe:0",
       "-c:a", "aac", "-b:a", std::to_string(bit_rate), "-f", "adts", "pipe:1"},
      read_adts);
  if (!child) return unexpected(std::move(child.error()));
  // Builds the two-byte config for object type 2 (AAC-LC): five bits of type, four of index, four
  // of channels, three zeros. 48 kHz stereo has index 3, giving 0x10 | 1 = 0x11 and 0x80 | 0x10 =
  // 0x90.
  std::vector<std::uint8_t> config = {static_cast<std::uint8_t>(0x10 | *index >> 1),
                                      static_cast<std::uint8_t>((*index & 1) << 7 | (channels & 15) << 3)};
  return std::unique_ptr<FfmpegAacEncoder>(new FfmpegAacEncoder(std::move(*child), std::move(config), bit_rate));
}

FfmpegAacEncoder::FfmpegAacEncoder(std::unique_ptr<FfmpegCoderChild> child, std::vector<std::uint8_t> config,
                                   std::uint32_t bit_rate)
    : child_(std::move(child)), config_(std::move(config)), bit_rate_(bit_rate) {}

FfmpegAacEncoder::~FfmpegAacEncoder() = default;

Result<void, std::string> FfmpegAacEncoder::encode(std::span<const float> samples, mux::AacPackets& packets) {
  static_assert(std::endian::native == std::endian::little, "the pipe carries little-endian floats");
  if (auto written = child_->write({reinterpret_cast<const char*>(samples.data()), samples.size_bytes()}); !written)
    return written;
  // These packets may belong to earlier samples, and there may be none yet.
  child_->take_packets(packets);
  return {};
}

Result<void, std::string> FfmpegAacEncoder::finish(mux::AacPackets& packets) {
  // `end()` joins the reader, so the packets must be taken after it; taken before, the last ones
  // could be missed. They are handed over even when the child failed.
  auto ended = child_->end("ffmpeg couldn't encode the sound");
  child_->take_packets(packets);
  return ended;
}

Result<std::unique_ptr<FfmpegAac>, std::string> FfmpegAac::create(std::span<const std::uint8_t> config,
                                                                  std::uint32_t rate, std::uint32_t channels) {
  return create(config, rate, channels, ffmpeg::ffmpeg());
}

// The rate and channel count go unused: the child learns both from the ADTS headers made from
// `config`.
Result<std::unique_ptr<FfmpegAac>, std::string> FfmpegAac::create(
    std::span<const std::uint8_t> config, std::uint32_t, std::uint32_t,
    const std::optional<std::filesystem::path>& executable) {
  auto fields = adts_fields(config);
  if (!fields) return unexpected(std::move(fields.error()));
  if (!executable) return unexpected(std::string("there's no AAC decoder here (no ffmpeg)"));
  // The small probe limits keep ffmpeg from holding back output while it studies the input; `-f
  // aac` already names the format.
  auto child = FfmpegCoderChild::start(*executable,
                                       {"-v", "error", "-probesize", "32", "-analyzeduration", "0", "-f", "aac", "-i",
                                        "pipe:0", "-f", "f32le", "pipe:1"},
                                       read_floats);
  if (!child) return unexpected(std::move(child.error()));
  return std::unique_ptr<FfmpegAac>(new FfmpegAac(std::move(*child), *fields));
}

FfmpegAac::FfmpegAac(std::unique_ptr<FfmpegCoderChild> child, AdtsFields fields)
    : child_(std::move(child)), fields_(fields) {}

FfmpegAac::~FfmpegAac() = default;

Result<void, std::string> FfmpegAac::decode(std::span<const std::uint8_t> packet, std::vector<float>& output) {
  // Packets come bare, so each gets a header for the child to find its bounds by.
  const auto header = adts_header(fields_, packet.size());
  unsent_.append(header.begin(), header.end());
  unsent_.append(reinterpret_cast<const char*>(packet.data()), packet.size());
  // One write per packet would wake the child for every few hundred bytes.
  if (unsent_.size() >= kGatheredBytes) {
    auto written = child_->write(unsent_);
    // Cleared before the result is looked at, so bytes of a failed write aren't sent again.
    unsent_.clear();
    if (!written) return written;
  }
  child_->take_blocks(output);
  return {};
}

Result<void, std::string> FfmpegAac::finish(std::vector<float>& output) {
  // Up to 16383 bytes can still be waiting, and they must go out before `end()` closes the input.
  if (!unsent_.empty()) {
    auto written = child_->write(unsent_);
    unsent_.clear();
    if (!written) return written;
  }
  auto ended = child_->end("ffmpeg couldn't decode the sound");
  child_->take_blocks(output);
  return ended;
}

}  // namespace corvelin::av::audio
