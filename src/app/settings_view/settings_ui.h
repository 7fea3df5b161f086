#pragma once
// The settings dialog's state in the editor: the dialog's own small state, what the last measuring of the
// caches and folders found, the parsed changelog, the text fields the dialog makes once, and the body's
// scroll position. Closed at start, on its first page, with none of the fields.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/feedback/feedback_form.h"
#include "app/settings_view/model/settings_dialog.h"
#include "app/shell/model/changelog.h"
#include "ui/core/entity.h"
#include "ui/core/subscription.h"
#include "ui/elements/scroll.h"
#include "ui/text_input/text_area.h"
#include "ui/text_input/text_input.h"

namespace corvelin::app::settings_view {

// A folder as the last measuring found it; one that doesn't exist is (false, 0).
struct FolderSize {
  bool exists = false;
  std::uint64_t bytes = 0;
  friend bool operator==(const FolderSize&, const FolderSize&) = default;
};

// The camera hub's scripts folder: whether it could be listed, and how many ".json" entries it holds.
struct HubCount {
  bool readable = false;
  std::uint64_t count = 0;
  friend bool operator==(const HubCount&, const HubCount&) = default;
};

// The changelog as read once, with the file it came from (none: the copy built in).
struct LoadedChangelog {
  std::vector<changelog::Entry> entries;
  std::optional<std::filesystem::path> path;
};

// A single-line field the dialog keeps, with the subscription that follows its text.
struct FieldSlot {
  ui::Entity<ui::TextInput> input;
  ui::Subscription subscription;
};

// A multi-line text area and its change subscription.
struct AreaSlot {
  ui::Entity<ui::TextArea> input;
  ui::Subscription subscription;
};

struct SettingsUi {
  HubCount hub;
  // Open or not, the page (the dialog opens on the page it showed last), the query and a row's action
  // waiting for its second click.
  settings_dialog::Dialog dialog;
  std::optional<std::string> copied;  // the text last put on the clipboard by the dialog
  std::optional<LoadedChangelog> changelog;
  // When the last measuring ended; none: the next drawing that shows the measured rows measures.
  std::optional<std::chrono::steady_clock::time_point> measured_at;
  ui::ScrollHandle page_scroll;  // replaced by a fresh one (back to the top) whenever a page is shown
  std::optional<FieldSlot> search_field;
  std::optional<FieldSlot> agent_model_field;
  std::map<std::string, FolderSize> sizes;  // by row key
  bool measuring = false;
  bool focus_search = false;  // the search field takes the keyboard at the next drawing
  // The feedback form, loaded from the pending file on first use; and its two fields, made once.
  std::optional<feedback::Form> feedback;
  std::optional<AreaSlot> feedback_message;
  std::optional<FieldSlot> feedback_email;
  // Why a row's last Reveal showed nothing, by the button's id.
  std::shared_ptr<std::map<std::string, std::string>> reveal_failures =
      std::make_shared<std::map<std::string, std::string>>();
};

}  // namespace corvelin::app::settings_view
