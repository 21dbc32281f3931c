// A modal dialog made from a dialog template of the program's resources.
#pragma once

#include <windows.h>

namespace win {

class Dialog {
public:
    explicit Dialog(UINT templateId) : templateId_(templateId) {}
    virtual ~Dialog() = default;
    Dialog(const Dialog &) = delete;
    Dialog &operator=(const Dialog &) = delete;

    // Runs the dialog; with no owner given, the application's main window
    // owns it. Returns the value the dialog ended with, or -1 when it could
    // not be made.
    INT_PTR DoModal(HWND owner = nullptr);

protected:
    virtual BOOL OnInitDialog(HWND) { return TRUE; }
    // A command of the dialog; the default ends it on OK and Cancel (and so
    // on Escape and the close button).
    virtual void OnCommand(HWND dialog, UINT id);

private:
    static INT_PTR CALLBACK StaticDialogProc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp);
    UINT templateId_;
};

}  // namespace win
