/*
 * Takes one export job from its options to a saved movie, and words its phases, results and
 * failures for people. run_export_within is the spine: it reads the project, builds the engine's
 * preset, has the engine write a hidden file, hands that file to the codec check and last to the
 * move, and an early return along the way is a Failed or Cancelled phase. The order matters,
 * because nothing may appear under the final name before the render and the check have both
 * succeeded. Engine progress passes through RenderProgressReports, whose lock guards the state
 * that render threads share. The Finished methods and the text functions only format values they
 * are given.
 */
#include "app/export_model/export_job.h"

#include <algorithm>
#include <cerrno>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "api/ops/export_ops.h"
#include "api/ops/render_jobs.h"
#include "api/ops/timeline/short_ops.h"
#include "api/service/call_context.h"
#include "api/service/engine_service.h"
#include "app/export_model/number_texts.h"
#include "app/shell/model/menu_bar_model.h"
#include "core/coordinator/project_coordinator.h"
#include "core/files/atomic_write.h"
#include "core/files/project_folder.h"
#include "core/json/utf8.h"
#include "core/model/project.h"
#include "core/numeric/saturating.h"
#include "core/text/path_parts.h"
#include "format/values/uuid.h"
#include "media/io/facts/four_character_code.h"
#include "media/io/quicktime/atoms.h"
#include "media/io/quicktime/movie.h"

namespace corvelin::app::exporting {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kLayOutLabel = "Lay Out the 9:16 Short";
// A file can appear under the free name between looking and moving; after this many the move gives up.
constexpr int kMoveAttempts = 1000;

// Clamped first, because casting -1 straight to unsigned would give 18446744073709551615.
std::uint64_t revision_of(std::int64_t revision) {
  return static_cast<std::uint64_t>(std::max<std::int64_t>(0, revision));
}

// The sample entry code a finished file must carry. HEVC counts as written correctly only under
// hvc1, so a file marked hev1 is refused although it is HEVC too.
std::uint32_t written_code(Codec codec) {
  switch (codec) {
    case Codec::h264: return av::quicktime::fourcc("avc1");
    case Codec::hevc: return av::quicktime::fourcc("hvc1");
    case Codec::prores422: return av::quicktime::fourcc("apcn");
  }
  return 0;
}

// Call this directly after the failed system call: another call in between may overwrite errno.
std::error_code last_error() { return std::error_code(errno, std::generic_category()); }

// The cloud link's master: H.264 at a capped rate, with lighter sound.
void cap_for_upload(render::ExportPreset& preset) {
  preset.codec = render::ExportCodec::h264;
  // The longer side decides, so 1080 × 1920 gets the same cap as 1920 × 1080. A missing side
  // counts as 0, and with both missing the lower cap applies.
  const std::int64_t longer = std::max(preset.width.value_or(0), preset.height.value_or(0));
  const std::uint64_t cap = longer <= 1920 ? 12'000'000 : 20'000'000;
  // The cap only lowers a rate: 80 Mb/s at 3840 pixels becomes 20 Mb/s, while 5 Mb/s stays as it
  // is. The floor of 1 keeps a zero rate out of the preset.
  preset.bit_rate = std::max<std::uint64_t>(1, std::min(preset.bit_rate, cap));
  preset.audio_bit_rate = 192'000;
}

// The engine's fractions as rendering phases from 2% on, never going back: reports arrive from several render
// threads, and the lock keeps each compare, store and report one step.
class RenderProgressReports {
 public:
  explicit RenderProgressReports(PhaseReport report) : report_(std::move(report)) {}

  void operator()(double fraction) {
    // The engine's 0, 0.5 and 1 become 0.02, 0.51 and 1; a fraction beyond 1 is held at 1.
    const double x = std::clamp(fraction * 0.98 + 0.02, 0.0, 1.0);
    const std::lock_guard lock(mutex_);
    // The negated form also drops NaN, for which every comparison is false. Once stored in last_,
    // a NaN would spoil the later comparisons.
    if (!(x > last_)) return;
    last_ = x;
    // Called with the lock held, so the callback gets rising values one at a time and must not
    // report back into this object.
    report_(Phase{Phase::Rendering{x}});
  }

