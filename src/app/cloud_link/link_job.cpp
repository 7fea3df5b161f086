/*
 * Runs one cloud link on its own thread, from rendering or reusing a movie, through the upload, to
 * waiting until it plays. A new job goes through new_link, upload_file, send_and_finish and
 * wait_ready; a resumed one reconciles its checkpoint first and joins that path where it left off.
 * The thread and the LinkJob handle share one Shared object: progress goes out through its view
 * under a mutex, while pause and cancel come in through its controls. A record protects the movie
 * until the upload is created, and a checkpoint takes over from there.
 */
#include "app/cloud_link/link_job.h"

#include <pthread.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <vector>

#include <fmt/format.h>

#include "api/service/engine_service.h"
#include "app/cloud_link/link_words.h"
#include "app/export_model/export_job.h"
#include "app/export_model/number_texts.h"
#include "core/coordinator/project_coordinator.h"
#include "core/files/project_folder.h"
#include "core/hash/sha256.h"
#include "core/json/writer.h"
#include "core/model/project.h"
#include "core/text/unicode_text.h"
#include "format/values/uuid.h"

namespace corvelin::app::cloud_link::job {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kReadBuffer = 1'048'576;
// Counted in code points, not bytes.
constexpr std::size_t kTitleCharacters = 120;
constexpr std::size_t kProjectIdCharacters = 64;

void say(std::string_view line) {
  // A string_view has no closing NUL, so the length is passed along with the pointer.
  std::fprintf(stderr, "corvelin-app: cloud link: %.*s\n", int(line.size()), line.data());
}

// Division rounded up, so a shorter last part counts: 12 bytes in parts of 5 give 2 + 1 = 3. A
// part size of 0 gives 0 instead of dividing by it.
std::uint64_t parts_in_all(std::uint64_t size, std::uint64_t part_size) {
  if (part_size == 0) return 0;
  return size / part_size + (size % part_size != 0 ? 1 : 0);
}

// The first `count` characters (code points) of the text; a byte that is not a continuation starts one.
std::string first_characters(std::string_view text, std::size_t count) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // Counts at the first byte of each character and cuts before the one that would be too many,
    // so a character is never split. For "héllo" and 2, h and é raise the count to 2, and the
    // first l stops at byte 3, giving "hé".
    if ((byte & 0xC0) != 0x80 && seen++ == count) return std::string(text.substr(0, i));
  }
  return std::string(text);
}

// Trims before counting, so outer spaces don't use up the limit, and gives a blank title the word
// "Recording".
std::string trimmed_title(std::string_view text) {
  std::string_view trimmed = trim_whitespace_and_newlines(text);
  return first_characters(trimmed.empty() ? std::string_view("Recording") : trimmed, kTitleCharacters);
}

void remove_file(const fs::path& file) {
  std::error_code ignored;
  fs::remove(file, ignored);
}

// What the job's thread owns.
struct Run {
  Env env;
  // Shared ownership lets the thread go on writing progress after the LinkJob that started it is
  // gone.
  std::shared_ptr<Shared> shared;
  OnReady on_ready;
  OnPart on_part;

  upload::Control& control() const { return shared->control; }
  fs::path masters() const { return env.folder / "masters"; }
  upload::Store store() const { return upload::Store(env.folder / "uploads"); }

  // The step is replaced under the view's mutex because LinkJob::view copies it from another
  // thread.
  void step(Step step) const {
    std::lock_guard hold(shared->view_mutex);
    shared->view.step = std::move(step);
  }
  void failed(std::string message) const {
    say(fmt::format("failed: {}", message));
    step(Step{Step::Failed{std::move(message)}});
  }
  void note(kept::Kept kept) const {
    std::lock_guard hold(shared->view_mutex);
    shared->view.kept = std::move(kept);
  }
  // Sets all three under one lock, so a reader never sees the address of an upload without its
  // ids.
  void addresses(const std::string& url, const std::string& video_id, const std::string& upload_id) const {
    std::lock_guard hold(shared->view_mutex);
    shared->view.url = url;
    shared->view.video_id = video_id;
    shared->view.upload_id = upload_id;
  }
  // Waiting and time both go through the retry policy, so the clock given in Env decides how long
  // the job really waits.
  void sleep(double seconds) const { env.retry.clock.sleep(seconds); }
  double now() const { return env.retry.now_seconds(); }

