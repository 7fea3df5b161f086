/*
 * Writes encoded pictures and the mastered sound into one movie file. mux opens the writer and its
 * tracks, then runs a thread for the pictures and, when there is sound, one for its chunks. The
 * threads return no error; once they are joined, mux asks the encoder, the sound and the writer
 * what went wrong, and finishes or cancels the file. sound_ahead may make the AAC encoder that
 * make_writer's factory later hands to the writer, so the sound has to exist before the writer and
 * outlive it.
 */
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <system_error>
#include <thread>

#include "media/analysis_model/analysis_results.h"
#include "media/composition/mix_meter.h"
#include "media/export/export_pipeline.h"
#include "media/export/export_sound.h"
#include "media/export/sound_ahead.h"
#include "media/export/video_encoder.h"
#include "media/io/encode/choosers.h"
#include "media/io/mux/movie_writer.h"
#include "media/io/mux/portable_writer.h"

namespace corvelin::render {
namespace {

using av::TrackKind;
using av::WriterStatus;

ExportError failed(std::string message) { return ExportError::failed(std::move(message)); }

// The writer's own sentence, else `otherwise`.
ExportError writer_failure(av::MovieWriter& writer, std::string otherwise) {
  std::optional<std::string> error = writer.error();
  return failed(error ? std::move(*error) : std::move(otherwise));
}

void wait_a_moment() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

// Waits until the track takes more; false when the writer stopped writing or the export was cancelled meanwhile.
bool ready_for(av::MovieWriter& writer, TrackKind kind, const ExportPipeline& pipeline) {
  // A track that is ready returns true without a look at the status or the cancel flag, so the
  // callers check both again before they append.
  while (!writer.is_ready_for_more_media_data(kind)) {
    if (writer.status() != WriterStatus::writing || pipeline.is_cancelled()) return false;
    wait_a_moment();
  }
  return true;
}

}  // namespace

Result<std::unique_ptr<av::MovieWriter>, std::string> ExportPipeline::make_writer(const std::filesystem::path& file,
                                                                                  av::MovieFileType type,
                                                                                  SoundAhead* sound,
                                                                                  std::uint64_t sound_frames) const {
  // A set `writers` takes the place of the real ones, whatever the sound.
  if (writers) return writers(file, type);
  if (sound == nullptr && sound_frames == 0) return av::movie_writer(file, type);
  // The track's encoder is the one the sound went to, else one for sound of a length known before it starts;
  // either is made for the preset's rate, channels and bit rate.
  av::mux::AacEncoderFactory encoders = [sound](std::uint32_t, std::uint32_t, std::uint32_t, bool) {
    // The factory holds a bare pointer, so the sound must live as long as the writer may call
    // this. When `sound` is null the factory is replaced below before the writer gets it.
    return sound->encoder();
  };
  if (sound == nullptr) {
    encoders = [sound_frames](std::uint32_t rate, std::uint32_t channels, std::uint32_t bit_rate, bool) {
      return av::mux::make_aac_encoder_for(rate, channels, bit_rate, sound_frames);
    };
  }
  auto writer = av::mux::PortableWriter::create(file, type, std::move(encoders));
  if (!writer) return unexpected(std::move(writer.error()));
  return std::unique_ptr<av::MovieWriter>(std::move(*writer));
}

std::unique_ptr<SoundAhead> ExportPipeline::sound_ahead(std::unique_ptr<MixOutput> sound, Time start, Time duration,
                                                        std::optional<double> ceiling_db, double gain_db) const {
  const ExportPreset settings = preset();
  // An unset channel count means stereo, and a negative one becomes 0, which gives no encoder
  // below.
  const std::int64_t channels = std::max<std::int64_t>(settings.channels.value_or(2), 0);
  const auto frames = static_cast<std::uint64_t>(export_sound::frames_between(start, start + duration));
  MasterAudio master(std::move(sound), start, frames, ceiling_db, gain_db);
  // The own muxer's AAC track, made as the writer would make it; PCM and other writers take the chunks alone.
  SoundAhead::Encoder encoder = std::unique_ptr<av::mux::AacEncoder>{};
  const auto track_channels = static_cast<std::uint32_t>(std::clamp<std::int64_t>(channels, 0, 0xFFFF));
  if (track_channels > 0 && !writers && !is_prores(settings.codec)) {
    encoder = av::mux::make_aac_encoder_for(
        48'000, track_channels,
        static_cast<std::uint32_t>(std::min<std::uint64_t>(settings.audio_bit_rate, 0xFFFFFFFF)), frames);
  }
  // The cancel check captures this pipeline, which therefore has to outlive the returned sound.
  return std::make_unique<SoundAhead>(std::move(master), std::move(encoder), track_channels,
                                      [this] { return is_cancelled(); });
}

Result<Loudness, ExportError> ExportPipeline::mux(const std::filesystem::path& file, VideoEncoder& encoder,
                                                  const av::EncodedFormat& format, std::unique_ptr<MixOutput> sound,
                                                  Time start, Time duration, std::optional<double> ceiling_db,
                                                  double gain_db, double progress_start) {
  // The sound is held here until the other mux returns, and so outlives the writer made inside it.
  const std::unique_ptr<SoundAhead> ahead = sound_ahead(std::move(sound), start, duration, ceiling_db, gain_db);
  return mux(file, encoder, format, *ahead, start, duration, progress_start);
}

Result<Loudness, ExportError> ExportPipeline::mux(const std::filesystem::path& file, VideoEncoder& encoder,
                                                  const av::EncodedFormat& format, SoundAhead& master, Time start,
                                                  Time duration, double progress_start) {
  // The type follows the output's name, not the hidden name the file is written under.
  const std::string extension = output().extension().string();
  // Drops the dot, so ".mov" is looked up as "mov". With no extension the offset is 0, because
  // substr(1) on an empty view would throw.
  const av::MovieFileType type =
      av::movie_file_type_for_extension(std::string_view(extension).substr(std::min<std::size_t>(1, extension.size())));
  auto made = make_writer(file, type, &master);
  if (!made) return unexpected(failed(std::move(made.error())));
  av::MovieWriter& writer = **made;
  // QuickTime files are left as they are; the other types are laid out for streaming.
  writer.set_optimize_for_network_use(type != av::MovieFileType::quick_time_movie);

  const ExportPreset settings = preset();
  const std::int64_t channels = settings.channels.value_or(2);
  const bool with_sound = channels > 0;
  if (!writer.add_video(format, std::nullopt, std::nullopt)) return unexpected(failed("couldn't start writing"));
  if (with_sound) {
    const av::AudioTrackSettings track{is_prores(settings.codec), static_cast<std::int64_t>(settings.audio_bit_rate),
                                       48'000, std::max<std::int64_t>(1, channels)};
    if (!writer.add_audio(track)) return unexpected(failed("couldn't start writing"));
  }
  if (!writer.start_writing()) return unexpected(writer_failure(writer, "couldn't start writing"));
  // Sample times are on the timeline and need not begin at zero, so the session opens at `start`.
  writer.start_session(start);

  const double s = start.seconds();
  // The floor of a millisecond keeps the progress division below away from zero for an empty
  // duration.
  const double span = std::max(duration.seconds(), 0.001);
  auto write_video = [&] {
    while (ready_for(writer, TrackKind::video, *this)) {
      bool more = true;
      while (more) {
        std::optional<av::EncodedSample> sample = encoder.next_encoded();
        // A missing sample may mean the end of the pictures or a failed encoder; the two are told
        // apart after the join.
        if (!sample || is_cancelled() || writer.status() != WriterStatus::writing) {
          writer.mark_as_finished(TrackKind::video);
          return;
        }
        // The time has to be read before the next line moves the sample away.
        const double t = sample->presentation_time().seconds();
        writer.append_video(std::move(*sample));
        // With progress_start 0.1 and a span of 10 s, a picture 5 s in reports 0.1 + 5 * 0.9 *
        // 0.99 / 10 = 0.5455. A picture at the very end gives 0.991, so the bar is not full while
        // the file is still to be finished.
        report(false, progress_start + (t - s) * (1 - progress_start) * 0.99 / span);
        // Keeps appending while the track has room, and goes back to the polling wait when it has
        // none.
        more = writer.is_ready_for_more_media_data(TrackKind::video);
      }
    }
    writer.mark_as_finished(TrackKind::video);
  };
  auto write_sound = [&] {
    while (ready_for(writer, TrackKind::audio, *this)) {
      if (is_cancelled() || writer.status() != WriterStatus::writing) break;
      // No chunk may mean the end of the sound or a failure to read it, which master.error() tells
      // after the join.
      std::optional<SoundChunk> chunk = master.next();
      if (!chunk) break;
      writer.append_audio(chunk->samples, chunk->time);
    }
    writer.mark_as_finished(TrackKind::audio);
  };

  // A writer thread that cannot start ends the export: the other one is stopped by cancelling the writing.
  bool started = true;
  // Each track has its own thread, so waiting for room in one doesn't hold up the other.
  std::thread video;
  std::thread audio;
  try {
    video = std::thread(write_video);
    if (with_sound) audio = std::thread(write_sound);
  } catch (const std::system_error&) {
    started = false;
    writer.cancel_writing();
    encoder.abort(false);
  }
  // The threads use this function's locals by reference, so both must end before it returns. One
  // that never started, or a sound thread without a sound track, is not joinable.
  if (video.joinable()) video.join();
  if (audio.joinable()) audio.join();
  if (!started) return unexpected(failed("couldn't start writing"));

  // The writer is still fine here, but the pictures or the sound may have ended early, which
  // looked like a normal end to the threads. These checks must come before finish_writing, or a
  // cut-short movie would be reported as a success.
  if (!is_cancelled() && writer.status() == WriterStatus::writing) {
    // A stall is asked for first, so it gets its own sentence rather than the encoder's error.
    if (encoder.stalled()) {
      writer.cancel_writing();
      return unexpected(failed("reading the timeline stalled"));
    }
    if (std::optional<RenderError> error = encoder.error()) {
      writer.cancel_writing();
      return unexpected(ExportError::of(std::move(*error)));
    }
    if (const std::optional<RenderError>& error = master.error()) {
      writer.cancel_writing();
      return unexpected(ExportError::of(*error));
    }
    writer.end_session(start + duration);
    writer.finish_writing();
    // The meter is read only after the sound thread has been joined, so nothing is still feeding
    // it.
    if (writer.status() == WriterStatus::completed) return export_sound::loudness_of(master.meter());
    return unexpected(writer_failure(writer, "couldn't finish the file"));
  }
  // The error is taken before the cancel, which changes the writer's status and may take the error
  // with it.
  std::optional<std::string> error = writer.error();
  writer.cancel_writing();
  // A cancelled export is reported as cancelled even when the writer also failed.
  if (is_cancelled()) return unexpected(ExportError::cancelled());
  return unexpected(failed(error ? std::move(*error) : "writing stopped"));
}

}  // namespace corvelin::render