 private:
  PhaseReport report_;
  std::mutex mutex_;
  // Below every clamped value, so the first report passes.
  double last_ = -1.0;
};

Phase cancelled() { return Phase{Phase::Cancelled{}}; }

}  // namespace

// Call it after the move: the size is read from the file at `path`.
Finished Finished::of(const ExportOutcome& outcome, const fs::path& path, Codec codec, std::uint64_t revision) {
  Finished finished;
  finished.integrated_lufs = outcome.integratedLUFS;
  finished.true_peak = outcome.truePeakDBTP;
  finished.loudness_target = outcome.loudnessTarget;
  finished.path = path;
  finished.warnings = outcome.warnings;
  finished.codec_label = std::string(exporting::codec_label(codec));
  finished.seconds = outcome.duration.seconds();
  finished.width = outcome.width.value_or(0);
  finished.height = outcome.height.value_or(0);
  std::error_code error;
  // On failure file_size returns the largest uintmax_t, so the error decides before that value is
  // used.
  const std::uintmax_t bytes = fs::file_size(path, error);
  finished.bytes = error ? 0 : static_cast<std::uint64_t>(bytes);
  finished.revision = revision;
  return finished;
}

std::string Finished::summary() const {
  // Seconds are rounded before they are split into a clock, so 59.6 reads "1:00" and not "0:60".
  // The byte count is capped at the signed maximum, since a larger one would turn negative in the
  // cast.
  std::vector<std::string> parts{
      menu_bar::take_clock(round_half_away<std::uint64_t>(seconds)),
      fmt::format("{} \u00d7 {}", width, height),
      codec_label,
      byte_text(static_cast<std::int64_t>(std::min<std::uint64_t>(bytes, std::numeric_limits<std::int64_t>::max()))),
  };
  if (integrated_lufs && true_peak)
    parts.push_back(with_minus_signs(fmt::format("{:.1f} LUFS, peak {:.1f} dBTP", *integrated_lufs, *true_peak)));
  return fmt::format("{}", fmt::join(parts, " \u00b7 "));
}

std::optional<std::string> Finished::level_note() const {
  // With a target of -14, a measured -16 is 2 short and gets the note, while -15 is exactly 1
  // short and gets none. The negated comparison makes a NaN give none as well.
  if (!loudness_target || !integrated_lufs || !(*loudness_target - *integrated_lufs > 1)) return std::nullopt;
  return fmt::format("The mix is too quiet to reach {} LUFS: the master adds at most 30 dB.", lufs(*loudness_target));
}

std::string file_name_of(const fs::path& path) {
  // The corvelin:: qualifier is needed: without it the name would resolve to this very function. A
  // path such as "/" has no last component and falls through to its whole text.
  if (const auto name = corvelin::file_name_of(path)) return utf8::lossy(name->native());
  return project_folder::path_string(path);
}

std::string Finished::file_name() const { return file_name_of(path); }

// The lambda is instantiated once for each alternative and one branch applies. A new alternative
// needs a branch here, since running off the end without a value is undefined.
std::string Phase::words() const {
  return std::visit(
      [](const auto& p) -> std::string {
        using P = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<P, Waiting>) return "waiting";
        if constexpr (std::is_same_v<P, Starting>) return "starting";
        if constexpr (std::is_same_v<P, LayingOut> || std::is_same_v<P, LaidOut>) return "laying out the short";
        // Rounded to whole percents, so 0.996 already reads 100% while the render is still going.
        if constexpr (std::is_same_v<P, Rendering>) return fmt::format("rendering {:.0f}%", p.fraction * 100);
        if constexpr (std::is_same_v<P, Checking>) return "checking the file";
        if constexpr (std::is_same_v<P, Done>) return "done";
        if constexpr (std::is_same_v<P, Failed>) return "failed";
        if constexpr (std::is_same_v<P, Cancelled>) return "cancelled";
      },
      value);
}

bool Phase::finished() const { return is<Done>() || is<Failed>() || is<Cancelled>(); }

// Waiting is neither active nor finished, so the two tests are not opposites.
bool Phase::active() const { return !finished() && !is<Waiting>(); }

