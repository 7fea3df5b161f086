/*
 * Carries one export from the checks on its output path to a finished file and, when asked, a
 * snapshot of the project. run() plans the preset, builds the composition, measures loudness to
 * choose a gain, then lets encode_sound or encode_movie write a temporary that replaces the output
 * once it is complete. The planned preset is stored with set_preset and read back through preset()
 * by the later steps, so that store has to come before them. Failures come back as ExportError
 * results, and a cancel is reported ahead of a write error that it may have caused.
 */
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "core/files/atomic_write.h"
#include "core/files/held_temporary.h"
#include "core/files/package_modes.h"
#include "core/files/project_folder.h"
#include "core/files/twin_layout.h"
#include "core/json/number_text.h"
#include "core/project_store/project_file.h"
#include "core/text/unicode_text.h"
#include "core/time/civil_calendar.h"
#include "media/analysis_model/analysis_results.h"
#include "media/composition/built_composition.h"
#include "media/composition/converted_media.h"
#include "media/composition/mix_meter.h"
#include "media/composition/platform_converted.h"
#include "media/composition/render_rules.h"
#include "media/export/export_pipeline.h"
#include "media/export/export_sound.h"
#include "media/export/video_encoder.h"
#include "media/graphics_cache/render_queue.h"
#include "media/image/context.h"
#include "media/io/encode/encoder_lock.h"
#include "media/io/mux/movie_writer.h"
#include "media/render/decode/idle_trim.h"

namespace corvelin::render {
namespace {

constexpr std::uint8_t kExportPriority = 10;

ExportError failed(std::string message) { return ExportError::failed(std::move(message)); }

// The output's extension lower-cased, without its dot; empty when it has none.
std::string extension_of(const std::filesystem::path& path) {
  const std::string extension = path.extension().string();
  // The extension comes with its dot, so "clip.MOV" gives ".MOV" and then "mov". The empty case
  // needs its own branch because substr(1) throws on an empty view.
  return extension.empty() ? std::string{} : to_lower(std::string_view(extension).substr(1));
}

std::string file_name_of(const std::filesystem::path& path) { return path.filename().string(); }

Result<void, ExportError> make_parent(const std::filesystem::path& output) {
  const std::filesystem::path parent = output.parent_path();
  // A bare file name has no parent path; it lands in the current folder and nothing has to be
  // made.
  if (parent.empty()) return {};
  std::error_code error;
  make_package_folders(parent, error);
  if (error) return unexpected(ExportError::io(error));
  return {};
}

// The mix of the range, or none for a composition without sound; "couldn't read the mix" when sound gives none.
Result<std::unique_ptr<MixOutput>, ExportError> open_mix(const BuiltComposition& composition, TimeRange range,
                                                         bool required) {
  if (composition.sound.empty()) return std::unique_ptr<MixOutput>{};
  auto mix = mix_output(composition, range.start, range.duration);
  if (!mix) return unexpected(ExportError::of(std::move(mix.error())));
  // mix_output can succeed and still hand back null. encode_sound passes true and gets an error
  // for that, while encode_movie passes false and goes on without a mix.
  if (!*mix && required) return unexpected(failed("couldn't read the mix"));
  return std::move(*mix);
}

// Limits a gain to between -40 and +30 dB, so a very quiet mix isn't raised without bound: -50
// LUFS toward -14 asks for 36 dB and gets 30.
double clamped_gain(double gain) { return std::clamp(gain, -40.0, 30.0); }

// The steady clock doesn't jump when the system time is changed, so a duration can't come out
// negative.
double seconds_since(std::chrono::steady_clock::time_point began) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
}

}  // namespace

[[gnu::noinline]] ExportError ExportError::of(RenderError error) { return ExportError{std::move(error)}; }

