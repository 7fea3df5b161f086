#include "media/io/encode/avcodec_session.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/hwcontext.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <thread>

#include <fmt/format.h>

#include "core/thread_name.h"
#include "media/io/encode/ffmpeg_encode.h"
#include "media/io/encode/vaapi_session.h"
#include "media/io/frames/pixel_buffer.h"
#include "media/io/libav/scaler.h"

namespace corvelin::av {

namespace {

bool is_pro_res(VideoCodec codec) { return codec != VideoCodec::h264 && codec != VideoCodec::hevc; }
// x265 3.5 has no alpha layer: HEVC with alpha is ProRes 4444 with alpha, as from the ffmpeg session.
bool keeps_alpha(VideoCodec codec) { return codec == VideoCodec::hevc_with_alpha || codec == VideoCodec::pro_res4444; }

}  // namespace

EncoderTuning encoder_tuning(const EncoderSettings& settings, bool hardware) {
  EncoderTuning tuning;
  const bool x264 = settings.codec == VideoCodec::h264;
  if (hardware && x264) {
    tuning.encoder = "h264_vaapi";
    tuning.pixel_format = AV_PIX_FMT_NV12;
    if (settings.allow_frame_reordering == false) tuning.max_b_frames = 0;
    if (settings.auto_level_profile) tuning.profile = "high";
    if (settings.average_bit_rate.value_or(0) > 0) tuning.bit_rate = *settings.average_bit_rate;
  } else if (is_pro_res(settings.codec)) {
    tuning.encoder = "prores_ks";
    const bool alpha = keeps_alpha(settings.codec);
    tuning.profile = alpha ? "4" : settings.codec == VideoCodec::pro_res422_hq ? "3" : "2";
    tuning.pixel_format = alpha ? AV_PIX_FMT_YUVA444P10LE : AV_PIX_FMT_YUV422P10LE;
    // A frame-threaded encoder hands a picture back only when a later one goes in (up to a thread count of them
    // late), which deadlocks a caller that waits for pictures to come out before sending more.
    tuning.slice_threads_only = settings.real_time || settings.allow_frame_reordering == false;
  } else {
    tuning.encoder = x264 ? "libx264" : "libx265";
    // x265 takes no NV12.
    tuning.pixel_format = x264 ? AV_PIX_FMT_NV12 : AV_PIX_FMT_YUV420P;
    if (settings.real_time)
      tuning.preset = "ultrafast";
    else if (settings.prioritize_speed.value_or(false))
      tuning.preset = x264 ? "veryfast" : "superfast";
    else
      tuning.preset = "medium";
    // Without reordering each picture comes out before the next goes in, as callers that bound the pictures
    // inside the encoder rely on: no B-frames and no look-ahead.
    if (settings.real_time || settings.allow_frame_reordering == false) tuning.tune = "zerolatency";
    if (settings.allow_frame_reordering == false) tuning.max_b_frames = 0;
    if (settings.auto_level_profile) tuning.profile = x264 ? "high" : "main";
    if (settings.average_bit_rate.value_or(0) > 0)
      tuning.bit_rate = *settings.average_bit_rate;
    else if (settings.quality && std::isfinite(*settings.quality))
      tuning.crf = 40 - 30 * std::clamp(*settings.quality, 0.0, 1.0);
  }
  if (settings.max_key_frame_interval.value_or(0) > 0)
    tuning.gop_size = static_cast<int>(std::min<std::int64_t>(*settings.max_key_frame_interval, 1 << 30));
  return tuning;
}

// The encoder and its thread. Frames queue here; the thread converts, encodes and delivers.
struct AvcodecSession::Worker {
  struct Job {
    libav::Frame frame;  // none: drain the encoder
    Time presentation, duration;
    bool key = false;
  };

