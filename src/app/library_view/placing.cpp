// Turning a Library item into a change of the open project: dropped on a lane, landed at the playhead by a
// button, or picked for the inspector's card. Every change is one edit batch through the edit dispatch; a
// camera move is applied by the engine on the background executor. A refusal is the timeline's notice.

#include "app/library_view/placing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "api/ops/visuals/camera_move_ops.h"
#include "api/service/call_context.h"
#include "app/inspector/edit/edit_change.h"
#include "app/inspector/edit/movement_edits.h"
#include "app/inspector/edit_blocks.h"
#include "app/inspector/panel.h"
#include "app/library_tabs/groups.h"
#include "app/library_tabs/lines/lines.h"
#include "app/library_tabs/place_effects.h"
#include "app/library_view/library_host.h"
#include "app/library_view/library_view.h"
#include "app/library_view/view_task.h"
#include "app/open_project/open_project.h"
#include "app/timeline/geometry.h"
#include "app/timeline/timeline.h"
#include "app/transcript/captions.h"
#include "core/commands/edit_batch.h"
#include "core/files/project_folder.h"
#include "core/json/enum_words.h"
#include "core/look/camera_move.h"
#include "core/model/project.h"
#include "ui/core/app.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"

namespace corvelin::app::library_view {

ui::AnyElement drag_ghost(const LibraryDrag& drag) {
  return ui::AnyElement(ui::div()
                            .padding_top(4)
                            .padding_bottom(4)
                            .padding_left(8)
                            .padding_right(8)
                            .rounded(6)
                            .bg(ui::rgb(0x262626))
                            .border(1)
                            .border_colour(ui::rgb(0x222222))
                            .text_size(11.5f)
                            .text_colour(ui::rgb(0xEDEDED))
                            .child(ui::text(drag.title)));
}

// Takes a point relative to the lanes' surface and gives the track and time under it. The result
// is empty when no lanes are laid out, when the point is on neither a block nor a lane, or when
// the lane has no track id.
std::optional<library_tabs::place::DropSpot> landing_at(const timeline::Timeline& timeline, double x, double y) {
  if (!timeline.lanes) return std::nullopt;
  const timeline::Hit under = timeline::hit(*timeline.lanes, timeline.rows, timeline.viewport, x, y);
  // A block and the bare lane around it count the same: both give a lane index and a time, so
  // dropping onto a clip lands on that clip's track.
  std::optional<std::pair<std::size_t, double>> on;
  if (const auto* block = std::get_if<timeline::OnBlock>(&under)) on.emplace(block->lane, block->t);
  if (const auto* lane = std::get_if<timeline::OnLane>(&under)) on.emplace(lane->lane, lane->t);
  // The index is checked against the lanes before the next line uses it.
  if (!on || on->first >= timeline.lanes->lanes.size()) return std::nullopt;
  const std::string& track = timeline.lanes->lanes[on->first].id;
  if (track.empty()) return std::nullopt;  // a placeholder lane has no track to land on
  // NaN needs its own test, because `std::max(NaN, 0.0)` gives NaN back. A time before the start
  // is pulled to 0: -1.25 becomes 0, while 3.5 stays.
  const double t = std::isnan(on->second) ? 0.0 : std::max(on->second, 0.0);
  return library_tabs::place::DropSpot{track, Time::from_seconds(t), false};
}

namespace {

using editor::OpenProject;
using library_tabs::Item;
using library_tabs::ItemKind;
using library_tabs::place::DropSpot;

Instant placing_now(LibraryHost& host) { return host.app().dispatcher().now(); }

// Without a host there is no project file to take the folder from, so the result is empty and
// `find_in` searches without one.
std::optional<std::filesystem::path> placing_folder(const OpenProject& open) {
  if (!open.host) return std::nullopt;
  return project_folder::ProjectFolder::from_project_file(open.host->twin_url()).folder();
}

// A batch to apply, a sentence to show, or a camera move for the engine.
using Outcome = std::variant<EditBatch, std::string, ApplyCameraMoveRequest>;

// Only works out what should happen and leaves applying it to `land_item`. Each kind of item uses
// a different part of the input: camera moves and lights take `picture`, effects the inspector's
// targets, transitions the first selected clip and the landing time, and the last branch the
// landing itself. A refusal comes back as the sentence to show.
Outcome placing_outcome(const Item& item, const DropSpot& landing, const Project& project,
                        const project_folder::ProjectFolder& folder, const inspector::Targets& targets,
                        const std::vector<std::string>& selection, std::int64_t revision) {
  // A selection on the timeline wins; the inspector's clips stand in only when nothing is
  // selected.
  const std::vector<std::string>& picture = selection.empty() ? targets.clips : selection;
  // Turns a result into an `Outcome`: the batch if there is one, otherwise its error as the
  // sentence. The result is taken by value so that either can be moved out.
  auto said = [](auto result) -> Outcome {
    if (!result) return std::move(result).error();
    return std::move(*result);
  };
  return std::visit(
      [&](const auto& kind) -> Outcome {
        using K = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<K, ItemKind::CameraMove>) {
          auto change = inspector::edit::camera_move_change(project, picture, inspector::Field::CameraMove,
                                                            inspector::FieldInput::text(kind.move_id));
          if (!change) return std::move(change).error();
          // A change that came back without a camera move in it means there is nothing to ask the
          // engine for, so the user reads that the move is on already.
          if (auto* move = std::get_if<inspector::Change::CameraMove>(&change->value)) return move->request;
          return fmt::format("That take has the {} on already.", item.name);
        } else if constexpr (std::is_same_v<K, ItemKind::CaptionStyle>) {
          // Tested first, so a project without captions gets advice on how to add them instead of
          // the "on already" sentence below.
          if (transcript::caption_clips(project.videoTracks).empty())
            return std::string("Add captions first, on the Script tab's Words.");
          // Passes empty targets: the style is worked out from the project, whatever clips are
          // selected.
          auto change = inspector::edit::change(project, inspector::Targets{}, inspector::Field::CaptionPreset,
                                                inspector::FieldInput::text(kind.preset));
          if (!change) return std::move(change).error();
          if (auto* apply = std::get_if<inspector::Change::Apply>(&change->value))
            return inspector::edit::step(std::move(apply->edit));
          return std::string("That style is on already.");
        } else if constexpr (std::is_same_v<K, ItemKind::Effect>) {
          return said(library_tabs::place::add_effect(kind.effect_type, item.name, targets.clips, targets.sounds,
                                                      project, revision));
        } else if constexpr (std::is_same_v<K, ItemKind::Transition>) {
          // With nothing selected this stays empty, and the landing time passed below is what
          // remains to say where the transition goes.
          const std::optional<std::string> first =
              selection.empty() ? std::nullopt : std::optional<std::string>(selection.front());
          return said(
              library_tabs::place::add_transition(kind.transition, first, project, revision, landing.at.seconds()));
        } else if constexpr (std::is_same_v<K, ItemKind::Light>) {
          return said(library_tabs::place::add_light(kind.light_id, picture, project, revision));
        } else {
          // Takes every kind not named above, overlays included. A new kind of item lands here
          // without a compile error, so check that `place` handles it.
          return said(library_tabs::place::place(item, landing, project, folder, revision));
        }
      },
      item.kind.value);
}

// Runs the engine's work off the main thread, then returns to the view through `reach` to report
// it. The parameters are values, apart from `app`, because the coroutine outlives the call that
// started it; `app` must still be there while it runs.
ui::Task<void> camera_move_in_background(LibraryReach reach, ui::App& app, std::shared_ptr<EngineService> service,
                                         ApplyCameraMoveRequest request, std::uint64_t opening) {
  // Named before it is awaited: GCC 12 destroys a capturing lambda made inside the await twice.
  auto job = app.background().spawn([service = std::move(service), request = std::move(request)] {
    // Works on the job's own request and its own share of the service, so closing the project
    // meanwhile doesn't take the service away from under it.
    return camera_move_ops::apply_camera_move(*service, request, CallContext::create("user"));
  });
  Result<ApplyCameraMoveResult, ServiceError> result = co_await std::move(job);
  (void)reach.update([&](LibraryView&, LibraryHost& host) {
    OpenProject* open = host.open_project();
    // `opening` was noted when the move was asked for. If another project has been opened since,
    // neither the message nor the refresh below reaches it.
    if (!open || open->opening != opening) return;  // made for a project that is no longer open
    if (!result) {
      open->timeline.say(std::move(result).error().message, placing_now(host));
      host.notify();
      return;
    }
    // Only for the log line; a result without a camera move is logged as "none".
    const std::string move = result->cameraMove
                                 ? fmt::format("{} {} {}", word_of(result->cameraMove->move),
                                               result->cameraMove->direction, result->cameraMove->strength)
                                 : std::string("none");
    std::fprintf(stderr, "corvelin-app: camera move: %s on %s (%s)\n", move.c_str(), result->clip.c_str(),
                 result->applied.label.c_str());
    // A move that succeeded can still carry a note, which is shown the same way as a refusal.
    if (result->note) open->timeline.say(*result->note, placing_now(host));
    // The engine made this change through its service and not through `apply_edit`, so the host is
    // asked here to catch up with it.
    host.follow_twin();
    host.notify();
  });
}

}  // namespace

