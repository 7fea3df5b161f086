#pragma once
// One export of one project to one file: its shared state behind one lock, the result and error of a run, and the
// small operations the run and its stages share (progress, timing, cancelling, the range, where reading begins).
// Held through a shared_ptr; any thread may cancel it or read its preset, timings and warnings during the run.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core/result.h"
#include "core/time/time.h"
#include "core/time/time_range.h"
#include "media/composition/render_context.h"
#include "media/export/export_preset.h"
#include "media/io/decode/decoder.h"
#include "media/plan/render_error.h"

namespace corvelin {
struct Loudness;
}

namespace corvelin::av {
class MovieWriter;
struct EncodedFormat;
enum class MovieFileType : std::uint8_t;
}  // namespace corvelin::av

namespace corvelin::render {

struct BuiltComposition;
class MixOutput;
class SoundAhead;
class VideoEncoder;

// Whether an export to `path` writes sound alone: its extension, in any case, is "m4a" or "wav".
bool is_sound_file(const std::filesystem::path& path);
// Whether an export to `path` writes a movie: its extension, in any case, is "mp4", "mov" or "m4v".
bool is_movie_file(const std::filesystem::path& path);

struct ExportResult {
  std::optional<double> loudness;   // LUFS; none when not finite (silence)
  std::optional<double> true_peak;  // dBTP; none when not finite
  std::string file;
  Time duration;   // of the exported range
  double seconds;  // wall-clock length of the run

  friend bool operator==(const ExportResult&, const ExportResult&) = default;
};

struct ExportError {
  // The text of a file-system error.
  struct Io {
    std::string message;
    friend bool operator==(const Io&, const Io&) = default;
  };
  std::variant<RenderError, ExportPlanError, Io> value;

  static ExportError io(const std::error_code& error) { return {Io{error.message()}}; }
  static ExportError failed(std::string message) {
    return {RenderError{RenderError::ExportFailed{std::move(message)}}};
  }
  static ExportError cancelled() { return {RenderError{RenderError::ExportCancelled{}}}; }
  // Out of line: g++ 12 misreads the inlined move of the nested variants as a read of uninitialised memory.
  static ExportError of(RenderError error);

  std::string text() const;

  friend bool operator==(const ExportError&, const ExportError&) = default;
};

struct PipelineState {
  ExportPreset preset;                                  // as asked, then as planned
  std::vector<std::pair<std::string, double>> timings;  // stage, seconds; in the order they finished
  std::vector<std::string> warnings;
  std::shared_ptr<VideoEncoder> encoder;  // only while the encode stage runs
  double last_progress = -1.0;            // the last value passed to the progress callback
  bool cancelled = false;                 // never cleared
};

// The presentation stretches between sync samples of a picture source, in its own time; none when its reader
// may start anywhere.
using SyncIntervalsOf = std::function<std::optional<std::vector<TimeRange>>(const av::SourceTrack&)>;

class ExportPipeline {
 public:
  using Progress = std::function<void(double)>;
  using WriterFactory = std::function<Result<std::unique_ptr<av::MovieWriter>, std::string>(
      const std::filesystem::path&, av::MovieFileType)>;
  using EncoderFactory = std::function<Result<std::shared_ptr<VideoEncoder>, RenderError>(
      ExportCodec codec, std::uint64_t bit_rate, std::int64_t rate_numerator, std::int64_t rate_denominator,
      double width, double height)>;

  static constexpr std::chrono::seconds kStreamWait{15};
  static constexpr double kStallLimit = 120.0;

  ExportPipeline(RenderContext context, std::filesystem::path output, ExportPreset preset, Progress progress,
                 bool snapshot);

  ExportPipeline(const ExportPipeline&) = delete;
  ExportPipeline& operator=(const ExportPipeline&) = delete;

  const RenderContext& context() const { return context_; }
  const std::filesystem::path& output() const { return output_; }
  bool snapshot() const { return snapshot_; }
  std::chrono::seconds stream_wait = kStreamWait;  // the frame feed's wait for a source
  double stall_limit = kStallLimit;                // seconds without progress before the encoder is stopped
  WriterFactory writers;                           // none: the own muxer
  EncoderFactory encoders;                         // none: the standard compression session

  // Marks the export cancelled and aborts its running encoder (outside the state lock).
  void cancel();
  bool is_cancelled() const;
  ExportPreset preset() const;
  std::vector<std::pair<std::string, double>> timings() const;
  std::vector<std::string> warnings() const;

  // The run's writes to the shared state.
  void set_preset(ExportPreset preset);
  void set_warnings(std::vector<std::string> warnings);
  void add_timing(std::string label, double seconds);
  // The running encoder, so that a cancel reaches it; none when the encode stage hands it back.
  void set_encoder(std::shared_ptr<VideoEncoder> encoder);

  // Passes `fraction` (clamped to 0..1) to the callback when it is final or has risen by at least 0.005.
  void report(bool final, double fraction);
  // Runs `step` and appends its label and duration to the timings.
  template <class Step>
  decltype(auto) timed(std::string label, Step&& step);

  // Whether the output is a sound file: its extension, in any case, is "m4a" or "wav".
  bool audio_only() const;
  // The preset's range clamped into [0, total], or all of it.
  TimeRange export_range(Time total) const;

