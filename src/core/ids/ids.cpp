/*
 * Takes each identifier character from one SplitMix64 step, on a state that is either freshly
 * seeded or held by the caller.
 */
#include "core/ids/ids.h"

#include "core/ids/random.h"

namespace corvelin::ids {

std::string make(std::string_view prefix) {
  std::uint64_t state = random_u64();
  return make_using(prefix, state);
}

std::string make_using(std::string_view prefix, std::uint64_t& state) {
  std::string id;
  id.reserve(prefix.size() + 9);
  id.append(prefix);
  id.push_back('_');
  for (int i = 0; i < 8; ++i) {
    state += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    // The low five bits give 0 to 31, exactly the alphabet's 32 indices.
    id.push_back(alphabet[z & 31]);
  }
  return id;
}

}  // namespace corvelin::ids
