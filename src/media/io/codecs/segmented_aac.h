#pragma once
// AAC encoded in pieces at once. One encoder is one serial stream, and a long mix takes it as long as every
// picture of the export takes all the cores; here the sound is cut into pieces of whole AAC frames, each encoded
// by an encoder of its own on a thread of its own, a few at a time, and their packets are joined in order.
//
// A piece's encoder starts `kLeadIn` frames before the piece and goes on `kTail` frames past it, and only the
// packets of the piece's own frames are kept: the frames either side of a cut are then coded from the same
// sound as one encoder would code them (the window shapes, the overlapping halves of the transform), so the
// joined track decodes as one encoding does, without a seam. The packets are those of an encoding that starts
// at the first frame: the priming, the config and the packet count are one encoder's.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/result.h"
#include "media/io/codecs/aac_encoder.h"

namespace corvelin::av::audio {

// The frames of each piece but the last (a whole number of AAC frames) when `total` frames are encoded on
// `lanes` encoders at once; none when one encoder should take them all (one lane, or too little sound to share).
std::optional<std::uint64_t> aac_piece_frames(std::uint64_t total, unsigned lanes);

class SegmentedAacEncoder final : public mux::AacEncoder {
 public:
  using Factory = std::function<Result<std::unique_ptr<mux::AacEncoder>, std::string>()>;

  static constexpr std::uint64_t kFrame = 1024;       // frames an AAC packet codes
  static constexpr std::uint64_t kLeadIn = 8 * 1024;  // the frames a piece's encoder takes before the piece
  static constexpr std::uint64_t kTail = 2 * 1024;    // and after it

  // Pieces of `piece` frames (a multiple of 1,024, longer than the lead-in and the tail together), of
  // `channels` interleaved channels, at most `lanes` (two or more) of them encoding at once; each encoder from
  // `make`. The first piece's encoder is made here: its failure is the creation's.
  static Result<std::unique_ptr<SegmentedAacEncoder>, std::string> create(std::uint32_t channels, std::uint64_t piece,
                                                                          unsigned lanes, Factory make);
  SegmentedAacEncoder(const SegmentedAacEncoder&) = delete;
  SegmentedAacEncoder& operator=(const SegmentedAacEncoder&) = delete;
  // Stops every piece's encoding and waits for it.
  ~SegmentedAacEncoder() override;

  // Hands the frames to the pieces they belong to, waiting while `lanes` pieces encode; appends the packets
  // that are ready, in order. The first failure of any piece is this and every later call's.
  Result<void, std::string> encode(std::span<const float> samples, mux::AacPackets& packets) override;
  // Ends the sound, waits for every piece and appends the rest.
  Result<void, std::string> finish(mux::AacPackets& packets) override;
  std::vector<std::uint8_t> config() const override { return config_; }
  std::uint32_t priming() const override { return priming_; }
  std::uint32_t bit_rate() const override { return bit_rate_; }

 private:
  struct Piece;

  SegmentedAacEncoder(std::uint32_t channels, std::uint64_t piece, unsigned lanes, Factory make,
                      std::unique_ptr<mux::AacEncoder> first);
  // Opens the next piece (its encoder made, its thread started) once fewer than `lanes` pieces encode.
  Result<void, std::string> open_next(std::unique_lock<std::mutex>& lock);
  // Gives each open piece its part of frames [first, first + count) and closes the pieces it completes.
  void feed(std::span<const float> samples, std::uint64_t first, std::uint64_t count);
  void run(Piece& piece);
  // Moves the packets of the front pieces that are ready into `packets`; pieces done and handed on go. Under
  // the lock.
  void hand_on(mux::AacPackets& packets);
  std::size_t encoding() const;
  void stop();

  std::uint32_t channels_;
  std::uint64_t piece_frames_;
  unsigned lanes_;
  Factory make_;
  std::unique_ptr<mux::AacEncoder> first_;  // the first piece's encoder until the piece opens
  std::vector<std::uint8_t> config_;
  std::uint32_t priming_;
  std::uint32_t bit_rate_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::unique_ptr<Piece>> pieces_;  // from the oldest not yet handed on entirely
  std::uint64_t opened_ = 0;                   // pieces opened so far
  std::uint64_t fed_ = 0;                      // frames handed in so far
  std::optional<std::string> error_;
  bool stopping_ = false;
  bool ended_ = false;  // finish was called: the last piece keeps every packet it makes
};

}  // namespace corvelin::av::audio
