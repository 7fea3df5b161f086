/*
 * Runs a tablet's drawing session: commands choose the one remote that may draw, its strokes go to
 * the overlay and the take's log, and a worker thread drives the screen preview. The host reaches
 * that thread through a job channel, and both sides share the session number, the connected
 * client, the send flag and the preview state. A start stores a new session and client before it
 * queues its job, and the worker and its callbacks compare both, dropping work that no longer
 * matches. Stopping clears the two first and then queues a stop. Statuses and pictures leave
 * through the Outbox.
 */
#include "app/controllers/annotation.h"

#include <cstdio>
#include <system_error>

#include <fmt/format.h>

#include "app/controllers/wire_messages.h"
#include "core/json/writer.h"
#include "core/overloaded.h"
#include "core/thread_name.h"

namespace corvelin::app::controllers::annotation {

namespace {

using record::feedback::AnnotationSessionState;
using record::feedback::AnnotationSessionStatus;

class ServerOutbox final : public Outbox {
 public:
  explicit ServerOutbox(server::ServerHandle handle) : handle_(std::move(handle)) {}
  bool send(std::uint64_t client, std::string text) override { return handle_.send(client, std::move(text)); }
  bool send_preview(std::uint64_t client, std::string text, const std::shared_ptr<server::SendFlag>& flag) override {
    return handle_.send_preview(client, std::move(text), flag);
  }

