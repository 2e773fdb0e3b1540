#pragma once
// Whether a point lies on NIST P-256, y^2 = x^3 - 3x + b mod p, with both
// coordinates below p: the release's key checker refuses any other point.
#include <cstdint>

// x then y, 32 bytes each, big-endian.
bool IsOnP256Curve(const uint8_t xy[64]);
