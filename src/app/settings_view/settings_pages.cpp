/*
 * Supplies the fixed look of each settings page and the side bar's grouping of the pages. Both
 * tables rest on the numeric order of SettingsPage, so a change to that enum has to be carried
 * into both.
 */
#include "app/settings_view/settings_pages.h"

#include <cstddef>

namespace corvelin::app::settings_view {
namespace {

// Entry N belongs to the page with value N. The group's name is repeated in each entry and must
// agree with the range in PAGE_GROUPS that covers the page.
constexpr std::array<PageLook, settings_dialog::kPageCount> kLooks = {{
    {"App", "icons/tab-common.svg", 0x8A8A8A, "Where Nimbrello keeps its own files, and its menu-bar item."},
    {"App", "icons/folder.svg", 0x8A8A8A, "Where projects, scripts, shared assets, caches and models live."},
    {"Rooms", "icons/camera.svg", 0x8A8A8A, "What the Recording room starts with. The room changes them as you go."},
    {"Rooms", "icons/prompter.svg", 0x8A8A8A,
     "The script as you read it. The Recording room's Devovoru knob and tab show the same choices."},
    {"Rooms", "icons/scissors.svg", 0x8A8A8A, "The Editing room, and what new camera takes start with."},
    {"Rooms", "icons/export.svg", 0x8A8A8A, "What the Export sheet starts on. It remembers what you last used."},
    {"Connections", "icons/agent.svg", 0xA78BFA,
     "The agent beside the timeline. It runs your own Claude Code or Codex."},
    {"Connections", "icons/sparkle.svg", 0x8A8A8A, "Providers for Create and stock. You pay them from your own key."},
    {"Connections", "icons/tab-layout.svg", 0x8A8A8A, "Stream Deck, pedals and the iPad."},
    {"Connections", "icons/refresh.svg", 0x8A8A8A, "Claude Code and the other apps that work with Nimbrello."},
    {"Nimbrello", "icons/lock.svg", 0x8A8A8A, "Your Nimbrello account, signed in through the browser."},
    {"Nimbrello", "icons/eye.svg", 0x8A8A8A,
     "Nimbrello has no analytics or telemetry. Nothing is sent unless it's listed here."},
    {"Nimbrello", "icons/tab-info.svg", 0x8A8A8A, "Which Nimbrello this is, and its keys."},
    {"Nimbrello", "icons/agent.svg", 0x8A8A8A,
     "Something not working, or something missing? Tell me. I read all of it."},
    {"Nimbrello", "icons/activity.svg", 0x8A8A8A, "What's new in Nimbrello, newest first."},
    {"Nimbrello", "icons/tab-takes.svg", 0x8A8A8A, "Every key binding, as the app registers them."},
}};

}  // namespace

// The ranges follow on without gap or overlap: 0 + 2 = 2, 2 + 4 = 6, 6 + 4 = 10 and 10 + 6 = 16,
// the page count. A page added in the middle moves every later start.
const std::array<PageGroup, 4> PAGE_GROUPS = {
    {{"App", 0, 2}, {"Rooms", 2, 4}, {"Connections", 6, 4}, {"Nimbrello", 10, 6}}};

// A value outside the table gets the first page's look, the same fallback the model uses for its
// words.
const PageLook& look_of(settings_dialog::SettingsPage page) {
  const auto index = static_cast<std::size_t>(page);
  return kLooks[index < kLooks.size() ? index : 0];
}

}  // namespace corvelin::app::settings_view
