#pragma once
// What the fuzzers hold a build with keys to, with a key whose private half
// was deleted: a signature the reader takes is spelt the one way we write
// it, with nothing after it but white space, and a body gets through only
// when the bytes before its signature are those of one of the signed
// fixtures.
#include "framework/String.h"

void RequireOnlySignedSeedsPass(const CString& text);

// Aborts unless each signed fixture verifies: with a wrong key or a broken
// verifier nothing would pass, and the property above would hold for nothing.
void RequireEachSignedFixtureVerifies();
