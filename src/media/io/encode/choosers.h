#pragma once
// Where callers that don't mind which implementation get a movie writer or a compression session. Every movie is
// written by the own muxer; pictures are compressed in process unless the ffmpeg child is switched on.

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/result.h"
#include "media/io/encode/encoder_session.h"
#include "media/io/mux/movie_writer.h"

namespace corvelin::av {

// Off at start; read with acquire ordering at every `encoder_session`, so a switch set before a session is
// made takes effect for it. On, sessions are ffmpeg children.
std::atomic<bool>& portable_encoder_switch();

// Always the own muxer: there is no other movie writer here. Its message passes on unchanged.
Result<std::unique_ptr<MovieWriter>, std::string> movie_writer(const std::filesystem::path& path,
                                                               MovieFileType file_type);

// The ffmpeg child session with the switch on, else the in-process session: on the VAAPI device for H.264 in
// real time with hardware preferred, when there is one and it takes the settings. The status passes on
// unchanged.
Result<std::unique_ptr<EncoderSession>, EncodeStatus> encoder_session(const EncoderSettings& settings,
                                                                      OutputCallback output);

// A whole movie's session, encoded ahead of time as an export does: with the switch off, H.264 split among
// in-process sessions where `segment_plan` splits it on this machine; otherwise `encoder_session`.
Result<std::unique_ptr<EncoderSession>, EncodeStatus> movie_encoder_session(const EncoderSettings& settings,
                                                                            OutputCallback output);

// Whether this computer's encoder for a codec starts at all: none when it does, else a sentence for the user.
struct EncoderAvailability {
  std::optional<std::string> unavailable;

  bool available() const { return !unavailable; }
  friend bool operator==(const EncoderAvailability&, const EncoderAvailability&) = default;
};

// Starts and drops a 1280 by 720 session of the codec; may run on any thread.
EncoderAvailability encoder_availability(VideoCodec codec);
// The sentence of a status that kept the encoder from starting.
std::string encoder_unavailable_sentence(EncodeStatus status);

}  // namespace corvelin::av
