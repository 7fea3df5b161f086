/*
 * Turns the table of online services and the user's switches into text: a sentence part per kind
 * of host for reading, and compact one-line forms for dumps. The table gives the hosts in a fixed
 * order that the texts keep, and the switches affect only the state words, never which hosts are
 * listed.
 */
#include "app/privacy/privacy_words.h"

#include <algorithm>

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace corvelin::privacy {

namespace {

using online::HostKind;

// Empty when the entry has no host of this kind, which lets `host_words` leave that part out.
std::string names_of(const online::Entry& entry, HostKind kind) {
  std::string out;
  for (const online::Host& host : entry.hosts) {
    if (host.kind != kind) continue;
    if (!out.empty()) out += ", ";
    out += host.name;
  }
  return out;
}

}  // namespace

std::string host_words(const online::Entry& entry) {
  if (entry.hosts.empty()) return std::string(online::kNoHostsYet);
  std::vector<std::string> parts;
  if (std::any_of(entry.hosts.begin(), entry.hosts.end(),
                  [](const online::Host& h) { return h.kind == HostKind::any_site_named; }))
    parts.emplace_back("The page you name: any site.");
  if (std::string direct = names_of(entry, HostKind::direct); !direct.empty()) parts.push_back(std::move(direct));
  if (std::string on = names_of(entry, HostKind::downloads_passed_on); !on.empty())
    parts.push_back(fmt::format("downloads pass on to {}", on));
  if (std::string named = names_of(entry, HostKind::named_in_answers); !named.empty())
    parts.push_back(fmt::format("files from {}, as its answers name them", named));
  return fmt::format("{}", fmt::join(parts, "; "));
}

// Each name once, in the order first met, over all services whether on or off. The views own no
// text and last only as long as the table's names.
std::vector<std::string_view> page_hosts() {
  std::vector<std::string_view> names;
  for (online::Online service : online::kAllServices)
    for (const online::Host& host : online::entry(service).hosts)
      if (std::find(names.begin(), names.end(), host.name) == names.end()) names.push_back(host.name);
  return names;
}

std::string describe(const online::Switches& switches) {
  return fmt::format("privacy [{}] hosts {}", switches.describe(), page_hosts().size());
}

std::string page_dump(const online::Switches& switches) {
  std::vector<std::string> lines;
  for (online::Online service : online::kAllServices) {
    const online::Entry& entry = online::entry(service);
    std::string hosts;
    for (const online::Host& host : entry.hosts) {
      if (!hosts.empty()) hosts += ',';
      std::string name(host.name);
      // Spaces separate the fields of a record, so a name such as "any site" becomes "any_site".
      std::replace(name.begin(), name.end(), ' ', '_');
      hosts += name;
    }
    // Keeps the field from being blank.
    if (hosts.empty()) hosts = "-";
    // A service not in this version reads "later" even when its switch is on.
    const char* state = !entry.in_this_version ? "later" : switches.is_on(service) ? "on" : "off";
    lines.push_back(
        fmt::format("pv {} {} runs {} hosts {}", entry.key, state, entry.only_when_asked ? "asked" : "own", hosts));
  }
  return fmt::format("{}", fmt::join(lines, " | "));
}

}  // namespace corvelin::privacy