// Changes no project. The timeline's selection at the moment of the pick is stored beside it; with
// no project open, the earlier stored selection stays as it was.
void LibraryView::pick_item(const std::string& id, LibraryHost& host) {
  if (const OpenProject* open = host.open_project()) library.picked_selection = open->timeline.selection;
  library.library_item = id;
  host.notify();
}

// Takes the drop in window coordinates. The item is settled before the landing, so an item that
// has vanished ends the drop silently, while a good item that misses the lanes gets a sentence.
// Online assets skip the lookup, as they aren't items of the project yet, and go to `begin_asset`
// instead.
void LibraryView::drop_item(const LibraryDrag& drag, float x, float y, LibraryHost& host) {
  OpenProject* open = host.open_project();
  if (!open || !open->snapshot) return;
  const bool asset = drag.id.starts_with("asset:");
  std::optional<Item> item;
  if (!asset) {
    // The drag carries only an id, so the item is looked up again in the project as it is now.
    item = library_tabs::find_in(*open->snapshot, drag.id, placing_folder(*open));
    if (!item) return;  // gone since the drag began: nothing to say
  }
  const ui::Bounds surface = host.lanes_surface();
  // `landing_at` expects a point measured from the lanes' corner: with the surface starting at x
  // 320, a drop at 500 becomes 180.
  const std::optional<DropSpot> landing =
      landing_at(open->timeline, static_cast<double>(x) - surface.origin.x, static_cast<double>(y) - surface.origin.y);
  if (!landing) {
    open->timeline.say("Drop it on a lane.", placing_now(host));
    host.notify();
    return;
  }
  if (asset) {
    // Cuts off the 6 characters of "asset:", so "asset:ab12" is passed on as "ab12".
    begin_asset(drag.id.substr(6), *landing, host);
    return;
  }
  land_item(*item, *landing, host);
}

