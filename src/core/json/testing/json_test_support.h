#pragma once
// Helpers for tests of JSON codecs (used by *_test.cpp files only).

#include <string>

#include "core/json/json_codec.h"
#include "core/json/parse.h"
#include "core/json/testing/json_test_support.h"
#include "core/json/writer.h"

namespace corvelin::testing_support {

// The compact JSON of what reading `json` as T and writing it back gives, or "error: " and the
// read's error.
template <class T>
std::string read_then_write(std::string_view json) {
  auto parsed = parse(json);
  if (!parsed) return "parse error: " + parsed.error().to_string();
  auto r = from_json<T>(*parsed);
  if (!r) return "error: " + r.error().to_string();
  return to_compact(to_json(*r));
}

}  // namespace corvelin::testing_support
