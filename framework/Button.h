#pragma once
// A button control: the platform's BUTTON class, drawn by DrawItem when it is
// owner-drawn.
#include "framework/Wnd.h"

class CButton : public CWnd {
public:
    BOOL Create(const char* caption, DWORD style, const RECT& rect, CWnd* parent, UINT id)
    {
        return CreateEx(0, "BUTTON", caption, style, rect.left, rect.top, rect.right - rect.left,
                        rect.bottom - rect.top, parent->GetSafeHwnd(),
                        reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)));
    }

    // Called for each WM_DRAWITEM the parent reflects to an owner-drawn button.
    virtual void DrawItem(LPDRAWITEMSTRUCT) {}

    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        if (message != WM_DRAWITEM)
            return CWnd::OnChildNotify(message, wParam, lParam, result);
        DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
        *result = TRUE;
        return TRUE;
    }
};
