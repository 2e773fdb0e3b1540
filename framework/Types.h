/*
 * Adds constructors and helpers but no data to POINT and RECT. Right and bottom lie outside the
 * area: CRect(10, 0, 30, 5) is 20 wide.
 */
#pragma once
// Points and rectangles with the framework's names; plain POINT and RECT inside.
#include <windows.h>

class CPoint : public POINT {
public:
    CPoint() { x = 0; y = 0; }
    CPoint(int px, int py) { x = px; y = py; }
};

class CRect : public RECT {
public:
    CRect() { SetRectEmpty(this); }
    CRect(int l, int t, int r, int b) { ::SetRect(this, l, t, r, b); }
    CRect(const RECT& r) : RECT(r) {}

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    void SetRect(int l, int t, int r, int b) { ::SetRect(this, l, t, r, b); }
    // Both sides move in, so DeflateRect(2, 3) takes 4 off the width and 6 off the height.
    void DeflateRect(int x, int y) { ::InflateRect(this, -x, -y); }
    void OffsetRect(int x, int y) { ::OffsetRect(this, x, y); }
    BOOL PtInRect(POINT p) const { return ::PtInRect(this, p); }
    operator LPRECT() { return this; }
    operator LPCRECT() const { return this; }
};
