#pragma once
// A modal dialog from a template in the module's resources, with the data
// exchange that binds its controls to member objects.
#include "framework/Wnd.h"

class CDataExchange {
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}
    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
};

// Binds the dialog's control to the object, which takes it over.
void DDX_Control(CDataExchange* pDX, int id, CWnd& control);

class CDialog : public CWnd {
public:
    explicit CDialog(UINT templateId, CWnd* parent = nullptr) : m_nIDTemplate(templateId), m_pParentWnd(parent) {}

    // Creates the dialog and runs it until EndDialog; -1 when the template
    // cannot be loaded. Ended during initialisation, it is never shown.
    virtual INT_PTR DoModal();
    // Creates the dialog as DoModal does, initialisation included, but never
    // shows it and runs no loop: for drawing it off screen. DestroyWindow or
    // the object's end destroys it.
    BOOL CreateHidden();
    void EndDialog(int result);
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    virtual void DoDataExchange(CDataExchange*) {}
    LRESULT OnInitDialogMessage(WPARAM, LPARAM) { return OnInitDialog(); }
    // The window from the template, without WS_VISIBLE; null when the
    // template is missing or our procedure did not take the window over.
    HWND CreateFromTemplate();

    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;
    bool m_bContinueModal = false;
    int m_nModalResult = -1;

    DECLARE_MESSAGE_MAP()
};
