/*
 * Works out a file's format by trying binary signatures on its first bytes, then the text marks of
 * SVG drawings and look-up tables. The two calls that take a path meet in sniff, which reads one
 * head, passes it through those tests, and reads the file again as JSON only when they find
 * nothing and the first byte is a brace or bracket. The extension settles ties inside the tests,
 * and becomes the answer itself only in the calls that allow a fallback. The first match wins, so
 * the order of the tests is part of the result.
 */
#include "assets/files/format_sniffer.h"

#include <fcntl.h>

#include <unistd.h>
#include <cerrno>
#include <string>

#include "assets/text/trimmed_by.h"
#include "core/files/file_descriptor.h"
#include "core/files/project_folder.h"
#include "core/files/read_whole_file.h"
#include "core/json/parse.h"
#include "core/json/utf8.h"
#include "core/text/path_parts.h"
#include "core/text/unicode_text.h"

namespace corvelin {
namespace {

// Lottie files are a few megabytes at most; anything larger is not read whole to find out.
constexpr std::size_t kLargestLottie = std::size_t{64} << 20;

// The length is checked first because substr throws when the offset lies past the end. A signature
// with a zero byte must be passed as a view with an explicit length, since a plain literal would
// be cut at that byte.
bool at(std::string_view head, std::size_t offset, std::string_view signature) {
  return head.size() >= offset + signature.size() && head.substr(offset, signature.size()) == signature;
}

// The signature the first byte selects.
std::optional<AssetFormat> by_first_byte(std::string_view h) {
  // Needs a head that isn't empty; by_signature calls it only with four bytes or more.
  switch (h[0]) {
    case 'F':
      if (at(h, 0, "FORM")) return AssetFormat::aiff;
      break;
    case 'G':
      if (at(h, 0, "GIF8")) return AssetFormat::gif;
      break;
    case 'O':
      if (at(h, 0, "OTTO")) return AssetFormat::otf;
      if (at(h, 0, "OggS")) return AssetFormat::ogg;
      break;
    case 'R':
      if (at(h, 0, "RF64")) return AssetFormat::wav;
      // RIFF is only a container, and the kind stands at offset 8, so 12 bytes are needed. A
      // shorter head or another kind matches nothing here, and the later tests or the extension
      // decide.
      if (at(h, 0, "RIFF") && h.size() >= 12) {
        if (at(h, 8, "WEBP")) return AssetFormat::webp;
        if (at(h, 8, "WAVE")) return AssetFormat::wav;
      }
      break;
    case 'c':
      if (at(h, 0, "caff")) return AssetFormat::caf;
      break;
    case 'f':
      if (at(h, 0, "fLaC")) return AssetFormat::flac;
      break;
    case 't':
      if (at(h, 0, "true")) return AssetFormat::ttf;
      if (at(h, 0, "ttcf")) return AssetFormat::ttc;
      break;
    case 'w':
      if (at(h, 0, "wOFF")) return AssetFormat::woff;
      if (at(h, 0, "wOF2")) return AssetFormat::woff2;
      break;
    default: break;
  }
  return std::nullopt;
}

// The binary signatures, in the order they are tried.
std::optional<AssetFormat> by_signature(std::string_view h, const std::string& ext) {
  if (h.size() >= 4) {
    if (auto format = by_first_byte(h)) return format;
    // Without the explicit length this signature would be an empty view, which matches every head.
    if (at(h, 0, std::string_view("\x00\x01\x00\x00", 4))) return AssetFormat::ttf;
    if (at(h, 0, "\x89PNG")) return AssetFormat::png;
    if (at(h, 0, "\xFF\xD8\xFF")) return AssetFormat::jpeg;
    // Matroska files start with the same bytes, so an .mkv comes out as webm, just as it does in
    // from_extension.
    if (at(h, 0, "\x1A\x45\xDF\xA3")) return AssetFormat::webm;
    if (at(h, 0, std::string_view("II*\0", 4)) || at(h, 0, std::string_view("MM\0*", 4))) return AssetFormat::tiff;
  } else if (h.size() == 3) {
    // JPEG's mark is three bytes long, so a head of exactly three can still show it.
    if (at(h, 0, "\xFF\xD8\xFF")) return AssetFormat::jpeg;
  }
  if (h.size() < 2) return std::nullopt;
  if (h.size() >= 3 && at(h, 0, "ID3")) return AssetFormat::mp3;
  // Plain char may be signed, and then the byte 0xFF would be -1 and never equal 0xFF.
  const auto first = static_cast<unsigned char>(h[0]), second = static_cast<unsigned char>(h[1]);
  // A second byte from 0xE0 up has its top three bits set, which completes the eleven-bit frame
  // sync: FF FB passes, FF D8 doesn't. Both kinds of stream share that sync, so the name has to
  // choose.
  if (first == 0xFF && second >= 0xE0) return ext == "aac" ? AssetFormat::m4a : AssetFormat::mp3;  // ADTS or MPEG
  if (h.size() < 8) return std::nullopt;
  // The first four bytes hold the box's length, which isn't checked; the type follows at offset 4.
  if (at(h, 4, "ftyp")) {
    if (h.size() >= 12) {
      const std::string_view brand = h.substr(8, 4);
      if (brand == "heic" || brand == "heix" || brand == "mif1" || brand == "msf1" || brand == "avif")
        return AssetFormat::heic;
      if (brand == "qt  ") return AssetFormat::mov;
      // Three letters are compared, so the fourth character of the brand doesn't matter.
      if (at(h, 8, "M4A") || at(h, 8, "M4B")) return AssetFormat::m4a;
    }
    // The brand is unknown here or cut off, so the name chooses: "isom" in a .mov is mov, and
    // without a telling name it is mp4.
    if (ext == "m4a") return AssetFormat::m4a;
    if (ext == "mov") return AssetFormat::mov;
    return AssetFormat::mp4;
  }
  // QuickTime files may start straight with one of these atoms and no "ftyp", so mov is the
  // default and only the name mp4 overrides it.
  for (const std::string_view atom : {"moov", "mdat", "wide", "free", "skip"})
    if (at(h, 4, atom)) return ext == "mp4" ? AssetFormat::mp4 : AssetFormat::mov;
  return std::nullopt;
}

// The head as UTF-8 text: itself when it is UTF-8, else each byte taken as the character of its number.
std::string head_text(std::string_view head) {
  if (utf8::is_valid(head)) return std::string(head);
  std::string text;
  // A byte from 0x80 up becomes two bytes in UTF-8, so twice the head is the most this can need.
  text.reserve(head.size() * 2);
  // The cast keeps high bytes in 0x80 to 0xFF; a negative char would turn into a huge character
  // number.
  for (const char c : head) utf8::append(text, static_cast<unsigned char>(c));
  return text;
}

// The byte order mark isn't white space, so it is named separately.
bool trimmed_away(char32_t c) { return c == 0xFEFF || is_white_space(c); }

// The text signatures: SVG drawings and look-up tables.
std::optional<AssetFormat> by_text(std::string_view head, const std::string& ext) {
  const std::string text = head_text(head);
  // This view points into text, which must stay alive as long as it is used.
  const std::string_view t = trimmed_by(text, trimmed_away);
  if (t.size() >= 4) {
    if (t.starts_with("<svg")) return AssetFormat::svg;
    // These openings also start other XML, such as a property list, so "<svg" must appear later in
    // the head as well.
    const bool prologue = t.starts_with("<?xml") || t.starts_with("<!--") || t.starts_with("<!DOCTYPE svg");
    if (prologue && t.find("<svg") != std::string_view::npos) return AssetFormat::svg;
  }
  // The name cube is enough by itself, even for an empty head. Otherwise the keyword must open the
  // trimmed text or follow a line feed.
  if (ext == "cube" || t.starts_with("LUT_3D_SIZE") || t.find("\nLUT_3D_SIZE") != std::string_view::npos)
    return AssetFormat::cube;
  return std::nullopt;
}

// The first bytes of the file, at most the head's length; a failing read keeps what came before it.
std::string read_head(int fd) {
  std::string head(FormatSniffer::kHeadBytes, '\0');
  std::size_t filled = 0;
  while (filled < head.size()) {
    // One read may return less than was asked for, so reading goes on until the head is full, the
    // file ends or an error other than an interruption comes.
    const ssize_t got = ::read(fd, head.data() + filled, head.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    filled += static_cast<std::size_t>(got);
  }
  // Cuts off the unfilled zeros, because the signature tests take the size as the number of bytes
  // really read.
  head.resize(filled);
  return head;
}

}  // namespace

AssetFormat FormatSniffer::format_head(std::string_view head, std::string_view extension) {
  const AssetFormat format = format_shown_by_head(head, extension);
  return format == AssetFormat::unknown ? from_extension(extension) : format;
}

AssetFormat FormatSniffer::format_shown_by_head(std::string_view head, std::string_view extension) {
  // The tests below compare with lower-case names.
  const std::string ext = to_lower(extension);
  // Binary signatures go first, so a PNG named .cube is still png.
  if (auto format = by_signature(head, ext)) return *format;
  if (auto format = by_text(head, ext)) return *format;
  return AssetFormat::unknown;
}

bool FormatSniffer::is_raster(AssetFormat format) {
  // A new pixel format must be added here, as the default quietly answers false.
  switch (format) {
    case AssetFormat::gif:
    case AssetFormat::webp:
    case AssetFormat::png:
    case AssetFormat::jpeg:
    case AssetFormat::heic:
    case AssetFormat::tiff: return true;
    default: return false;
  }
}

AssetFormat FormatSniffer::from_extension(std::string_view extension) {
  // Keys must be lower case without a dot, because the extension is lowered before the search.
  static constexpr std::pair<std::string_view, AssetFormat> kTable[] = {
      {"wav", AssetFormat::wav},   {"wave", AssetFormat::wav},    {"aif", AssetFormat::aiff},
      {"aiff", AssetFormat::aiff}, {"aifc", AssetFormat::aiff},   {"mp3", AssetFormat::mp3},
      {"m4a", AssetFormat::m4a},   {"aac", AssetFormat::m4a},     {"caf", AssetFormat::caf},
      {"flac", AssetFormat::flac}, {"ogg", AssetFormat::ogg},     {"oga", AssetFormat::ogg},
      {"opus", AssetFormat::ogg},  {"mov", AssetFormat::mov},     {"qt", AssetFormat::mov},
      {"mp4", AssetFormat::mp4},   {"m4v", AssetFormat::mp4},     {"webm", AssetFormat::webm},
      {"mkv", AssetFormat::webm},  {"gif", AssetFormat::gif},     {"webp", AssetFormat::webp},
      {"png", AssetFormat::png},   {"jpg", AssetFormat::jpeg},    {"jpeg", AssetFormat::jpeg},
      {"heic", AssetFormat::heic}, {"heif", AssetFormat::heic},   {"avif", AssetFormat::heic},
      {"tif", AssetFormat::tiff},  {"tiff", AssetFormat::tiff},   {"svg", AssetFormat::svg},
      {"ttf", AssetFormat::ttf},   {"otf", AssetFormat::otf},     {"ttc", AssetFormat::ttc},
      {"woff", AssetFormat::woff}, {"woff2", AssetFormat::woff2}, {"cube", AssetFormat::cube},
  };
  const std::string ext = to_lower(extension);
  for (const auto& [name, format] : kTable)
    if (name == ext) return format;
  return AssetFormat::unknown;
}

AssetFormat FormatSniffer::format_of(const std::filesystem::path& path) { return sniff(path, true); }

AssetFormat FormatSniffer::format_shown(const std::filesystem::path& path) { return sniff(path, false); }

AssetFormat FormatSniffer::sniff(const std::filesystem::path& path, bool name_decides) {
  const std::string ext = media_scanner::path_extension(project_folder::path_string(path));
  // Non-blocking, so that a pipe or device put in a scanned folder gives an empty head instead of a hang.
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (file.get() < 0) return name_decides ? from_extension(ext) : AssetFormat::unknown;
  const std::string head = read_head(file.get());
  const AssetFormat format = format_shown_by_head(head, ext);
  // Only an otherwise unknown head that looks like JSON leads to the costly full read. The check
  // for an empty head guards head[0].
  if (format == AssetFormat::unknown && !head.empty() && (head[0] == '{' || head[0] == '[') && is_lottie(path))
    return AssetFormat::lottie;
  // The fallback comes after the Lottie check, so a Lottie animation named .png is still lottie.
  return format == AssetFormat::unknown && name_decides ? from_extension(ext) : format;
}

bool FormatSniffer::is_lottie(const std::filesystem::path& path) {
  // A file that can't be read within the limit counts as not Lottie rather than as an error.
  const auto bytes = read_file_within(path, kLargestLottie, LinkAtName::follow);
  if (!bytes) return false;
  const auto json = parse_bytes(*bytes);
  if (!json) return false;
  const Object* top = json->as_object();
  if (top == nullptr) return false;
  const Json* layers = top->find("layers");
  // Only the presence of "fr" and "op" matters, not their values, and an empty "layers" array is
  // enough.
  return layers != nullptr && layers->is_array() && top->find("fr") != nullptr && top->find("op") != nullptr;
}

}  // namespace corvelin
