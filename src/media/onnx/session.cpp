/*
 * Runs ONNX models through the C API of a loaded runtime. Both factories go through open_session,
 * which sets the thread options, lets a callback create the session from a path or bytes, and
 * records the inputs and outputs that describe finds. A run checks the output names, lays the
 * runtime's values over the tensors' own memory and calls Run: run copies the results out, while
 * run_into has them written straight into the caller's tensors. Sessions, options and values sit
 * in owners, so an early return through TRY releases them too, and failures come back as text.
 */
#include "media/onnx/session.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <onnxruntime_c_api.h>

#include "media/onnx/runtime.h"

namespace corvelin::onnx {

namespace {

// A runtime object released by its own release function whichever way the scope is left.
template <class T>
using Owned = std::unique_ptr<T, void (*)(T*)>;

// Nothing, or the runtime's sentence for a failed call; the status is released either way.
Result<void, std::string> checked(const OrtApi& api, OrtStatus* status) {
  if (!status) return {};
  // The message lives inside the status, so it must be copied before the release.
  std::string message = api.GetErrorMessage(status);
  api.ReleaseStatus(status);
  return unexpected(std::move(message));
}

ElementType element_type_of(ONNXTensorElementDataType type) {
  switch (type) {
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT: return ElementType::float32;
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_UINT8: return ElementType::uint8;
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_INT8: return ElementType::int8;
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_INT32: return ElementType::int32;
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_INT64: return ElementType::int64;
    default: return ElementType::other;
  }
}

std::string shape_text(std::span<const std::int64_t> shape) { return fmt::format("[{}]", fmt::join(shape, ", ")); }

// The errors of a bad call, apart from the path every good run takes.
[[gnu::cold, gnu::noinline]] std::string no_such_output(const std::string& name) {
  return fmt::format("the model has no output named {}", name);
}
[[gnu::cold, gnu::noinline]] std::string impossible_shape(const char* role, const NamedTensor& tensor) {
  return fmt::format("the {} {} has the shape {}, which no tensor can have", role, tensor.name,
                     shape_text(tensor.shape));
}
[[gnu::cold, gnu::noinline]] std::string wrong_count(const char* role, const NamedTensor& tensor, std::size_t count) {
  return fmt::format("the {} {} holds {} values, not the {} of its shape {}", role, tensor.name, tensor.element_count(),
                     count, shape_text(tensor.shape));
}
[[gnu::cold, gnu::noinline]] std::string no_value(const std::string& name) {
  return fmt::format("the model gave no value for its output {}", name);
}

// Without the cap, a count above INT_MAX could turn negative: 3000000000 becomes 2147483647 here.
int thread_count(std::uint32_t threads) { return threads > INT_MAX ? INT_MAX : static_cast<int>(threads); }

Result<std::vector<TensorInfo>, std::string> describe(const OrtApi& api, const OrtSession* session, bool inputs) {
  std::size_t count = 0;
  TRY(checked(api, inputs ? api.SessionGetInputCount(session, &count) : api.SessionGetOutputCount(session, &count)));
  OrtAllocator* allocator = nullptr;
  TRY(checked(api, api.GetAllocatorWithDefaultOptions(&allocator)));
  std::vector<TensorInfo> described;
  for (std::size_t i = 0; i < count; ++i) {
    TensorInfo info;
    char* name = nullptr;
    TRY(checked(api, inputs ? api.SessionGetInputName(session, i, allocator, &name)
                            : api.SessionGetOutputName(session, i, allocator, &name)));
    // The runtime allocated the name, so it is copied and then handed back to the same allocator.
    info.name = name;
    TRY(checked(api, api.AllocatorFree(allocator, name)));

    OrtTypeInfo* raw_type = nullptr;
    TRY(checked(api, inputs ? api.SessionGetInputTypeInfo(session, i, &raw_type)
                            : api.SessionGetOutputTypeInfo(session, i, &raw_type)));
    Owned<OrtTypeInfo> type(raw_type, api.ReleaseTypeInfo);
    ONNXType kind = ONNX_TYPE_UNKNOWN;
    TRY(checked(api, api.GetOnnxTypeFromTypeInfo(type.get(), &kind)));
    // Points into the type object, so it is valid only while `type` lives.
    const OrtTensorTypeAndShapeInfo* tensor = nullptr;
    // An input or output that is no tensor, such as a sequence or map, keeps a null pointer; it is
    // still listed, with its name and the defaults of TensorInfo, so the list stays in the model's
    // order.
    if (kind == ONNX_TYPE_TENSOR) TRY(checked(api, api.CastTypeInfoToTensorInfo(type.get(), &tensor)));
    if (tensor) {
      ONNXTensorElementDataType element = ONNX_TENSOR_ELEMENT_DATA_TYPE_UNDEFINED;
      TRY(checked(api, api.GetTensorElementType(tensor, &element)));
      info.element_type = element_type_of(element);
      std::size_t rank = 0;
      TRY(checked(api, api.GetDimensionsCount(tensor, &rank)));
      std::vector<std::int64_t> sizes(rank);
      std::vector<const char*> symbols(rank, nullptr);
      TRY(checked(api, api.GetDimensions(tensor, sizes.data(), rank)));
      TRY(checked(api, api.GetSymbolicDimensions(tensor, symbols.data(), rank)));
      for (std::size_t d = 0; d < rank; ++d) {
        // A size the model leaves open comes as a negative number and is stored as -1. A fixed 4
        // without a symbol gives {4, ""}, an open one called batch gives {-1, "batch"}.
        info.shape.push_back({sizes[d] < 0 ? -1 : sizes[d], symbols[d] ? symbols[d] : ""});
      }
    }
    described.push_back(std::move(info));
  }
  return described;
}

// The element count a shape asks for, when every size is 0 or more and the bytes fit in memory.
std::optional<std::size_t> element_count_of(std::span<const std::int64_t> shape, std::size_t element_size) {
  // Starting at 1 gives a scalar, whose shape is empty, its one element. [4, 2] gives 8, and [0,
  // 5] gives 0, which is a valid empty tensor.
  std::size_t count = 1;
  for (std::int64_t size : shape) {
    if (size < 0) return std::nullopt;
    // The product must not wrap: with a 64-bit size, [4294967296, 4294967296] would come out as 0
    // and pass for an empty tensor.
    if (__builtin_mul_overflow(count, static_cast<std::size_t>(size), &count)) return std::nullopt;
  }
  std::size_t bytes = 0;
  if (__builtin_mul_overflow(count, element_size, &bytes)) return std::nullopt;
  return count;
}

template <class T>
std::vector<T> copied(const void* data, std::size_t count) {
  if (count == 0) return {};
  const T* first = static_cast<const T*>(data);
  return std::vector<T>(first, first + count);
}

// The output's elements, copied out, with its shape (read in place: nothing is allocated for it).
Result<NamedTensor, std::string> read_output(const OrtApi& api, OrtValue* value, const std::string& name) {
  ONNXTensorElementDataType element = ONNX_TENSOR_ELEMENT_DATA_TYPE_UNDEFINED;
  const std::int64_t* dims = nullptr;
  std::size_t rank = 0;
  // `dims` points into the value, so the shape is copied below while the value is still alive. The
  // runtime's own message is dropped for one that names the output.
  if (OrtStatus* status = api.GetTensorElementTypeAndShapeDataReference(value, &element, &dims, &rank)) {
    api.ReleaseStatus(status);
    return unexpected(fmt::format("the output {} isn't a tensor", name));
  }
  NamedTensor tensor{name, std::vector<std::int64_t>(dims, dims + rank), {}};
  std::size_t count = 1;
  // A scalar has no sizes and keeps the count of 1. A zero size makes the count 0, and the data is
  // then not asked for.
  for (std::int64_t d : tensor.shape) count *= static_cast<std::size_t>(d < 0 ? 0 : d);
  void* data = nullptr;
  if (count > 0) TRY(checked(api, api.GetTensorMutableData(value, &data)));
  switch (element_type_of(element)) {
    case ElementType::float32: tensor.data = copied<float>(data, count); break;
    case ElementType::int32: tensor.data = copied<std::int32_t>(data, count); break;
    case ElementType::int64: tensor.data = copied<std::int64_t>(data, count); break;
    case ElementType::uint8: tensor.data = copied<std::uint8_t>(data, count); break;
    case ElementType::int8: tensor.data = copied<std::int8_t>(data, count); break;
    case ElementType::other:
      return unexpected(fmt::format("the output {} holds elements of ONNX type {}, which are not read here", name,
                                    static_cast<int>(element)));
  }
  return tensor;
}

// Room for the names or values of one run, on the stack for the usual few (a run of a small graph costs a few
// microseconds, and heap allocations show in that).
template <class T>
class RunSlots {
 public:
  // Up to 16 entries use the inline array and 17 or more the vector, which is sized once so slots_
  // stays valid. Each slot in use starts as T{}, which for the pointers kept here is null;
  // RunValues and Run depend on that.
  explicit RunSlots(std::size_t count) {
    if (count > kInline) {
      heap_.resize(count);
      slots_ = heap_.data();
    }
    std::fill_n(slots_, count, T{});
  }
  // slots_ may point at this object's own inline_, so a copy would point into the original.
  RunSlots(const RunSlots&) = delete;
  RunSlots& operator=(const RunSlots&) = delete;
  T* data() { return slots_; }

