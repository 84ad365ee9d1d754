/*
 * Keeps one process-wide mapping from wanted delays to timer intervals in a function-local static.
 * Both the wanted delay and the mapped result are clamped to zero or more.
 */
#include "StepClock.h"

#include <algorithm>

namespace kiv {
namespace {
std::function<int(int)> &mapper()
{
    static std::function<int(int)> current;
    return current;
}
} // namespace

int StepInterval(int Milliseconds)
{
    const int wanted = std::max(0, Milliseconds);
    return mapper() ? std::max(0, mapper()(wanted)) : wanted;
}

void SetStepIntervalMapper(std::function<int(int)> Mapper)
{
    mapper() = std::move(Mapper);
}

} // namespace kiv
