#include "app/library/package_name.h"

#include "core/json/utf8.h"

namespace corvelin::app::library {

std::string package_name(std::string_view path) {
  // The last component, "." components and trailing separators passed over.
  std::string_view rest = path;
  std::string_view name;
  while (!rest.empty()) {
    const std::size_t slash = rest.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? rest : rest.substr(slash + 1);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(0, slash);
    if (last.empty() || last == ".") continue;
    name = last;
    break;
  }
  if (name.empty() || name == "..") return utf8::lossy(path);
  // The stem: up to the last ".", unless that leaves nothing (".hidden" keeps its name).
  const std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  return utf8::lossy(name);
}

}  // namespace corvelin::app::library
