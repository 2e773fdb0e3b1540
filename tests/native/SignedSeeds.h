#pragma once
// The fuzzers' property of a build with keys, for a key whose private half is
// gone: a signature the reader accepts is spelt the one way it is written,
// with nothing after it but white space, and a body is accepted only when
// its signed part is exactly what a seed's signature was made over.
#include "framework/String.h"

void RequireOnlySignedSeedsPass(const CString& text);
