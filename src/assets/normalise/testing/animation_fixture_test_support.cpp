/*
 * Builds small animated pictures in memory for tests and writes them to disk. GIFs go through
 * giflib and WebPs through libwebp's animation encoder, while APNGs are put together chunk by
 * chunk with zlib supplying the compression and checksums. WebP and APNG frames cover the whole
 * canvas; GIF frames have their own position and size. The builders return bytes, so a test can
 * decode them directly or save them first.
 */
#include "assets/normalise/testing/animation_fixture_test_support.h"

#include <cstring>
#include <fstream>

#include <gif_lib.h>
#include <webp/encode.h>
#include <webp/mux.h>
#include <zlib.h>

namespace corvelin::testing_assets {
namespace {

// giflib calls this for each piece of output, with the string given to EGifOpen as its user data.
// It must return the number of bytes taken, since giflib treats any other count as a failed write.
int append_to_string(GifFileType* gif, const GifByteType* bytes, int length) {
  static_cast<std::string*>(gif->UserData)
      ->append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
  return length;
}

// PNG numbers are big-endian, so the highest byte goes first: 1000 becomes 00 00 03 E8.
void put_u32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}
void put_u16(std::string& out, std::uint16_t v) {
  out.push_back(static_cast<char>(v >> 8));
  out.push_back(static_cast<char>(v & 0xFF));
}

// The length counts the body alone, but the checksum covers the type and the body, which is why
// the two are joined first. The type must be four characters long.
void chunk(std::string& png, const char* type, const std::string& body) {
  put_u32(png, static_cast<std::uint32_t>(body.size()));
  const std::string typed = std::string(type, 4) + body;
  png += typed;
  put_u32(png, static_cast<std::uint32_t>(
                   crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()))));
}

// PNG wants a filter byte in front of every row, so an 8 x 6 picture gives 6 x (1 + 32) = 198
// bytes before compression. The pixels must hold width x height x 4 bytes.
std::string deflated_rows(int width, int height, const std::vector<std::uint8_t>& rgba) {
  std::string raw;
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);  // no filter
    raw.append(reinterpret_cast<const char*>(rgba.data()) + static_cast<std::size_t>(y) * width * 4,
               static_cast<std::size_t>(width) * 4);
  }
  // Starts with the largest size the compressed data can need; compress then sets the real size,
  // and the string is cut down to it.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
           static_cast<uLong>(raw.size()));
  out.resize(size);
  return out;
}

}  // namespace

// Returns an empty string if giflib can't start. Each frame's index list must be empty or hold
// width x height entries of the four-colour palette.
std::string gif_bytes(int screen_width, int screen_height, const std::vector<GifFrame>& frames) {
  std::string out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, &append_to_string, &error);
  if (gif == nullptr) return out;
  const GifColorType colours[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  ColorMapObject* map = GifMakeMapObject(4, colours);
  // Has to come before the screen descriptor, because the version is part of the header written
  // with it, and graphics control extensions belong to GIF89a.
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, screen_width, screen_height, 2, 0, map);
  for (const GifFrame& frame : frames) {
    // The delay is in hundredths of a second, so 10 means 0.1 s, and a transparent index of -1
    // means none.
    GraphicsControlBlock gcb{frame.disposal, false, frame.delay, frame.transparent};
    GifByteType extension[4];
    const auto length = EGifGCBToExtension(&gcb, extension);
    // Goes before the image descriptor, because a graphics control block applies to the image that
    // follows it.
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension);
    EGifPutImageDesc(gif, frame.left, frame.top, frame.width, frame.height, false, nullptr);
    // giflib writes no data blocks for an image without pixels, not even the terminator.
    if (frame.width * frame.height == 0) out.push_back('\0');
    // Pixels default to entry 1, red. The row has at least one element, so its data pointer stays
    // usable for a frame of zero width.
    std::vector<GifPixelType> row(static_cast<std::size_t>(std::max(frame.width, 1)), 1);
    for (int y = 0; y < frame.height; ++y) {
      if (!frame.indices.empty())
        std::memcpy(row.data(), frame.indices.data() + static_cast<std::size_t>(y) * frame.width,
                    static_cast<std::size_t>(frame.width));
      EGifPutLine(gif, row.data(), frame.width);
    }
  }
  // Closing writes the trailer that ends the file. giflib made its own copy of the palette, so
  // ours still has to be freed.
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

