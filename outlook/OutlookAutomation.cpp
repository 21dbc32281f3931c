#include "outlook/OutlookAutomation.h"

#include <windows.h>

#include <cstdio>
#include <string>

#include "outlook/AutomationReport.h"
#include "win/Com.h"

namespace {

using win::ComPtr;

const wchar_t kProgId[] = L"Outlook.Application";

// The members used, by the dispatch ids that the program's type library
// gives their names; no type library is read.
struct Member {
    const char *name;
    DISPID id;
    WORD kind;
};
const Member kGetNamespace = {"GetNamespace", 0x110, DISPATCH_METHOD};
const Member kQuit = {"Quit", 0x113, DISPATCH_METHOD};
const Member kLogon = {"Logon", 0x2105, DISPATCH_METHOD};
const Member kFolders = {"Folders", 0x2103, DISPATCH_PROPERTYGET};
const Member kGetFirst = {"GetFirst", 0x56, DISPATCH_METHOD};
const Member kDisplay = {"Display", 0x3104, DISPATCH_METHOD};

void WriteOut(const std::string &text) {
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

// Starts the program through the automation service (or reaches the one that
// runs, where the program keeps a single instance), makes sure it runs, and
// takes its dispatch interface.
HRESULT ConnectToProgram(ComPtr<IDispatch> *application) {
    CLSID classId = CLSID_NULL;
    HRESULT result = win::ComClassFromProgId(kProgId, &classId);
    if (FAILED(result)) return result;
    IUnknown *raw = nullptr;
    result = win::ComCreateInstance(classId, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void **>(&raw));
    // Systems without remote activation reject the full set of server kinds.
    if (result == E_INVALIDARG) {
        result = win::ComCreateInstance(classId,
                                        CLSCTX_LOCAL_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_INPROC_SERVER,
                                        IID_IUnknown, reinterpret_cast<void **>(&raw));
    }
    if (FAILED(result)) return result;
    ComPtr<IUnknown> instance(raw);
    result = win::ComRun(instance.Get());
    if (FAILED(result)) return result;
    return win::QueryInto(instance.Get(), IID_IDispatch, application);
}

// Calls one member with its arguments (given last first, as the dispatch
// interface takes them) and, when asked, takes the object it returns. A
// failure, or no object where one is due, writes the error line with the
// member's name and ends the caller's operation.
bool CallMember(IDispatch *object, const Member &member, VARIANT *argsLastFirst, UINT argCount,
                ComPtr<IDispatch> *returned) {
    DISPPARAMS params = {argsLastFirst, nullptr, argCount, 0};
    win::ScopedVariant value;
    win::ScopedExcepInfo exception;
    HRESULT result = object->Invoke(member.id, IID_NULL, LOCALE_USER_DEFAULT, member.kind, &params,
                                    value.Get(), exception.Get(), nullptr);
    if (result == DISP_E_EXCEPTION) {
        EXCEPINFO *info = exception.Get();
        if (info->pfnDeferredFillIn != nullptr) info->pfnDeferredFillIn(info);
        // The program's own code says more than "an exception occurred".
        if (FAILED(info->scode)) result = info->scode;
    }
    if (SUCCEEDED(result) && returned != nullptr) {
        const VARIANT &v = value.Value();
        if (v.vt == VT_DISPATCH && v.pdispVal != nullptr) {
            v.pdispVal->AddRef();
            returned->Attach(v.pdispVal);
        } else {
            result = DISP_E_TYPEMISMATCH;
        }
    }
    if (FAILED(result)) {
        WriteOut(AutomationErrorLine(member.name, static_cast<unsigned long>(result)));
        return false;
    }
    return true;
}

}  // namespace

void CloseOutlook() {
    win::ComApartment apartment;
    CLSID classId = CLSID_NULL;
    // Not examined: without a registration no instance is found, and the
    // connection below reports why.
    win::ComClassFromProgId(kProgId, &classId);

    ComPtr<IDispatch> running;
    {
        IUnknown *raw = nullptr;
        if (SUCCEEDED(win::ComGetActiveObject(classId, &raw))) {
            ComPtr<IUnknown> active(raw);
            win::QueryInto(active.Get(), IID_IDispatch, &running);
        }
    }
    if (running) {
        CallMember(running.Get(), kQuit, nullptr, 0, nullptr);
        return;
    }

    ComPtr<IDispatch> application;
    const HRESULT connected = ConnectToProgram(&application);
    if (FAILED(connected)) {
        WriteOut(AutomationErrorLine("CreateDispatch", static_cast<unsigned long>(connected)));
        return;
    }
    WriteOut(kBeforeQuittingLine);
    if (!CallMember(application.Get(), kQuit, nullptr, 0, nullptr)) return;
    WriteOut(kAfterQuittingLine);
}

void StartOutlook() {
    // Declared in the reverse of the order of release: folder, collection,
    // the omitted-argument value, namespace, application, then the library.
    win::ComApartment apartment;
    ComPtr<IDispatch> application;
    if (FAILED(ConnectToProgram(&application))) return;

    ComPtr<IDispatch> mapi;
    {
        win::ScopedVariant name;
        name.Get()->vt = VT_BSTR;
        name.Get()->bstrVal = win::ComAllocString(L"MAPI");
        if (name.Value().bstrVal == nullptr) {
            WriteOut(AutomationErrorLine(kGetNamespace.name, static_cast<unsigned long>(E_OUTOFMEMORY)));
            return;
        }
        if (!CallMember(application.Get(), kGetNamespace, name.Get(), 1, &mapi)) return;
    }

    // Profile, password, show dialog and new session: all left out, so the
    // program uses its default profile.
    win::ScopedVariant omitted;
    omitted.Get()->vt = VT_ERROR;
    omitted.Get()->scode = DISP_E_PARAMNOTFOUND;
    VARIANT logonArgs[4] = {omitted.Value(), omitted.Value(), omitted.Value(), omitted.Value()};
    if (!CallMember(mapi.Get(), kLogon, logonArgs, 4, nullptr)) return;

    ComPtr<IDispatch> folders;
    if (!CallMember(mapi.Get(), kFolders, nullptr, 0, &folders)) return;
    ComPtr<IDispatch> folder;
    if (!CallMember(folders.Get(), kGetFirst, nullptr, 0, &folder)) return;
    CallMember(folder.Get(), kDisplay, nullptr, 0, nullptr);
}
