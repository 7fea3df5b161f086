#pragma once
// A visual's variable values as a request gives them, checked against the composition's declarations, and the
// warning when a composition's shape does not match the canvas.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "api/errors/service_error.h"
#include "core/composition/composition_reader.h"
#include "core/json/decode_error.h"
#include "core/json/json.h"
#include "core/params/param_value.h"
#include "core/result.h"

namespace corvelin {

class Obj;
struct Project;

namespace visuals {

using GivenValues = std::map<std::string, Json>;

// The request's "variables": absent or null give none; anything but an object is refused.
Result<std::optional<GivenValues>, DecodeError> read_variables(const Obj& request);

// The checked values by ID, visited in ID order; IDs given as null are appended to `cleared`.
Result<std::map<std::string, ParamValue>, ServiceError> checked_values(
    const std::vector<composition::VariableDecl>& declarations, const GivenValues& given,
    std::vector<std::string>& cleared);

// One warning when the composition's shape differs from the canvas, or when it gives no size.
std::vector<std::string> canvas_warnings(const composition::CompositionInfo& info, const Project& project);

}  // namespace visuals
}  // namespace corvelin