  // Calls `attempt` again while it fails with a retryable error, attempts remain and the mode is running.
  template <class F>
  auto retrying(F attempt) const -> decltype(attempt()) {
    // The count starts at 1 and includes the first call: with 3 attempts there are at most 3 calls
    // and 2 waits. The first call is made whatever the mode is.
    for (std::uint32_t n = 1;; ++n) {
      auto answer = attempt();
      if (answer) return answer;
      const auto* transient = std::get_if<CloudError::Transient>(&answer.error().value);
      if (!transient || n >= env.retry.attempts || control().mode() != upload::Mode::running) return answer;
      sleep(env.retry.delay(n, transient->wait));
      // A pause or cancel can arrive during the wait. The last error is then returned as it is, so
      // a caller that needs to know why the attempts ended has to look at the mode, as upload_file
      // does.
      if (control().mode() != upload::Mode::running) return answer;
    }
  }
};

// Asks for the video's state until it is ready, has failed or the time is up. The upload is
// complete by now, so giving up here loses nothing and ends in StillProcessing, not in a failure.
void wait_ready(const Run& run, const std::string& video_id, const std::string& share_url) {
  run.step(Step{Step::Processing{}});
  const double started = run.now();
  for (;;) {
    // Pause and cancel have the same effect at this stage: they end the waiting, and the finished
    // upload is left as it is.
    if (run.control().mode() != upload::Mode::running) {
      run.step(Step{Step::StillProcessing{}});
      return;
    }
    auto video = run.env.client.video(run.env.token, video_id);
    if (!video) {
      const CloudError& error = video.error();
      // Only these two errors end the wait. Others are passed over and the next round asks again,
      // until the time limit.
      if (error.is<CloudError::Off>() || error.is<CloudError::SignedOut>()) {
        run.failed(error.message());
        return;
      }
    } else {
      switch (video->status()) {
        case LinkStatus::Deleting:
        case LinkStatus::DeleteFailed: run.failed("This link was deleted."); return;
        case LinkStatus::Failed:
          run.failed("The upload landed but couldn't be made playable. Delete it and try again.");
          return;
        case LinkStatus::Ready: {
          // The address from the status answer comes first; the one given when the upload was
          // created is used when that is absent.
          const std::string address = video->link ? *video->link : share_url;
          {
            std::lock_guard hold(run.shared->view_mutex);
            run.shared->view.url = address;
          }
          // Runs on the job's thread, and before the step becomes Ready, because that step's text
          // already says the link is copied.
          if (run.on_ready) run.on_ready(address);
          say("ready, the link copied");
          run.step(Step{Step::Ready{}});
          return;
        }
        case LinkStatus::Uploading:
        case LinkStatus::Processing: break;
      }
    }
    // Checked after a request, so the state is asked for at least once even with a limit of 0.
    if (run.now() - started >= run.env.ready_within) {
      run.step(Step{Step::StillProcessing{}});
      return;
    }
    run.sleep(run.env.ready_every);
  }
}

