#include <windows.h>

#include "base/winstr.h"
#include "undeletable.h"

namespace qelmar::test {

// Open without FILE_SHARE_DELETE: a delete fails with a sharing violation.
struct UndeletableFile::Impl {
    UniqueHandle file;
};

UndeletableFile::UndeletableFile(const std::string& path) : impl_(new Impl) {
    impl_->file.reset(CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ok_ = impl_->file.valid();
    error_ = ERROR_SHARING_VIOLATION;
}

UndeletableFile::~UndeletableFile() = default;

}  // namespace qelmar::test
