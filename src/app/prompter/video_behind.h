#pragma once
// The video behind the script: which of the room's live feeds the prompter's video sender taps, why nothing is
// shown when that can't be met, the sender's one-line status, the tap that hands the feeds' pictures to the
// sender, and what a keep-out request for the prompter's window works from.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/record/record_ui.h"
#include "core/prompter/overlay_settings.h"
#include "core/prompter/prompter_messages.h"
#include "record/camera/camera_feed.h"
#include "record/screen/screen_feed.h"

namespace corvelin::prompter {
class VideoSender;
struct SenderStats;
}  // namespace corvelin::prompter

namespace corvelin::encode {
class PixelPool;
}

namespace corvelin::app::editor {
struct LiveCapture;
}

namespace corvelin::app::prompter {

struct KeepOut {
  std::shared_ptr<editor::LiveCapture> live;
  std::uint32_t window = 0;  // the prompter's window
  bool has_window = false;   // the number names a window (it is not 0)
  std::optional<std::uint32_t> helper_pid;
  record::RoomChoice choice;     // the room's screen choice
  bool hide_own_windows = true;  // the application's own windows stay out too
};

// What the person asks to see behind the script.
enum class VideoWish : std::uint8_t { nothing, camera, screen };

// A camera or a screen while a helper runs, the mode is Capture and the source is one; nothing otherwise.
VideoWish video_wish(bool helper_runs, const corvelin::prompter::OverlaySettings& overlay);

inline constexpr std::string_view kNoSourcesNote = "The room's sources aren't open, so nothing is behind the script.";
inline constexpr std::string_view kNoScreenNote =
    "No screen is chosen in the room, so nothing is behind the script. Choose a display or a window in the room's "
    "Screen list.";
inline constexpr std::string_view kOwnWindowNote =
    "The room records the prompter's own window: it can't be shown behind its own script.";
inline constexpr std::string_view kNoCameraNote = "No camera is open in the room, so nothing is behind the script.";

// The helper window's size in pixels: twice its size in points, rounded, never below 0.
std::pair<std::uint32_t, std::uint32_t> window_pixels(const corvelin::prompter::Frame& frame);

// "tapped=camera connected=true sent=…": the sender's counts and times.
std::string video_status_line(const corvelin::prompter::SenderStats& stats, std::string_view tapped, bool connected);

// The room's camera and screen pictures, handed on to the video sender.
class VideoTap final : public corvelin::record::camera::CameraTap, public corvelin::record::screen::ScreenTap {
 public:
  explicit VideoTap(std::shared_ptr<corvelin::prompter::VideoSender> sender) : sender_(std::move(sender)) {}
  void frame(const corvelin::record::camera::Picture& picture, Time time) override;
  // The picture is copied: it is valid only during the call.
  void frame(const corvelin::record::screen::BgraImage& picture, Time time) override;
  const std::shared_ptr<corvelin::prompter::VideoSender>& sender() const { return sender_; }

 private:
  std::shared_ptr<corvelin::prompter::VideoSender> sender_;
  std::mutex pool_lock_;  // a screen feed being replaced may still deliver beside its successor
  std::shared_ptr<encode::PixelPool> pool_;
};

}  // namespace corvelin::app::prompter
