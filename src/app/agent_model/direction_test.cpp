/*
 * Compares the whole text of the direction block, character by character, for three kits: one with
 * quotes, one with a section and one with reference frames.
 */
#include "app/agent_model/direction.h"

#include <gtest/gtest.h>

#include "api/kits/kit_description.h"

namespace corvelin::app::agent::direction {
namespace {

// Repeats the wording used in block, so a change to the instruction has to be made in both places.
constexpr const char* kInstruction =
    "This project is on the brand kit {} v{}. This is its direction: read it before you edit or generate anything, "
    "follow it, and if the person asks for something that goes against it, say so (and which line) before you do it. "
    "Lines starting \"Measured:\" are facts measured from a video, not wishes.";

// Fills the placeholders from left to right. The second search starts at the beginning again, so
// it finds the version's placeholder only if the name holds no {} of its own.
std::string instruction(std::string_view name, int version) {
  std::string out = kInstruction;
  out.replace(out.find("{}"), 2, name);
  out.replace(out.find("{}"), 2, std::to_string(version));
  return out;
}

ProjectDirection kit(std::string id, std::string name, std::int64_t version) {
  ProjectDirection d;
  d.id = std::move(id);
  d.name = std::move(name);
  d.version = version;
  return d;
}

TEST(DirectionBlock, TagsTheKitsDirectionForTheAgent) {
  // Quotes are changed in the tag's id but kept in the name.
  const ProjectDirection quoted = kit("a\"b", "Acme \"Bold\"", 3);
  EXPECT_EQ(block(quoted),
            "<kit-direction kit=\"a'b\" version=\"3\">\n" + instruction("Acme \"Bold\"", 3) + "\n</kit-direction>");

  ProjectDirection one = kit("kit_1", "Calm", 12);
  one.direction.set("Pace", "Slow.\nNo jump cuts.");
  // The line break inside the section's text comes through unchanged.
  EXPECT_EQ(block(one), "<kit-direction kit=\"kit_1\" version=\"12\">\n" + instruction("Calm", 12) +
                            "\n\n## Pace\nSlow.\nNo jump cuts.\n</kit-direction>");

  ProjectDirection framed = kit("k", "K", 1);
  framed.references = {"refs/a.png", "refs/b.png"};
  // A heading without text says nothing to follow: the kit's sections leave it out.
  framed.direction.own = {{"Mood", ""}};
  EXPECT_EQ(block(framed), "<kit-direction kit=\"k\" version=\"1\">\n" + instruction("K", 1) +
                               "\n\nReference frames (look at them with your file tools or the frame "
                               "tools for the feel they show): refs/a.png, refs/b.png\n</kit-direction>");
}

}  // namespace
}  // namespace corvelin::app::agent::direction
