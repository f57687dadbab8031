#include "base/fileutil.h"

#include <atomic>
#include <fstream>
#include <iterator>

#include "base/process.h"
#include "base/text.h"

namespace qelmar {

namespace fs = std::filesystem;

bool FileExists(const std::string& path) {
    std::error_code ec;
    auto st = fs::status(FsPath(path), ec);
    return !ec && fs::exists(st) && !fs::is_directory(st);
}

bool FolderExists(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(FsPath(path), ec);
}

bool PathExists(const std::string& path) {
    std::error_code ec;
    return fs::exists(FsPath(path), ec);
}

bool CreateFolder(const std::string& path) {
    std::error_code ec;
    fs::create_directory(FsPath(path), ec);
    return FolderExists(path);
}

bool RemoveFile(const std::string& path) {
    std::error_code ec;
    fs::remove(FsPath(path), ec);
    return !PathExists(path);
}

std::optional<std::string> ReadFileBytes(const std::string& path) {
    std::ifstream in(FsPath(path), std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

std::string TempSiblingPath(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    return Format("%s.tmp-%lu-%u", path.c_str(), static_cast<unsigned long>(CurrentProcessId()),
                  counter++);
}

bool WriteFileAtomically(const std::string& path, const std::string& bytes) {
    const std::string tmp = TempSiblingPath(path);
    {
        std::ofstream out(FsPath(tmp), std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            out.close();
            RemoveFile(tmp);
            return false;
        }
    }
    if (!FlushFileToDisk(tmp) || !RenameOver(tmp, path)) {
        RemoveFile(tmp);
        return false;
    }
    return true;
}

}  // namespace qelmar
