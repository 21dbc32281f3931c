// Resource and command numbers shared by the resource script and the code.
// Plain macros so the resource compiler reads this file too.
#pragma once

#define IDR_MAINFRAME 128  // frame resource set: menu, accelerators, icon, title
#define IDR_TRAYMENU 130   // tray menu (submenu 0) and the icon's number
#define IDI_TRAY_RUNNING 130
#define IDI_TRAY_STOPPED 131
#define IDI_POPUP 132
// The running and stopped images with the mark of an unseen error or warning.
#define IDI_TRAY_RUNNING_ERROR 133
#define IDI_TRAY_RUNNING_WARNING 134
#define IDI_TRAY_STOPPED_ERROR 135
#define IDI_TRAY_STOPPED_WARNING 136
#define IDD_ABOUTBOX 100
#define IDB_ABOUT 140
#define IDS_APP_TITLE 57344  // the application's own name for its message boxes

// Titles that windows are found by from outside (tests, the harness): said
// once, here, for the resource script and them.
#define BV_FRAME_TITLE "Ostrafell Tray"
#define BV_ABOUT_CAPTION "About Ostrafell 2.4"

#define ID_APP_ABOUT 57664
#define ID_APP_EXIT 57665
#define ID_START_ENGINE 32771
#define ID_STOP_ENGINE 32772
#define ID_WEB_CONSOLE 32773
#define ID_HELP_PAGES 32781
#define ID_RESTART_WEBSERVER 32782
#define ID_TOGGLE_ALERTS 32784
#define ID_RECENT_MESSAGES 32785

// Message number of the tray icon's notifications (WM_USER + 10).
#define WM_TRAYICON_NOTIFY 1034
