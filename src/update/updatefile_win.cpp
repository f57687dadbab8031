#include <windows.h>

#include <vector>

#include "base/fileutil.h"
#include "base/process.h"
#include "base/text.h"
#include "base/winstr.h"
#include "update/fileinfo.h"
#include "update/updatefile.h"
#include "update/updatemodule.h"

namespace qelmar {

namespace {

// A file held open for reading while no one else may write, rename or delete it.
class HeldFile : public ByteReader {
public:
    explicit HeldFile(UniqueHandle file) : file_(std::move(file)) {
        LARGE_INTEGER size{};
        if (file_ && GetFileSizeEx(file_.get(), &size))
            size_ = static_cast<std::uint64_t>(size.QuadPart);
    }
    HANDLE get() const { return file_.get(); }
    std::uint64_t Size() const override { return size_; }
    long long ReadAt(std::uint64_t offset, char* buffer, std::size_t size) override {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD read = 0;
        const DWORD want = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
        if (!ReadFile(file_.get(), buffer, want, &read, &at))
            return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
        return read;
    }

private:
    UniqueHandle file_;
    std::uint64_t size_ = 0;
};

// Opens a regular file to read while holding it: FILE_SHARE_READ alone lets others read
// and run it, but not write, rename or delete it. A link at `path` is taken for what it
// names only when `followLink`.
UniqueHandle HoldForReading(const std::string& path, bool followLink) {
    UniqueHandle file(CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT,
                                  nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file || GetFileType(file.get()) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(file.get(), &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
        return UniqueHandle();
    return file;
}

}  // namespace

std::string MakePrivateFolder(const std::string& parent, const std::string& prefix) {
    // The roaming application data folder is the user's own; a new folder in it inherits
    // that. CreateDirectoryW fails for any name already taken, so the folder is new.
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        LARGE_INTEGER tick{};
        QueryPerformanceCounter(&tick);
        const unsigned long long mix =
            static_cast<unsigned long long>(tick.QuadPart) * 2654435761u ^
            (static_cast<unsigned long long>(GetCurrentProcessId()) << 20) ^ ++counter;
        const std::string path = parent + "\\" + prefix + Format("%06llx", mix & 0xFFFFFFull);
        if (CreateDirectoryW(Widen(path).c_str(), nullptr)) return path;
        if (GetLastError() != ERROR_ALREADY_EXISTS) return std::string();
    }
    return std::string();
}

struct DownloadedLauncher::Impl {
    std::string path;
    UniqueHandle writer;
    std::unique_ptr<HeldFile> reader;
};

DownloadedLauncher::DownloadedLauncher() : impl_(std::make_unique<Impl>()) {}
DownloadedLauncher::~DownloadedLauncher() { Close(); }

bool DownloadedLauncher::Create(const std::string& path) {
    Close();
    // CREATE_NEW: never an existing file, nor anything a link names.
    impl_->writer.reset(CreateFileW(Widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_FLAG_SEQUENTIAL_SCAN | FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!impl_->writer) return false;
    impl_->path = path;
    return true;
}

DownloadedLauncher::operator bool() const {
    return impl_->writer.valid() || (impl_->reader && impl_->reader->get());
}

const std::string& DownloadedLauncher::Path() const { return impl_->path; }

bool DownloadedLauncher::Write(const char* data, std::size_t size, std::string* error) {
    while (size > 0) {
        DWORD want = static_cast<DWORD>(size > (1u << 30) ? (1u << 30) : size);
        DWORD written = 0;
        if (!WriteFile(impl_->writer.get(), data, want, &written, nullptr) || written == 0) {
            *error = SystemErrorText(GetLastError());
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

bool DownloadedLauncher::Seal() {
    if (!impl_->writer) return impl_->reader != nullptr;
    // The writer shares nothing; the file is opened again once it is closed, and must be
    // the very file written. From then on it is held against writing, renaming, deleting.
    BY_HANDLE_FILE_INFORMATION written{};
    const bool known = GetFileInformationByHandle(impl_->writer.get(), &written);
    impl_->writer.reset();
    UniqueHandle reader = HoldForReading(impl_->path, false);
    BY_HANDLE_FILE_INFORMATION opened{};
    if (!known || !reader || !GetFileInformationByHandle(reader.get(), &opened) ||
        opened.dwVolumeSerialNumber != written.dwVolumeSerialNumber ||
        opened.nFileIndexHigh != written.nFileIndexHigh ||
        opened.nFileIndexLow != written.nFileIndexLow)
        return false;
    impl_->reader = std::make_unique<HeldFile>(std::move(reader));
    return true;
}

std::uint64_t DownloadedLauncher::Size() const { return impl_->reader ? impl_->reader->Size() : 0; }

long long DownloadedLauncher::ReadAt(std::uint64_t offset, char* buffer, std::size_t size) {
    return impl_->reader ? impl_->reader->ReadAt(offset, buffer, size) : -1;
}

// The version API reads by path; the path names the held file, which no one can move.
std::string DownloadedLauncher::VersionText() {
    return impl_->reader ? GetFileVersionText(impl_->path) : std::string();
}

// CreateProcessW opens the program for running and reading, which the held file allows;
// nothing can take its place at the path until the process has been made.
bool DownloadedLauncher::Start(const std::vector<std::string>& words) {
    return impl_->reader && StartProcess(impl_->path, words);
}

void DownloadedLauncher::Discard() {
    Close();
    if (!impl_->path.empty()) DeleteFileW(Widen(impl_->path).c_str());
}

void DownloadedLauncher::Close() {
    impl_->writer.reset();
    impl_->reader.reset();
}

std::unique_ptr<ByteReader> OpenRunningImage() {
    // A running program's file cannot be written or deleted while it runs; held, it cannot
    // be renamed either while it is copied.
    UniqueHandle image = HoldForReading(RunningProgramPath(), true);
    if (!image) return nullptr;
    return std::make_unique<HeldFile>(std::move(image));
}

unsigned long CopyToNewFile(ByteReader& from, const std::string& to) {
    UniqueHandle out(CreateFileW(Widen(to).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!out) return GetLastError();
    DWORD code = 0;
    std::vector<char> buf(256 * 1024);
    for (std::uint64_t at = 0; code == 0;) {
        const long long n = from.ReadAt(at, buf.data(), buf.size());
        if (n < 0) code = ERROR_READ_FAULT;
        if (n <= 0) break;
        at += static_cast<std::uint64_t>(n);
        DWORD written = 0;
        if (!WriteFile(out.get(), buf.data(), static_cast<DWORD>(n), &written, nullptr) ||
            written != static_cast<DWORD>(n))
            code = GetLastError() ? GetLastError() : ERROR_WRITE_FAULT;
    }
    if (code == 0 && !FlushFileBuffers(out.get())) code = GetLastError();
    out.reset();
    if (code != 0) DeleteFileW(Widen(to).c_str());
    return code;
}

unsigned long ReplaceByRename(const std::string& from, const std::string& to) {
    if (RenameOver(from, to)) return 0;
    return GetLastError();
}

bool IsFileInUseError(unsigned long code) {
    return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION ||
           code == ERROR_ACCESS_DENIED || code == ERROR_USER_MAPPED_FILE;
}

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
