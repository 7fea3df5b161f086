/*
 * Decodes a still into rows of four floats a pixel, from 0 to 1, with the colours multiplied by
 * alpha. decode_still reads the file and decode_still_bytes chooses a decoder by signature; each
 * decoder checks the picture's size against the pixel limit before its codec decodes the pixels,
 * then converts the rows with the store functions. The pictures come out as stored and are turned
 * by the EXIF orientation at the end, except for HEIF. Codec handles have owners whose destructors
 * release them on the early returns, and each source of bytes must outlive the codec that reads
 * from it.
 */
#include "media/io/stills/still_decoder.h"

#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include <gif_lib.h>
#include <png.h>
#include <tiffio.h>
#include <webp/decode.h>

#include "core/files/read_whole_file.h"
#include "media/io/stills/heif_handles.h"
#include "media/io/stills/jpeg_errors.h"
#include "media/io/stills/still.h"

namespace corvelin::av::platform {
namespace {

using Bytes = std::span<const std::uint8_t>;
using stills::StillImage;

// Larger files are not read at all.
constexpr std::size_t kLargestFile = std::size_t{1} << 30;

// Whether a picture of the size is not empty and within the limit, checked before the product is taken.
bool fits(std::int64_t width, std::int64_t height, std::uint64_t largest) {
  if (width <= 0 || height <= 0) return false;
  const auto w = static_cast<std::uint64_t>(width), h = static_cast<std::uint64_t>(height);
  // Testing each side first keeps the product within 64 bits for limits below 2^32, and lets the
  // sides fit the 32-bit fields of the picture.
  return w <= largest && h <= largest && w * h <= largest;
}

// A zeroed picture of the size; none when it does not fit.
std::optional<StillImage> blank(std::int64_t width, std::int64_t height, std::uint64_t largest) {
  if (!fits(width, height, largest)) return std::nullopt;
  const auto w = static_cast<std::uint64_t>(width), h = static_cast<std::uint64_t>(height);
  StillImage image;
  image.width = static_cast<std::uint32_t>(w);
  image.height = static_cast<std::uint32_t>(h);
  // Zero in all four channels is transparent black, which decode_gif relies on for pixels it
  // doesn't write.
  image.pixels.assign(w * h * 4, 0.0f);
  return image;
}

// Holds the quotient for each byte value, so the pixel loops look up instead of dividing: 128
// gives about 0.502, and 255 exactly 1.
struct ByteFractions {
  float values[256];
  ByteFractions() {
    for (int i = 0; i < 256; ++i) values[i] = static_cast<float>(i) / 255.0f;
  }
};

// The static is built on the first call, and the language makes that happen once even when several
// threads decode together.
const float* byte_fractions() {
  static const ByteFractions fractions;
  return fractions.values;
}

// `step` is the distance between input pixels: 4 for rows with an unused fourth byte, which is
// skipped, and 3 for packed RGB.
void store_rgb8(float* out, const std::uint8_t* in, std::size_t count, std::size_t step) {
  const float* f = byte_fractions();
  for (std::size_t i = 0; i < count; ++i, in += step, out += 4) {
    out[0] = f[in[0]];
    out[1] = f[in[1]];
    out[2] = f[in[2]];
    out[3] = 1.0f;
  }
}

// A straight pixel is multiplied here: red 200 with alpha 128 becomes 0.784 * 0.502 = 0.394. A
// premultiplied one already holds about 100 for that red, and scaling it again would darken it.
void store_rgba8(float* out, const std::uint8_t* in, std::size_t count, bool premultiplied) {
  const float* f = byte_fractions();
  for (std::size_t i = 0; i < count; ++i, in += 4, out += 4) {
    const float alpha = f[in[3]];
    const float scale = premultiplied ? 1.0f : alpha;
    out[0] = f[in[0]] * scale;
    out[1] = f[in[1]] * scale;
    out[2] = f[in[2]] * scale;
    out[3] = alpha;
  }
}

// Expects straight alpha and samples in the machine's own byte order; png_begin arranges the
// latter.
void store_rgba16(float* out, const std::uint16_t* in, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i, in += 4, out += 4) {
    const float alpha = static_cast<float>(in[3]) / 65535.0f;
    for (int c = 0; c < 3; ++c) out[c] = static_cast<float>(in[c]) / 65535.0f * alpha;
    out[3] = alpha;
  }
}

// PNG. libpng reports errors by a long jump: the functions holding its jump point keep no C++ objects.

struct PngSource {
  Bytes bytes;
  std::size_t at = 0;
};

void png_read_from(png_structp png, png_bytep data, png_size_t length) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  // `at` never passes the end, so the subtraction can't wrap. libpng expects the full length or an
  // error, and png_error doesn't return: it jumps to the current jump point.
  if (length > source->bytes.size() - source->at) png_error(png, "truncated");
  std::memcpy(data, source->bytes.data() + source->at, length);
  source->at += length;
}

