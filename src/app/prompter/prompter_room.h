#pragma once
// The application's side of one running teleprompter: it starts the helper through the prompter link, tells it
// the look, colours, overlay, place, speed and script in that order, follows it through the link's relaunches,
// keeps its last report with the window and process it runs in, turns the link's trouble into one line for the
// person, and owns the video sender that streams the picture behind the script. Main thread only.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/prompter/displays.h"
#include "core/prompter/prompter_messages.h"
#include "core/result.h"
#include "record/prompter/prompter_link.h"

namespace corvelin::prompter {
class VideoSender;
}

namespace corvelin::app::prompter {

struct PrompterSettings;

// The script the prompter shows: its id and the text of each chapter.
struct PrompterScript {
  std::string id;
  std::vector<std::string> chapters;

  friend bool operator==(const PrompterScript&, const PrompterScript&) = default;
};

// The "script" message a change from `last` to (id, chapters) needs: none for the same script; one keeping the
// reading place for an edited script of the same id; a fresh one otherwise.
std::optional<corvelin::prompter::ToPrompter> script_message(const std::optional<PrompterScript>& last,
                                                             const std::string& id,
                                                             const std::vector<std::string>& chapters);

// A chapter jump the helper may not have read yet.
struct PendingChapter {
  std::size_t index = 0;
  std::uint64_t written = 0;  // the link's written count right after the jump was sent

  friend bool operator==(const PendingChapter&, const PendingChapter&) = default;
};

class PrompterRoom {
 public:
  PrompterRoom();
  // With the video sender the room keeps for its life (tests hand in an idle one).
  explicit PrompterRoom(std::shared_ptr<corvelin::prompter::VideoSender> video);
  PrompterRoom(PrompterRoom&&) noexcept;
  PrompterRoom& operator=(PrompterRoom&&) noexcept;
  ~PrompterRoom();

  // Stops any helper, then starts `program` with `args` and tells it everything; the link's text when it
  // can't start (the room stays stopped).
  Result<void, std::string> start(const std::filesystem::path& program, const std::vector<std::string>& args,
                                  const Placement& placement, const PrompterSettings& settings,
                                  const std::optional<PrompterScript>& script);
  // Ends the helper, if any, and forgets what it ran with; the error line stays.
  void stop();
  // The link's events since the last call, in arrival order, after the room acted on them; none while stopped.
  std::vector<corvelin::prompter::LinkEvent> poll();
  // Acts on events as `poll` does with those it drains, and hands them back.
  std::vector<corvelin::prompter::LinkEvent> take(std::vector<corvelin::prompter::LinkEvent> events);
  // Writes one message to the helper; dropped while none runs.
  void send(const corvelin::prompter::ToPrompter& message);
  // The script the helper shows (none: empties it); sent only when it changed.
  void set_script(const std::optional<PrompterScript>& script);
  // Sent only when they differ from the colours last given.
  void set_colours(const std::optional<corvelin::prompter::PrompterColours>& colours);
  // Jumps the helper to a chapter; the state shows it at once and until a report counts the jump.
  void chapter(std::size_t index);
  // Keeps the placement and the output it stands for, and sends "place" only when the mode or the frame differs
  // from the last one sent; whether it sent.
  bool place(const Placement& placement);
  // The line the prompter tab shows under Output; none clears it.
  void set_error(std::optional<std::string> line) { error_line_ = std::move(line); }
  // The sender of the picture behind the script, made now when there is none yet.
  const std::shared_ptr<corvelin::prompter::VideoSender>& video_sender_made();

  // A helper runs (its link is up).
  bool running() const { return link_ != nullptr; }
  // The link's sender, shared with whoever moves the prompter from another thread; none while stopped.
  std::optional<corvelin::prompter::LinkSender> sender() const;
  std::optional<std::int64_t> window() const { return window_; }
  std::uint32_t launch() const { return launch_; }
  std::uint64_t downs() const { return downs_; }
  const std::optional<std::string>& error_line() const { return error_line_; }
  std::optional<corvelin::prompter::PlaceMode> output() const { return output_; }
  const std::optional<Placement>& last_place() const { return last_place_; }
  const std::optional<PendingChapter>& pending_chapter() const { return pending_chapter_; }
  const std::optional<PrompterScript>& last_script() const { return last_script_; }
  const std::optional<corvelin::prompter::PrompterColours>& colours() const { return colours_; }
  const std::optional<std::string>& video_service() const { return video_service_; }
  bool video_connected() const { return video_connected_; }
  std::optional<std::chrono::steady_clock::time_point> started_at() const { return started_at_; }
  // The sender of the picture behind the script; none before the first start.
  const std::shared_ptr<corvelin::prompter::VideoSender>& video_sender() const { return video_; }

  std::optional<corvelin::prompter::PrompterState> state;  // the helper's last report
  // The window to keep out of recordings, set on each hello (0 while the helper has no window yet) and window
  // report; the poll takes it.
  std::optional<std::int64_t> pending_keep_out;
  std::optional<std::uint32_t> helper_pid;

 private:
  void act_on(const corvelin::prompter::LinkEvent& event, bool& ended);

  std::unique_ptr<corvelin::prompter::PrompterLink> link_;
  std::optional<std::int64_t> window_;
  std::uint32_t launch_ = 0;
  std::uint64_t downs_ = 0;
  std::optional<PendingChapter> pending_chapter_;
  std::optional<PrompterScript> last_script_;
  std::optional<corvelin::prompter::PrompterColours> colours_;
  std::optional<std::string> error_line_;
  std::shared_ptr<corvelin::prompter::VideoSender> video_;
  std::optional<std::string> video_service_;
  bool video_connected_ = false;
  std::optional<std::chrono::steady_clock::time_point> started_at_;
  std::optional<Placement> last_place_;
  std::optional<corvelin::prompter::PlaceMode> output_;
};

}  // namespace corvelin::app::prompter
