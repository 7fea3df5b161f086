/*
 * Checks the icon table from outside, through list and load alone: which paths exist and in what
 * order, the exact text of a loaded document, and whether each icon really draws. The last of
 * these renders every listed icon with Qt's SVG renderer and counts its pixels.
 */
#include "app/shell/assets.h"

#include <gtest/gtest.h>
#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <string>
#include <vector>

namespace corvelin::app {
namespace {

TEST(Assets, ListsThePathsThatBeginWithThePrefixInTableOrder) {
  const Assets assets;
  EXPECT_EQ(assets.list("icons/tab-"),
            (std::vector<std::string>{"icons/tab-clip.svg", "icons/tab-framing.svg", "icons/tab-audio.svg",
                                      "icons/tab-zoom.svg", "icons/tab-layout.svg", "icons/tab-animation.svg",
                                      "icons/tab-project.svg", "icons/tab-info.svg", "icons/tab-caption.svg",
                                      "icons/tab-style.svg", "icons/tab-common.svg", "icons/tab-takes.svg"}));
  const std::vector<std::string> all = assets.list("");
  // Stops the test on a wrong count, since front() and back() need a vector that isn't empty.
  ASSERT_EQ(all.size(), 82u);
  EXPECT_EQ(all.front(), "icons/home.svg");
  EXPECT_EQ(all.back(), "icons/export.svg");
  EXPECT_EQ(assets.list("icons/"), all);
  EXPECT_TRUE(assets.list("icons/nothing").empty());
  EXPECT_TRUE(assets.list("ICONS/").empty());
}

TEST(Assets, LoadsExactNamesAsWholeSvgDocuments) {
  const Assets assets;
  EXPECT_EQ(assets.load("icons/minus.svg"),
            R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="black" )"
            R"(stroke-width="1.7" stroke-linecap="round" stroke-linejoin="round"><path d="M5 12h14"/></svg>)");
  // A shape's own fill must come through unchanged beside the outer fill="none".
  EXPECT_TRUE(assets.load("icons/colour.svg")->find(R"(<path d="M12 3a9 9 0 0 0 0 18z" fill="black"/>)") !=
              std::string::npos);
  for (const char* path : {"icons/minus", "icons/Minus.svg", "icons/minus.svg ", "minus.svg", ""}) {
    EXPECT_EQ(assets.load(path), std::nullopt) << path;
  }
}

// Every icon is an SVG document that draws inside its box: a typo in one shows as an icon that is
// missing from the screen.
TEST(Assets, EveryIconDrawsInsideItsBox) {
  const Assets assets;
  for (const std::string& path : assets.list("")) {
    const std::string document = *assets.load(path);
    QSvgRenderer renderer(QByteArray(document.data(), static_cast<qsizetype>(document.size())));
    ASSERT_TRUE(renderer.isValid()) << path;
    // 48 pixels for 24 units makes two pixels a unit, so the outermost ring of pixels covers the
    // outer half unit.
    QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, which would spoil the count.
    image.fill(Qt::transparent);
    {
      // The inner block ends the painter before the pixels are read.
      QPainter painter(&image);
      renderer.render(&painter);
    }
    int covered = 0, at_edge = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        if (qAlpha(image.pixel(x, y)) == 0) continue;
        ++covered;
        if (x == 0 || y == 0 || x == image.width() - 1 || y == image.height() - 1) ++at_edge;
      }
    }
    // A document can be valid and still draw next to nothing, so some coverage is required.
    EXPECT_GT(covered, 20) << path;
    EXPECT_EQ(at_edge, 0) << path << " reaches the edge of its box";
  }
}

}  // namespace
}  // namespace corvelin::app
