#pragma once
// State the toolkit keeps for elements between frames (hover, scroll offsets, animations...), filed
// under their id paths. Views build a fresh element tree every frame; the state of an element lives on
// while an element with its id path appears in consecutive frames and is dropped after the first frame
// without one.

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ui/element_tree/element_id.h"

namespace corvelin::ui {

// The states kept for one id path, at most one of each type.
class StateSlot {
 public:
  // The state of type T, made with T's default constructor on first use.
  template <class T>
  T& get() {
    for (auto& [type, state] : states_) {
      if (type == &kTypeTag<T>) return static_cast<Held<T>&>(*state).value;
    }
    auto held = std::make_unique<Held<T>>();
    T& value = held->value;
    states_.emplace_back(&kTypeTag<T>, std::move(held));
    return value;
  }

 private:
  struct AnyHeld {
    virtual ~AnyHeld() = default;
  };
  template <class T>
  struct Held final : AnyHeld {
    T value{};
  };
  template <class T>
  static constexpr char kTypeTag = 0;  // its address names T

  std::vector<std::pair<const void*, std::unique_ptr<AnyHeld>>> states_;
};

class ElementStates {
 public:
  using DebugLog = std::function<void(std::string_view line)>;

  // Debug lines go to `log`, or to standard error when it is empty.
  explicit ElementStates(DebugLog log = {});

  void begin_frame();

  // The slot of the element at `path` for this frame. The first element to claim a path in a frame
  // gets the states it had in the frame before; a later element with the same path is a mistake of
  // the view: it gets fresh states for this frame only, and one debug line says so.
  StateSlot& claim(const IdPath& path);

  // Drops the states of every path no element claimed in this frame.
  void end_frame();

  // How many paths have states kept.
  std::size_t size() const { return kept_.size(); }

 private:
  struct Kept {
    std::uint64_t frame = 0;
    StateSlot slot;
  };

  DebugLog log_;
  std::uint64_t frame_ = 0;
  std::unordered_map<IdPath, Kept, IdPathHash> kept_;
  std::vector<std::unique_ptr<StateSlot>> duplicates_;
};

}  // namespace corvelin::ui
