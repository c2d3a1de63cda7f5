#pragma once

// The downloads that pages start, whatever engine runs them: each is saved in the user's
// download folder under the name the site suggests, made unique there, so a download never
// replaces a file; the progress overlay tells the user the name it was saved under or why it
// failed, and one log line gives the path.
#include <filesystem>
#include <string>
#include <string_view>

namespace wk {

class Downloads {
public:
    struct Destination {
        std::filesystem::path path; // empty when it cannot be saved
        std::string failure; // why not, for the user
    };
    // The path for a download whose site suggests `suggested`, in the download folder (made when
    // missing). The path stays claimed until saved() or failed(), so downloads running at once
    // take different names.
    static Destination choose(std::string_view suggested);
    // The download is complete at its path.
    static void saved(const std::filesystem::path&);
    // The download failed; `where` is its path, or its file name or address when it never
    // had one. Nothing of it is left: the engine has removed what it wrote.
    static void failed(const std::string& where, const std::string& reason);
};

} // namespace wk
