#include "media/image/cpu/fused_eval.h"

#include <algorithm>
#include <array>
#include <vector>

#include "media/image/backend/fused_program.h"
#include "media/image/kernels/generators.h"
#include "media/image/kernels/point_ops.h"
#include "media/image/kernels/sampler.h"
#include "media/image/kernels/vector_clones.h"

namespace corvelin::image {

struct FusedCode {
  struct Step {
    FusedProgram::Code code = FusedProgram::Code::read;
    Op op = Op::read;
    PointKernel kernel = nullptr;
    std::uint32_t at = 0;
    int map = -1;                       // the vector of the map's (a, b, c, d), or none
    std::array<int, 3> in{-1, -1, -1};  // scratch spans read; -1 reads transparent
    int out = 0;                        // scratch span written; -1 is the draw's output
    // A read whose one reader lays it under this span's value (a + b (1 − a.a) with it as b): where that
    // value is opaque across the whole span, nothing of the read shows, and it is left transparent unread.
    int under = -1;
  };

  std::vector<Step> steps;
  // By the step that begins its child's work, each unmapped clip whose child's work nothing after the clip
  // reads, outermost first: a span that lies wholly outside the clip's rectangle skips that work.
  std::vector<std::vector<std::size_t>> clips_from;
  int result = -1;  // the scratch span holding the result; -1 when it is written to the output or transparent
  bool transparent = false;
  std::size_t spans = 0;
};

namespace {

const Pixels kTransparent{};
const std::array<Vec4, kParamPadding> kNoParams{};

// Each value gets a scratch span, taken when it is made and given back after its last reader has run; the
// program's last value, when it is the result, is written straight into the draw's output.
FusedCode plan(const FusedProgram& program) {
  using Code = FusedProgram::Code;
  const std::size_t count = program.code.size();
  std::vector<std::size_t> last_read(count + 1, 0);
  for (std::size_t i = 0; i < count; ++i) {
    for (const std::uint32_t v : program.code[i].values) last_read[v] = i;
  }
  FusedCode code;
  code.transparent = program.result == 0;
  std::vector<int> span_of(count + 1, -1);
  std::vector<int> free_spans;
  for (std::size_t i = 0; i < count; ++i) {
    const FusedProgram::Instruction& in = program.code[i];
    FusedCode::Step step;
    step.code = in.code;
    step.op = static_cast<Op>(in.op);
    step.kernel = in.code == Code::kernel ? point_kernel(step.op) : nullptr;
    step.at = in.at;
    step.map = in.map ? static_cast<int>(*in.map) : -1;
    const std::size_t reads = in.code == Code::kernel ? 3 : in.code == Code::clip ? 1 : 0;
    for (std::size_t k = 0; k < reads; ++k) step.in[k] = in.values[k] == 0 ? -1 : span_of[in.values[k]];

    const std::uint32_t value = static_cast<std::uint32_t>(i + 1);
    if (value == program.result && i + 1 == count) {
      step.out = -1;
    } else if (!free_spans.empty()) {
      step.out = free_spans.back();
      free_spans.pop_back();
    } else {
      step.out = static_cast<int>(code.spans++);
    }
    span_of[value] = step.out;
    for (std::size_t k = 0; k < reads; ++k) {
      const std::uint32_t v = in.values[k];
      const bool again = k > 0 && (v == in.values[0] || (k == 2 && v == in.values[1]));
      if (v != 0 && !again && last_read[v] == i && v != program.result) free_spans.push_back(span_of[v]);
    }
    // No instruction reads a value before it is made, so a last reader of 0 means none.
    if (last_read[value] == 0 && value != program.result && step.out >= 0) free_spans.push_back(step.out);
    code.steps.push_back(step);
  }
  if (program.result != 0) code.result = span_of[program.result];

  // Reads laid wholly under a value made before them: a picture under an opaque bubble, the screen under its
  // shadow and camera.
  std::vector<std::size_t> readers(count + 1, 0);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t reads = program.code[i].code == Code::kernel ? 3 : program.code[i].code == Code::clip ? 1 : 0;
    for (std::size_t k = 0; k < reads; ++k) ++readers[program.code[i].values[k]];
  }
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t value = static_cast<std::uint32_t>(i + 1);
    if (program.code[i].code != Code::read || readers[value] != 1 || value == program.result) continue;
    const FusedProgram::Instruction& reader = program.code[last_read[value]];
    const std::uint32_t top = reader.values[0];
    if (reader.code != Code::kernel || static_cast<Op>(reader.op) != Op::source_over || reader.values[1] != value ||
        top == 0 || top >= value) {
      continue;
    }
    code.steps[i].under = span_of[top];
  }

  // The first step of the work each value needs: itself, or the first step of a value it reads.
  code.clips_from.resize(count);
  std::vector<std::size_t> first(count);
  for (std::size_t i = 0; i < count; ++i) {
    first[i] = i;
    for (const std::uint32_t v : program.code[i].values) {
      if (v != 0) first[i] = std::min(first[i], first[v - 1]);
    }
    const FusedProgram::Instruction& in = program.code[i];
    if (in.code != Code::clip || in.map || in.values[0] == 0) continue;
    // The child's values are first[i] + 1 … i; none may be read after the clip or be the result.
    bool own = program.result <= first[i] || program.result > i;
    for (std::size_t k = first[i]; k < i; ++k) own = own && last_read[k + 1] <= i;
    if (own) code.clips_from[first[i]].insert(code.clips_from[first[i]].begin(), i);
  }
  return code;
}

