#pragma once
// Sound files for the reading benchmarks, made once by the installed ffmpeg under the temporary folder: a slow
// sweep beside a steady tone, so encoders and resamplers have real work. CORVELIN_AUDIO_BENCH_SECONDS shortens
// them (default one hour).

#include <filesystem>
#include <string>

namespace bench {

int sound_seconds();

// The file `name` (its extension picks the container) encoded with `codec` (ffmpeg arguments) at `rate`; empty
// when ffmpeg could not make it.
std::filesystem::path generated_sound(const std::string& name, const std::string& codec, int rate);

}  // namespace bench
