/*
 * Walks one tooltip through three states in order: none shown, shown with the expected old text,
 * and shown with another text. Each step relies on the tip the previous one left.
 */
#include "ui/platform/shown_tooltip.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPoint>
#include <QToolTip>

namespace corvelin::ui {
namespace {

TEST(ShownTooltip, ATipOnScreenTakesTheNewTextOthersAreLeftAlone) {
  ASSERT_FALSE(QToolTip::isVisible());
  retext_shown_tooltip("Recording 0:58", "Recording 0:59");
  EXPECT_FALSE(QToolTip::isVisible()) << "no tip is raised where none was shown";

  QToolTip::showText(QPoint(40, 40), QStringLiteral("Recording 0:59"));
  QApplication::processEvents();
  ASSERT_TRUE(QToolTip::isVisible());
  retext_shown_tooltip("Recording 0:59", "Recording 1:00");
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(), QStringLiteral("Recording 1:00"));

  // A tip of something else on screen is not the item's to change.
  retext_shown_tooltip("Recording 0:59", "Recording 1:01");
  // The tip already reads "Recording 1:00", so the old text "Recording 0:59" no longer matches and
  // "Recording 1:01" is not shown.
  EXPECT_EQ(QToolTip::text(), QStringLiteral("Recording 1:00"));
  QToolTip::hideText();
}

}  // namespace
}  // namespace corvelin::ui
