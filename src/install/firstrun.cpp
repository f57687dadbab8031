/*
 * Fills the res folder on the first run from a ZIP archive embedded in the program, which minizip
 * reads through callbacks that serve bytes from memory. RunFirstRunSetup checks the start setting
 * and passes the resource to ExtractArchiveFromMemory. That function walks the entries, skips
 * unsafe names and creates each entry's folders. ExtractCurrentEntry then writes each file to a
 * temporary file and renames it into place.
 */
#include "install/firstrun.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

#include "base/fileutil.h"
#include "base/resources.h"
#include "base/text.h"
#include "install/paths.h"
#include "install/settings.h"
#include "unzip.h"

namespace qelmar {

namespace {

// minizip reads the archive through these functions straight from memory.
struct MemoryArchive {
    const unsigned char* data;
    ZPOS64_T size;
    ZPOS64_T pos;
};

// Each open gets its own cursor at 0 over the shared bytes, and MemClose frees it; only read mode
// opens, so any other mode yields null.
voidpf ZCALLBACK MemOpen(voidpf opaque, const void*, int mode) {
    if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) return nullptr;
    const auto* base = static_cast<const MemoryArchive*>(opaque);
    return new MemoryArchive{base->data, base->size, 0};
}

uLong ZCALLBACK MemRead(voidpf, voidpf stream, void* buf, uLong size) {
    auto* m = static_cast<MemoryArchive*>(stream);
    // Clamps the request to what is left: with size 100 and pos 90, a 64-byte request copies 10;
    // at the end it returns 0.
    ZPOS64_T left = m->pos < m->size ? m->size - m->pos : 0;
    uLong n = static_cast<uLong>(size < left ? size : left);
    std::memcpy(buf, m->data + m->pos, n);
    m->pos += n;
    return n;
}

uLong ZCALLBACK MemWrite(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK MemTell(voidpf, voidpf stream) {
    return static_cast<MemoryArchive*>(stream)->pos;
}

long ZCALLBACK MemSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto* m = static_cast<MemoryArchive*>(stream);
    ZPOS64_T base = 0;
    switch (origin) {
        case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
        case ZLIB_FILEFUNC_SEEK_CUR: base = m->pos; break;
        case ZLIB_FILEFUNC_SEEK_END: base = m->size; break;
        default: return -1;
    }
    // Offsets are unsigned, so seeks only go forward from the origin and may not pass the end:
    // with size 100, SEEK_CUR from 90 by 20 fails since 90 > 80. The first test keeps size -
    // offset from wrapping.
    if (offset > m->size || base > m->size - offset) return -1;
    m->pos = base + offset;
    return 0;
}

int ZCALLBACK MemClose(voidpf, voidpf stream) {
    delete static_cast<MemoryArchive*>(stream);
    return 0;
}

int ZCALLBACK MemError(voidpf, voidpf) { return 0; }

const std::string kSep(1, kPathSeparator);

// Extracts the current entry into `target` through a temporary file.
bool ExtractCurrentEntry(unzFile zip, const std::string& target) {
    if (unzOpenCurrentFile(zip) != UNZ_OK) return false;
    const std::string tmp = TempSiblingPath(target);
    bool ok = true;
    {
        std::ofstream out(FsPath(tmp), std::ios::binary | std::ios::trunc);
        ok = static_cast<bool>(out);
        std::vector<char> buf(64 * 1024);
        // Stops at 0 (end of entry), on a negative count (read or inflate error), or on a failed
        // write.
        while (ok) {
            int n = unzReadCurrentFile(zip, buf.data(), static_cast<unsigned>(buf.size()));
            if (n < 0) ok = false;
            if (n <= 0) break;
            out.write(buf.data(), n);
            ok = static_cast<bool>(out);
        }
    }
    // A CRC mismatch shows up when the entry is closed.
    if (unzCloseCurrentFile(zip) != UNZ_OK) ok = false;
    // The target is replaced only after a complete, CRC-checked write; on failure the older file
    // stays and the temporary is removed.
    if (ok) ok = RenameOver(tmp, target);
    if (!ok) RemoveFile(tmp);
    return ok;
}

}  // namespace

