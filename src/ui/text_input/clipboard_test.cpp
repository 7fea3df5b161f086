/*
 * Checks that both clipboards return valid text unchanged and ill-formed text repaired.
 */
#include "ui/text_input/clipboard.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QString>

namespace corvelin::ui {
namespace {

TEST(Clipboard, TextRoundTripsAndALoneSurrogateBecomesAReplacement) {
  MemoryClipboard memory;
  memory.set_text("caf\xC3\xA9 \xF0\x9F\x91\x8D\n");
  EXPECT_EQ(memory.text(), "caf\xC3\xA9 \xF0\x9F\x91\x8D\n");
  memory.set_text("a\xFF");
  EXPECT_EQ(memory.text(), "a\xEF\xBF\xBD");

  const std::unique_ptr<Clipboard> system = make_system_clipboard();
  system->set_text("x\xC3\xA9");
  EXPECT_EQ(system->text(), "x\xC3\xA9");
  QString lone;
  lone.append(QChar(u'a')).append(QChar(char16_t(0xD800)));
  // Set through Qt directly, because `set_text` takes UTF-8 and would repair the text on the way
  // in; this way the reading side has to replace the surrogate.
  QGuiApplication::clipboard()->setText(lone);
  EXPECT_EQ(system->text(), "a\xEF\xBF\xBD");
}

}  // namespace
}  // namespace corvelin::ui
