// A modal dialog from a resource template, to show the framework's dialog
// at work. The first argument picks what OnInitDialog does:
//   run      the dialog shows; control 1001 ends it with 7
//   stop     EndDialog(IDOK) during initialisation: never shown
//   missing  DoModal of a template that does not exist
//   destroy  the shown window is destroyed directly, not ended
// It prints "bound OWNERDRAW" once the data exchange has bound its controls
// (1 when control 1000 became owner-drawn), "shown" the first time the
// window becomes visible, and "result N" with what DoModal returned.
#include <cstdio>
#include <cstring>

#include "framework/Dialog.h"
#include "framework/WinApp.h"
#include "ui/SkinButton.h"

namespace {

const char* g_mode = "run";

void Say(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

class CTestDialog : public CDialog {
public:
    explicit CTestDialog(UINT templateId) : CDialog(templateId) {}

protected:
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Control(pDX, 1000, m_skinned);
        DDX_Control(pDX, 1002, m_check);
    }
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        std::printf("bound %d\n", (m_skinned.GetStyle() & 0x0F) == BS_OWNERDRAW ? 1 : 0);
        std::fflush(stdout);
        SetWindowText("Zelmo Dialog Test");
        if (!std::strcmp(g_mode, "stop"))
            EndDialog(IDOK);
        if (!std::strcmp(g_mode, "destroy"))
            ::PostMessageA(m_hWnd, WM_APP, 0, 0);
        return TRUE;
    }
    void OnEnd7() { EndDialog(7); }
    LRESULT OnDestroyNow(WPARAM, LPARAM)
    {
        ::DestroyWindow(m_hWnd);
        return 0;
    }
    LRESULT OnShowWindow(WPARAM show, LPARAM)
    {
        if (show && !m_shown) {
            m_shown = true;
            Say("shown");
        }
        return Default();
    }

    CxSkinButton m_skinned;
    CButton m_check;
    bool m_shown = false;

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestDialog, CDialog)
    ON_BN_CLICKED(1001, OnEnd7)
    ON_MESSAGE(WM_SHOWWINDOW, OnShowWindow)
    ON_MESSAGE(WM_APP, OnDestroyNow)
END_MESSAGE_MAP()

class CDialogHostApp : public CWinApp {
public:
    BOOL InitInstance() override
    {
        if (__argc > 1)
            g_mode = __argv[1];
        CTestDialog dialog(!std::strcmp(g_mode, "missing") ? 999 : 300);
        m_pMainWnd = &dialog;
        INT_PTR result = dialog.DoModal();
        std::printf("result %d\n", static_cast<int>(result));
        std::fflush(stdout);
        return FALSE;
    }
};

CDialogHostApp theApp;

}  // namespace