JobFiles JobFiles::system() {
  JobFiles files;
  files.make_folder = [](const fs::path& folder) {
    std::error_code error;
    // A folder that already exists is no error, so repeated exports to one place pass.
    fs::create_directories(folder, error);
    return error;
  };
  files.make_hidden = [](const fs::path& hidden) {
    // O_EXCL makes creation and the test for an existing name one step, and it fails on a link
    // even when the link leads nowhere. The file stays empty here; the engine is given its path,
    // not this descriptor.
    const int fd = ::open(hidden.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return last_error();
    ::close(fd);
    return std::error_code();
  };
  files.move_into_place = [](const fs::path& hidden, const fs::path& path,
                             bool exact) -> Result<fs::path, std::error_code> {
    if (exact) {
      std::error_code error;
      // A rename replaces an existing file in one step. If the name is a link, the link itself is
      // replaced and its target stays untouched.
      fs::rename(hidden, path, error);
      if (error) return unexpected(error);
      return path;
    }
    // Never over a file that appeared since the name was found free: the next free name then.
    for (int attempt = 0; attempt < kMoveAttempts; ++attempt) {
      // Looked up again on every round, because the name found last time has just been taken.
      const fs::path target = export_ops::unique_url(path);
      auto moved = publish_without_replacing(hidden, target);
      if (moved) return target;
      // Only a taken name is worth another try; any other error ends the move at once.
      if (!already_exists(moved.error())) return unexpected(moved.error());
    }
    return unexpected(std::make_error_code(std::errc::file_exists));
  };
  return files;
}

HiddenFile::~HiddenFile() {
  // The overload with an error code reports failures without throwing; an exception leaving a
  // destructor would end the program.
  std::error_code ignored;
  fs::remove(path_, ignored);
}

Phase run_export_within(EngineService& service, const NewJob& job, const std::optional<UploadMode>& upload,
                        const render::ExportControl& control, const PhaseReport& given_report, const CodecCheck& check,
                        const JobFiles& files) {
  // Calling an empty std::function throws, so a callback that does nothing takes its place.
  const PhaseReport report = given_report ? given_report : [](const Phase&) {};
  if (control.is_cancelled()) return cancelled();
  const ProjectSettings settings = service.coordinator()->snapshot().project->settings;

  // A project that already has its short skips this block, so exporting it again adds no second
  // edit.
  if (needs_short(settings, job.options.format == Frame::portrait)) {
    report(Phase{Phase::LayingOut{}});
    ShortRequest request;
    request.apply = true;
    request.label = std::string(kLayOutLabel);
    // From here on the layout is part of the project. A later cancel or failure doesn't take it
    // back.
    auto laid_out = short_ops::short_(service, request, CallContext::create("user"));
    if (!laid_out)
      return Phase::failed(fmt::format("The 9:16 short couldn't be laid out: {}", laid_out.error().message));
    // Reported under the coordinator's lock, so no edit comes between the layout and the revision the queue
    // keeps as its own.
    const auto held = service.coordinator();
    // `held` goes away at the end of this block, before the coordinator is asked for again below.
    report(Phase{Phase::LaidOut{revision_of(held->revision())}});
  }
  if (control.is_cancelled()) return cancelled();

  // Taken afresh so that it includes the layout edit. Its revision is the one the Finished record
  // carries.
  const ProjectSnapshot snapshot = service.coordinator()->snapshot();
  // Tested before the folder is made, so an empty edit leaves nothing on disk.
  if (snapshot.project->duration().flicks < 1)
    return Phase::failed("This edit has no clips to export. Put a clip on the timeline or undo a delete first.");

  render::ExportPreset preset = engine_preset(job.options, settings, job.range);
  if (upload) cap_for_upload(preset);

  const fs::path folder = job.path.parent_path();
  // A bare name such as "Talk.mp4" has an empty parent path.
  if (folder.empty()) return Phase::failed("Choose a folder to save the file in.");
  // In the destination's own folder, because a rename can't cross file systems. The random name
  // keeps jobs running side by side apart.
  const fs::path hidden =
      folder / fmt::format(".{}.{}", format::Uuid::new_v4().text(), file_extension(job.options.codec));
  if (const std::error_code error = files.make_folder(folder)) return Phase::failed(folder_problem(folder, error));
  if (const std::error_code error = files.make_hidden(hidden)) return Phase::failed(folder_problem(folder, error));
  // Made only after make_hidden succeeded: otherwise a refused name would lead to deleting a file
  // this job didn't create.
  const HiddenFile guard(hidden);

  // Shared, because std::function needs a copyable callable and the mutex can't be copied; each
  // copy of the lambda keeps the same object alive.
  auto progress = std::make_shared<RenderProgressReports>(report);
  report(Phase{Phase::Rendering{0.0}});
  const auto failed_render = [&](const ServiceError& error) {
    // A cancelled render usually ends as an engine error, so the cancel is looked at first.
    return control.is_cancelled() ? cancelled() : Phase::failed(plain_failure(control, error.message));
  };
  auto prepared = export_ops::prepare_export_preset(
      service, preset, hidden, job.options.masters_loudness, false, [progress](double f) { (*progress)(f); }, control);
  if (!prepared) return failed_render(prepared.error());
  // Preparing gives back a callable and calling it does the render; either step can fail.
  auto outcome = (*prepared)();
  if (!outcome) return failed_render(outcome.error());
  // The last look at the cancel flag: a cancel during the check or the move no longer stops the
  // job.
  if (control.is_cancelled()) return cancelled();

  report(Phase{Phase::Checking{}});
  if (auto checked = check(hidden, job.options.codec); !checked) return Phase::failed(std::move(checked).error());
  auto moved = files.move_into_place(hidden, job.path, job.exact);
  if (!moved) return Phase::failed(folder_problem(folder, moved.error()));
  // Uses the name the move returned, which may be "Talk 2.mp4" rather than the one asked for.
  return Phase::done(Finished::of(*outcome, *moved, job.options.codec, revision_of(snapshot.revision)));
}

Result<void, std::string> check_written_codec(const fs::path& path, Codec codec) {
  auto movie = av::quicktime::Movie::read(path);
  if (!movie)
    return unexpected(
        fmt::format("The file was made but can't be read back: {}.", av::quicktime::debug_text(movie.error())));
  const auto video = std::find_if(movie->tracks.begin(), movie->tracks.end(), [](const av::quicktime::Track& t) {
    return t.handler == av::quicktime::fourcc("vide");
  });
  // The end test comes first, since there is no track to look into without it.
  if (video == movie->tracks.end() || video->descriptions.empty())
    return unexpected(std::string("The file was made but has no picture in it."));
  const std::uint32_t found = video->descriptions.front().format;
  if (found == written_code(codec)) return {};
  return unexpected(fmt::format("Export produced {} instead of {}. The file was not saved.",
                                media_probe::four_character_code(found), codec_label(codec)));
}

std::string plain_failure(const render::ExportControl& control, std::string_view text) {
  const std::optional<std::string> recorded = control.failure();
  // A view into `recorded` or the caller's text, so `recorded` has to live until the sentence is
  // formatted.
  std::string_view said = recorded ? std::string_view(*recorded) : text;
  while (said.ends_with('.')) said.remove_suffix(1);
  // "Export failed: the disk is full..." loses its three stops and gets one back, without a second
  // "Export failed".
  if (said.starts_with("Export failed")) return fmt::format("{}.", said);
  return fmt::format("Export failed: {}.", said);
}

std::string folder_problem(const fs::path& folder, std::error_code error) {
  std::string reason;
  // Comparing with std::errc matches by meaning, so codes from the system category are recognised
  // too.
  if (error == std::errc::no_such_file_or_directory)
    reason = "that folder isn't there";
  else if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted)
    reason = "you don't have permission to write there";
  else if (error == std::errc::not_a_directory)
    reason = "that isn't a folder";
  else if (error == std::errc::read_only_file_system)
    reason = "that disk is read-only";
  else if (error == std::errc::no_space_on_device)
    reason = "the disk is full";
  else
    reason = error.message();
  return fmt::format("Can't save to {}: {}. Choose another folder.", project_folder::path_string(folder), reason);
}

}  // namespace corvelin::app::exporting
