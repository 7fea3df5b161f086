#pragma once
// Each edit command's arguments as a JSON object: one generic reader and writer over the argument tables of
// command_fields.h, made family by family. A family is a run of command numbers whose readers and writers live
// in a source file of their own (reading and writing all 76 commands in one file took the compiler longer than
// any other file); JsonCodec<EditCommand> (edit_command_json.cpp) picks the family by the command's number.
// Only the codec's own sources include this header.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "core/commands/command_fields.h"
#include "core/commands/edit_command.h"
#include "core/json/containers.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"

namespace corvelin::command_codec {

// The first command number of each family.
inline constexpr std::size_t kProjectCommands = 0;       // updateProject .. placeSynced: project, tracks, media
inline constexpr std::size_t kTimelineCommands = 11;     // insertClip .. unlink: clips placed, cut, trimmed, moved
inline constexpr std::size_t kClipLookCommands = 35;     // applyLayout .. normalizeSpeech: what clips show and sound
inline constexpr std::size_t kProjectLookCommands = 52;  // addMarker .. setScene: markers, production, canvas, zooms
static_assert(std::is_same_v<std::variant_alternative_t<kTimelineCommands, EditCommandValue>, InsertClipArgs> &&
                  std::is_same_v<std::variant_alternative_t<kClipLookCommands, EditCommandValue>, ApplyLayoutArgs> &&
                  std::is_same_v<std::variant_alternative_t<kProjectLookCommands, EditCommandValue>, AddMarkerArgs>,
              "each family starts at its first command");

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// Reads one argument into `target`; false (with `error` set) when it fails. Made once per argument type and
// shared by every command of the family with an argument of that type.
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
  // alternative before this one, which over many readers costs the compiler more than all the reading.
  EditCommand command;
  command.value.emplace<Args>(std::move(args));
  return command;
}

// Writes the present arguments of a command holding `Args`.
template <class Args>
Json write_command(const EditCommand& command) {
  const Args& args = *std::get_if<Args>(&command.value);
  ObjOut out;
  std::apply([&](const auto&... field) { (write_field(out, field.key, args.*field.member), ...); },
             ArgFields<Args>::fields);
  return Json::from(std::move(out));
}

using Reader = Result<EditCommand, DecodeError> (*)(const Obj&);
using Writer = Json (*)(const EditCommand&);

// The readers and writers of the commands numbered First up to (not including) Last. `read` takes a command number
// within the family. Both are defined outside the class, so not inline: the files that only call them, under the
// explicit instantiation declarations below, make none of the family's code.
template <std::size_t First, std::size_t Last>
struct Family {
  static Result<EditCommand, DecodeError> read(std::size_t index, const Obj& arguments);
  static Json write(const EditCommand& command);

  template <std::size_t... I>
  static constexpr std::array<Reader, Last - First> readers(std::index_sequence<I...>) {
    return {&read_command<std::variant_alternative_t<First + I, EditCommandValue>>...};
  }
  template <std::size_t... I>
  static constexpr std::array<Writer, Last - First> writers(std::index_sequence<I...>) {
    return {&write_command<std::variant_alternative_t<First + I, EditCommandValue>>...};
  }
};

template <std::size_t First, std::size_t Last>
Result<EditCommand, DecodeError> Family<First, Last>::read(std::size_t index, const Obj& arguments) {
  static constexpr auto kReaders = readers(std::make_index_sequence<Last - First>());
  return kReaders[index - First](arguments);
}

template <std::size_t First, std::size_t Last>
Json Family<First, Last>::write(const EditCommand& command) {
  static constexpr auto kWriters = writers(std::make_index_sequence<Last - First>());
  return kWriters[command.index() - First](command);
}

// The families, each made in its own source file.
using ProjectCommands = Family<kProjectCommands, kTimelineCommands>;
using TimelineCommands = Family<kTimelineCommands, kClipLookCommands>;
using ClipLookCommands = Family<kClipLookCommands, kProjectLookCommands>;
using ProjectLookCommands = Family<kProjectLookCommands, kEditCommandCount>;
extern template struct Family<kProjectCommands, kTimelineCommands>;
extern template struct Family<kTimelineCommands, kClipLookCommands>;
extern template struct Family<kClipLookCommands, kProjectLookCommands>;
extern template struct Family<kProjectLookCommands, kEditCommandCount>;

}  // namespace corvelin::command_codec
