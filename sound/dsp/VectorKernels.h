// Whether the processing stages may run their AVX2 kernels: on a processor that has AVX2, unless
// a test turned them off to check the scalar forms. Any thread; a stage asks when it is prepared.
#pragma once

namespace Corvelane {

bool avx2KernelsUsable();

// For tests: false makes every stage prepared afterwards use its scalar form.
void allowAvx2Kernels(bool allowed);

}  // namespace Corvelane