  EncoderSettings settings;
  EncoderTuning tuning;
  OutputCallback output;
  const AVCodec* codec = nullptr;
  libav::CodecContext context;
  bool drained = false;  // the encoder has been flushed; the next frame opens a new one
  libav::Scaler scaler;
  std::shared_ptr<encode::PixelPool> pictures;  // the bytes of converted pictures
  ffmpeg_encode::AnnexBSamples samples{false};
  std::shared_ptr<const PortableFormat> format;
  std::map<std::int64_t, Time> durations;  // by presentation timestamp, until the picture comes out
  bool bgra_input = false;
  int threads = 0;
  std::shared_ptr<const VaapiDevice> device;  // none for the software encoders
  AVBufferRef* surfaces = nullptr;            // the device's frames the pictures are uploaded into

  ~Worker() { av_buffer_unref(&surfaces); }

  // The device's NV12 surfaces at the session's size; false when the driver refuses them.
  bool make_surfaces() {
    surfaces = av_hwframe_ctx_alloc(device->context);
    if (surfaces == nullptr) return false;
    auto* frames = reinterpret_cast<AVHWFramesContext*>(surfaces->data);
    frames->format = AV_PIX_FMT_VAAPI;
    frames->sw_format = AV_PIX_FMT_NV12;
    frames->width = static_cast<int>(settings.width);
    frames->height = static_cast<int>(settings.height);
    frames->initial_pool_size = 16;
    return av_hwframe_ctx_init(surfaces) >= 0;
  }

  std::size_t most_waiting = kMostWaiting;  // unless in real time

  std::mutex mutex;
  std::condition_variable wake, done, room;
  std::deque<Job> jobs;
  std::uint64_t queued = 0, finished = 0;
  bool stopping = false;
  std::thread thread;

  int open() {
    context.reset(avcodec_alloc_context3(codec));
    if (!context) return AVERROR(ENOMEM);
    AVCodecContext* c = context.get();
    c->width = static_cast<int>(settings.width);
    c->height = static_cast<int>(settings.height);
    c->pix_fmt = static_cast<AVPixelFormat>(tuning.pixel_format);
    if (device) {
      c->pix_fmt = AV_PIX_FMT_VAAPI;
      c->hw_frames_ctx = av_buffer_ref(surfaces);
      if (c->hw_frames_ctx == nullptr) return AVERROR(ENOMEM);
    }
    c->time_base = AVRational{1, kCodecTimeBaseDenominator};
    const double rate = settings.expected_frame_rate.value_or(30);
    if (std::isfinite(rate) && rate > 0) c->framerate = av_d2q(rate, 100000);
    if (tuning.gop_size > 0) c->gop_size = tuning.gop_size;
    if (tuning.max_b_frames) c->max_b_frames = *tuning.max_b_frames;
    c->bit_rate = tuning.bit_rate;
    c->thread_count = std::max(threads, 0);  // 0: as many as the machine has
    // Slices, not frames, where pictures must come out in step (x264 and x265 do that under zero-latency tuning).
    if (tuning.slice_threads_only) c->thread_type = FF_THREAD_SLICE;
    c->color_range = AVCOL_RANGE_MPEG;
    if (const auto colour = ColourCodes::from_names(settings.colour, false)) {
      c->color_primaries = static_cast<AVColorPrimaries>(colour->primaries);
      c->color_trc = static_cast<AVColorTransferCharacteristic>(colour->transfer);
      c->colorspace = static_cast<AVColorSpace>(colour->matrix);
    }
    AVDictionary* options = nullptr;
    if (tuning.preset) av_dict_set(&options, "preset", tuning.preset->c_str(), 0);
    if (tuning.tune) av_dict_set(&options, "tune", tuning.tune->c_str(), 0);
    if (tuning.profile) av_dict_set(&options, "profile", tuning.profile->c_str(), 0);
    if (tuning.crf) av_dict_set(&options, "crf", fmt::format("{:.2f}", *tuning.crf).c_str(), 0);
    if (tuning.encoder == "libx265") av_dict_set(&options, "x265-params", "log-level=error", 0);
    if (tuning.encoder == "prores_ks") av_dict_set(&options, "vendor", "apl0", 0);
    // One picture in flight, so that each comes out before the next goes in, as in software.
    if (device && settings.real_time) av_dict_set(&options, "async_depth", "1", 0);
    const int status = avcodec_open2(c, codec, &options);
    av_dict_free(&options);
    drained = false;
    return status;
  }

