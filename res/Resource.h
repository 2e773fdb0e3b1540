#pragma once
// Resource and control ids, shared by the code and the resource script.
#define IDR_MAINFRAME 128
#define IDD_ZELMOREZUVIRADWIN7_DIALOG 102
#define IDB_NO_NORMAL 131
#define IDB_NO_PRESSED 132
#define IDB_NO_HOVER 133
#define IDB_YES_NORMAL 134
#define IDB_YES_PRESSED 135
#define IDB_YES_HOVER 136
#define IDB_BODY 137
#define IDB_TOP 138
#define IDB_BOTTOM 139
#define IDC_BUTTON_YES 1000
#define IDC_BUTTON_NO 1001
#define IDC_CHECK_WEEK 1002
#define IDC_TEXT_LINE1 1003
#define IDC_TEXT_LINE2 1004
#define IDC_RADIO_SITE_FIRST 1025
#define ID_HELP 57670
