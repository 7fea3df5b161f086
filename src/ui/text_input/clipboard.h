#pragma once
// The system clipboard as plain text, behind a seam so tests keep to one of their own. The text inputs'
// cut, copy and paste use it, and so do the application's copy commands.

#include <memory>
#include <string>
#include <string_view>

namespace corvelin::ui {

class Clipboard {
 public:
  virtual ~Clipboard() = default;

  // Valid UTF-8; a lone surrogate from the system becomes U+FFFD. Empty when the clipboard holds no text.
  virtual std::string text() const = 0;
  virtual void set_text(std::string_view text) = 0;
};

// The desktop's clipboard through Qt; it needs the application's QGuiApplication.
std::unique_ptr<Clipboard> make_system_clipboard();

class MemoryClipboard final : public Clipboard {
 public:
  std::string text() const override { return text_; }
  void set_text(std::string_view text) override;

 private:
  std::string text_;
};

}  // namespace corvelin::ui
