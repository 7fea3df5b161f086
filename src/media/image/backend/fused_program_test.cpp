#include "media/image/backend/fused_program.h"

#include <gtest/gtest.h>

namespace corvelin::image {
namespace {

using Code = FusedProgram::Code;

TEST(FusedProgram, PrintsAndReadsBack) {
  FusedProgram program;
  program.inputs = {{{StepKind::crop, StepKind::map, StepKind::clamp, StepKind::clip}, SamplerKind::texture, true},
                    {{}, SamplerKind::colour, false},
                    {{StepKind::map}, SamplerKind::texture, false}};
  program.code = {{Code::read, 0, 0, {}, {}},           {Code::read, 0, 2, {}, {}},
                  {Code::kernel, 40, 0, {1, 2, 0}, {}}, {Code::generator, 21, 1, {}, 4},
                  {Code::clip, 0, 6, {4, 0, 0}, {}},    {Code::clip, 0, 7, {5, 0, 0}, 8},
                  {Code::kernel, 4, 10, {3, 6, 3}, {}}};
  program.result = 7;
  const std::string text = print(program);
  EXPECT_EQ(text,
            "s0: crop, map, clamp, clip -> texture, clear edge\n"
            "s1: colour\n"
            "s2: map -> texture, edge repeats\n"
            "v1 = s0(p)\n"
            "v2 = s2(p)\n"
            "v3 = k40(v1, v2, z, 0)\n"
            "v4 = g21(mapped(p, 4), 1)\n"
            "v5 = v4 * coverage(p, 6)\n"
            "v6 = v5 * coverage(mapped(p, 8), 7)\n"
            "v7 = k4(v3, v6, v3, 10)\n"
            "return v7\n");
  EXPECT_EQ(parse_fused_program(text), program);

  const FusedProgram nothing;
  EXPECT_EQ(print(nothing), "return z\n");
  EXPECT_EQ(parse_fused_program("return z\n"), nothing);
}

TEST(FusedProgram, RefusesWhatItDoesNotPrint) {
  for (const char* text : {
           "",                                     // no result
           "v1 = s0(p)\n",                         // no result
           "v1 = k1(v2, z, z, 0)\nreturn v1\n",    // reads a value not made yet
           "v1 = k1(v1, z, z, 0)\nreturn v1\n",    // reads itself
           "v2 = s0(p)\nreturn v2\n",              // values out of order
           "return v1\n",                          // returns a value never made
           "s1: colour\nreturn z\n",               // inputs out of order
           "v1 = s0(p)\ns0: colour\nreturn v1\n",  // an input after the code
           "s0: wobble -> colour\nreturn z\n",     // unknown step
           "s0: texture\nreturn z\n",              // no edge mode
           "v1 = k1(v0, z, z, 0)\nreturn v1\n",    // no value 0
           "v1 = k300(z, z, z, 0)\nreturn v1\n",   // no such op
           "v1 = g20(q, 0)\nreturn v1\n",          // unknown point
           "v1 = s0(p) \nreturn v1\n",             // trailing text
           "return z\nreturn z\n",                 // anything after the result
       }) {
    EXPECT_FALSE(parse_fused_program(text).has_value()) << text;
  }
}

}  // namespace
}  // namespace corvelin::image
