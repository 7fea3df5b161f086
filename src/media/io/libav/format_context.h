#pragma once
// Owners of FFmpeg's demuxing and decoding objects, and libav's error sentences. Every object made here is
// freed by its owner; libav's logging is silenced before the first one is made.

#include <filesystem>
#include <memory>
#include <string>

#include "core/result.h"

struct AVFormatContext;
struct AVCodecContext;
struct AVPacket;
struct AVFrame;

namespace corvelin::av::libav {

// libav's sentence for an error code ("Invalid data found when processing input").
std::string error_text(int code);

// Nothing libav logs reaches the terminal.
void quiet_logging();

struct FormatCloser {
  void operator()(AVFormatContext* context) const;
};
struct CodecCloser {
  void operator()(AVCodecContext* context) const;
};
struct PacketCloser {
  void operator()(AVPacket* packet) const;
};
struct FrameCloser {
  void operator()(AVFrame* frame) const;
};

using FormatContext = std::unique_ptr<AVFormatContext, FormatCloser>;
using CodecContext = std::unique_ptr<AVCodecContext, CodecCloser>;
using Packet = std::unique_ptr<AVPacket, PacketCloser>;
using Frame = std::unique_ptr<AVFrame, FrameCloser>;

// The file opened for demuxing with its streams found (avformat_open_input, then
// avformat_find_stream_info); the failure's sentence otherwise.
Result<FormatContext, std::string> open_input(const std::filesystem::path& path);

Packet make_packet();
Frame make_frame();

}  // namespace corvelin::av::libav
