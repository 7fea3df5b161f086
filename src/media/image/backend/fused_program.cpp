/*
 * Turns a FusedProgram into its printed text and back. Printing writes the inputs, then the
 * instructions, then the result; parsing splits the text into lines and lets a Cursor consume each
 * from the front, taking them in that same order. Steps and sources are read by comparing against
 * the very words printing uses. Any mismatch ends the parse with no program, never a partial one.
 */
#include "media/image/backend/fused_program.h"

#include <charconv>

#include <fmt/format.h>

namespace corvelin::image {
namespace {

using Code = FusedProgram::Code;

constexpr std::string_view kArrow = " -> ";

// step_of reads a step back by searching these words, so they must stay distinct and must not
// contain the separators ", " or " -> ". The return after the switch is reached only by a value
// outside the enum.
std::string_view step_word(StepKind kind) {
  switch (kind) {
    case StepKind::map: return "map";
    case StepKind::crop: return "crop";
    case StepKind::clamp: return "clamp";
    case StepKind::clip: return "clip";
  }
  return "map";
}

std::string_view source_words(const FusedProgram::Input& input) {
  switch (input.source) {
    case SamplerKind::clear: return "clear";
    case SamplerKind::colour: return "colour";
    case SamplerKind::texture: return input.clear_edge ? "texture, clear edge" : "texture, edge repeats";
  }
  return "clear";
}

// Value numbers run one above instruction indices, which leaves 0 free for transparent black:
// number 3 prints as "v3" and is the value of code[2].
std::string value_name(std::uint32_t v) { return v == 0 ? "z" : fmt::format("v{}", v); }

std::string point(const std::optional<std::uint32_t>& map) {
  return map ? fmt::format("mapped(p, {})", *map) : std::string("p");
}

// Reads one line of a printed program from the front.
struct Cursor {
  // The unread part, a view into the caller's text, which must outlive the cursor. A literal that
  // does not match leaves it untouched, but the compound readers may have consumed some text
  // before they fail.
  std::string_view rest;

  bool literal(std::string_view word) {
    if (!rest.starts_with(word)) return false;
    rest.remove_prefix(word.size());
    return true;
  }
  // Takes decimal digits only: from_chars skips no spaces and accepts no sign for an unsigned
  // type. A number beyond 32 bits is an error and not wrapped, so "4294967296" gives nullopt.
  std::optional<std::uint32_t> number() {
    std::uint32_t n = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), n);
    if (error != std::errc() || end == rest.data()) return std::nullopt;
    rest.remove_prefix(static_cast<std::size_t>(end - rest.data()));
    return n;
  }
  std::optional<std::uint32_t> value() {
    if (literal("z")) return 0u;
    if (!literal("v")) return std::nullopt;
    const auto n = number();
    // An empty n compares unequal to 0, so a missing or oversized number passes this test and is
    // returned as nullopt below.
    if (n == 0u) return std::nullopt;  // "z", never "v0"
    return n;
  }
  // "p" or "mapped(p, {m})"; false when neither.
  bool point(std::optional<std::uint32_t>& map) {
    if (literal("p")) return true;
    if (!literal("mapped(p, ")) return false;
    map = number();
    return map.has_value() && literal(")");
  }
};

// The list must name each step kind that can be printed; one left out would print but be refused
// on reading.
std::optional<StepKind> step_of(std::string_view word) {
  for (const StepKind k : {StepKind::map, StepKind::crop, StepKind::clamp, StepKind::clip}) {
    if (word == step_word(k)) return k;
  }
  return std::nullopt;
}

std::optional<FusedProgram::Input> parse_input(std::string_view text) {
  FusedProgram::Input input;
  if (const std::size_t arrow = text.find(kArrow); arrow != std::string_view::npos) {
    std::string_view steps = text.substr(0, arrow);
    text.remove_prefix(arrow + kArrow.size());
    while (!steps.empty()) {
      // For the last step comma is npos, and substr then takes all that is left. In "crop, map"
      // the first round takes "crop" and skips six characters to "map".
      const std::size_t comma = steps.find(", ");
      const auto kind = step_of(steps.substr(0, comma));
      if (!kind) return std::nullopt;
      input.steps.push_back(*kind);
      steps = comma == std::string_view::npos ? std::string_view() : steps.substr(comma + 2);
    }
  }
  // Each candidate is written into input and compared with the words it would print, so a match
  // leaves input already filled in. Clear and colour are tried with one edge setting because their
  // words do not depend on it.
  for (const auto& [source, edge] : {std::pair{SamplerKind::clear, false}, std::pair{SamplerKind::colour, false},
                                     std::pair{SamplerKind::texture, true}, std::pair{SamplerKind::texture, false}}) {
    input.source = source;
    input.clear_edge = edge;
    if (text == source_words(input)) return input;
  }
  return std::nullopt;
}