  // The picture as the encoder takes it: converted, then on a VAAPI device uploaded into one of its surfaces.
  libav::Frame converted(libav::Frame frame) {
    libav::Frame picture = in_encoder_format(std::move(frame));
    if (!picture || !device) return picture;
    libav::Frame surface = libav::make_frame();
    if (!surface || av_hwframe_get_buffer(surfaces, surface.get(), 0) < 0) return nullptr;
    if (av_hwframe_transfer_data(surface.get(), picture.get(), 0) < 0) return nullptr;
    return surface;
  }

  // The picture in the encoder's format, size and video range; the frame itself when it already is. Colour is
  // converted with the BT.709 matrix, whatever the picture is tagged with.
  libav::Frame in_encoder_format(libav::Frame frame) {
    const auto source = static_cast<AVPixelFormat>(frame->format);
    if (source == tuning.pixel_format && frame->width == static_cast<int>(settings.width) &&
        frame->height == static_cast<int>(settings.height) && frame->color_range != AVCOL_RANGE_JPEG)
      return frame;
    if (!pictures) pictures = encode::make_pool(settings.width, settings.height, tuning.pixel_format);
    libav::Frame out = pictures ? pictures->frame() : nullptr;
    if (!out) return nullptr;
    frame->colorspace = AVCOL_SPC_BT709;
    if (scaler.convert(*frame, *out, false) != libav::Scaler::Outcome::done) return nullptr;
    // Without alpha in the source, the alpha plane is opaque.
    const auto target = static_cast<AVPixelFormat>(tuning.pixel_format);
    if (av_pix_fmt_desc_get(target)->flags & AV_PIX_FMT_FLAG_ALPHA && source != AV_PIX_FMT_BGRA) {
      for (int row = 0; row < out->height; ++row) {
        auto* line = reinterpret_cast<std::uint16_t*>(out->data[3] + row * out->linesize[3]);
        std::fill(line, line + out->width, std::uint16_t{1023});
      }
    }
    return out;
  }

  void deliver(const AVPacket& packet) {
    const auto found = durations.find(packet.pts);
    Time duration{packet.duration};
    if (found != durations.end()) {
      duration = found->second;
      durations.erase(found);
    }
    const bool key = (packet.flags & AV_PKT_FLAG_KEY) != 0;
    std::vector<std::uint8_t> data;
    std::optional<std::vector<std::uint8_t>> record;
    if (is_pro_res(settings.codec)) {
      data.assign(packet.data, packet.data + packet.size);
    } else {
      auto sample = samples.convert(std::span(packet.data, static_cast<std::size_t>(packet.size)));
      data = std::move(sample.data);
      record = std::move(sample.record);
      if (data.empty()) return;
    }
    if (!format) {
      const ffmpeg_encode::StreamFacts facts{settings.codec, ColourCodes::from_names(settings.colour, false),
                                             settings.width, settings.height,
                                             bgra_input && keeps_alpha(settings.codec)};
      format = ffmpeg_encode::portable_format(facts, record);
    }
    const Time presentation = time_of_codec_timestamp(packet.pts);
    const Time decode = packet.dts == AV_NOPTS_VALUE ? presentation : time_of_codec_timestamp(packet.dts);
    (*output)(EncodedSample(SampleParts{std::move(data), presentation, decode, duration, key}, format));
  }

  // Sends a frame (none drains) and delivers every packet that is ready; false after reporting a failure.
  bool encode(AVFrame* frame) {
    int status = avcodec_send_frame(context.get(), frame);
    if (status < 0) {
      (*output)(EncoderFailed{kEncoderNotAvailableNow});
      return false;
    }
    auto packet = libav::make_packet();
    while ((status = avcodec_receive_packet(context.get(), packet.get())) >= 0) {
      deliver(*packet);
      av_packet_unref(packet.get());
    }
    if (status != AVERROR(EAGAIN) && status != AVERROR_EOF) {
      (*output)(EncoderFailed{kEncoderNotAvailableNow});
      return false;
    }
    return true;
  }

