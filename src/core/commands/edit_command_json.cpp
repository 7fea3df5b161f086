// The JSON form of an edit command (JsonCodec<EditCommand>, declared in edit_command.h): one generic reader
// and writer over the argument tables of command_fields.h.

#include <array>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/commands/command_fields.h"
#include "core/commands/edit_command.h"
#include "core/json/containers.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"

namespace corvelin {
namespace {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// Reads one argument into `target`; false (with `error` set) when it fails. Made once per argument type and
// shared by every command with an argument of that type.
template <class Member>
bool read_field(const Obj& o, std::string_view key, Member& target, std::optional<DecodeError>& error) {
  if constexpr (IsOptional<Member>::value) {
    auto r = o.opt<typename Member::value_type>(key);
    if (!r) {
      error = std::move(r).error();
      return false;
    }
    target = std::move(r).value();
  } else {
    auto r = o.req<Member>(key);
    if (!r) {
      error = std::move(r).error();
      return false;
    }
    target = std::move(r).value();
  }
  return true;
}

template <class Member>
void write_field(ObjOut& out, std::string_view key, const Member& value) {
  if constexpr (IsOptional<Member>::value)
    out.put_opt(key, value);
  else
    out.put(key, value);
}

// Reads the arguments in table order, stopping at the first failure.
template <class Args>
Result<EditCommand, DecodeError> read_command(const Obj& o) {
  Args args;
  std::optional<DecodeError> error;
  std::apply([&](const auto&... field) { (read_field(o, field.key, args.*field.member, error) && ...); },
             ArgFields<Args>::fields);
  if (error) return unexpected(std::move(*error));
  // Emplaced rather than constructed in place: the variant's in-place constructor recurses once per
  // alternative before this one, which over 76 readers costs the compiler more than all the reading.
  EditCommand command;
  command.value.emplace<Args>(std::move(args));
  return command;
}

using CommandReader = Result<EditCommand, DecodeError> (*)(const Obj&);

template <std::size_t... I>
constexpr std::array<CommandReader, kEditCommandCount> make_readers(std::index_sequence<I...>) {
  return {&read_command<std::variant_alternative_t<I, EditCommandValue>>...};
}
constexpr auto kReaders = make_readers(std::make_index_sequence<kEditCommandCount>());

}  // namespace

Result<EditCommand, DecodeError> JsonCodec<EditCommand>::read(const Json& j) {
  const Object* envelope = j.as_object();
  if (!envelope) return unexpected(DecodeError::create("expected an object"));
  if (envelope->size() != 1) return unexpected(DecodeError::create("Invalid number of keys found, expected one."));
  const Member& only = *envelope->begin();
  const std::optional<std::size_t> index = edit_command_index(only.key);
  if (!index) return unexpected(DecodeError::create(fmt::format("Unknown command \"{}\"", only.key)));
  auto arguments = Obj::of(only.value);
  if (!arguments)
    return unexpected(DecodeError::create(fmt::format("{}: {}", only.key, arguments.error().to_string())));
  return kReaders[*index](*arguments);
}

Json JsonCodec<EditCommand>::write(const EditCommand& command) {
  Json arguments = std::visit(
      [](const auto& args) {
        ObjOut out;
        std::apply([&](const auto&... field) { (write_field(out, field.key, args.*field.member), ...); },
                   ArgFields<std::decay_t<decltype(args)>>::fields);
        return Json::from(std::move(out));
      },
      command.value);
  std::vector<Member> members;
  members.push_back(Member{std::string(command.name()), std::move(arguments)});
  return Json(Object::from_members(std::move(members)));
}

}  // namespace corvelin