// libpng's error function must not return to it. The jump lands in whichever of png_begin and
// png_rows is running.
[[noreturn]] void png_fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void png_quiet(png_structp, png_const_charp) {}

struct PngHeader {
  png_uint_32 width = 0, height = 0;
  int depth = 0;
  bool alpha = false;
};

// Reads the header and asks for 8- or 16-bit RGBA rows in the stored values.
bool png_begin(png_structp png, png_infop info, PngHeader* header) {
  // A jump point is valid only while the function that set it runs, so png_rows sets its own
  // instead of relying on this one.
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  const int stored_depth = png_get_bit_depth(png, info);
  const int colour = png_get_color_type(png, info);
  // Read before the transformations below, since png_read_update_info changes the info to describe
  // the converted rows.
  header->alpha = (colour & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  // Turns palettes into RGB, widens grey of less than 8 bits and makes a tRNS chunk into an alpha
  // channel.
  png_set_expand(png);
  png_set_gray_to_rgb(png);
  // The filler is full opacity, so pictures without alpha also arrive with four channels.
  if (!header->alpha) png_set_add_alpha(png, 0xFFFF, PNG_FILLER_AFTER);
  // PNG stores 16-bit samples with the high byte first.
  if (stored_depth == 16 && std::endian::native == std::endian::little) png_set_swap(png);
  png_set_interlace_handling(png);
  // Must follow the requests above: from here on the getters report the rows as they will be
  // delivered.
  png_read_update_info(png, info);
  header->width = png_get_image_width(png, info);
  header->height = png_get_image_height(png, info);
  header->depth = png_get_bit_depth(png, info);
  // The row size and the store functions depend on this layout; anything else is refused.
  return png_get_channels(png, info) == 4 && (header->depth == 8 || header->depth == 16);
}

bool png_rows(png_structp png, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  // Takes all rows at once because an interlaced picture fills them over several passes.
  png_read_image(png, rows);
  return true;
}

struct PngReader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  // Also right after a half-finished setup: the info is passed only if it was made.
  ~PngReader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

std::optional<StillImage> decode_png(Bytes bytes, std::uint64_t largest) {
  PngReader reader;
  reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, png_fail, png_quiet);
  if (reader.png == nullptr) return std::nullopt;
  reader.info = png_create_info_struct(reader.png);
  if (reader.info == nullptr) return std::nullopt;
  PngSource source{bytes};
  png_set_read_fn(reader.png, &source, png_read_from);
  PngHeader header;
  if (!png_begin(reader.png, reader.info, &header)) return std::nullopt;
  // The header's size passes the limit before any row buffer is allocated.
  auto image = blank(header.width, header.height, largest);
  if (!image) return std::nullopt;
  // A row of 100 pixels at 16 bits takes 100 * 4 * 2 = 800 bytes.
  const std::size_t width = header.width, row_bytes = width * 4 * (header.depth / 8);
  std::vector<std::uint8_t> stored(row_bytes * header.height);
  std::vector<png_bytep> rows(header.height);
  for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = stored.data() + y * row_bytes;
  if (!png_rows(reader.png, rows.data())) return std::nullopt;
  for (std::size_t y = 0; y < rows.size(); ++y) {
    float* out = image->pixels.data() + y * width * 4;
    if (header.depth == 16) {
      // The cast keeps alignment: at this depth the rows start at multiples of 8 bytes within the
      // buffer.
      store_rgba16(out, reinterpret_cast<const std::uint16_t*>(rows[y]), width);
    } else {
      store_rgba8(out, rows[y], width, false);
    }
  }
  image->has_alpha = header.alpha;
  return image;
}

// JPEG.

struct JpegReader {
  jpeg_decompress_struct info{};
  JpegFailure failure{};
  // Set once the codec object exists, so the destructor doesn't destroy one whose creation failed.
  bool made = false;
  ~JpegReader() {
    if (made) jpeg_destroy_decompress(&info);
  }
};