// Sends the parts that are still missing, completes the upload and waits for it to play. The
// checkpoint file decides what can be resumed later: it is removed after completion, after a
// cancel and when the upload is gone, and stays after a pause or another failure.
void send_and_finish(const Run& run, const upload::Store& store, upload::Checkpoint checkpoint) {
  // A resumed upload may have sent parts already, so the first step shown starts from the
  // checkpoint and not from zero.
  const upload::Sent at_start = upload::Sent::of(checkpoint);
  run.step(Step{Step::Uploading{at_start.bytes_sent, at_start.bytes_total, at_start.parts_done,
                                parts_in_all(checkpoint.size_bytes, checkpoint.part_size_bytes)}});
  auto sent = upload::send_parts(
      run.env.client, run.env.token, store, checkpoint, run.control(), run.env.retry,
      [&run](const upload::Sent& s) {
        run.step(Step{Step::Uploading{s.bytes_sent, s.bytes_total, s.parts_done, s.parts_total}});
      },
      [&run](const upload::Checkpoint& c) {
        if (run.on_part) run.on_part(c);
      });
  if (sent) {
    run.step(Step{Step::Completing{}});
    // Uses the checkpoint's completed parts as they stand after send_parts, so the two calls must
    // work on the same object.
    auto completed = run.retrying(
        [&] { return run.env.client.complete(run.env.token, checkpoint.upload_id, checkpoint.completed_parts); });
    if (!completed) {
      run.failed(completed.error().message());
      return;
    }
    // Only after the upload was completed. If completing fails, the function returns above and the
    // checkpoint stays on disk.
    remove_file(store.path(checkpoint.upload_id));
    say("uploaded, waiting for it to play");
    wait_ready(run, checkpoint.video_id, checkpoint.share_url);
    return;
  }
  const upload::UploadError& error = sent.error();
  if (const auto* stopped = std::get_if<upload::UploadError::Stopped>(&error.value)) {
    // A cancel gives up the upload on the server as well, and a failure of that request is
    // ignored. A pause leaves both the upload and the checkpoint, which is what Resume needs.
    if (stopped->mode == upload::Mode::cancelled) {
      (void)run.env.client.abort(run.env.token, checkpoint.upload_id);
      remove_file(store.path(checkpoint.upload_id));
      say("cancelled, the upload aborted");
      run.step(Step{Step::Cancelled{}});
    } else {
      say(fmt::format("paused ({} of {} parts sent)", checkpoint.completed_parts.size(),
                      parts_in_all(checkpoint.size_bytes, checkpoint.part_size_bytes)));
      run.step(Step{Step::Paused{}});
    }
    return;
  }
  if (std::holds_alternative<upload::UploadError::Gone>(error.value)) remove_file(store.path(checkpoint.upload_id));
  run.failed(error.message());
}

// The texts as the user gave them; upload_file trims and shortens them for the request.
struct Texts {
  std::string title;
  std::string project_id;
  std::optional<std::string> project_title;
};

