// A libFuzzer target that crashes on one marker input and on nothing else the fuzzer is
// likely to find in a short run: the fuzzing script must report that crash as a failure.
// The input is compared through a hash, so the fuzzer's comparison tracing cannot lead it
// to the marker.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

uint64_t Fnv1a(const uint8_t* data, size_t size) {
    uint64_t hash = 14695981039346656037ull;
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ data[i]) * 1099511628211ull;
    return hash;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const uint8_t Marker[] = {'c', 'r', 'a', 's', 'h', ' ', 'h', 'e', 'r', 'e'};
    if (Fnv1a(data, size) == Fnv1a(Marker, sizeof Marker))
        std::abort();
    return 0;
}
