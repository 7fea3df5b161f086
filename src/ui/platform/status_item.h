#pragma once
// An item of the desktop's status area (the system tray): an icon with a menu of rows. Each row
// carries a tag of the application's choosing; a press of a row, by the user or through `press`,
// calls the press handler with the row's tag on the main thread.
//
// The desktop's item has no room for a title beside its icon: the title becomes the item's tooltip
// (the item's name when the title is empty). There is no item where the desktop has no status area
// (GNOME without an extension, headless runs): `install_status_item` then says why not and the
// application goes on without. `FakeStatusItem` behaves the same with no desktop at all, for tests
// and scripted runs; which one the application uses is its own choice.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "core/result.h"

namespace corvelin::ui {

struct StatusSeparator {
  friend bool operator==(const StatusSeparator&, const StatusSeparator&) = default;
};

struct StatusRow {
  std::string title;
  bool enabled = true;
  int tag = 0;

  friend bool operator==(const StatusRow&, const StatusRow&) = default;
};

struct StatusMenu {
  std::vector<std::variant<StatusSeparator, StatusRow>> rows;
  std::string title;

  friend bool operator==(const StatusMenu&, const StatusMenu&) = default;
};

using StatusPress = std::function<void(int tag)>;

class StatusItem {
 public:
  virtual ~StatusItem() = default;

  // Shows the rows and the title. A menu equal to the one shown changes nothing.
  void show(const StatusMenu& menu);
  // Presses the row with the tag as the user would: false when no row has it or it is disabled.
  virtual bool press(int tag) = 0;
  // The rows as the item holds them, joined by "|": a separator as "-", a row as its title followed by
  // "*" when disabled.
  virtual std::string read_back() const = 0;
  // How many times the rows were built.
  std::size_t builds() const { return builds_; }

 protected:
  virtual void rebuild(const StatusMenu& menu) = 0;

 private:
  std::optional<StatusMenu> shown_;
  std::size_t builds_ = 0;
};

// The item in the desktop's status area with the icon (PNG bytes, shown as they are) and its name; else
// why there is none: "the desktop has no status area", or "the program runs without widgets".
Result<std::unique_ptr<StatusItem>, std::string> install_status_item(std::span<const std::byte> icon_png,
                                                                     const std::string& name, StatusPress on_press);

class FakeStatusItem final : public StatusItem {
 public:
  explicit FakeStatusItem(StatusPress on_press) : on_press_(std::move(on_press)) {}

  bool press(int tag) override;
  std::string read_back() const override;

 protected:
  void rebuild(const StatusMenu& menu) override;

 private:
  StatusPress on_press_;
  StatusMenu menu_;
};

}  // namespace corvelin::ui
