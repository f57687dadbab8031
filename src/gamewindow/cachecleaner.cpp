#include "gamewindow/cachecleaner.h"

#include <filesystem>
#include <vector>

#include "base/fileutil.h"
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
    std::string folder = host.InternetCacheFolder();
    if (!folder.empty()) {
        DebugOutput(Format("临时文件夹路径为:%s\r\n", folder.c_str()));
        CleanFolder(folder);
    }
    host.ReportFinished();
    return 0;
}

bool CleanFolder(const std::string& path) {
    namespace fs = std::filesystem;
    DebugOutput(Format("开始清理%s文件夹\r\n", path.c_str()));

    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(FsPath(path), ec);
    if (ec) return false;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        names.push_back(it->path().filename().u8string());
    }

    for (const std::string& name : names) {
        if (name == "." || name == "..") continue;
        if (EqualsIgnoreCase(name, "desktop.ini")) continue;
        std::string full = path + kPathSeparator + name;
        EntryKind kind = KindOfEntry(full);
        ClearReadOnly(full);
        if (kind == EntryKind::Folder) {
            CleanFolder(full);
            RemoveEmptyFolder(full);
        } else {
            int error = DeleteOneFile(full, kind);
            if (error == 0)
                DebugOutput(Format("开始清理%s文件夹\r\n", name.c_str()));
            else
                DebugOutput(Format("***********删除文件:%s失败，错误代码:%d******************\r\n",
                                   name.c_str(), error));
        }
    }
    return true;
}

}  // namespace qelmar