  void run(Job job) {
    if (!job.frame) {
      if (!drained && context) {
        encode(nullptr);
        // Frames the encoder swallowed without a picture are answered, so every frame gets its callback.
        for (std::size_t i = 0; i < durations.size(); ++i) (*output)(NoPicture{});
        durations.clear();
        drained = true;
      }
      return;
    }
    if (drained && open() < 0) {
      (*output)(EncoderFailed{kEncoderNotAvailableNow});
      return;
    }
    if (job.frame->format == AV_PIX_FMT_BGRA) bgra_input = true;
    auto picture = converted(std::move(job.frame));
    if (!picture) {
      (*output)(EncoderFailed{kBufferAllocationFailed});
      return;
    }
    picture->pts = codec_timestamp(job.presentation);
    picture->pict_type = job.key ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    picture->color_range = AVCOL_RANGE_MPEG;
    // ProRes writes the picture's own tags into every frame header, and decoders read them over the movie's.
    picture->color_primaries = context->color_primaries;
    picture->color_trc = context->color_trc;
    picture->colorspace = context->colorspace;
    durations[picture->pts] = job.duration;
    if (!encode(picture.get())) durations.erase(codec_timestamp(job.presentation));
  }

  void loop() {
    name_this_thread("corvelin-video-encoder");
    std::unique_lock lock(mutex);
    for (;;) {
      wake.wait(lock, [&] { return stopping || !jobs.empty(); });
      if (stopping) return;
      Job job = std::move(jobs.front());
      jobs.pop_front();
      room.notify_one();
      lock.unlock();
      run(std::move(job));
      lock.lock();
      ++finished;
      done.notify_all();
    }
  }

  // Every job queued so far has run.
  void wait_for(std::uint64_t count) {
    std::unique_lock lock(mutex);
    done.wait(lock, [&] { return stopping || finished >= count; });
  }

