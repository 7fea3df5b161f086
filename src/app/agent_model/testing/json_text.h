#pragma once
// For tests: a JSON text as the dynamic value tool inputs and answers are; a text that is no JSON fails the test.

#include <string_view>

#include <gtest/gtest.h>

#include "core/json/json_value.h"
#include "core/json/parse.h"

namespace corvelin::app::agent::testing {

inline JSONValue json_value(std::string_view text) {
  auto parsed = parse(text);
  EXPECT_TRUE(parsed.has_value()) << text;
  if (!parsed) return JSONValue();
  auto value = JSONValue::from_json(*parsed);
  EXPECT_TRUE(value.has_value()) << text;
  return value ? *value : JSONValue();
}

}  // namespace corvelin::app::agent::testing
