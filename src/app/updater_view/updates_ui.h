#pragma once
// The updater's state in the editor: what the Updates row says. It says that updates aren't set up until
// the editor starts the updater; starting it takes the build's readiness.

#include <string>

namespace corvelin::app::updater_view {

struct UpdatesUi {
  std::string words = "Updates aren't set up yet.";
};

// Starts the updater where the build can update itself; the words say the feed or why not.
void start(UpdatesUi& updates);

}  // namespace corvelin::app::updater_view