  // Carries out the export. The file is written beside the output under a hidden name and renamed over it only
  // when complete, so a failed or cancelled export leaves an earlier file at the output as it was.
  Result<ExportResult, ExportError> run();
  // The error that forbids writing the output: its extension, ProRes outside .mov, a protected path, or (with
  // snapshots) an existing file that no earlier export of this kind made.
  std::optional<ExportError> check_output() const;

  // The picture path's stage: feeds the encoder on a thread of its own under a stall watchdog, muxes once the
  // first sample's format is known and gives the loudness of the sound written to `file`. The encoder leaves
  // the export state and its session is dropped however the stage ends.
  Result<Loudness, ExportError> encode(const std::filesystem::path& file, const BuiltComposition& composition,
                                       Time read_from, Time start, Time duration, Time frame_duration,
                                       const std::shared_ptr<VideoEncoder>& encoder, std::unique_ptr<MixOutput> sound,
                                       double gain_db, std::optional<double> ceiling_db, double progress_start);
  // Writes the movie to `file`: the encoder's samples and, unless the preset has no channels, the mastered sound,
  // each from a writer thread of its own. Gives the loudness of the sound as written.
  Result<Loudness, ExportError> mux(const std::filesystem::path& file, VideoEncoder& encoder,
                                    const av::EncodedFormat& format, std::unique_ptr<MixOutput> sound, Time start,
                                    Time duration, std::optional<double> ceiling_db, double gain_db,
                                    double progress_start);
  // The movie writer for `file`, through `writers` when given; the own muxer encodes its AAC track with `sound`'s
  // encoder when there is one, else as sound of `sound_frames` frames when they are known (not 0).
  Result<std::unique_ptr<av::MovieWriter>, std::string> make_writer(const std::filesystem::path& file,
                                                                    av::MovieFileType type, SoundAhead* sound = nullptr,
                                                                    std::uint64_t sound_frames = 0) const;

  // Where composing must begin so that every streamed picture source reaches `start` by decoding forward from a
  // sync sample: one frame before the earliest such sync sample, repeated while it moves (at most 8 times), never
  // before 0; `start` itself when no source needs it. The sync tables are read from the sources' files unless
  // given.
  static Time read_start(Time start, const BuiltComposition& composition, const SyncIntervalsOf& intervals = nullptr);

  // The loudness each gain in dB would give the range's mix, through the true-peak limiter at `ceiling_db` when
  // given; "couldn't read the mix" when the composition has none.
  Result<std::vector<Loudness>, ExportError> measure(const BuiltComposition& composition, Time start, Time duration,
                                                     std::span<const double> gains_db, std::optional<double> ceiling_db,
                                                     const Progress& progress) const;
  // The gain in dB that brings the loudness to `target` LUFS, from (gain dB, loudness LUFS) pairs; none when no
  // pair has a finite loudness.
  static std::optional<double> gain_for_target(std::span<const std::pair<double, double>> pairs, double target);

  // The gain in dB that takes a mix measured at `integrated` LUFS to `target`, kept within -40 to +30 dB; 0 dB for
  // silence (a loudness that isn't finite).
  static double gain_toward(double integrated, double target);
  // Whether the limiter would pull the loudness down: there is a ceiling and the gained peak passes it.
  static bool limiter_engages(double peak, double gain, std::optional<double> ceiling);

  // Composes every frame of [start, start + duration) from `read_from` and hands the pictures to `encoder`; the
  // last picture before `hold` becomes the one at `hold`. Stops quietly when `stop` is set or on a cancel.
  Result<void, RenderError> feed(const BuiltComposition& composition, Time read_from, Time start, Time duration,
                                 Time hold, Time frame_duration, VideoEncoder& encoder,
                                 const std::atomic<bool>& stop) const;

 private:
  // The range's mastered sound, pulled from now on, and for the own muxer's AAC track encoded as it comes.
  std::unique_ptr<SoundAhead> sound_ahead(std::unique_ptr<MixOutput> sound, Time start, Time duration,
                                          std::optional<double> ceiling_db, double gain_db) const;
  Result<Loudness, ExportError> mux(const std::filesystem::path& file, VideoEncoder& encoder,
                                    const av::EncodedFormat& format, SoundAhead& sound, Time start, Time duration,
                                    double progress_start);

  // The two ways of writing the file (to the hidden `file`) and the snapshot stamped beside the finished output.
  Result<Loudness, ExportError> encode_sound(const std::filesystem::path& file, const BuiltComposition& composition,
                                             TimeRange range, double gain_db, std::optional<double> ceiling_db);
  Result<Loudness, ExportError> encode_movie(const std::filesystem::path& file, const BuiltComposition& composition,
                                             TimeRange range, double gain_db, std::optional<double> ceiling_db);
  Result<void, ExportError> write_snapshot(const RenderContext& context, TimeRange range,
                                           const Loudness& loudness) const;

  RenderContext context_;
  std::filesystem::path output_;
  Progress progress_;
  bool snapshot_;
  mutable std::mutex mutex_;
  PipelineState state_;
};

template <class Step>
decltype(auto) ExportPipeline::timed(std::string label, Step&& step) {
  const auto began = std::chrono::steady_clock::now();
  auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count(); };
  if constexpr (std::is_void_v<std::invoke_result_t<Step>>) {
    std::forward<Step>(step)();
    add_timing(std::move(label), elapsed());
  } else {
    auto result = std::forward<Step>(step)();
    add_timing(std::move(label), elapsed());
    return result;
  }
}

}  // namespace corvelin::render
