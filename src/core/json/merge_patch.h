#pragma once
// JSON Merge Patch (RFC 7396) on dynamic values, the making of a patch from two states, and the
// patching of a typed record through its own encoding and reader.

#include <optional>

#include "core/json/json_value.h"

namespace corvelin {

// The target with the patch applied. A patch that is not an object replaces the target whole; an
// object patch merges member by member, a null member removing that key. Never fails.
JSONValue merge_patch(const JSONValue& patch, JSONValue target);

// The patch that turns `base` into `updated`, or none exactly when the two are equal (so a NaN in
// `updated` always counts as a change). A member of `updated` whose value is null cannot be said by a
// merge patch: applying the result gives it absent.
std::optional<JSONValue> merge_patch_from(const JSONValue& base, const JSONValue& updated);

// The record patched: encoded by its writer, merged, then read back by its own reader, which alone
// decides the result. Every number of the record passes through a double, so an integer field takes
// 3 or 3.0 and refuses 2.5. No member is protected, "id" included: callers that must keep one fixed
// refuse such a patch first. The reader's error comes back unchanged, its path counted from the
// record's root.
template <class T>
  requires JsonReadable<T> && JsonWritable<T>
Result<T, DecodeError> apply_merge_patch(const JSONValue& patch, const T& record) {
  return merge_patch(patch, JSONValue::from(record)).template decode<T>();
}

}  // namespace corvelin
