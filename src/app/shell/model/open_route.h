#pragma once
// Links handed to the application: links of its own scheme "nimbrello" (the browser's return from the
// account sign-in), files the desktop asks it to open (file links), and, from driver scripts, plain
// absolute paths. They are queued in batches as they arrive, on whatever thread delivers them, and the
// editor's window task takes them and plans each batch: the one project package to open, the sign-in
// codes that came back, and the messages to show. Nothing here opens a file.
//
// Links reach logs only through `redacted`, which hides the value of every query parameter named key.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace corvelin::app::open_route {

// What one link asks for.
struct File {
  std::string path;
  friend bool operator==(const File&, const File&) = default;
};
struct SignIn {
  std::optional<std::string> code;
  friend bool operator==(const SignIn&, const SignIn&) = default;
};
// A link of the own scheme that asks for nothing this application knows.
struct Unrecognised {
  friend bool operator==(const Unrecognised&, const Unrecognised&) = default;
};
// Anything else: another scheme, a relative path, a malformed file link. It leads to nothing.
struct Ignored {
  friend bool operator==(const Ignored&, const Ignored&) = default;
};
using Route = std::variant<File, SignIn, Unrecognised, Ignored>;

// What one batch asks for.
struct Plan {
  std::vector<std::string> messages;
  std::vector<std::optional<std::string>> sign_in_codes;
  std::optional<std::string> package;
  friend bool operator==(const Plan&, const Plan&) = default;
};

using Batch = std::vector<std::string>;

// Appends the batch to the process's queue; an empty one is dropped.
void push(Batch batch);
// Every queued batch in arrival order; the queue is left empty.
std::vector<Batch> take();

Plan plan(std::span<const std::string> batch);
Route route(std::string_view link);
// "%" and two hexadecimal digits become the byte they spell; any other byte, "+" and a lone "%"
// included, is kept. When the bytes decoded are not UTF-8, the text comes back unchanged.
std::string percent_decode(std::string_view text);
// The link with the value of every query parameter named key (in any letter case) as "<hidden>".
std::string redacted(std::string_view link);

}  // namespace corvelin::app::open_route
