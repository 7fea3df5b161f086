// The review bar's operations: reading the changes waiting for review, stepping through them, bringing one
// into view, keeping or undoing it, and the picture from before it. Changes are always found by revision, so
// an edit landing between two clicks never makes a button act on a neighbour. Every handler checks the open
// project first and asks for a redraw.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "api/session/project_session.h"
#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "app/editor/overlays/overlays.h"
#include "app/host/engine_host.h"
#include "app/timeline/before_frame.h"
#include "app/timeline/geometry.h"
#include "app/timeline/review_steps.h"
#include "core/coordinator/project_coordinator.h"
#include "core/files/project_folder.h"
#include "core/model/project.h"
#include "core/review/review_log.h"
#include "media/analysis/media_analysis.h"
#include "media/playback/transport.h"
#include "ui/core/app.h"
#include "ui/core/context.h"
#include "ui/image/surface.h"

namespace corvelin::app::editor {

namespace {

using Cx = ui::Context<Editor>;
using timeline::review_bar::Change;

// Shown when opening or stepping finds no change to select. Keeping the last change has its own
// message, so the two outcomes can be told apart.
constexpr const char* kNothingLeft = "Nothing left to review.";

// Messages and the clip flash take their time from the app's dispatcher, so that both run on the
// same clock.
Instant now_of(Cx& cx) { return cx.app().dispatcher().now(); }

// Without a session the revision counts as 0. review_fresh compares this number with that of its
// last refresh to decide whether the list is out of date.
std::int64_t coordinator_revision(EngineHost& host) {
  const std::shared_ptr<ProjectSession> session = host.shared_session();
  return session ? session->coordinator()->revision() : 0;
}

// The open project with a host, or none.
OpenProject* reviewing(Editor& e) {
  OpenProject* open = e.state.open_project();
  // A project can be open before or without a host, and the operations below reach through the
  // host, so both are checked in one place. The pointer should be fetched again after a call that
  // may change the open project.
  return open && open->host ? open : nullptr;
}

// A copy of the shown change, when it is still listed.
std::optional<Change> shown_change(const OpenProject& open) {
  const Change* change = timeline::change_of(open.review.changes, open.review.selected);
  // The copy matters because a refresh rebuilds the list: review_keep and review_undo still use
  // the title and revision after that, when a pointer into the old list would no longer be valid.
  return change ? std::optional<Change>(*change) : std::nullopt;
}

void refresh_from(OpenProject& open, const ReviewLog& log, const ProjectSnapshot& snapshot) {
  // A snapshot without a project leaves the session as it was, so the list and its refreshed
  // revision stay together and the next call tries again.
  if (!snapshot.project) return;
  // The revision is signed and the session keeps an unsigned one. Raising negatives to 0 first
  // stops a value such as -1 from turning into a huge number.
  open.review.refresh(log, *snapshot.project, static_cast<std::uint64_t>(std::max<std::int64_t>(snapshot.revision, 0)));
}

// Undo back to a change takes its activity step and every newer one.
timeline::UndoReach reach_of(const OpenProject& open, std::int64_t revision) {
  if (!open.host) return {};
  SharedActivity& shared = *open.host->activity();
  // The lock covers both the copy of the done steps and the measuring, and it is released on
  // return. The result holds for that moment, so review_undo collects its steps afresh when
  // clicked.
  const std::lock_guard lock(shared.mutex);
  const std::vector<ActivityStep> steps(shared.log.done().begin(), shared.log.done().end());
  return timeline::undo_reach(steps, revision);
}

// The before picture made for one change of one opening, applied only while that opening is still open.
ui::Task<void> render_before(ui::WeakEntity<Editor> weak, ui::App& app, std::uint64_t opening, std::int64_t change,
                             Project project, project_folder::ProjectFolder folder,
                             std::shared_ptr<const MediaAnalysis> analysis, Time at) {
  // Named before it is awaited: a lambda with non-trivial captures made inside the await expression is
  // destroyed twice by GCC 12.
  auto work = [project = std::move(project), folder = std::move(folder), analysis = std::move(analysis), at]() {
    // Runs in the background on values the closure owns, so the project can be edited or closed
    // meanwhile without touching what is being drawn.
    return timeline::before_frame(project, folder, analysis, at, std::nullopt);
  };
  auto job = app.background().spawn(std::move(work));
  Result<render::RenderedImage, render::RenderError> made = co_await std::move(job);
  (void)weak.update([&](Editor& e, Cx& cx) {
    OpenProject* open = e.state.open_project();
    // While the picture was being made, the project may have been closed or another one opened.
    // The opening number tells them apart, and a late result is dropped without changing the new
    // project.
    if (!open || open->opening != opening) return;
    // Cleared just when it still names this change. If Before was pressed for change 7 and then
    // for 9, the end of 7 leaves the note for 9 in place, so 9 is not started twice.
    if (open->before_rendering_for == change) open->before_rendering_for.reset();
    if (!made) {
      open->before_error = made.error().text();
      cx.notify();
      return;
    }
    render::RenderedImage& image = *made;
    if (!timeline::to_bgra(image.pixels, image.width, image.height)) return;
    // The pixels move into shared storage because the plane below is a bare pointer into them. The
    // buffer is handed the same shared pointer, and moving that pointer doesn't move the bytes, so
    // the plane stays valid.
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(image.pixels));
    // Four bytes per pixel with no padding between rows, so a picture 1920 wide has rows of 7680
    // bytes.
    const ui::PixelPlane plane{bytes->data(), static_cast<std::ptrdiff_t>(image.width) * 4};
    open->before_frame =
        BeforeFrame{std::make_shared<const ui::PixelBuffer>(ui::kPixelFormatBgra, static_cast<int>(image.width),
                                                            static_cast<int>(image.height),
                                                            std::vector<ui::PixelPlane>{plane}, std::move(bytes)),
                    change};
    cx.notify();
  });
}

}  // namespace

