#pragma once
// Finishing a package's interrupted recordings into it, for the recovery sheet: the package's recovery run
// and the one sentence the sheet shows of it.

#include <filesystem>
#include <string>

#include "core/result.h"
#include "core/time/date.h"

namespace corvelin::app::record {

// "Recovered 1 interrupted recording from 3 segments, including 1 unfinished part.", or why it could not be.
Result<std::string, std::string> finish_recovery(const std::filesystem::path& package, Date now);

}  // namespace corvelin::app::record
