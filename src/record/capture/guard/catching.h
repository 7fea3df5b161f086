#pragma once
// Runs a capture call and gives its value, or the sentence for an exception it let out (`reason`). When the
// call's own value is an ok-or-error result, the caller sees both failures apart: the call's error as the value,
// the exception as the guard's error. Keeps no state; any thread may use it.
//
// Only exceptions are caught: a fault such as SIGSEGV inside a C library still ends the process.

#include <exception>
#include <string>
#include <type_traits>
#include <utility>

#include "core/result.h"
#include "record/capture/guard/reason.h"

namespace corvelin::record {

template <class Work>
auto catching(Work&& work) -> Result<std::invoke_result_t<Work>, std::string> {
  using Value = std::invoke_result_t<Work>;
  try {
    if constexpr (std::is_void_v<Value>) {
      std::forward<Work>(work)();
      return {};
    } else {
      return Result<Value, std::string>(std::forward<Work>(work)());
    }
  } catch (...) {
    return unexpected(reason(std::current_exception()));
  }
}

}  // namespace corvelin::record
