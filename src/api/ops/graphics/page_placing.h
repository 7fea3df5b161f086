#pragma once
// Placing a captured page: the file copied into the project's broll folder, then one batch with its media item,
// the page clip on a free "B-roll" track (or in a layout's Visual pane), a push-in on a still, a highlight graphic
// over the quoted words and the page's facts in the metadata. The batch carries the snapshot's revision, so an
// edit made while the page loaded refuses it; every refusal takes the copied file and the stored highlight
// composition away again.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "api/errors/service_error.h"
#include "api/ops/graphics/page_capture_op.h"
#include "api/ops/visuals/visual_store.h"
#include "core/model/clip.h"
#include "core/result.h"
#include "core/time/time.h"

namespace corvelin {

struct EditCommand;
struct LayoutPresetEntry;
struct Project;

namespace page_capture {
struct PageAsk;
struct PageShot;
struct HighlightPlacement;
}  // namespace page_capture

namespace project_folder {
class ProjectFolder;
}

namespace page_placing {

// "page-{host}-{stamp}.png": the host without its "www."s, lower-case ASCII letters and digits with "-" for any
// other character ("page" when nothing is left), and the date's digits as "YYYYMMDD-HHMMSS" (all of them when
// there are fewer than 14).
std::string still_name(std::string_view address, std::string_view date_text);

// The first video track of exactly that name that is not locked and holds nothing over [at, at + duration);
// else a new one, whose addTrack is appended to `commands`.
std::string track_named(const Project& project, std::string_view name, Time at, Time duration,
                        std::vector<EditCommand>& commands);

// The clip's name for a page title: control characters as spaces, the first 60 characters, "Page" for none.
std::string clip_name(std::string_view title);

struct HighlightClip {
  Clip clip;
  visuals::Stored stored;  // discard it when the batch is refused
};

// The highlight graphic over a page clip, its composition stored in the project.
Result<HighlightClip, ServiceError> highlight_clip(const project_folder::ProjectFolder& folder,
                                                   const page_capture::HighlightPlacement& placement,
                                                   std::string_view colour, const std::string& page_clip_id, Time at,
                                                   Time duration);

// The notes of a placed capture, in the order they are shown.
std::vector<std::string> notes(const page_capture::PageShot& shot, const std::optional<std::string>& push_note,
                               bool quoted);

// Copies the shot's file into the project and applies the batch. `preset` is the layout to show the page in,
// or null.
Result<PageCaptureResult, ServiceError> place_page(EngineService& service, const PageCaptureRequest& request,
                                                   const CallContext& caller, const Project& snapshot,
                                                   std::int64_t revision, const page_capture::PageAsk& ask,
                                                   const page_capture::PageShot& shot, const std::string& colour,
                                                   const LayoutPresetEntry* preset, Time at, Time duration);

}  // namespace page_placing
}  // namespace corvelin
