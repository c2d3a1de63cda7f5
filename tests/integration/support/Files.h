#pragma once

// Whole-file reads and writes for the integration tests' scratch folders.
#include <filesystem>
#include <string>

namespace testsupport {

// The file's text; empty when it cannot be read (not written yet).
std::string readFile(const std::filesystem::path&);

// Replaces the file's content with the text, making its folders first.
void writeFile(const std::filesystem::path&, const std::string& text);

} // namespace testsupport