// The colour reads as red, green, blue, alpha from the top byte down: 0xFF000080 gives FF 00 00 80
// for each pixel.
std::vector<std::uint8_t> solid_rgba(int width, int height, std::uint32_t rgba) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * height * 4);
  for (std::size_t i = 0; i < out.size(); i += 4)
    for (int k = 0; k < 4; ++k) out[i + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(rgba >> (24 - 8 * k));
  return out;
}

std::string webp_bytes(int width, int height, const std::vector<CanvasFrame>& frames) {
  WebPAnimEncoderOptions options;
  if (!WebPAnimEncoderOptionsInit(&options)) return {};
  options.allow_mixed = 0;
  options.kmin = 0, options.kmax = 0;  // every frame a key frame: simple to reason about
  WebPAnimEncoder* encoder = WebPAnimEncoderNew(width, height, &options);
  if (encoder == nullptr) return {};
  WebPConfig config;
  WebPConfigInit(&config);
  config.lossless = 1;
  // The encoder takes start times, not durations, so each delay is added after its frame. Two
  // delays of 100 ms put the frames at 0 and 100 and the end at 200.
  int timestamp = 0;
  for (const CanvasFrame& frame : frames) {
    WebPPicture picture;
    WebPPictureInit(&picture);
    picture.width = width, picture.height = height, picture.use_argb = 1;
    WebPPictureImportRGBA(&picture, frame.rgba.data(), width * 4);
    WebPAnimEncoderAdd(encoder, &picture, timestamp, &config);
    WebPPictureFree(&picture);
    timestamp += frame.delay_ms;
  }
  // A null frame marks the end and supplies the final timestamp. Without it the encoder would have
  // to estimate how long the last frame lasts.
  WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr);
  WebPData data;
  WebPDataInit(&data);
  std::string out;
  // Copied while the encoder's buffer is still alive, as the clear below frees it. A failed
  // assembly leaves the result empty.
  if (WebPAnimEncoderAssemble(encoder, &data)) out.assign(reinterpret_cast<const char*>(data.bytes), data.size);
  WebPDataClear(&data);
  WebPAnimEncoderDelete(encoder);
  return out;
}

std::string apng_bytes(int width, int height, const std::vector<CanvasFrame>& frames) {
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string header;
  put_u32(header, static_cast<std::uint32_t>(width));
  put_u32(header, static_cast<std::uint32_t>(height));
  header += std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA
  chunk(png, "IHDR", header);
  std::string actl;
  // The frame count, followed by a play count of 0, which means repeat forever.
  put_u32(actl, static_cast<std::uint32_t>(frames.size()));
  put_u32(actl, 0);
  chunk(png, "acTL", actl);
  // Frame control and frame data chunks share one running number. The first frame uses 0, the
  // second 1 for its control and 2 for its data, the third 3 and 4.
  std::uint32_t sequence = 0;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    std::string fctl;
    put_u32(fctl, sequence++);
    put_u32(fctl, static_cast<std::uint32_t>(width));
    put_u32(fctl, static_cast<std::uint32_t>(height));
    put_u32(fctl, 0);
    put_u32(fctl, 0);
    // The delay is a fraction, and 1000 as its denominator makes the numerator milliseconds. It
    // has 16 bits, so a delay must not exceed 65,535 ms.
    put_u16(fctl, static_cast<std::uint16_t>(frames[i].delay_ms));
    put_u16(fctl, 1000);
    fctl += std::string("\x00\x00", 2);  // no disposal, source blending
    chunk(png, "fcTL", fctl);
    const std::string data = deflated_rows(width, height, frames[i].rgba);
    // The first frame's pixels go into the ordinary image chunk, without a sequence number, so a
    // plain PNG reader shows that frame.
    if (i == 0) {
      chunk(png, "IDAT", data);
    } else {
      std::string fdat;
      put_u32(fdat, sequence++);
      chunk(png, "fdAT", fdat + data);
    }
  }
  chunk(png, "IEND", "");
  return png;
}

// Binary mode keeps line-ending translation from changing the bytes. The parent folder must
// already exist, and an existing file is replaced.
void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace corvelin::testing_assets
