/*
 * Turns an archive request into one run of ProjectArchiver. The request and the service's
 * environment are gathered into ArchiveOptions, the edits the run makes are routed back through
 * apply_ops, and the archiver's result is returned as it stands. A registrar at the end ties the
 * same function to the operation catalogue, with default options.
 */
#include "api/ops/archive_ops.h"

#include <memory>
#include <utility>

#include "api/ops/apply_ops.h"
#include "api/ops/assets/asset_service.h"
#include "api/service/call_context.h"
#include "api/service/engine_service.h"
#include "api/service/operation_catalogue.h"
#include "assets/asset_library_root.h"
#include "core/files/project_folder.h"

namespace corvelin::archive_ops {

Result<ArchiveResult, ServiceError> archive(EngineService& service, const ArchiveRequest& request,
                                            const CallContext& caller, const ArchiveOpOptions& op) {
  const project_folder::ProjectFolder& folder = service.session()->folder();
  // Checked before the destination is resolved, so a twin is refused whatever "to" says.
  if (folder.is_twin()) {
    return unexpected(
        ServiceError::create(ServiceErrorCode::invalid,
                             "A Scrivala project's twin isn't archived on its own: it moves with its .scrivala "
                             "package, which the app copies and archives."));
  }
  ArchiveOptions options;
  options.shared_library = service.locate_shared_library();
  options.asset_root = asset_library::root(asset_service::process_environment());
  // A relative "to" counts from the project's folder: "../dest" from /x/Demo becomes /x/dest.
  // Without "to" the destination stays unset, and the run consolidates.
  if (request.to) options.destination = project_folder::standardized(folder.url_for_user_path(*request.to));
  options.with_cache = request.withCache;
  options.dry_run = request.dryRun;
  options.label = request.label;
  options.author = request.author ? caller.author_field(*request.author) : caller.author;
  // Fonts are looked up among the installed ones through the service's renderer (the program's own card fonts
  // among them, which travel with the program and are never collected), then in the shared library's fonts
  // folder and the asset library.
  if (service.render())
    options.fonts = InstalledFonts::with_built_in(options.asset_root, options.shared_library, service.render());

  ArchiveControl control;
  // Has to come before control is moved into the archiver; an empty std::function would throw if
  // called.
  if (op.control) op.control(control);
  // Edits are applied under the caller's own author, even when the request names another for
  // options.author.
  EditApplier applier = [&service,
                         author = caller.author](const EditBatch& batch) -> Result<std::int64_t, ServiceError> {
    auto applied = apply_ops::apply(service, ApplyRequest::from_batch(batch, false), author);
    if (!applied) return unexpected(std::move(applied.error()));
    return applied->revision;
  };
  ProjectArchiver archiver(std::move(options), service.session(), std::move(control), std::move(applier), op.observer,
                           op.seams);
  return archiver.run();
}

namespace {

const operation_catalogue::Registrar archive_operation(
    ServiceOperation::archive,
    operation_catalogue::typed<ArchiveRequest>([](EngineService& service, const ArchiveRequest& request,
                                                  const CallContext& caller) {
      return archive(service, request, caller);
    }));

}  // namespace
}  // namespace corvelin::archive_ops
