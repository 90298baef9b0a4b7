/*
 * Turns a command line into an outcome that tells the caller to run, with the flags given, or to
 * end at once with a status. The reader walks the arguments once, matching each against the
 * program's table, and the first mistake ends the walk with a message and the usage-error status.
 * Help and version requests are only noted on the way and answered after the last argument. The
 * streams come from the caller, and the process is not ended here.
 */
#include "process/program_options.h"

#include <algorithm>
#include <string>

namespace herd {

namespace {

bool listed(const ProgramOption& o) { return o.kind != OptionKind::foreign && o.kind != OptionKind::foreign_value; }

// Qt reads its own options with one dash or two; so do we, for those alone.
bool names(const ProgramOption& o, std::string_view arg)
{
    // The extra dash is for foreign rows only: "--platform" is one character longer than
    // "-platform" and equal to it past its first dash, while "---help" does not match "--help".
    if (arg == o.name)
        return true;
    return !listed(o) && arg.size() == o.name.size() + 1 && arg[0] == '-' && arg.substr(1) == o.name;
}

void print_usage_line(const ProgramDescription& p, std::FILE* out)
{
    std::fprintf(out, "Usage: %.*s [OPTION]...\n", static_cast<int>(p.name.size()), p.name.data());
}

void print_usage(const ProgramDescription& p, std::FILE* out)
{
    print_usage_line(p, out);
    std::fwrite(p.summary.data(), 1, p.summary.size(), out);
    std::fputs("\n", out);
    // The column is as wide as the longest listed name; a long foreign name must not widen it, as
    // its row is not printed.
    std::size_t width = 0;
    for (const ProgramOption& o : p.options)
        if (listed(o))
            width = std::max(width, o.name.size());
    for (const ProgramOption& o : p.options) {
        if (!listed(o))
            continue;
        std::fprintf(out, "  %-*.*s  %.*s\n", static_cast<int>(width), static_cast<int>(o.name.size()),
                     o.name.data(), static_cast<int>(o.help.size()), o.help.data());
    }
    if (!p.epilogue.empty()) {
        std::fputs("\n", out);
        std::fwrite(p.epilogue.data(), 1, p.epilogue.size(), out);
    }
}

OptionsOutcome usage_error(const ProgramDescription& p, std::FILE* err, const char* what, std::string_view arg)
{
    std::fprintf(err, "%.*s: %s '%.*s' (see --help)\n", static_cast<int>(p.name.size()), p.name.data(), what,
                 static_cast<int>(arg.size()), arg.data());
    std::fflush(err);
    return {false, USAGE_ERROR_STATUS, {}};
}

// The programs take options only; a word, perhaps meant for another
// program or mistyped, is not passed over in silence.
OptionsOutcome operand_error(const ProgramDescription& p, std::FILE* err, std::string_view arg)
{
    std::fprintf(err, "%.*s: unexpected argument '%.*s'\n", static_cast<int>(p.name.size()), p.name.data(),
                 static_cast<int>(arg.size()), arg.data());
    print_usage_line(p, err);
    std::fflush(err);
    return {false, USAGE_ERROR_STATUS, {}};
}

// What --help and --version print is the program's whole answer: a reader
// that went away, or a full disk, must not look like success.
OptionsOutcome finish_output(const ProgramDescription& p, std::FILE* out, std::FILE* err)
{
    // Buffered text may fail only when it is flushed, so the flush comes first; ferror then
    // catches a write that failed earlier.
    if (std::fflush(out) == 0 && !std::ferror(out))
        return {false, 0, {}};
    std::fprintf(err, "%.*s: write error on standard output\n", static_cast<int>(p.name.size()), p.name.data());
    std::fflush(err);
    return {false, 1, {}};
}

}  // namespace

bool OptionsOutcome::has(const OptionFlag& flag) const
{
    // Compares addresses, not names: a copy of a flag's handle would not be found.
    return std::find(given.begin(), given.end(), &flag) != given.end();
}

std::string_view herd_version() { return HERD_VERSION; }

OptionsOutcome read_program_options(const ProgramDescription& p, int argc, char** argv, std::FILE* out,
                                    std::FILE* err)
{
    OptionsOutcome outcome;
    bool help = false;
    bool version = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--") {
            if (p.refuses_operands && i + 1 < argc)
                return operand_error(p, err, argv[i + 1]);
            break;
        }
        // The size is tested first, so that an empty argument, an operand like "-", is not
        // indexed.
        if (arg.size() < 2 || arg[0] != '-') {
            if (p.refuses_operands)
                return operand_error(p, err, arg);
            continue;
        }
        // Without '=', eq is npos and the name is the whole argument.
        const std::size_t eq = arg.find('=');
        const std::string_view name = arg.substr(0, eq);
        const auto o = std::find_if(p.options.begin(), p.options.end(),
                                    [&](const ProgramOption& row) { return names(row, name); });
        if (o == p.options.end())
            return usage_error(p, err, "unrecognized option", arg);
        if (o->kind == OptionKind::foreign_value) {
            // "-platform=xcb" leaves i alone; "-platform xcb" moves i onto the value, which the
            // loop then steps past unread, even if it starts with a dash. With nothing after it,
            // the option is an error.
            if (eq == std::string_view::npos && ++i >= argc)
                return usage_error(p, err, "option needs a value:", arg);
            continue;
        }
        // Foreign options without a value are held to this too: "-reverse=1" is refused.
        if (eq != std::string_view::npos)
            return usage_error(p, err, "option takes no value:", arg);
        switch (o->kind) {
        case OptionKind::help: help = true; break;
        case OptionKind::version: version = true; break;
        case OptionKind::flag: outcome.given.push_back(o->flag); break;
        default: break;
        }
    }
    // The whole line is checked first: "--help --bogus" is a usage error.
    if (help) {
        // Help is answered before version when both are given.
        print_usage(p, out);
        return finish_output(p, out, err);
    }
    if (version) {
        // Named after the project too when the program is not the project's namesake.
        if (p.name == "herd")
            std::fprintf(out, "herd %s\n", HERD_VERSION);
        else
            std::fprintf(out, "%.*s (herd) %s\n", static_cast<int>(p.name.size()), p.name.data(), HERD_VERSION);
        return finish_output(p, out, err);
    }
    return outcome;
}

}  // namespace herd
