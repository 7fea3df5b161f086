#pragma once
// How urgent a background job is, and the scheduling class its thread runs at. Linux has no quality-of-service
// classes, so a class is a nice value and an I/O class: UserInitiated nice 0, Utility nice 5, Background nice 10
// with idle I/O. An unprivileged thread cannot lower its nice value again, so a raised class reaches a thread that
// already runs lower only where RLIMIT_NICE allows; the scheduler's order honours a raise either way.

#include <array>
#include <string_view>

#include "core/json/enum_words.h"

namespace corvelin {

// Ordered: a later class is more urgent.
enum class Qos { background, utility, user_initiated };

template <>
struct EnumWords<Qos> {
  static constexpr std::string_view type_name = "Qos";
  static constexpr std::array words = {
      EnumWord<Qos>{Qos::background, "Background"},
      EnumWord<Qos>{Qos::utility, "Utility"},
      EnumWord<Qos>{Qos::user_initiated, "UserInitiated"},
  };
};

// The nice value of the class.
int nice_value_of(Qos qos);

// Sets the calling thread's nice value and I/O class for the class. Failures are ignored: the thread keeps
// running at what it had.
void apply_qos(Qos qos);

}  // namespace corvelin