 private:
  static constexpr std::size_t kInline = 16;
  T inline_[kInline];
  std::vector<T> heap_;
  T* slots_ = inline_;
};

// The values of one run, inputs then outputs, each released when the run is over.
class RunValues : public RunSlots<OrtValue*> {
 public:
  RunValues(const OrtApi& api, std::size_t count) : RunSlots(count), api_(api), count_(count) {}
  ~RunValues() {
    // Slots the run never reached are still null, which ReleaseValue accepts, so a run that stops
    // halfway needs no separate count.
    for (std::size_t i = 0; i < count_; ++i) api_.ReleaseValue(data()[i]);
  }
  OrtValue** at(std::size_t index) { return data() + index; }

 private:
  const OrtApi& api_;
  std::size_t count_;
};

// The cast works because ElementType carries ONNX's own numbers, so int64 is 7 on both sides; its
// enumerators must keep those values.
ONNXTensorElementDataType runtime_type_of(ElementType type) { return static_cast<ONNXTensorElementDataType>(type); }

}  // namespace

// Members are destroyed in reverse order, so the session and the memory description are released
// before the runtime pointer goes. Both release functions come from the table `api` refers to.
struct Session::State {
  std::shared_ptr<const OnnxRuntime> runtime;
  const OrtApi& api;
  Owned<OrtSession> session;
  Owned<OrtMemoryInfo> memory;
  std::vector<TensorInfo> inputs;
  std::vector<TensorInfo> outputs;
};

namespace {

template <class Make>
Result<std::unique_ptr<Session::State>, std::string> open_session(std::shared_ptr<const OnnxRuntime> runtime,
                                                                  SessionSettings settings, const Make& make) {
  if (!runtime || !runtime->api || !runtime->env) return unexpected(std::string("ONNX Runtime isn't loaded"));
  const OrtApi& api = *runtime->api;
  OrtSessionOptions* raw_options = nullptr;
  TRY(checked(api, api.CreateSessionOptions(&raw_options)));
  Owned<OrtSessionOptions> options(raw_options, api.ReleaseSessionOptions);
  if (settings.intra_op_threads > 0) {
    TRY(checked(api, api.SetIntraOpNumThreads(options.get(), thread_count(settings.intra_op_threads))));
  }
  if (settings.inter_op_threads > 0) {
    TRY(checked(api, api.SetInterOpNumThreads(options.get(), thread_count(settings.inter_op_threads))));
  }
  OrtSession* raw_session = nullptr;
  // `make` is the one step in which from_file and from_bytes differ.
  TRY(checked(api, make(api, runtime->env, options.get(), &raw_session)));
  Owned<OrtSession> session(raw_session, api.ReleaseSession);
  OrtMemoryInfo* raw_memory = nullptr;
  TRY(checked(api, api.CreateCpuMemoryInfo(OrtArenaAllocator, OrtMemTypeDefault, &raw_memory)));
  Owned<OrtMemoryInfo> memory(raw_memory, api.ReleaseMemoryInfo);
  auto inputs = TRY(describe(api, session.get(), true));
  auto outputs = TRY(describe(api, session.get(), false));
  return std::make_unique<Session::State>(Session::State{std::move(runtime), api, std::move(session), std::move(memory),
                                                         std::move(inputs), std::move(outputs)});
}

}  // namespace

Result<Session, std::string> Session::from_file(std::shared_ptr<const OnnxRuntime> runtime,
                                                const std::filesystem::path& model, SessionSettings settings) {
  auto state = TRY(open_session(std::move(runtime), settings,
                                [&](const OrtApi& api, const OrtEnv* env, const OrtSessionOptions* options,
                                    OrtSession** out) { return api.CreateSession(env, model.c_str(), options, out); }));
  return Session(std::move(state));
}

Result<Session, std::string> Session::from_bytes(std::shared_ptr<const OnnxRuntime> runtime, std::string_view model,
                                                 SessionSettings settings) {
  auto state =
      TRY(open_session(std::move(runtime), settings,
                       [&](const OrtApi& api, const OrtEnv* env, const OrtSessionOptions* options, OrtSession** out) {
                         return api.CreateSessionFromArray(env, model.data(), model.size(), options, out);
                       }));
  return Session(std::move(state));
}

Session::Session(std::unique_ptr<State> state) : state_(std::move(state)) {}
// Defaulted here, where State is a complete type, as its unique_ptr needs for deletion. A session
// moved from has no state left, so the accessors and the runs must not be called on it.
Session::Session(Session&&) noexcept = default;
Session& Session::operator=(Session&&) noexcept = default;
Session::~Session() = default;

const std::vector<TensorInfo>& Session::inputs() const { return state_->inputs; }
const std::vector<TensorInfo>& Session::outputs() const { return state_->outputs; }
OrtSession* Session::handle() const { return state_->session.get(); }

namespace {

// The runtime's value over a tensor's own elements (read, or for an output written, in place); a tensor of no
// elements still needs an address.
Result<void, std::string> wrap(const OrtApi& api, const OrtMemoryInfo* memory, const char* role,
                               const NamedTensor& tensor, OrtValue** value) {
  // Static, so its address outlives the call: the value made below keeps the pointer until the run
  // is over.
  static const std::int64_t nothing = 0;
  auto [address, element_size] = std::visit(
      [](const auto& elements) { return std::pair(static_cast<const void*>(elements.data()), sizeof(elements[0])); },
      tensor.data);
  auto count = element_count_of(tensor.shape, element_size);
  if (!count) return unexpected(impossible_shape(role, tensor));
  // The byte length passed below comes from the shape, so without this check a shape of [4, 2]
  // over six floats would let the runtime go past the vector.
  if (*count != tensor.element_count()) return unexpected(wrong_count(role, tensor, *count));
  // The API takes one non-const pointer for inputs and outputs alike. Inputs are only read;
  // outputs come from run_into, whose span is mutable.
  void* data = const_cast<void*>(*count > 0 ? address : &nothing);
  // The value borrows the elements and doesn't own them, so the tensor must stay in place until
  // the value is released.
  return checked(
      api, api.CreateTensorWithDataAsOrtValue(memory, data, *count * element_size, tensor.shape.data(),
                                              tensor.shape.size(), runtime_type_of(tensor.element_type()), value));
}

// The inputs' names and values, first in a run's slots.
Result<void, std::string> wrap_inputs(const OrtApi& api, const OrtMemoryInfo* memory,
                                      std::span<const NamedTensor> inputs, const char** names, RunValues& values) {
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    TRY(wrap(api, memory, "input", inputs[i], values.at(i)));
    names[i] = inputs[i].name.c_str();
  }
  return {};
}

bool has_output(const std::vector<TensorInfo>& outputs, const std::string& name) {
  for (const TensorInfo& output : outputs) {
    if (output.name == name) return true;
  }
  return false;
}

}  // namespace

