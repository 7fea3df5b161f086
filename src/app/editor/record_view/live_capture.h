#pragma once
// The room's shared live capture: the picked screen, camera and microphone kept open while the room needs
// them, behind one lock that background work takes; and the pieces of the room's pump and dump around it.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/editor/room_state.h"
#include "record/capture/preview/preview_sink.h"
#include "record/feedback/preview.h"
#include "record/session/live.h"

namespace corvelin::ui {
template <class T>
class Context;
}

namespace corvelin::app::editor {

class Editor;

struct LiveCapture {
  explicit LiveCapture(::corvelin::record::session::PlatformOpener opener,
                       ::corvelin::record::session::LiveSeams seams = {});

  std::mutex lock;
  ::corvelin::record::session::Live live;
  std::string said;  // the sources the log last said were live, so that a sync to the same ones says nothing
};

// The live feeds' previews: the capture offers its pictures to a room preview, which the pump takes from.
class PreviewFeed final : public ::corvelin::record::PreviewSink {
 public:
  explicit PreviewFeed(std::shared_ptr<::corvelin::record::feedback::Preview> preview) : preview_(std::move(preview)) {}
  bool due(Time time) override { return preview_->due(time); }
  void offer_nv12(std::uint32_t width, std::uint32_t height, Time time, std::span<const std::uint8_t> luma,
                  std::size_t luma_bytes_per_row, std::span<const std::uint8_t> chroma,
                  std::size_t chroma_bytes_per_row) override {
    preview_->offer_nv12(width, height, time, luma, luma_bytes_per_row, chroma, chroma_bytes_per_row);
  }
  void offer_bgra(std::uint32_t width, std::uint32_t height, Time time, std::span<const std::uint8_t> bytes,
                  std::size_t bytes_per_row) override {
    preview_->offer_bgra(width, height, time, bytes, bytes_per_row);
  }
  const std::shared_ptr<::corvelin::record::feedback::Preview>& preview() const { return preview_; }

 private:
  std::shared_ptr<::corvelin::record::feedback::Preview> preview_;
};

// The room's live capture as the process makes it: only this process's windows under CORVELIN_RECORD_OWN_WINDOWS,
// with room previews of the feeds; on that X display ("" for $DISPLAY); its display captures keep every window of
// those processes out.
std::shared_ptr<LiveCapture> make_live_capture(std::string x_display = "", std::vector<std::int32_t> processes = {});

// The application's own windows as the live capture keeps them out of a display, listed when called (off the
// main thread): the editor's seam, else the windows of this process and the prompter helper with the prompter's
// window, less `leave_in`.
std::function<std::vector<std::uint32_t>()> own_window_reader(const Editor& e, std::optional<std::uint32_t> leave_in);
// Whether the captures keep them out: not under CORVELIN_RECORD_OWN_WINDOWS, nor when started with --on-top.
bool own_windows_kept_out(const Editor& e);
// The processes whose every window a display capture keeps out as it opens: this one where its windows are kept
// out, so that its menus, tooltips and pop-ups stay out of a take and the room's preview from the moment they show.
std::vector<std::int32_t> kept_out_processes(const Editor& e);

// Whether a picked camera or microphone opens: nothing picked counts as yes; with made-up answers only a
// made-up device, and only when allowed; otherwise an allowed permission or a made-up device.
bool device_opens(const record::DeviceChoice& pick, record::Permission permission, bool made_up);

// What the live capture runs now, read under its lock; the opened devices' names as controls_escaped writes them.
Shown shown_of(const ::corvelin::record::session::Live& live, const record::Choice& choice);

// A preview frame as a slot's picture, which takes its words over: none when they don't fill its size or a side
// is out of range.
std::optional<Picture> drawn(::corvelin::record::feedback::PreviewFrame frame);

// One step of the 8 ms pump: the previews' new pictures, the meter and the pick check; false once it stops.
bool record_pump_step(Editor& e, ui::Context<Editor>& cx);

// The dump's texts of a preview with its slot, and of the metered microphone with its last reading.
std::string preview_text(const std::shared_ptr<::corvelin::record::feedback::Preview>& preview,
                         const std::optional<Picture>& picture);
std::string meter_text(
    const std::optional<std::pair<std::string, std::shared_ptr<::corvelin::record::sound::MicMeter>>>& mic,
    const std::optional<::corvelin::record::sound::MicReading>& reading);

}  // namespace corvelin::app::editor