// Brings the list up to date before an operation acts on it. It is cheap to call often: when the
// coordinator's revision equals that of the last refresh it returns at once, otherwise it follows
// the twin and reads the log and the snapshot again.
void Editor::review_fresh(Cx& cx) {
  OpenProject* open = reviewing(*this);
  if (!open) return;
  const std::int64_t revision = coordinator_revision(*open->host);
  if (open->review.refreshed && static_cast<std::int64_t>(*open->review.refreshed) == revision) return;
  (void)follow_twin(cx);
  // The project is looked up again after following the twin, since the pointer from before that
  // call may no longer be the open one.
  open = reviewing(*this);
  if (!open) return;
  refresh_from(*open, open->host->review_log(), open->host->snapshot());
}

namespace {

// Opens the bar on the change `choose` picks from the fresh list, or says there is none; the picture of
// another change stays off screen.
template <class Choose>
void open_on(Editor& e, Cx& cx, Choose choose) {
  // The refresh comes first so that the choice is made from the current list. The project is
  // fetched after it for the same reason as in review_fresh.
  e.review_fresh(cx);
  OpenProject* open = reviewing(e);
  if (!open) return;
  timeline::ReviewSession& review = open->review;
  review.open = true;
  review.showing_before = false;
  // The choice is stored before review_go is called, because review_go takes no argument and reads
  // the selected revision from the session.
  review.selected = choose(review);
  if (!review.selected) {
    open->timeline.say(kNothingLeft, now_of(cx));
  } else {
    // A picture of the same change is kept, so opening the bar again on it costs no new render. A
    // picture of another change would be shown under the wrong title.
    if (open->before_frame && open->before_frame->change != *review.selected) open->before_frame.reset();
    e.review_go(cx);
  }
  cx.notify();
}

}  // namespace

void Editor::review_open(Cx& cx) {
  open_on(*this, cx, [](const timeline::ReviewSession& review) -> std::optional<std::int64_t> {
    // A selection that is still listed wins, so reopening the bar goes on where it was left.
    // Otherwise the first change in the list is taken, and an empty list gives none.
    if (timeline::change_index(review.changes, review.selected)) return review.selected;
    if (review.changes.empty()) return std::nullopt;
    return review.changes.front().revision;
  });
}

void Editor::review_step(bool forward, Cx& cx) {
  open_on(*this, cx, [forward](const timeline::ReviewSession& review) {
    // The step starts from the selected revision and not from a stored position, so changes that
    // came or went since the last click don't shift where it starts.
    return timeline::stepped(review.changes, review.selected, forward);
  });
}

