/*
 * Turns ids and id paths into debug text and into hashes for keying state, reading whichever of
 * number or text the variant holds.
 */
#include "ui/element_tree/element_id.h"

#include <functional>

#include "ui/core/hash.h"

namespace corvelin::ui {

std::string ElementId::text() const {
  if (const auto* number = std::get_if<std::uint64_t>(&value_)) return std::to_string(*number);
  return std::get<std::string>(value_);
}

std::size_t ElementId::hash() const {
  if (const auto* number = std::get_if<std::uint64_t>(&value_)) return std::hash<std::uint64_t>{}(*number);
  return std::hash<std::string_view>{}(std::get<std::string>(value_));
}

std::size_t IdPathHash::operator()(const IdPath& path) const {
  // Starting from the length mixes the path's depth into the result; an empty path hashes to 0.
  std::size_t h = path.size();
  for (const ElementId& id : path) h = hash_combine(h, id.hash());
  return h;
}

std::string path_text(const IdPath& path) {
  std::string text;
  for (const ElementId& id : path) {
    if (!text.empty()) text += " / ";
    text += id.text();
  }
  return text;
}

}  // namespace corvelin::ui
