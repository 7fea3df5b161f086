#pragma once
// The head of an HTTP answer, gathered line by line as the transfer delivers it. A redirect or an interim
// answer starts a new head, so what remains at the end is the final answer's.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvelin::net {

using HeaderFields = std::vector<std::pair<std::string, std::string>>;

// The value of the first field whose name equals `name` ignoring ASCII case.
std::optional<std::string> header_value(const HeaderFields& fields, std::string_view name);

// Sets a field: a field of the same name (ignoring ASCII case) keeps its name and place and takes the value;
// otherwise the pair is appended.
void set_header_value(HeaderFields& fields, std::string value, std::string_view name);

class HeadReader {
 public:
  // One line as received, with or without its line ending.
  void feed(std::string_view line);
  // Every line of a text that holds a whole head (or several), as `feed` takes them: lines end at a line feed.
  void feed_lines(std::string_view text);
  // The fields of the latest head: names and values that are UTF-8 text, one field per name (repeated fields
  // joined by ", ", as a header dictionary holds them), in the order first seen.
  const HeaderFields& fields() const { return fields_; }

 private:
  HeaderFields fields_;
  bool last_kept_ = false;  // whether a folded continuation line has a field to extend
};

}  // namespace corvelin::net
