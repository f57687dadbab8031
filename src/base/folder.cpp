#include "base/folder.h"

namespace qelmar {

bool RemoveEntryTree(OpenFolder& parent, const FolderEntry& entry) {
    if (entry.kind == EntryKind::Folder) {
        if (std::unique_ptr<OpenFolder> child = parent.OpenChild(entry.name)) {
            std::vector<FolderEntry> entries;
            if (child->List(&entries))
                for (const FolderEntry& e : entries) RemoveEntryTree(*child, e);
            child.reset();  // a folder held open cannot go (Windows)
            return parent.RemoveEntry(entry.name, true) == 0;
        }
        // No real folder any more (swapped for a link): removed as what it is now.
    }
    return parent.RemoveEntry(entry.name, false) == 0;
}

}  // namespace qelmar