bool jpeg_begin(JpegReader* reader, Bytes bytes) {
  if (setjmp(reader->failure.jump)) return false;
  jpeg_create_decompress(&reader->info);
  reader->made = true;
  // libjpeg keeps the pointer, so the bytes must stay until the last row is read.
  jpeg_mem_src(&reader->info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  return jpeg_read_header(&reader->info, TRUE) == JPEG_HEADER_OK;
}

bool jpeg_start(JpegReader* reader, bool cmyk) {
  if (setjmp(reader->failure.jump)) return false;
  // The output colours must be set between reading the header and starting. libjpeg converts YCCK
  // to CMYK but not CMYK to RGB, so store_cmyk does that last step.
  reader->info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBX;
  return jpeg_start_decompress(&reader->info) != 0;
}

// Adobe's CMYK JPEGs store the inks inverted; others store them as they are.
void store_cmyk(float* out, const std::uint8_t* in, std::size_t count, bool inverted) {
  // The colour is the light left by an ink times the light left by black. Inverted bytes already
  // state that light: 200 and 128 give 200 * 128 / 65025 = 0.394, as do the plain inks 55 and 127.
  constexpr float kScale = 1.0f / (255.0f * 255.0f);
  for (std::size_t i = 0; i < count; ++i, in += 4, out += 4) {
    const int k = inverted ? in[3] : 255 - in[3];
    for (int c = 0; c < 3; ++c) out[c] = static_cast<float>((inverted ? in[c] : 255 - in[c]) * k) * kScale;
    out[3] = 1.0f;
  }
}

bool jpeg_rows(JpegReader* reader, std::uint8_t* row, float* out, bool cmyk) {
  // `row` and `out` belong to the caller, so a jump back here passes over no destructor.
  if (setjmp(reader->failure.jump)) return false;
  jpeg_decompress_struct* info = &reader->info;
  const std::size_t width = info->output_width;
  const bool inverted = info->saw_Adobe_marker != 0;
  while (info->output_scanline < info->output_height) {
    // Taken before the read, which advances the counter.
    const std::size_t y = info->output_scanline;
    JSAMPROW rows[1] = {row};
    if (jpeg_read_scanlines(info, rows, 1) != 1) return false;
    if (cmyk) {
      store_cmyk(out + y * width * 4, row, width, inverted);
    } else {
      store_rgb8(out + y * width * 4, row, width, 4);
    }
  }
  return true;
}

std::optional<StillImage> decode_jpeg(Bytes bytes, std::uint64_t largest) {
  JpegReader reader;
  // Installed before the codec object is made, because making it can already report an error.
  reader.info.err = jpeg_failure_handling(reader.failure);
  if (!jpeg_begin(&reader, bytes)) return std::nullopt;
  // Refused before the decoder allocates anything of the picture's size.
  if (!fits(reader.info.image_width, reader.info.image_height, largest)) return std::nullopt;
  const bool cmyk = reader.info.jpeg_color_space == JCS_CMYK || reader.info.jpeg_color_space == JCS_YCCK;
  // Four components are what the row buffer below and the four-byte steps of jpeg_rows assume.
  if (!jpeg_start(&reader, cmyk) || reader.info.output_components != 4) return std::nullopt;
  // The output size is defined only once decompression has started.
  auto image = blank(reader.info.output_width, reader.info.output_height, largest);
  if (!image) return std::nullopt;
  std::vector<std::uint8_t> row(std::size_t{reader.info.output_width} * 4);
  if (!jpeg_rows(&reader, row.data(), image->pixels.data(), cmyk)) return std::nullopt;
  return image;
}

// WebP (a still; an animation's frames need the demuxer, which is not used).
std::optional<StillImage> decode_webp(Bytes bytes, std::uint64_t largest) {
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK || features.has_animation)
    return std::nullopt;
  auto image = blank(features.width, features.height, largest);
  if (!image) return std::nullopt;
  // Widened first, so the product isn't taken in 32 bits.
  const std::size_t count = std::size_t{image->width} * image->height;
  std::vector<std::uint8_t> rgba(count * 4);
  // The last argument is the length of a row in bytes. This call gives straight alpha, hence
  // `false` for premultiplied below.
  if (WebPDecodeRGBAInto(bytes.data(), bytes.size(), rgba.data(), rgba.size(), static_cast<int>(image->width * 4)) ==
      nullptr)
    return std::nullopt;
  store_rgba8(image->pixels.data(), rgba.data(), count, false);
  image->has_alpha = features.has_alpha != 0;
  return image;
}

