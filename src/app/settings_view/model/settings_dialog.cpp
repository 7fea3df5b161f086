/*
 * Holds the fixed table of settings rows and answers questions about it by walking it from top to
 * bottom. Search and the grouping into sections both return pointers into that table, so results
 * come out in table order and stay valid for the whole run. Page words come from a second table
 * indexed by the page's enum value; search reads the page titles from it and the one-line
 * description reads the identifiers. No mutable state is kept here: the dialog's state lives in
 * the caller's Dialog, and the shared library's folder goes straight to the asset settings file.
 */
#include "app/settings_view/model/settings_dialog.h"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "app/export_model/number_texts.h"
#include "assets/asset_settings.h"
#include "core/files/project_folder.h"
#include "core/text/size_words.h"
#include "core/text/unicode_text.h"

namespace corvelin::app::settings_dialog {
namespace {

using P = SettingsPage;

// Both views point at string literals, so a copy of either one can be kept for as long as the
// program runs.
struct PageWords {
  std::string_view identifier;
  std::string_view title;
};

// Indexed by the enum's value, so entry N must describe the page with value N: "export" is sixth
// here because export_ has the value 5. Swapping two lines compiles but gives both pages the wrong
// words. A new page needs its enum value, a larger kPageCount and a line here at the same
// position. With the count raised and no line added, the last entry would hold two empty views.
constexpr std::array<PageWords, kPageCount> kPages = {{
    {"general", "General"},
    {"library", "Library and storage"},
    {"recording", "Recording"},
    {"prompter", "Devovoru"},
    {"editing", "Editing"},
    {"export", "Export"},
    {"agent", "Agent"},
    {"generative", "Generative media"},
    {"controllers", "Controllers"},
    {"integrations", "Integrations"},
    {"account", "Account"},
    {"privacy", "Privacy"},
    {"about", "About"},
    {"feedback", "Feedback"},
    {"changelog", "Changelog"},
    {"shortcuts", "Shortcuts"},
}};

// Looks the page up by position and falls back to the first entry, General, for a value outside
// the table, for instance one cast from an integer. A value of 16 therefore reads as "general"
// instead of reading past the end of the array.
const PageWords& words_of(SettingsPage page) {
  const auto index = static_cast<std::size_t>(page);
  return kPages[index < kPages.size() ? index : 0];
}

}  // namespace

// These two read the same table entry, so a page outside the enum's range gives "general" and
// "General" together, never a mixed pair.
std::string_view identifier(SettingsPage page) { return words_of(page).identifier; }
std::string_view title(SettingsPage page) { return words_of(page).title; }

// clang-format off
const std::array<Row, 95> ROWS = {{
    {"Support files", "support-folder", "Nimbrello folder",
     "settings.json, your export presets and the watch folders' record live here.", P::general},
    {"Support files", "engine-settings", "Engine settings",
     "The engine's own settings, shared with Scrivala and the agent's tools.", P::general},
    {"Menu bar", "menu-bar", "Show in the menu bar",
     "The rooms, Record and the prompter from the menu bar, with or without a window open.", P::general},
    {"Screenshots", "show-in-screenshots", "Show Nimbrello in screenshots",
     "Lets screenshots, screen sharing and other apps' recordings see its windows. Nimbrello's own recordings and "
     "the prompter stay out either way.", P::general},

    {"Folders", "library-folder", "Library folder", "Projects and new recordings.", P::library},
    {"Folders", "shared-library", "Shared asset library",
     "Assets every project can use. A change takes effect at once: the Library lists the new folder's assets.",
     P::library},
    {"Folders", "script-vault", "Script vault", "Where scripts are kept. Shared with Scrivala.", P::library},
    {"Folders", "camera-hub", "Elgato Revazi Zav", "Its scripts, read only.", P::library},
    {"Watch folders", "watch-folders", "Watch folders", "Markdown dropped here becomes a script in the vault.",
     P::library},
    {"Caches", "cache-analysis", "This project's analysis cache",
     "Proxies, thumbnails, waveforms, transcripts and loudness. Made again when needed.", P::library},
    {"Caches", "cache-graphic", "This project's graphic render cache",
     "Rendered visuals, kept up to the cap; the least used go first. Made again when needed.", P::library},
    {"Models", "model-speech", "Speech (Parakeet 0.6b)", "Transcripts and Voice Follow, on this computer.",
     P::library},
    {"Models", "model-matte", "Matte (RVM)", "Cuts you out for depth.", P::library},
    {"Models", "graphics-renderer", "Graphics renderer",
     "Draws agents' HyperFrames visuals: Node and HyperFrames, downloaded once after you say yes, with the "
     "system's Chrome headless shell.", P::library},

    {"Devices", "rec-camera", "Camera", "", P::recording},
    {"Devices", "rec-mic", "Microphone", "", P::recording},
    {"Devices", "rec-system-sound", "Record system sound", "With a screen: it rides in the screen's file.",
     P::recording},
    {"Screen", "rec-screen", "Screen", "", P::recording},
    {"Permissions", "rec-permissions", "Permissions",
     "Screen recording, the camera and the microphone: what the system allows, and how to fix each.",
     P::recording},
    {"Takes", "rec-countdown", "Count down 3-2-1", "Before a take.", P::recording},

    {"Text", "pr-size", "Size", "", P::prompter},
    {"Text", "pr-multiplier", "On the external display", "The size, times this.", P::prompter},
    {"Text", "pr-margin", "Margin", "", P::prompter},
    {"Text", "pr-width", "Text width", "", P::prompter},
    {"Text", "pr-mirror", "Mirror", "For a beam-splitter prompter.", P::prompter},
    {"Reading line", "pr-cue", "Show the reading line", "", P::prompter},
    {"Reading line", "pr-cue-style", "Style", "", P::prompter},
    {"Reading line", "pr-cue-position", "Where it is", "From the top.", P::prompter},
    {"Guides", "pr-progress", "Progress bar", "", P::prompter},
    {"Guides", "pr-clocks", "Clocks", "", P::prompter},
    {"Guides", "pr-countdown", "Count down before it scrolls", "", P::prompter},
    {"Effects", "pr-edge-blur", "Edge blur", "", P::prompter},
    {"Effects", "pr-scanlines", "Scan lines", "", P::prompter},
    {"Output", "pr-output", "Output", "Where it shows when it's turned on. Changing it while it shows moves it.",
     P::prompter},
    {"Output", "pr-display", "Display", "For External.", P::prompter},
    {"Output", "pr-speed", "Speed", "", P::prompter},
    {"Voice Follow", "vf-matching", "Matching", "Strict to loose.", P::prompter},
    {"Voice Follow", "vf-lookahead", "Look ahead", "", P::prompter},
    {"Voice Follow", "vf-backtrack", "Recover when I re-read a line", "", P::prompter},
    {"Voice Follow", "vf-highlight", "Highlight spoken words", "", P::prompter},
    {"Voice Follow", "vf-arm", "Arm on launch", "", P::prompter},

    {"Timeline", "ed-transcript-lane", "Transcript lane", "", P::editing},
    {"Timeline", "ed-snap", "Snap", "N on the timeline.", P::editing},
    {"Timeline", "ed-ripple", "Ripple", "Off: takes trim and delete without closing the gap.", P::editing},
    {"Colour", "ed-scopes", "Colour scopes", "", P::editing},
    {"Colour", "ed-colour-view", "Colour opens on", "", P::editing},
    {"This project", "proj-canvas", "Canvas", "Each project keeps its own: the inspector's Project tab changes it.",
     P::editing},
    {"This project", "proj-fps", "Frame rate", "", P::editing},
    {"This project", "proj-loudness", "Loudness target", "True peak under \u22121 dBTP.", P::editing},
    {"New camera takes", "camera-delay", "Camera picture delay",
     "How late a webcam's picture is against its mic. New camera takes start in sync.", P::editing},

    {"Defaults", "ex-preset", "Start on", "", P::export_},
    {"Defaults", "ex-folder", "Folder", "", P::export_},
    {"Your presets", "ex-presets", "Your presets", "export-presets.json", P::export_},

    {"Driver", "ag-driver", "Runs", "", P::agent},
    {"Driver", "ag-model", "Model", "Empty is the agent's own default. For new chats.", P::agent},
    {"Driver", "ag-panel", "Open the panel with a project", "", P::agent},
    {"Driver", "ag-side", "Docked on", "", P::agent},
    {"Permissions", "ag-permissions", "Permissions",
     "Ask: a card for anything undo can't take back. Auto: edits and reads in this project run unasked, each said "
     "in the chat; spending, exports, your library, your scripts and commands still ask. For this chat at once.",
     P::agent},

    {"fal", "fal-key", "Key", "Also asked for in Create; nowhere else.", P::generative},
    {"Pixabay", "pixabay-key", "Key", "It gives the Media tab's Stock section its pictures and clips, at no cost.",
     P::generative},

    {"Network", "ct-lan", "Allow remotes on this network",
     "Off: only this computer can connect (the Stream Deck needs nothing more). On, a firewall may ask once to let "
     "Nimbrello use the local network: allow it, or the iPad can't find this computer.", P::controllers},
    {"Network", "ct-port", "Port", "", P::controllers},
    {"Network", "ct-code", "Connection code", "What a remote on the network presents.", P::controllers},
    {"iPad", "ct-pair", "Pair an iPad", "A one-time code, for 10 minutes.", P::controllers},
    {"iPad", "ct-connected", "Connected", "", P::controllers},

    {"Claude Code", "cc-status", "Claude Code",
     "The Nimbrello command line, the nimbrello-edit skill and the nimbrello server, each checked.",
     P::integrations},
    {"Claude Code", "cc-write", "Let it edit scripts",
     "Off: Claude Code reads your saved scripts but doesn't change them. Applies on the next install.",
     P::integrations},
    {"Claude Code", "cc-install", "Set up",
     "Copies the command line and the skill, and adds the nimbrello server to Claude Code. A skill you changed is "
     "kept aside first.", P::integrations},
    {"Auphonic", "auphonic-key", "Key",
     "Your own Auphonic key, for Clean up with Auphonic in Sound > Voice. Check says how many credits are left.",
     P::integrations},
    {"Agent access", "ag-grants", "Apps that can reach your scripts",
     "Each reads or writes your saved scripts only through its own grant. Revoke takes it away at once.",
     P::integrations},

    {"Nimbrello account", "acct-account", "Account",
     "Signing in opens the Nimbrello web site in your browser; signing out forgets the sign-in on this computer.",
     P::account},

    {"Goes online on its own", "pv-updateChecks", "Update checks",
     "Asks for the list of new versions; the request names the app, its version and the updater. The new version "
     "itself comes from the same place when you install it.", P::privacy},
    {"Goes online on its own", "pv-account", "Account",
     "Signing in sends this computer's name, its system and the app's version; afterwards your sign-in token is "
     "sent to read your account's details.", P::privacy},
    {"Only when you ask", "pv-feedback", "Feedback",
     "The message you type, the email if you add one, the app's version and build, the system version, the kind "
     "of processor and a random id for the message.", P::privacy},
    {"Only when you ask", "pv-assetSearch", "Stock, icons, fonts, emoji and logos",
     "The words you search for, and asks for the pictures, clips, icons, fonts, emoji and logos you look at or "
     "use. Pixabay also gets your Pixabay key.", P::privacy},
    {"Only when you ask", "pv-fal", "fal (Create)",
     "The prompt you write and any picture you give it, with your fal key; then it downloads what fal made. fal's "
     "price list too.", P::privacy},
    {"Only when you ask", "pv-auphonic", "Auphonic",
     "The voice recording you send for clean-up, with your Auphonic key; then it downloads the cleaned file.",
     P::privacy},
    {"Only when you ask", "pv-models", "Speech and matte models",
     "Nothing about you: it downloads the speech model (661 MB, from Hugging Face) or the matte model (from "
     "GitHub) once.", P::privacy},
    {"Only when you ask", "pv-renderer", "Graphics renderer",
     "Nothing about you: it downloads Node and HyperFrames once.", P::privacy},
    {"Only when you ask", "pv-pageCapture", "Page capture",
     "Loads the web page you name, as a browser would: that site sees this computer's address and a browser's "
     "usual request. Nothing is kept between pages.", P::privacy},
    {"Coming later", "pv-cloudLink", "Cloud Link",
     "Only for a video you send to a link: the video itself (rendered for the link), its title, length and size, "
     "and your account's sign-in token. The upload goes to cloud storage; on the server, Mux turns it into the "
     "stream the link plays. Your list of links and Delete ask Nimbrello's cloud too.", P::privacy},
    {"Coming later", "pv-epidemic", "Epidemic Sound",
     "Not in this version. When it comes: the words you search for music with, and the tracks you use.",
     P::privacy},
    {"Not sent by the app", "pv-agent", "The agent's providers",
     "The agent panel runs your own Claude Code or Codex. They talk to Anthropic or OpenAI under your own account "
     "and their own privacy terms; Nimbrello doesn't send them anything itself and can't switch them off here.",
     P::privacy},
    {"Not sent by the app", "pv-controllers", "Controllers",
     "The Stream Deck, pedals and iPad connect to Nimbrello on this computer, or on your local network when you "
     "allow remotes in Controllers. Nothing goes over the internet.", P::privacy},

    {"Nimbrello", "ab-version", "Version", "", P::about},
    {"Nimbrello", "ab-updates", "Updates", "Checks once a day and asks before installing. Check for Updates looks now.",
     P::about},
    {"Nimbrello", "ab-changelog", "What's new", "The changelog that comes with this version.", P::about},
    {"Nimbrello", "ab-feedback", "Feedback", "Something not working, or something missing?", P::about},
    {"Nimbrello", "ab-notices", "Third-party notices",
     "The licences of the software and fonts Nimbrello is built with.", P::about},
    {"Shortcuts", "ab-shortcuts", "Keyboard shortcuts", "Every key binding, by room.", P::about},

    {"This version", "cl-entries", "What's new", "Each version's features and fixes, newest first.", P::changelog},

    {"Your message", "fb-message", "Message", "What happened, or what's missing. Up to 5,000 characters.",
     P::feedback},
    {"Your message", "fb-email", "Email", "Optional, so I can write back.", P::feedback},
    {"Your message", "fb-send", "Send", "A message that doesn't get through is kept here until it does.",
     P::feedback},
    {"System information", "fb-system", "This computer",
     "Sent with your message: the version, the system and the processor.", P::feedback},
}};
// clang-format on

std::vector<const Row*> search(std::string_view query) {
  // The query is cut into words and lower-cased once, before the loop, since the same words are
  // tested against each of the 95 rows. The lowered copies are owned by this vector.
  std::vector<std::string> words;
  for (std::string_view word : split_at_whitespace(query)) words.push_back(to_lower(word));
  std::vector<const Row*> found;
  // Needed because all_of is true for an empty range: without this return, an empty or blank query
  // would match all 95 rows instead of none.
  if (words.empty()) return found;
  for (const Row& row : ROWS) {
    // The four texts are joined with spaces so one search covers them all. A word holds no white
    // space, so it can't match across the end of one text and the start of the next. For "LIBRARY
    // folder", the script vault's text ends in "folders library and storage": "folder" is found in
    // its section and "library" in its page title, so the row is a result although its own title
    // has neither. An empty description only leaves two spaces side by side.
    const std::string text =
        to_lower(fmt::format("{} {} {} {}", row.title, row.description, row.section, title(row.page)));
    // Each word may be found in a different text and in any order, and a part of a longer word is
    // enough: "key" also finds the "Keyboard shortcuts" row. The comparison is byte for byte, so
    // letter case is ignored only because both sides went through to_lower.
    const bool every = std::all_of(words.begin(), words.end(),
                                   [&](const std::string& word) { return text.find(word) != std::string::npos; });
    // Points at the table's own row, not a copy. The loop must go on taking rows by reference, or
    // the pointer would refer to a loop variable that is gone after the pass.
    if (every) found.push_back(&row);
  }
  return found;
}

// Makes one pass over the table, skips the rows of other pages and starts a new group whenever the
// section's name changes. The general page gives three groups: "Support files" with two rows, then
// "Menu bar" and "Screenshots" with one each. A page's rows don't have to be next to each other
// for this, but the rows of one section do.
std::vector<Section> sections(SettingsPage page) {
  std::vector<Section> groups;
  for (const Row& row : ROWS) {
    if (row.page != page) continue;
    // Only the last group is compared, so a section whose rows were split by another section of
    // the same page would come out as two groups with the same title. Two pages may share a
    // section name, as recording and agent do with "Permissions", because the page was checked
    // first. The emptiness test has to come before back(), which must not be called on an empty
    // vector.
    if (groups.empty() || groups.back().title != row.section) groups.push_back({row.section, {}});
    groups.back().rows.push_back(&row);
  }
  return groups;
}

// The search is run afresh on each call, so the number always fits the current query. It counts
// matches on all pages, whichever page is shown and whether or not the dialog is open: "key" gives
// 7 with the about page shown, though only one of those rows is on it. The query is put in as
// typed, with its own quote marks left unescaped, and "-" stands for no action waiting. A closed
// dialog with no query reads "settings closed page privacy query "" results 0 confirming -" when
// its page is privacy.
std::string Dialog::describe() const {
  return fmt::format("settings {} page {} query \"{}\" results {} confirming {}", open ? "open" : "closed",
                     identifier(page), query, search(query).size(), confirming.value_or("-"));
}

// Passes the count on to the shared size words, so the dialog and the export name sizes alike.
// Units are decimal: 42,400,000 bytes read "42 MB" and 1,500,000,000 read "1.5 GB", while anything
// from 1 to 999,999 bytes reads "under 1 MB".
std::string size_words(std::uint64_t bytes) { return ::corvelin::size_words::or_empty(bytes); }

// Reads the settings, changes one field and writes them all back. The result is that of the save
// alone, so a caller that gets an error knows the new folder was not stored.
Result<void, std::error_code> set_shared_library_at(const std::filesystem::path& settings_folder,
                                                    const std::optional<std::filesystem::path>& folder) {
  // Loading has to come first because the save writes a whole AssetSettings. Starting from a
  // default one would reset the icon colour, the preview cache limit and the rest.
  AssetSettings settings = AssetSettings::load(settings_folder);
  // The path is stored as text through path_string; "/Volumes/Team/Assets///" is expected back as
  // "/Volumes/Team/Assets". No folder clears the field, so an older choice doesn't survive. The
  // string is wrapped in an optional by hand because the two branches, a string and nullopt, have
  // no common type of their own.
  settings.shared_library = folder ? std::optional<std::string>(project_folder::path_string(*folder)) : std::nullopt;
  return AssetSettings::save(settings, settings_folder);
}

}  // namespace corvelin::app::settings_dialog
