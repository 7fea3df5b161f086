#pragma once
// Everything of one open project in the editor. Opening a project builds it and fills it; it goes with
// the project when the project closes. It sits below the editor and its views, which all read it, and keeps
// the editor's namespace it is known by. Members are declared last released first: the engine host goes
// after the snapshot and the timeline, so nothing of the project outlives the session it came from.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/time/time.h"

#include "app/agent_model/session.h"
#include "app/export/export_state.h"
#include "app/export_model/checks.h"
#include "app/export_model/description.h"
#include "app/export_model/take_spans.h"
#include "app/host/engine_host.h"
#include "app/inspector/colour/colour_ui.h"
#include "app/inspector/panels/inspector.h"
#include "app/library_tabs/lines/lines.h"
#include "app/player/player.h"
#include "app/timeline/lane_media.h"
#include "app/timeline/review_bar.h"
#include "app/timeline/timeline.h"
#include "app/transcript/pane.h"
#include "app/transcript/status.h"

namespace corvelin {
class LiveVideoOverrides;
struct Project;
}  // namespace corvelin

namespace corvelin::ui {
class PixelBuffer;
}

namespace corvelin::app::editor {

// The frame as the project looked before a change, and the change (told by its revision) it shows.
struct BeforeFrame {
  std::shared_ptr<const ui::PixelBuffer> picture;
  std::int64_t change = 0;
};

struct OpenProject {
  std::uint64_t opening = 0;  // the opening's number: results of an earlier opening are told by it
  std::string package_name;   // the library's name for the package
  bool play_on_start = false;

  // The background builds: each runs at most once at a time per opening.
  bool building = false;
  bool build_again = false;  // asked for during a build: one more follows
  bool captioning = false;
  bool checking_transcripts = false;
  std::optional<std::chrono::steady_clock::time_point> transcript_check_at;
  std::optional<std::string> build_error;

  // The viewer's playable form of the project, none until the first build came back; the live preview
  // store its compositions read; and what the viewer carries out on its next frame.
  std::optional<player::Player> player;
  // The sound output, made as the project opens so that its device is open by the first play; the first
  // player takes it over.
  std::unique_ptr<playback::ViewerAudio> sound;
  std::shared_ptr<LiveVideoOverrides> live;
  bool refresh_picture = false;  // compose the shown frame again (a new build)
  bool redraw_picture = false;   // draw the shown frame again from its pictures (a live preview moved)
  // The time of the picture on show, written by the viewer on every frame; other views read it.
  std::shared_ptr<Time> playhead_cell = std::make_shared<Time>();
  // The revision whose picture clears the live preview once it shows; none while nothing waits.
  std::optional<std::int64_t> clear_preview_at;

  // The Library's Lines tab: the last finished model (built for this opening), whether a rebuild runs, and the
  // (revision, words generation) the running or last rebuild started from.
  std::shared_ptr<const library_tabs::lines::Lines> lines = std::make_shared<const library_tabs::lines::Lines>();
  bool lines_busy = false;
  std::optional<std::pair<std::int64_t, std::uint64_t>> lines_key;

  // The next undo and redo steps' names as the menus last had them.
  std::optional<std::string> undo_name;
  std::optional<std::string> redo_name;

  // The project's status message and when it goes (a kit update's outcome).
  std::optional<timeline::Notice> status;
  // What the lanes draw of their media: replaced whole, never changed in place; at most one load in flight,
  // checked at most every 2 s (editor/timeline/lane_media_loading.h). The reads are the engine session's
  // analysis cache; none when the host hands out no analysis, and then the lanes show no strips.
  std::shared_ptr<const timeline::LaneMedia> lane_media = std::make_shared<const timeline::LaneMedia>();
  bool media_loading = false;
  std::optional<std::chrono::steady_clock::time_point> media_checked;
  std::shared_ptr<const timeline::MediaReads> media_reads;

  // The Export sheet's reads of this project (export_view/export_tasks.cpp), each with the revision it was
  // read for and its in-flight flag: where each take lies, and the facts the checks need, raising the
  // generation whenever stored facts are replaced by different ones (the facts are due again 5 s after
  // their last start, and at once after the sheet opens). Then the credits the description gives, with
  // the revision they were read for, which every opening of the sheet clears; and the queue and timings.
  std::vector<exporting::TakeSpan> take_spans;
  std::optional<std::int64_t> take_spans_revision;
  bool take_spans_busy = false;
  std::optional<exporting::checks::Facts> export_facts;
  std::optional<std::int64_t> export_facts_revision;
  std::uint64_t export_facts_generation = 0;
  bool export_facts_busy = false;
  std::optional<std::chrono::steady_clock::time_point> export_facts_started;
  exporting::CreditsState export_credits;
  std::optional<std::int64_t> export_credits_revision;
  bool export_credits_busy = false;
  // The loudness of each stretch an asked file covers, for the sound it was measured from (its fingerprint);
  // the generation rises when the map is emptied or gains an entry, so the checks are evaluated again.
  std::map<exporting::checks::StretchKey, exporting::checks::Measured> measured_spans;
  std::optional<std::uint64_t> measured_spans_key;
  std::uint64_t measured_spans_generation = 0;
  bool measured_spans_busy = false;
  exporting::ExportState export_state;

  timeline::Timeline timeline;
  // The stretches played at normal speed since the last revision, which mark the edits there watched.
  timeline::review::Watched watched;
  // The review bar's session, and what the viewer covers the picture with while it is on Before.
  timeline::ReviewSession review;
  std::optional<BeforeFrame> before_frame;
  std::optional<std::string> before_error;
  std::optional<std::int64_t> before_rendering_for;  // the change whose before picture is being made
  // The project's "nimbrello.kit" value when the agent's kit direction was last set from it.
  std::optional<std::string> agent_kit_seen;
  transcript::TranscriptPane transcript;
  // The snapshot's caption clips, counted whenever the snapshot is replaced; the Script tab's captions button
  // and the Export sheet's captions line read it rather than walking the tracks on every frame.
  std::size_t caption_count = 0;
  // The inspector's cached panel, its remembered tabs and the control being held.
  inspector::Inspector inspector;
  // The colour grade's sections folded in the inspector, kept while the project is open.
  std::set<format::SVGradeSection> folded_sections;
  // The colour panel's listing, tile pictures and import (editor/inspector_view/colour_tick.cpp).
  inspector::colour::ColourUi colour_ui;
  // What the transcript check asks about the media: the engine session's analysis, set when the project
  // opens; none when the host has none to hand out, and then no check comes back.
  std::shared_ptr<const transcript::TranscriptAnalysis> transcript_analysis;
  std::shared_ptr<const Project> snapshot;
  std::unique_ptr<EngineHost> host;
  // The chat with the person's coding agent, made the first time the agent panel is open with this project
  // (`Editor::ensure_agent`); it goes before the host, whose prompts it answers.
  std::unique_ptr<agent::AgentSession> agent;
};

}  // namespace corvelin::app::editor
