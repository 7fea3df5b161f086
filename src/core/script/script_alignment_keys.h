#pragma once
// Inside the script aligner: keys decoded once and named by small ids, and the id-based forms of the
// alignment steps that the aligner runs on them. The public steps wrap these.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/script/script_alignment_steps.h"

namespace corvelin::script_aligner::detail {

// The distinct keys of one alignment.
class KeyTable {
 public:
  std::int32_t intern(std::u32string key);
  std::int32_t intern_utf8(const std::string& key);
  // The score of two keys; equal ids are equal keys.
  int score(std::int32_t a, std::int32_t b) const;

 private:
  std::unordered_map<std::u32string, std::int32_t> ids_;
  std::vector<std::u32string> chars_;
};

// The columns of a window: each column's key as a slot in a list of the window's distinct keys, so
// that a row scores each distinct key once.
struct WindowColumns {
  std::int64_t first = 0;              // script word index of the first column
  std::vector<std::int32_t> slot;      // per column, an index into distinct
  std::vector<std::int32_t> distinct;  // key ids
};

// The window clamped to the script keys that exist.
WindowColumns window_columns(std::span<const std::int32_t> script_ids, ScriptAlignerWindow window);

std::vector<ScriptAlignerPair> local_alignment(std::span<const std::int32_t> token_ids, const WindowColumns& columns,
                                               const KeyTable& keys, int smallest_best);

std::optional<std::vector<ScriptAlignerPair>> anchored_alignment(std::span<const std::int32_t> a,
                                                                 std::span<const std::int32_t> b, const KeyTable& keys);

void repair_edges(std::span<const std::int32_t> token_ids, std::vector<std::int64_t>& matched,
                  std::vector<std::int64_t>& substituted, const ProductionScript& script,
                  std::span<const std::int32_t> script_ids, const KeyTable& keys);

}  // namespace corvelin::script_aligner::detail
