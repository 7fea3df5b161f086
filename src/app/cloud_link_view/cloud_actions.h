#pragma once
// The Cloud Link pane's actions live on the pane (cloud_link_pane.h); this names the few pieces the pane and
// tests share with them: the pane's own job controls, and the clipboard the copy writes to.

#include <memory>

namespace corvelin::ui {
class Clipboard;
}

namespace corvelin::app::cloud_link_view {

class CloudLinkPane;
class CloudLinkHost;

// Pause: only while the job prepares or uploads.
void cloud_pause(CloudLinkPane& v, CloudLinkHost& host);
// Cancel of a running job: the render, the stop flag, then the upload control.
void cloud_cancel(CloudLinkPane& v, CloudLinkHost& host);
// Cancel of a paused job: its stored upload is discarded, and the job goes either way.
void cloud_discard_paused(CloudLinkPane& v, CloudLinkHost& host);

// The clipboard a copied link goes to; the system's unless a test gave its own.
void set_cloud_clipboard(std::shared_ptr<ui::Clipboard> clipboard);

}  // namespace corvelin::app::cloud_link_view
