#pragma once
// The lines of a server-sent event stream as the engine writes them: "event:" names the next message,
// each "data:" line is a message of its own, comments and other fields are passed over.

#include <optional>
#include <string>
#include <string_view>

namespace corvelin::http {

struct SSEMessage {
  std::string event;
  std::string data;

  friend bool operator==(const SSEMessage&, const SSEMessage&) = default;
};

class SSEParser {
 public:
  // One line without its line ending.
  std::optional<SSEMessage> feed(std::string_view line);

 private:
  std::string event_ = "message";
};

}  // namespace corvelin::http
