/*
 * Reads compressed packets from a file in order, runs them through a decoder and returns blocks of
 * samples that begin at a wanted media frame. open finds the starting packet by binary search;
 * next then reads a round of packets, decodes them into one buffer and cuts off what lies before
 * the target. The position advances by the frames the decoder really produced, not by the packet
 * table.
 */
#include "media/sound/decode/aac_reader.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/numeric/saturating.h"
#include "media/io/quicktime/atoms.h"

namespace corvelin::av::audio::portable {
namespace {

constexpr std::size_t kPacketsPerRound = 8;
constexpr std::size_t kSettlingPackets = 2;

// Returns a reference that AacReader keeps, so the fallback for other bodies is a static empty
// list and not a temporary.
const std::vector<Packet>& packets_of(const SoundFile& file) {
  static const std::vector<Packet> none;
  const auto* aac = std::get_if<Body::Aac>(&file.body.value);
  return aac ? aac->packets : none;
}

std::string read_failure(std::string_view why) { return fmt::format("couldn't read the sound: {}", why); }

}  // namespace

Result<std::unique_ptr<AacReader>, std::string> AacReader::open(std::shared_ptr<const SoundFile> file,
                                                                std::unique_ptr<AacDecoder> decoder,
                                                                std::int64_t from) {
  FileDescriptor descriptor(::open(file->path.c_str(), O_RDONLY | O_CLOEXEC));
  if (descriptor.get() < 0) return unexpected(last_os_error().message());
  struct stat metadata {};
  if (::fstat(descriptor.get(), &metadata) != 0) return unexpected(last_os_error().message());
  const std::vector<Packet>& packets = packets_of(*file);
  // The first packet whose sound reaches past `from`.
  const auto holding = std::partition_point(packets.begin(), packets.end(), [from](const Packet& packet) {
    return saturating_add(packet.start, packet.frames) <= from;
  });
  const auto index = static_cast<std::size_t>(holding - packets.begin());
  // With packets of 1024 frames and from = 5000, packet 4 (4096 to 5120) holds the target and
  // reading starts at packet 2. Near the start of the file the index is held at 0.
  const std::size_t first = index > kSettlingPackets ? index - kSettlingPackets : 0;
  return std::unique_ptr<AacReader>(new AacReader(std::move(file), std::move(decoder), std::move(descriptor),
                                                  static_cast<std::uint64_t>(std::max<off_t>(metadata.st_size, 0)),
                                                  first, from));
}

// packets_ refers into the file that file_ keeps alive, so file_ must stay declared before it. At
// least one channel is assumed, since next divides by the count.
AacReader::AacReader(std::shared_ptr<const SoundFile> file, std::unique_ptr<AacDecoder> decoder,
                     FileDescriptor descriptor, std::uint64_t length, std::size_t first, std::int64_t from)
    : file_(std::move(file)),
      packets_(packets_of(*file_)),
      decoder_(std::move(decoder)),
      descriptor_(std::move(descriptor)),
      length_(length),
      channels_(std::max<std::uint32_t>(file_->channels, 1)),
      next_(first),
      position_(first < packets_.size() ? packets_[first].start : 0),
      target_(from) {}

MediaItem AacReader::next() {
  std::vector<std::uint8_t> bytes;
  while (!finished_) {
    std::vector<float> decoded;
    for (std::size_t round = 0; round < kPacketsPerRound && next_ < packets_.size(); ++round, ++next_) {
      // Subtracting the offset from the length, once it is known to fit, avoids a sum that could
      // wrap round.
      const Packet& packet = packets_[next_];
      // The size comes from the file's tables: check it against the file before reserving memory for it.
      if (packet.offset > length_ || packet.size > length_ - packet.offset)
        return read_failure("a packet runs past the end of the file");
      bytes.resize(packet.size);
      const auto got = quicktime::read_at(descriptor_.get(), bytes, packet.offset);
      if (!got) return read_failure(last_os_error().message());
      if (*got < bytes.size()) return read_failure("the file ends inside a packet");
      if (auto decoding = decoder_->decode(bytes, decoded); !decoding) return std::move(decoding).error();
    }
    // The last round also drains the decoder into the same buffer, so the tail leaves with the
    // final packets.
    if (next_ >= packets_.size()) {
      if (auto ending = decoder_->finish(decoded); !ending) return std::move(ending).error();
      finished_ = true;
    }
    const std::int64_t first = position_;
    const auto frames = static_cast<std::int64_t>(decoded.size() / channels_);
    position_ = saturating_add(position_, frames);
    // Nothing in this round reaches the target, or the decoder gave no frames yet, so another
    // round is read.
    if (position_ <= target_ || frames == 0) continue;
    // If decoding began at 2048 and the target is 5000, 2952 frames are dropped and the block
    // starts at 5000. Later rounds begin past the target and skip nothing.
    const std::int64_t skip = std::max<std::int64_t>(target_ - first, 0);
    MediaBlock block{first + skip, {}};
    if (skip == 0) {
      // Cuts off samples that don't fill a whole frame; the buffer can then be moved, not copied.
      decoded.resize(static_cast<std::size_t>(frames) * channels_);
      block.samples = std::move(decoded);
    } else {
      block.samples.assign(decoded.begin() + skip * channels_, decoded.begin() + frames * channels_);
    }
    return block;
  }
  return EndOfStream{};
}

}  // namespace corvelin::av::audio::portable