// The first letter picks the form; a clip has none of its own, since its line starts with a value,
// and so takes the last branch. Whether the values read exist yet is left to parse_fused_program.
std::optional<FusedProgram::Instruction> parse_instruction(Cursor c) {
  FusedProgram::Instruction in;
  std::optional<std::uint32_t> n;
  if (c.literal("s")) {
    in.code = Code::read;
    n = c.number();
    if (!n || !c.literal("(p)")) return std::nullopt;
    in.at = *n;
  } else if (c.literal("k")) {
    in.code = Code::kernel;
    n = c.number();
    // Checked before the cast to eight bits, which would turn 300 into 44.
    if (!n || *n > 255 || !c.literal("(")) return std::nullopt;
    in.op = static_cast<std::uint8_t>(*n);
    // The separator is required after the third value as well, because the parameter vector's
    // number follows it: "v1, z, z, 0".
    for (std::uint32_t& v : in.values) {
      const auto value = c.value();
      if (!value || !c.literal(", ")) return std::nullopt;
      v = *value;
    }
    n = c.number();
    if (!n || !c.literal(")")) return std::nullopt;
    in.at = *n;
  } else if (c.literal("g")) {
    in.code = Code::generator;
    n = c.number();
    if (!n || *n > 255 || !c.literal("(") || !c.point(in.map) || !c.literal(", ")) return std::nullopt;
    in.op = static_cast<std::uint8_t>(*n);
    n = c.number();
    if (!n || !c.literal(")")) return std::nullopt;
    in.at = *n;
  } else {
    in.code = Code::clip;
    const auto value = c.value();
    if (!value || !c.literal(" * coverage(") || !c.point(in.map) || !c.literal(", ")) return std::nullopt;
    in.values[0] = *value;
    n = c.number();
    if (!n || !c.literal(")")) return std::nullopt;
    in.at = *n;
  }
  if (!c.rest.empty()) return std::nullopt;
  return in;
}

}  // namespace

std::string print(const FusedProgram& program) {
  std::string text;
  for (std::size_t i = 0; i < program.inputs.size(); ++i) {
    const FusedProgram::Input& input = program.inputs[i];
    text += fmt::format("s{}: ", i);
    for (std::size_t k = 0; k < input.steps.size(); ++k) {
      text += step_word(input.steps[k]);
      // The arrow follows the last step only, so an input without steps prints its source alone.
      text += k + 1 < input.steps.size() ? ", " : kArrow;
    }
    text += source_words(input);
    text += '\n';
  }
  for (std::size_t i = 0; i < program.code.size(); ++i) {
    const FusedProgram::Instruction& in = program.code[i];
    text += fmt::format("v{} = ", i + 1);
    switch (in.code) {
      case Code::read: text += fmt::format("s{}(p)", in.at); break;
      case Code::kernel:
        text += fmt::format("k{}({}, {}, {}, {})", in.op, value_name(in.values[0]), value_name(in.values[1]),
                            value_name(in.values[2]), in.at);
        break;
      case Code::generator: text += fmt::format("g{}({}, {})", in.op, point(in.map), in.at); break;
      case Code::clip: text += fmt::format("{} * coverage({}, {})", value_name(in.values[0]), point(in.map), in.at);
    }
    text += '\n';
  }
  text += fmt::format("return {}\n", value_name(program.result));
  return text;
}

std::optional<FusedProgram> parse_fused_program(std::string_view text) {
  FusedProgram program;
  bool returned = false;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    Cursor line{text.substr(0, end)};
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Anything after the result is refused, even a blank line. The result's own newline leaves
    // text empty, which ends the loop before this test.
    if (returned) return std::nullopt;
    if (line.literal("return ")) {
      const auto value = line.value();
      // Values count from 1, so the result may equal the number of instructions: with seven, v7 is
      // the last one made.
      if (!value || !line.rest.empty() || *value > program.code.size()) return std::nullopt;
      program.result = *value;
      returned = true;
    } else if (line.literal("s")) {
      const auto n = line.number();
      if (!n || *n != program.inputs.size() || !program.code.empty() || !line.literal(": ")) return std::nullopt;
      auto input = parse_input(line.rest);
      if (!input) return std::nullopt;
      program.inputs.push_back(std::move(*input));
    } else if (line.literal("v")) {
      const auto n = line.number();
      if (!n || *n != program.code.size() + 1 || !line.literal(" = ")) return std::nullopt;
      auto in = parse_instruction(line);
      if (!in) return std::nullopt;
      // The instruction is not in the list yet, so the size is the highest value made before it:
      // while v3 is being read, v2 passes and v3 is refused. Unused slots hold 0 and pass.
      for (const std::uint32_t v : in->values) {
        if (v > program.code.size()) return std::nullopt;
      }
      program.code.push_back(*in);
    } else {
      return std::nullopt;
    }
  }
  if (!returned) return std::nullopt;
  return program;
}

}  // namespace corvelin::image
