#include "gtk/WebKitDownloads.h"

#include "base/DownloadNames.h"
#include "base/RunLoop.h"
#include "gtk/GObjectHandles.h"
#include "wk/Downloads.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <system_error>

namespace gtkbackend {

namespace {

    struct Download {
        GRefPtr<WebKitDownload> download;
        SignalConnection decide;
        SignalConnection created;
        SignalConnection failed;
        SignalConnection finished;
        std::filesystem::path path;
        // The engine made the file under that name (it was free when it was chosen).
        bool createdFile { false };
        // Why it failed, once it has; told once.
        std::string failure;
    };

    // The downloads under way, each kept until the engine says it has finished.
    std::map<WebKitDownload*, std::unique_ptr<Download>>& running()
    {
        static std::map<WebKitDownload*, std::unique_ptr<Download>> downloads;
        return downloads;
    }

    Download* find(WebKitDownload* download)
    {
        auto found = running().find(download);
        return found == running().end() ? nullptr : found->second.get();
    }

    void fail(Download& state, const std::string& where, const std::string& reason)
    {
        if (!state.failure.empty())
            return;
        state.failure = reason;
        wk::Downloads::failed(where, reason);
    }

    gboolean decideDestination(WebKitDownload* download, const gchar* suggested, gpointer)
    {
        Download* state = find(download);
        if (!state)
            return FALSE;
        auto destination = wk::Downloads::choose(suggested ? suggested : "");
        if (destination.path.empty()) {
            // Named by what it would have been: the reason names the folder.
            fail(*state, base::downloadFileName(suggested ? suggested : ""), destination.failure);
            webkit_download_cancel(download);
            return TRUE;
        }
        state->path = destination.path;
        GUniquePtr<gchar> uri { g_filename_to_uri(state->path.c_str(), nullptr, nullptr) };
        // Never over a file: one that appears there meanwhile fails the download instead.
        webkit_download_set_allow_overwrite(download, FALSE);
        webkit_download_set_destination(download, uri.get());
        return TRUE;
    }

    void downloadFailed(WebKitDownload* download, GError* error, gpointer)
    {
        Download* state = find(download);
        if (!state || !state->failure.empty())
            return;
        // Nothing of a failed download stays. What it made under its name is its own; a file
        // that came there meanwhile (the reason it failed) is someone else's.
        if (state->createdFile) {
            std::error_code ignored;
            std::filesystem::remove(state->path, ignored);
        }
        // One that failed before it had a path is named by its address.
        std::string where = state->path.string();
        if (where.empty()) {
            WebKitURIRequest* request = webkit_download_get_request(download);
            where = request && webkit_uri_request_get_uri(request) ? webkit_uri_request_get_uri(request) : "";
        }
        fail(*state, where, error && error->message ? error->message : "the download failed");
    }

    void destinationCreated(WebKitDownload* download, const gchar*, gpointer)
    {
        if (Download* state = find(download))
            state->createdFile = true;
    }

    void downloadFinished(WebKitDownload* download, gpointer)
    {
        Download* state = find(download);
        if (!state)
            return;
        if (state->failure.empty())
            wk::Downloads::saved(state->path);
        // Let go after the engine's own handlers of this signal have run.
        base::MainQueue::async([download] { running().erase(download); });
    }

    void downloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer)
    {
        auto state = std::make_unique<Download>();
        state->download = download;
        state->decide = connectSignal(download, "decide-destination", G_CALLBACK(&decideDestination), nullptr);
        state->created = connectSignal(download, "created-destination", G_CALLBACK(&destinationCreated), nullptr);
        state->failed = connectSignal(download, "failed", G_CALLBACK(&downloadFailed), nullptr);
        state->finished = connectSignal(download, "finished", G_CALLBACK(&downloadFinished), nullptr);
        running()[download] = std::move(state);
    }

} // namespace

void watchDownloads(WebKitWebContext* context)
{
    // For the life of the context, which is the process's.
    g_signal_connect(context, "download-started", G_CALLBACK(&downloadStarted), nullptr);
}

} // namespace gtkbackend
