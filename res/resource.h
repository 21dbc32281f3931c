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

// The texts the user reads: one string table per language (res/lang/*.rc),
// each with every number below. %1..%9 are filled in at run time.
// The tray menu's labels.
#define IDS_MENU_ABOUT 200
#define IDS_MENU_HELP 201
#define IDS_MENU_WEB_CONSOLE 202
#define IDS_MENU_START 203
#define IDS_MENU_STOP 204
#define IDS_MENU_DISABLE_MESSAGES 205
#define IDS_MENU_ENABLE_MESSAGES 206
#define IDS_MENU_RESTART_WEBSERVER 207
#define IDS_MENU_RECENT_MESSAGES 208
#define IDS_MENU_RECENT_MESSAGES_NEW 209
// The icon's tooltips.
#define IDS_TIP_STARTED 216
#define IDS_TIP_RUNNING 217
#define IDS_TIP_NOT_RUNNING 218
#define IDS_TIP_STARTING 219
#define IDS_TIP_STOPPING 220
#define IDS_TIP_STOPPED 221
#define IDS_TIP_NEW_MESSAGE 222
#define IDS_TIP_NEW_MESSAGES 223
// Questions, notices and the popup's own texts.
#define IDS_ASK_STOP_ENGINE 232
#define IDS_ASK_RESTART_ENGINE 233
#define IDS_ASK_START_ENGINE 234
#define IDS_ASK_DISABLE_ALERTS 235
#define IDS_ALERTS_ON_UNSAVED 236
#define IDS_ALERTS_OFF_UNSAVED 237
#define IDS_FILE_NOT_WRITTEN 238
#define IDS_ERROR_NUMBER 239
#define IDS_STARTUP_NOTICE 240
#define IDS_MORE_MESSAGE 241
#define IDS_MORE_MESSAGES 242
// The History window.
#define IDS_HISTORY_TITLE 248
#define IDS_HISTORY_COPY 249
#define IDS_HISTORY_CLEAR 250
// The Outlook backup's boxes.
#define IDS_OUTLOOK_QUESTION 256
#define IDS_OUTLOOK_CAPTION 257
#define IDS_OUTLOOK_CLOSING 258
#define IDS_OUTLOOK_RESTARTING 259
#define IDS_OUTLOOK_WARNING 260
// Why the engine or a service did not start or stop.
#define IDS_ENGINE_START_FAILED 272
#define IDS_LAUNCH_OUT_OF_MEMORY 273
#define IDS_LAUNCH_FILE_NOT_FOUND 274
#define IDS_LAUNCH_HOME_MISSING 275
#define IDS_LAUNCH_INVALID_FILE 276
#define IDS_SERVICE_MANAGER_NOT_OPENED 277
#define IDS_SERVICE_NOT_OPENED 278
#define IDS_SERVICE_NOT_STARTED 279
#define IDS_SERVICE_NOT_STOPPED 280
#define IDS_UNKNOWN_ERROR 281
#define IDS_ADVICE_ENGINE_MISSING 282
#define IDS_ADVICE_LOGON_RIGHTS 283
#define IDS_ADVICE_UNKNOWN 284
#define IDS_ADVICE_TRY_LATER 285
#define IDS_ADVICE_TRY_AGAIN 286
#define IDS_ADVICE_RESTART_SERVICE 287
#define IDS_ADVICE_ENABLE_SERVICE 288
#define IDS_ADVICE_REPAIR_DEPENDENCY 289
#define IDS_ADVICE_CHECK_LOGON 290
#define IDS_ADVICE_REINSTALL 291
// Why a browser was not opened.
#define IDS_NOT_OPENED_INCOMPLETE 304
#define IDS_NOT_OPENED_NO_PROTOCOL 305
#define IDS_NOT_OPENED_NOT_PROTOCOL 306
#define IDS_NOT_OPENED_OTHER_PROTOCOL 307
// The first and last text numbers, for the check that walks them all.
#define IDS_FIRST_TEXT 200
#define IDS_LAST_TEXT 307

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
