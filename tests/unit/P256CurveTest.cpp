// Points at the edges of P-256's field, where a carry or a borrow between
// limbs decides the answer; random keys seldom come near them.
#include "tools/P256Curve.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

struct Point {
    uint8_t xy[64];
};

// x fills bytes 0 to 31 and y 32 to 63, most significant first: kGx starts with 6b, so xy[0] is
// 0x6b. Each string needs all 64 digits, since y begins wherever x ends.
Point FromHex(const std::string& x, const std::string& y)
{
    Point point = {};
    const std::string hex = x + y;
    for (int i = 0; i < 64; ++i)
        point.xy[i] = static_cast<uint8_t>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
    return point;
}

const char kP[] = "ffffffff00000001000000000000000000000000ffffffffffffffffffffffff";
const char kZero[] = "0000000000000000000000000000000000000000000000000000000000000000";
const char kGx[] = "6b17d1f2e12c4247f8bce6e563a440f277037d812deb33a0f4a13945d898c296";
const char kGy[] = "4fe342e2fe1a7f9b8ee7eb4a7c0f9e162bce33576b315ececbb6406837bf51f5";
// p - Gy, the other root for the same x. The last byte is ff - f5 = 0a; the top limb is ffffffff -
// 4fe342e2 less a borrow, b01cbd1c.
const char kMinusGy[] = "b01cbd1c01e58065711814b583f061e9d431cca994cea1313449bf97c840ae0a";
// With x = 0 the curve equation leaves y squared = b, so this root gives a point.
const char kSqrtB[] = "66485c780e2f83d72433bd5d84a06bb6541c2af31dae871728bf856a174f93f4";
// x = p - 3, the largest x of a point.
const char kPMinus3[] = "ffffffff00000001000000000000000000000000fffffffffffffffffffffffc";
// x = p - 3 is -3 mod p, so y squared is -27 + 9 + b, or b - 18.
const char kYAtPMinus3[] = "19719bebf6aea13f25c96dfd7c71f5225d4c8fc09eb5a0ab9f39e9178e55c121";
const char kMinusYAtPMinus3[] = "e68e641309515ec1da369202838e0adda2b37040614a5f5460c616e871aa3ede";
const char kXAtY1[] = "6916fac45e568b6b9e2e2ecd611b282e5fcc40a3067d601057f879ce5a8a73cc";

struct Case {
    const char* name;
    const char* x;
    const char* y;
    bool onCurve;
};

// The rows with x = p and y = p + 1 satisfy the equation once reduced, and each has an accepted
// twin holding the reduced value. They are refused because a coordinate must be below p.
const Case kCases[] = {
    {"the generator", kGx, kGy, true},
    {"minus the generator", kGx, kMinusGy, true},
    {"the generator, y's last bit flipped", kGx, "4fe342e2fe1a7f9b8ee7eb4a7c0f9e162bce33576b315ececbb6406837bf51f4",
     false},
    {"x = 0", kZero, kSqrtB, true},
    {"x = p, which is 0 mod p", kP, kSqrtB, false},
    {"x = p - 3", kPMinus3, kYAtPMinus3, true},
    {"x = p - 3, the other y", kPMinus3, kMinusYAtPMinus3, true},
    {"x = p - 3, y + 1", kPMinus3, "19719bebf6aea13f25c96dfd7c71f5225d4c8fc09eb5a0ab9f39e9178e55c122", false},
    {"y = 1", kXAtY1, "0000000000000000000000000000000000000000000000000000000000000001", true},
    {"y = p + 1, which is 1 mod p", kXAtY1, "ffffffff00000001000000000000000000000001000000000000000000000000", false},
    {"x and y all ones", "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff",
     "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff", false},
};

TEST(P256Curve, TakesPointsOfTheCurveAndNothingElse)
{
    for (const Case& c : kCases)
        EXPECT_EQ(IsOnP256Curve(FromHex(c.x, c.y).xy), c.onCurve) << c.name;
}

}  // namespace
