#pragma once
// The Privacy page's words: which hosts a service talks to and in what role, and one-line texts of the
// switches for the driver's dump. Keeps no state.

#include <string>
#include <string_view>
#include <vector>

#include "core/online/privacy_switches.h"

namespace corvelin::privacy {

// "No hosts yet." without hosts; else the any-site sentence, the direct names, then the passed-on and the
// named ones, each group in the entry's order, joined with "; ".
std::string host_words(const online::Entry& entry);
// Every host name of the table, each once, in first-seen order.
std::vector<std::string_view> page_hosts();
// "privacy [{switches}] hosts {count}".
std::string describe(const online::Switches& switches);
// "pv {key} {on|off|later} runs {asked|own} hosts {names}" per service, joined with " | ".
std::string page_dump(const online::Switches& switches);

}  // namespace corvelin::privacy
