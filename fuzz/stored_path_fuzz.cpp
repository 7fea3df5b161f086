// Fingerprint texts and stored paths come from project files: any bytes parse to a fingerprint or to
// none, resolve and store without failing, and a fingerprint with non-negative numbers writes back to a
// text that reads as the same fingerprint.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/files/fingerprint.h"
#include "core/files/project_folder.h"
#include "core/text/path_parts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using corvelin::fingerprint::Fingerprint;
  using corvelin::project_folder::ProjectFolder;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  if (const auto parsed = Fingerprint::parse(text)) {
    if (parsed->size >= 0 && parsed->modified >= 0 && Fingerprint::parse(parsed->text()) != parsed) std::abort();
  }

  static const ProjectFolder folders[] = {ProjectFolder::create("/p"), ProjectFolder::create("/x/a.scrivala/engine"),
                                          ProjectFolder::create("/")};
  for (const ProjectFolder& folder : folders) {
    const std::filesystem::path resolved = folder.url_for_path(text);
    (void)folder.url_for_user_path(text);
    (void)folder.path(resolved);
  }
  (void)corvelin::project_folder::standardized(corvelin::project_folder::path_of_text(text));
  (void)corvelin::project_folder::deleting_last_path_component(corvelin::project_folder::path_of_text(text));
  (void)corvelin::media_scanner::deleting_path_extension(text);
  (void)corvelin::media_scanner::deleting_last_path_component(text);
  return 0;
}
