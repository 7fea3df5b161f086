#pragma once
// The computer's side of a drawing session: a tablet connected to the controllers server draws over one display
// while it is recorded. The host decides which remote is drawing, shows its strokes in the overlay, hands each
// session event to the take's annotation log, and sends the remote live pictures of the display from its own
// "annotation-preview" thread. Every picture job and callback carries the session and client it was made for, so
// a restart or a takeover never lets an older session's picture through.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "app/controllers/server_shared.h"
#include "core/unbounded_channel.h"
#include "record/feedback/annotation_messages.h"
#include "record/feedback/annotation_preview.h"
#include "record/feedback/annotation_renderer.h"
#include "record/package/side_logs.h"

namespace corvelin::app::controllers::annotation {

// The status sentences, as the tablet shows them.
inline constexpr std::string_view kPreparing = "Preparing the screen preview…";
inline constexpr std::string_view kPermissionRequired =
    "Allow screen capture for Nimbrello on the computer, then quit and reopen it.";
inline constexpr std::string_view kDisplayUnavailable =
    "The selected display is unavailable. Choose another Draw On display and reopen Annotate.";
inline constexpr std::string_view kPreviewStopped =
    "The screen preview stopped. Check the Draw On display, then reopen Annotate.";
inline constexpr std::string_view kStoppedHere = "Drawing was stopped from the computer. Tap Resume to draw again.";

// The picture sent to the drawing remote.
struct PreviewState {
  struct Off {
    friend bool operator==(const Off&, const Off&) = default;
  };
  struct Starting {
    friend bool operator==(const Starting&, const Starting&) = default;
  };
  struct On {
    friend bool operator==(const On&, const On&) = default;
  };
  struct Paused {
    friend bool operator==(const Paused&, const Paused&) = default;
  };
  struct Failed {
    std::string sentence;
    friend bool operator==(const Failed&, const Failed&) = default;
  };

  std::variant<Off, Starting, On, Paused, Failed> value;
  friend bool operator==(const PreviewState&, const PreviewState&) = default;
};

// Work for the preview thread.
struct Job {
  struct Start {
    std::vector<std::uint32_t> excluded;  // windows left out of the picture
    std::optional<std::string> display_name;
    std::uint64_t client = 0;
    std::uint64_t session = 0;
    std::uint32_t display = 0;
  };
  // The state to set once the preview has stopped.
  struct Stop {
    PreviewState state;
  };

  std::variant<Start, Stop> value;
};

// How the host reaches a remote: the server's handle, or a test's fake.
class Outbox {
 public:
  virtual ~Outbox() = default;
  virtual bool send(std::uint64_t client, std::string text) = 0;
  // Queues the picture unless one is still in flight for the flag (then it is counted as skipped).
  virtual bool send_preview(std::uint64_t client, std::string text, const std::shared_ptr<server::SendFlag>& flag) = 0;
};

// The server's handle as an outbox.
std::shared_ptr<Outbox> server_outbox(server::ServerHandle handle);

// What the editor passes with each call.
struct AnnotationContext {
  struct Display {
    std::uint32_t id = 0;
    std::string name;
  };
  std::optional<Display> display;  // the "Draw On" choice, else the main display
  std::optional<std::uint32_t> prompter_window;
  // Writes the event into the running take's annotation log (dropped when no take is recording).
  std::function<void(::corvelin::record::AnnotationEvent)> sink;
};

struct PreviewCounts {
  std::uint64_t sent = 0;
  std::uint64_t skipped = 0;
  friend bool operator==(const PreviewCounts&, const PreviewCounts&) = default;
};

class AnnotationHost {
 public:
  // X11 has no screen-capture permission to ask for: by default both answer yes.
  AnnotationHost(
      std::unique_ptr<::corvelin::record::feedback::OverlayPanel> panel,
      std::shared_ptr<::corvelin::record::feedback::PreviewCapture> capture, std::shared_ptr<Outbox> outbox,
      std::function<bool()> screen_recording_allowed = [] { return true; },
      std::function<bool()> ask_for_screen_recording = [] { return true; });
  ~AnnotationHost();
  AnnotationHost(const AnnotationHost&) = delete;
  AnnotationHost& operator=(const AnnotationHost&) = delete;

  // "annotation_start", "annotation_stop" or "annotation_pause_preview" from the client; the outcome for the
  // editor's log: "started", "resumed", "permission required", "no display", "stopped", "preview paused", "not
  // the annotating peer", or "unknown {}".
  std::string command(std::uint64_t client, std::string_view name, const AnnotationContext& context);
  // Whether the message came from the drawing remote (only then is it drawn and recorded).
  bool snapshot(std::uint64_t client, const ::corvelin::record::feedback::AnnotationSnapshotMessage& message,
                const AnnotationContext& context);
  bool delta(std::uint64_t client, const ::corvelin::record::feedback::AnnotationDeltaMessage& message,
             const AnnotationContext& context);
  // The person's "Stop drawing": the overlay stays away until the next start.
  void operator_stop(const AnnotationContext& context);
  // Ends the session (the drawing remote left); the strokes stay until the next start.
  void stop_session();

  std::optional<std::uint64_t> connection() const;
  PreviewState preview_state() const;
  PreviewCounts preview_counts() const;

  // Shared by the host, the preview thread and the capture's callbacks.
  struct Shared {
    server::Locked<std::optional<std::uint64_t>> connection;
    std::atomic<std::uint64_t> session{0};
    server::Locked<std::shared_ptr<server::SendFlag>> flag{std::make_shared<server::SendFlag>()};
    server::Locked<PreviewState> preview;
  };

  ::corvelin::record::feedback::AnnotationOverlay overlay;
  std::uint64_t next_session = 1;
  std::uint64_t operator_stops = 0;
  std::uint64_t received = 0;  // snapshots and deltas accepted from the drawing remote
  std::uint64_t applied = 0;   // of those, the ones that changed the strokes
  std::uint64_t recorded = 0;  // events handed to the take's log

 private:
  template <class Message>
  bool strokes(std::uint64_t client, const Message& message, const AnnotationContext& context);
  void send_status(std::uint64_t client, ::corvelin::record::feedback::AnnotationSessionState state,
                   std::string_view sentence, const AnnotationContext& context);
  void set_preview(PreviewState state);
  void hide_overlay();
  void record(const AnnotationContext& context, ::corvelin::record::AnnotationEvent event);

  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
  std::shared_ptr<Outbox> outbox_;
  std::function<bool()> screen_recording_allowed_;
  std::function<bool()> ask_for_screen_recording_;
  bool asked_ = false;
  std::optional<ChannelSender<Job>> jobs_;
  std::optional<std::thread> preview_thread_;
};

}  // namespace corvelin::app::controllers::annotation