// The gain is the plain difference: -20 LUFS toward -14 gives +6 dB. Silence measures as minus
// infinity, which would otherwise turn into the full 30 dB, so a value that isn't finite gives 0.
double ExportPipeline::gain_toward(double integrated, double target) {
  return std::isfinite(integrated) ? clamped_gain(target - integrated) : 0.0;
}

// True when the peak after the gain lies above the ceiling: a peak of -3 with 6 dB of gain reaches
// +3, over a ceiling of -1.5. A peak exactly at the ceiling doesn't count, and without a ceiling
// the answer is false.
bool ExportPipeline::limiter_engages(double peak, double gain, std::optional<double> ceiling) {
  return ceiling && peak + gain > *ceiling;
}

// Returns the first reason to refuse the output, or none when the export may go on. It only looks
// at paths and writes nothing, so run() calls it before any rendering work.
std::optional<ExportError> ExportPipeline::check_output() const {
  const std::string extension = extension_of(output());
  const std::string name = file_name_of(output());
  const bool sound_only = audio_only();
  if (!sound_only && !is_movie_file(output())) {
    return failed(fmt::format("export to a .mp4, .mov or .m4v file (or sound alone to a .m4a or .wav), not {}", name));
  }
  if (is_prores(preset().codec) && !sound_only && extension != "mov") {
    return failed(fmt::format("ProRes goes in a .mov file, not {}", name));
  }
  const CompositionAssembler& assembler = context().assembler;
  if (std::optional<std::string> reason =
          render_outputs::protected_reason(output(), assembler.project, assembler.folder)) {
    return failed(fmt::format("{}; export somewhere else", *reason));
  }
  // With snapshots on, an existing file may be replaced only if its snapshot twin exists too,
  // since the twin is what marks it as an engine export. The error_code overloads answer false on
  // a failure instead of throwing.
  if (snapshot()) {
    std::error_code ignored;
    // The snapshot rule is the project file's: a file placed in the folder stands for it.
    const std::filesystem::path twin = TwinLayout::snapshot_url(output(), assembler.folder.folder() / "project");
    if (std::filesystem::exists(output(), ignored) && !std::filesystem::exists(twin, ignored)) {
      return failed(
          fmt::format("{} already exists and isn't an engine export; pick another name or move it first", name));
    }
  }
  return std::nullopt;
}

