// The page's "Chart" window, fed by the run as herd --chart's is: the rows
// folded by ChartData, the growth of the legend from the answers. The page
// draws what paint() hands it.
#pragma once

#include "chart/chart_data.h"
#include "projection/row_observer.h"

#include <string>

namespace herd {

class WebChart : public RowObserver {
public:
    void answers_given(const RunAnswers& answers) override;
    void table_begins() override;
    void table_row(const TableRow& r) override;

    // The buckets, the mark and the legend to the page, when anything
    // changed since the last time.
    void paint();

private:
    ChartData data_;
    std::string growth_;
    bool changed_ = true;
};

}  // namespace herd
