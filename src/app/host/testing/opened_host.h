#pragma once
// For tests: the host an open gave, or none with a test failure that says what the open gave instead.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/host/engine_host.h"

namespace corvelin::app::testing {

inline std::unique_ptr<EngineHost> opened_host(Result<OpenOutcome, std::string> outcome) {
  if (!outcome) {
    ADD_FAILURE() << outcome.error();
    return nullptr;
  }
  auto* opened = std::get_if<OpenOutcome::Opened>(&outcome->value);
  if (!opened) {
    ADD_FAILURE() << (std::holds_alternative<OpenOutcome::Declined>(outcome->value) ? "declined" : "held by an app");
    return nullptr;
  }
  return std::move(opened->host);
}

}  // namespace corvelin::app::testing
