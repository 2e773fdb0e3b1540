// libFuzzer target for the signature alone, from small signed bodies, so
// that mutations land in the comment (SignedSeeds.h).
#include <cstddef>
#include <cstdint>

#include "tests/native/SignedSeeds.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RequireEachSignedFixtureVerifies();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    RequireOnlySignedSeedsPass(CString(reinterpret_cast<const char*>(bytes), static_cast<int>(size)));
    return 0;
}