// Hashes the movie, creates the upload and hands over to send_and_finish. If no upload comes
// about, it decides whether the movie is kept for another try or deleted. The record is empty when
// it couldn't be written, and the movie is then not kept after a failure.
void upload_file(const Run& run, const fs::path& file, const kept::Facts& facts, const Texts& texts,
                 std::optional<kept::Kept> record) {
  const fs::path masters = run.masters();
  // Movie and record go together, so that no record is left pointing at a deleted movie.
  const auto drop_master = [&] {
    remove_file(file);
    if (record) kept::remove_record(masters, record->id);
  };
  // A cancel that came too late to stop the render is caught here, before a large file is hashed
  // for nothing.
  if (run.control().cancel_flag.load()) {
    drop_master();
    run.step(Step{Step::Cancelled{}});
    return;
  }
  run.step(Step{Step::Preparing{}});
  struct stat metadata {};
  if (::stat(file.c_str(), &metadata) != 0) {
    // The message is taken before drop_master, whose file calls may overwrite errno.
    const std::string reason = std::error_code(errno, std::generic_category()).message();
    drop_master();
    run.failed(fmt::format("The video for the link went missing: {}", reason));
    return;
  }
  auto digest = sha256_file(file);
  if (!digest) {
    drop_master();
    run.failed(fmt::format("The video for the link couldn't be read: {}", digest.error().message()));
    return;
  }
  const auto length = static_cast<std::uint64_t>(metadata.st_size);
  NewUpload request;
  request.sha256 = *digest;
  request.requested_max_resolution = facts.requested;
  request.title = trimmed_title(texts.title);
  request.project_id = first_characters(texts.project_id, kProjectIdCharacters);
  if (texts.project_title) request.project_title = trimmed_title(*texts.project_title);
  request.size_bytes = length;
  request.width = facts.width;
  request.height = facts.height;
  request.duration_ms = facts.duration_ms;
  request.frame_rate_numerator = facts.frame_rate_numerator;
  request.frame_rate_denominator = facts.frame_rate_denominator;
  // Made once, outside the retries, so that each attempt carries the same key and can be
  // recognised as the same request.
  const std::string key = idempotency_key(*digest, length, file);

  auto created = run.retrying([&] { return run.env.client.create(run.env.token, request, key); });
  if (created) {
    // From here the upload's checkpoint stands for this movie. With the record left in place, the
    // same movie could be offered as a kept master too.
    if (record) kept::remove_record(masters, record->id);
    say(fmt::format("upload created ({} bytes, {} parts)", length, parts_in_all(length, created->part_size)));
    run.addresses(created->share_url, created->video_id, created->upload_id);
    upload::Checkpoint checkpoint;
    checkpoint.api_base = run.env.client.base();
    checkpoint.upload_id = created->upload_id;
    checkpoint.video_id = created->video_id;
    checkpoint.share_url = created->share_url;
    checkpoint.title = request.title;
    checkpoint.file = file;
    checkpoint.sha256 = *digest;
    checkpoint.size_bytes = length;
    // Size and modification time come from the stat made before hashing, so the checkpoint
    // describes the file as it was when work on it began.
    checkpoint.file_modified = upload::modified(metadata);
    checkpoint.part_size_bytes = created->part_size;
    checkpoint.expires_at = created->expires_at.value_or("");
    const upload::Store store = run.store();
    // Written before the first part is sent, so an upload that is interrupted at any later point
    // can be found again. Without it nothing is sent.
    if (auto written = store.write(checkpoint); !written) {
      run.failed(fmt::format("The upload couldn't keep its progress: {}", written.error().message()));
      return;
    }
    send_and_finish(run, store, std::move(checkpoint));
    return;
  }
  const CloudError& error = created.error();
  // After a stop, retrying returns whatever error came last, so the mode and not the error tells
  // whether the user ended it.
  const upload::Mode mode = run.control().mode();
  // No upload exists yet that could be resumed, so this ends as Failed with the words for a kept
  // video, not as Paused. The record keeps no new error, since nothing was refused.
  if (mode == upload::Mode::paused && record) {
    say("stopped before the upload began: the video is kept");
    (void)kept::write(masters, *record);
    run.step(Step{Step::Failed{kept::kept_words("it stopped before the upload began", record->size_bytes)}});
    return;
  }
  if (mode == upload::Mode::cancelled) {
    drop_master();
    run.step(Step{Step::Cancelled{}});
    return;
  }
  if (mode == upload::Mode::running && record && kept::keeps_master(error)) {
    // The error is added to a copy, which is both stored and shown. If writing fails the view
    // still offers the movie, and the failure is only logged.
    kept::Kept copy = *record;
    copy.error = error.message();
    if (auto written = kept::write(masters, copy); !written) {
      say(fmt::format("the video's record couldn't be written: {}", written.error().message()));
    }
    say(fmt::format("failed, the video kept for Try again: {}", error.message()));
    run.note(copy);
    run.step(Step{Step::Failed{kept::kept_words(error.message(), copy.size_bytes)}});
    return;
  }
  // The rest ends here, such as a refusal that another try wouldn't change, or a movie without a
  // record.
  drop_master();
  run.failed(error.message());
}

