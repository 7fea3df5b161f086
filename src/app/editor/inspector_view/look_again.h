#pragma once
// Look again: what is counted after the project's media were probed again, and what the notice line says.

#include <cstddef>
#include <string>

#include "api/errors/service_error.h"
#include "core/result.h"

namespace corvelin {
struct Project;
}

namespace corvelin::app::editor::inspector_view {

// The media items with video that still carry a codec this computer can't decode; audio doesn't count.
std::size_t still_unplayable(const Project& project);

// "Every file plays now.", "1 file still can't play here.", "{} files still can't play here.", or the
// probe's failure in its own words.
std::string look_again_words(const Result<std::size_t, ServiceError>& counted);

}  // namespace corvelin::app::editor::inspector_view