// TIFF, read from memory. libtiff's messages are silenced once for the process.

struct TiffSource {
  Bytes bytes;
  std::uint64_t at = 0;
};

tmsize_t tiff_read(thandle_t handle, void* data, tmsize_t size) {
  auto* source = static_cast<TiffSource*>(handle);
  // A seek may have left `at` beyond the end; that reads as the end of the file, and a read across
  // the end gives the bytes there are.
  if (size < 0 || source->at >= source->bytes.size()) return 0;
  const std::size_t count =
      std::min<std::uint64_t>(static_cast<std::uint64_t>(size), source->bytes.size() - source->at);
  std::memcpy(data, source->bytes.data() + source->at, count);
  source->at += count;
  return static_cast<tmsize_t>(count);
}

// Writing is refused: the file is opened for reading.
tmsize_t tiff_write(thandle_t, void*, tmsize_t) { return -1; }

toff_t tiff_seek(thandle_t handle, toff_t offset, int whence) {
  auto* source = static_cast<TiffSource*>(handle);
  // The offset is unsigned, so a negative one arrives wrapped and the sum wraps back: from the end
  // of 100 bytes, -10 gives 90.
  const std::uint64_t base = whence == SEEK_CUR ? source->at : whence == SEEK_END ? source->bytes.size() : 0;
  source->at = base + offset;  // offsets before the start wrap round and read nothing
  return source->at;
}

// The bytes belong to the caller, so closing releases nothing.
int tiff_close(thandle_t) { return 0; }
toff_t tiff_size(thandle_t handle) { return static_cast<TiffSource*>(handle)->bytes.size(); }

// Lends the bytes themselves as the mapped file, so libtiff can read them in place. It takes a
// non-const pointer, hence the cast.
int tiff_map(thandle_t handle, void** base, toff_t* size) {
  auto* source = static_cast<TiffSource*>(handle);
  *base = const_cast<std::uint8_t*>(source->bytes.data());
  *size = source->bytes.size();
  return 1;
}

void tiff_unmap(thandle_t, void*, toff_t) {}

struct TiffCloser {
  void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

std::optional<StillImage> decode_tiff(Bytes bytes, std::uint64_t largest) {
  static std::once_flag quiet;
  // The handlers are global to libtiff, so threads decoding at once must not set them side by
  // side.
  std::call_once(quiet, [] {
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
  });
  TiffSource source{bytes};
  // Declared after `source`, so it is closed while the source still exists.
  const std::unique_ptr<TIFF, TiffCloser> tiff(TIFFClientOpen("still", "r", &source, tiff_read, tiff_write, tiff_seek,
                                                              tiff_close, tiff_size, tiff_map, tiff_unmap));
  if (!tiff) return std::nullopt;
  // libtiff writes its reason for a refusal here and expects 1024 bytes; the text is not used.
  char message[1024];
  if (!TIFFRGBAImageOK(tiff.get(), message)) return std::nullopt;
  TIFFRGBAImage reader;
  if (!TIFFRGBAImageBegin(&reader, tiff.get(), 0, message)) return std::nullopt;
  // Made only after a successful begin, and declared after `tiff`, so the reader ends before the
  // file closes.
  const std::unique_ptr<TIFFRGBAImage, void (*)(TIFFRGBAImage*)> end(&reader, TIFFRGBAImageEnd);
  auto image = blank(reader.width, reader.height, largest);
  if (!image) return std::nullopt;
  // Rows as stored: the orientation is applied afterwards, as for every format.
  reader.orientation = ORIENTATION_TOPLEFT;
  // With the stored and the requested orientation equal, libtiff has nothing to flip.
  reader.req_orientation = ORIENTATION_TOPLEFT;
  std::vector<std::uint32_t> raster(std::size_t{image->width} * image->height);
  if (!TIFFRGBAImageGet(&reader, raster.data(), image->width, image->height)) return std::nullopt;
  // libtiff gives colours premultiplied by alpha whichever way the file stores them.
  for (std::size_t i = 0; i < raster.size(); ++i) {
    const std::uint32_t p = raster[i];
    // The macros shift the channels out of the packed word, so their order doesn't depend on the
    // machine's byte order.
    const std::uint8_t pixel[4] = {static_cast<std::uint8_t>(TIFFGetR(p)), static_cast<std::uint8_t>(TIFFGetG(p)),
                                   static_cast<std::uint8_t>(TIFFGetB(p)), static_cast<std::uint8_t>(TIFFGetA(p))};
    store_rgba8(image->pixels.data() + i * 4, pixel, 1, true);
  }
  image->has_alpha = reader.alpha != 0;
  return image;
}

// GIF: the first frame on the logical screen; what it leaves uncovered is transparent.

struct GifSource {
  Bytes bytes;
  std::size_t at = 0;
};

int gif_read(GifFileType* gif, GifByteType* data, int length) {
  auto* source = static_cast<GifSource*>(gif->UserData);
  if (length <= 0) return 0;
  // `at` stays within the bytes, so the difference can't wrap. At the end the count is 0, which
  // giflib takes as a failed read.
  const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(length), source->bytes.size() - source->at);
  std::memcpy(data, source->bytes.data() + source->at, count);
  source->at += count;
  return static_cast<int>(count);
}

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};

