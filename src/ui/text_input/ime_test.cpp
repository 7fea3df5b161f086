#include "ui/text_input/ime.h"

#include <gtest/gtest.h>

#include <QList>
#include <QString>

namespace corvelin::ui {
namespace {

using Attribute = QInputMethodEvent::Attribute;

QInputMethodEvent preedit_event(const QString& text, int cursor) {
  return QInputMethodEvent(text, {Attribute(QInputMethodEvent::Cursor, cursor, 1)});
}

bool commit(const QString& text, EditBuffer& buffer, Preedit& preedit, int replace_from = 0, int replace_length = 0) {
  QInputMethodEvent event;
  event.setCommitString(text, replace_from, replace_length);
  return apply_input_method_event(event, buffer, preedit);
}

TEST(InputMethod, PreeditStaysOutOfTheTextUntilItCommits) {
  EditBuffer buffer("ab");
  buffer.set_caret(1);
  Preedit preedit;
  // "にほ" with the input method's caret after the first character (one UTF-16 unit, three bytes).
  EXPECT_FALSE(
      apply_input_method_event(preedit_event(QString::fromUtf8("\xE3\x81\xAB\xE3\x81\xBB"), 1), buffer, preedit));
  EXPECT_EQ(preedit, (Preedit{.text = "\xE3\x81\xAB\xE3\x81\xBB", .caret = 3}));
  EXPECT_EQ(buffer.text(), "ab");

  EXPECT_TRUE(commit(QString::fromUtf8("\xE6\x97\xA5"), buffer, preedit));
  EXPECT_EQ(buffer.text(),
            "a\xE6\x97\xA5"
            "b");
  EXPECT_EQ(buffer.caret(), 4u);
  EXPECT_TRUE(preedit.empty());
  EXPECT_TRUE(buffer.undo());
  EXPECT_EQ(buffer.text(), "ab");
}

TEST(InputMethod, ACommitReplacesTheSelectionOrTheRangeItNames) {
  EditBuffer buffer("hello world");
  Preedit preedit;
  buffer.set_selection(0, 5);
  commit(QStringLiteral("HOWDY"), buffer, preedit);
  EXPECT_EQ(buffer.text(), "HOWDY world");

  // Two units before the caret, replaced by the commit; a range past the text ends at its end.
  buffer.set_text("teh");
  commit(QStringLiteral("he"), buffer, preedit, -2, 2);
  EXPECT_EQ(buffer.text(), "the");
  commit(QStringLiteral("!"), buffer, preedit, -1, 400);
  EXPECT_EQ(buffer.text(), "th!");
  commit(QStringLiteral("<"), buffer, preedit, -400, 1);
  EXPECT_EQ(buffer.text(), "<h!");
}

TEST(InputMethod, RefusedCommitsAndBadOffsetsLeaveTheTextSound) {
  EditBuffer buffer("12", true);
  buffer.set_validator([](std::string_view text) { return text.find_first_not_of("0123456789") == text.npos; });
  buffer.set_selection(0, 1);
  Preedit preedit;
  EXPECT_FALSE(commit(QStringLiteral("x"), buffer, preedit));
  EXPECT_EQ(buffer.text(), "12");
  EXPECT_EQ(buffer.selection(), (TextSelection{0, 1}));

  // A lone surrogate becomes U+FFFD; a line break in a single-line buffer a space; a cursor past the
  // preedit stands at its end; a selection past the text at the text's end.
  EditBuffer text({}, true);
  QString lone(QChar(u'a'));
  lone.append(QChar(char16_t(0xDC00)));
  commit(lone + QStringLiteral("\nb"), text, preedit);
  EXPECT_EQ(text.text(), "a\xEF\xBF\xBD b");
  apply_input_method_event(preedit_event(QStringLiteral("xy"), 99), text, preedit);
  EXPECT_EQ(preedit.caret, 2u);
  QInputMethodEvent select(QString(), {Attribute(QInputMethodEvent::Selection, 1, 500, {})});
  apply_input_method_event(select, text, preedit);
  EXPECT_EQ(text.selection(), (TextSelection{1, text.text().size()}));
}

TEST(InputMethod, QueriesSeeTheCaretsParagraphInUtf16) {
  EditBuffer buffer("first\n\xC3\xA9t\xC3\xA9 here");
  buffer.set_selection(8, 11);
  const QRectF rect(4, 5, 1, 12);
  EXPECT_EQ(input_method_query(Qt::ImSurroundingText, buffer, rect).toString(),
            QString::fromUtf8("\xC3\xA9t\xC3\xA9 here"));
  EXPECT_EQ(input_method_query(Qt::ImAnchorPosition, buffer, rect).toInt(), 1);
  EXPECT_EQ(input_method_query(Qt::ImCursorPosition, buffer, rect).toInt(), 3);
  EXPECT_EQ(input_method_query(Qt::ImCurrentSelection, buffer, rect).toString(), QString::fromUtf8("t\xC3\xA9"));
  EXPECT_EQ(input_method_query(Qt::ImCursorRectangle, buffer, rect).toRectF(), rect);
  buffer.set_selection(0, 11);  // the anchor in the paragraph before
  EXPECT_EQ(input_method_query(Qt::ImAnchorPosition, buffer, rect).toInt(), 0);
}

}  // namespace
}  // namespace corvelin::ui
