/*
 * Checks the argument parser against a table of argument lists, each paired with either the whole
 * CommandLine it must give or the exact refusal text. Expected results are built up from a default
 * CommandLine, so the comparison also catches an option that was set without being asked for. A
 * second test covers a frame number too large for a float.
 */
#include "prompter/run/command_line.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace corvelin::prompter {
namespace {

CommandLine with_frame(float x, float y, float w, float h) {
  CommandLine line;
  line.options.frame = WindowFrame{x, y, w, h};
  return line;
}

CommandLine with_fill(std::uint32_t fill) {
  CommandLine line;
  line.options.fill = fill;
  return line;
}

TEST(PrompterCommandLine, ArgumentListsGiveOptionsOrTheRefusal) {
  CommandLine headless_exit;
  headless_exit.headless = true;
  // Negative and still accepted: the parser asks for a number and sets no lower limit.
  headless_exit.exit_after = -1;
  CommandLine paced;
  paced.options.pace = 60;
  // Expected from a list that names --measure twice, first with "a": just the later "m.json" may
  // remain.
  CommandLine files;
  files.options.measure = "m.json";
  files.options.frame_log = "frames.csv";
  files.options.video_log = "video.csv";
  files.options.background = 0x123456;
  // `headless` stays false here: the parser takes --exit-after on its own and does not ask for
  // --headless beside it.
  CommandLine ignored_exit;
  ignored_exit.exit_after = 5;

  struct Case {
    std::vector<std::string> args;
    std::optional<CommandLine> options;  // none: refused with `message`
    const char* message = "";
  } cases[] = {
      {{}, CommandLine{}},
      {{"--frame", "10, 20, 800, 450"}, with_frame(10, 20, 800, 450)},
      {{"--frame", "1,2,x,3,4"}, with_frame(1, 2, 3, 4)},
      {{"--frame", "-1,0.5,1e3,2"}, with_frame(-1, 0.5, 1000, 2)},  // no check on sign or size
      {{"--frame", "1,2,3"}, std::nullopt, "--frame needs x,y,w,h"},
      {{"--frame", "1,2,3,4,5"}, std::nullopt, "--frame needs x,y,w,h"},
      {{"--pace", "0"}, std::nullopt, "--pace needs frames a second"},
      {{"--pace", "-5"}, std::nullopt, "--pace needs frames a second"},
      {{"--pace", "nan"}, std::nullopt, "--pace needs frames a second"},
      {{"--pace", "sixty"}, std::nullopt, "--pace needs frames a second"},
      {{"--pace", "60"}, paced},
      {{"--fill", "#ff8800"}, with_fill(0xff8800)},
      {{"--fill", "##ff8800"}, with_fill(0xff8800)},
      {{"--fill", "ff8800"}, with_fill(0xff8800)},
      {{"--fill", "+FF8800"}, with_fill(0xff8800)},
      {{"--fill", "f80"}, with_fill(0xf80)},  // fewer digits read as the number they spell
      {{"--fill", "ffffffff"}, with_fill(0xffffffff)},
      {{"--fill", "#"}, std::nullopt, "--fill needs rrggbb"},
      {{"--fill", "xyz"}, std::nullopt, "--fill needs rrggbb"},
      {{"--fill", "+"}, std::nullopt, "--fill needs rrggbb"},
      {{"--fill", "-ff"}, std::nullopt, "--fill needs rrggbb"},
      {{"--fill", "100000000"}, std::nullopt, "--fill needs rrggbb"},  // above 32 bits
      {{"--background", "#zz"}, std::nullopt, "--background needs rrggbb"},
      {{"--measure", "a", "--frame-log", "frames.csv", "--video-log", "video.csv", "--measure", "m.json",
        "--background", "123456"},
       files},  // given twice, the last wins
      {{"--headless", "--exit-after", "-1"}, headless_exit},
      {{"--exit-after", "5"}, ignored_exit},  // read, but only the headless run uses it
      {{"--exit-after", "soon"}, std::nullopt, "--exit-after needs seconds"},
      {{"--measure"}, std::nullopt, "--measure needs a file"},
      {{"--frame-log"}, std::nullopt, "--frame-log needs a file"},
      {{"--video-log"}, std::nullopt, "--video-log needs a file"},
      {{"--pace"}, std::nullopt, "--pace needs frames a second"},
      {{"--fill"}, std::nullopt, "--fill needs rrggbb"},
      {{"--headless", "--verbose"}, std::nullopt, "unexpected argument --verbose"},
      {{"--pace=60"}, std::nullopt, "unexpected argument --pace=60"},
      {{"--head"}, std::nullopt, "unexpected argument --head"},
      // The first refusal is the answer, whatever follows.
      {{"--pace", "0", "--bogus"}, std::nullopt, "--pace needs frames a second"},
  };
  for (const auto& c : cases) {
    std::string shown;
    // The brackets keep the borders between arguments visible in a failure: "10, 20, 800, 450" is
    // one argument with spaces in it.
    for (const auto& arg : c.args) shown += "[" + arg + "]";
    SCOPED_TRACE(shown);
    const auto parsed = parse_command_line(c.args);
    if (c.options) {
      // ASSERT, because the next line dereferences the result, which holds no CommandLine after a
      // refusal. The streamed error is evaluated only when the assertion fails, so a success is
      // not asked for it.
      ASSERT_TRUE(parsed.has_value()) << parsed.error();
      EXPECT_EQ(*parsed, *c.options);
    } else {
      ASSERT_FALSE(parsed.has_value());
      EXPECT_EQ(parsed.error(), c.message);
    }
  }
}

TEST(PrompterCommandLine, NumbersBeyondAFloatBecomeInfiniteFrameValues) {
  // The temporary vector is gone after this statement; the result stays usable because CommandLine
  // holds its own values and no views into the arguments.
  const auto parsed = parse_command_line(std::vector<std::string>{"--frame", "1e39,0,1,1"});
  ASSERT_TRUE(parsed.has_value());
  // 1e39 is above the largest float, about 3.4e38, but still reads as a number, so the frame has
  // its four values and is not refused.
  ASSERT_TRUE(parsed->options.frame);
  EXPECT_EQ(parsed->options.frame->x, std::numeric_limits<float>::infinity());
}

}  // namespace
}  // namespace corvelin::prompter
