#include "core/commands/edit_command.h"

#include <array>
#include <optional>
#include <type_traits>
#include <utility>

#include <fmt/format.h>

#include "core/commands/command_fields.h"
#include "core/json/containers.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"

namespace corvelin {

static_assert(std::is_nothrow_move_constructible_v<EditCommandValue> &&
              std::is_nothrow_move_assignable_v<EditCommandValue>);

EditCommand::EditCommand() = default;
EditCommand::EditCommand(EditCommandValue command) : value(std::move(command)) {}
EditCommand::EditCommand(const EditCommand& other) = default;
EditCommand::EditCommand(EditCommand&& other) noexcept = default;
EditCommand& EditCommand::operator=(const EditCommand& other) = default;
EditCommand& EditCommand::operator=(EditCommand&& other) noexcept = default;
EditCommand::~EditCommand() = default;

bool operator==(const EditCommand& a, const EditCommand& b) { return a.value == b.value; }

namespace {

template <std::size_t... I>
constexpr bool names_match(std::index_sequence<I...>) {
  return ((std::variant_alternative_t<I, EditCommandValue>::command_name == kEditCommandNames[I]) && ...);
}
static_assert(names_match(std::make_index_sequence<kEditCommandCount>()),
              "every command's own name stands at its number in the name table");

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// Reads one argument into `args`; false (with `error` set) when it fails.
template <class Args, class Member>
bool read_field(const Obj& o, Args& args, const ArgField<Args, Member>& field, std::optional<DecodeError>& error) {
  if constexpr (IsOptional<Member>::value) {
    auto r = o.opt<typename Member::value_type>(field.key);
    if (!r) {
      error = std::move(r).error();
      return false;
    }
    args.*field.member = std::move(r).value();
  } else {
    auto r = o.req<Member>(field.key);
    if (!r) {
      error = std::move(r).error();
      return false;
    }
    args.*field.member = std::move(r).value();
  }
  return true;
}

template <class Args, class Member>
void write_field(ObjOut& out, const Args& args, const ArgField<Args, Member>& field) {
  if constexpr (IsOptional<Member>::value)
    out.put_opt(field.key, args.*field.member);
  else
    out.put(field.key, args.*field.member);
}

// Reads the arguments in table order, stopping at the first failure.
template <class Args>
Result<EditCommand, DecodeError> read_command(const Obj& o) {
  Args args;
  std::optional<DecodeError> error;
  std::apply([&](const auto&... field) { (read_field(o, args, field, error) && ...); }, ArgFields<Args>::fields);
  if (error) return unexpected(std::move(*error));
  return EditCommand{std::move(args)};
}

using CommandReader = Result<EditCommand, DecodeError> (*)(const Obj&);

template <std::size_t... I>
constexpr std::array<CommandReader, kEditCommandCount> make_readers(std::index_sequence<I...>) {
  return {&read_command<std::variant_alternative_t<I, EditCommandValue>>...};
}
constexpr auto kReaders = make_readers(std::make_index_sequence<kEditCommandCount>());

}  // namespace

std::optional<std::size_t> edit_command_index(std::string_view name) {
  for (std::size_t i = 0; i < kEditCommandNames.size(); ++i)
    if (kEditCommandNames[i] == name) return i;
  return std::nullopt;
}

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
        std::apply([&](const auto&... field) { (write_field(out, args, field), ...); },
                   ArgFields<std::decay_t<decltype(args)>>::fields);
        return Json::from(std::move(out));
      },
      command.value);
  std::vector<Member> members;
  members.push_back(Member{std::string(command.name()), std::move(arguments)});
  return Json(Object::from_members(std::move(members)));
}

}  // namespace corvelin
