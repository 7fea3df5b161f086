/*
 * Turns encoded pictures into `Image` objects: both decoders set up a Qt reader and pass it to
 * `read`, which converts to premultiplied words and ends in `from_pixels`. That function is the
 * only way to make an `Image`, so its size rules hold for decoded and handmade pictures alike.
 */
#include "ui/image/image.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include <atomic>
#include <cstring>

#include <fmt/format.h>

namespace corvelin::ui {
namespace {

// Atomic, so pictures made on several threads at once still get different ids; counting starts at
// 1.
std::atomic<std::uint64_t> next_id{1};

Result<SharedImage, std::string> read(QImageReader& reader) {
  // Taken from the header, before any pixels are decoded. A format that does not tell its size
  // gives an invalid one (-1 by -1), which passes here; the check after decoding catches those.
  const QSize size = reader.size();
  if (size.width() > Image::kMaxSide || size.height() > Image::kMaxSide) {
    return unexpected(std::string("failed to allocate"));
  }
  QImage image;
  if (!reader.read(&image) || image.isNull()) {
    return unexpected(fmt::format("The picture could not be read: {}.", reader.errorString().toStdString()));
  }
  image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (image.width() > Image::kMaxSide || image.height() > Image::kMaxSide) {
    return unexpected(std::string("failed to allocate"));
  }
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.height()));
  for (int y = 0; y < image.height(); ++y) {
    // Copied row by row because QImage has its own line stride, while `Image` packs its rows with
    // no gap.
    std::memcpy(pixels.data() + static_cast<std::ptrdiff_t>(y) * image.width(), image.constScanLine(y),
                static_cast<std::size_t>(image.width()) * 4);
  }
  return Image::from_pixels(image.width(), image.height(), std::move(pixels));
}

}  // namespace

Image::Image(int width, int height, std::vector<std::uint32_t> pixels)
    : width_(width), height_(height), pixels_(std::move(pixels)), id_(next_id.fetch_add(1)) {}

Result<std::shared_ptr<const Image>, std::string> Image::from_pixels(int width, int height,
                                                                     std::vector<std::uint32_t> pixels) {
  // Comes before the casts below, where a negative side would turn into a huge unsigned number.
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
    return unexpected(fmt::format("A picture of {} by {} pixels cannot be drawn.", width, height));
  }
  if (pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    return unexpected(fmt::format("A picture of {} by {} pixels needs {} pixels, not {}.", width, height,
                                  static_cast<std::size_t>(width) * static_cast<std::size_t>(height), pixels.size()));
  }
  // The constructor is private, so `make_shared` could not reach it.
  return std::shared_ptr<const Image>(new Image(width, height, std::move(pixels)));
}

Result<SharedImage, std::string> decode_image(std::span<const unsigned char> bytes) {
  // Wraps the caller's bytes without copying them, which works because decoding is over before
  // this returns.
  QByteArray data =
      QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  if (!buffer.open(QIODevice::ReadOnly)) return unexpected(std::string("The picture could not be read."));
  QImageReader reader(&buffer);
  return read(reader);
}

Result<SharedImage, std::string> decode_image_file(const std::string& path) {
  // File names are bytes; Qt turns them back into the same bytes when it opens the file.
  QImageReader reader(QFile::decodeName(QByteArray::fromStdString(path)));
  return read(reader);
}

}  // namespace corvelin::ui
