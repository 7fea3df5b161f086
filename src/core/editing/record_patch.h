#pragma once
// A record changed by a merge patch inside an edit: apply_merge_patch (json/merge_patch.h), with the
// reader's refusal given as the edit's.

#include <utility>

#include "core/editing/edit_error.h"
#include "core/json/merge_patch.h"

namespace corvelin::editing {

template <class T>
  requires JsonReadable<T> && JsonWritable<T>
Result<T, EditError> patched_record(const JSONValue& patch, const T& record) {
  return apply_merge_patch(patch, record).transform_error([](DecodeError e) { return EditError::from(std::move(e)); });
}

}  // namespace corvelin::editing
