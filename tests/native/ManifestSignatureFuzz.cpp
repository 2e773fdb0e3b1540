// libFuzzer target for the signature alone, from small signed bodies, so
// that mutations land in the comment: what a build with keys accepts is what
// the seeds' key signed, spelt the one way it is written.
#include <cstddef>
#include <cstdint>

#include "tests/native/SignedSeeds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    RequireOnlySignedSeedsPass(CString(reinterpret_cast<const char*>(bytes), static_cast<int>(size)));
    return 0;
}
