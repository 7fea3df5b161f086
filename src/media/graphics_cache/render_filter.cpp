#include "media/graphics_cache/render_filter.h"

#include <fcntl.h>
#include <seccomp.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fmt/format.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string_view>

namespace corvelin::graphics_cache::hyperframes_graphic {

namespace {

struct Release {
  void operator()(void* filter) const { seccomp_release(filter); }
};

// The owner's read and search rights: what a folder needs for its tree to be listed and measured.
constexpr scmp_datum_t kOwnerReadSearch = 0500;

// A call's number on this machine's architecture; newer calls the library may not know by name have the same
// number on every architecture that took them after the tables were unified.
int call_number(const char* name, int unified) {
  const int number = seccomp_syscall_resolve_name(name);
  return number != __NR_SCMP_ERROR ? number : unified;
}

}  // namespace

Result<FileDescriptor, std::string> render_filter() {
  const auto failed = [](std::string_view why) {
    return unexpected(fmt::format("the render's system call filter can't be made: {}", why));
  };
  std::unique_ptr<void, Release> filter(seccomp_init(SCMP_ACT_ALLOW));
  if (!filter) return failed("out of memory");
  int status = 0;
  const auto rule = [&](std::uint32_t action, int call, std::initializer_list<scmp_arg_cmp> conditions) {
    if (status == 0 && call >= 0)
      status = seccomp_rule_add_array(filter.get(), action, call, static_cast<unsigned>(conditions.size()),
                                      conditions.size() ? conditions.begin() : nullptr);
  };
  // Which argument holds the mode of each call that sets a folder's mode, or makes one.
  const std::array<std::pair<int, unsigned>, 4> set_mode{
      {{SCMP_SYS(chmod), 1}, {SCMP_SYS(fchmod), 1}, {SCMP_SYS(fchmodat), 2}, {call_number("fchmodat2", 452), 2}}};
  const std::array<std::pair<int, unsigned>, 2> make_folder{{{SCMP_SYS(mkdir), 1}, {SCMP_SYS(mkdirat), 2}}};
  for (const scmp_datum_t kept : {scmp_datum_t{0}, scmp_datum_t{0100}, scmp_datum_t{0400}}) {
    for (const auto& [call, at] : set_mode)
      rule(SCMP_ACT_ERRNO(0), call, {scmp_arg_cmp{at, SCMP_CMP_MASKED_EQ, kOwnerReadSearch, kept}});
    for (const auto& [call, at] : make_folder)
      rule(SCMP_ACT_ERRNO(EPERM), call, {scmp_arg_cmp{at, SCMP_CMP_MASKED_EQ, kOwnerReadSearch, kept}});
  }
  for (const scmp_datum_t masked : {scmp_datum_t{0100}, scmp_datum_t{0400}, scmp_datum_t{0500}})
    rule(SCMP_ACT_ERRNO(EPERM), SCMP_SYS(umask), {scmp_arg_cmp{0, SCMP_CMP_MASKED_EQ, kOwnerReadSearch, masked}});
  for (const int call : {SCMP_SYS(setxattr), SCMP_SYS(lsetxattr), SCMP_SYS(fsetxattr), call_number("setxattrat", 463)})
    rule(SCMP_ACT_ERRNO(EOPNOTSUPP), call, {});
  for (const int call : {SCMP_SYS(shmget), SCMP_SYS(io_uring_setup)}) rule(SCMP_ACT_ERRNO(ENOSYS), call, {});
  // The type's low bits name it; the high ones are flags (SOCK_NONBLOCK, SOCK_CLOEXEC).
  for (const int call : {SCMP_SYS(socket), SCMP_SYS(socketpair)})
    rule(SCMP_ACT_ERRNO(EACCES), call,
         {scmp_arg_cmp{0, SCMP_CMP_MASKED_EQ, 0xffffffff, AF_UNIX},
          scmp_arg_cmp{1, SCMP_CMP_MASKED_EQ, 0xf, SOCK_DGRAM}});
  if (status != 0) return failed(std::strerror(-status));

  FileDescriptor program(::memfd_create("render-filter", MFD_CLOEXEC));
  if (program.get() < 0) return failed(std::strerror(errno));
  if (const int exported = seccomp_export_bpf(filter.get(), program.get()); exported != 0)
    return failed(std::strerror(-exported));
  if (::lseek(program.get(), 0, SEEK_SET) != 0) return failed(std::strerror(errno));
  return program;
}

}  // namespace corvelin::graphics_cache::hyperframes_graphic
