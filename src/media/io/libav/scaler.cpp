/*
 * Scales and converts one picture into another with libswscale. convert() keeps the last converter
 * together with the key it was made for, and makes a new one only when a size, format, range or
 * colour space changes. A run of like pictures thus pays for the setup once. As that state is
 * replaced in place, calls on one Scaler must not overlap.
 */
#include "media/io/libav/scaler.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace corvelin::av::libav {
namespace {

// The ranges are set before the converter is made: the converters that only rearrange planes ignore a range
// set afterwards.
SwsContext* make_context(int source_width, int source_height, int source_format, bool source_full, int colorspace,
                         int width, int height, int format, bool full_range, int threads) {
  SwsContext* context = sws_alloc_context();
  if (context == nullptr) return nullptr;
  // The sizes, formats and flags must all be in place before sws_init_context, which picks its
  // conversion routines from them.
  av_opt_set_int(context, "srcw", source_width, 0);
  av_opt_set_int(context, "srch", source_height, 0);
  av_opt_set_int(context, "src_format", source_format, 0);
  av_opt_set_int(context, "dstw", width, 0);
  av_opt_set_int(context, "dsth", height, 0);
  av_opt_set_int(context, "dst_format", format, 0);
  av_opt_set_int(context, "sws_flags", SWS_BICUBIC, 0);
  av_opt_set_int(context, "src_range", source_full ? 1 : 0, 0);
  av_opt_set_int(context, "dst_range", full_range ? 1 : 0, 0);
  if (threads > 1) av_opt_set_int(context, "threads", threads, 0);
  if (sws_init_context(context, nullptr, nullptr) < 0) {
    // Nobody else holds the context yet, so it is freed here.
    sws_freeContext(context);
    return nullptr;
  }
  // The same coefficients serve both sides, so colours aren't moved to another matrix and only the
  // range may change. Brightness stays at 0, and 1 << 16 is 1.0 in 16.16 fixed point for contrast
  // and saturation.
  const int* matrix = sws_getCoefficients(colorspace == AVCOL_SPC_UNSPECIFIED ? SWS_CS_DEFAULT : colorspace);
  sws_setColorspaceDetails(context, matrix, source_full ? 1 : 0, matrix, full_range ? 1 : 0, 0, 1 << 16, 1 << 16);
  return context;
}

}  // namespace

Scaler::~Scaler() { sws_freeContext(context_); }

Scaler::Outcome Scaler::convert(const AVFrame& source, AVFrame& out, bool full_range) {
  // Refused before the kept converter is touched, so it remains for the next picture.
  if (source.width <= 0 || source.height <= 0 || out.width <= 0 || out.height <= 0) return Outcome::no_converter;
  // Only AVCOL_RANGE_JPEG counts as full range; an unspecified source is read as video range.
  const Key key{source.width,      source.height, source.format, source.color_range == AVCOL_RANGE_JPEG,
                source.colorspace, out.width,     out.height,    out.format,
                full_range};
  // A null context is tried again even for an unchanged key, so one failed setup doesn't last.
  // Freeing null does nothing.
  if (context_ == nullptr || key != key_) {
    sws_freeContext(context_);
    context_ = make_context(key.source_width, key.source_height, key.source_format, key.source_full, key.colorspace,
                            key.width, key.height, key.format, key.full_range, threads_);
    key_ = key;
  }
  if (context_ == nullptr) return Outcome::no_converter;
  // Only the frame call shares the rows among the converter's threads, and it takes references to both
  // pictures' buffers.
  if (threads_ > 1 && source.buf[0] != nullptr && out.buf[0] != nullptr) {
    return sws_scale_frame(context_, &out, &source) >= 0 ? Outcome::done : Outcome::failed;
  }
  // The whole source goes in as one slice from row 0. The call returns the rows it wrote, so
  // scaling 72 rows to 18 must give 18, and fewer count as a failure.
  const int rows = sws_scale(context_, source.data, source.linesize, 0, source.height, out.data, out.linesize);
  return rows == out.height ? Outcome::done : Outcome::failed;
}

}  // namespace corvelin::av::libav
