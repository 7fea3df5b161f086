/*
 * Checks the Privacy page's texts and the driver's dump line against the service table. Many
 * expected host names are read from that table, while the sentences around them and the total of
 * 25 are spelled out. The dump tests cut one service's segment out of the joined line and compare
 * it under two switch settings, the defaults and all off.
 */
#include "app/privacy/privacy_words.h"

#include <set>

#include <gtest/gtest.h>

namespace corvelin::privacy {
namespace {

using online::Online;
using online::Switches;

// The space after the key keeps a key from matching a longer one that starts the same way. For the
// last service the second find gives npos, and the oversized length makes substr run to the end. A
// missing key gives an empty string.
std::string part_of(const std::string& dump, std::string_view key) {
  const std::string head = fmt::format("pv {} ", key);
  const std::size_t at = dump.find(head);
  if (at == std::string::npos) return {};
  return dump.substr(at, dump.find(" | ", at) - at);
}

TEST(PrivacyWords, HostWordsOfEachKindOfEntry) {
  const auto hosts = [](Online s) { return online::entry(s).hosts; };
  EXPECT_EQ(host_words(online::entry(Online::epidemic)), "No hosts yet.");
  EXPECT_EQ(host_words(online::entry(Online::page_capture)), "The page you name: any site.");
  EXPECT_EQ(host_words(online::entry(Online::update_checks)), hosts(Online::update_checks)[0].name);
  EXPECT_EQ(host_words(online::entry(Online::account)),
            fmt::format("{}, {}", hosts(Online::account)[0].name, hosts(Online::account)[1].name));
  // Direct names first, then the group each role forms, whatever order the kinds come in.
  EXPECT_EQ(host_words(online::entry(Online::models)),
            "huggingface.co, github.com; downloads pass on to cdn-lfs.huggingface.co, cas-bridge.xethub.hf.co, "
            "objects.githubusercontent.com, release-assets.githubusercontent.com");
  EXPECT_EQ(host_words(online::entry(Online::fal)),
            "queue.fal.run, api.fal.ai; files from v3.fal.media, as its answers name them");
  // Two any-site hosts still give one sentence, and neither "site" nor "b.example" is printed. The
  // any-site sentence leads although a named host is listed first.
  const online::Host mixed[] = {{"a.example", online::HostKind::named_in_answers},
                                {"site", online::HostKind::any_site_named},
                                {"b.example", online::HostKind::any_site_named}};
  online::Entry entry = online::entry(Online::fal);
  entry.hosts = mixed;
  EXPECT_EQ(host_words(entry), "The page you name: any site.; files from a.example, as its answers name them");
}

TEST(PrivacyWords, PageHostsCountsEachNameOnce) {
  const auto names = page_hosts();
  // A host name added to or removed from the table changes this count and the one in the
  // describe() line below.
  EXPECT_EQ(names.size(), 25u);
  EXPECT_EQ(std::set<std::string_view>(names.begin(), names.end()).size(), names.size());
  EXPECT_EQ(names.front(), online::entry(Online::update_checks).hosts[0].name);
  EXPECT_EQ(names[1], online::entry(Online::account).hosts[0].name);  // shared with feedback and Cloud Link
  EXPECT_EQ(describe(Switches::defaults()), fmt::format("privacy [{}] hosts 25", Switches::defaults().describe()));
}

TEST(PrivacyWords, DumpStatesFollowTheSwitchesExceptForLaterServices) {
  const std::string on = page_dump(Switches::defaults());
  EXPECT_EQ(part_of(on, "pageCapture"), "pv pageCapture on runs asked hosts the_page_you_name");
  EXPECT_EQ(part_of(on, "epidemic"), "pv epidemic later runs asked hosts -");
  EXPECT_EQ(part_of(on, "auphonic"), "pv auphonic on runs asked hosts auphonic.com");
  // The first 29 characters end at the "h" of "hosts", so the host names stay out of the
  // comparison.
  EXPECT_EQ(part_of(on, "updateChecks").substr(0, 29), "pv updateChecks on runs own h");
  EXPECT_EQ(part_of(on, "renderer"), "pv renderer on runs asked hosts registry.npmjs.org");
  // Searching backwards from position 0 can match only at the very start, so this pins the first
  // service.
  EXPECT_EQ(on.rfind("pv updateChecks ", 0), 0u);

  const std::string off = page_dump(Switches::all_off());
  for (Online s : online::kAllServices) {
    const std::string part = part_of(off, online::key(s));
    const std::string state = online::entry(s).in_this_version ? "off" : "later";
    EXPECT_EQ(part.substr(0, part.find(" runs")), fmt::format("pv {} {}", online::key(s), state));
  }
  // N segments have N - 1 separators, which also means that no segment may contain a bar itself.
  EXPECT_EQ(std::count(off.begin(), off.end(), '|'), static_cast<long>(online::kAllServices.size() - 1));
}

}  // namespace
}  // namespace corvelin::privacy
