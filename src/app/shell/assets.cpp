/*
 * Serves the application's icons from a table compiled into the program, so no file is read at run
 * time. Each entry holds just the inner drawing; the surrounding svg element, with its grid and
 * stroke settings, is stored once and added when an icon is loaded. Both methods walk the same
 * table from the front: one stops at the first exact path and builds a document, the other gathers
 * all paths with a given beginning. They use only constants and local values, so calls don't
 * affect each other and may come in any order.
 */
#include "app/shell/assets.h"

#include <array>

namespace corvelin::app {
namespace {

// One row of the table: two views onto string literals, which last as long as the program, so
// nothing is copied or freed. The table's length is written out as 82 and must change together
// with its rows. One row too many doesn't compile, but one too few leaves an empty entry at the
// end, which list("") would return as an empty path and load("") would accept as an icon. The
// tests compare the same count.
struct Icon {
  // The whole key, with the "icons/" in front and the ".svg" behind. It has to be unique: load
  // stops at the first match, so a second row with the same path could not be loaded, though list
  // would return it twice.
  std::string_view path;
  // Shapes take fill and stroke from the svg element around them unless they set their own:
  // "icons/colour.svg" fills half its disc with fill="black", and "icons/mode-colour.svg" also
  // sets stroke="none" so that its half gets no outline. The text is inserted as it stands, so it
  // must be well-formed. It also can't contain a closing bracket directly followed by a double
  // quote, as in transform="rotate(90)", because that pair ends the raw string.
  std::string_view markup;  // the drawing inside the svg element
};

// The icons in table order. Each is drawn on the 24-unit grid inside a 2-unit margin.
constexpr std::array<Icon, 82> kIcons{{
    {"icons/home.svg", R"(<path d="M4 11 12 4l8 7"/><path d="M6 9.5V20h12V9.5"/><path d="M10 20v-5h4v5"/>)"},
    {"icons/take-panel.svg",
     R"(<rect x="3" y="5" width="18" height="14" rx="2"/><path d="M3 9h18"/><circle cx="12" cy="14" r="2.5"/>)"},
    {"icons/import.svg",
     R"(<path d="M12 3v12"/><path d="m7 10 5 5 5-5"/><path d="M4 15v4a1 1 0 0 0 1 1h14a1 1 0 0 0 1-1v-4"/>)"},
    {"icons/headphones.svg",
     R"(<path d="M4 15v-3a8 8 0 0 1 16 0v3"/><rect x="3" y="14" width="4" height="6" rx="1.5"/><rect x="17" y="14" width="4" height="6" rx="1.5"/>)"},
    {"icons/tab-clip.svg",
     R"(<rect x="3" y="6" width="18" height="12" rx="2"/><path d="M7 6v12M17 6v12M3 10h4M3 14h4M17 10h4M17 14h4"/>)"},
    {"icons/tab-framing.svg",
     R"(<path d="M4 8V5a1 1 0 0 1 1-1h3M16 4h3a1 1 0 0 1 1 1v3M20 16v3a1 1 0 0 1-1 1h-3M8 20H5a1 1 0 0 1-1-1v-3"/><rect x="8" y="8" width="8" height="8" rx="1"/>)"},
    {"icons/tab-audio.svg", R"(<path d="M4 10v4M8 7v10M12 4v16M16 8v8M20 11v2"/>)"},
    {"icons/tab-zoom.svg", R"(<circle cx="10.5" cy="10.5" r="6.5"/><path d="m15.5 15.5 5 5M10.5 8v5M8 10.5h5"/>)"},
    {"icons/tab-layout.svg", R"(<rect x="3" y="4" width="18" height="16" rx="2"/><path d="M12 4v16M12 12h9"/>)"},
    {"icons/tab-animation.svg", R"(<circle cx="15" cy="12" r="5"/><path d="M3 9h5M2 12h6M3 15h5"/>)"},
    {"icons/tab-project.svg",
     R"(<path d="M6 3h8l5 5v12a1 1 0 0 1-1 1H6a1 1 0 0 1-1-1V4a1 1 0 0 1 1-1z"/><path d="M14 3v5h5"/>)"},
    {"icons/tab-info.svg", R"(<circle cx="12" cy="12" r="9"/><path d="M12 11v6M12 7.5v.01"/>)"},
    {"icons/tab-caption.svg",
     R"(<rect x="3" y="5" width="18" height="14" rx="2"/><path d="M7 11h10M7 15h4M13 15h4"/>)"},
    {"icons/tab-style.svg",
     R"(<path d="M12 3a9 9 0 1 0 0 18c1.1 0 1.5-.8 1.5-1.6 0-1.2-1-1.6-1-2.7 0-.9.7-1.7 1.7-1.7H17a4 4 0 0 0 4-4c0-4.4-4-8-9-8z"/><circle cx="7.5" cy="11" r="1"/><circle cx="10" cy="7" r="1"/><circle cx="15" cy="7.5" r="1"/>)"},
    {"icons/tab-common.svg",
     R"(<path d="M4 7h10M18 7h2M4 17h4M12 17h8"/><circle cx="16" cy="7" r="2"/><circle cx="10" cy="17" r="2"/>)"},
    {"icons/tab-takes.svg", R"(<rect x="7" y="8" width="14" height="12" rx="2"/><path d="M4 16V6a2 2 0 0 1 2-2h11"/>)"},
    {"icons/minus.svg", R"(<path d="M5 12h14"/>)"},
    {"icons/fit.svg", R"(<path d="M4 9V4h5M15 4h5v5M20 15v5h-5M9 20H4v-5"/>)"},
    {"icons/back-5.svg",
     R"(<path d="M4.5 12a7.5 7.5 0 1 0 2.2-5.3"/><path d="M4 3.5v4h4"/><path d="M14 9h-3l-.5 3h2a1.5 1.5 0 0 1 0 3h-2"/>)"},
    {"icons/forward-5.svg",
     R"(<path d="M19.5 12a7.5 7.5 0 1 1-2.2-5.3"/><path d="M20 3.5v4h-4"/><path d="M13.5 9h-3l-.5 3h2a1.5 1.5 0 0 1 0 3h-2"/>)"},
    {"icons/volume.svg",
     R"(<path d="M4 9h4l5-4v14l-5-4H4z"/><path d="M16.5 8.5a5 5 0 0 1 0 7M19 6a8.5 8.5 0 0 1 0 12"/>)"},
    {"icons/eye.svg", R"(<path d="M2 12s3.5-7 10-7 10 7 10 7-3.5 7-10 7S2 12 2 12z"/><circle cx="12" cy="12" r="3"/>)"},
    {"icons/lock.svg", R"(<rect x="5" y="11" width="14" height="10" rx="2"/><path d="M8 11V7a4 4 0 0 1 8 0v4"/>)"},
    {"icons/warning.svg", R"(<path d="M12 3.5 2.5 20h19z"/><path d="M12 10v4.5M12 17.5v.01"/>)"},
    {"icons/chevron-down.svg", R"(<path d="m6 9 6 6 6-6"/>)"},
    {"icons/link.svg",
     R"(<path d="M10 13a5 5 0 0 0 7.5.5l3-3a5 5 0 0 0-7-7l-1.7 1.7"/><path d="M14 11a5 5 0 0 0-7.5-.5l-3 3a5 5 0 0 0 7 7l1.7-1.7"/>)"},
    {"icons/chevron-up.svg", R"(<path d="m6 15 6-6 6 6"/>)"},
    {"icons/refresh.svg",
     R"(<path d="M20 11a8 8 0 0 0-14.6-4.5M4 13a8 8 0 0 0 14.6 4.5"/><path d="M5 2.5V7h4.5M19 21.5V17h-4.5"/>)"},
    {"icons/level-essentials.svg", R"(<rect x="4" y="14" width="4" height="6" rx="1"/>)"},
    {"icons/level-console.svg",
     R"(<rect x="4" y="14" width="4" height="6" rx="1"/><rect x="10" y="9" width="4" height="11" rx="1"/>)"},
    {"icons/level-full.svg",
     R"(<rect x="4" y="14" width="4" height="6" rx="1"/><rect x="10" y="9" width="4" height="11" rx="1"/><rect x="16" y="4" width="4" height="16" rx="1"/>)"},
    {"icons/guides.svg",
     R"(<rect x="3" y="3" width="18" height="18" rx="2"/><path d="M9 3v18M15 3v18M3 9h18M3 15h18" stroke-dasharray="2 2"/>)"},
    {"icons/timer.svg", R"(<circle cx="12" cy="13" r="8"/><path d="M12 9v4l2.5 2.5M9 2h6"/>)"},
    {"icons/folder.svg", R"(<path d="M3 7a2 2 0 0 1 2-2h4l2 2h8a2 2 0 0 1 2 2v8a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2z"/>)"},
    {"icons/transcript.svg", R"(<path d="M5 6h14M5 10h14M5 14h10M5 18h7"/>)"},
    {"icons/wand.svg",
     R"(<path d="M4 20 15 9"/><path d="m13 7 4 4"/><path d="M18 2.5v3M21.5 6h-3M9 3v2M8 4h2M20 13v2M19 14h2"/>)"},
    {"icons/render.svg",
     R"(<rect x="3" y="4" width="18" height="13" rx="2"/><path d="m10 8 5 2.5-5 2.5z"/><path d="M8 21h8"/>)"},
    {"icons/media.svg",
     R"(<rect x="3" y="4" width="18" height="16" rx="2"/><circle cx="9" cy="9.5" r="1.5"/><path d="m21 15-5-5-9 10"/>)"},
    {"icons/script.svg",
     R"(<path d="M7 3h10a2 2 0 0 1 2 2v14a2 2 0 0 1-2 2H7a2 2 0 0 1-2-2V5a2 2 0 0 1 2-2z"/><path d="M9 8h6M9 12h6M9 16h4"/>)"},
    {"icons/text.svg", R"(<path d="M5 7V4h14v3M12 4v16M9 20h6"/>)"},
    {"icons/effects.svg",
     R"(<path d="M11 3l1.8 5.2L18 10l-5.2 1.8L11 17l-1.8-5.2L4 10l5.2-1.8z"/><path d="M19 15v5M16.5 17.5h5"/>)"},
    {"icons/graphics.svg",
     R"(<circle cx="8" cy="8" r="4"/><rect x="12" y="12" width="8" height="8" rx="1"/><path d="M4 20l3.5-6 3.5 6z"/>)"},
    {"icons/audio.svg", R"(<path d="M9 18V5l11-2v13"/><circle cx="6" cy="18" r="3"/><circle cx="17" cy="16" r="3"/>)"},
    {"icons/brands.svg", R"(<path d="M3 12V4a1 1 0 0 1 1-1h8l9 9-9 9z"/><circle cx="7.5" cy="7.5" r="1.5"/>)"},
    {"icons/fold.svg", R"(<rect x="3" y="4" width="18" height="16" rx="2"/><path d="M9 4v16M16 10l-2 2 2 2"/>)"},
    {"icons/edit.svg", R"(<path d="M4 20h4L19 9l-4-4L4 16z"/><path d="m13 7 4 4"/>)"},
    {"icons/colour.svg", R"(<circle cx="12" cy="12" r="9"/><path d="M12 3a9 9 0 0 0 0 18z" fill="black"/>)"},
    {"icons/sound.svg", R"(<path d="M2 12h3l2.5-6 3.5 12 3.5-10 2.5 7 1.5-3H22"/>)"},
    {"icons/shapes.svg",
     R"(<rect x="3" y="3" width="8" height="8" rx="1"/><circle cx="17" cy="17" r="4"/><path d="M17 3l4 7h-8z"/><path d="M3 21l4-7 4 7z"/>)"},
    {"icons/retake.svg",
     R"(<path d="M4 12a8 8 0 1 0 2.5-5.8"/><path d="M4 3.5v4h4"/><circle cx="12" cy="12" r="2.5"/>)"},
    {"icons/pause.svg", R"(<path d="M9 5v14M15 5v14"/>)"},
    {"icons/chapter.svg", R"(<path d="M6 3h12v18l-6-4.5L6 21z"/>)"},
    {"icons/marker.svg",
     R"(<path d="M12 21s-7-6.2-7-11a7 7 0 0 1 14 0c0 4.8-7 11-7 11z"/><circle cx="12" cy="10" r="2.5"/>)"},
    {"icons/select.svg", R"(<path d="m5 3 14 7.5-6 1.5-2.5 6.5z"/><path d="m13 12 5 7"/>)"},
    {"icons/blade.svg", R"(<path d="M4 20 20 4"/><path d="M20 4c-2 5-6 9-11 11"/><path d="M12 3v3M3 12h3"/>)"},
    {"icons/ripple.svg",
     R"(<path d="M3 10c2-3 4-3 6 0s4 3 6 0 4-3 6 0"/><path d="M3 16c2-3 4-3 6 0s4 3 6 0 4-3 6 0"/>)"},
    {"icons/snap.svg", R"(<path d="M5 4h4v8a3 3 0 0 0 6 0V4h4v8a7 7 0 0 1-14 0z"/><path d="M5 8h4M15 8h4"/>)"},
    {"icons/play.svg", R"(<path d="M7 4.5v15L19.5 12z"/>)"},
    {"icons/camera.svg", R"(<rect x="3" y="6" width="13" height="12" rx="2"/><path d="m16 10 5-3v10l-5-3"/>)"},
    {"icons/mic.svg", R"(<rect x="9" y="3" width="6" height="11" rx="3"/><path d="M5 11a7 7 0 0 0 14 0M12 18v3"/>)"},
    {"icons/screen.svg", R"(<rect x="3" y="4" width="18" height="12" rx="2"/><path d="M8 20h8M12 16v4"/>)"},
    {"icons/prompter.svg",
     R"(<rect x="5" y="3" width="14" height="18" rx="2"/><path d="M8.5 8h7M8.5 12h7M8.5 16h4.5M2 12h1.5M20.5 12H22"/>)"},
    {"icons/undo.svg", R"(<path d="M9 14 4 9l5-5"/><path d="M4 9h11a5 5 0 0 1 0 10h-3"/>)"},
    {"icons/redo.svg", R"(<path d="m15 14 5-5-5-5"/><path d="M20 9H9a5 5 0 0 0 0 10h3"/>)"},
    {"icons/activity.svg", R"(<path d="M3 12h4l3-8 4 16 3-8h4"/>)"},
    {"icons/agent.svg", R"(<path d="M4 5h16v11H10l-6 4z"/><path d="M9 10.5h.01M12 10.5h.01M15 10.5h.01"/>)"},
    {"icons/plus.svg", R"(<path d="M12 5v14M5 12h14"/>)"},
    {"icons/search.svg", R"(<circle cx="11" cy="11" r="7"/><path d="m20 20-4-4"/>)"},
    {"icons/mode-edit.svg", R"(<rect x="3" y="5" width="18" height="14" rx="2"/><path d="M3 12h18M9 5v7M15 12v7"/>)"},
    {"icons/mode-colour.svg",
     R"(<circle cx="12" cy="12" r="9"/><path d="M12 3a9 9 0 0 1 0 18z" fill="black" stroke="none"/>)"},
    {"icons/mode-sound.svg", R"(<path d="M4 10v4M8 6v12M12 9v6M16 4v16M20 10v4"/>)"},
    {"icons/mode-graphics.svg",
     R"(<rect x="3" y="3" width="18" height="18" rx="2"/><path d="M7 17h10M7 13h6"/><circle cx="15.5" cy="8.5" r="2"/>)"},
    {"icons/scissors.svg",
     R"(<circle cx="6" cy="18" r="3"/><circle cx="18" cy="18" r="3"/><path d="M8 16 20 4M16 16 4 4"/>)"},
    {"icons/sparkle.svg",
     R"(<path d="M12 3c.5 4.5 4.5 8.5 9 9-4.5.5-8.5 4.5-9 9-.5-4.5-4.5-8.5-9-9 4.5-.5 8.5-4.5 9-9z"/>)"},
    {"icons/chevron-left.svg", R"(<path d="m15 6-6 6 6 6"/>)"},
    {"icons/chevron-right.svg", R"(<path d="m9 6 6 6-6 6"/>)"},
    {"icons/check.svg", R"(<path d="M5 12.5l4.5 4.5L19 7.5"/>)"},
    {"icons/dock-left.svg", R"(<rect x="3" y="4" width="18" height="16" rx="2"/><path d="M9 4v16"/>)"},
    {"icons/dock-right.svg", R"(<rect x="3" y="4" width="18" height="16" rx="2"/><path d="M15 4v16"/>)"},
    {"icons/menu.svg", R"(<path d="M4 7h16M4 12h16M4 17h16"/>)"},
    {"icons/close.svg", R"(<path d="M6 6l12 12M18 6 6 18"/>)"},
    {"icons/export.svg",
     R"(<path d="M12 15V3"/><path d="m7 8 5-5 5 5"/><path d="M4 15v4a1 1 0 0 0 1 1h14a1 1 0 0 0 1-1v-4"/>)"},
}};

constexpr std::string_view kOpening =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="black" stroke-width="1.7" )"
    R"(stroke-linecap="round" stroke-linejoin="round">)";
// Ends the element that kOpening leaves open, so the two are only valid as a pair around one
// markup.
constexpr std::string_view kClosing = "</svg>";

}  // namespace

