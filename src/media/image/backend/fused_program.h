#pragma once
// A fused program: one point-wise tree as a list of instructions in post order (children before the node
// that reads them). Instruction i gives the value v(i + 1); the value 0, printed "z", is transparent black.
// Every coordinate, colour and parameter lives in the pass's parameter vectors and sampler descriptions,
// so the program depends only on the tree's shape, its ops, its step kinds and edge modes: frames of the
// same structure print the same program, and the printed form is the key under which a backend keeps
// what it prepared for it. Printed, one line each:
//
//   s0: crop, map -> texture, clear edge     an input: its step kinds, then its source
//   v1 = s0(p)                               input 0 read at the point
//   v2 = k1(v1, z, z, 0)                     kernel op 1 of three values, parameters from vector 0
//   v3 = g20(mapped(p, 4), 1)                generator op 20 at the point mapped by vectors 4 and 5
//   v4 = v3 * coverage(p, 6)                 v3 times the point's coverage of the rectangle in vector 6
//   return v4

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "media/image/kernels/sampler.h"

namespace corvelin::image {

struct FusedProgram {
  struct Input {
    std::vector<StepKind> steps;
    SamplerKind source = SamplerKind::clear;
    bool clear_edge = false;

    friend bool operator==(const Input&, const Input&) = default;
  };

  enum class Code : std::uint8_t { read, kernel, generator, clip };

  struct Instruction {
    Code code = Code::read;
    std::uint8_t op = 0;  // kernel and generator
    // read: the input; kernel and generator: the first parameter vector; clip: the rectangle's vector
    std::uint32_t at = 0;
    std::array<std::uint32_t, 3> values{};  // value numbers read (kernel: three, clip: the first)
    std::optional<std::uint32_t> map;       // generator and clip: the vector holding the map's (a, b, c, d)

    friend bool operator==(const Instruction&, const Instruction&) = default;
  };

  std::vector<Input> inputs;
  std::vector<Instruction> code;
  std::uint32_t result = 0;

  friend bool operator==(const FusedProgram&, const FusedProgram&) = default;
};

std::string print(const FusedProgram& program);

// The program a printed form describes; none when the text is not one, or an instruction reads a value not
// made before it.
std::optional<FusedProgram> parse_fused_program(std::string_view text);

}  // namespace corvelin::image
