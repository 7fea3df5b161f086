/*
 * Keeps a constant table that ties each MCP tool to its engine operation, its edit flag and its
 * description, and builds the JSON Schema for a tool's arguments on request. The table is indexed
 * by the enum's value, which a compile-time check of the row order makes possible. Schemas are put
 * together from small helpers: some make a single property, others append groups of shared keys,
 * and closed or open wraps the result depending on whether unknown keys are refused. A tool
 * without a case of its own gets a schema that leaves the checking to the engine.
 */
#include "cli/mcp/tool_catalogue.h"

#include <array>
#include <utility>

#include "api/schema/command_schema.h"
#include "api/schema/schema_builder.h"

namespace corvelin::mcp {
namespace {

using T = MCPToolName;
using O = ServiceOperation;
// Marks a tool that can't simply be handed to the engine. It doesn't mean the tool fails: "open"
// has no operation either, yet it answers with the project's status.
constexpr std::optional<ServiceOperation> kNone = std::nullopt;
// These two names stand for changes_project in the rows, so that a bare true or false needn't be
// looked up.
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
  // Row i must hold the enumerator whose value is i. A row left out altogether is caught too: the
  // array's last element is then value-initialised, its tool gets the value 0, and that doesn't
  // match its index.
  for (std::size_t i = 0; i < kRows.size(); ++i)
    if (static_cast<std::size_t>(kRows[i].tool) != i) return false;
  return true;
}
// Lookup by index is only right while this holds; with two rows swapped, each of those tools would
// get the other's operation and description. A new enumerator therefore needs its row at the same
// position.
static_assert(rows_in_order(), "one row per tool, in MCPToolName order");

using command_schema::Closed;
using command_schema::S;

// For counts, pixels and revisions. A fraction such as 1.5 is refused before the engine sees it.
JSONValue whole(std::string description) { return S::typed("integer", std::move(description)); }

// Refuses any key that isn't listed, so a misspelt argument is reported instead of being passed
// over: {"verbose":true} for "status" fails on "verbose". A key added to one of these tools must
// be added here as well, or calls that use it are turned away.
JSONValue closed(command_schema::Properties properties, std::vector<std::string> required = {}) {
  return S::object(std::move(properties), std::move(required), std::nullopt, Closed::yes);
}

// The keys the engine's reader takes, checked for their types; it passes over any other key, and so does this.
JSONValue open(command_schema::Properties properties, std::vector<std::string> required = {}) {
  // Required keys count here too: {"limit":3} for "search" is refused for want of "phrase", while
  // an extra key would pass.
  return S::object(std::move(properties), std::move(required), std::nullopt, Closed::no);
}

// A time as agents write it: seconds, or a text such as "83.5", "83.5s", "1:23.5".
JSONValue when(std::string description) {
  // Only the type is checked. true is refused here, but a text that isn't a time gets through and
  // is left to the engine.
  return S::any_of({S::typed("number"), S::typed("string")}, std::move(description));
}
JSONValue text(std::string description) { return S::typed("string", std::move(description)); }
// Takes true or false, not words for them: "yes" is refused.
JSONValue flag(std::string description) { return S::typed("boolean", std::move(description)); }
// A list of names: an array of texts, or one text of names split at commas.
JSONValue names(std::string description) {
  // Both ["a","b"] and "a,b" pass, but an array holding anything other than texts doesn't. The
  // splitting isn't done here.
  return S::any_of({S::array(S::typed("string")), S::typed("string")}, std::move(description));
}

// What the edits that can be previewed share: "apply" makes the edit, and the step's label, author and the
// revision it is meant for.
command_schema::Properties with_edit(command_schema::Properties properties) {
  // These go after the tool's own keys, and none is required, since required keys are a separate
  // list given to open. The properties passed in mustn't already hold one of the four names.
  properties.push_back({"apply", flag("Make the edit; without it the answer only shows what would change.")});
  properties.push_back({"label", text("The edit step's label.")});
  properties.push_back({"author", text("Who the step is credited to.")});
  properties.push_back({"expectedRevision", whole("Refuse unless the project is at this revision.")});
  return properties;
}

// Adds an optional start and end, so either can be left out. The schema doesn't compare the two.
// Tools whose "from" means something else, such as "restore", can't use this.
command_schema::Properties range(command_schema::Properties properties) {
  properties.push_back({"from", when("Where on the timeline to start.")});
  properties.push_back({"to", when("Where on the timeline to end.")});
  return properties;
}

}  // namespace

// The span looks into a constant with static storage, so it stays valid for as long as the program
// runs.
std::span<const ToolRow> tool_rows() { return kRows; }

// A direct index, with no search. The argument must be a real enumerator, below kMCPToolNameCount.
const ToolRow& tool_row(MCPToolName tool) { return kRows[static_cast<std::size_t>(tool)]; }

