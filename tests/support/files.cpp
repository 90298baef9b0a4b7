/*
 * Scratch folders live as long as their object, and a check run under root moves into a forked
 * child. Only an exit status comes back from there, so variables the body changes are lost to the
 * caller.
 */
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <grp.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace herd::test {

TempDir::TempDir()
{
    char tmpl[] = "/tmp/herd-test-XXXXXX";
    if (::mkdtemp(tmpl) == nullptr)
        throw std::filesystem::filesystem_error("mkdtemp", std::error_code(errno, std::generic_category()));
    path_ = tmpl;
}

TempDir::~TempDir()
{
    std::error_code ec;
    // The iterator enters a folder when it is incremented, so each folder gets its owner's rights
    // back before the walk has to list it.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_directory(ec))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(path_, ec);
}

std::string read_file(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void as_unprivileged(const std::filesystem::path& dir, const std::function<void()>& body)
{
    if (geteuid() != 0) {
        body();
        return;
    }
    ASSERT_EQ(::chown(dir.c_str(), 65534, 65534), 0);
    // Output still buffered at the fork would be copied into the child and printed twice.
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Groups go before the uid: once that is given up, the process may no longer change them.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
            ::setresuid(65534, 65534, 65534) != 0)
            ::_exit(2);
        body();
        // _exit does not flush stdio, so buffered failure reports would be lost.
        std::fflush(stdout);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a check failed as uid 65534; 2: could not drop privileges";
}

}  // namespace herd::test