// Walks the records up to the first image and returns from there. Reaching the terminator or an
// error first gives none.
std::optional<StillImage> decode_gif(Bytes bytes, std::uint64_t largest) {
  GifSource source{bytes};
  int error = 0;
  const std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&source, gif_read, &error));
  if (!gif) return std::nullopt;
  // The canvas is the logical screen, not the frame, which may be smaller or lie off its corner.
  auto image = blank(gif->SWidth, gif->SHeight, largest);
  if (!image) return std::nullopt;
  // Stays so when no control block comes before the frame; as it is negative, it matches no pixel
  // index.
  int transparent = NO_TRANSPARENT_COLOR;
  while (true) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR || type == TERMINATE_RECORD_TYPE) return std::nullopt;
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) return std::nullopt;
      GraphicsControlBlock control;
      // The first byte of a block is its length and the data follow, hence the two arguments.
      if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr &&
          DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
        transparent = control.TransparentColor;
      // The remaining sub-blocks must be read off before the next record type can be asked for.
      while (block != nullptr) {
        if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) return std::nullopt;
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif.get()) == GIF_ERROR) return std::nullopt;
    const GifImageDesc& frame = gif->Image;
    // A frame's own colour map takes precedence over the screen's.
    const ColorMapObject* colours = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    if (colours == nullptr || frame.Width <= 0 || frame.Height <= 0 || frame.Left < 0 || frame.Top < 0)
      return std::nullopt;
    std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width));
    // Interlaced frames store every eighth row from 0, every eighth from 4, every fourth from 2, then the odd rows.
    constexpr int kPassStart[] = {0, 4, 2, 1}, kPassStep[] = {8, 8, 4, 2};
    const int passes = frame.Interlace ? 4 : 1;
    // For an interlaced frame of 10 rows the passes give 0 and 8, then 4, then 2 and 6, then 1, 3,
    // 5, 7 and 9, so each row comes once.
    for (int pass = 0; pass < passes; ++pass) {
      const int step = frame.Interlace ? kPassStep[pass] : 1;
      for (int row = frame.Interlace ? kPassStart[pass] : 0; row < frame.Height; row += step) {
        // Read even when the row falls below the screen: lines come from one stream, and skipping
        // one would shift those after it.
        if (DGifGetLine(gif.get(), line.data(), frame.Width) == GIF_ERROR) return std::nullopt;
        const std::int64_t y = std::int64_t{frame.Top} + row;
        if (y >= image->height) continue;
        for (int x = 0; x < frame.Width; ++x) {
          const std::int64_t column = std::int64_t{frame.Left} + x;
          const int index = line[static_cast<std::size_t>(x)];
          // Clips at the right edge, leaves transparent pixels as they are and keeps the lookup
          // within the colour map.
          if (column >= image->width || index == transparent || index >= colours->ColorCount) continue;
          const GifColorType colour = colours->Colors[index];
          const std::uint8_t rgb[3] = {colour.Red, colour.Green, colour.Blue};
          store_rgb8(image->pixels.data() + (static_cast<std::size_t>(y) * image->width + column) * 4, rgb, 1, 3);
        }
      }
    }
    // A frame of 8 by 10 on a screen of 10 by 10 leaves two columns unwritten, so the picture has
    // alpha even without a transparent index.
    const bool covers = frame.Left == 0 && frame.Top == 0 && frame.Width >= gif->SWidth && frame.Height >= gif->SHeight;
    image->has_alpha = transparent != NO_TRANSPARENT_COLOR || !covers;
    return image;
  }
}