// Wall-clock seconds since 1970 with a fraction, used to order kept masters by age. A clock set
// before 1970 gives 0.
double seconds_now() {
  std::timespec now{};
  std::timespec_get(&now, TIME_UTC);
  if (now.tv_sec < 0) return 0;
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void new_link(const Run& run, const NewLink& link, const SourceTask& source_task, const RenderTask& render_task) {
  const fs::path masters = run.masters();
  // The fingerprint is taken before rendering. If the edit changes while the render runs, the
  // record holds the older fingerprint and a later job won't take it for the new edit.
  const kept::Source source = source_task();
  const Texts texts{link.title, link.project_id, link.project_title};
  // A match skips the render altogether. Looking for one also clears the project's outdated
  // masters.
  if (std::optional<kept::Kept> match = kept::take_matching(masters, source)) {
    say(fmt::format("the kept video matches the edit: uploading it, no render ({} bytes)", match->size_bytes));
    upload_file(run, masters / match->file, match->facts, texts, match);
    return;
  }
  run.step(Step{Step::Rendering{0}});
  // A fresh random name, so a render never writes over a movie that a record or checkpoint still
  // uses.
  const fs::path path = masters / fmt::format("{}.mp4", format::Uuid::new_v4().text());
  // A failure here shows as the render's own when it can't write its file.
  (void)upload::make_private_folder(masters);
  const RenderOutcome outcome = render_task(path, run.shared->export_control, [&run](double fraction) {
    std::lock_guard hold(run.shared->view_mutex);
    run.shared->view.step = Step{Step::Rendering{fraction}};
  });
  // No record exists yet at this point, so a render that was cancelled or failed leaves none
  // behind.
  if (std::holds_alternative<RenderCancelled>(outcome)) {
    run.step(Step{Step::Cancelled{}});
    return;
  }
  if (const auto* failure = std::get_if<RenderFailed>(&outcome)) {
    run.failed(failure->message);
    return;
  }
  const Rendered& rendered = std::get<Rendered>(outcome);
  kept::Kept record;
  // The id is the movie's name without its extension, so X.mp4 gets the record X.json.
  record.id = rendered.file.stem().string();
  record.file = rendered.file.filename().string();
  record.project_id = source.project_id;
  record.project_path = source.project_path;
  record.fingerprint = source.fingerprint;
  record.title = link.title;
  record.facts = rendered.facts;
  record.project_title = link.project_title;
  std::error_code size_error;
  const std::uintmax_t size = fs::file_size(rendered.file, size_error);
  // An unreadable size becomes 0, which no movie with content matches, so such a record isn't
  // reused later.
  record.size_bytes = size_error ? 0 : static_cast<std::uint64_t>(size);
  record.made_at = seconds_now();
  std::optional<kept::Kept> kept_record;
  // A failed record doesn't stop the job: the upload goes on, but without a record the movie can't
  // be kept for Try again.
  if (auto written = kept::write(masters, record); !written) {
    say(fmt::format("the video's record couldn't be written: {}", written.error().message()));
  } else {
    kept_record = std::move(record);
  }
  upload_file(run, rendered.file, rendered.facts, texts, std::move(kept_record));
}

// Takes up an interrupted upload. The addresses are shown first, so the pane has the link while
// reconcile still compares the checkpoint with the server.
void resumed(const Run& run, const upload::Checkpoint& checkpoint) {
  run.addresses(checkpoint.share_url, checkpoint.video_id, checkpoint.upload_id);
  say(fmt::format("resuming an upload ({} of {} parts sent)", checkpoint.completed_parts.size(),
                  parts_in_all(checkpoint.size_bytes, checkpoint.part_size_bytes)));
  const upload::Store store = run.store();
  auto outcome = upload::reconcile(run.env.client, run.env.token, store, checkpoint, run.env.retry);
  if (!outcome) {
    run.failed(outcome.error().message());
    return;
  }
  if (auto* go_on = std::get_if<upload::Reconciled::Resume>(&outcome->value)) {
    // Goes on with the checkpoint that reconcile returned, not the one passed in, since the two
    // may differ in the parts already sent.
    send_and_finish(run, store, std::move(go_on->checkpoint));
  } else if (std::holds_alternative<upload::Reconciled::Complete>(outcome->value)) {
    // Nothing is left to send, so the local movie is no longer needed and only the waiting
    // remains.
    remove_file(checkpoint.file);
    wait_ready(run, checkpoint.video_id, checkpoint.share_url);
  } else {
    remove_file(checkpoint.file);
    run.failed(std::get<upload::Reconciled::Dropped>(outcome->value).message);
  }
}

// The render of the share master on the service's open project.
RenderOutcome render_master(EngineService& service, const NewLink& link, const fs::path& path,
                            const render::ExportControl& control, const std::function<void(double)>& progress) {
  FrameRate rate;
  {
    // Held in its own block so that the coordinator is released before the export starts, which
    // can take long.
    const auto held = service.coordinator();
    rate = held->snapshot().project->settings.frameRate;
  }
  // Neither number may go below 1, so the frame rate sent with the upload never has a zero
  // denominator.
  rate.numerator = std::max<std::int64_t>(rate.numerator, 1);
  rate.denominator = std::max<std::int64_t>(rate.denominator, 1);
  exporting::NewJob job;
  job.options = master_options(link);
  job.path = path;
  job.exact = true;
  job.label = link.title;
  const char* requested = link.uhd ? "2160p" : "1080p";
  say(fmt::format("rendering the share master [{}, {}]", job.options.summary(), requested));
  const exporting::Phase end = exporting::run_export_within(
      service, job, exporting::UploadMode{}, control,
      [&progress](const exporting::Phase& phase) {
        // Other phases are left out, so the progress callback sees nothing but fractions of the
        // render.
        if (const auto* rendering = std::get_if<exporting::Phase::Rendering>(&phase.value))
          progress(rendering->fraction);
      },
      exporting::check_written_codec);
  if (const auto* done = std::get_if<exporting::Phase::Done>(&end.value)) {
    const exporting::Finished& finished = *done->finished;
    // Width, height and length come from the finished movie, the frame rate from the project's
    // settings. Seconds are rounded to whole milliseconds: 12.3456 becomes 12346.
    kept::Facts facts{requested,       finished.width,
                      finished.height, static_cast<std::int64_t>(std::llround(finished.seconds * 1000.0)),
                      rate.numerator,  rate.denominator};
    return Rendered{finished.path, std::move(facts)};
  }
  if (end.is<exporting::Phase::Cancelled>()) return RenderCancelled{};
  if (const auto* failed = std::get_if<exporting::Phase::Failed>(&end.value)) {
    return RenderFailed{fmt::format("The video for the link couldn't be made: {}", failed->sentence)};
  }
  // Reached when the export ends in a phase that is neither done, cancelled nor failed.
  return RenderFailed{"The video for the link couldn't be made."};
}

}  // namespace

