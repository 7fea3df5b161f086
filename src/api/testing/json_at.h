#pragma once
// For tests only: the compact JSON at a dotted path of keys and list indices ("scripts.0.id") of a reply.

#include <string>
#include <string_view>

#include "core/json/json_value.h"
#include "core/json/writer.h"

namespace corvelin::testing_support {

// The compact JSON there, or "<none>" when the path leads nowhere.
inline std::string json_at(const Json& root, std::string_view path) {
  const Json* node = &root;
  while (!path.empty() && node) {
    const std::size_t dot = path.find('.');
    const std::string_view step = path.substr(0, dot);
    path = dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
    if (const Object* o = node->as_object()) {
      node = o->find(step);
    } else if (const Array* a = node->as_array()) {
      const std::size_t i = std::stoul(std::string(step));
      node = i < a->size() ? &(*a)[i] : nullptr;
    } else {
      node = nullptr;
    }
  }
  return node ? to_compact(*node) : "<none>";
}

}  // namespace corvelin::testing_support
