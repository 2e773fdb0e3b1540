#pragma once
// An owner-drawn button whose face comes from bitmaps chosen by its state
// (normal, pressed, hover, disabled, focused). It tracks hover and press
// itself and acts as a push button, check box or radio button after the
// style of the control it takes over.
#include "framework/Button.h"
#include "framework/ToolTipCtrl.h"

// Posted by a radio-kind button to the other controls of its group.
#define WM_SKINBUTTON_UNCHECK (WM_USER + 0x100)

// How a face bitmap fills the control; other values stretch.
enum SkinFit : short {
    FitActual = 0,
    FitStretch = 1,
    FitTile = 2,
};

class CxSkinButton : public CButton {
public:
    CxSkinButton();
    ~CxSkinButton() override;

    // Normal, pressed and hover faces from the module's bitmaps; the normal
    // face serves as the disabled one too.
    void LoadSkin(UINT normalId, UINT pressedId, UINT hoverId);

    // Options the notifier leaves at their defaults; painting honours them.
    void SetFitMode(short fitMode) { m_fitMode = fitMode; }
    void SetEdge3d(int edge3d) { m_edge3d = edge3d; }
    void SetFocusInset(short inset) { m_focusInset = inset; }
    // False for faces that carry their own words: the caption then only
    // names the button, for screen readers, and is not drawn.
    void SetCaptionOnFace(bool onFace) { m_captionOnFace = onFace; }
    BOOL LoadMaskBitmap(UINT id);
    BOOL LoadFocusBitmap(UINT id);

protected:
    void PreSubclassWindow() override;
    void DrawItem(LPDRAWITEMSTRUCT item) override;

    void PaintSkinBitmap(CDC* dc, HBITMAP bitmap, short fitMode, const CRect& rect);
    void TileSkinBitmap(CDC* dc, HBITMAP bitmap, const CRect& rect);
    void RelayToTip(UINT message, UINT flags, CPoint point);
    void ApplyClick();

    BOOL OnEraseBkgnd(CDC* dc);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    void OnKillFocus(CWnd* newFocus);
    void OnKeyDown(UINT key, UINT repeatCount, UINT flags);
    LRESULT OnMouseLeave(WPARAM, LPARAM);
    LRESULT OnSkinUncheck(WPARAM, LPARAM);
    LRESULT OnSetCheck(WPARAM check, LPARAM);
    LRESULT OnGetCheck(WPARAM, LPARAM);

    bool m_isChecked = false;
    UINT m_buttonKind = BS_PUSHBUTTON;
    bool m_hovering = false;
    bool m_leftDown = false;
    CToolTipCtrl m_tipCtrl;
    CBitmap m_bmpNormal;
    CBitmap m_bmpPressed;
    CBitmap m_bmpDisabled;
    CBitmap m_bmpMask;
    CBitmap m_bmpHover;
    CBitmap m_bmpFocus;
    short m_focusInset = 0;
    COLORREF m_captionColour;
    HRGN m_clipRegion = nullptr;
    int m_edge3d = 0;
    short m_fitMode = FitStretch;
    bool m_captionOnFace = true;

    DECLARE_MESSAGE_MAP()
};
