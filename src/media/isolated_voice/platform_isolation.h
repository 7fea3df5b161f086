#pragma once
// The system's sound isolation unit. This platform has no such unit of its own, so the voice is isolated by the
// DeepFilterNet 3 denoiser, one stream per channel at 48 kHz. Each channel's output starts with four hops of
// silence, more than the stream ever holds back, so a render call always has its frames; that silence is the
// unit's whole latency, since the stream hands every sample back in its place.

#include <cstddef>
#include <functional>
#include <memory>

#include "core/result.h"
#include "media/deep_filter/deep_filter_model.h"
#include "media/io/facts/media_error.h"
#include "media/sound/isolation/voice_isolation_unit.h"

namespace corvelin::av::audio::platform {

inline constexpr const char* kNoIsolationUnit = "This system has no sound isolation unit";
// The leading silence of every channel: four hops of the denoiser.
inline constexpr std::size_t kIsolationLatency = 1920;

// Loads the denoiser for that many channels.
using IsolationModelLoader = std::function<Result<deep_filter::DeepFilterNet, MediaError>(std::size_t channels)>;

// The unit over the program's DeepFilterNet model. No channels fail with "Unsupported channel count 0"; another
// rate than 48000 Hz, or a model that does not load, is NotApplicable with kNoIsolationUnit: the feature is not
// available here. `maximum_frames` only sizes the buffers (larger renders work too); this unit has no alternate
// mode, so `alternate` changes nothing. On failure the source is dropped.
Result<std::unique_ptr<VoiceIsolationUnit>, MediaError> open_voice_isolation(std::size_t channels,
                                                                             std::size_t maximum_frames, bool alternate,
                                                                             IsolationSource source,
                                                                             double sample_rate);
// The same over the model `load` gives.
Result<std::unique_ptr<VoiceIsolationUnit>, MediaError> open_voice_isolation_with(
    const IsolationModelLoader& load, std::size_t channels, std::size_t maximum_frames, bool alternate,
    IsolationSource source, double sample_rate);

}  // namespace corvelin::av::audio::platform
