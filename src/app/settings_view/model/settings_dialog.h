#pragma once
// The settings dialog's model: every row it shows, page by page and section by section, the search over
// them, the dialog's own small state with its one-line description, the words for a size on disk, and the
// shared asset library's folder. The view draws one control per row, chosen by the row's key, under the
// element id "set-" and the key.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/result.h"

namespace corvelin::app::settings_dialog {

// The pages in the order of the dialog's side bar. The shortcuts page has no rows: the view fills it with the
// shortcut table.
enum class SettingsPage : std::uint8_t {
  general,
  library,
  recording,
  prompter,
  editing,
  export_,
  agent,
  generative,
  controllers,
  integrations,
  account,
  privacy,
  about,
  feedback,
  changelog,
  shortcuts,
};

inline constexpr std::size_t kPageCount = 16;

// The page's word in the one-line description ("general", "export"...) and its title ("Library and storage").
std::string_view identifier(SettingsPage page);
std::string_view title(SettingsPage page);

struct Row {
  std::string_view section;  // the heading of the row's group on its page
  std::string_view key;      // unique; lower case with "-" between words (a few privacy keys keep a capital)
  std::string_view title;
  std::string_view description;  // may be empty
  SettingsPage page = SettingsPage::general;
};

// Every row, in the order of display and of search results: pages 0 to 12 in turn, then the changelog's
// row, then the feedback page's; the rows of one section are consecutive.
extern const std::array<Row, 95> ROWS;

// The rows in which every word of the query occurs, the query split at white space and every text
// lower-cased in full: a row's title, description, section and page title are searched, never its key. A
// query without words finds nothing.
std::vector<const Row*> search(std::string_view query);

struct Section {
  std::string_view title;
  std::vector<const Row*> rows;
};
// The page's rows grouped by section, in table order; none for a page without rows.
std::vector<Section> sections(SettingsPage page);

struct Dialog {
  std::string query;                      // what is typed in the search field
  std::optional<std::string> confirming;  // the row action waiting for its second click
  bool open = false;
  SettingsPage page = SettingsPage::general;  // the page shown when not searching

  // settings open page about query "key" results 7 confirming -
  std::string describe() const;
};

// "empty" for 0 bytes, else the export's size words.
std::string size_words(std::uint64_t bytes);

// Makes the asset library's settings in `settings_folder` name `folder` as the shared library (none: the
// standard place), keeping every other setting as the file had it (the defaults when it is missing or
// unreadable). The file is replaced atomically, so it is unchanged when the error comes back. The new folder
// counts from the next start.
Result<void, std::error_code> set_shared_library_at(const std::filesystem::path& settings_folder,
                                                    const std::optional<std::filesystem::path>& folder);

}  // namespace corvelin::app::settings_dialog
