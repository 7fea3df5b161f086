#pragma once
// Opening a source's sound for a cached render, with the messages the renders report: the stream as
// interleaved stereo at 48 kHz, and the failures named after the source's file.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "core/time/time_range.h"
#include "media/io/sound/audio_stream.h"
#include "media/plan/render_error.h"

namespace corvelin::render::render_source {

inline constexpr double kRate = 48'000;
inline constexpr std::uint32_t kChannels = 2;

// The path's file name, as messages name the source.
std::string file_name(const std::filesystem::path& path);

// "No sound in {name} {purpose}" for a file without sound (purpose: "to process.", "to shift."), the failure's
// own message when it carries one, else "Couldn't read {name}.".
RenderError open_error(const av::audio::AudioError& error, std::string_view name, std::string_view purpose);
// A stream failure's own message, or "Couldn't read {name}." without one.
RenderError read_error(const std::string& failure, std::string_view name);

// The source's sound over the range (all of it without one) through the current back end.
Result<std::unique_ptr<av::audio::AudioStream>, RenderError> open(const std::filesystem::path& path,
                                                                  std::optional<TimeRange> range,
                                                                  std::string_view purpose);

}  // namespace corvelin::render::render_source
