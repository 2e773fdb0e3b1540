// The check runs once per key file, so plain shift-and-add multiplication
// does: a few hundred 256-bit additions, with no table or reduction trick to
// get wrong. CNG cannot be asked instead: Wine's BCryptImportKeyPair takes a
// point off the curve, or with a coordinate past p, without a word.
#include "tools/P256Curve.h"

namespace {

// Eight 32-bit limbs, least significant first.
struct Number {
    uint32_t limb[8];
};

// p = 2^256 - 2^224 + 2^192 + 2^96 - 1
const Number kPrime = {{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0x00000000, 0x00000000, 0x00000000, 0x00000001,
                        0xFFFFFFFF}};
const Number kB = {{0x27D2604B, 0x3BCE3C3E, 0xCC53B0F6, 0x651D06B0, 0x769886BC, 0xB3EBBD55, 0xAA3A93E7,
                    0x5AC635D8}};

Number FromBigEndian(const uint8_t bytes[32])
{
    Number n;
    for (int i = 0; i < 8; ++i) {
        const uint8_t* b = bytes + 28 - 4 * i;
        n.limb[i] = static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 |
                    static_cast<uint32_t>(b[2]) << 8 | b[3];
    }
    return n;
}

bool Less(const Number& a, const Number& b)
{
    for (int i = 7; i >= 0; --i)
        if (a.limb[i] != b.limb[i])
            return a.limb[i] < b.limb[i];
    return false;
}

bool Equal(const Number& a, const Number& b)
{
    return !Less(a, b) && !Less(b, a);
}

// a - b, mod 2^256.
Number Subtract(const Number& a, const Number& b)
{
    Number d;
    uint64_t borrow = 0;
    for (int i = 0; i < 8; ++i) {
        const uint64_t diff = static_cast<uint64_t>(a.limb[i]) - b.limb[i] - borrow;
        d.limb[i] = static_cast<uint32_t>(diff);
        borrow = diff >> 63;
    }
    return d;
}

// For a and b below p.
Number AddMod(const Number& a, const Number& b)
{
    Number s;
    uint64_t carry = 0;
    for (int i = 0; i < 8; ++i) {
        const uint64_t sum = static_cast<uint64_t>(a.limb[i]) + b.limb[i] + carry;
        s.limb[i] = static_cast<uint32_t>(sum);
        carry = sum >> 32;
    }
    // The sum is below 2p: one subtraction brings it below p, and a carry
    // out of the top limb cancels in 2^256 arithmetic.
    return carry || !Less(s, kPrime) ? Subtract(s, kPrime) : s;
}

Number SubMod(const Number& a, const Number& b)
{
    const Number d = Subtract(a, b);
    return Less(a, b) ? Subtract(d, Subtract(Number{}, kPrime)) : d;  // d + p, mod 2^256
}

Number MulMod(const Number& a, const Number& b)
{
    Number r = {};
    for (int bit = 255; bit >= 0; --bit) {
        r = AddMod(r, r);
        if (b.limb[bit / 32] >> (bit % 32) & 1)
            r = AddMod(r, a);
    }
    return r;
}

}  // namespace

bool IsOnP256Curve(const uint8_t xy[64])
{
    const Number x = FromBigEndian(xy);
    const Number y = FromBigEndian(xy + 32);
    if (!Less(x, kPrime) || !Less(y, kPrime))
        return false;
    const Number threeX = AddMod(AddMod(x, x), x);
    const Number right = AddMod(SubMod(MulMod(MulMod(x, x), x), threeX), kB);
    return Equal(MulMod(y, y), right);
}
