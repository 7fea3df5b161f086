#pragma once
// How the samples of an uncompressed movie sound track are stored, from its sample description.

#include "core/result.h"
#include "media/io/quicktime/sample_description.h"
#include "media/io/sound/audio_stream.h"
#include "media/io/sound/pcm_container.h"

namespace corvelin::av::audio::portable {

// The layout of a PCM description; `Undecodable` "{code} audio isn't decoded on this platform yet" for a code
// or sample size this reader does not decode.
Result<PcmLayout, AudioError> track_pcm_layout(const quicktime::SampleDescription& description,
                                               const quicktime::AudioFormat& format);

}  // namespace corvelin::av::audio::portable
