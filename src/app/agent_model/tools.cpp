/*
 * Turns a tool call, given as its name and JSON input, into the text the chat shows. A constant
 * table holds the words and tier of the engine's tools, and an index built at compile time leads
 * from a tool's enum value to its row. engine_tool parses the name an agent gives and finds that
 * row; row_words and card_words build on it and have fixed wording for the agents' own tools.
 * card_words hands asset generations to generate_card, which reads the price through price_in. A
 * missing or wrongly typed member falls back to a default or an empty text.
 */
#include "app/agent_model/tools.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "app/agent_model/tool_server.h"
#include "assets/generation/generation_quote.h"
#include "core/json/number_text.h"
#include "core/json/writer.h"
#include "core/kit/look_json.h"
#include "core/numeric/saturating.h"
#include "core/text/unicode_text.h"

namespace corvelin::app::agent::tools {

namespace {

using look_json::look_field;
using look_json::look_string;

// clang-format off
constexpr std::array<ToolWords, kToolCount> kTable = {{
    {"Opening the project", "Opened the project", MCPToolName::open, 5},
    {"Checking the project", "Checked the project", MCPToolName::status, 5},
    {"Looking at what's waiting for review", "Looked at what's waiting for review", MCPToolName::review, 5},
    {"Reading the timeline", "Read the timeline", MCPToolName::timeline, 5},
    {"Looking through the media", "Looked through the media", MCPToolName::media, 5},
    {"Importing media", "Imported media", MCPToolName::media_import, 2},
    {"Reading the transcript", "Read the transcript", MCPToolName::transcript, 5},
    {"Transcribing", "Transcribed", MCPToolName::transcribe, 5},
    {"Looking for a phrase", "Looked for a phrase", MCPToolName::search, 5},
    {"Looking for pauses", "Looked for pauses", MCPToolName::pauses, 5},
    {"Tightening pauses", "Tightened pauses", MCPToolName::tighten, 5},
    {"Joining clips", "Joined clips", MCPToolName::join, 5},
    {"Planning zooms from the clicks", "Planned zooms from the clicks", MCPToolName::auto_zoom, 5},
    {"Working on the voice chain", "Worked on the voice chain", MCPToolName::voice_chain, 5},
    {"Looking at the kits", "Looked at the kits", MCPToolName::kit_list, 5},
    {"Looking at a kit", "Looked at a kit", MCPToolName::kit_show, 5},
    {"Saving a kit", "Saved a kit", MCPToolName::kit_save, 2},
    {"Editing a kit", "Edited a kit", MCPToolName::kit_edit, 2},
    {"Making a kit", "Made a kit", MCPToolName::kit_new, 2},
    {"Deleting a kit", "Deleted a kit", MCPToolName::kit_delete, 2},
    {"Drafting a kit", "Drafted a kit", MCPToolName::kit_draft, 2},
    {"Exporting a kit", "Exported a kit", MCPToolName::kit_export, 1},
    {"Importing a kit", "Imported a kit", MCPToolName::kit_import, 2},
    {"Applying a kit", "Applied a kit", MCPToolName::kit_apply, 5},
    {"Updating the kit", "Updated the kit", MCPToolName::kit_update, 5},
    {"Reading the script", "Read the script", MCPToolName::script, 5},
    {"Comparing the takes", "Compared the takes", MCPToolName::takes, 5},
    {"Reading the cues", "Read the cues", MCPToolName::cues, 5},
    {"Finding where the read left the script", "Found where the read left the script", MCPToolName::off_script, 5},
    {"Keeping the best takes", "Kept the best takes", MCPToolName::keep_best_takes, 5},
    {"Cutting what left the script", "Cut what left the script", MCPToolName::cut_off_script, 5},
    {"Making captions", "Made captions", MCPToolName::captions, 5},
    {"Making a Short", "Made a Short", MCPToolName::short_, 5},
    {"Adding section cards", "Added section cards", MCPToolName::cards, 5},
    {"Editing the timeline", "Edited the timeline", MCPToolName::apply, 5},
    {"Undoing a step", "Undid a step", MCPToolName::undo, 5},
    {"Redoing a step", "Redid a step", MCPToolName::redo, 5},
    {"Reading the edit history", "Read the edit history", MCPToolName::history, 5},
    {"Comparing with an earlier version", "Compared with an earlier version", MCPToolName::diff, 5},
    {"Restoring an earlier version", "Restored an earlier version", MCPToolName::restore, 2},
    {"Looking up clips", "Looked up clips", MCPToolName::clips, 5},
    {"Reading a clip's animation", "Read a clip's animation", MCPToolName::keyframes, 5},
    {"Checking the timeline", "Checked the timeline", MCPToolName::validate, 5},
    {"Checking the picture for problems", "Checked the picture for problems", MCPToolName::check, 5},
    {"Lining up sound and picture", "Lined up sound and picture", MCPToolName::sync, 5},
    {"Reading your comments", "Read your comments", MCPToolName::comments, 5},
    {"Looking at a frame", "Looked at a frame", MCPToolName::frame, 5},
    {"Looking at frames", "Looked at frames", MCPToolName::frames, 5},
    {"Looking at the picture", "Looked at the picture", MCPToolName::screenshot, 5},
    {"Rendering a review clip", "Rendered a review clip", MCPToolName::clip, 5},
    {"Exporting", "Exported", MCPToolName::export_, 1},
    {"Baking the look into a copy", "Baked the look into a copy", MCPToolName::bake_look, 1},
    {"Archiving the project", "Archived the project", MCPToolName::archive, 1},
    {"Relinking media", "Relinked media", MCPToolName::relink, 2},
    {"Measuring loudness", "Measured loudness", MCPToolName::loudness, 5},
    {"Watching for changes", "Watched for changes", MCPToolName::watch, 5},
    {"Waiting for background jobs", "Waited for background jobs", MCPToolName::wait, 5},
    {"Searching the asset library", "Searched the asset library", MCPToolName::assets_search, 5},
    {"Using an asset", "Used an asset", MCPToolName::assets_use, 6},
    {"Looking at an asset", "Looked at an asset", MCPToolName::assets_show, 5},
    {"Reading the credits", "Read the credits", MCPToolName::assets_credits, 5},
    {"Generating an asset", "Generated an asset", MCPToolName::assets_generate, 0},
    {"Pricing a generation", "Priced a generation", MCPToolName::assets_quote, 5},
    {"Placing a generated picture", "Placed a generated picture", MCPToolName::assets_place, 6},
    {"Listing saved segments", "Listed saved segments", MCPToolName::segments_list, 5},
    {"Saving a segment", "Saved a segment", MCPToolName::segments_save, 2},
    {"Inserting a saved segment", "Inserted a saved segment", MCPToolName::segments_insert, 5},
    {"Listing asset providers", "Listed asset providers", MCPToolName::assets_providers, 5},
    {"Looking up effects", "Looked up effects", MCPToolName::effects, 5},
    {"Looking at the visuals", "Looked at the visuals", MCPToolName::visuals, 5},
    {"Adding a visual", "Added a visual", MCPToolName::visuals_add, 5},
    {"Changing a visual", "Changed a visual", MCPToolName::visuals_update, 5},
    {"Reading the graphic templates", "Read the graphic templates", MCPToolName::graphics_list, 5},
    {"Adding a graphic", "Added a graphic", MCPToolName::graphic_add, 5},
    {"Changing a graphic", "Changed a graphic", MCPToolName::graphic_update, 5},
    {"Setting where graphics sit", "Set where graphics sit", MCPToolName::set_depth, 5},
    {"Adding a camera move", "Added a camera move", MCPToolName::camera_move, 5},
    {"Capturing a web page", "Captured a web page", MCPToolName::page_capture, 1},
    {"Fixing a word in the transcript", "Fixed a word in the transcript", MCPToolName::set_transcript_words, 6},
    {"Reading your saved templates", "Read your saved templates", MCPToolName::template_list, 5},
    {"Saving a template", "Saved a template", MCPToolName::template_save, 2},
    {"Renaming a template", "Renamed a template", MCPToolName::template_rename, 2},
    {"Deleting a template", "Deleted a template", MCPToolName::template_delete, 2},
    {"Showing another take", "Showed another take", MCPToolName::alternates_swap, 5},
    {"Keeping a take", "Kept a take", MCPToolName::alternates_accept, 5},
    {"Proposing something to make", "Proposed something to make", MCPToolName::assets_propose, 5},
    {"Listing your scripts", "Listed your scripts", MCPToolName::script_list, 6},
    {"Reading a script", "Read a script", MCPToolName::script_read, 6},
    {"Writing a new script", "Wrote a new script", MCPToolName::script_create, 3},
    {"Changing a script", "Changed a script", MCPToolName::script_update, 3},
}};
// clang-format on

// Each tool's row, by the tool's place in `MCPToolName`.
constexpr std::array<std::uint8_t, kMCPToolNameCount> kRowOf = [] {
  // The rows start at zero, so a tool left out of kTable would get the words and tier of row 0.
  // The table must therefore name every tool, and a tool named twice would keep its later row. A
  // row number has to fit in eight bits.
  std::array<std::uint8_t, kMCPToolNameCount> rows{};
  for (std::size_t row = 0; row < kTable.size(); ++row)
    rows[static_cast<std::size_t>(kTable[row].tool)] = static_cast<std::uint8_t>(row);
  return rows;
}();

// A missing member and one that is not a text both read as empty, so the cards can put their
// bodies together without checking each member.
std::string text_of(const JSONValue& input, std::string_view key) {
  const std::string* text = look_string(input, key);
  return text ? *text : std::string();
}

// The part of a path after its last "/" or backslash.
std::string_view file_name(std::string_view path) {
  // Both separators count on every platform: "C:\docs\b.txt" gives "b.txt". A path that ends in a
  // separator, such as "docs/", gives an empty name. The result points into the argument and must
  // not outlive it.
  const std::size_t cut = path.find_last_of("/\\");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

// A tool's name as words: what follows its last "__", underscores as spaces.
std::string name_words(std::string_view name) {
  // Searching from the end drops the server part too: "mcp__github__create_issue" becomes "create
  // issue". A name without "__" is kept whole, and "mcp__" leaves nothing.
  const std::size_t cut = name.rfind("__");
  std::string words(cut == std::string_view::npos ? name : name.substr(cut + 2));
  std::replace(words.begin(), words.end(), '_', ' ');
  return words;
}

// Works for an input of any JSON type, not just an object: null gives "null" and [1] gives an
// indented array.
std::string pretty(const JSONValue& input) { return to_pretty(input.to_json()); }

// The body of a patch card: for each change its path, an empty line and its diff, with an empty
// line between changes. It is empty when "changes" is missing or is no array.
std::string patch_body(const JSONValue& input) {
  const JSONValue* changes = look_field(input, "changes");
  const JSONArray* list = changes ? changes->as_array() : nullptr;
  if (!list) return {};
  std::string body;
  for (std::size_t i = 0; i < list->size(); ++i) {
    if (i > 0) body += "\n\n";
    const JSONValue& change = (*list)[i];
    // An entry that is no object adds the same separator as an object with neither member, so each
    // entry of the list keeps its place in the body.
    if (change.is_object())
      body += text_of(change, "path") + "\n\n" + text_of(change, "diff");
    else
      body += "\n\n";
  }
  return body;
}

// What a spend card says of a kind of asset: the singular noun, the number of takes when the input
// gives no "variations", and the model line when it names no model.
struct Kind {
  std::string_view noun;
  std::int64_t count;
  std::string_view model;
};

// Any kind not listed, "sfx" among them, counts as a sound. An input without a kind does not end
// up there, since generate_card makes it "image" first.
Kind kind_of(std::string_view kind) {
  if (kind == "video") return {"clip", 2, "kling/v4/text-to-video"};
  if (kind == "image") return {"image", 4, "fal-ai/flux/dev"};
  if (kind == "music") return {"music cue", 1, "the source's default"};
  return {"sound", 1, "the source's default"};
}

}  // namespace

const std::array<ToolWords, kToolCount>& table() { return kTable; }

// Takes the name apart from the front: "mcp__", a server name, "__", then the tool. For
// "mcp__corvelin__timeline" that leaves "timeline", whose enum value leads through kRowOf to row
// 3. Whatever fails on the way gives null, which callers read as "not an engine tool".
const ToolWords* engine_tool(std::string_view name) {
  constexpr std::string_view kPrefix = "mcp__";
  if (!name.starts_with(kPrefix)) return nullptr;
  name.remove_prefix(kPrefix.size());
  // Neither server name begins with the other, so the order of these two tests does not matter. A
  // longer name such as "nimbrellox" passes here, but the "__" test below then turns it down.
  if (name.starts_with(tool_server::kServer))
    name.remove_prefix(tool_server::kServer.size());
  else if (name.starts_with(tool_server::kOlderServer))
    name.remove_prefix(tool_server::kOlderServer.size());
  else
    return nullptr;
  // Needs both underscores: "mcp__nimbrello_timeline" stops here, and so does a name that ends
  // with the server.
  if (!name.starts_with("__")) return nullptr;
  name.remove_prefix(2);
  const std::optional<MCPToolName> tool = mcp_tool_name_from_raw(name);
  // The pointer leads into the constant table, so it stays valid for the whole run and nobody has
  // to free it.
  return tool ? &kTable[kRowOf[static_cast<std::size_t>(*tool)]] : nullptr;
}

std::vector<std::string> allowed() {
  std::vector<std::string> names;
  // Only tier 5 itself is taken. Tier 6 is the higher number but is still asked in the ask mode,
  // so a test for "5 or more" would let those tools run unasked.
  for (const ToolWords& row : kTable)
    if (row.tier == 5) names.push_back(tool_server::agent_tool_name(raw(row.tool)));
  return names;
}

bool is_hidden(std::string_view name) {
  constexpr std::string_view kHidden[] = {"TaskGet",    "TaskList",   "TodoWrite",      "ToolSearch",
                                          "TaskCreate", "TaskUpdate", "AskUserQuestion"};
  return std::find(std::begin(kHidden), std::end(kHidden), name) != std::end(kHidden);
}

// Looks only at the array's length, not at its entries, so malformed changes count as well and a
// very long list costs no more than a short one.
std::size_t changes_in(const JSONValue& input) {
  const JSONValue* changes = look_field(input, "changes");
  const JSONArray* list = changes ? changes->as_array() : nullptr;
  return list ? list->size() : 0;
}

// Engine tools are tried first, then the agents' own tools by exact name, and any other name is
// turned into words. "bash" in lower case therefore gets "Using bash" and not the command wording.
RowWords row_words(std::string_view name, const JSONValue& input) {
  if (const ToolWords* row = engine_tool(name)) {
    if (row->tool == MCPToolName::apply) {
      const std::string* label = look_string(input, "label");
      // An edit of the timeline may bring its own label, which then serves as both the doing and
      // the done words. Trimming only decides whether the label is blank; the text is shown with
      // its spaces. A blank label, or one that is no text, leaves the table's words.
      if (label && !trim_whitespace_and_newlines(*label).empty()) return {*label, *label};
    }
    return {std::string(row->doing), std::string(row->done)};
  }
  const std::string* path = look_string(input, "file_path");
  const auto about_file = [&](std::string_view doing, std::string_view done) -> RowWords {
    // "a file" stands in only when the path is missing or no text. A path that ends in a separator
    // has an empty name, so the row then reads "Reading " with nothing after it.
    const std::string_view file = path ? file_name(*path) : std::string_view("a file");
    return {fmt::format("{} {}", doing, file), fmt::format("{} {}", done, file)};
  };
  if (name == "Bash" || name == "PowerShell") return {"Running a command", "Ran a command"};
  if (name == "Read") return about_file("Reading", "Read");
  if (name == "Write") return about_file("Writing", "Wrote");
  if (name == "Edit" || name == "NotebookEdit") return about_file("Changing", "Changed");
  if (name == "ApplyPatch") {
    const std::size_t n = changes_in(input);
    // Covers none as well as one, so an input without a usable "changes" array reads as a single
    // file and never as "0 files".
    if (n < 2) return {"Changing a file", "Changed a file"};
    return {fmt::format("Changing {} files", n), fmt::format("Changed {} files", n)};
  }
  if (name == "Glob" || name == "Grep") return {"Searching files", "Searched files"};
  if (name == "Task" || name == "Agent") return {"Asking a helper", "Asked a helper"};
  if (name == "Skill") return {"Using a skill", "Used a skill"};
  if (name == "WebFetch") return {"Reading a web page", "Read a web page"};
  if (name == "WebSearch") return {"Searching the web", "Searched the web"};
  // What is left is mostly tools of other servers, shown without their server name. An engine
  // server tool that has no row, such as the prompt tool, ends here too and reads "Using agent
  // prompt".
  const std::string words = name_words(name);
  return {fmt::format("Using {}", words), fmt::format("Used {}", words)};
}

// Shows what the person is asked to agree to, so the bodies carry the input's texts uncut. Members
// that are missing become empty texts, but the headings and line breaks around them stay: a
// "Write" without any members has a body of just two line breaks.
CardWords card_words(std::string_view name, const JSONValue& input) {
  if (name == "Bash" || name == "PowerShell") {
    std::string body = text_of(input, "command");
    // The description is added only when it has text, so a command without one ends without stray
    // line breaks.
    if (const std::string description = text_of(input, "description"); !description.empty())
      body += "\n\n" + description;
    return {"Run this command?", std::move(body)};
  }
  if (name == "Read") return {"Read this file?", text_of(input, "file_path")};
  if (name == "Write")
    return {"Write this file?", fmt::format("{}\n\n{}", text_of(input, "file_path"), text_of(input, "content"))};
  if (name == "Edit")
    return {"Change this file?", fmt::format("{}\n\nReplace:\n{}\n\nWith:\n{}", text_of(input, "file_path"),
                                             text_of(input, "old_string"), text_of(input, "new_string"))};
  if (name == "ApplyPatch") return {"Change these files?", patch_body(input)};
  if (name == "WebSearch") return {"Search the web for this?", text_of(input, "query")};
  if (name == "WebFetch")
    return {"Read this web page?", fmt::format("{}\n\n{}", text_of(input, "url"), text_of(input, "prompt"))};
  // Unlike row_words, this does not use an edit's label as the title: the question keeps the
  // table's words, and the label appears in the printed input.
  if (const ToolWords* row = engine_tool(name)) {
    // Has to come before the general wording, because this call spends money and its card must
    // state the price and the number of takes.
    if (row->tool == MCPToolName::assets_generate) return generate_card(input);
    // Lowers the whole phrase and not just its first letter, so "Making a Short" asks "Go ahead
    // with making a short?".
    return {fmt::format("Go ahead with {}?", to_lower(row->doing)), pretty(input)};
  }
  // The name is given exactly as the agent sent it, server prefix included, so the person sees
  // which tool is meant.
  return {fmt::format("Let the agent use {}?", name), pretty(input)};
}

// A number is taken as it stands, negative ones included. A text is first cut down to its digits
// and points; other JSON types have no price.
std::optional<double> price_in(const JSONValue& value) {
  std::optional<double> price;
  if (const double* number = value.as_number()) {
    price = *number;
  } else if (const std::string* text = value.as_string()) {
    // Dropping everything else removes currency signs, codes and spaces, so "USD 1.5" becomes
    // "1.5". It also removes signs, commas and exponents: "1,234.50" reads as 1234.5 and "1e400"
    // as 1400. What remains must still be one decimal number, so "1.2.3" and a lone "." give no
    // price.
    std::string digits;
    for (char c : *text)
      if ((c >= '0' && c <= '9') || c == '.') digits += c;
    price = typed_decimal_to_double(digits);
  }
  // A price too large to hold would show as "$inf": none is better than that.
  if (price && !std::isfinite(*price)) return std::nullopt;
  return price;
}

// Builds the title from the quote, the price and the kind, then the body line by line. For a video
// with quote "q" and price 0.121 the title is "Spend $0.13 of your fal balance on 2 clips?".
CardWords generate_card(const JSONValue& input) {
  const std::string* kind_text = look_string(input, "kind");
  // A kind that is missing or no text counts as an image, which also brings the image defaults of
  // 4 takes and its model.
  const std::string_view kind = kind_text ? std::string_view(*kind_text) : "image";
  const Kind facts = kind_of(kind);
  const std::optional<double> variations = look_json::look_number(input, "variations");
  // The cast drops the fraction and stops at the integer's limits, so 2.9 gives 2 and 1e300 gives
  // the largest 64-bit value instead of undefined behaviour. A text such as "3" is no number and
  // leaves the kind's default.
  const std::int64_t count = variations ? saturating_cast<std::int64_t>(*variations) : facts.count;
  // Only exactly one is singular, so 0 reads "0 clips" and -1 reads "-1 images".
  const std::string what = fmt::format("{} {}{}", count, facts.noun, count == 1 ? "" : "s");
  const JSONValue* price_member = look_field(input, "price");
  // An absent price is passed on as an empty value, which price_in answers with no price, just as
  // it does for one it cannot read.
  const std::optional<double> price = price_in(price_member ? *price_member : JSONValue());
  const std::string* quote = look_string(input, "quote");
  const bool pictures = kind == "image" || kind == "video";

  CardWords card;
  const std::optional<bool> accept_unknown = look_json::look_bool(input, "acceptUnknownPrice");
  // A price counts only together with a quote; alone it does not lead to a "Spend" title. With
  // both present the known price wins, even if the input also accepts an unknown one.
  if (quote && price)
    card.title = fmt::format("Spend {} of your fal balance on {}?", money("USD", *price), what);
  else if (quote && accept_unknown == true)
    card.title = fmt::format("Spend an unknown amount of your fal balance on {}? fal's price couldn't be read.", what);
  else if (pictures)
    card.title = fmt::format(
        "Generate {}? There's no confirmed price, so the engine will refuse it and nothing will be spent.", what);
  else
    card.title = fmt::format("Generate {}?", what);

  std::vector<std::string> lines;
  if (const std::string* prompt = look_string(input, "prompt")) lines.push_back("Prompt: " + *prompt);
  const std::string* model = look_string(input, "model");
  // The one line that is always there, so the body is never empty.
  lines.push_back(fmt::format("Model: {}", model ? std::string_view(*model) : facts.model));
  if (const std::string* shape = look_string(input, "aspectRatio")) lines.push_back("Shape: " + *shape);
  // Printed in the shortest form, so 5 gives "5 s" and 2.5 gives "2.5 s".
  if (const std::optional<double> duration = look_json::look_number(input, "duration"))
    lines.push_back(fmt::format("Length: {} s each", shortest_double_text(*duration)));
  if (quote) lines.push_back("Quote: " + *quote);
  if (pictures) {
    // The empty entry becomes a blank line in the join below and sets the payment note apart.
    // Images and videos get the note with or without a quote; music and sounds do not.
    lines.emplace_back();
    lines.emplace_back("You pay fal from your own key, per take. Saying no spends nothing.");
  }
  card.body = fmt::format("{}", fmt::join(lines, "\n"));
  return card;
}

}  // namespace corvelin::app::agent::tools
