// A file the system refuses to delete while the object lives (platform test helper).
#pragma once

#include <memory>
#include <string>

namespace qelmar::test {

class UndeletableFile {
public:
    explicit UndeletableFile(const std::string& path);
    ~UndeletableFile();
    bool ok() const { return ok_; }
    int expectedError() const { return error_; }  // what a delete reports
    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
    bool ok_ = false;
    int error_ = 0;
};

}  // namespace qelmar::test