// The one path for an item with a known landing. Templates leave at once by their own route. The
// rest go through `placing_outcome`, and what it returns decides between a sentence on the
// timeline, a request to the engine and an edit batch.
void LibraryView::land_item(const Item& item, const DropSpot& landing, LibraryHost& host) {
  if (const auto* graphic = std::get_if<ItemKind::Template>(&item.kind.value)) {
    land_template(graphic->full_id, landing.track, landing.at, landing.insert, host);
    return;
  }
  OpenProject* open = host.open_project();
  if (!open || !open->snapshot || !open->host) return;
  // Holds its own share of the snapshot, so the project stays valid to the end of the method even
  // if a call below replaces the open one.
  const std::shared_ptr<const Project> project = open->snapshot;
  const auto folder = project_folder::ProjectFolder::from_project_file(open->host->twin_url());
  // The targets the inspector would edit with no Library card in its place.
  std::optional<std::string> picked = std::exchange(library.library_item, std::nullopt);
  // Has to stay between the clearing above and the restoring below, as what it reads depends on
  // the pick being empty.
  const std::shared_ptr<const inspector::Panel> panel = host.inspector_read();
  library.library_item = std::move(picked);
  // No panel means empty targets; an effect is then worked out with neither clips nor sounds.
  const inspector::Targets targets = panel ? panel->targets : inspector::Targets{};
  // Fetched again because the host was called in between, so the earlier pointer isn't relied on.
  open = host.open_project();
  if (!open) return;
  // Copied out of the timeline's container into the vector that `placing_outcome` takes; its first
  // element is the one a transition uses.
  const std::vector<std::string> selection(open->timeline.selection.begin(), open->timeline.selection.end());
  Outcome outcome = placing_outcome(item, landing, *project, folder, targets, selection, open->timeline.revision);
  if (auto* sentence = std::get_if<std::string>(&outcome)) {
    open->timeline.say(std::move(*sentence), placing_now(host));
    host.notify();
  } else if (auto* request = std::get_if<ApplyCameraMoveRequest>(&outcome)) {
    // Nothing is edited yet at this point: the engine does the work in the background and reports
    // later.
    camera_move(*request, host);
  } else if (std::holds_alternative<ItemKind::Overlay>(item.kind.value)) {
    // The item's kind has to be asked here, since an overlay and the other items both arrive as an
    // `EditBatch`.
    host.apply_creating(std::move(std::get<EditBatch>(outcome)));
  } else {
    host.apply_edit(std::move(std::get<EditBatch>(outcome)));
  }
}

