#include "ui/desktop/application_service.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QStringList>
#include <QVariantMap>

#include <fmt/format.h>

#include "ui/core/app.h"
#include "ui/desktop/app_events.h"
#include "ui/platform/qt_text.h"

namespace corvelin::ui {
namespace {

constexpr const char* kServeConnection = "corvelin-application";
constexpr const char* kHandOverConnection = "corvelin-hand-over";
constexpr int kHandOverTimeoutMs = 2000;

QString interface_name() { return QStringLiteral("org.freedesktop.Application"); }

// The object path the interface lives at: the id with its dots as slashes.
QString object_path(const QString& id) {
  QString path = QLatin1Char('/') + id;
  path.replace(u'.', u'/').replace(u'-', u'_');
  return path;
}

class ApplicationObject final : public QDBusVirtualObject {
 public:
  explicit ApplicationObject(App& app) : app_(app) {}

  QString introspect(const QString&) const override {
    return QStringLiteral(
        "<interface name=\"org.freedesktop.Application\">"
        "<method name=\"Activate\"><arg type=\"a{sv}\" name=\"platform_data\" direction=\"in\"/></method>"
        "<method name=\"Open\"><arg type=\"as\" name=\"uris\" direction=\"in\"/>"
        "<arg type=\"a{sv}\" name=\"platform_data\" direction=\"in\"/></method>"
        "<method name=\"ActivateAction\"><arg type=\"s\" name=\"action_name\" direction=\"in\"/>"
        "<arg type=\"av\" name=\"parameter\" direction=\"in\"/>"
        "<arg type=\"a{sv}\" name=\"platform_data\" direction=\"in\"/></method>"
        "</interface>");
  }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.interface() != interface_name()) return false;
    if (message.member() == QLatin1String("Activate")) {
      deliver([](App& app) { deliver_reopen(app); });
    } else if (message.member() == QLatin1String("Open")) {
      // Checked here: the bus passes a call on to a virtual object whatever its arguments.
      if (!message.signature().startsWith(QLatin1String("as"))) {
        connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                                                 QStringLiteral("Open takes a list of links.")));
        return true;
      }
      std::vector<std::string> urls;
      for (const QString& url : message.arguments().front().toStringList()) urls.push_back(from_qt(url));
      deliver([urls = std::move(urls)](App& app) { deliver_open_urls(app, urls); });
    } else {
      connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.NotSupported"),
                                               QStringLiteral("Only Activate and Open are served.")));
      return true;
    }
    connection.send(message.createReply());
    return true;
  }

  // Stops deliveries already on their way.
  void close() { *open_ = false; }

 private:
  template <class F>
  void deliver(F handle) {
    app_.dispatcher().dispatch_on_main_thread([app = &app_, open = open_, handle = std::move(handle)] {
      if (*open) handle(*app);
    });
  }

  App& app_;
  std::shared_ptr<bool> open_ = std::make_shared<bool>(true);
};

}  // namespace

struct ApplicationService::Served {
  QString id;
  ApplicationObject object;
  // What this one registered: a refused second serving must not take the first one's away.
  bool object_registered = false;
  bool service_registered = false;

  Served(App& app, QString id) : id(std::move(id)), object(app) {}
  ~Served() {
    object.close();
    QDBusConnection bus(QString::fromLatin1(kServeConnection));
    if (service_registered) bus.unregisterService(id);
    if (object_registered) bus.unregisterObject(object_path(id));
  }
};

ApplicationService::ApplicationService(std::unique_ptr<Served> served) : served_(std::move(served)) {}
ApplicationService::ApplicationService(ApplicationService&&) noexcept = default;
ApplicationService& ApplicationService::operator=(ApplicationService&&) noexcept = default;
ApplicationService::~ApplicationService() = default;

Result<ApplicationService, std::string> serve_application(App& app, std::string_view id) {
  QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, kServeConnection);
  if (!bus.isConnected()) {
    QDBusConnection::disconnectFromBus(kServeConnection);
    return unexpected(std::string("there is no session bus to reach the application by"));
  }
  auto served = std::make_unique<ApplicationService::Served>(app, qt_text(id));
  if (bus.interface()->isServiceRegistered(served->id).value()) {
    return unexpected(fmt::format("another process serves {} already", id));
  }
  served->object_registered = bus.registerVirtualObject(object_path(served->id), &served->object);
  if (!served->object_registered) {
    return unexpected(fmt::format("the application's interface couldn't be served under {}", id));
  }
  served->service_registered = bus.registerService(served->id);
  if (!served->service_registered) return unexpected(fmt::format("another process serves {} already", id));
  return ApplicationService(std::move(served));
}

Result<bool, std::string> hand_to_running_instance(std::string_view id, const std::vector<std::string>& urls) {
  QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, kHandOverConnection);
  if (!bus.isConnected()) {
    QDBusConnection::disconnectFromBus(kHandOverConnection);
    return false;
  }
  const QString service = qt_text(id);
  if (!bus.interface()->isServiceRegistered(service).value()) return false;
  QDBusMessage call =
      QDBusMessage::createMethodCall(service, object_path(service), interface_name(),
                                     urls.empty() ? QStringLiteral("Activate") : QStringLiteral("Open"));
  if (!urls.empty()) {
    QStringList links;
    for (const std::string& url : urls) links.push_back(qt_text(url));
    call << links;
  }
  call << QVariantMap();
  const QDBusMessage reply = bus.call(call, QDBus::Block, kHandOverTimeoutMs);
  if (reply.type() == QDBusMessage::ErrorMessage) {
    return unexpected(
        fmt::format("the running application didn't take the request: {}", from_qt(reply.errorMessage())));
  }
  return true;
}

}  // namespace corvelin::ui