// Shows the selected change on the timeline: its clips become the selection, the first of them the
// primary one and the one that flashes, and the view and the playhead go to its start. It doesn't
// refresh the list, so callers do that first.
void Editor::review_go(Cx& cx) {
  OpenProject* open = reviewing(*this);
  if (!open) return;
  const std::optional<Change> change = shown_change(*open);
  if (!change) return;
  timeline::Timeline& t = open->timeline;
  // The whole selection is replaced, even by an empty one. A change without clips therefore clears
  // it and leaves no primary clip, while the view still moves.
  t.selection = std::set<std::string>(change->clips.begin(), change->clips.end());
  t.primary = change->clips.empty() ? std::nullopt : std::optional<std::string>(change->clips.front());
  if (!change->clips.empty()) t.flash_clip(change->clips.front(), now_of(cx));
  t.viewport.from = timeline::bring_into_view(t.viewport, change->start);
  if (open->player) {
    // Paused before the seek so that playback doesn't run on from the change's start.
    open->player->transport().pause();
    open->player->transport().seek(Time::from_seconds(change->start));
  }
  cx.notify();
}

timeline::UndoReach Editor::review_reach() const {
  const OpenProject* open = state.open_project();
  if (!open) return {};
  const Change* change = timeline::change_of(open->review.changes, open->review.selected);
  // An empty reach stands for no project, no host or a change that is no longer listed, so the bar
  // can ask without checking first.
  return change ? reach_of(*open, change->revision) : timeline::UndoReach{};
}

// Marks the shown change as watched, refreshes the list and moves to another change, or closes the
// bar when none is left. The change is copied before the refresh, because its revision and title
// are needed afterwards.
void Editor::review_keep(Cx& cx) {
  review_fresh(cx);
  OpenProject* open = reviewing(*this);
  if (!open) return;
  const std::optional<Change> kept = shown_change(*open);
  if (!kept) return;
  EngineHost& host = *open->host;
  const ProjectSnapshot snapshot = host.snapshot();
  if (snapshot.project) host.mark_watched(timeline::watched_of(*kept), *snapshot.project);
  ReviewLog log = host.review_log();
  // When the log holds this change and nothing else, the whole log is marked reviewed, and it is
  // read again because the copy in hand was taken before that.
  if (log.entries.size() == 1 && log.entries.front().revision == kept->revision) {
    host.mark_reviewed();
    log = host.review_log();
  }
  open->before_frame.reset();
  refresh_from(*open, log, snapshot);
  timeline::ReviewSession& review = open->review;
  // Takes the first change in the list that isn't the one just kept, which need not be the one
  // after it: with 4, 7 and 9 listed, keeping 7 goes to 4. Comparing revisions also passes over
  // the kept change if the refresh still lists it.
  const auto next = std::find_if(review.changes.begin(), review.changes.end(),
                                 [&](const Change& change) { return change.revision != kept->revision; });
  if (next != review.changes.end()) {
    review.selected = next->revision;
    open->timeline.say(fmt::format("Kept \u00b7 {}", kept->title()), now_of(cx));
    review_go(cx);
  } else {
    review.selected.reset();
    open->timeline.say("All changes reviewed.", now_of(cx));
    review.open = false;
    review.showing_before = false;
  }
  cx.notify();
}

void Editor::review_undo(Cx& cx) {
  review_fresh(cx);
  OpenProject* open = reviewing(*this);
  if (!open) return;
  const std::optional<Change> change = shown_change(*open);
  if (!change) return;
  // Declared outside the locked block so that the copied steps outlive the lock and can be given
  // to the engine after it is released.
  std::optional<std::vector<ActivityStep>> steps;
  std::int64_t at = 0;
  {
    // Held only to copy: the engine is never called under it.
    SharedActivity& shared = *open->host->activity();
    const std::lock_guard lock(shared.mutex);
    steps = steps_back_to(shared.log, change->revision);
    // Read under the same lock as the steps, so the list and the log's revision describe one
    // moment when they are passed on together.
    at = shared.log.revision();
  }
  const Instant now = now_of(cx);
  if (!steps) {
    open->timeline.say("That change isn't in this session's undo history.", now);
    cx.notify();
    return;
  }
  // A failed undo is reported and the method goes on, so the list is brought up to date and the
  // view settled in that case too.
  if (auto undone = open->host->undo_steps(*steps, at); !undone) {
    open->timeline.say(fmt::format("Couldn't undo that: {}", undone.error()), now);
  } else if (steps->size() == 1) {
    open->timeline.say(fmt::format("Undone \u00b7 {}", change->title()), now);
  } else {
    // Undoing an older change takes the newer steps with it, and the message says how many: for a
    // change three steps back it reads 3 steps and names the change they lead back to.
    open->timeline.say(
        fmt::format("Undid {} steps \u00b7 back to before \u201c{}\u201d", steps->size(), change->title()), now);
  }
  // The picture is dropped whatever the outcome, and the project is looked up again because the
  // undo ran in between.
  if ((open = reviewing(*this))) open->before_frame.reset();
  (void)follow_twin(cx);
  review_fresh(cx);
  if ((open = reviewing(*this))) {
    // If the change is still listed, for instance because the undo failed, the view returns to it.
    // If it is gone, the bar closes and does not move on to a neighbour.
    if (shown_change(*open)) {
      review_go(cx);
    } else {
      open->review.open = false;
      open->review.showing_before = false;
    }
  }
  cx.notify();
}

