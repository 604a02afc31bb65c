#include "display/display_kernels.h"

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
__attribute__((target_clones("avx2", "default")))
#endif
void blend_rows(const float* __restrict top, const float* __restrict bottom, float fy, unsigned char* __restrict out,
                int n) {
    for (int j = 0; j < n; ++j) {
        const float val = top[j] + (bottom[j] - top[j]) * fy;
        // The values blended are display values, so val stays below 256; the
        // limit keeps the conversion defined whatever the input.
        const float limited = val < 255.0f ? (val > 0.0f ? val : 0.0f) : 255.0f;
        out[j] = static_cast<unsigned char>(static_cast<int>(limited));
    }
}