bool IsSafeEntryName(const std::string& name) {
    if (name.empty() || name[0] == '/' || name[0] == '\\') return false;
    if (name.find(':') != std::string::npos) return false;  // drive letters, streams
    size_t start = 0;
    while (start <= name.size()) {
        size_t stop = name.find_first_of("/\\", start);
        if (stop == std::string::npos) stop = name.size();
        // Windows drops trailing dots and blanks from a name, which turns "...", ".. " and
        // the like into "..": a component of only dots and blanks, two dots or more, climbs.
        const std::string step = name.substr(start, stop - start);
        // For "a/.../b" the step "..." is all dots, three of them, so the name is refused; ".cfg"
        // and "." pass.
        if (step.find_first_not_of(". ") == std::string::npos &&
            std::count(step.begin(), step.end(), '.') >= 2)
            return false;
        start = stop + 1;
    }
    return true;
}

bool ExtractArchiveFromMemory(const unsigned char* data, size_t size, const std::string& folder,
                              const std::string& keepExisting) {
    if (!data || size == 0) return false;
    MemoryArchive base{data, size, 0};
    zlib_filefunc64_def funcs{};
    funcs.zopen64_file = MemOpen;
    funcs.zread_file = MemRead;
    funcs.zwrite_file = MemWrite;
    funcs.ztell64_file = MemTell;
    funcs.zseek64_file = MemSeek;
    funcs.zclose_file = MemClose;
    funcs.zerror_file = MemError;
    funcs.opaque = &base;
    unzFile zip = unzOpen2_64("embedded", &funcs);
    if (!zip) return false;

    unz_global_info64 global{};
    unzGetGlobalInfo64(zip, &global);
    int rc = unzGoToFirstFile(zip);
    for (ZPOS64_T i = 0; i < global.number_entry && rc == UNZ_OK; ++i, rc = unzGoToNextFile(zip)) {
        char rawName[1024] = {};
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(zip, &info, rawName, sizeof(rawName) - 1, nullptr, 0, nullptr,
                                    0) != UNZ_OK)
            continue;
        std::string name = rawName;
        if (!IsSafeEntryName(name)) continue;
        // Compared as stored, so only a top-level entry named exactly keepExisting is kept back.
        if (name == keepExisting && FileExists(folder + kSep + name)) continue;

        // Entry names use '/'; make them the edition's paths and create their folders.
        std::string target = folder;
        size_t start = 0;
        // A trailing separator marks a folder: "maps/" only creates folder/maps, while
        // "maps/town/a.dat" creates folder/maps and folder/maps/town and then writes the file. The
        // name is never empty here, because IsSafeEntryName refuses the empty name.
        bool isFolder = name.back() == '/' || name.back() == '\\';
        for (;;) {
            size_t stop = name.find_first_of("/\\", start);
            std::string part = name.substr(start, stop == std::string::npos ? stop : stop - start);
            if (stop == std::string::npos) {
                if (!part.empty()) target += kSep + part;
                break;
            }
            if (!part.empty()) {
                target += kSep + part;
                CreateFolder(target);
            }
            start = stop + 1;
        }
        // A failed entry does not stop the walk or change the result, which only says whether the
        // archive opened.
        if (!isFolder) ExtractCurrentEntry(zip, target);
    }
    unzClose(zip);
    return true;
}

void RunFirstRunSetup(const std::string& dataFolder) {
    const std::string res = dataFolder + kSep + "res";
    if (SettingToInt(ReadSetting("Setting", "start", "-1")) == kFirstRunDoneMarker) return;
    if (!FolderExists(res)) CreateFolder(res);

    EmbeddedBytes archive = FindEmbeddedResource("ZIP", kArchiveResourceId);
    ExtractArchiveFromMemory(archive.data, archive.size, res, "systemset.ini");

    const std::string leftover = res + kSep + "data.zip";
    if (FileExists(leftover)) RemoveFile(leftover);
    // Written last, so a run cut short repeats at the next start.
    WriteSetting("Setting", "start", Format("%d", kFirstRunDoneMarker));
}

}  // namespace qelmar
