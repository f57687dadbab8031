/*
 * Cleans the embedded browser's cache on a worker: the host's cached entries first, then the
 * disk-cache folder emptied by a recursive walk, then the host's finish report. CleanFolder opens
 * and lists the top folder once; CleanEntries opens each subfolder through its parent's handle,
 * lists and empties it, then removes it by name. The probe-line helpers only format debug text.
 */
#include "gamewindow/cachecleaner.h"

#include <memory>
#include <vector>

#include "base/folder.h"
#include "base/text.h"
#include "gamewindow/debugout.h"
#include "install/paths.h"

namespace qelmar {

std::string UrlCacheFirstProbeLine(bool found, int recordSize) {
    return found ? Format("*******第一次查找缓存:缓存大小为:%d。************\r\n", recordSize)
                 : std::string("*******第一次查找缓存:未找到缓存。************\r\n");
}

std::string UrlCacheSecondProbeLine(bool found, int recordSize) {
    return found ? Format("*******第二次查找缓存:缓存大小为:%d。************\r\n", recordSize)
                 : std::string("*******第二次查找缓存:未找到缓存。************\r\n");
}

int CleanCacheThread(CacheCleaningHost& host) {
    host.CleanUrlCache();
    // Asked only after the cached entries are cleared; an empty name skips the folder walk, and
    // CleanFolder's false result is ignored, so the report still goes out.
    std::string folder = host.InternetCacheFolder();
    if (!folder.empty()) {
        DebugOutput(Format("临时文件夹路径为:%s\r\n", folder.c_str()));
        CleanFolder(folder);
    }
    host.ReportFinished();
    return 0;
}

namespace {

void CleanEntries(OpenFolder& folder, const std::vector<FolderEntry>& entries,
                  const std::string& path) {
    for (const FolderEntry& entry : entries) {
        if (EqualsIgnoreCase(entry.name, "desktop.ini")) continue;
        const std::string full = path + kPathSeparator + entry.name;
        if (entry.kind == EntryKind::Folder) {
            DebugOutput(Format("开始清理%s文件夹\r\n", full.c_str()));
            if (std::unique_ptr<OpenFolder> child = folder.OpenChild(entry.name)) {
                std::vector<FolderEntry> inside;
                child->List(&inside);
                CleanEntries(*child, inside, full);
                // The child's handle is released before its folder is removed by name through the
                // parent handle.
                child.reset();
                folder.RemoveEntry(entry.name, true);  // a desktop.ini inside keeps it
                continue;
            }
            // No real folder any more (a link took its place): removed as what it is now.
        }
        const int error = folder.RemoveEntry(entry.name, false);
        if (error == 0)
            DebugOutput(Format("开始清理%s文件夹\r\n", entry.name.c_str()));
        else
            DebugOutput(Format("***********删除文件:%s失败，错误代码:%d******************\r\n",
                               entry.name.c_str(), error));
    }
}

}  // namespace

bool CleanFolder(const std::string& path) {
    DebugOutput(Format("开始清理%s文件夹\r\n", path.c_str()));
    OpenFolder folder(path);
    std::vector<FolderEntry> entries;
    // A folder that cannot be opened or listed yields false with nothing removed.
    if (!folder || !folder.List(&entries)) return false;
    CleanEntries(folder, entries, path);
    return true;
}

}  // namespace qelmar
