#pragma once
// The preset fonts around the engine's operations: a render, an export or a check first installs the fonts its
// project's title presets ask for and this computer doesn't have, and tells of the installs that failed after
// its own warnings.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "api/errors/service_error.h"
#include "core/result.h"

namespace corvelin {

class EngineService;

namespace engine_fonts {

// Taken now (the live project copied, the installer, the project's folder and file, the render backend); when
// called, installs the project's missing preset fonts and gives the notes of the installs that failed.
std::function<std::vector<std::string>()> preset_font_notes(EngineService& service);

// The job, with the preset fonts installed before it runs. A refusal of the job is passed through as it is (the
// notes are dropped); otherwise the notes follow the result's own warnings.
template <class Value>
std::function<Result<Value, ServiceError>()> with_preset_fonts(EngineService& service,
                                                               std::function<Result<Value, ServiceError>()> job) {
  return [install = preset_font_notes(service), job = std::move(job)]() -> Result<Value, ServiceError> {
    std::vector<std::string> notes = install();
    Result<Value, ServiceError> result = job();
    if (!result) return result;
    result->warnings.insert(result->warnings.end(), std::make_move_iterator(notes.begin()),
                            std::make_move_iterator(notes.end()));
    return result;
  };
}

}  // namespace engine_fonts
}  // namespace corvelin
