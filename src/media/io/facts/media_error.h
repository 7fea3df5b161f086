#pragma once
// The one error of media reading, decoding, probing and analysis. Its text is the sentence users see.

#include <string>
#include <string_view>
#include <variant>

#include <fmt/format.h>

namespace corvelin {

struct MediaError {
  // "Can't read {file}: {reason}"
  struct Unreadable {
    std::string file;  // the file's name or path
    std::string reason;
    friend bool operator==(const Unreadable&, const Unreadable&) = default;
  };
  // "{file} changed during analysis"
  struct FileChanged {
    std::string file;
    friend bool operator==(const FileChanged&, const FileChanged&) = default;
  };
  // The message itself.
  struct NotApplicable {
    std::string message;
    friend bool operator==(const NotApplicable&, const NotApplicable&) = default;
  };
  // The message itself.
  struct Failed {
    std::string message;
    friend bool operator==(const Failed&, const Failed&) = default;
  };

  std::variant<Unreadable, FileChanged, NotApplicable, Failed> value;

  static MediaError unreadable(std::string file, std::string reason) {
    return {Unreadable{std::move(file), std::move(reason)}};
  }
  static MediaError file_changed(std::string file) { return {FileChanged{std::move(file)}}; }
  static MediaError not_applicable(std::string message) { return {NotApplicable{std::move(message)}}; }
  static MediaError failed(std::string message) { return {Failed{std::move(message)}}; }

  // The user-facing sentence.
  std::string text() const;

  friend bool operator==(const MediaError&, const MediaError&) = default;
};

// The reasons the probe gives with Unreadable.
inline constexpr std::string_view kNotAMediaFile = "not a media file";
inline constexpr std::string_view kFileIsMissing = "the file is missing";
inline constexpr std::string_view kNothingPlayableYet = "no playable audio or video yet";
// Said when the still-image decoder refuses the file.
inline constexpr std::string_view kImageUnreadable = "no image decoder here can read it";

// The variant's name and its fields: Unreadable(file: "a.mov", reason: "not a media file").
std::string debug_text(const MediaError& error);

}  // namespace corvelin

template <>
struct fmt::formatter<corvelin::MediaError> : fmt::formatter<std::string_view> {
  auto format(const corvelin::MediaError& e, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(e.text(), ctx);
  }
};