// Searches from the front, at most one pass over the table. Nothing is cached: loading the same
// icon twice builds two separate strings, each owned by its caller.
std::optional<std::string> Assets::load(std::string_view path) const {
  for (const Icon& icon : kIcons) {
    // The comparison is exact and heeds case, so "icons/Minus.svg", "icons/minus" and a path with
    // a trailing space all miss.
    if (icon.path != path) continue;
    std::string document;
    // Room for the three parts is set aside at once, so the appends need not grow the string. For
    // "icons/minus.svg" that is the opening plus 20 characters of markup plus 6 for the closing
    // tag.
    document.reserve(kOpening.size() + icon.markup.size() + kClosing.size());
    document.append(kOpening).append(icon.markup).append(kClosing);
    return document;
  }
  // No value, instead of an empty document, tells the caller that the path is unknown. An empty
  // path ends up here too, as no row has one.
  return std::nullopt;
}

// The order of the result is that of the table, not the alphabet: "icons/chevron-" gives down, up,
// left, right. Moving a row therefore changes what callers see.
std::vector<std::string> Assets::list(std::string_view prefix) const {
  std::vector<std::string> paths;
  for (const Icon& icon : kIcons) {
    // The prefix is compared as plain text, not folder by folder, so it may end in the middle of a
    // name: "icons/mode" finds the four mode icons. Each path is copied into a string of its own,
    // so the result doesn't refer to the table.
    if (icon.path.starts_with(prefix)) paths.emplace_back(icon.path);
  }
  // When nothing matches, the vector is simply empty; that is not an error.
  return paths;
}

}  // namespace corvelin::app
