// Runs a program through the shell as a script would, with its standard
// output and standard error each caught in a file of their own, so a test
// sees both streams and the exit status exactly as the program left them.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace herd::test {

struct Result {
    std::string out;
    std::string err;
    int status;  // the exit status, or -1000 when the program did not exit
};

inline std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// run_program COMMAND [INPUT]: COMMAND read by the shell, its standard input a
// file holding INPUT, or /dev/null without one. The files are named by this
// process's id, so test programs run side by side do not share them.
inline Result run_program(const std::string& command, const std::optional<std::string>& input = std::nullopt)
{
    const std::string base = "/tmp/herd-run-program-" + std::to_string(::getpid());
    std::string stdin_from = "/dev/null";
    if (input) {
        stdin_from = base + ".in";
        std::ofstream(stdin_from, std::ios::binary) << *input;
    }
    const std::string cmd = command + " < " + stdin_from + " > " + base + ".out 2> " + base + ".err";
    const int raw = std::system(cmd.c_str());
    Result r{slurp(base + ".out"), slurp(base + ".err"), WIFEXITED(raw) ? WEXITSTATUS(raw) : -1000};
    for (const char* ext : {".in", ".out", ".err"})
        std::remove((base + ext).c_str());
    return r;
}

}  // namespace herd::test