// Builds a new value at each call and shares nothing between calls. Three kinds of answer come out
// of the switch: a closed object for tools with a few fixed keys, an open one where extra keys are
// passed over, and for the rest an object without any listed keys. "apply" alone takes its schema
// from command_schema.
JSONValue input_schema(MCPToolName tool) {
  // Shared by undo and redo, so the two can't drift apart. Both keys are optional, and {} means
  // one step.
  const auto step = [] {
    return closed({{"expectedRevision", whole("Refuse unless the project is at this revision.")},
                   {"count", whole("How many steps; 1 when left out.")}});
  };
  switch (tool) {
    case T::open:
      // The path is optional and checked only for being text. Whether it is the served project is
      // decided by the call, which refuses another project with a message of its own.
      return closed(
          {{"path", text("The project to open: this server serves one project, the one it was started on.")}});
    case T::status:
    case T::validate:
    // No arguments at all: {} is the only object these take.
    case T::comments: return closed({});
    // The batch has to have "commands" as an array; an object in its place is refused here. Faults
    // inside a command, such as a number for a track's kind, are left to the engine, which names
    // the command by its index.
    case T::apply: return command_schema::batch();
    case T::undo:
    case T::redo: return step();
    case T::history: return closed({{"limit", whole("At most this many entries.")}});
    case T::media: return closed({{"refresh", S::typed("boolean", "Check the media files again first.")}});
    case T::watch:
      // Neither key is required by the schema. The 0 is the lowest timeout allowed.
      return closed({{"revision", whole("Wait for a revision after this one.")},
                     {"timeout", S::number("Seconds to wait at most.", 0)}});
    case T::effects: return closed({{"type", S::typed("string", "Only effects of this type.")}});
    case T::screenshot: return closed({{"output", S::typed("string", "Where to write the picture.")}});
    case T::diff:
      // A revision may be given as the number 12 or as text. This is the one key that a closed
      // schema in this switch insists on, so {} is refused with "since" named.
      return closed({{"since", S::any_of({S::typed("string"), S::typed("integer")},
                                         "A revision number or a reference to compare with.")}},
                    {"since"});
    case T::visuals: return closed({{"clip", S::typed("string", "Only this clip's visuals.")}});
    case T::graphics_list: return closed({{"template", S::typed("string", "Only graphics of this template.")}});
    case T::timeline:
      // The tool's own three keys come first, then range adds "from" and "to". "words" is a flag
      // here but a number in "captions".
      return open(range({{"format", text("How the timeline is written.")},
                         {"words", flag("With the words spoken in each clip.")},
                         {"summary", flag("Only a summary.")}}));
    case T::transcript: return open(range({{"id", text("A media item's id; the timeline's transcript without it.")}}));
    case T::search:
      // The second list holds the required keys; "limit" can be left out.
      return open({{"phrase", text("The words to look for.")}, {"limit", whole("At most this many matches.")}},
                  {"phrase"});
    // A length of time is written like a point in time, so 0.3 and "0.3s" both pass.
    case T::pauses: return open(range({{"min", when("The shortest pause to list.")}}));
    case T::tighten:
      // The calls nest from the inside out: nine keys of its own, two from range and four from
      // with_edit make fifteen, none of them required, so {} is a valid request for a preview.
      // Each entry of "protect" is checked by itself, which is how a bad one can be named as
      // "protect[1]".
      return open(with_edit(range({{"min", when("The shortest pause to shorten.")},
                                   {"keep", when("How much of each pause to keep.")},
                                   {"sentence", when("What to keep of a pause after a sentence.")},
                                   {"comma", when("What to keep of a pause after a comma.")},
                                   {"mid", when("What to keep of a pause inside a sentence.")},
                                   {"midMin", when("The shortest pause inside a sentence to shorten.")},
                                   {"house", flag("Keep the house's own pause lengths.")},
                                   {"protect", S::array(when("A time"), "Times whose pauses stay as they are.")},
                                   {"widen", flag("Also lengthen pauses that are too short.")}})));
    case T::join:
    // Nothing but the shared keys: range starts from an empty list and with_edit adds its four,
    // six in all.
    case T::cut_off_script: return open(with_edit(range({})));
    case T::captions:
      // "y" may be a fraction, while "words" must be whole. The limits of both are left to the
      // engine, as no bounds are set.
      return open(with_edit(range({{"words", whole("At most this many words a caption.")},
                                   {"y", S::number("Where the captions sit, from the top.")},
                                   {"track", S::track()},
                                   {"preset", text("The caption style.")}})));
    case T::frame:
      // One moment, so "time" is required and there is no range. Without it the call is refused
      // before anything is drawn.
      return open({{"time", when("The timeline time to draw.")},
                   {"maxWidth", whole("At most this wide, in pixels.")},
                   {"maxHeight", whole("At most this high, in pixels.")},
                   {"output", text("Where to write the picture.")},
                   {"format", text("The picture's format.")}},
                  {"time"});
    case T::frames:
      // Moments can be listed in "times" or spread over a range with "every". The schema requires
      // neither and doesn't rule out giving both; that choice is the engine's.
      return open(range({{"times", S::array(when("A time"), "The times to draw.")},
                         {"every", when("Draw one frame this often.")},
                         {"width", whole("Each still's width on the sheet, in pixels.")},
                         {"output", text("Where to write the sheet.")},
                         {"format", text("The picture's format.")}}));
    case T::clip:
      // The ends are called "start" and "end" here and both are required, so range, with its
      // optional "from" and "to", doesn't fit.
      return open({{"start", when("Where the piece starts.")},
                   {"end", when("Where the piece ends.")},
                   {"review", flag("Render it for review.")},
                   {"preset", text("The export preset.")},
                   {"tracks", names("Only these tracks.")},
                   {"audioOnly", flag("Sound only.")},
                   {"output", text("Where to write the movie.")}},
                  {"start", "end"});
    case T::export_:
      // The table marks this tool as one that edits, but it has no "apply" key: a call isn't a
      // preview that has to be confirmed.
      return open(range({{"preset", text("The export preset.")},
                         {"output", text("Where to write the movie.")},
                         {"format", text("\"main\" or an output format's id.")},
                         {"master", flag("Plan with the project's loudness even when it isn't levelled.")},
                         {"captions", flag("False leaves the caption tracks out.")}}));
    case T::check:
      // The flags narrow or speed up the check and can be combined as far as the schema goes; {}
      // is valid as well.
      return open(range({{"changed", flag("Only what changed since the last check.")},
                         {"quick", flag("A quicker, rougher check.")},
                         {"cuts", flag("Only the cuts.")},
                         {"width", whole("The width the frames are compared at, in pixels.")}}));
    case T::loudness:
      // "over" has no lower bound because levels in dBFS lie mostly below zero: -1.5 has to pass.
      return open(range({{"mediaID", text("One media item instead of the mix.")},
                         {"step", when("Measure once this often.")},
                         {"tracks", names("Only these tracks.")},
                         {"gains", flag("With the gains that would level it.")},
                         {"over", S::number("List where the sound goes over this level, in dBFS.")}}));
    case T::restore:
      // "from" is a revision here, not a time, so the time limits are named "fromTime" and
      // "toTime". It is typed as text only: revision 3 is written "3", whereas "diff" takes the
      // bare number too. The last four keys repeat those of with_edit by hand, so a change there
      // has to be made here as well.
      return open({{"from", text("The revision or reference to restore from.")},
                   {"clips", names("Only these clips.")},
                   {"fromTime", when("Only from this time.")},
                   {"toTime", when("Only up to this time.")},
                   {"track", S::track()},
                   {"apply", flag("Make the edit; without it the answer only shows what would change.")},
                   {"label", text("The edit step's label.")},
                   {"author", text("Who the step is credited to.")},
                   {"expectedRevision", whole("Refuse unless the project is at this revision.")}},
                  {"from"});
    case T::clips:
      // "ids" is a flag that shortens the answer, not a list of ids to pick; "keyframes" takes
      // such a list as "clipIDs".
      return open(range({{"track", S::track()},
                         {"media", text("Only clips of this media: an id, a path or a file name.")},
                         {"ids", flag("Only the clips' ids.")}}));
    case T::keyframes:
      // The clips must be named, as ["a"] or as "a,b". Leaving out "parameters" is allowed.
      return open({{"clipIDs", names("The clips.")},
                   {"parameters", names("Only these parameters.")},
                   {"summary", flag("Only a summary.")}},
                  {"clipIDs"});
    case T::wait:
      // The timeout has to lie between 0 and 86400 seconds, which is one day. With {} the engine's
      // own defaults apply.
      return open({{"media", names("Media ids, clip ids or paths.")},
                   {"what", text("What to wait for; the analysis jobs when left out.")},
                   {"timeout", S::number("Seconds to wait at most; 600 when left out.", 0, 86400)}});
    case T::transcribe:
      // "media" is required, so a call has to say what to transcribe. "timeout" has no bounds in
      // this schema, unlike the one for "wait". There is a label but no "apply", so no preview is
      // offered.
      return open({{"media", names("Media ids, clip ids or paths.")},
                   {"wait", flag("Wait for the transcripts.")},
                   {"timeout", S::number("Seconds to wait at most.")},
                   {"label", text("The edit step's label.")}},
                  {"media"});
    // The only key is optional; {} just reads.
    case T::review: return open({{"clear", flag("Clear the review log.")}});
    // Catches each tool without a case above, whether it has an engine operation, like "takes", or
    // none, like "kit_list". No key is listed, so none is refused at this stage. A newly added
    // tool lands here without a compiler warning, and agents then see no argument names until it
    // gets a case.
    default: return S::object({}, {}, "The engine reads the arguments and names any it can't use.", Closed::no);
  }
}

}  // namespace corvelin::mcp
