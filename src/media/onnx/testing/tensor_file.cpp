/*
 * Converts between NamedTensor and the protobuf TensorProto message. Writing visits the tensor's
 * variant to pick the field for its element type; reading switches on the message's data type and
 * takes the raw bytes or the matching typed field. read_tensor_file() parses a whole file as one
 * message and hands it to tensor_from_proto(), so read, parse and conversion failures all come
 * back as error strings.
 */
#include "media/onnx/testing/tensor_file.h"

#include <climits>
#include <cstring>

#include <fmt/format.h>
#include <onnx/onnx_pb.h>

#include "core/files/read_whole_file.h"
#include "core/overloaded.h"

namespace corvelin::onnx {

namespace {

// Converts element by element, which is how int32_data entries become uint8 or int8 values.
template <class T, class Field>
std::vector<T> typed(const Field& field) {
  return std::vector<T>(field.begin(), field.end());
}

}  // namespace

void tensor_to_proto(const NamedTensor& tensor, ::onnx::TensorProto& proto) {
  proto.set_name(tensor.name);
  proto.set_data_type(static_cast<int>(tensor.element_type()));
  for (auto d : tensor.shape) proto.add_dims(d);
  std::visit(Overloaded{
                 [&](const std::vector<float>& v) { proto.mutable_float_data()->Add(v.begin(), v.end()); },
                 [&](const std::vector<std::int64_t>& v) { proto.mutable_int64_data()->Add(v.begin(), v.end()); },
                 [&](const auto& v) {
                   for (auto x : v) proto.add_int32_data(x);
                 },
             },
             tensor.data);
}

Result<NamedTensor, std::string> tensor_from_proto(const ::onnx::TensorProto& proto) {
  NamedTensor tensor{proto.name(), {proto.dims().begin(), proto.dims().end()}, {}};
  // The element count comes from the byte count: 12 raw bytes read as float give 3 elements.
  auto from_raw = [&]<class T>(std::vector<T>& into) {
    into.resize(proto.raw_data().size() / sizeof(T));
    // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
    if (!into.empty()) std::memcpy(into.data(), proto.raw_data().data(), into.size() * sizeof(T));
  };
  // The empty vector passed in only selects T. Presence decides the source, so a raw_data field
  // that is set but empty still wins over the typed field.
  auto fill = [&]<class T, class Field>(std::vector<T> values, const Field& field) {
    if (proto.has_raw_data()) {
      from_raw(values);
    } else {
      values = typed<T>(field);
    }
    tensor.data = std::move(values);
  };
  switch (proto.data_type()) {
    case ::onnx::TensorProto::FLOAT: fill(std::vector<float>(), proto.float_data()); break;
    case ::onnx::TensorProto::INT32: fill(std::vector<std::int32_t>(), proto.int32_data()); break;
    case ::onnx::TensorProto::INT64: fill(std::vector<std::int64_t>(), proto.int64_data()); break;
    case ::onnx::TensorProto::UINT8: fill(std::vector<std::uint8_t>(), proto.int32_data()); break;
    case ::onnx::TensorProto::INT8: fill(std::vector<std::int8_t>(), proto.int32_data()); break;
    default: return unexpected(fmt::format("the tensor {} has ONNX data type {}", proto.name(), proto.data_type()));
  }
  return tensor;
}

Result<NamedTensor, std::string> read_tensor_file(const std::filesystem::path& path) {
  auto bytes = read_whole_file(path);
  if (!bytes) return unexpected(fmt::format("{}: {}", path.string(), bytes.error().message()));
  ::onnx::TensorProto proto;
  // ParseFromArray takes an int length, so the size is checked before the cast.
  if (bytes->size() > static_cast<std::size_t>(INT_MAX) ||
      !proto.ParseFromArray(bytes->data(), static_cast<int>(bytes->size()))) {
    return unexpected(fmt::format("{} isn't a TensorProto", path.string()));
  }
  return tensor_from_proto(proto);
}

}  // namespace corvelin::onnx
