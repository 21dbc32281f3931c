/*
 * Runs a modal dialog and hands its messages to the object behind it. DoModal passes the object as
 * the creation parameter; WM_INITDIALOG stores it as a window property, where later messages find
 * it until WM_NCDESTROY removes it.
 */
#include "win/Dialog.h"

#include "win/App.h"
#include "win/Window.h"

namespace win {

INT_PTR Dialog::DoModal(HWND owner) {
    if (owner == nullptr && App::Current() != nullptr) owner = App::Current()->MainWindow();
    return DialogBoxParamA(ResourceInstance(), MAKEINTRESOURCEA(templateId_), owner, StaticDialogProc,
                           reinterpret_cast<LPARAM>(this));
}

void Dialog::OnCommand(HWND dialog, UINT id) {
    // The id becomes DoModal's result.
    if (id == IDOK || id == IDCANCEL) EndDialog(dialog, id);
}

INT_PTR CALLBACK Dialog::StaticDialogProc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp) {
    const char *property = "win.Dialog";
    if (msg == WM_INITDIALOG) {
        SetPropA(dialog, property, reinterpret_cast<HANDLE>(lp));
        auto *self = reinterpret_cast<Dialog *>(lp);
        return self->OnInitDialog(dialog);
    }
    auto *self = static_cast<Dialog *>(GetPropA(dialog, property));
    // Messages such as WM_SETFONT arrive before WM_INITDIALOG, when no object is stored yet.
    if (self == nullptr) return FALSE;
    if (msg == WM_COMMAND) {
        self->OnCommand(dialog, LOWORD(wp));
        return TRUE;
    }
    if (msg == WM_NCDESTROY) RemovePropA(dialog, property);
    return FALSE;
}

}  // namespace win