// HEIF: libheif turns the picture by the file's own rotation and mirroring, so no EXIF orientation is applied.

std::optional<StillImage> decode_heif(Bytes bytes, std::uint64_t largest) {
  const HeifContext context(heif_context_alloc());
  // libheif works on the caller's bytes here, so they must outlive the context.
  if (!context || heif_context_read_from_memory_without_copy(context.get(), bytes.data(), bytes.size(), nullptr).code !=
                      heif_error_Ok)
    return std::nullopt;
  heif_image_handle* raw_handle = nullptr;
  if (heif_context_get_primary_image_handle(context.get(), &raw_handle).code != heif_error_Ok) return std::nullopt;
  const HeifHandle handle(raw_handle);
  // Refuses by the stated size before the costly decoding; the size actually decoded is checked
  // again by blank.
  if (!fits(heif_image_handle_get_width(handle.get()), heif_image_handle_get_height(handle.get()), largest))
    return std::nullopt;
  const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
  heif_image* raw_image = nullptr;
  if (heif_decode_image(handle.get(), &raw_image, heif_colorspace_RGB,
                        alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, nullptr)
          .code != heif_error_Ok)
    return std::nullopt;
  const HeifImage decoded(raw_image);
  int stride = 0;
  const std::uint8_t* plane = heif_image_get_plane_readonly(decoded.get(), heif_channel_interleaved, &stride);
  auto image = blank(heif_image_get_width(decoded.get(), heif_channel_interleaved),
                     heif_image_get_height(decoded.get(), heif_channel_interleaved), largest);
  // The stride counts bytes: a row of 100 pixels needs 400 with alpha and 300 without, and a
  // shorter one would make the loop read past it.
  if (plane == nullptr || !image || stride < static_cast<std::int64_t>(image->width) * (alpha ? 4 : 3))
    return std::nullopt;
  const bool premultiplied = heif_image_handle_is_premultiplied_alpha(handle.get()) != 0;
  for (std::size_t y = 0; y < image->height; ++y) {
    float* out = image->pixels.data() + y * image->width * 4;
    // Rows may be padded, so the input advances by the stride and not by the width.
    const std::uint8_t* in = plane + y * static_cast<std::size_t>(stride);
    if (alpha) {
      store_rgba8(out, in, image->width, premultiplied);
    } else {
      store_rgb8(out, in, image->width, 3);
    }
  }
  image->has_alpha = alpha;
  return image;
}

}  // namespace

// Runs one decoder and then turns its picture. An allocation that fails on the way gives none,
// like a picture that doesn't decode.
std::optional<StillImage> decode_still_bytes(Bytes bytes, std::uint64_t largest_pixels) {
  try {
    const std::optional<StillFormat> format = still_format(bytes);
    if (!format) return std::nullopt;
    std::optional<StillImage> image;
    switch (*format) {
      // Returns at once: going on to the orientation below would turn the picture a second time.
      case StillFormat::heif: return decode_heif(bytes, largest_pixels);
      case StillFormat::png: image = decode_png(bytes, largest_pixels); break;
      case StillFormat::jpeg: image = decode_jpeg(bytes, largest_pixels); break;
      case StillFormat::gif: image = decode_gif(bytes, largest_pixels); break;
      case StillFormat::webp: image = decode_webp(bytes, largest_pixels); break;
      case StillFormat::tiff: image = decode_tiff(bytes, largest_pixels); break;
    }
    if (!image) return std::nullopt;
    const auto facts = still_facts(bytes);
    // Without readable facts or a stored orientation, as for a GIF, 1 stands for upright.
    return std::move(*image).oriented(facts && facts->orientation ? *facts->orientation : 1);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

std::optional<StillImage> decode_still(const std::filesystem::path& path) {
  // Asks for one byte more than the limit, so a file of exactly the limit can be told from a
  // larger one.
  const auto bytes = read_file_up_to(path, kLargestFile + 1);
  if (!bytes || bytes->size() > kLargestFile) return std::nullopt;
  return decode_still_bytes(Bytes(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
}

}  // namespace corvelin::av::platform
