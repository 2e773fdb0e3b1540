#pragma once
// The notification window: one file a concern in app/ (the window and its
// data exchange, the update check, layout, painting, the user's answers).
#include <memory>
#include <vector>

#include "framework/Dialog.h"
#include "framework/Gdi.h"
#include "res/Resource.h"
#include "ui/FaceText.h"
#include "ui/SkinButton.h"
#include "update/UpdateInfo.h"

class CZelmoRezuvIradWin7Dlg : public CDialog {
public:
    enum { IDD = IDD_ZELMOREZUVIRADWIN7_DIALOG };

    explicit CZelmoRezuvIradWin7Dlg(CWnd* parent = nullptr);
    ~CZelmoRezuvIradWin7Dlg() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnInitDialog() override;

    // The end of the session, shown or still checking.
    BOOL OnQueryEndSession();
    void OnEndSession(BOOL ending);

    // The update check (UpdateCheck.cpp).
    void CheckForUpdate();
    void ApplySchedule();

    // Layout and painting (WindowLayout.cpp, WindowPainting.cpp).
    void BuildWindowContents();
    void PlaceControls();
    // The focus marked on YES and NO too, once the keyboard moves it.
    void ShowFocusCues();
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    BOOL OnEraseBkgnd(CDC* dc);
    // The face composed off screen and copied to the target in one step: the
    // part of it within area, in window coordinates.
    void DrawFace(CDC* target, const CRect& area);
    // The face into a DC of another's, for the text controls that lie on it.
    LRESULT OnPrintClient(WPARAM dc, LPARAM);
    void OnDestroy();
    void OnLButtonDown(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);

    // The user's answers (UserResponses.cpp).
    void OnBnClickedYes();
    void OnBnClickedNo();

    CBitmap m_bmpTop;
    CRect m_rectTop;
    CBitmap m_bmpBottom;
    CRect m_rectBottom;
    CBitmap m_bmpBody;
    CRect m_rectBody;
    CRect m_rectWindow;
    CRect m_rectLine1;
    CString m_strLine1;
    CRect m_rectLine2;
    CString m_strLine2;
    CFont m_fontNormal;
    CFont m_fontBold;
    CRect m_rectYes;
    CRect m_rectNo;
    UpdateInfo m_updateInfo;
    CRect m_rectDrag;
    CPoint m_ptDragStart;
    BOOL m_bDragging = FALSE;
    BOOL m_bFocusCues = FALSE;
    HICON m_hIcon = nullptr;
    CxSkinButton m_btnYes;
    CxSkinButton m_btnNo;
    CButton m_chkWeek;

    // Made at run time; declared last, so they go first.
    CBrush m_brushWhite;
    std::vector<std::unique_ptr<CButton>> m_siteButtons;
    CFaceText m_txtLine1;
    CFaceText m_txtLine2;

    DECLARE_MESSAGE_MAP()
};