// Whether no point of the span has any coverage of the rectangle (x, y, width, height): the pixel boxes of
// the span's points, first to last along x, miss it.
bool misses(const Points& p, int n, const Vec4& r) {
  const float left = p.x[0] - 0.5f;
  const float right = p.x[n - 1] + 0.5f;
  const float low = p.y[0] - 0.5f;
  const float high = p.y[0] + 0.5f;
  return right <= r[0] || left >= r[0] + r[2] || high <= r[1] || low >= r[1] + r[3];
}

// Whether every lane of the span is wholly opaque.
CORVELIN_VECTOR_CLONES
bool opaque(const Pixels& p, int n) {
  int below = 0;
  for (int i = 0; i < n; ++i) below |= p.c[3][i] == 1.0f ? 0 : 1;
  return below == 0;
}

CORVELIN_VECTOR_CLONES
void fused_rows(const CpuProgram& program, const DrawState& d, std::uint32_t x0, std::uint32_t y, int n, Pixels& out) {
  const FusedCode& code = *program.fused;
  if (code.transparent) return clear(out, n);
  thread_local std::vector<Pixels> scratch;
  if (scratch.size() < code.spans) scratch.resize(code.spans);

  const auto params = [&](std::size_t at) { return at < kMaxParams ? &d.params[at] : kNoParams.data(); };
  const auto value = [&](int span) -> const Pixels& {
    return span < 0 ? kTransparent : scratch[static_cast<std::size_t>(span)];
  };
  Points p;
  bool have_points = false;
  Points mapped;
  const auto point_of = [&](const FusedCode::Step& s) -> const Points& {
    if (!have_points) {
      row_points(d.origin_x, d.origin_y, x0, y, n, p);
      have_points = true;
    }
    if (s.map < 0) return p;
    mapped = p;
    const Vec4* m = params(static_cast<std::size_t>(s.map));
    map_points(m[0], m[1], mapped, n);
    return mapped;
  };

  // The step after a clip that begins its child's work at step i and that nothing of this span shows
  // through, its value made transparent; else i.
  const auto skipped_to = [&](std::size_t i) {
    for (const std::size_t clip : code.clips_from[i]) {
      const FusedCode::Step& c = code.steps[clip];
      if (!misses(point_of(c), n, *params(c.at))) continue;
      clear(c.out < 0 ? out : scratch[static_cast<std::size_t>(c.out)], n);
      return clip + 1;
    }
    return i;
  };

  std::size_t i = 0;
  while (i < code.steps.size()) {
    if (const std::size_t next = skipped_to(i); next != i) {
      i = next;
      continue;
    }
    const FusedCode::Step& s = code.steps[i++];
    Pixels& to = s.out < 0 ? out : scratch[static_cast<std::size_t>(s.out)];
    switch (s.code) {
      case FusedProgram::Code::read:
        if (s.under >= 0 && opaque(scratch[static_cast<std::size_t>(s.under)], n)) {
          clear(to, n);
        } else if (s.at < kMaxInputs) {
          sample_row(d.samplers[s.at], d.origin_x, d.origin_y, x0, y, n, to);
        } else {
          clear(to, n);
        }
        break;
      case FusedProgram::Code::kernel:
        if (s.kernel == nullptr) {
          clear(to, n);
        } else {
          s.kernel({&value(s.in[0]), &value(s.in[1]), &value(s.in[2]), params(s.at), &d.aux0, n}, to);
        }
        break;
      case FusedProgram::Code::generator: generate(s.op, params(s.at), point_of(s), n, to); break;
      case FusedProgram::Code::clip: {
        const Points& at = point_of(s);
        const Vec4& r = *params(s.at);
        const Pixels& from = value(s.in[0]);
        alignas(64) float cov[kLanes];
        for (int k = 0; k < n; ++k) cov[k] = coverage(at.x[k], at.y[k], r[0], r[1], r[2], r[3]);
        // As a sampler's coverage: where there is none, transparent whatever the child holds.
        for (int ch = 0; ch < 4; ++ch) {
          for (int k = 0; k < n; ++k) to.c[ch][k] = cov[k] > 0 ? from.c[ch][k] * cov[k] : 0.0f;
        }
        break;
      }
    }
  }
  if (code.result >= 0) out = scratch[static_cast<std::size_t>(code.result)];
}

}  // namespace

std::shared_ptr<const CpuProgram> fused_program(std::string_view text) {
  auto program = std::make_shared<CpuProgram>();
  if (const auto parsed = parse_fused_program(text)) {
    program->fused = std::make_shared<const FusedCode>(plan(*parsed));
    program->rows = fused_rows;
    program->weight = static_cast<std::uint32_t>(std::clamp<std::size_t>(program->fused->steps.size(), 1, 64));
  }
  return program;
}

}  // namespace corvelin::image
