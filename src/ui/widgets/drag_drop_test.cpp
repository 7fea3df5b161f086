/*
 * Runs drags through a TestWindow and checks who hears the moves and who gets the drop. A Board
 * builds the same kind of tree for each frame; its listeners and layout hook write what they hear
 * back into it, and the tests read it from there. Those callbacks hold a pointer to the Board, so
 * it is declared before the window and outlives it. Pointer drags go in as press, held moves and
 * release, file drags as Qt events through dispatch_external_drag.
 */
#include "ui/widgets/drag_drop.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ui/elements/canvas.h"
#include "ui/testing/test_window.h"
#include "ui/widgets/layout_hook.h"

namespace corvelin::ui {
namespace {

struct Item {
  int id = 0;
};

struct Other {};

// A source at the left, two stacked targets at the right (the upper one accepts items only while
// `upper_accepts`), a strip below that listens to moves, and a file well at the bottom right.
struct Board {
  bool upper_accepts = true;
  Log log;
  // Written by the layout hook in prepaint, so it is as old as the last frame: draw before reading
  // it. None until the first layout.
  std::optional<float> lower_width;
  std::vector<Point> moves;
  std::vector<std::string> files;

  AnyElement build() {
    // The entry is the target's name and the item's id, so Item{7} dropped on the upper target
    // logs "upper 7".
    const auto drop_as = [this](const char* name) {
      return on_drop<Item>([this, name](const Item& item, Window&) {
        log.push_back(std::string(name) + " " + std::to_string(item.id));
      });
    };
    // Covers x 100 to 140 and y 0 to 40, all inside the lower target (100 to 160, 0 to 60). It
    // becomes a later child than the lower one, which puts it on top.
    Div upper = div().id("upper").absolute().left(100).top(0).size(40);
    if (upper_accepts) {
      upper = std::move(upper).with_input(drop_as("upper"));
    } else {
      upper = std::move(upper).with_input(on_drop<Other>([this](const Other&, Window&) { log.push_back("other"); }));
    }
    // The preview is wrapped in its std::function by hand: T is deduced from both arguments of
    // on_drag, and a bare lambda would not match.
    return AnyElement(
        div()
            .size_full()
            .child(div().id("source").absolute().left(0).top(0).size(40).with_input(on_drag(
                Item{7},
                std::function<AnyElement(const Item&)>([](const Item&) { return AnyElement(div().size(10)); }))))
            .child(drag_over<Item>(div().id("lower").absolute().left(100).top(0).w(60).h(60), StyleRefinement().w(70))
                       .with_input(drop_as("lower"))
                       .child(layout_hook([this](const Bounds& b, PrepaintContext&) { lower_width = b.size.width; })))
            .child(std::move(upper))
            .child(div().id("strip").absolute().left(0).top(70).w(200).h(10).with_input(
                on_drag_move<Item>([this](const DragMoveEvent<Item>& e, Window&) { moves.push_back(e.position); })))
            .child(div().id("well").absolute().left(160).top(40).size(40).with_input(
                on_drop<ExternalPaths>([this](const ExternalPaths& dropped, Window&) { files = dropped.paths; }))));
  }
};

MouseMoveEvent held(Point at) { return MouseMoveEvent{at, MouseButton::left, {}}; }

TEST(DragDrop, StartsPastTheThresholdAndDropsOnTheTopmostTarget) {
  Board board;
  TestWindow window([&](Window&) { return board.build(); });
  window.press({10, 10});
  // (1, 1) from the press is about 1.4 px, short of the threshold; the next move is exactly 2 px
  // away and starts the drag.
  window.send(held({11, 11}));
  EXPECT_FALSE(has_active_drag(*window));
  window.send(held({12, 10}));
  EXPECT_TRUE(has_active_drag(*window));
  EXPECT_EQ(board.moves, (std::vector<Point>{{12, 10}}));  // everywhere, whatever the bounds
  // This point lies in both targets. The lower one takes its drag style although the upper one
  // covers it here, but the drop goes to the upper one alone.
  window.send(held({120, 20}));
  window.draw();
  EXPECT_EQ(board.lower_width, 70);  // the drag is over it
  window.release({120, 20});
  EXPECT_FALSE(has_active_drag(*window));
  EXPECT_EQ(board.log, (Log{"upper 7"}));
  // The move that started the drag and the one onto the targets; the release adds none.
  EXPECT_EQ(board.moves.size(), 2u);
  window.draw();
  EXPECT_EQ(board.lower_width, 60);
}

TEST(DragDrop, TargetsOfAnotherTypeLetTheDropThrough) {
  Board board;
  board.upper_accepts = false;
  TestWindow window([&](Window&) { return board.build(); });
  window.press({10, 10});
  // A single long move both starts the drag and brings it over the targets. The upper one is still
  // on top, but its drop listener is for Other, so the item goes to the one below.
  window.send(held({120, 20}));
  window.release({120, 20});
  EXPECT_EQ(board.log, (Log{"lower 7"}));
}

TEST(DragDrop, APressWithoutAMoveOrAReleaseOutsideTargetsDropsNothing) {
  Board board;
  TestWindow window([&](Window&) { return board.build(); });
  window.press({10, 10});
  window.release({10, 10});
  window.press({10, 10});
  // (60, 60) is in no target, so the release ends the drag with no drop. The move and release
  // after it have no press of their own and must not bring the item back.
  window.send(held({60, 60}));
  window.release({60, 60});
  window.send(held({120, 20}));
  window.release({120, 20});
  EXPECT_TRUE(board.log.empty());
  EXPECT_FALSE(has_active_drag(*window));
}

TEST(DragDrop, FilesDroppedFromOutsideArriveAsPathsInOrder) {
  Board board;
  TestWindow window([&](Window&) { return board.build(); });
  QMimeData mime;
  // The https URL is left out, %20 becomes a space, and the bytes FF FE, which are not valid
  // UTF-8, arrive unchanged.
  mime.setUrls({QUrl("file:///tmp/b%20c.mov"), QUrl("https://example.com/x.mov"),
                QUrl::fromEncoded("file:///tmp/%FF%FE.wav"), QUrl("file:///tmp/a.png")});
  // A drop with no enter event before it is enough to deliver the files.
  QDropEvent drop(QPointF(170, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  EXPECT_TRUE(dispatch_external_drag(*window, drop));
  EXPECT_EQ(board.files, (std::vector<std::string>{"/tmp/b c.mov", "/tmp/\xFF\xFE.wav", "/tmp/a.png"}));
  EXPECT_FALSE(has_active_drag(*window));
  EXPECT_TRUE(board.log.empty());

  // Thousands of files, and a drop of nothing local.
  QList<QUrl> many;
  for (int i = 0; i < 5000; ++i) many.push_back(QUrl::fromLocalFile(QString("/tmp/f%1").arg(i)));
  mime.setUrls(many);
  QDropEvent again(QPointF(170, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  EXPECT_TRUE(dispatch_external_drag(*window, again));
  ASSERT_EQ(board.files.size(), 5000u);
  EXPECT_EQ(board.files.back(), "/tmp/f4999");
  // Emptied first, so the last check holds whether the well hears an empty list or nothing at all.
  board.files.clear();
  mime.setUrls({QUrl("https://example.com/")});
  QDropEvent remote(QPointF(170, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  EXPECT_TRUE(dispatch_external_drag(*window, remote));
  EXPECT_TRUE(board.files.empty());
}

TEST(DragDrop, FilesDraggedInAndOutAgainDropNothing) {
  Board board;
  TestWindow window([&](Window&) { return board.build(); });
  QMimeData mime;
  mime.setUrls({QUrl("file:///tmp/a.png")});
  QDragEnterEvent enter(QPoint(10, 75), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  EXPECT_TRUE(dispatch_external_drag(*window, enter));
  EXPECT_TRUE(enter.isAccepted());
  EXPECT_TRUE(has_active_drag(*window));
  // Leaving must end the drag itself, as no release follows.
  QDragLeaveEvent leave;
  EXPECT_TRUE(dispatch_external_drag(*window, leave));
  EXPECT_FALSE(has_active_drag(*window));
  EXPECT_TRUE(board.files.empty());

  QDragEnterEvent again(QPoint(10, 75), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  EXPECT_TRUE(dispatch_external_drag(*window, again));
  QDragMoveEvent move(QPoint(170, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  // From the strip to the file well, which covers x 160 to 200 and y 40 to 80.
  EXPECT_TRUE(dispatch_external_drag(*window, move));
  QDropEvent drop(QPointF(170, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  EXPECT_TRUE(dispatch_external_drag(*window, drop));
  EXPECT_EQ(board.files, (std::vector<std::string>{"/tmp/a.png"}));
}

}  // namespace
}  // namespace corvelin::ui
