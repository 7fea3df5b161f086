#pragma once
// The changelog the application ships, for the settings dialog's changelog page: the Markdown text beside
// the executable (else the copy built in), read into one entry per "## version — date" heading with the
// bullets of its features and fixes sections.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell/model/first_run.h"

namespace corvelin::app::changelog {

struct Entry {
  std::string version;
  std::string date;  // may be empty
  std::vector<std::string> features;
  std::vector<std::string> fixes;  // each item the bullet's raw text, a bold lead included

  friend bool operator==(const Entry&, const Entry&) = default;
};

// "Changelog.md" beside the executable, else the built-in copy; "{app}" replaced.
first_run::ShippedText text(const first_run::Executable& executable);

// The entries in the order of the text. Lines before the first entry heading, and bullets of sections
// other than features ("Features", "Added", "New") and fixes ("Fixes", "Fixed"), are skipped.
std::vector<Entry> parse(std::string_view text);

// A bullet's bold lead ("**Two rooms.** Record..." gives "Two rooms." and "Record..."); without a closed
// lead, no lead and the text with every "**" removed.
struct Lead {
  std::optional<std::string> lead;
  std::string rest;

  friend bool operator==(const Lead&, const Lead&) = default;
};
Lead lead(std::string_view bullet);

}  // namespace corvelin::app::changelog
