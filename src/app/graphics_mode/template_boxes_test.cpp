#include "app/graphics_mode/template_boxes.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/graphic_templates/graphic_template.h"

namespace corvelin::app::graphics_mode {
namespace {

using graphic_templates::FieldKind;
using graphic_templates::GraphicTemplate;
using graphic_templates::TemplateField;

TemplateField field(std::string id, FieldKind kind, std::optional<std::string> box) {
  TemplateField f;
  f.id = std::move(id);
  f.label = f.id;
  f.kind = kind;
  f.box = std::move(box);
  return f;
}

// Title (boxed), a note without a box, a list of steps (boxed), a number (boxed).
GraphicTemplate boxed_template() {
  GraphicTemplate t;
  t.name = "Sample";
  t.fields = {field("title", FieldKind::text, "#title"), field("note", FieldKind::text, std::nullopt),
              field("steps", FieldKind::list, "#rows .item"), field("value", FieldKind::number, "#value")};
  return t;
}

std::vector<std::string> described(const TemplateBoxes& boxes) {
  std::vector<std::string> out;
  for (const FieldBox& b : boxes.boxes) {
    out.push_back(b.target.id() + "@" + std::to_string(static_cast<int>(b.x)) + "," +
                  std::to_string(static_cast<int>(b.y)));
  }
  return out;
}

TEST(TemplateBoxes, SelectorsAreTheBoxedFieldsOfTheFirst256) {
  EXPECT_EQ(selectors(boxed_template().fields),
            (std::vector<std::pair<std::uint8_t, std::string>>{{0, "#title"}, {2, "#rows .item"}, {3, "#value"}}));
  GraphicTemplate many;
  for (int i = 0; i < 300; ++i) many.fields.push_back(field("f" + std::to_string(i), FieldKind::text, "#f"));
  const auto all = selectors(many.fields);
  ASSERT_EQ(all.size(), 256u);
  EXPECT_EQ(all.back().first, 255);
}

TEST(TemplateBoxes, MeasurementsBecomeFieldAndItemBoxes) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<Measurement> measured = {
      {0, 0, 10, 10, 100, 20},  // the title's first match
      {0, 1, 11, 11, 100, 20},  // a second match of a text field: ignored
      {1, 0, 20, 40, 80, 10},   // the steps, one item each, numbered from 0
      {1, 1, 21, 50, 80, 10},   {1, 2, 22, 60, 80, 10},
      {1, 256, 23, 70, 80, 10},  // past the items that can be typed into
      {2, 0, 30, 90, 0, 10},     // an empty box
      {2, 0, 31, 90, 10, nan},  {2, 0, 32, 90, 10, -1},
      {7, 0, 40, 10, 10, 10},  // no such selector
      {2, 0, 33, 95, 40, 12},
  };
  const TemplateBoxes boxes = TemplateBoxes::from_measure(boxed_template(), measured, 1920, 1080);
  EXPECT_EQ(described(boxes), (std::vector<std::string>{"field-0@10,10", "item-2-0@20,40", "item-2-1@21,50",
                                                        "item-2-2@22,60", "field-3@33,95"}));
  EXPECT_EQ(boxes.width, 1920);
  EXPECT_EQ(boxes.height, 1080);
}

TEST(TemplateBoxes, HitFindsTheSmallestBoxWithinTheSlop) {
  TemplateBoxes boxes;
  boxes.width = 400;
  boxes.height = 200;
  boxes.boxes = {FieldBox{0, 0, 200, 100, TextTarget::field(0)}, FieldBox{50, 20, 40, 20, TextTarget::field(1)},
                 FieldBox{300, 100, 20, 20, TextTarget::item(2, 0)},
                 FieldBox{300, 100, 20, 20, TextTarget::item(2, 1)}};
  const Rect full{0, 0, 400, 200};
  const Rect half{10, 10, 200, 100};  // drawn at half size, moved
  struct Case {
    Rect drawn;
    double x, y;
    std::string expected;  // the target's id, or "-"
  };
  const std::vector<Case> cases = {
      {full, 60, 30, "field-1"},  // inside both: the smaller
      {full, 150, 80, "field-0"},
      {full, 205, 50, "field-0"},  // 5 pixels outside still hits
      {full, 206, 50, "field-0"},  // the slop's edge
      {full, 207, 50, "-"},
      {full, 310, 110, "item-2-0"},          // equal areas: the earlier
      {half, 10 + 30, 10 + 15, "field-1"},   // (60, 30) in the composition
      {half, 10 + 103, 10 + 25, "field-0"},  // (206, 50)
      {half, 10 + 104, 10 + 25, "-"},        // (208, 50)
      {Rect{0, 0, 0, 200}, 60, 30, "-"},
      {Rect{0, 0, 400, -1}, 60, 30, "-"},
  };
  for (const Case& c : cases) {
    const auto hit = boxes.hit(c.drawn, c.x, c.y);
    EXPECT_EQ(hit ? hit->target.id() : "-", c.expected) << c.x << "," << c.y;
  }
  EXPECT_FALSE((TemplateBoxes{{}, 400, 200}.hit(full, 60, 30)));
}

}  // namespace
}  // namespace corvelin::app::graphics_mode