 private:
  server::ServerHandle handle_;
};

std::string status_text(AnnotationSessionState state, std::string_view sentence,
                        std::optional<std::string> display_name) {
  return to_string_escaping_slashes(
      AnnotationSessionStatus::create(state, std::string(sentence), std::move(display_name)).message_json(), false);
}

// Returns a copy, so the lock is held only while copying. Two calls for two fields are two
// separate moments, not one consistent view.
template <class T>
T read_locked(const server::Locked<T>& locked) {
  std::lock_guard lock(locked.mutex);
  return locked.value;
}

// T is deduced from both arguments, so the value must have exactly the held type; that is why
// callers wrap a client id in std::optional.
template <class T>
void write_locked(server::Locked<T>& locked, T value) {
  std::lock_guard lock(locked.mutex);
  locked.value = std::move(value);
}

using HostShared = AnnotationHost::Shared;

// Whether work made for this session and client is still wanted.
bool current(const HostShared& shared, std::uint64_t client, std::uint64_t session) {
  // Both parts are needed: when client 7 starts again, the client is the same but session 1 has
  // become 2, so work for session 1 is stale. After a stop the session is 0, a number no job
  // carries, as numbering starts at 1.
  return shared.session.load() == session && read_locked(shared.connection) == client;
}

// The preview failed to start or stopped later: the remote is told, and the card shows the reason.
void preview_failed(HostShared& shared, Outbox& outbox, const Job::Start& job, const std::string& text) {
  // The detailed text goes to stderr and into the preview state, while the remote gets the fixed
  // kPreviewStopped sentence.
  std::fprintf(stderr, "corvelin-app: annotation preview: %s\n", text.c_str());
  write_locked(shared.preview, PreviewState{PreviewState::Failed{text}});
  outbox.send(job.client, status_text(AnnotationSessionState::preview_unavailable, kPreviewStopped, job.display_name));
}

void run_start(record::feedback::AnnotationPreviewService& service, const std::shared_ptr<HostShared>& shared,
               const std::shared_ptr<Outbox>& outbox, const Job::Start& job) {
  // The job may have waited in the channel while its session ended or was replaced.
  if (!current(*shared, job.client, job.session)) return;
  // The callbacks can run after this function has returned, so they own what they use: shared
  // pointers and copies of the ids, no references to the job.
  auto on_frame = [shared, outbox, client = job.client,
                   session = job.session](record::feedback::AnnotationPreviewFrame frame) {
    // Checked for each frame, because the session can end while the capture is still delivering.
    if (!current(*shared, client, session)) return;
    const std::shared_ptr<server::SendFlag> flag = read_locked(shared->flag);
    outbox->send_preview(client, wire::annotation_preview_message(frame), flag);
  };
  auto on_error = [shared, outbox, job](std::string sentence) {
    if (current(*shared, job.client, job.session)) preview_failed(*shared, *outbox, job, sentence);
  };
  const auto started = service.start(job.display, job.excluded, std::move(on_frame), std::move(on_error));
  // The session may have changed while the service was starting. The preview state then belongs to
  // whatever came after, so neither success nor failure is written.
  if (!current(*shared, job.client, job.session)) return;
  if (!started)
    preview_failed(*shared, *outbox, job, started.error().message);
  else
    write_locked(shared->preview, PreviewState{PreviewState::On{}});
}

// The body of the preview thread. It alone calls the service's start and stop, one job at a time,
// so the two never overlap.
void preview_loop(ChannelReceiver<Job> jobs, std::shared_ptr<record::feedback::PreviewCapture> capture,
                  std::shared_ptr<HostShared> shared, std::shared_ptr<Outbox> outbox) {
  name_this_thread("annotation-preview");
  record::feedback::AnnotationPreviewService service(std::move(capture));
  while (true) {
    auto received = jobs.receive_for(3600);
    // No value without a closed channel just means the wait ran out, so the loop waits again.
    if (!received.value) {
      if (received.closed) break;
      continue;
    }
    std::visit(Overloaded{
                   [&](const Job::Start& start) { run_start(service, shared, outbox, start); },
                   [&](const Job::Stop& stop) {
                     // The state is written after the stop has returned, so it does not say off or
                     // paused while the service is still stopping.
                     service.stop();
                     write_locked(shared->preview, stop.state);
                   },
               },
               received.value->value);
  }
  service.stop();
}

std::optional<std::string> display_name(const AnnotationContext& context) {
  if (!context.display) return std::nullopt;
  return context.display->name;
}

}  // namespace

std::shared_ptr<Outbox> server_outbox(server::ServerHandle handle) {
  return std::make_shared<ServerOutbox>(std::move(handle));
}

AnnotationHost::AnnotationHost(std::unique_ptr<record::feedback::OverlayPanel> panel,
                               std::shared_ptr<record::feedback::PreviewCapture> capture,
                               std::shared_ptr<Outbox> outbox, std::function<bool()> screen_recording_allowed,
                               std::function<bool()> ask_for_screen_recording)
    : overlay(std::move(panel)),
      outbox_(std::move(outbox)),
      screen_recording_allowed_(std::move(screen_recording_allowed)),
      ask_for_screen_recording_(std::move(ask_for_screen_recording)) {
  auto [sender, receiver] = make_unbounded_channel<Job>();
  try {
    // The thread gets its own shared pointers to the shared state and the outbox. Both members are
    // already initialised when the constructor's body runs.
    preview_thread_.emplace(preview_loop, std::move(receiver), std::move(capture), shared_, outbox_);
    // Set only once the thread exists, so an empty jobs_ means there is no thread; the code that
    // queues jobs tests for that.
    jobs_.emplace(std::move(sender));
  } catch (const std::system_error&) {
    // Without the thread the host still draws and keeps its states; no pictures are sent.
  }
}

AnnotationHost::~AnnotationHost() {
  hide_overlay();
  if (jobs_) {
    jobs_->send({Job::Stop{{PreviewState::Off{}}}});
    // Closing the channel is what lets the loop end, so it must come before the join. The join is
    // needed in turn, as destroying a joinable std::thread terminates the program.
    jobs_->close();
  }
  if (preview_thread_) preview_thread_->join();
}

// Forgets the screen and window along with hiding them, so a later start cannot picture an old
// display or exclude an old window. The strokes in the store are left alone.
void AnnotationHost::hide_overlay() {
  overlay.panel().hide();
  overlay.shown_screen.reset();
  overlay.window_number.reset();
  overlay.shown = false;
}

void AnnotationHost::set_preview(PreviewState state) { write_locked(shared_->preview, std::move(state)); }

void AnnotationHost::record(const AnnotationContext& context, record::AnnotationEvent event) {
  ++recorded;
  // Calling an empty std::function would throw, so without a sink the event is dropped, though it
  // has been counted.
  if (context.sink) context.sink(std::move(event));
}

void AnnotationHost::send_status(std::uint64_t client, AnnotationSessionState state, std::string_view sentence,
                                 const AnnotationContext& context) {
  outbox_->send(client, status_text(state, sentence, display_name(context)));
}

std::string AnnotationHost::command(std::uint64_t client, std::string_view name, const AnnotationContext& context) {
  if (name == "annotation_start") {
    // Logged before the permission and display checks, so a start that ends in "permission
    // required" or "no display" is in the log too.
    record(context, {std::nullopt, record::annotation_event::SessionStarted{}});
    const std::uint64_t session = next_session++;
    // Read before the connection is overwritten: it tells a resume from a takeover below.
    const std::optional<std::uint64_t> previous = connection();
    // From here on, callbacks of the former session fail the check in current().
    shared_->session.store(session);
    write_locked(shared_->connection, std::optional(client));
    // With a new flag, a picture still in flight for the former session does not cause this
    // session's first one to be skipped.
    write_locked(shared_->flag, std::make_shared<server::SendFlag>());
    // The same client starting again keeps its strokes. After a stop the connection is empty, so
    // even the same client begins with a clean overlay.
    if (previous != client) {
      overlay.store.reset();
      overlay.panel().update(overlay.store.snapshot());
    }
    if (context.display) overlay.preferred_screen = context.display->id;
    overlay.start(context.display ? std::optional(context.display->id) : std::nullopt);

    bool allowed = screen_recording_allowed_();
    // The permission is asked for at most once per host. After a yes it is checked again, and both
    // answers must be positive.
    if (!allowed && !asked_) {
      asked_ = true;
      allowed = ask_for_screen_recording_() && screen_recording_allowed_();
    }
    // Only the preview is given up here: the client stays connected, so its strokes are still
    // accepted and recorded.
    if (!allowed) {
      send_status(client, AnnotationSessionState::permission_required, kPermissionRequired, context);
      set_preview({PreviewState::Failed{std::string(kPermissionRequired)}});
      return "permission required";
    }
    send_status(client, AnnotationSessionState::ready, kPreparing, context);
    // Also guards the dereference of shown_screen when the job is built. The remote has by now
    // been told ready, and this status follows it.
    if (!overlay.shown || !overlay.shown_screen) {
      send_status(client, AnnotationSessionState::preview_unavailable, kDisplayUnavailable, context);
      set_preview({PreviewState::Failed{std::string(kDisplayUnavailable)}});
      return "no display";
    }
    // Leaves the prompter and the overlay's own window out of the picture.
    std::vector<std::uint32_t> excluded;
    if (context.prompter_window) excluded.push_back(*context.prompter_window);
    if (overlay.window_number) excluded.push_back(*overlay.window_number);
    // Set before the job is queued. The other way round, the thread could already have written On
    // or Failed and this would overwrite it.
    set_preview({PreviewState::Starting{}});
    if (jobs_)
      jobs_->send({Job::Start{std::move(excluded), display_name(context), client, session, *overlay.shown_screen}});
    return previous == client ? "resumed" : "started";
  }
  if (name == "annotation_stop") {
    // An empty connection equals no client, so this is also the answer when nobody is drawing.
    if (connection() != client) return "not the annotating peer";
    record(context, {std::nullopt, record::annotation_event::SessionStopped{}});
    stop_session();
    return "stopped";
  }
  if (name == "annotation_pause_preview") {
    if (connection() != client) return "not the annotating peer";
    // The session and connection stay, so strokes keep arriving. Another annotation_start brings
    // the pictures back and counts as resumed.
    if (jobs_) jobs_->send({Job::Stop{{PreviewState::Paused{}}}});
    return "preview paused";
  }
  return fmt::format("unknown {}", name);
}

// The common path of snapshots and deltas. The result says whether the sender is the drawing
// remote, not whether anything changed.
template <class Message>
bool AnnotationHost::strokes(std::uint64_t client, const Message& message, const AnnotationContext& context) {
  if (connection() != client) return false;
  ++received;
  constexpr bool is_snapshot = std::is_same_v<Message, record::feedback::AnnotationSnapshotMessage>;
  // While paused, the message is not drawn but is still recorded below.
  if (!overlay.paused) {
    bool changed = false;
    if constexpr (is_snapshot)
      changed = overlay.store.apply_snapshot(message.data, message.session_id);
    else
      changed = overlay.store.apply_delta(message.data, message.session_id);
    if (changed) {
      // The overlay may be hidden or may have failed to show at the start, so a change puts it up
      // before the strokes are handed over.
      if (!overlay.shown) overlay.start(std::nullopt);
      overlay.panel().update(overlay.store.snapshot());
      ++applied;
    }
  }
  // Recorded even when the store did not change, under the message's own session id rather than
  // the host's session number.
  if constexpr (is_snapshot)
    record(context,
           {message.session_id.text(),
            record::annotation_event::Snapshot{JsonCodec<record::feedback::AnnotationSnapshot>::write(message.data)}});
  else
    record(context,
           {message.session_id.text(),
            record::annotation_event::Delta{JsonCodec<record::feedback::AnnotationDelta>::write(message.data)}});
  return true;
}

bool AnnotationHost::snapshot(std::uint64_t client, const record::feedback::AnnotationSnapshotMessage& message,
                              const AnnotationContext& context) {
  return strokes(client, message, context);
}

bool AnnotationHost::delta(std::uint64_t client, const record::feedback::AnnotationDeltaMessage& message,
                           const AnnotationContext& context) {
  return strokes(client, message, context);
}

// Clears the session first, so queued starts and late frames are dropped from then on. It neither
// records an event nor tells the remote; callers that want that do it themselves.
void AnnotationHost::stop_session() {
  shared_->session.store(0);
  write_locked(shared_->connection, std::optional<std::uint64_t>());
  hide_overlay();
  if (jobs_) jobs_->send({Job::Stop{{PreviewState::Off{}}}});
}

void AnnotationHost::operator_stop(const AnnotationContext& context) {
  ++operator_stops;
  if (const std::optional<std::uint64_t> drawing = connection()) {
    record(context, {std::nullopt, record::annotation_event::SessionStopped{}});
    send_status(*drawing, AnnotationSessionState::stopped, kStoppedHere, context);
    stop_session();
  }
  // Set even when nobody was drawing. Hiding alone would not last, because strokes() shows a
  // hidden overlay again on the next change.
  overlay.paused = true;
  hide_overlay();
}

std::optional<std::uint64_t> AnnotationHost::connection() const { return read_locked(shared_->connection); }

PreviewState AnnotationHost::preview_state() const { return read_locked(shared_->preview); }

PreviewCounts AnnotationHost::preview_counts() const {
  // The flag is fetched once, so both numbers belong to the same session. It is not null even
  // before the first start, as Shared begins with one.
  const std::shared_ptr<server::SendFlag> flag = read_locked(shared_->flag);
  return {flag->sent.load(), flag->skipped.load()};
}

}  // namespace corvelin::app::controllers::annotation
