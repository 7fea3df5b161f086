#include "ui/image/png_bytes.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

namespace corvelin::ui {

std::optional<std::string> png_bytes(const Bitmap& bitmap) {
  if (bitmap.width <= 0 || bitmap.height <= 0) return std::nullopt;
  // The bitmap's words are Qt's premultiplied ARGB; PNG's straight alpha comes from the conversion.
  const QImage view(reinterpret_cast<const uchar*>(bitmap.pixels.data()), bitmap.width, bitmap.height,
                    static_cast<qsizetype>(bitmap.width) * 4, QImage::Format_ARGB32_Premultiplied);
  const QImage straight = view.convertToFormat(QImage::Format_RGBA8888);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::WriteOnly) || !straight.save(&buffer, "PNG")) return std::nullopt;
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace corvelin::ui
