#pragma once
// Finishing a package's interrupted recordings into it, for the recovery sheet: the package's recovery run
// and the one line the sheet and the notices strip show of it.

#include <filesystem>
#include <string>

#include "core/result.h"
#include "core/time/date.h"

namespace corvelin::app::record {

// What was finished ("Finished 1 interrupted recording: 1 unfinished part recovered." and the recovery's own
// notes), or why it could not be.
Result<std::string, std::string> finish_recovery(const std::filesystem::path& package, Date now);

}  // namespace corvelin::app::record