Result<ExportResult, ExportError> ExportPipeline::run() {
  const auto began = std::chrono::steady_clock::now();
  if (std::optional<ExportError> refused = check_output()) return unexpected(std::move(*refused));

  // Kept apart from the planned preset, which carries an explicit size in any case. The test on
  // width and frame_height below has to see what was asked for, not what was planned.
  const ExportPreset requested = preset();
  // The preset's own format wins over the one in the context, and the winner is then passed to
  // plan() as the override.
  const std::optional<std::string> format =
      requested.output_format ? requested.output_format : context().assembler.format;
  // The last argument follows the project's loudness even in raw mode, so an export of a raw
  // project is still brought to the project's target.
  auto plan = requested.plan(context().assembler.project.settings, format, true);
  if (!plan) return unexpected(ExportError{std::move(plan.error())});
  const ExportPreset planned = plan->preset;
  // encode_sound, encode_movie and write_snapshot take their codec, rates and size from preset(),
  // so the planned values must be in place before any of them runs.
  set_preset(planned);

  // The changes for this export are made to a local copy, and the same copy is handed to
  // write_snapshot at the end.
  RenderContext context = context_;
  context.assembler.format = plan->format;
  // A preset that asks for no size, such as the ProRes master, leaves the assembler's output size
  // as it was.
  if (requested.width || requested.frame_height) {
    context.assembler.output_size =
        std::pair{static_cast<double>(plan->output_width), static_cast<double>(plan->output_height)};
  }
  context.assembler.fit_decode_sizes = false;

  std::vector<std::string> warnings = timed("convert", [&] {
    // Without analysis nothing is converted, and this stage adds no warnings.
    if (!context.analysis) return std::vector<std::string>{};
    PlatformConverted converter(context.assembler.decoder.get());
    return converted_media::prepare(context.assembler.project, context.assembler.folder, &converter);
  });
  std::optional<BuiltComposition> built = timed("build", [&] { return context.assembler.build(); });
  if (!built) return unexpected(ExportError::of(RenderError{RenderError::EmptyTimeline{}}));
  const BuiltComposition& composition = *built;
  // Conversion warnings come first, then those from building the composition.
  warnings.insert(warnings.end(), composition.warnings.begin(), composition.warnings.end());
  set_warnings(std::move(warnings));

  const TimeRange range = export_range(composition.duration);
  // Catches a negative length as well as zero, before any graphics or measuring starts.
  if (range.duration.flicks <= 0) return unexpected(failed("the export range is empty"));
  // The range's graphics are made while the sound is measured; the frames wait for those still missing.
  graphics_cache::ExportGraphics graphics;
  if (!audio_only() && composition.scene)
    graphics = graphics_cache::ExportGraphics::start(*composition.scene, range.start, range.duration);

  // Loudness and gain.
  double gain = 0;
  std::optional<double> ceiling;
  // Measuring and encoding both work to a ceiling 0.5 dB under the planned one: -1 becomes -1.5.
  // It is passed on even when there is no loudness target and the gain stays 0.
  if (planned.true_peak_ceiling) ceiling = *planned.true_peak_ceiling - 0.5;
  const std::int64_t channels = planned.channels.value_or(2);
  // With zero channels or a silent timeline there is nothing to measure, so the gain stays 0.
  if (planned.loudness_target && channels != 0 && !composition.sound.empty()) {
    const double target = *planned.loudness_target;
    const double zero = 0;
    // The first pass measures the mix as it is, with a gain of 0 and no ceiling. It fills the
    // progress up to 0.04, and the limiter pass goes on from there to 0.09.
    auto first = timed("loudness", [&] {
      return measure(composition, range.start, range.duration, std::span(&zero, 1), std::nullopt,
                     [this](double x) { report(false, 0.04 * x); });
    });
    if (!first) return unexpected(std::move(first.error()));
    // An empty result is treated like silence: minus infinity makes gain_toward return 0 and skips
    // the limiter pass.
    const double integrated = first->empty() ? -INFINITY : first->front().integratedLUFS;
    const double peak = first->empty() ? -INFINITY : first->front().truePeakDBTP;
    gain = gain_toward(integrated, target);
    // A limiter takes loudness away along with the peaks, so the plain difference would end below
    // the target. Higher gains are therefore measured through the ceiling: at 6 dB the candidates
    // are 6, 6.75, 7.5 and 8.5.
    if (std::isfinite(integrated) && limiter_engages(peak, gain, ceiling)) {
      const std::vector<double> candidates =
          export_sound::shifted(std::vector{gain, gain + 0.75, gain + 1.5, gain + 2.5}, 0);
      auto limited = timed("loudness through the limiter", [&] {
        return measure(composition, range.start, range.duration, candidates, ceiling,
                       [this](double x) { report(false, 0.04 + 0.05 * x); });
      });
      if (!limited) return unexpected(std::move(limited.error()));
      // When no gain can be drawn from the measured pairs, the plain one from the first pass
      // stands. The clamp is repeated because a candidate may pass the limit, as 29 + 2.5 does.
      if (std::optional<double> found = gain_for_target(export_sound::paired(candidates, *limited), target)) {
        gain = clamped_gain(*found);
      }
    }
  }
  // A cancel during measuring ends here, before a folder or temporary is made.
  if (is_cancelled()) return unexpected(ExportError::cancelled());

  // The encode timing starts here, so for a movie it includes the wait for the encoder lock.
  const auto writing = std::chrono::steady_clock::now();
  // The folder has to exist before the temporary can be written beside the output.
  if (auto made = make_parent(output()); !made) return unexpected(std::move(made.error()));
  // The movie is written beside the output and renamed over it when complete, so a failed export never destroys
  // the previous one; what a killed export left is swept by the next export into the folder, or as the project
  // opens (export_leftovers.h).
  StreamedWrite scratch(output());
  Result<Loudness, ExportError> written = [&]() -> Result<Loudness, ExportError> {
    if (audio_only()) return encode_sound(scratch.temporary(), composition, range, gain, ceiling);
    EncoderLock& lock = EncoderLock::shared();
    // The lock is released by hand, so nothing between acquire and release may return early. That
    // is why the movie's result is held in a variable, which lets the trim, the timing and the
    // release run after a failure too. Sound alone never takes the lock.
    lock.acquire(kExportPriority);
    Result<Loudness, ExportError> movie = encode_movie(scratch.temporary(), composition, range, gain, ceiling);
    // What the frames left pooled in the image context goes with the export, whatever its end, rather than after
    // the context's idle time: an export that began while the last one's textures were still held passed 1 GB.
    idle_trim::shared_context().trim_pool();
    add_timing("encode", seconds_since(writing));
    lock.release();
    return movie;
  }();
  if (audio_only()) add_timing("encode", seconds_since(writing));
  // Stopping a writer midway can surface as an ordinary write error, so the cancel flag is asked
  // first.
  if (!written) return unexpected(is_cancelled() ? ExportError::cancelled() : std::move(written.error()));
  if (auto renamed = scratch.commit(); !renamed) return unexpected(ExportError::io(renamed.error()));

  // The snapshot is written after the rename, so it describes a movie already in place. An error
  // from here leaves that movie where it is.
  if (snapshot()) {
    if (auto stamped = write_snapshot(context, range, *written); !stamped)
      return unexpected(std::move(stamped.error()));
  }
  report(true, 1.0);
  ExportResult result;
  // Silence has no finite loudness or peak, and the result then leaves the field unset.
  if (std::isfinite(written->integratedLUFS)) result.loudness = written->integratedLUFS;
  if (std::isfinite(written->truePeakDBTP)) result.true_peak = written->truePeakDBTP;
  result.file = project_folder::path_text(output());
  result.duration = range.duration;
  result.seconds = seconds_since(began);
  return result;
}

