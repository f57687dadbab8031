#include <windows.h>

#include "base/fileutil.h"
#include "base/winstr.h"
#include "update/updatefile.h"
#include "update/updatemodule.h"

namespace qelmar {

long long OpenedFileLength(const std::string& path) {
    UniqueHandle file(CreateFileW(Widen(path).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                  FILE_FLAG_SEQUENTIAL_SCAN | FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return -1;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size)) return -1;
    return size.QuadPart;
}

struct AppendFile::Impl {
    UniqueHandle file;
};

AppendFile::AppendFile() : impl_(std::make_unique<Impl>()) {}
AppendFile::~AppendFile() { Close(); }

bool AppendFile::Open(const std::string& path) {
    Close();
    impl_->file.reset(CreateFileW(Widen(path).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                  FILE_FLAG_SEQUENTIAL_SCAN | FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!impl_->file) return false;
    LARGE_INTEGER zero{};
    if (!SetFilePointerEx(impl_->file.get(), zero, nullptr, FILE_END)) {
        impl_->file.reset();
        return false;
    }
    return true;
}

bool AppendFile::Write(const char* data, std::size_t size, std::string* error) {
    while (size > 0) {
        DWORD want = static_cast<DWORD>(size > (1u << 30) ? (1u << 30) : size);
        DWORD written = 0;
        if (!WriteFile(impl_->file.get(), data, want, &written, nullptr) || written == 0) {
            *error = SystemErrorText(GetLastError());
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

void AppendFile::Close() { impl_->file.reset(); }

unsigned long CopyToNewFile(const std::string& from, const std::string& to) {
    if (!CopyFileW(Widen(from).c_str(), Widen(to).c_str(), TRUE)) return GetLastError();
    if (!FlushFileToDisk(to)) {
        DWORD code = GetLastError();
        DeleteFileW(Widen(to).c_str());
        return code ? code : ERROR_WRITE_FAULT;
    }
    return 0;
}

unsigned long ReplaceByRename(const std::string& from, const std::string& to) {
    if (RenameOver(from, to)) return 0;
    return GetLastError();
}

bool IsFileInUseError(unsigned long code) {
    return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION ||
           code == ERROR_ACCESS_DENIED || code == ERROR_USER_MAPPED_FILE;
}

void MakeExecutable(const std::string&) {}

std::string ReplyBytesToText(const std::string& bytes) {
    if (bytes.empty()) return std::string();
    int n = MultiByteToWideChar(CP_THREAD_ACP, 0, bytes.data(), static_cast<int>(bytes.size()),
                                nullptr, 0);
    std::wstring wide(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_THREAD_ACP, 0, bytes.data(), static_cast<int>(bytes.size()),
                            wide.data(), n);
    return Narrow(wide);
}

}  // namespace qelmar
