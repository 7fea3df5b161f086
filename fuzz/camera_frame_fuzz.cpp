// Any bytes as a camera's picture, with any declared pixel format, size and row length, become an NV12 picture
// or none: never a read beyond the bytes, a write beyond the picture, or an exit from the JPEG decoder's error
// handler. The first seven bytes choose the format, the size and the row length; the rest is the picture.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "record/camera/camera_frame.h"
#include "record/camera/v4l2_device.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvelin::record::camera;
  if (size < 7) return 0;
  static constexpr std::uint32_t kFormats[] = {kNv12, kYu12, kYuyv, kMjpeg, kJpeg, fourcc_of('G', 'R', 'E', 'Y')};
  const std::uint32_t format = kFormats[data[0] % std::size(kFormats)];
  // Up to 512 x 512, so that a lying size can't take the fuzzer's memory.
  const std::uint32_t width = 1 + (data[1] | data[2] << 8) % 512;
  const std::uint32_t height = 1 + (data[3] | data[4] << 8) % 512;
  const std::uint32_t bytes_per_line = data[5] | data[6] << 8;
  // Planes exactly as long as the picture needs, so any write past them is caught.
  const std::size_t chroma_stride = 2 * ((std::size_t{width} + 1) / 2);
  std::vector<std::uint8_t> luma(std::size_t{width} * height);
  std::vector<std::uint8_t> chroma(chroma_stride * ((height + 1) / 2));
  const Nv12Target target{luma.data(), width, chroma.data(), chroma_stride, width, height};
  (void)to_nv12({format, width, height, bytes_per_line, std::span(data + 7, size - 7)}, target);
  return 0;
}
