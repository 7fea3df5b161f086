#pragma once
// The one line a list of timing samples is summed up in, as the editor writes its frame, build and export
// timings to standard error when a project closes.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace corvelin::app {

// "{n} {name}, p50 {} / p95 {} / p99 {} ms" over the samples, with two decimals; none for no samples.
std::optional<std::string> paint_summary(std::string_view name, std::span<const float> samples);

}  // namespace corvelin::app
