// A folder in which no new file can be made while the files already in it stay writable: where a
// save has no room for its temporary file. Permissions do not bind root, which the tests run as,
// so the folder is made immutable (which binds root too) where the file system allows it, and
// write-protected otherwise. Test thread; the folder is opened again when the object goes.
#pragma once

#include <filesystem>

namespace CorvelaneTest {

class ClosedFolder {
public:
    explicit ClosedFolder(std::filesystem::path folder);
    ~ClosedFolder();
    ClosedFolder(const ClosedFolder&) = delete;
    ClosedFolder& operator=(const ClosedFolder&) = delete;

    // False when neither way closes the folder here (the test should then be skipped).
    bool closed() const { return closed_; }

private:
    std::filesystem::path folder_;
    bool immutable_ = false;
    bool closed_ = false;
};

}  // namespace CorvelaneTest
