#pragma once
// A kit edit applied to one kit version (or to nothing, for a new kit): the complete draft of the next
// version, checked field by field. Nothing is written or copied; the first problem refuses the whole edit.

#include <optional>

#include "api/errors/service_error.h"
#include "api/kits/kit_draft.h"
#include "api/kits/kit_edit.h"
#include "api/kits/kit_version.h"
#include "core/result.h"

namespace corvelin::kits {

Result<KitDraft, ServiceError> draft_of(const KitVersion* version, const KitEdit& edit);

}  // namespace corvelin::kits
