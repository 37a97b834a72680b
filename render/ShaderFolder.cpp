/*
 * Finds the folder that holds the renderer's shader files by testing candidate places in order.
 * The executable's path yields the candidates, and the first one with all the files wins. The
 * search collects a line of text for each place it rejects, and that text stays in the result even
 * when a later place wins, so callers test folder and not failure.
 */
#include "render/ShaderFolder.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// What place lacks of fileNames; empty when it holds them all.
std::string whatIsMissing(const fs::path& place, const std::vector<std::string>& fileNames) {
    std::error_code error;
    if (!fs::is_directory(place, error))
        return "no such folder";
    std::string missing;
    for (const std::string& name : fileNames) {
        // The error_code overload answers false instead of throwing, so a file that cannot be
        // examined counts as missing.
        if (fs::is_regular_file(place / name, error))
            continue;
        missing += missing.empty() ? "lacks " : ", ";
        missing += name;
    }
    return missing;
}

}  // namespace

std::vector<std::string> shaderFolderPlaces(const std::string& executablePath) {
    if (executablePath.empty())
        return {"shaders"};
    // /opt/bin/viewer gives /opt, hence /opt/share/filumen/shaders and /opt/shaders.
    fs::path aboveExecutableFolder = fs::path(executablePath).parent_path().parent_path();
    return {"shaders", (aboveExecutableFolder / "share" / "filumen" / "shaders").string(),
            (aboveExecutableFolder / "shaders").string()};
}

std::string executablePath() {
    std::error_code error;
    return fs::read_symlink("/proc/self/exe", error).string();
}

ShaderFolderSearch findShaderFolder(const std::vector<std::string>& places,
                                    const std::vector<std::string>& fileNames) {
    ShaderFolderSearch search;
    for (const std::string& place : places) {
        std::string missing = whatIsMissing(place, fileNames);
        if (missing.empty()) {
            search.folder = place;
            return search;
        }
        std::error_code error;
        search.failure += "  " + fs::absolute(place, error).lexically_normal().string() + ": " + missing + "\n";
    }
    return search;
}
