#pragma once
// Telling which parts of a twin's look the user changed since the import: the look an edit document
// implies for a project (what the import would make of it now), the pointer style the earlier editor's
// style implies, and the top-level merge that keeps the earlier editor's own keys of a layer when the
// look is written back into it.

#include <optional>

#include "core/json/json_value.h"
#include "core/look/pointer.h"
#include "core/look/project_look.h"
#include "format/edit/edit_document.h"

namespace corvelin {
struct Project;
}

namespace corvelin::format::sv_twin_reading {

// The project's look with the document's look applied (the document's own aspect) and the pointer
// style its style implies. The project is not changed.
ProjectLook look(const EditDocument& document, const Project& project);

// The pointer style of a sanitised earlier-editor style over an existing one, which keeps its smoothing,
// hiding, hidden ranges and ripple style; none when that sets nothing. The earlier editor's defaults
// (scale 1.5, ripples on in #E34611, hiding when idle) set nothing.
std::optional<PointerStyle> pointer(const EditStyle& style, const std::optional<PointerStyle>& existing);

// `over` laid on `under` at the top level when both are objects (nested objects are replaced, not
// merged); otherwise a copy of `over`.
JSONValue merged(const JSONValue& over, const JSONValue* under);

// The value read by its type's JSON reader; none when the reader refuses it.
template <class T>
std::optional<T> decode(const JSONValue& value) {
  auto read = JsonCodec<T>::read(value.to_json());
  if (!read) return std::nullopt;
  return std::move(read).value();
}

}  // namespace corvelin::format::sv_twin_reading
