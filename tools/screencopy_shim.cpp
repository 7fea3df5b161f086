// For tests only, preloaded into the wlroots portal back end alone (never into the program): on a machine
// without a GPU the compositor's screen copy announces shared-memory buffers only, and that back end refuses to
// start a stream unless a DMA-BUF format was announced too. After each shared-memory announcement this tells the
// back end of a DMA-BUF format as well; with no GPU device it never allocates one and streams shared memory.

#include <dlfcn.h>

#include <cstdint>
#include <cstring>

extern "C" {

struct wl_proxy;
const char* wl_proxy_get_class(struct wl_proxy* proxy);

struct FrameListener {
  void (*buffer)(void*, wl_proxy*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t);
  void (*flags)(void*, wl_proxy*, std::uint32_t);
  void (*ready)(void*, wl_proxy*, std::uint32_t, std::uint32_t, std::uint32_t);
  void (*failed)(void*, wl_proxy*);
  void (*damage)(void*, wl_proxy*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t);
  void (*linux_dmabuf)(void*, wl_proxy*, std::uint32_t, std::uint32_t, std::uint32_t);
  void (*buffer_done)(void*, wl_proxy*);
};

// Static: only the one symbol below may leave this library.
static const FrameListener* original = nullptr;
static FrameListener wrapped{};
static constexpr std::uint32_t kXrgb8888 = 0x34325258;

static void buffer(void* data, wl_proxy* frame, std::uint32_t format, std::uint32_t width, std::uint32_t height,
                   std::uint32_t stride) {
  original->buffer(data, frame, format, width, height, stride);
  original->linux_dmabuf(data, frame, kXrgb8888, width, height);
}

// Exported in spite of the build's hidden default, since the preload exists to replace this one symbol.
__attribute__((visibility("default"))) int wl_proxy_add_listener(wl_proxy* proxy, void (**implementation)(void),
                                                                 void* data) {
  using Real = int (*)(wl_proxy*, void (**)(void), void*);
  static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "wl_proxy_add_listener"));
  if (std::strcmp(wl_proxy_get_class(proxy), "zwlr_screencopy_frame_v1") == 0) {
    original = reinterpret_cast<const FrameListener*>(implementation);
    wrapped = *original;
    wrapped.buffer = buffer;
    implementation = reinterpret_cast<void (**)(void)>(&wrapped);
  }
  return real(proxy, implementation, data);
}

}  // extern "C"