Result<std::vector<NamedTensor>, std::string> Session::run(std::span<const NamedTensor> inputs,
                                                           std::span<const std::string> wanted) const {
  const OrtApi& api = state_->api;
  // Names and values of the run side by side: the inputs' first, then the wanted outputs'.
  const std::size_t count = inputs.size() + wanted.size();
  // With two inputs and three wanted outputs there are five slots: 0 and 1 for the inputs, 2 to 4
  // for the outputs.
  RunSlots<const char*> slots(count);
  const char** names = slots.data();
  RunValues values(api, count);

  for (std::size_t i = 0; i < wanted.size(); ++i) {
    if (!has_output(state_->outputs, wanted[i])) return unexpected(no_such_output(wanted[i]));
    names[inputs.size() + i] = wanted[i].c_str();
  }
  TRY(wrap_inputs(api, state_->memory.get(), inputs, names, values));

  // These slots are still null, which tells Run to allocate the outputs itself; `values` then owns
  // and releases them.
  OrtValue** produced = values.at(inputs.size());
  TRY(checked(api, api.Run(state_->session.get(), nullptr, names, values.at(0), inputs.size(), names + inputs.size(),
                           wanted.size(), produced)));

  std::vector<NamedTensor> results;
  results.reserve(wanted.size());
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    if (!produced[i]) return unexpected(no_value(wanted[i]));
    // read_output copies the elements, so the result stays valid after `values` releases the
    // runtime's tensors on return.
    results.push_back(TRY(read_output(api, produced[i], wanted[i])));
  }
  return results;
}

