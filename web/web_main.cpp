// herd in a web page: the projection run in the page's console.
#include "process/numeric_environment.h"
#include "console/console_parts.h"
#include "console/transcript.h"
#include "projection/projection_run.h"
#include "web/web_chart.h"
#include "web/web_host.h"

#include <emscripten.h>

#include <optional>

EM_JS(int, herd_js_wants_chart, (), { return herdPage.at(Module).wantsChart() ? 1 : 0; });

namespace {
herd::WebHost* running_host = nullptr;
}

// Asked by the page when the tab is about to close: the browser's own
// question then stands for the save prompt.
extern "C" EMSCRIPTEN_KEEPALIVE int herd_text_saved()
{
    return running_host != nullptr && herd::ConsoleParts::transcript(running_host->console()).text_saved() ? 1 : 0;
}

int main()
{
    // WebAssembly's arithmetic is binary64 and binary32 with rounding to
    // nearest and no traps, which the model needs; this keeps the one entry
    // point the native programs share.
    herd::set_numeric_environment();
    // Made once for the life of this instance, which a run never leaves.
    static herd::WebHost host;
    running_host = &host;
    if (!host.console().open())
        return 0;
    static std::optional<herd::WebChart> chart;
    if (herd_js_wants_chart() != 0)
        chart.emplace();
    host.set_chart(chart ? &*chart : nullptr);
    herd::run_projection(host.console(), chart ? &*chart : nullptr);
}
