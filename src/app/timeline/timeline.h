#pragma once
// The interaction model of the open project's timeline: one project snapshot with its lanes and rows,
// the horizontal and vertical view, the selection, the tool, the gesture in progress, a short-lived
// notice, a flashed clip and the review marks. It never changes the project: its commands hand back a
// TimelineMsg for the editor to carry out, or a sentence for its own notice line.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "app/timeline/block_kind.h"
#include "app/timeline/create.h"
#include "app/timeline/geometry.h"
#include "app/timeline/gestures.h"
#include "app/timeline/lanes.h"
#include "app/timeline/review_marks.h"
#include "app/timeline/timeline_msg.h"
#include "core/commands/edit_batch.h"
#include "core/time/time.h"

namespace corvelin {
struct Project;
struct ReviewLog;
struct EditError;
}  // namespace corvelin

namespace corvelin::app::timeline {

using Instant = std::chrono::steady_clock::time_point;

enum class Tool { Select, Blade };

// "Select" or "Blade".
std::string_view tool_name(Tool tool);

struct Notice {
  std::string text;
  Instant expires;
};

struct Flash {
  std::string clip;
  Instant since;
};

struct Box {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  friend bool operator==(const Box&, const Box&) = default;
};

class Timeline {
 public:
  static constexpr std::chrono::seconds notice_time{5};
  // How long a flashed clip shows its flash.
  static constexpr std::chrono::milliseconds flash_time{1'400};

  Viewport viewport;
  std::optional<Point> pointer;
  std::optional<Gesture> gesture;
  Rows rows;
  std::optional<std::string> primary;
  std::optional<Notice> notice;
  std::optional<Flash> flash;
  std::shared_ptr<const Project> project;
  std::shared_ptr<const Lanes> lanes;
  std::shared_ptr<const review::Marks> review;
  std::set<std::string> selection;
  std::set<Group> collapsed;
  std::int64_t revision = 0;
  double playhead = 0;  // seconds
  bool shift = false;
  bool command = false;
  Tool tool = Tool::Select;
  bool snap = true;
  bool ripple = true;
  bool sound_sizing = false;

  // Of an empty project at revision 0, until a project is opened.
  Timeline();
  Timeline(std::shared_ptr<const Project> snapshot, std::int64_t revision);

  // Follows a new snapshot: reads its lanes, prunes the selection and lays the rows out again. A block
  // drag does not survive a new revision.
  void set_project(std::shared_ptr<const Project> snapshot, std::int64_t revision, Instant now);
  void set_review(const ReviewLog& log);
  void set_sizing(bool sound);
  void toggle_collapsed(Group group);

  void say(std::string text, Instant now);
  // The refusal of a batch, as a sentence.
  void refused(const EditError& error, Instant now);
  // Clears the notice once `now` reaches its expiry.
  void expire_notice(Instant now);

  // Flashes the clip and scrolls its row into view.
  void flash_clip(std::string_view clip, Instant now);
  // Drops the flash once `flash_time` has passed since it began. Whether a flash was showing (the frame
  // that ends it is wanted too).
  bool expire_flash(Instant now);
  void clear_selection();
  void select_from_canvas(std::string_view clip);
  // Selects the last of the ids that names a block, alone.
  void select_created(const std::vector<std::string>& ids);

  std::optional<Box> clip_box(std::string_view clip) const;
  std::optional<Point> point_on(std::string_view lane_name, double seconds) const;
  // The driver's one-line read-out.
  std::string describe() const;

  // The largest vertical scroll.
  double max_scroll() const;
  // Seconds to a time on the project's frame grid (at or after 0).
  Time rounded(double seconds) const;

  // Edit commands over the selection and the lanes (edits.cpp).
  TimelineMsg split_at_playhead(Time at, Instant now);
  TimelineMsg delete_selection(Instant now);
  TimelineMsg cycle_ripple(std::size_t lane, Instant now);

  // The pointer on the timeline surface (gestures.cpp). Events at coordinates that are not finite are
  // ignored; a release there ends the gesture where the pointer last was.
  TimelineMsg press(bool shift, bool command, Instant now, double x, double y);
  TimelineMsg drag(bool shift, bool command, Instant now, double x, double y);
  TimelineMsg release(bool shift, bool command, Instant now, double x, double y);
  CursorKind cursor() const;
  // Where the blade line is drawn, seconds.
  std::optional<double> blade_line() const;
  // Scrolls a zoomed view while a drag holds the pointer near its left or right edge; whether it did.
  bool autoscroll();
  // Where the blade (or a region's anchor) lands: the snap target when snapping reaches one, else the
  // time on the frame grid.
  double blade_time(bool command, double seconds) const;
  // Snapping is on exactly when Command differs from the snap setting.
  bool snapping(bool command) const { return command != snap; }

  // Drawing regions and adding them at the playhead (create.cpp).
  struct Ghost {
    std::size_t lane = 0;
    double start = 0;
    double end = 0;
    std::optional<std::string> stop;

    friend bool operator==(const Ghost&, const Ghost&) = default;
  };
  std::optional<Ghost> create_ghost() const;
  void update_create(bool command, double x, double y);
  TimelineMsg add_at_playhead(BlockKind kind, Instant now);

 private:
  void lay_out();
  void update_drag(bool command, double x, double y);
  void measure(BlockDrag& drag, bool command, double x, double y) const;
  std::optional<Edit> measure_take_move(BlockDrag& drag, bool command, double w) const;
  TimelineMsg press_block(const OnBlock& on, bool shift, bool command, Instant now);
  void start_create(const OnLane& on, bool shift, bool command, double x, double y);
  TimelineMsg finish_create(bool command, double x, double y, Instant now);
  // The time under x once x is limited to the view's width.
  double t_within(double x) const;
};

}  // namespace corvelin::app::timeline
