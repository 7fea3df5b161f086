#pragma once
// What the inspector offers for a selection: the kind of thing selected, the tabs and the open one, the
// cards of that tab in order, the heading, the ids the edits target, the link chips and the locked
// notice. With nothing selected, the project panel. It only reads the project.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/inspector/panel.h"
#include "app/inspector/read/gather.h"
#include "app/inspector/read/mattes.h"
#include "core/time/time.h"

namespace corvelin {
struct Project;
struct Tokens;
}  // namespace corvelin

namespace corvelin::app::inspector::read {

using Tabs = std::map<Kind, Tab>;

// The clips a panel is about and the sounds that go with them.
struct Kept {
  std::vector<Found> clips;   // by their start on the timeline
  std::vector<Found> sounds;  // each once
  Kind kind = Kind::Project;
};

// The clips kept of the gathered ones: all of them under the common switch (kind Mixed), else those of
// the focused clip's kind, of a link group only its members on the focused clip's track when there are
// such; then the sounds of the kept clips and of their link groups that play the same media.
Kept keep(const Project& project, const std::vector<Found>& found, const std::optional<std::string>& focus,
          bool common);

// The tabs a kind offers, the first being its default; a Video selection without sounds has no Audio.
std::vector<Tab> tabs_of(Kind kind, bool has_sounds);

// "1:05.25–1:30.00"
std::string times(Time start, Time end);

// The heading colour of the kind, a sound's by the name of its track.
std::uint32_t accent(Kind kind, const std::vector<Found>& kept);

// The notice for kept clips on locked tracks; none when no track is locked.
std::optional<std::string> locked_notice(const std::vector<Found>& kept);

// The project panel: the project's cards, or the empty Info tab when that is remembered.
Panel project_panel(const Project& project, const Tabs& tabs);

Panel read_kit(const Project& project, const std::set<std::string>& selection, const std::optional<std::string>& focus,
               bool common, const Tabs& tabs, const std::optional<Mattes>& mattes, const Tokens& tokens);

}  // namespace corvelin::app::inspector::read
