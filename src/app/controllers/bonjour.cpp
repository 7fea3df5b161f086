/*
 * Registers a DNS-SD service with the Avahi daemon and keeps it registered while the returned
 * object lives. A registration makes its client and adds the service on the caller's thread, and
 * only then starts its poll thread, so an early failure can be returned as an error. After that
 * the callbacks take over: they withdraw the service while the daemon sorts out its host name, add
 * it again afterwards, and pick another name on a collision.
 */
#include "app/controllers/bonjour.h"

#include <net/if.h>

#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/thread-watch.h>

#include <fmt/format.h>

namespace corvelin::app::controllers::bonjour {

namespace {

std::string registration_refused(int error) {
  return fmt::format("Bonjour didn't take the registration (error {}).", error);
}

// One service kept registered by its own Avahi client and poll thread. The callbacks run on that thread (or
// inside the calls made before it starts), and only they touch the group and the name once it runs.
class AvahiRegistration final : public Advertisement {
 public:
  AvahiRegistration(std::string type, std::uint16_t port, AvahiIfIndex interface)
      : type_(std::move(type)), port_(port), interface_(interface) {}

  // The thread is stopped first, so no callback can run while the client and the name are being
  // freed. The poll object goes last because the client was built on it. The null checks cover a
  // start() that failed partway.
  ~AvahiRegistration() override {
    if (poll_) avahi_threaded_poll_stop(poll_);
    if (client_) avahi_client_free(client_);  // frees the group with it
    if (name_) avahi_free(name_);
    if (poll_) avahi_threaded_poll_free(poll_);
  }

  // 0, or Avahi's error number.
  int start() {
    poll_ = avahi_threaded_poll_new();
    if (!poll_) return AVAHI_ERR_NO_MEMORY;
    int error = 0;
    client_ = avahi_client_new(avahi_threaded_poll_get(poll_), AvahiClientFlags(0), &on_client, this, &error);
    if (!client_) return error;
    if (avahi_client_get_state(client_) == AVAHI_CLIENT_S_RUNNING) {
      if (const int added = add_service(); added != 0) return added;
    }
    if (avahi_threaded_poll_start(poll_) < 0) return AVAHI_ERR_FAILURE;
    return 0;
  }

 private:
  int add_service() {
    // Taken from the host only the first time; a name changed by a collision is kept for later
    // registrations.
    if (!name_) name_ = avahi_strdup(avahi_client_get_host_name(client_));
    if (!group_) group_ = avahi_entry_group_new(client_, &on_group, this);
    if (!group_) return avahi_client_errno(client_);
    // A group with entries is already registered, and adding the service again would double it.
    // After a reset the group is empty and the code goes on.
    if (!avahi_entry_group_is_empty(group_)) return 0;
    int result = avahi_entry_group_add_service(group_, interface_, AVAHI_PROTO_UNSPEC, AvahiPublishFlags(0), name_,
                                               type_.c_str(), nullptr, nullptr, port_, nullptr);
    // A clash on this same computer shows up here at once; one found on the network comes later,
    // through on_group.
    if (result == AVAHI_ERR_COLLISION) {
      rename();
      return add_service();
    }
    if (result < 0) return result;
    // Nothing is published until the group is committed.
    result = avahi_entry_group_commit(group_);
    return result < 0 ? result : 0;
  }

  // Avahi derives the new name from the old: "studio" becomes "studio #2", then "studio #3". The
  // reset matters as much as the name, since add_service() leaves a group with entries alone.
  void rename() {
    char* other = avahi_alternative_service_name(name_);
    avahi_free(name_);
    name_ = other;
    if (group_) avahi_entry_group_reset(group_);
  }

  static void on_group(AvahiEntryGroup* group, AvahiEntryGroupState state, void* self_pointer) {
    auto* self = static_cast<AvahiRegistration*>(self_pointer);
    // Avahi may call this before avahi_entry_group_new() has returned, so the pointer is stored
    // here too. on_client does the same for the client.
    self->group_ = group;
    if (state == AVAHI_ENTRY_GROUP_COLLISION) {
      self->rename();
      self->add_service();
    }
  }

  static void on_client(AvahiClient* client, AvahiClientState state, void* self_pointer) {
    auto* self = static_cast<AvahiRegistration*>(self_pointer);
    self->client_ = client;
    switch (state) {
      case AVAHI_CLIENT_S_RUNNING:
        // Only once the poll runs: the first registration is made by start() itself, where it can fail.
        if (self->group_) self->add_service();
        break;
      case AVAHI_CLIENT_S_COLLISION:
      case AVAHI_CLIENT_S_REGISTERING:
        // The entries are withdrawn while the host name is unsettled. The next running state finds
        // the group empty and adds the service again.
        if (self->group_) avahi_entry_group_reset(self->group_);
        break;
      default: break;
    }
  }

  std::string type_;
  std::uint16_t port_;
  AvahiIfIndex interface_;
  AvahiThreadedPoll* poll_ = nullptr;
  AvahiClient* client_ = nullptr;
  AvahiEntryGroup* group_ = nullptr;
  char* name_ = nullptr;
};

class AvahiAdvertiser final : public Advertiser {
 public:
  Result<std::unique_ptr<Advertisement>, std::string> register_service(std::string_view type, std::uint16_t port,
                                                                       bool local_only) override {
    if (type.find('\0') != std::string_view::npos)
      return unexpected(std::string("The service type has a NUL character in it."));
    // Avahi has no local-only interface of its own: the loopback interface keeps the service on this computer.
    AvahiIfIndex interface = AVAHI_IF_UNSPEC;
    if (local_only) {
      const unsigned loopback = ::if_nametoindex("lo");
      if (loopback != 0) interface = static_cast<AvahiIfIndex>(loopback);
    }
    auto registration = std::make_unique<AvahiRegistration>(std::string(type), port, interface);
    // On an error the registration is destroyed on return, and its destructor releases whatever
    // start() had made.
    if (const int error = registration->start(); error != 0) return unexpected(registration_refused(error));
    return std::unique_ptr<Advertisement>(std::move(registration));
  }
};

}  // namespace

std::shared_ptr<Advertiser> avahi_advertiser() { return std::make_shared<AvahiAdvertiser>(); }

}  // namespace corvelin::app::controllers::bonjour
