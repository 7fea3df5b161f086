#pragma once
// Where one tool call of the agent stands, as its row in the chat shows it and the stored chat keeps it
// ("running", "done", "failed", "denied", "interrupted").

#include <array>
#include <string_view>

#include "core/json/enum_words.h"

namespace corvelin::app::agent {

enum class RowState { running, done, failed, denied, interrupted };

}  // namespace corvelin::app::agent

namespace corvelin {

template <>
struct EnumWords<app::agent::RowState> {
  static constexpr std::string_view type_name = "RowState";
  static constexpr std::array words = {
      EnumWord<app::agent::RowState>{app::agent::RowState::running, "running"},
      EnumWord<app::agent::RowState>{app::agent::RowState::done, "done"},
      EnumWord<app::agent::RowState>{app::agent::RowState::failed, "failed"},
      EnumWord<app::agent::RowState>{app::agent::RowState::denied, "denied"},
      EnumWord<app::agent::RowState>{app::agent::RowState::interrupted, "interrupted"},
  };
};

}  // namespace corvelin
