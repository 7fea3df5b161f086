#pragma once
// The small pieces of the export entry that stand alone: its trace switch and trace lines, and the reason its
// power assertion gives.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace corvelin::render::exporter {

// Whether CORVELIN_EXPORT_TRACE (null when unset) asks for stage timings: set to anything, empty included.
bool trace_on(const char* value);

// "export {stage}: {seconds} s" per stage, in order, each with a line break.
std::string trace_lines(const std::vector<std::pair<std::string, double>>& timings);

// "Nimbrello is exporting {file name}": the output's last component only.
std::string power_reason(const std::filesystem::path& output);

}  // namespace corvelin::render::exporter
