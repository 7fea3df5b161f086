#include "cli/mcp/tool_catalogue.h"

#include <array>
#include <utility>

#include "api/schema/command_schema.h"
#include "api/schema/schema_builder.h"

namespace corvelin::mcp {
namespace {

using T = MCPToolName;
using O = ServiceOperation;
constexpr std::optional<ServiceOperation> kNone = std::nullopt;
constexpr bool reads = false;
constexpr bool edits = true;

// clang-format off
constexpr std::array<ToolRow, kMCPToolNameCount> kRows = {{
  {T::open, kNone, reads, "The project this server serves, with its status: the server opens it when it starts."},
  {T::status, O::status, reads, "The project's status: revision, length, tracks, media and what is still being analysed."},
  {T::review, O::review, reads, "What is waiting for review: the marks and notes left on the project."},
  {T::timeline, O::timeline, reads, "The timeline: tracks and clips with their times, optionally for some tracks or a range."},
  {T::media, O::media, reads, "The project's media items and their state; \"refresh\" checks the files again."},
  {T::media_import, O::importMedia, edits, "Imports media files into the project."},
  {T::transcript, O::transcript, reads, "The transcript of the timeline or of a media item."},
  {T::transcribe, O::transcribe, edits, "Starts transcribing the project's media that has no transcript yet."},
  {T::search, O::search, reads, "Finds a phrase in the transcript and gives its times."},
  {T::pauses, O::pauses, reads, "Lists the pauses in the speech."},
  {T::tighten, O::tighten, edits, "Shortens the pauses in the speech."},
  {T::join, O::join, edits, "Joins clips that follow each other."},
  {T::script, O::script, reads, "The script the takes were read from."},
  {T::takes, O::takes, reads, "Compares the takes of each script line."},
  {T::cues, O::cues, reads, "The script's cues and where they fall."},
  {T::off_script, O::offScript, reads, "Finds where the read left the script."},
  {T::keep_best_takes, O::keepBestTakes, edits, "Keeps the best take of each script line and cuts the others."},
  {T::cut_off_script, O::cutOffScript, edits, "Cuts what was said off the script."},
  {T::captions, O::captions, edits, "Makes captions from the transcript."},
  {T::short_, O::short_, edits, "Makes a short cut of the project."},
  {T::cards, O::cards, edits, "Adds section cards."},
  {T::apply, O::apply, edits, "Applies a batch of edit commands to the project as one undoable step."},
  {T::undo, O::undo, edits, "Undoes the last edit steps."},
  {T::redo, O::redo, edits, "Redoes the edit steps last undone."},
  {T::history, O::history, reads, "The project's edit history, newest first."},
  {T::diff, O::diff, reads, "What changed since a revision or a reference."},
  {T::restore, O::restore, edits, "Restores the project as it was at a revision."},
  {T::clips, O::clips, reads, "The clips with their full settings."},
  {T::keyframes, O::keyframes, reads, "A clip's keyframes."},
  {T::validate, O::validate, reads, "Checks the project for problems."},
  {T::check, O::check, reads, "Checks the cut for glitches: flashes, jumps and silent gaps."},
  {T::sync, O::sync, edits, "Lines up recordings by their sound."},
  {T::comments, O::comments, reads, "The comments left on the project."},
  {T::frame, O::frame, reads, "Draws one frame of the timeline as a picture."},
  {T::frames, O::frames, reads, "Draws several frames of the timeline as pictures."},
  {T::screenshot, O::screenshot, reads, "Takes a picture of the screen."},
  {T::clip, O::clip, reads, "Renders a short piece of the timeline as a movie."},
  {T::export_, O::export_, edits, "Exports the project as a movie."},
  {T::bake_look, O::bakeLook, edits, "Bakes the project's look into its clips."},
  {T::archive, O::archive, reads, "Makes an archive of the project with its media."},
  {T::relink, O::relink, edits, "Points missing media at files that were moved."},
  {T::loudness, O::loudness, reads, "Measures the loudness of the mix."},
  {T::watch, O::watch, reads, "Waits for the project to change after a revision."},
  {T::wait, O::wait, reads, "Waits until analysis or exports have finished."},
  {T::assets_search, kNone, reads, "Searches the asset library."},
  {T::assets_use, kNone, edits, "Places an asset from the library into the project."},
  {T::assets_show, kNone, reads, "Shows an asset of the library."},
  {T::assets_credits, kNone, reads, "The credits the project's assets ask for."},
  {T::assets_generate, kNone, edits, "Generates an asset with a paid service."},
  {T::segments_list, kNone, reads, "Lists the saved segments."},
  {T::segments_save, kNone, edits, "Saves part of the timeline as a segment."},
  {T::segments_insert, kNone, edits, "Inserts a saved segment into the timeline."},
  {T::assets_providers, kNone, reads, "The asset providers and whether they are on."},
  {T::assets_quote, kNone, reads, "What generating an asset would cost."},
  {T::assets_place, kNone, edits, "Places a downloaded asset on the timeline."},
  {T::effects, O::effects, reads, "The effects that can be used, optionally of one type."},
  {T::visuals, O::visuals, reads, "The visuals of the project or of one clip."},
  {T::visuals_add, O::visualsAdd, edits, "Adds a visual."},
  {T::visuals_update, O::visualsUpdate, edits, "Changes a visual."},
  {T::graphics_list, O::graphicsList, reads, "Lists the graphics, optionally of one template."},
  {T::graphic_add, O::addGraphic, edits, "Adds a graphic from a template."},
  {T::graphic_update, O::updateGraphic, edits, "Changes a graphic."},
  {T::set_depth, O::setDepth, edits, "Sets a visual's depth: in front of or behind the speaker."},
  {T::set_transcript_words, O::setTranscriptWords, edits, "Corrects the words of the transcript."},
  {T::camera_move, O::applyCameraMove, edits, "Applies a camera move to a clip."},
  {T::page_capture, O::pageCapture, edits, "Captures a web page as a clip."},
  {T::template_save, O::templateSave, edits, "Saves a graphic as a template."},
  {T::template_list, O::templateList, reads, "Lists the graphic templates."},
  {T::template_rename, O::templateRename, edits, "Renames a graphic template."},
  {T::template_delete, O::templateDelete, edits, "Deletes a graphic template."},
  {T::alternates_swap, O::swapAlternate, edits, "Swaps a visual for one of its alternates."},
  {T::alternates_accept, O::acceptAlternate, edits, "Keeps the alternate a visual shows now."},
  {T::assets_propose, O::proposeGeneration, edits, "Proposes an asset to generate; the person decides in the Create panel."},
  {T::auto_zoom, O::autoZoom, edits, "Plans zooms from the recorded clicks."},
  {T::voice_chain, O::voiceChain, edits, "Reads or changes the voice chain."},
  {T::kit_list, kNone, reads, "Lists the kits."},
  {T::kit_show, kNone, reads, "Shows a kit."},
  {T::kit_save, O::kitSave, edits, "Saves the project's look as a kit."},
  {T::kit_apply, O::kitApply, edits, "Applies a kit to the project."},
  {T::kit_update, O::kitUpdate, edits, "Updates the project to the kit's newest version."},
  {T::kit_edit, kNone, edits, "Edits a kit."},
  {T::kit_new, kNone, edits, "Makes a new kit."},
  {T::kit_delete, kNone, edits, "Deletes a kit."},
  {T::kit_draft, O::kitDraft, edits, "Drafts a kit from the project."},
  {T::kit_export, kNone, reads, "Exports a kit as a file."},
  {T::kit_import, kNone, edits, "Imports a kit from a file."},
  {T::script_list, kNone, reads, "Lists the person's scripts."},
  {T::script_read, kNone, reads, "Reads one of the person's scripts."},
  {T::script_create, kNone, edits, "Makes a new script draft."},
  {T::script_update, kNone, edits, "Changes one of the person's scripts."},
}};
// clang-format on

constexpr bool rows_in_order() {
  for (std::size_t i = 0; i < kRows.size(); ++i)
    if (static_cast<std::size_t>(kRows[i].tool) != i) return false;
  return true;
}
static_assert(rows_in_order(), "one row per tool, in MCPToolName order");

using command_schema::Closed;
using command_schema::S;

JSONValue whole(std::string description) {
  return S::typed("integer", std::move(description));
}

JSONValue closed(command_schema::Properties properties, std::vector<std::string> required = {}) {
  return S::object(std::move(properties), std::move(required), std::nullopt, Closed::yes);
}

}  // namespace

std::span<const ToolRow> tool_rows() { return kRows; }

const ToolRow& tool_row(MCPToolName tool) { return kRows[static_cast<std::size_t>(tool)]; }

JSONValue input_schema(MCPToolName tool) {
  const auto step = [] {
    return closed({{"expectedRevision", whole("Refuse unless the project is at this revision.")},
                   {"count", whole("How many steps; 1 when left out.")}});
  };
  switch (tool) {
    case T::open:
    case T::status:
    case T::validate:
    case T::comments: return closed({});
    case T::apply: return command_schema::batch();
    case T::undo:
    case T::redo: return step();
    case T::history: return closed({{"limit", whole("At most this many entries.")}});
    case T::media: return closed({{"refresh", S::typed("boolean", "Check the media files again first.")}});
    case T::watch:
      return closed({{"revision", whole("Wait for a revision after this one.")},
                     {"timeout", S::number("Seconds to wait at most.", 0)}});
    case T::effects: return closed({{"type", S::typed("string", "Only effects of this type.")}});
    case T::screenshot: return closed({{"output", S::typed("string", "Where to write the picture.")}});
    case T::diff:
      return closed({{"since", S::any_of({S::typed("string"), S::typed("integer")},
                                         "A revision number or a reference to compare with.")}},
                    {"since"});
    case T::visuals: return closed({{"clip", S::typed("string", "Only this clip's visuals.")}});
    case T::graphics_list: return closed({{"template", S::typed("string", "Only graphics of this template.")}});
    default:
      return S::object({}, {}, "The engine reads the arguments and names any it can't use.", Closed::no);
  }
}

}  // namespace corvelin::mcp