// Copies the request and stamps it with the timeline's present revision, so the caller needn't
// fill that in. It returns before the move is made and does nothing without a host or its service.
void LibraryView::camera_move(const ApplyCameraMoveRequest& request, LibraryHost& host) {
  OpenProject* open = host.open_project();
  if (!open || !open->host) return;
  std::shared_ptr<EngineService> service = open->host->service();
  if (!service) return;
  ApplyCameraMoveRequest asked = request;
  asked.expectedRevision = open->timeline.revision;
  // The opening number goes along so that the answer can be matched to the project it was asked
  // for.
  spawn(host, [service = std::move(service), asked = std::move(asked), opening = open->opening](LibraryReach reach,
                                                                                                ui::App& app) mutable {
    return camera_move_in_background(std::move(reach), app, std::move(service), std::move(asked), opening);
  });
}

// Builds the swap as a batch, applies it and then, if the swap leaves the line out of order, says
// so. A swap that can't be built shows its reason and changes nothing.
void LibraryView::swap_take(const std::string& line, const std::string& take, std::uint64_t reading,
                            LibraryHost& host) {
  OpenProject* open = host.open_project();
  if (!open) return;
  // The model from before the swap: the note says where the line lands against the others as they are now.
  const std::shared_ptr<const library_tabs::lines::Lines> lines = open->lines;
  // Capped before the cast, because a larger unsigned value would turn negative: 2^63 becomes
  // INT64_MAX.
  const auto occurrence = static_cast<std::int64_t>(std::min<std::uint64_t>(reading, INT64_MAX));
  Result<EditBatch, std::string> batch =
      library_tabs::lines::swap(*lines, line, take, occurrence, open->timeline.revision);
  if (!batch) {
    open->timeline.say(std::move(batch).error(), host.app().dispatcher().now());
    host.notify();
    return;
  }
  const std::optional<std::string> note = library_tabs::lines::out_of_order(*lines, line, take, occurrence);
  // Noted so the code below can tell whether the edit took. If the revision was 41 and is still 41
  // after `apply_edit`, no note is shown; if it has moved on, the note about the order goes up.
  const std::int64_t before = open->timeline.revision;
  host.apply_edit(*std::move(batch));
  // A swap the coordinator refused keeps its refusal on show rather than a note about an order that isn't.
  if (OpenProject* still = host.open_project(); note && still && still->timeline.revision != before) {
    still->timeline.say(*note, host.app().dispatcher().now());
    host.notify();
  }
}

}  // namespace corvelin::app::library_view
