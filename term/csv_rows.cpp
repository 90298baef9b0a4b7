#include "term/csv_rows.h"

#include <charconv>

namespace herd {

CsvRows::CsvRows(TermHost& host, std::FILE* out, std::FILE* err) : host_(host), out_(out)
{
    host_.send_records_to(err);
}

void CsvRows::table_begins()
{
    // The heading and the fixed-width rows would only repeat the CSV.
    host_.send_records_to(nullptr);
    host_.write_line(out_, "year,females,males,total", false);
}

void CsvRows::row(std::int32_t year, std::int32_t females, std::int32_t males, std::int32_t total)
{
    char line[4 * 12];
    char* p = line;
    char* const end = line + sizeof line;
    for (std::int32_t v : {year, females, males, total}) {
        if (p != line)
            *p++ = ',';
        p = std::to_chars(p, end, v).ptr;
    }
    // Not flushed per row: a long table goes out in large writes, and the
    // stream is flushed when the process ends.
    host_.write_line(out_, std::string_view(line, static_cast<std::size_t>(p - line)), false);
}

}  // namespace herd
