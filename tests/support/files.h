// Files and rights in the tests: reading a file back whole, and running a
// check as an ordinary user.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace herd::test {

// A fresh folder under /tmp, removed with all it holds (rights restored
// first, so that a test may take them away).
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The file's bytes; empty when it cannot be read.
std::string read_file(const std::filesystem::path& p);

// Runs `body` as an ordinary user (uid and gid 65534): root passes every
// permission check, so under root the body runs in a child that has given its
// rights up first, with `dir` handed to that user. The child's failures are
// printed by the child and fail the test here. Not root: `body` runs as it is.
void as_unprivileged(const std::filesystem::path& dir, const std::function<void()>& body);

}  // namespace herd::test
