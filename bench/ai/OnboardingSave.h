#pragma once

#include <QStringList>
#include <optional>

namespace quorvi::bench {

// Registers BM_OnboardingSave100k (OnboardingSave.cpp), to run after every other benchmark.
void registerOnboardingSaveBenchmarks();

// The one onboarding of a process that BM_OnboardingSave100k started for it (the program's
// arguments name its folder): runs it, writes its figures to standard output and gives the
// process's exit code. Nothing for any other start of the program.
std::optional<int> runOnboardingChild(const QStringList& arguments);

} // namespace quorvi::bench
