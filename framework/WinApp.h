#pragma once
// The application object: the one global instance the entry point runs.
#include "CmdTarget.h"
#include "String.h"

class CWnd;

class CWinApp : public CCmdTarget {
public:
    CWinApp();
    ~CWinApp() override;

    virtual BOOL InitInstance();
    virtual int ExitInstance();

    // Only fixes where profile values would be kept; nothing reads them.
    void SetRegistryKey(const char* company);

    void OnHelp();

    HINSTANCE m_hInstance = nullptr;
    CWnd* m_pMainWnd = nullptr;
    CString m_strRegistryKey;

    DECLARE_MESSAGE_MAP()
};

CWinApp* AfxGetApp();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
// This program hosts no ActiveX controls; the call is kept for its place in start-up.
void AfxEnableControlContainer(void* occupantManager = nullptr);

// The entry point's work: run the application object and return the exit code.
int AfxWinMain(HINSTANCE instance);