Result<void, std::string> Session::run_into(std::span<const NamedTensor> inputs, std::span<NamedTensor> outputs) const {
  const OrtApi& api = state_->api;
  const std::size_t count = inputs.size() + outputs.size();
  RunSlots<const char*> slots(count);
  const char** names = slots.data();
  RunValues values(api, count);
  TRY(wrap_inputs(api, state_->memory.get(), inputs, names, values));
  // Each output tensor already has its shape and elements, and they must fit what the model
  // produces, because nothing is resized here. The name check comes first, since wrap would accept
  // a tensor of any name.
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    if (!has_output(state_->outputs, outputs[i].name)) return unexpected(no_such_output(outputs[i].name));
    TRY(wrap(api, state_->memory.get(), "output", outputs[i], values.at(inputs.size() + i)));
    names[inputs.size() + i] = outputs[i].name.c_str();
  }
  // The output slots hold wrapped tensors, not null, so Run writes into the caller's vectors.
  // Releasing the values afterwards leaves those vectors alone. If the run fails, their contents
  // shouldn't be relied on.
  return checked(api, api.Run(state_->session.get(), nullptr, names, values.at(0), inputs.size(), names + inputs.size(),
                              outputs.size(), values.at(inputs.size())));
}

}  // namespace corvelin::onnx
