#pragma once
// Path questions answered lexically, with rules that differ from std::filesystem's:
//   file_name_of   the last component when it names an entry: none for "", "/", "." and any path ending
//                  in ".."; a trailing "/" or "/." is not a component ("a/b/" and "a/b/." both give "b").
//   last_component the same rule on a path's text, as a view of it: how the package formats read a
//                  path's last name.
//   parent_or_dot  the path without its last component ("a" gives the empty path, the working folder);
//                  "." when there is nothing to take away (the empty path, the root).
//   stem_of        the file name less its last extension; a name whose only full stop leads it
//                  (".vantle") is all stem. None when there is no file name.
//   extension_of   what follows the last full stop of the file name, possibly empty ("a." gives "");
//                  none when there is no file name, no full stop, or only a leading one.
//   last_path_component  a display name's rule on plain text: trailing "/" ignored, then the text after
//                  the last "/" ("/" for a path of slashes only, "" for "").
//   file_stem      last_path_component without its last extension, unless the last "." is the first or
//                  the last character ("clip.take.mov" gives "clip.take"; ".hidden" and "name." stay).
// The media scanner's and the asset library's rules on plain text, in media_scanner:
//   path_extension           what follows the last "." of last_path_component, "" when that "." is
//                            missing, first or last ("a.tar.gz" gives "gz", ".mov" and "a." give "").
//   deleting_path_extension  trailing "/" dropped, then the extension and its "." ("a.mov/" gives "a").
//   deleting_last_path_component  trailing "/" dropped, then the text before the last "/": "" when there
//                            is none, "/" when it is the first byte, else no further trimming ("a//b" gives
//                            "a/").
// Nothing touches the disk.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace corvelin {

std::optional<std::filesystem::path> file_name_of(const std::filesystem::path& path);
std::optional<std::string_view> last_component(std::string_view path);
std::filesystem::path parent_or_dot(const std::filesystem::path& path);
std::optional<std::filesystem::path> stem_of(const std::filesystem::path& path);
std::optional<std::filesystem::path> extension_of(const std::filesystem::path& path);
std::string last_path_component(std::string_view path);
std::string file_stem(std::string_view path);

namespace media_scanner {
using corvelin::last_path_component;
std::string path_extension(std::string_view path);
std::string deleting_path_extension(std::string_view path);
std::string deleting_last_path_component(std::string_view path);
}  // namespace media_scanner

}  // namespace corvelin
