#pragma once

// Downloads that pages start (a link with `download`, an answer sent as an attachment, the
// engine's own "download linked file"): each is saved in the user's download folder under the
// name the site suggests made unique there, never over a file; the progress overlay tells the
// user where it went or why it failed, and one log line gives the path.
#include <webkit2/webkit2.h>

namespace gtkbackend {

// Watches every download the context starts, from now on. Once per context.
void watchDownloads(WebKitWebContext*);

} // namespace gtkbackend