void Editor::review_before(Cx& cx) {
  review_fresh(cx);
  OpenProject* open = reviewing(*this);
  if (!open) return;
  // Set before anything can fail, so the switch shows Before while the picture is being made and
  // also when there is none to make.
  open->review.showing_before = true;
  const std::optional<Change> change = shown_change(*open);
  if (!change) {
    cx.notify();
    return;
  }
  // Either the picture for this change is ready or it is on its way. Both cases end here, so
  // repeated clicks start one render.
  if ((open->before_frame && open->before_frame->change == change->revision) ||
      open->before_rendering_for == change->revision) {
    cx.notify();
    return;
  }
  const timeline::UndoReach reach = reach_of(*open, change->revision);
  // The number of undo steps that lead back to before the change: 1 for the newest, the given
  // number for an older one, and 0 when it lies outside the history.
  const std::size_t count = reach.kind == timeline::UndoReach::Kind::Newest  ? 1
                            : reach.kind == timeline::UndoReach::Kind::Steps ? static_cast<std::size_t>(reach.steps)
                                                                             : 0;
  std::vector<UndoEntry> entries;
  if (count > 0) {
    if (const std::shared_ptr<ProjectSession> session = open->host->shared_session()) {
      entries = session->coordinator()->undo_steps(count);
    }
  }
  // The count is tested for 0 first because the last test looks at count - 1. For a change three
  // steps back, three entries are needed, and the third holds the project as it was before the
  // change.
  if (count == 0 || entries.size() < count || !entries[count - 1].before) {
    open->before_error = "It isn't in this session's undo history.";
    cx.notify();
    return;
  }
  // A copy of the earlier project goes to the render. The open project is not touched, so looking
  // at Before undoes nothing.
  Project earlier = *entries[count - 1].before;
  // With a player, the picture is taken at the playhead, so Before and After show the same moment.
  // Without one, the change's start is used.
  const Time at = open->player ? open->player->transport().position() : Time::from_seconds(change->start);
  // Noted before the task starts, so that a second click finds it in the check above.
  // render_before clears it when it finishes.
  open->before_rendering_for = change->revision;
  open->before_error.reset();
  // The task gets the opening number and the revision along with its own data, which lets it check
  // on return whether its result still belongs to the open project. The closure is mutable so that
  // the project and folder can be moved on from it.
  cx.spawn([opening = open->opening, revision = change->revision, earlier = std::move(earlier),
            folder = project_folder::ProjectFolder::from_project_file(open->host->twin_url()),
            analysis = std::shared_ptr<const MediaAnalysis>(open->host->media_analysis()),
            at](ui::WeakEntity<Editor> weak, ui::App& app) mutable {
      return render_before(std::move(weak), app, opening, revision, std::move(earlier), std::move(folder),
                           std::move(analysis), at);
    }).detach();
  cx.notify();
}

std::string Editor::review_dump() const {
  const OpenProject* open = state.open_project();
  if (!open) return timeline::review_line({});
  const timeline::ReviewSession& review = open->review;
  timeline::ReviewLine line;
  line.open = review.open;
  line.changes = review.changes.size();
  line.index = timeline::change_index(review.changes, review.selected);
  // This points into the session's list, which is fine because the line is turned into text before
  // the method returns and nothing here refreshes the list.
  line.change = timeline::change_of(review.changes, review.selected);
  line.before = review.showing_before;
  if (line.change) {
    line.making = open->before_rendering_for == line.change->revision;
    // The size is given just for a picture that exists and belongs to the shown change. A picture
    // left from another change counts as none.
    if (open->before_frame && open->before_frame->picture && open->before_frame->change == line.change->revision) {
      line.frame_size = std::pair{open->before_frame->picture->width(), open->before_frame->picture->height()};
    }
    line.undo = review_reach().label();
  }
  return timeline::review_line(line);
}

}  // namespace corvelin::app::editor
