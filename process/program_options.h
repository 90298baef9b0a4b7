// The command line of herd and herd-term: a table of options read before
// anything else starts, so that --help, --version and a usage error work
// without a display and leave no window behind.
#pragma once

#include <cstdio>
#include <span>
#include <string_view>
#include <vector>

namespace herd {

enum class OptionKind {
    help,           // prints the usage on `out`; the program ends with status 0
    version,        // prints "herd <version>" or "herd-term (herd) <version>" on `out`; status 0
    flag,           // switches a behaviour on: an OptionFlag, asked of OptionsOutcome::has
    foreign,        // read by a library from argv itself (Qt's -reverse): accepted, not listed
    foreign_value,  // the same with a value, in the next argument or after '='
};

// A flag's handle, declared once: the table's row and the question whether
// it was given (OptionsOutcome::has) name the same object, so a misspelt
// handle does not compile, where a misspelt string would never match.
struct OptionFlag {
    std::string_view name;  // with its dashes: "--csv"
    std::string_view help;  // its line in the usage
};

struct ProgramOption {
    std::string_view name;  // with its dashes: "--help", "-platform"
    OptionKind kind;
    std::string_view help;  // its line in the usage; unused for foreign options
    const OptionFlag* flag = nullptr;  // the handle of a flag

    constexpr ProgramOption(std::string_view option_name, OptionKind option_kind, std::string_view option_help)
        : name(option_name), kind(option_kind), help(option_help)
    {
        // Not a constant expression, so a flag row without its handle does
        // not compile.
        if (kind == OptionKind::flag)
            throw "a flag is listed by its OptionFlag";
    }
    constexpr ProgramOption(const OptionFlag& f) : name(f.name), kind(OptionKind::flag), help(f.help), flag(&f) {}
};

struct ProgramDescription {
    std::string_view name;      // as the user types it, for messages
    std::string_view summary;   // printed between the usage line and the options
    std::string_view epilogue;  // printed after the options (exit statuses)
    std::span<const ProgramOption> options;
    // herd's command line is read by nobody past its options (the run uses
    // none of it, and a desktop may add words of its own); herd-term, for
    // scripts, refuses what it would not use.
    bool refuses_operands = false;
};

struct OptionsOutcome {
    bool run = true;  // false: the program ends at once with `status`
    int status = 0;
    std::vector<const OptionFlag*> given;  // the flags given, in the order given

    // Whether `flag`, a flag of the program's table, was given.
    bool has(const OptionFlag& flag) const;
};

// Status of a usage error, as command-line programs use it.
inline constexpr int USAGE_ERROR_STATUS = 2;

// Reads argv[1..argc-1] against the table. An option not in the table, or a
// value given to one that takes none, gives one line on `err` and status 2.
// An argument that is not an option (a word, "-", anything after "--") is
// left alone, unless the program refuses operands: then it gives a line
// naming it and the usage line on `err`, and status 2. --help and
// --version write to `out`; a failed write gives a line on `err` and status 1.
OptionsOutcome read_program_options(const ProgramDescription& program, int argc, char** argv, std::FILE* out,
                                    std::FILE* err);

// The project's version, from the one place CMake holds it.
std::string_view herd_version();

}  // namespace herd
