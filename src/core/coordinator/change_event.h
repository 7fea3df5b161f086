#pragma once
// What the coordinator tells its observers after every change of the live project: the projects before
// and after, who made the step and what it is called, and the revision it produced.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/json/enum_words.h"
#include "core/model/project.h"

namespace corvelin {

// Which kind of step produced the change.
enum class ChangeKind { edit, undo, redo, reload };

template <>
struct EnumWords<ChangeKind> {
  static constexpr std::string_view type_name = "ChangeKind";
  static constexpr std::array words = {
      EnumWord<ChangeKind>{ChangeKind::edit, "edit"},
      EnumWord<ChangeKind>{ChangeKind::undo, "undo"},
      EnumWord<ChangeKind>{ChangeKind::redo, "redo"},
      EnumWord<ChangeKind>{ChangeKind::reload, "reload"},
  };
};

// Both projects are immutable snapshots shared with the coordinator's undo stacks: an observer that
// keeps one (to compare later, or on another thread) holds it without copying it.
struct ChangeEvent {
  std::shared_ptr<const Project> before;
  std::shared_ptr<const Project> after;
  std::string label;
  std::string author;
  std::int64_t revision = 0;  // the revision the step produced
  ChangeKind kind = ChangeKind::edit;
};

}  // namespace corvelin
