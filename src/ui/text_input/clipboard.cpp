/*
 * Implements the clipboard over Qt's and over a plain string, both storing text only once
 * `valid_utf8` has repaired it.
 */
#include "ui/text_input/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QString>

#include "ui/platform/qt_text.h"
#include "ui/text/utf8.h"

namespace corvelin::ui {
namespace {

class SystemClipboard final : public Clipboard {
 public:
  std::string text() const override {
    // Without a clipboard, reading gives empty text and setting does nothing.
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard == nullptr ? std::string() : from_qt(clipboard->text());
  }
  void set_text(std::string_view text) override {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(qt_text(valid_utf8(text)));
  }
};

}  // namespace

std::unique_ptr<Clipboard> make_system_clipboard() { return std::make_unique<SystemClipboard>(); }

void MemoryClipboard::set_text(std::string_view text) { text_ = valid_utf8(text); }

}  // namespace corvelin::ui
