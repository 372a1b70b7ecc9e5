// Whether the processing stages may run their vector kernels: on a processor that has the
// instructions, unless a test turned them off to check the other forms. Any thread; a stage
// asks when it is prepared.
#pragma once

namespace Corvelane {

bool avx2KernelsUsable();
// Only where the AVX2 kernels are usable too.
bool avx512KernelsUsable();

// For tests: false makes every stage prepared afterwards use its scalar form.
void allowAvx2Kernels(bool allowed);
// For tests: false makes every stage prepared afterwards use at most its AVX2 form.
void allowAvx512Kernels(bool allowed);

}  // namespace Corvelane
