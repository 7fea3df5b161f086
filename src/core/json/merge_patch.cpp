#include "core/json/merge_patch.h"

#include <utility>
#include <vector>

namespace corvelin {

namespace {

// Both member lists are in ascending key order, so patching and diffing walk them side by side.
int compare_keys(std::string_view a, std::string_view b) { return a.compare(b); }

}  // namespace

JSONValue merge_patch(const JSONValue& patch, JSONValue target) {
  const JSONObject* p = patch.as_object();
  if (!p) return patch;

  // Any target that is not an object is dropped: the patch lands on an empty object.
  std::vector<JSONMember> base;
  if (JSONObject* t = target.as_object()) base = std::move(*t).take_members();

  std::vector<JSONMember> out;
  out.reserve(base.size() + p->size());
  auto b = base.begin();
  auto q = p->begin();
  while (b != base.end() || q != p->end()) {
    const int order = b == base.end() ? 1 : q == p->end() ? -1 : compare_keys(b->key, q->key);
    if (order < 0) {
      out.push_back(std::move(*b++));
    } else if (order > 0) {
      // A new key: nothing to remove when the patch says null; anything else is merged onto null,
      // which drops the null members of an object at every depth.
      if (!q->value.is_null()) out.push_back(JSONMember{q->key, merge_patch(q->value, JSONValue())});
      ++q;
    } else {
      if (!q->value.is_null()) out.push_back(JSONMember{q->key, merge_patch(q->value, std::move(b->value))});
      ++b;
      ++q;
    }
  }
  return JSONValue(JSONObject::from_members(std::move(out)));
}

std::optional<JSONValue> merge_patch_from(const JSONValue& base, const JSONValue& updated) {
  const JSONObject* bo = base.as_object();
  const JSONObject* uo = updated.as_object();
  if (!bo || !uo) {
    if (base == updated) return std::nullopt;
    return updated;
  }

  std::vector<JSONMember> diff;
  auto b = bo->begin();
  auto u = uo->begin();
  while (b != bo->end() || u != uo->end()) {
    const int order = b == bo->end() ? 1 : u == uo->end() ? -1 : compare_keys(b->key, u->key);
    if (order < 0) {
      diff.push_back(JSONMember{b->key, JSONValue()});  // gone from the updated value
      ++b;
    } else if (order > 0) {
      diff.push_back(JSONMember{u->key, u->value});  // new in the updated value
      ++u;
    } else {
      if (b->value.is_object() && u->value.is_object()) {
        if (auto inner = merge_patch_from(b->value, u->value)) diff.push_back(JSONMember{u->key, std::move(*inner)});
      } else if (!(b->value == u->value)) {
        diff.push_back(JSONMember{u->key, u->value});
      }
      ++b;
      ++u;
    }
  }
  if (diff.empty()) return std::nullopt;
  return JSONValue(JSONObject::from_members(std::move(diff)));
}

}  // namespace corvelin
