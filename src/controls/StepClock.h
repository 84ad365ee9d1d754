#pragma once
// The one place where page components (animators, narration clocks) turn a wanted delay into a
// timer interval. A batch run that plays waits without real delay points this at its own
// time scale with SetStepIntervalMapper; everything else leaves the identity in place.
#include <functional>

namespace kiv {

// The timer interval for a delay of Milliseconds (never negative).
int StepInterval(int Milliseconds);
// Replaces the mapping (null restores the identity).
void SetStepIntervalMapper(std::function<int(int)> Mapper);

} // namespace kiv