// The text by which a poll notices a change. It is coarser than the step itself: a render fraction
// of 0.423 gives "rendering:42", and bytes sent within one part don't change the key.
std::string Step::key() const {
  struct Key {
    std::string operator()(const Rendering& r) const { return fmt::format("rendering:{:.0f}", r.fraction * 100); }
    std::string operator()(const Preparing&) const { return "preparing"; }
    std::string operator()(const Uploading& u) const {
      return fmt::format("uploading:{}/{}", u.parts_done, u.parts_total);
    }
    std::string operator()(const Completing&) const { return "completing"; }
    std::string operator()(const Processing&) const { return "processing"; }
    std::string operator()(const Ready&) const { return "ready"; }
    std::string operator()(const StillProcessing&) const { return "still_processing"; }
    std::string operator()(const Paused&) const { return "paused"; }
    std::string operator()(const Failed&) const { return "failed"; }
    std::string operator()(const Cancelled&) const { return "cancelled"; }
  };
  return std::visit(Key{}, value);
}

std::string Step::words() const {
  struct Words {
    std::string operator()(const Rendering& r) const {
      return fmt::format("Rendering the video for the link: {:.0f}%", r.fraction * 100);
    }
    std::string operator()(const Preparing&) const { return "Getting the upload ready"; }
    std::string operator()(const Uploading& u) const {
      // Names the part being sent, one more than those done, but no more than there are. With 1 of
      // 3 done it says part 2, and with all 3 done it stays at part 3.
      const std::uint64_t part = std::min(u.parts_done + 1, std::max<std::uint64_t>(u.parts_total, 1));
      return fmt::format("Uploading: part {} of {} ({} of {})", part, u.parts_total,
                         exporting::byte_text(static_cast<std::int64_t>(u.bytes_sent)),
                         exporting::byte_text(static_cast<std::int64_t>(u.bytes_total)));
    }
    std::string operator()(const Completing&) const { return "Finishing the upload"; }
    std::string operator()(const Processing&) const { return "Uploaded. Making it playable\u2026"; }
    std::string operator()(const Ready&) const { return "Ready: the link is copied."; }
    std::string operator()(const StillProcessing&) const {
      return "Uploaded. It's still being made playable; the link works as soon as it's done.";
    }
    std::string operator()(const Paused&) const {
      return "Paused. Resume picks up where it stopped, even after a restart.";
    }
    std::string operator()(const Failed& f) const { return f.message; }
    std::string operator()(const Cancelled&) const { return "Cancelled."; }
  };
  return std::visit(Words{}, value);
}

