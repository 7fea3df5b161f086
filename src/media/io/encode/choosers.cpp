#include "media/io/encode/choosers.h"

#include <fmt/format.h>

#include "core/usable_cores.h"
#include "media/io/encode/avcodec_session.h"
#include "media/io/encode/ffmpeg_encode.h"
#include "media/io/encode/segmented_session.h"
#include "media/io/encode/vaapi_session.h"
#include "media/io/mux/portable_writer.h"

namespace corvelin::av {

std::atomic<bool>& portable_encoder_switch() {
  static std::atomic<bool> on{false};
  return on;
}

Result<std::unique_ptr<MovieWriter>, std::string> movie_writer(const std::filesystem::path& path,
                                                               MovieFileType file_type) {
  auto writer = mux::PortableWriter::create(path, file_type);
  if (!writer) return unexpected(std::move(writer.error()));
  return std::unique_ptr<MovieWriter>(std::move(*writer));
}

Result<std::unique_ptr<EncoderSession>, EncodeStatus> encoder_session(const EncoderSettings& settings,
                                                                      OutputCallback output) {
  if (portable_encoder_switch().load(std::memory_order_acquire)) {
    auto session = ffmpeg_encode::FfmpegSession::create(settings, std::move(output));
    if (!session) return unexpected(session.error());
    return std::unique_ptr<EncoderSession>(std::move(*session));
  }
  // Capture asks for the card's encoder, which leaves the processor to the rest of the take; without one, or
  // when it refuses the settings, the software encoder takes over.
  if (settings.codec == VideoCodec::h264 && settings.real_time && settings.prefer_hardware) {
    if (auto hardware = vaapi_session(settings, output)) return std::move(*hardware);
  }
  auto session = AvcodecSession::create(settings, std::move(output));
  if (!session) return unexpected(session.error());
  return std::unique_ptr<EncoderSession>(std::move(*session));
}

Result<std::unique_ptr<EncoderSession>, EncodeStatus> movie_encoder_session(const EncoderSettings& settings,
                                                                            OutputCallback output) {
  if (!portable_encoder_switch().load(std::memory_order_acquire)) {
    // The cores the process may use, as a machine of that many would: held to eight of fifteen, two sessions of
    // four threads exported picture in picture at the pace of the sessions the machine's fifteen cores gave (seven
    // threads each then; 252 against 255 fps), a camera full frame faster (522 against 496), with less CPU a frame
    // and peaks 150-200 MB lower (815 MB against 1,012 at most); held to four, one session.
    if (const std::optional<SegmentPlan> plan = segment_plan(settings, usable_cores())) {
      auto session = SegmentedSession::create(settings, std::move(output), *plan);
      if (!session) return unexpected(session.error());
      return std::unique_ptr<EncoderSession>(std::move(*session));
    }
  }
  return encoder_session(settings, std::move(output));
}

std::string encoder_unavailable_sentence(EncodeStatus status) {
  return fmt::format("This computer's encoder for it didn't start (the encoder said {}).", status);
}

EncoderAvailability encoder_availability(VideoCodec codec) {
  EncoderSettings settings;
  settings.expected_frame_rate = 30;
  settings.width = 1280;
  settings.height = 720;
  // Asked for as the hardware paths ask; the software encoders here answer it.
  settings.require_hardware = is_inter_frame(codec);
  settings.codec = codec;
  auto session =
      encoder_session(settings, std::make_shared<const std::function<void(EncoderOutput)>>([](EncoderOutput) {}));
  if (!session) return {encoder_unavailable_sentence(session.error())};
  (*session)->invalidate();
  return {};
}

}  // namespace corvelin::av
