#pragma once
// What a draft changes against the version it was made from, one short line per change, for the person to
// read before saving: tokens, settings lines, files, direction headings, the name and the main logo.

#include <map>
#include <string>
#include <vector>

#include "api/kits/kit_draft.h"
#include "api/kits/kit_version.h"
#include "core/params/param_value.h"

namespace corvelin::kits {

// "{name} value" per token, in name order.
std::vector<std::string> lines_of(const std::map<std::string, ParamValue>& tokens);

// Everything of a new kit (no version), else what the draft changes; reads the version's folders.
std::vector<std::string> changes(const KitVersion* version, const KitDraft& draft);

}  // namespace corvelin::kits
