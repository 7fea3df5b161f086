#include "assets/files/platform/fonts.h"

#include <fontconfig/fontconfig.h>
// After fontconfig.h, whose declarations it uses without including it.
#include <fontconfig/fcfreetype.h>

#include <algorithm>
#include <memory>

#include "media/text/fonts/font_lookup.h"

namespace corvelin::fonts::platform {
namespace {

struct PatternFree {
  void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};

// The pattern's first text under `key`, empty without one.
std::string text_of(const FcPattern* pattern, const char* key) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(pattern, key, 0, &value) != FcResultMatch || value == nullptr) return {};
  return reinterpret_cast<const char*>(value);
}

// fontconfig counts the faces of a file in face 0's answer; variable instances above them are not faces.
constexpr int kMostFaces = 1024;

}  // namespace

std::vector<FontFace> faces(const std::filesystem::path& path) {
  std::vector<FontFace> out;
  const auto* file = reinterpret_cast<const FcChar8*>(path.c_str());
  int count = 0;
  std::unique_ptr<FcPattern, PatternFree> first(FcFreeTypeQuery(file, 0, nullptr, &count));
  if (!first) return out;
  count = std::clamp(count, 1, kMostFaces);
  for (int i = 0; i < count; ++i) {
    int ignored = 0;
    std::unique_ptr<FcPattern, PatternFree> face(i == 0 ? first.release()
                                                        : FcFreeTypeQuery(file, i, nullptr, &ignored));
    if (!face) continue;
    out.push_back(
        {text_of(face.get(), FC_POSTSCRIPT_NAME), text_of(face.get(), FC_FAMILY), text_of(face.get(), FC_STYLE)});
  }
  return out;
}

std::map<std::filesystem::path, std::string> register_files(const std::vector<std::filesystem::path>& paths) {
  std::map<std::filesystem::path, std::string> failures;
  for (const auto& path : paths) {
    if (path.empty()) {
      failures[path] = "not a file URL";
      continue;
    }
    if (!text::platform::register_file(path)) failures[path] = "the file holds no font that can be registered";
  }
  return failures;
}

}  // namespace corvelin::fonts::platform
