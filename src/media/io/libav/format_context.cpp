/*
 * Wraps libav's allocations in owners that free them with the matching libav call, and turns its
 * error codes into text. open_input() silences the log, opens the file and reads its streams,
 * giving either a context its caller owns or a sentence.
 */
#include "media/io/libav/format_context.h"

#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
}

namespace corvelin::av::libav {

std::string error_text(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  // libav reports failure for a code it has no text for, so the number goes into a sentence made
  // here.
  if (av_strerror(code, text, sizeof text) < 0) return "Error number " + std::to_string(code) + " occurred";
  return text;
}

void quiet_logging() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

// Each closer passes the address of its own parameter, as libav frees the object and nulls the
// pointer it is given.
void FormatCloser::operator()(AVFormatContext* context) const { avformat_close_input(&context); }
void CodecCloser::operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
void PacketCloser::operator()(AVPacket* packet) const { av_packet_free(&packet); }
void FrameCloser::operator()(AVFrame* frame) const { av_frame_free(&frame); }

Result<FormatContext, std::string> open_input(const std::filesystem::path& path) {
  quiet_logging();
  AVFormatContext* raw = nullptr;
  // A failed open leaves no context behind, so ownership is taken only after it succeeds.
  if (const int status = avformat_open_input(&raw, path.c_str(), nullptr, nullptr); status < 0)
    return unexpected(error_text(status));
  FormatContext context(raw);
  // The context is owned by now, so returning an error here also closes the file.
  if (const int status = avformat_find_stream_info(context.get(), nullptr); status < 0)
    return unexpected(error_text(status));
  return context;
}

// Both makers give null when memory runs out.
Packet make_packet() { return Packet(av_packet_alloc()); }
Frame make_frame() { return Frame(av_frame_alloc()); }

}  // namespace corvelin::av::libav