// Pulls the mix through MasterAudio chunk by chunk into the writer until the sound ends, the
// writer stops or the export is cancelled, then tells these apart. Returns the loudness from the
// master's own meter, so the finished file isn't read again.
Result<Loudness, ExportError> ExportPipeline::encode_sound(const std::filesystem::path& file,
                                                           const BuiltComposition& composition, TimeRange range,
                                                           double gain_db, std::optional<double> ceiling_db) {
  if (auto made = make_parent(output()); !made) return unexpected(std::move(made.error()));
  if (is_cancelled()) return unexpected(ExportError::cancelled());
  auto mix = open_mix(composition, range, true);
  if (!mix) return unexpected(std::move(mix.error()));

  // The type comes from the real output's name, because the file written here is the temporary.
  // Anything other than wav becomes an m4a.
  const bool wave = extension_of(output()) == "wav";
  const auto frames = static_cast<std::uint64_t>(export_sound::frames_between(range.start, range.end()));
  auto made = make_writer(file, wave ? av::MovieFileType::wave : av::MovieFileType::apple_m4a, nullptr, frames);
  if (!made) return unexpected(failed(std::move(made.error())));
  av::MovieWriter& writer = **made;
  const av::AudioTrackSettings track{wave, static_cast<std::int64_t>(preset().audio_bit_rate), 48'000, 2};
  if (!writer.add_audio(track)) return unexpected(failed("couldn't start writing"));
  if (!writer.start_writing()) return unexpected(failed(writer.error().value_or("couldn't start writing")));
  // The session starts at the range's start and not at zero, since the chunks carry timeline
  // times.
  writer.start_session(range.start);

  MasterAudio master(std::move(*mix), range.start, frames, ceiling_db, gain_db);
  // The lower bound keeps the progress division below from blowing up on a very short range.
  const double span = std::max(range.duration.seconds(), 0.001);
  while (true) {
    if (writer.is_ready_for_more_media_data(av::TrackKind::audio)) {
      if (is_cancelled() || writer.status() != av::WriterStatus::writing) break;
      std::optional<SoundChunk> chunk = master.next();
      // No chunk means either the end of the sound or a failed read; master.error() tells which
      // once the loop is over.
      if (!chunk) break;
      writer.append_audio(chunk->samples, chunk->time);
      // Progress goes from 0.1 to 0.991: halfway through the range it is 0.1 + 0.891 x 0.5 =
      // 0.5455. The last step to 1 is left to run().
      report(false, 0.1 + 0.891 * (chunk->time - range.start).seconds() / span);
    } else {
      // The same check as in the ready branch, so a writer that never becomes ready again can't
      // keep a cancelled export waiting.
      if (is_cancelled() || writer.status() != av::WriterStatus::writing) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  writer.mark_as_finished(av::TrackKind::audio);
  if (is_cancelled() || writer.status() != av::WriterStatus::writing) {
    // The error text is copied out before cancel_writing, so the message doesn't depend on what
    // cancelling does to the writer.
    std::optional<std::string> error = writer.error();
    writer.cancel_writing();
    if (is_cancelled()) return unexpected(ExportError::cancelled());
    return unexpected(failed(error ? std::move(*error) : "writing stopped"));
  }
  // A failed read ends the loop just like the end of the sound. Without this check a file cut
  // short would be finished and reported as complete.
  if (const std::optional<RenderError>& error = master.error()) {
    writer.cancel_writing();
    return unexpected(ExportError::of(*error));
  }
  writer.end_session(range.end());
  writer.finish_writing();
  if (writer.status() != av::WriterStatus::completed) {
    return unexpected(failed(writer.error().value_or("couldn't finish the file")));
  }
  return export_sound::loudness_of(master.meter());
}

// Checks the timing, opens the mix and makes the encoder, then leaves the frame loop to encode().
// The order puts the cheap refusals before the encoder is created.
Result<Loudness, ExportError> ExportPipeline::encode_movie(const std::filesystem::path& file,
                                                           const BuiltComposition& composition, TimeRange range,
                                                           double gain_db, std::optional<double> ceiling_db) {
  if (auto made = make_parent(output()); !made) return unexpected(std::move(made.error()));
  if (is_cancelled()) return unexpected(ExportError::cancelled());
  const Time read_from = read_start(range.start, composition);
  // Without a scene the step is zero, which the check below refuses, so no later line divides by
  // it.
  const Time step = composition.scene ? composition.scene->frame_duration : Time{};
  const FrameRate rate = context_.assembler.project.settings.frameRate;
  // A rate that isn't positive would divide by zero below; such a project can't be read frame by frame.
  if (step.flicks < 1 || rate.numerator <= 0) return unexpected(failed("couldn't start reading"));
  auto mix = open_mix(composition, range, false);
  if (!mix) return unexpected(std::move(mix.error()));

  const ExportPreset planned = preset();
  // When the encoders hook is set it supplies the encoder in place of VideoEncoder::create, and it
  // gets the same arguments.
  auto made = encoders ? encoders(planned.codec, planned.bit_rate, rate.numerator, rate.denominator,
                                  composition.size.first, composition.size.second)
                       : VideoEncoder::create(planned.codec, planned.bit_rate, rate.numerator, rate.denominator,
                                              composition.size.first, composition.size.second);
  if (!made) return unexpected(ExportError::of(std::move(made.error())));
  const std::shared_ptr<VideoEncoder> encoder = std::move(*made);
  set_encoder(encoder);
  // A cancel that came while the encoder was being made found none stored, so it is passed on
  // here. Checking before set_encoder would leave a gap in which a cancel could be missed.
  if (is_cancelled()) encoder->abort(false);
  // About one picture a step from the reading start to the range's end (the step grid may give one more).
  if (const std::int64_t span = (range.end() - read_from).flicks; span > 0)
    encoder->expect_frames(static_cast<std::uint64_t>((span + step.flicks - 1) / step.flicks));

  // Adding half the numerator rounds the division to the nearest flick. With 705,600,000 flicks in
  // a second, 30000/1001 fps gives 23,543,520 a frame.
  const Time frame_duration{(rate.denominator * Time::per_second + rate.numerator / 2) / rate.numerator};
  return encode(file, composition, read_from, range.start, range.duration, frame_duration, encoder, std::move(*mix),
                gain_db, ceiling_db, 0.1);
}

Result<void, ExportError> ExportPipeline::write_snapshot(const RenderContext& context, TimeRange range,
                                                         const Loudness& loudness) const {
  const ExportPreset planned = preset();
  // The paths and metadata are changed in a copy, so the project being exported stays as it is.
  Project project = context.assembler.project;
  const project_folder::ProjectFolder& folder = context.assembler.folder;
  // Each media path is replaced by the one the project folder resolves it to, so the snapshot
  // doesn't rely on how the project stored it.
  for (MediaItem& item : project.media) item.path = project_folder::path_text(folder.url(item));

  const auto now = std::chrono::system_clock::now();
  const std::int64_t unix_seconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  project.metadata["export.output"] = file_name_of(output());
  project.metadata["export.preset"] = planned.name;
  project.metadata["export.date"] = civil_text(unix_seconds, false, 0);
  project.metadata["export.range"] =
      fmt::format("{}-{}", message_number_text(range.start.seconds()), message_number_text(range.end().seconds()));
  if (planned.output_format && *planned.output_format != "main") {
    project.metadata["export.format"] = *planned.output_format;
  } else {
    // The project may already hold these keys, for instance when it was itself opened from a
    // snapshot. Erasing them keeps an old value from describing this export; the video and
    // loudness keys below follow the same rule.
    project.metadata.erase("export.format");
  }
  // Reads like "1920x1080 H.264 at 20 Mbps", from the planned size and the scaled bit rate.
  if (planned.width && planned.height) {
    project.metadata["export.video"] =
        fmt::format("{}x{} {}", *planned.width, *planned.height, described(planned.codec, planned.bit_rate));
  } else {
    project.metadata.erase("export.video");
  }
  // Only the integrated loudness decides: silence leaves the key out, and otherwise the text reads
  // like "-14.00 LUFS, -1.50 dBTP".
  if (std::isfinite(loudness.integratedLUFS)) {
    project.metadata["export.loudness"] =
        fmt::format("{:.2f} LUFS, {:.2f} dBTP", loudness.integratedLUFS, loudness.truePeakDBTP);
  } else {
    project.metadata.erase("export.loudness");
  }
  const std::string text = ProjectFile::encode(project, 0);

  // The same call as in check_output, which looks for this file to recognise an earlier export.
  // The two must change together, or a second export to the same name would be refused.
  const std::filesystem::path twin = TwinLayout::snapshot_url(output(), folder.folder() / "project");
  // The snapshot's name is the movie's with a suffix; a movie whose name leaves no room for it (or for the
  // snapshot's temporary) within a file name's length is kept without one rather than failed at its end.
  if (atomic_temporary_path(twin).filename().native().size() > kLongestFileName) return {};
  const mode_t mode = ProjectFile::sidecar_mode(context.project_file, kDefaultFileMode);
  if (auto written = write_atomically(text, twin, mode); !written) return unexpected(ExportError::io(written.error()));
  return {};
}

}  // namespace corvelin::render
