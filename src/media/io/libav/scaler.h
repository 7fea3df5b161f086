#pragma once
// A libswscale converter kept across pictures: made again only when the source's size, format, range or
// matrix changes, so a run of like pictures shares one. A converter made with more than one thread spreads each
// picture's rows over them where both pictures are reference-counted (others are converted on the calling
// thread alone), to the same bytes.

struct AVFrame;
struct SwsContext;

namespace corvelin::av::libav {

class Scaler {
 public:
  Scaler() = default;
  explicit Scaler(int threads) : threads_(threads) {}
  Scaler(const Scaler&) = delete;
  Scaler& operator=(const Scaler&) = delete;
  ~Scaler();

  enum class Outcome { done, no_converter, failed };

  // Converts `source` into `out`, whose width, height, format and planes are set; the output's range is
  // full or video range as asked (BGRA ignores it).
  Outcome convert(const AVFrame& source, AVFrame& out, bool full_range);

 private:
  struct Key {
    int source_width = 0;
    int source_height = 0;
    int source_format = -1;
    bool source_full = false;
    int colorspace = 0;
    int width = 0;
    int height = 0;
    int format = -1;
    bool full_range = false;
    friend bool operator==(const Key&, const Key&) = default;
  };

  SwsContext* context_ = nullptr;
  Key key_;
  int threads_ = 1;
};

}  // namespace corvelin::av::libav
