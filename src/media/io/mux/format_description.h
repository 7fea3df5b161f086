#pragma once
// A video format description as an encoder describes its output: the codec's four-character code, the coded
// size and a dictionary of extensions. Encoders fill it under the same keys the movie world uses elsewhere
// ("SampleDescriptionExtensionAtoms", "CVImageBufferColorPrimaries", ...), so the conversions that read it
// give a key that is missing or holds a value of the wrong kind the same meaning everywhere: absent.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace corvelin::av {

// A number of any kind; readers take its integer or floating value as they need.
struct FormatNumber {
  double value = 0;
  friend bool operator==(const FormatNumber&, const FormatNumber&) = default;
};

// A value inside a nested dictionary: number, text or bytes.
using FormatLeaf = std::variant<FormatNumber, std::string, std::vector<std::uint8_t>>;
using FormatLeafDictionary = std::map<std::string, FormatLeaf, std::less<>>;

// A value of the extensions: number, text, bytes or one level of dictionary (the atoms are the only nesting).
using FormatValue = std::variant<FormatNumber, std::string, std::vector<std::uint8_t>, FormatLeafDictionary>;

struct FormatDescription {
  std::uint32_t media_subtype = 0;  // 'avc1', 'hvc1', 'apcn', ...
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::map<std::string, FormatValue, std::less<>> extensions;

  friend bool operator==(const FormatDescription&, const FormatDescription&) = default;
};

// The extension keys.
namespace format_key {
inline constexpr std::string_view kAtoms = "SampleDescriptionExtensionAtoms";
inline constexpr std::string_view kColorPrimaries = "CVImageBufferColorPrimaries";
inline constexpr std::string_view kTransferFunction = "CVImageBufferTransferFunction";
inline constexpr std::string_view kYCbCrMatrix = "CVImageBufferYCbCrMatrix";
inline constexpr std::string_view kFullRangeVideo = "FullRangeVideo";
inline constexpr std::string_view kFieldCount = "CVFieldCount";
inline constexpr std::string_view kFieldDetail = "CVFieldDetail";
inline constexpr std::string_view kChromaLocationTopField = "CVImageBufferChromaLocationTopField";
inline constexpr std::string_view kChromaLocationBottomField = "CVImageBufferChromaLocationBottomField";
inline constexpr std::string_view kFormatName = "FormatName";
inline constexpr std::string_view kDepth = "Depth";
inline constexpr std::string_view kTemporalQuality = "TemporalQuality";
inline constexpr std::string_view kSpatialQuality = "SpatialQuality";
}  // namespace format_key

// The value under `key` when it is of kind T; null when missing or of another kind.
template <class T>
const T* extension_of(const FormatDescription& description, std::string_view key) {
  const auto found = description.extensions.find(key);
  return found == description.extensions.end() ? nullptr : std::get_if<T>(&found->second);
}

}  // namespace corvelin::av
