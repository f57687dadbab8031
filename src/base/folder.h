// Folders walked by handle. Each folder is held open while its entries are looked at and
// removed through that handle, and an entry is entered only when it is a real folder at the
// moment it is opened. A link (a symbolic link, a junction, any reparse point) is removed as
// a link and never followed, even when it is swapped in for a folder midway.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace qelmar {

enum class EntryKind { File, Folder, Link };  // a link to a folder is a Link

struct FolderEntry {
    std::string name;
    EntryKind kind;
};

// An open folder (platform handle).
class OpenFolder {
public:
    // The folder at `path`. The path is the caller's own: a link there is followed.
    explicit OpenFolder(const std::string& path);
    ~OpenFolder();
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;
    explicit operator bool() const;

    // Every entry but "." and ".."; false when the folder cannot be listed.
    bool List(std::vector<FolderEntry>* entries);

    // The entry `name` opened as a folder, made writable when it was read-only; nullptr when
    // it is no real folder now (a link, a file, gone).
    std::unique_ptr<OpenFolder> OpenChild(const std::string& name);

    // Removes the entry `name`: an empty folder when `folder`, otherwise a file or a link
    // (the link itself; a read-only entry is made writable first). 0 or the system's error
    // code.
    int RemoveEntry(const std::string& name, bool folder);

private:
    OpenFolder();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Removes the entry of `parent` with everything in it, never following a link. True when
// it is gone.
bool RemoveEntryTree(OpenFolder& parent, const FolderEntry& entry);

}  // namespace qelmar
