#pragma once
// Where an inspector editor's new track and transition ids come from. A fresh source starts from a random
// seed; a seeded one gives the same ids for the same calls, so the commands of a test come out alike.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/ids/ids.h"
#include "core/ids/random.h"

namespace corvelin::app::inspector::edit {

class IdSource {
 public:
  static IdSource fresh() { return IdSource(random_u64()); }
  static IdSource seeded(std::uint64_t seed) { return IdSource(seed); }

  // "{prefix}_xxxxxxxx"; the source moves on with every id.
  std::string make(std::string_view prefix) { return ids::make_using(prefix, state_); }

 private:
  explicit IdSource(std::uint64_t state) : state_(state) {}
  std::uint64_t state_;
};

}  // namespace corvelin::app::inspector::edit