  void push(Job job) {
    std::unique_lock lock(mutex);
    if (!settings.real_time) room.wait(lock, [&] { return stopping || jobs.size() < most_waiting; });
    jobs.push_back(std::move(job));
    ++queued;
    wake.notify_one();
  }
};

Result<std::unique_ptr<AvcodecSession>, EncodeStatus> AvcodecSession::create(const EncoderSettings& settings,
                                                                             OutputCallback output, int threads,
                                                                             std::shared_ptr<const VaapiDevice> device,
                                                                             std::size_t waiting) {
  libav::quiet_logging();
  if (device && settings.codec != VideoCodec::h264) return unexpected(kNoEncoder);
  auto worker = std::make_unique<Worker>();
  worker->threads = threads;
  worker->most_waiting = std::max<std::size_t>(waiting, 1);
  worker->settings = settings;
  worker->tuning = encoder_tuning(settings, device != nullptr);
  worker->output = std::move(output);
  worker->samples = ffmpeg_encode::AnnexBSamples(settings.codec != VideoCodec::h264);
  worker->codec = avcodec_find_encoder_by_name(worker->tuning.encoder.c_str());
  if (!worker->codec) return unexpected(kNoEncoder);
  if (settings.width == 0 || settings.height == 0 || settings.width > 16384 || settings.height > 16384)
    return unexpected(kInvalidParameter);
  // x264 and x265 refuse odd 4:2:0 sizes anyway, and x264 leaks on that refusal.
  if (!is_pro_res(settings.codec) && (settings.width % 2 != 0 || settings.height % 2 != 0))
    return unexpected(kInvalidParameter);
  worker->device = std::move(device);
  if (worker->device && !worker->make_surfaces()) return unexpected(kInvalidParameter);
  if (const int status = worker->open(); status < 0)
    return unexpected(status == AVERROR(ENOMEM) ? kBufferAllocationFailed : kInvalidParameter);
  Worker& running = *worker;
  worker->thread = std::thread([&running] { running.loop(); });
  std::string name = worker->tuning.encoder;
  std::optional<bool> hardware = false;
  if (worker->device) hardware = worker->device->driver ? std::optional<bool>(true) : std::nullopt;
  return std::unique_ptr<AvcodecSession>(new AvcodecSession(std::move(worker), std::move(name), hardware));
}

AvcodecSession::AvcodecSession(std::unique_ptr<Worker> worker, std::string encoder, std::optional<bool> hardware)
    : worker_(std::move(worker)), encoder_(std::move(encoder)), hardware_(hardware) {}

AvcodecSession::~AvcodecSession() { invalidate(); }

std::optional<std::string> AvcodecSession::encoder_name() { return encoder_; }

std::shared_ptr<encode::PixelPool> AvcodecSession::pool_for_testing() {
  const std::lock_guard lock(pool_mutex_);
  return pool_;
}

Result<void, EncodeStatus> AvcodecSession::encode_frame(const DecodedFrame& frame, Time presentation, Time duration) {
  if (!planes_complete(frame)) return unexpected(kInvalidParameter);
  std::shared_ptr<encode::PixelPool> pool;
  {
    const std::lock_guard lock(pool_mutex_);
    if (!pool_ || pool_->width() != std::int64_t{frame.width} || pool_->height() != std::int64_t{frame.height} ||
        pool_->layout() != frame.layout)
      pool_ = encode::make_pool(frame.width, frame.height, frame.layout);
    if (!pool_) return unexpected(kBufferAllocationFailed);
    pool = pool_;
  }
  // The encoder holds the frame's bytes until it lets go of them; then they go back to the pool.
  libav::Frame picture = pool->frame();
  if (!picture) return unexpected(kBufferAllocationFailed);
  const auto copy = [&](const Plane& plane, int index, std::size_t rows, std::size_t row_bytes) {
    for (std::size_t row = 0; row < rows; ++row)
      std::memcpy(picture->data[index] + row * static_cast<std::size_t>(picture->linesize[index]),
                  plane.data.data() + row * plane.bytes_per_row, row_bytes);
  };
  if (frame.layout == PixelLayout::bgra) {
    copy(frame.planes[0], 0, frame.height, std::size_t{frame.width} * 4);
  } else {
    copy(frame.planes[0], 0, frame.height, frame.width);
    copy(frame.planes[1], 1, (frame.height + 1) / 2, 2 * ((std::size_t{frame.width} + 1) / 2));
  }
  return submit(std::move(picture), presentation, duration);
}

Result<void, EncodeStatus> AvcodecSession::encode_pixel_buffer(const platform::PixelBuffer& buffer, Time presentation,
                                                               Time duration) {
  libav::Frame handed = libav::make_frame();
  if (!handed || av_frame_ref(handed.get(), &buffer.frame()) < 0) return unexpected(kBufferAllocationFailed);
  return submit(std::move(handed), presentation, duration);
}

Result<void, EncodeStatus> AvcodecSession::submit(libav::Frame frame, Time presentation, Time duration) {
  const bool key = force_key_.exchange(false);
  {
    const std::lock_guard lock(worker_->mutex);
    if (worker_->stopping) {
      if (key) force_key_.store(true);
      return unexpected(kEncoderNotAvailableNow);
    }
  }
  worker_->push(Worker::Job{std::move(frame), presentation, duration, key});
  return {};
}

void AvcodecSession::complete_frames() {
  std::uint64_t target;
  {
    const std::lock_guard lock(worker_->mutex);
    if (worker_->stopping) return;
    worker_->jobs.push_back(Worker::Job{});
    target = ++worker_->queued;
    worker_->wake.notify_one();
  }
  worker_->wait_for(target);
}

void AvcodecSession::invalidate() {
  {
    const std::lock_guard lock(worker_->mutex);
    if (worker_->stopping) return;
    worker_->stopping = true;
    worker_->jobs.clear();
    worker_->wake.notify_all();
    worker_->done.notify_all();
    worker_->room.notify_all();
  }
  if (worker_->thread.joinable()) worker_->thread.join();
}

}  // namespace corvelin::av
