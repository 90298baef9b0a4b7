// One projection step, the dense 40,000-term product against the shipped step,
// on a herd that is still finite and on one that has reached infinity and NaN;
// and the model's share of a whole 1,000,000-year run.
#include "projection/herd_model.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

namespace {

// Fast growth: finite up to year 234, one infinite element in 235, NaN from 236.
constexpr std::int32_t GROWTH_AGES[3] = {2, 3, 4};

// The herd after `years` projected years, ready for the step of the next year.
std::unique_ptr<herd::HerdModel> herd_after(std::int32_t years)
{
    auto model = std::make_unique<herd::HerdModel>();
    model->build_male_weights(GROWTH_AGES);
    model->set_up_herd(GROWTH_AGES);
    for (std::int32_t year = 1; year <= years; ++year) {
        model->project_step(year);
        model->advance_herd();
    }
    return model;
}

template <bool DENSE>
void bench_step(benchmark::State& state)
{
    const auto years = static_cast<std::int32_t>(state.range(0));
    const auto model = herd_after(years);
    // The step reads herd and writes next_herd only, so every iteration does
    // the same work on the same state.
    for (auto _ : state) {
        const herd::StepCounts counts = DENSE ? model->project_step_dense(years + 1) : model->project_step(years + 1);
        benchmark::DoNotOptimize(counts);
        benchmark::DoNotOptimize(model->next_herd());
        benchmark::ClobberMemory();
    }
    state.SetLabel(years < 235 ? "finite" : years == 235 ? "one infinite" : "NaN");
}

void BM_dense_reference(benchmark::State& state) { bench_step<true>(state); }
void BM_project_step(benchmark::State& state) { bench_step<false>(state); }

// Years already projected: exact counts, past 2^24, one element at infinity,
// and a herd that is NaN throughout.
void herd_states(benchmark::internal::Benchmark* b)
{
    b->ArgName("years")->Arg(20)->Arg(150)->Arg(235)->Arg(300);
}

BENCHMARK(BM_dense_reference)->Apply(herd_states);
BENCHMARK(BM_project_step)->Apply(herd_states);

// A whole run's model work, as herd-term does it: every year's step and
// advance, through the exact years, past 2^24, infinity and the NaN years
// that fill the rest. Reported per year.
void BM_model_run(benchmark::State& state)
{
    const auto years = static_cast<std::int32_t>(state.range(0));
    auto model = std::make_unique<herd::HerdModel>();
    for (auto _ : state) {
        model->build_male_weights(GROWTH_AGES);
        model->set_up_herd(GROWTH_AGES);
        for (std::int32_t year = 1; year <= years; ++year) {
            benchmark::DoNotOptimize(model->project_step(year));
            model->advance_herd();
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * years);
}
BENCHMARK(BM_model_run)->ArgName("years")->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
