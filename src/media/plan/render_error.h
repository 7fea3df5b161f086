#pragma once
// The error of rendering and export, each value shown as the sentence users see.

#include <string>
#include <variant>

namespace corvelin::render {

struct RenderError {
  // "The timeline is empty."
  struct EmptyTimeline {
    friend bool operator==(const EmptyTimeline&, const EmptyTimeline&) = default;
  };
  // "Compositor: {message}"
  struct Compositor {
    std::string message;
    friend bool operator==(const Compositor&, const Compositor&) = default;
  };
  // The message alone.
  struct Other {
    std::string message;
    friend bool operator==(const Other&, const Other&) = default;
  };
  // "Export failed: {message}"
  struct ExportFailed {
    std::string message;
    friend bool operator==(const ExportFailed&, const ExportFailed&) = default;
  };
  // "Export cancelled."
  struct ExportCancelled {
    friend bool operator==(const ExportCancelled&, const ExportCancelled&) = default;
  };

  std::variant<EmptyTimeline, Compositor, Other, ExportFailed, ExportCancelled> value;

  static RenderError other(std::string message) { return {Other{std::move(message)}}; }

  // The user-facing sentence.
  std::string text() const;

  friend bool operator==(const RenderError&, const RenderError&) = default;
};

}  // namespace corvelin::render