Env Env::standard(std::string token) {
  return Env{
      CloudClient::standard(), std::move(token), cloud_link_view::root(), upload::RetryPolicy::standard(), 5, 1800};
}

// Takes the loudness settings and captions from the user and fixes the rest, so masters of one
// edit differ only in these and in size. The same options are rendered and, as JSON, put into the
// fingerprint; the two must stay in step for a kept master to be a true match.
exporting::ExportOptions master_options(const NewLink& link) {
  exporting::ExportOptions options;
  options.loudness_target = link.options.loudness_target;
  options.masters_loudness = link.options.masters_loudness;
  options.captions = link.options.captions;
  options.format = exporting::Frame::main;
  options.codec = exporting::Codec::h264;
  options.range = exporting::RangeChoice::whole;
  options.resolution = link.uhd ? exporting::Resolution::uhd4K : exporting::Resolution::hd1080;
  return options;
}

// The finished flag is shared with the thread, not held inside the handle, because the thread may
// set it after the handle has been moved or destroyed.
LinkJob::LinkJob(std::shared_ptr<Shared> shared, upload::PolicyClock clock)
    : shared_(std::move(shared)), finished_(std::make_shared<std::atomic<bool>>(false)), clock_(std::move(clock)) {}

LinkJob& LinkJob::operator=(LinkJob&& other) noexcept {
  if (this != &other) {
    // Moving onto a std::thread that is still joinable ends the program, so the old job is let go
    // first. It runs on by itself.
    if (thread_.joinable()) thread_.detach();
    shared_ = std::move(other.shared_);
    finished_ = std::move(other.finished_);
    clock_ = std::move(other.clock_);
    thread_ = std::move(other.thread_);
  }
  return *this;
}

LinkJob::~LinkJob() {
  // Destroying the handle neither stops nor waits for the job. Call cancel or stop_for_quit first
  // if it has to end.
  if (thread_.joinable()) thread_.detach();
}

void LinkJob::launch(std::function<void()> body) {
  try {
    thread_ = std::thread([body = std::move(body), finished = finished_] {
      // Linux keeps 15 bytes of a thread's name.
      pthread_setname_np(pthread_self(), std::string("corvelin-cloud-link").substr(0, 15).c_str());
      try {
        body();
      } catch (...) {
        // A failure that escaped the job ends it; the view keeps its last step.
      }
      // Set after a normal end and after a caught exception alike, so wait doesn't hang on a job
      // that broke off.
      finished->store(true);
    });
  } catch (const std::system_error&) {
    // No thread: the view stays at Preparing.
  }
}

LinkJob LinkJob::make(Env env, NewLink link, SourceTask source, RenderTask render, OnReady on_ready, OnPart on_part) {
  auto shared = std::make_shared<Shared>();
  shared->view.title = link.title;
  // The clock is copied before env is moved into the Run on the next line; the other way round it
  // would be read from a moved-from object.
  LinkJob job(shared, env.retry.clock);
  Run run{std::move(env), shared, std::move(on_ready), std::move(on_part)};
  // The thread owns everything it uses, so the caller's arguments may go away as soon as make
  // returns. The title was set before this point, while no other thread could see the view.
  job.launch([run = std::move(run), link = std::move(link), source = std::move(source), render = std::move(render)] {
    new_link(run, link, source, render);
  });
  return job;
}

LinkJob LinkJob::start(Env env, std::shared_ptr<EngineService> service, NewLink link, OnReady on_ready) {
  const bool uhd = link.uhd;
  // Worked out here because link is moved away at the end of this function.
  const std::string options_json = to_compact(master_options(link).to_json());
  // Runs on the job's thread, as hashing can touch many files. The coordinator is held just long
  // enough to take the project's snapshot, and the captured service stays alive until the task is
  // done.
  SourceTask source = [service, options_json, uhd] {
    std::shared_ptr<const Project> project;
    {
      const auto held = service->coordinator();
      project = held->snapshot().project;
    }
    return kept::fingerprint(*project, service->session()->folder(), options_json, uhd);
  };
  // Copies link instead of moving it, since make still needs it below.
  RenderTask render = [service, link](const fs::path& path, const render::ExportControl& control,
                                      const std::function<void(double)>& progress) {
    return render_master(*service, link, path, control, progress);
  };
  return make(std::move(env), std::move(link), std::move(source), std::move(render), std::move(on_ready),
              [](const upload::Checkpoint&) {});
}

