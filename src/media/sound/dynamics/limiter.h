#pragma once
// A look-ahead brick-wall limiter that keeps the true (inter-sample) peak of interleaved 32-bit float sound
// under a ceiling. The sound leaves lookahead + 6 frames late, multiplied by a smoothly varying gain that has
// already fallen to the needed reduction when a peak leaves the delay line. State carries across calls, so
// any cutting of a stream into calls gives bit-identical output.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace corvelin::render::limiter {

class TruePeakLimiter {
 public:
  // ceiling_db in dBTP; the limiter aims 0.1 dB under it. A look-ahead that rounds to fewer than 2 frames
  // becomes 1 frame. No channels stops the program.
  static TruePeakLimiter with(std::size_t channels, double sample_rate, double ceiling_db, double lookahead_seconds,
                              double release_seconds);

  // The true-peak interpolator: the loudness meter's table, built once per process.
  static std::span<const double, 48> coefficients();

  // Limits frames interleaved frames in place; samples must hold at least frames × channels values. Each output
  // frame is the input of lookahead + 6 frames earlier times the gain, so a stream starts with that many frames
  // of silence.
  void process_frames(std::span<float> samples, std::size_t frames);
  // The (lookahead + 6) × channels samples still in the delay line, limited like the rest: the stream's tail.
  std::vector<float> flush();

  std::size_t channels() const { return channels_; }
  double sample_rate() const { return sample_rate_; }
  // Linear, 0.1 dB under the ceiling asked for.
  double ceiling() const { return ceiling_; }
  // Only frames with a sample above it, and the 12 after the last such frame, get a true-peak estimate.
  double threshold() const { return threshold_; }
  std::size_t lookahead() const { return lookahead_; }
  // The fraction of the remaining distance to its target that the gain recovers per frame.
  double release() const { return release_; }
  double gain() const { return gain_; }

 private:
  struct QueueEntry {
    std::int64_t frame;
    double gain;
  };

  TruePeakLimiter(std::size_t channels, double sample_rate, double ceiling_db, double lookahead_seconds,
                  double release_seconds);

  // One piece of at most piece_frames frames.
  void process_piece(float* samples, std::size_t frames);
  // The target gain of every frame of a piece into targets_; false, leaving targets_ alone, when no frame gets a
  // true-peak estimate, so every target is 1.0.
  bool estimate_targets(const float* samples, std::size_t frames);
  // Keeps the last samples of a piece for the estimates of the next.
  void remember(const float* samples, std::size_t frames);
  // Swaps the piece with the delay line's oldest frames, times each frame's gain, or the current gain when
  // gains is null.
  void delay_out(float* samples, std::size_t frames, const double* gains);
  // The gains of a piece's frames into gains_, from their targets (all 1.0 when targets is null).
  void follow_targets(const double* targets, std::size_t frames);
  // The gain after gain when the moving average's sum is total.
  double following_gain(double gain, double total) const;
  // Whether a run of frames without estimates leaves every part of the gain state as it is.
  bool settled() const;

  std::size_t channels_;
  double sample_rate_;
  double ceiling_;
  double threshold_;
  std::size_t lookahead_;
  double release_;

  std::vector<double> history_;  // per channel the last 11 input samples, oldest first
  unsigned hold_ = 0;
  std::vector<float> delay_;  // (lookahead + 6) interleaved frames
  std::size_t delay_pos_ = 0;
  std::int64_t frame_ = 0;
  // The sliding minimum of the targets, live from head_ to tail_, frames and gains both increasing; dead entries
  // before head_ are dropped once there are more than 1024.
  std::vector<QueueEntry> minimum_;
  std::size_t head_ = 0;
  std::size_t tail_ = 0;
  // The moving average of the minimum over lookahead + 1 frames.
  std::vector<double> average_;
  std::size_t average_index_ = 0;
  double average_total_;
  std::size_t average_below_one_ = 0;  // entries of average_ that are not 1.0
  double gain_ = 1.0;

  // Working memory for one piece, kept so processing allocates nothing.
  std::vector<double> window_;  // one channel: its history, then the piece
  std::vector<double> channel_peaks_;
  std::vector<unsigned char> estimate_;  // per frame: whether it gets a true-peak estimate
  std::vector<double> targets_;
  std::vector<double> gains_;
};

}  // namespace corvelin::render::limiter
