#include "media/io/codecs/segmented_aac.h"

#include <algorithm>
#include <limits>
#include <system_error>
#include <thread>
#include <utility>

#include "core/thread_name.h"

namespace corvelin::av::audio {

namespace {

// Pieces of 2 to 8 seconds at 48 kHz: shorter ones spend more of their encoding on lead-ins, longer ones hold
// more waiting sound (8 bytes a stereo frame) and begin handing packets on later.
constexpr std::uint64_t kShortest = 96 * SegmentedAacEncoder::kFrame;
constexpr std::uint64_t kLongest = 384 * SegmentedAacEncoder::kFrame;

}  // namespace

std::optional<std::uint64_t> aac_piece_frames(std::uint64_t total, unsigned lanes) {
  if (lanes < 2 || total < 2 * kShortest) return std::nullopt;
  const std::uint64_t share = (total + lanes - 1) / lanes;
  const std::uint64_t whole = (share + SegmentedAacEncoder::kFrame - 1) / SegmentedAacEncoder::kFrame;
  return std::clamp(whole * SegmentedAacEncoder::kFrame, kShortest, kLongest);
}

struct SegmentedAacEncoder::Piece {
  std::uint64_t start = 0;  // the first frame its encoder takes
  std::uint64_t from = 0;   // its own first frame
  std::uint64_t end = 0;    // the frame after the last its encoder takes, unless the sound ends first
  std::uint64_t keep = 0;   // the packets of its own frames, unless it is the last piece
  std::unique_ptr<mux::AacEncoder> encoder;
  std::deque<std::vector<float>> input;  // frames not yet handed to the encoder
  bool closed = false;                   // its input is complete
  bool done = false;                     // its encoder finished or failed
  bool last = false;                     // the sound ends in its own frames: it keeps every packet
  bool dropped = false;                  // the sound ended before its own frames: it keeps none
  std::uint64_t made = 0;                // packets its encoder gave, the lead-in's among them
  std::uint64_t handed = 0;              // packets handed on
  mux::AacPackets packets;               // kept and not yet handed on
  std::thread thread;
};

Result<std::unique_ptr<SegmentedAacEncoder>, std::string> SegmentedAacEncoder::create(std::uint32_t channels,
                                                                                      std::uint64_t piece,
                                                                                      unsigned lanes, Factory make) {
  if (channels == 0 || lanes < 2 || piece % kFrame != 0 || piece <= kLeadIn + kTail || !make)
    return unexpected(std::string("the sound can't be encoded in pieces of that size"));
  auto first = make();
  if (!first) return unexpected(std::move(first.error()));
  std::unique_ptr<SegmentedAacEncoder> encoder(
      new SegmentedAacEncoder(channels, piece, lanes, std::move(make), std::move(*first)));
  std::unique_lock lock(encoder->mutex_);
  if (auto opened = encoder->open_next(lock); !opened) return unexpected(std::move(opened.error()));
  return encoder;
}

SegmentedAacEncoder::SegmentedAacEncoder(std::uint32_t channels, std::uint64_t piece, unsigned lanes, Factory make,
                                         std::unique_ptr<mux::AacEncoder> first)
    : channels_(channels),
      piece_frames_(piece),
      lanes_(lanes),
      make_(std::move(make)),
      first_(std::move(first)),
      config_(first_->config()),
      priming_(first_->priming()),
      bit_rate_(first_->bit_rate()) {}

SegmentedAacEncoder::~SegmentedAacEncoder() { stop(); }

void SegmentedAacEncoder::stop() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  for (const auto& piece : pieces_)
    if (piece->thread.joinable()) piece->thread.join();
}

std::size_t SegmentedAacEncoder::encoding() const {
  return static_cast<std::size_t>(
      std::count_if(pieces_.begin(), pieces_.end(), [](const auto& piece) { return !piece->done; }));
}

Result<void, std::string> SegmentedAacEncoder::open_next(std::unique_lock<std::mutex>& lock) {
  changed_.wait(lock, [&] { return stopping_ || error_ || encoding() < lanes_; });
  if (error_) return unexpected(*error_);
  if (stopping_) return unexpected(std::string("the sound's encoding stopped"));
  auto piece = std::make_unique<Piece>();
  piece->from = opened_ * piece_frames_;
  piece->start = piece->from - std::min(piece->from, kLeadIn);
  piece->end = piece->from + piece_frames_ + kTail;
  piece->keep = piece_frames_ / kFrame;
  if (first_) {
    piece->encoder = std::move(first_);
  } else {
    // Starting an encoder can take a while (ffmpeg's is a process); the pieces go on meanwhile.
    lock.unlock();
    auto made = make_();
    lock.lock();
    if (!made) {
      if (!error_) error_ = std::move(made.error());
      return unexpected(*error_);
    }
    piece->encoder = std::move(*made);
  }
  Piece& opened = *piece;
  pieces_.push_back(std::move(piece));
  ++opened_;
  try {
    opened.thread = std::thread([this, &opened] {
      name_this_thread("corvelin-aac-piece");
      run(opened);
    });
  } catch (const std::system_error&) {
    opened.done = true;
    if (!error_) error_ = "couldn't start encoding the sound";
    return unexpected(*error_);
  }
  return {};
}