// Starts without a source or render task: the checkpoint names the finished movie, and the job
// goes straight to resumed.
LinkJob LinkJob::resume(Env env, upload::Checkpoint checkpoint, OnReady on_ready, OnPart on_part) {
  auto shared = std::make_shared<Shared>();
  shared->view.title = checkpoint.title;
  LinkJob job(shared, env.retry.clock);
  Run run{std::move(env), shared, std::move(on_ready), std::move(on_part)};
  job.launch([run = std::move(run), checkpoint = std::move(checkpoint)] { resumed(run, checkpoint); });
  return job;
}

View LinkJob::view() const {
  std::lock_guard hold(shared_->view_mutex);
  return shared_->view;
}

// Doesn't touch the export, so a render runs on and the pause takes effect once the upload stage
// looks at the mode.
void LinkJob::pause() const { shared_->control.set(upload::Mode::paused); }

// Three signals for three stages: the first stops a render, the flag is checked when upload_file
// begins, and the mode ends retries, sending and waiting.
void LinkJob::cancel() const {
  shared_->export_control.cancel();
  shared_->control.cancel_flag.store(true);
  shared_->control.set(upload::Mode::cancelled);
}

bool LinkJob::wait(double timeout_seconds) {
  // Without a thread, because it never started or was already joined, there is nothing to wait
  // for.
  if (!thread_.joinable()) return true;
  double waited = 0;
  while (!finished_->load()) {
    if (waited >= timeout_seconds) return false;
    // Looks again every 20 ms and counts the time by its own sleeps, so 10 s are about 500 rounds.
    // After a timeout the thread is still running and wait can be called again.
    clock_.sleep(0.02);
    waited += 0.02;
  }
  thread_.join();
  return true;
}

void LinkJob::stop_for_quit(double timeout_seconds) {
  const Step step = view().step;
  // A half-made render can't be resumed and is cancelled, while later stages are paused, so that
  // an upload keeps its checkpoint for the next start. A job that already ended gets no signal.
  if (step.is<Step::Rendering>()) {
    shared_->export_control.cancel();
  } else if (step.running()) {
    shared_->control.set(upload::Mode::paused);
  }
  (void)wait(timeout_seconds);
}

// Reads the file in pieces of up to 1 MiB, so memory use doesn't grow with the movie. A file of
// 2.5 MiB takes three reads with data and one that returns 0.
Result<std::string, std::error_code> sha256_file(const fs::path& file) {
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return unexpected(std::error_code(errno, std::generic_category()));
  std::vector<char> buffer(kReadBuffer);
  Sha256 hash;
  for (;;) {
    const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), f);
    if (n == 0) {
      // A read of 0 bytes means either the end or an error, and only ferror tells them apart;
      // without the check a broken read would give the hash of half a movie.
      if (std::ferror(f)) {
        // The code is saved before fclose, which may change errno. EIO stands in when errno holds
        // nothing, as a zero code would look like success.
        const std::error_code error(errno ? errno : EIO, std::generic_category());
        std::fclose(f);
        return unexpected(error);
      }
      break;
    }
    hash.update(std::string_view(buffer.data(), n));
  }
  std::fclose(f);
  const Sha256Digest digest = hash.finish();
  return lowercase_hex(digest);
}

// Derives the key from content hash, length and path, so the same movie in the same place gets the
// same key even after a restart, and a copy elsewhere gets another.
std::string idempotency_key(std::string_view digest, std::uint64_t length, const fs::path& file) {
  const std::string hex = sha256_hex(fmt::format("{}|{}|{}", digest, length, project_folder::path_string(file)));
  // Lays the first 32 of the 64 hex digits out in groups of 8, 4, 4, 4 and 12, the shape of a
  // UUID, in capitals.
  return to_upper(fmt::format("{}-{}-{}-{}-{}", hex.substr(0, 8), hex.substr(8, 4), hex.substr(12, 4),
                              hex.substr(16, 4), hex.substr(20, 12)));
}

}  // namespace corvelin::app::cloud_link::job
