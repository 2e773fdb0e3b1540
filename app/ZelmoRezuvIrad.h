/*
 * One global application object, whose InitInstance carries the whole run and always returns
 * FALSE.
 */
#pragma once
#include "framework/WinApp.h"

class CZelmoRezuvIradWin7App : public CWinApp {
public:
    CZelmoRezuvIradWin7App();
    ~CZelmoRezuvIradWin7App() override;

    BOOL InitInstance() override;

    DECLARE_MESSAGE_MAP()
};

extern CZelmoRezuvIradWin7App theApp;