void SegmentedAacEncoder::run(Piece& piece) {
  const std::uint64_t lead_in = (piece.from - piece.start) / kFrame;
  for (;;) {
    std::vector<float> block;
    bool finishing = false;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return stopping_ || !piece.input.empty() || piece.closed; });
      if (stopping_) return;
      if (piece.input.empty()) {
        finishing = true;
      } else {
        block = std::move(piece.input.front());
        piece.input.pop_front();
      }
    }
    mux::AacPackets made;
    auto result = finishing ? piece.encoder->finish(made) : piece.encoder->encode(block, made);
    const std::lock_guard lock(mutex_);
    for (auto& packet : made)
      if (piece.made++ >= lead_in) piece.packets.push_back(std::move(packet));
    if (!result && !error_) error_ = std::move(result.error());
    if (finishing || !result) piece.done = true;
    changed_.notify_all();
    if (piece.done) return;
  }
}

void SegmentedAacEncoder::feed(std::span<const float> samples, std::uint64_t first, std::uint64_t count) {
  const std::uint64_t last = first + count;
  for (const auto& piece : pieces_) {
    if (piece->closed) continue;
    const std::uint64_t from = std::max(first, piece->start), to = std::min(last, piece->end);
    if (from < to)
      piece->input.emplace_back(samples.begin() + static_cast<std::ptrdiff_t>((from - first) * channels_),
                                samples.begin() + static_cast<std::ptrdiff_t>((to - first) * channels_));
    if (last >= piece->end) piece->closed = true;
  }
}

Result<void, std::string> SegmentedAacEncoder::encode(std::span<const float> samples, mux::AacPackets& packets) {
  std::unique_lock lock(mutex_);
  if (error_) return unexpected(*error_);
  if (ended_) return unexpected(std::string("the sound has already ended"));
  std::uint64_t frames = samples.size() / channels_;
  while (frames > 0) {
    // The frames before the next piece's encoder starts go out first, so that at most one piece is still open
    // while the lanes are waited for.
    const std::uint64_t next = opened_ * piece_frames_ - kLeadIn;
    const std::uint64_t now = std::min(frames, next > fed_ ? next - fed_ : 0);
    feed(samples.first(now * channels_), fed_, now);
    fed_ += now;
    frames -= now;
    samples = samples.subspan(now * channels_);
    changed_.notify_all();
    if (frames > 0)
      if (auto opened = open_next(lock); !opened) return opened;
  }
  hand_on(packets);
  return {};
}

Result<void, std::string> SegmentedAacEncoder::finish(mux::AacPackets& packets) {
  std::unique_lock lock(mutex_);
  if (!error_ && !ended_) {
    ended_ = true;
    // The last piece is the latest whose own frames began before the end; the pieces after it were opened for
    // their lead-ins only.
    bool found = false;
    for (auto piece = pieces_.rbegin(); piece != pieces_.rend(); ++piece) {
      (*piece)->closed = true;
      if (found) continue;
      if ((*piece)->from < fed_ || (*piece)->from == 0) {
        (*piece)->last = found = true;
      } else {
        (*piece)->dropped = true;
      }
    }
    changed_.notify_all();
    changed_.wait(lock, [&] { return stopping_ || encoding() == 0; });
  }
  hand_on(packets);
  if (error_) return unexpected(*error_);
  return {};
}

void SegmentedAacEncoder::hand_on(mux::AacPackets& packets) {
  while (!pieces_.empty()) {
    Piece& front = *pieces_.front();
    const std::uint64_t share = front.dropped ? 0 : front.last ? std::numeric_limits<std::uint64_t>::max() : front.keep;
    const std::uint64_t moving = std::min<std::uint64_t>(front.packets.size(), share - front.handed);
    const auto moved = front.packets.begin() + static_cast<std::ptrdiff_t>(moving);
    packets.insert(packets.end(), std::make_move_iterator(front.packets.begin()), std::make_move_iterator(moved));
    front.packets.erase(front.packets.begin(), moved);
    front.handed += moving;
    if (!front.done) return;
    // A piece that is done has left the lock for good: its thread ends at once.
    if (front.thread.joinable()) front.thread.join();
    pieces_.pop_front();
  }
}

}  // namespace corvelin::av::audio
