#pragma once
// Device contexts and drawing objects. Each wrapper holds one handle; the
// owning flavours give it back when they go out of scope, the Handle flavours
// only borrow it, so ownership shows in the type.
#include <windows.h>

#include <utility>

#include "framework/Types.h"

// A drawing object: deleted with DeleteObject when emptied or destroyed.
template <class THandle>
class CGdiObjectT {
public:
    CGdiObjectT() = default;
    ~CGdiObjectT() { DeleteObject(); }
    CGdiObjectT(const CGdiObjectT&) = delete;
    CGdiObjectT& operator=(const CGdiObjectT&) = delete;

    THandle GetSafeHandle() const { return m_handle; }
    operator THandle() const { return m_handle; }
    bool IsLoaded() const { return m_handle != nullptr; }

    BOOL Attach(THandle handle)
    {
        DeleteObject();
        m_handle = handle;
        return handle != nullptr;
    }
    THandle Detach() { return std::exchange(m_handle, nullptr); }
    // Deleting an empty object does nothing.
    BOOL DeleteObject()
    {
        if (!m_handle)
            return FALSE;
        return ::DeleteObject(Detach());
    }

protected:
    THandle m_handle = nullptr;
};

class CDC;

class CBitmap : public CGdiObjectT<HBITMAP> {
public:
    // An id that names no bitmap leaves the object empty.
    BOOL LoadBitmap(HINSTANCE module, UINT id) { return Attach(::LoadBitmapA(module, MAKEINTRESOURCEA(id))); }
    BOOL LoadBitmap(UINT id);
    BOOL CreateCompatibleBitmap(CDC* dc, int width, int height);
    int GetBitmap(BITMAP* info) const { return ::GetObjectA(m_handle, sizeof(BITMAP), info); }
};

class CFont : public CGdiObjectT<HFONT> {
public:
    BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                    BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                    BYTE pitchAndFamily, const char* face)
    {
        return Attach(::CreateFontA(height, width, escapement, orientation, weight, italic, underline, strikeOut,
                                    charSet, outPrecision, clipPrecision, quality, pitchAndFamily, face));
    }
};

class CBrush : public CGdiObjectT<HBRUSH> {
public:
    BOOL CreateSolidBrush(COLORREF colour) { return Attach(::CreateSolidBrush(colour)); }
};

// An owning device context: a memory DC it created is deleted with it.
class CDC {
public:
    CDC() = default;
    virtual ~CDC()
    {
        if (m_hDC)
            ::DeleteDC(Detach());
    }
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    HDC GetSafeHdc() const { return m_hDC; }
    operator HDC() const { return m_hDC; }

    BOOL Attach(HDC dc)
    {
        m_hDC = dc;
        return dc != nullptr;
    }
    HDC Detach() { return std::exchange(m_hDC, nullptr); }
    BOOL CreateCompatibleDC(CDC* dc) { return Attach(::CreateCompatibleDC(dc ? dc->m_hDC : nullptr)); }

    HGDIOBJ SelectObject(HGDIOBJ object) { return ::SelectObject(m_hDC, object); }
    HGDIOBJ SelectObject(CBitmap* bitmap) { return ::SelectObject(m_hDC, bitmap->GetSafeHandle()); }
    HGDIOBJ SelectObject(CFont* font) { return ::SelectObject(m_hDC, font->GetSafeHandle()); }

    int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
    COLORREF SetBkColor(COLORREF colour) { return ::SetBkColor(m_hDC, colour); }
    COLORREF SetTextColor(COLORREF colour) { return ::SetTextColor(m_hDC, colour); }
    BOOL BitBlt(int x, int y, int width, int height, CDC* source, int sx, int sy, DWORD rop)
    {
        return ::BitBlt(m_hDC, x, y, width, height, source ? source->m_hDC : nullptr, sx, sy, rop);
    }
    BOOL StretchBlt(int x, int y, int width, int height, CDC* source, int sx, int sy, int sWidth, int sHeight,
                    DWORD rop)
    {
        return ::StretchBlt(m_hDC, x, y, width, height, source->m_hDC, sx, sy, sWidth, sHeight, rop);
    }
    void FillSolidRect(LPCRECT rect, COLORREF colour)
    {
        // The background colour stays as the fill left it, as ExtTextOut fills do.
        ::SetBkColor(m_hDC, colour);
        ::ExtTextOutA(m_hDC, 0, 0, ETO_OPAQUE, rect, nullptr, 0, nullptr);
    }
    int DrawText(const char* text, int length, LPRECT rect, UINT format)
    {
        return ::DrawTextA(m_hDC, text, length, rect, format);
    }
    BOOL DrawEdge(LPRECT rect, UINT edge, UINT flags) { return ::DrawEdge(m_hDC, rect, edge, flags); }
    void DrawFocusRect(LPCRECT rect) { ::DrawFocusRect(m_hDC, rect); }
    BOOL DrawIcon(int x, int y, HICON icon) { return ::DrawIcon(m_hDC, x, y, icon); }

protected:
    HDC m_hDC = nullptr;
};

// Selects an object into a DC for one scope and puts back what was there.
// Declare it after the DC and the object, so it goes first.
class CSelectedObject {
public:
    CSelectedObject(CDC& dc, HGDIOBJ object) : m_hDC(dc.GetSafeHdc()), m_old(::SelectObject(m_hDC, object)) {}
    ~CSelectedObject()
    {
        if (m_old)
            ::SelectObject(m_hDC, m_old);
    }
    CSelectedObject(const CSelectedObject&) = delete;
    CSelectedObject& operator=(const CSelectedObject&) = delete;

private:
    HDC m_hDC;
    HGDIOBJ m_old;
};

// Borrows a DC someone else owns, such as the one that comes with a message.
class CDCHandle : public CDC {
public:
    explicit CDCHandle(HDC dc) { Attach(dc); }
    ~CDCHandle() override { Detach(); }
};

// The window's DC from GetDC, released with it.
class CClientDC : public CDC {
public:
    explicit CClientDC(HWND hwnd) : m_hWnd(hwnd) { Attach(::GetDC(hwnd)); }
    ~CClientDC() override
    {
        if (m_hDC)
            ::ReleaseDC(m_hWnd, Detach());
    }

private:
    HWND m_hWnd;
};

// The DC of one WM_PAINT, between BeginPaint and EndPaint.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(HWND hwnd) : m_hWnd(hwnd) { Attach(::BeginPaint(hwnd, &m_ps)); }
    ~CPaintDC() override
    {
        ::EndPaint(m_hWnd, &m_ps);
        Detach();
    }
    PAINTSTRUCT m_ps = {};

private:
    HWND m_hWnd;
};
