#pragma once
// What the main window's top bar shows: its items in order, the words and states of its undo and redo
// buttons, the review count, and the agent button's tooltip. Made afresh every frame from the editor's
// state; it keeps nothing.
//
// Shortcuts are written with key symbols ("⌘Z") only when asked; this system shows the words
// ("Ctrl+Z"), as its menus do.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvelin::app::top_bar {

enum class Item { project, rooms, modes, review, history, agent, export_, destination, levels, take_panel };

// "Project", "Rooms", "Modes", "Review", "History", "Agent", "Export", "Destination", "Levels", "TakePanel".
std::string_view name(Item item);

struct Inputs {
  bool editing = false;  // the Editing room shows (else the Recording room)
  bool project_open = false;
  std::optional<std::string> undo_step;  // the label of the step undo would revert
  std::optional<std::string> redo_step;
  std::uint64_t changes_to_review = 0;
  bool symbol_keys = false;
};

struct Review {
  std::uint64_t count = 0;
  std::string_view word;  // "change" for exactly one, else "changes"

  friend bool operator==(const Review&, const Review&) = default;
};

struct Bar {
  std::vector<Item> items;
  std::string undo_label;
  bool undo_enabled = false;
  std::string redo_label;
  bool redo_enabled = false;
  std::optional<Review> review;
  bool modes_enabled = false;
};

Bar bar(const Inputs& inputs);

// "Agent panel (Ctrl+J)", or with a status "Agent panel (Ctrl+J): {status}".
std::string agent_tip(const std::optional<std::string>& status, bool symbol_keys);

}  // namespace corvelin::app::top_bar
