// Stands in for the mail program's automation server, registered as
// "Outlook.Application": a local server with a hand-written IDispatch (no type
// library) that answers the members the tray uses by their dispatch ids.
//
//   Outlook.exe /regserver     registers this copy (its own class id, a local
//                              server entry and the programmatic identifier)
//   Outlook.exe /unregserver   removes that registration
//   Outlook.exe                runs as a user's instance: until Quit, or until
//                              its folder window is closed
//   Outlook.exe -Embedding     as the automation service starts it: also ends
//                              when its last object is released
//
// Beside itself it keeps Outlook.log, one line per event, in order:
//   start pid=<id> embedding=<0|1>        registered and ready for calls
//   <Member> <method|get|...>[ <argument>...][ -> <outcome>]
//   release <Namespace|Folders|Folder>    the caller let go of that object
//   disconnect Application                the last caller let go of the application
//   end pid=<id>
// An argument is written as VT_BSTR:"text", VT_ERROR:0x80020004, VT_I4:5 or
// VT_<number>. Outlook.fail beside it, read at every call, makes members fail,
// one line each:
//   <Member>              DISP_E_EXCEPTION with the exception's code 0x80004005
//   <Member> 0x<code>     that result, without exception information
//   <Member> nothing      success, but an empty object where one is expected
#include <windows.h>

#include <objbase.h>
#include <oleauto.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// {2C1F25E9-7074-4B33-B6FF-3E56DBA04173}: ours, not the real program's.
const CLSID kClassId = {0x2c1f25e9, 0x7074, 0x4b33, {0xb6, 0xff, 0x3e, 0x56, 0xdb, 0xa0, 0x41, 0x73}};
const char kClassIdText[] = "{2C1F25E9-7074-4B33-B6FF-3E56DBA04173}";
const char kProgId[] = "Outlook.Application";
const char kWindowClass[] = "BrimvaultMailStandInFolder";
// A server started by the automation service that nobody connects to ends.
const UINT kIdleTimeoutMs = 60000;
// How long the server stays after its loop has ended, for its last answer.
const DWORD kAnswerGraceMs = 300;

std::string OwnPath() {
    char path[MAX_PATH] = {};
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return std::string(path, length);
}

std::string OwnDirectory() {
    const std::string path = OwnPath();
    return path.substr(0, path.rfind('\\') + 1);
}

void Record(const std::string &line) {
    const std::string path = OwnDirectory() + "Outlook.log";
    // A test may be reading the log at the same moment: retry briefly.
    for (int attempt = 0; attempt < 50; ++attempt) {
        HANDLE file = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            Sleep(20);
            continue;
        }
        const std::string text = line + "\r\n";
        DWORD written = 0;
        WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        CloseHandle(file);
        return;
    }
}

std::string Hex(unsigned long value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lx", value);
    return text;
}

// ---- What the test asked to fail ----

struct Failure {
    enum Kind { None, Exception, Code, Nothing } kind = None;
    HRESULT code = S_OK;
};

Failure FailureOf(const char *member) {
    std::ifstream file(OwnDirectory() + "Outlook.fail");
    for (std::string line; std::getline(file, line);) {
        std::istringstream words(line);
        std::string name, how;
        words >> name >> how;
        if (_stricmp(name.c_str(), member) != 0) continue;
        Failure failure;
        if (how.empty()) {
            failure.kind = Failure::Exception;
            failure.code = E_FAIL;
        } else if (how == "nothing") {
            failure.kind = Failure::Nothing;
        } else {
            failure.kind = Failure::Code;
            failure.code = static_cast<HRESULT>(std::strtoul(how.c_str(), nullptr, 16));
        }
        return failure;
    }
    return {};
}

// ---- Server state, all on the one apartment thread ----

DWORD mainThread = 0;
bool embedding = false;
bool everConnected = false;
LONG connections = 0;  // callers holding the application
LONG liveObjects = 0;  // namespaces, collections and folders handed out
HWND folderWindow = nullptr;

void EndIfUnused() {
    if (embedding && everConnected && connections == 0 && liveObjects == 0 && folderWindow == nullptr)
        PostThreadMessageA(mainThread, WM_QUIT, 0, 0);
}

// ---- A dispatch object with a fixed member table ----

struct Member {
    const char *name;
    DISPID id;
};

std::string Narrow(const BSTR text) {
    if (text == nullptr) return std::string();
    int length = WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(SysStringLen(text)), nullptr, 0,
                                     nullptr, nullptr);
    std::string out(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(SysStringLen(text)), &out[0], length, nullptr,
                        nullptr);
    return out;
}

std::string Describe(const VARIANT &value) {
    switch (value.vt) {
        case VT_BSTR:
            return "VT_BSTR:\"" + Narrow(value.bstrVal) + "\"";
        case VT_ERROR:
            return "VT_ERROR:" + Hex(static_cast<unsigned long>(value.scode));
        case VT_I4:
            return "VT_I4:" + std::to_string(value.lVal);
        default:
            return "VT_" + std::to_string(value.vt);
    }
}

std::string KindOf(WORD flags) {
    std::string kind;
    const struct {
        WORD flag;
        const char *name;
    } kinds[] = {{DISPATCH_METHOD, "method"},
                 {DISPATCH_PROPERTYGET, "get"},
                 {DISPATCH_PROPERTYPUT, "put"},
                 {DISPATCH_PROPERTYPUTREF, "putref"}};
    for (const auto &k : kinds) {
        if ((flags & k.flag) == 0) continue;
        if (!kind.empty()) kind += "|";
        kind += k.name;
    }
    return kind.empty() ? "none" : kind;
}

class DispatchObject : public IDispatch {
public:
    DispatchObject(const Member *members, size_t count) : members_(members), count_(count) {}
    virtual ~DispatchObject() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override {
        if (out == nullptr) return E_POINTER;
        *out = nullptr;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch)) {
            *out = static_cast<IDispatch *>(this);
        } else {
            *out = Extra(iid);
        }
        if (*out == nullptr) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
    ULONG STDMETHODCALLTYPE Release() override {
        LONG left = InterlockedDecrement(&refs_);
        if (left == 0) Destroy();
        return static_cast<ULONG>(left);
    }

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT *count) override {
        if (count == nullptr) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo **info) override {
        if (info != nullptr) *info = nullptr;
        return DISP_E_BADINDEX;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR *names, UINT count, LCID, DISPID *ids) override {
        HRESULT result = S_OK;
        for (UINT i = 0; i < count; ++i) {
            ids[i] = DISPID_UNKNOWN;
            if (i > 0) {
                result = DISP_E_UNKNOWNNAME;  // no named arguments
                continue;
            }
            const std::string name = Narrow(names[i]);
            for (size_t m = 0; m < count_; ++m)
                if (_stricmp(members_[m].name, name.c_str()) == 0) ids[i] = members_[m].id;
            if (ids[i] == DISPID_UNKNOWN) result = DISP_E_UNKNOWNNAME;
        }
        return result;
    }

    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS *params, VARIANT *result,
                                     EXCEPINFO *exception, UINT *) override {
        const Member *member = nullptr;
        for (size_t m = 0; m < count_; ++m)
            if (members_[m].id == id) member = &members_[m];
        std::string line = member != nullptr ? member->name : "dispid " + Hex(static_cast<unsigned long>(id));
        line += " " + KindOf(flags);
        const UINT argCount = params != nullptr ? params->cArgs : 0;
        // The arguments arrive last first.
        for (UINT i = argCount; i > 0; --i) line += " " + Describe(params->rgvarg[i - 1]);
        if (params != nullptr && params->cNamedArgs > 0)
            line += " named=" + std::to_string(params->cNamedArgs);
        if (result != nullptr) VariantInit(result);
        if (member == nullptr) {
            Record(line + " -> unknown");
            return DISP_E_MEMBERNOTFOUND;
        }

        const Failure failure = FailureOf(member->name);
        if (failure.kind == Failure::Exception) {
            Record(line + " -> exception " + Hex(static_cast<unsigned long>(failure.code)));
            if (exception != nullptr) {
                std::memset(exception, 0, sizeof *exception);
                exception->bstrSource = SysAllocString(L"Outlook stand-in");
                exception->bstrDescription = SysAllocString(L"made to fail by Outlook.fail");
                exception->scode = failure.code;
            }
            return DISP_E_EXCEPTION;
        }
        if (failure.kind == Failure::Code) {
            Record(line + " -> failed " + Hex(static_cast<unsigned long>(failure.code)));
            return failure.code;
        }
        if (failure.kind == Failure::Nothing) {
            // Succeeds without doing anything, and returns an empty object.
            Record(line + " -> nothing");
            if (result != nullptr) result->vt = VT_DISPATCH;
            return S_OK;
        }
        std::string outcome;
        const HRESULT answer = Call(id, flags, argCount, params, result, &outcome);
        Record(outcome.empty() ? line : line + " -> " + outcome);
        return answer;
    }

protected:
    // The member's work; result is null when the caller wants none.
    virtual HRESULT Call(DISPID id, WORD flags, UINT argCount, DISPPARAMS *params, VARIANT *result,
                         std::string *outcome) = 0;
    virtual void *Extra(REFIID) { return nullptr; }
    virtual void Destroy() = 0;

    static HRESULT Hand(DispatchObject *object, VARIANT *result) {
        if (result != nullptr) {
            result->vt = VT_DISPATCH;
            result->pdispVal = object;
        } else {
            object->Release();
        }
        return S_OK;
    }

private:
    LONG refs_ = 1;
    const Member *members_;
    size_t count_;
};

// Objects handed out to callers: counted, and recorded when released.
class ChildObject : public DispatchObject {
public:
    ChildObject(const char *kind, const Member *members, size_t count)
        : DispatchObject(members, count), kind_(kind) {
        ++liveObjects;
    }

protected:
    void Destroy() override {
        Record(std::string("release ") + kind_);
        --liveObjects;
        delete this;
        EndIfUnused();
    }

private:
    const char *kind_;
};

LRESULT CALLBACK FolderWindowProc(HWND hwnd, UINT message, WPARAM wp, LPARAM lp) {
    if (message == WM_DESTROY && hwnd == folderWindow) {
        folderWindow = nullptr;
        EndIfUnused();
    }
    return DefWindowProcA(hwnd, message, wp, lp);
}

const Member kFolderMembers[] = {{"Display", 0x3104}};
class Folder : public ChildObject {
public:
    Folder() : ChildObject("Folder", kFolderMembers, 1) {}

protected:
    HRESULT Call(DISPID, WORD flags, UINT, DISPPARAMS *, VARIANT *, std::string *) override {
        if ((flags & DISPATCH_METHOD) == 0) return DISP_E_MEMBERNOTFOUND;
        // The folder's window keeps the program running, as a user's would.
        if (folderWindow == nullptr) {
            folderWindow = CreateWindowExA(0, kWindowClass, "Personal Folders - Mail stand-in",
                                           WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 480, 320, nullptr,
                                           nullptr, GetModuleHandleA(nullptr), nullptr);
        }
        return S_OK;
    }
};

const Member kFoldersMembers[] = {{"GetFirst", 0x56}};
class Folders : public ChildObject {
public:
    Folders() : ChildObject("Folders", kFoldersMembers, 1) {}

protected:
    HRESULT Call(DISPID, WORD flags, UINT, DISPPARAMS *, VARIANT *result, std::string *) override {
        if ((flags & DISPATCH_METHOD) == 0) return DISP_E_MEMBERNOTFOUND;
        return Hand(new Folder, result);
    }
};

const Member kNamespaceMembers[] = {{"Logon", 0x2105}, {"Folders", 0x2103}};
class Namespace : public ChildObject {
public:
    Namespace() : ChildObject("Namespace", kNamespaceMembers, 2) {}

protected:
    HRESULT Call(DISPID id, WORD flags, UINT argCount, DISPPARAMS *, VARIANT *result,
                 std::string *) override {
        if (id == 0x2105) {
            if ((flags & DISPATCH_METHOD) == 0) return DISP_E_MEMBERNOTFOUND;
            return argCount <= 4 ? S_OK : DISP_E_BADPARAMCOUNT;
        }
        if ((flags & DISPATCH_PROPERTYGET) == 0) return DISP_E_MEMBERNOTFOUND;
        return Hand(new Folders, result);
    }
};

const Member kApplicationMembers[] = {{"GetNamespace", 0x110}, {"Quit", 0x113}};
// The one application object; callers reach it through the class factory and
// the table of running objects, and are counted as connections.
class Application : public DispatchObject, public IExternalConnection {
public:
    Application() : DispatchObject(kApplicationMembers, 2) {}

    ULONG STDMETHODCALLTYPE AddRef() override { return DispatchObject::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return DispatchObject::Release(); }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override {
        return DispatchObject::QueryInterface(iid, out);
    }

    DWORD STDMETHODCALLTYPE AddConnection(DWORD type, DWORD) override {
        if ((type & EXTCONN_STRONG) == 0) return static_cast<DWORD>(connections);
        everConnected = true;
        return static_cast<DWORD>(++connections);
    }
    DWORD STDMETHODCALLTYPE ReleaseConnection(DWORD type, DWORD, BOOL) override {
        if ((type & EXTCONN_STRONG) == 0 || connections == 0) return static_cast<DWORD>(connections);
        if (--connections == 0) {
            Record("disconnect Application");
            EndIfUnused();
        }
        return static_cast<DWORD>(connections);
    }

protected:
    HRESULT Call(DISPID id, WORD flags, UINT argCount, DISPPARAMS *params, VARIANT *result,
                 std::string *outcome) override {
        if ((flags & DISPATCH_METHOD) == 0) return DISP_E_MEMBERNOTFOUND;
        if (id == 0x113) {
            PostThreadMessageA(mainThread, WM_QUIT, 0, 0);
            return S_OK;
        }
        // The program knows one namespace only.
        if (argCount != 1) return DISP_E_BADPARAMCOUNT;
        const VARIANT &name = params->rgvarg[0];
        if (name.vt != VT_BSTR || Narrow(name.bstrVal) != "MAPI") {
            *outcome = "refused";
            return E_INVALIDARG;
        }
        return Hand(new Namespace, result);
    }
    void *Extra(REFIID iid) override {
        return IsEqualIID(iid, IID_IExternalConnection) ? static_cast<IExternalConnection *>(this) : nullptr;
    }
    void Destroy() override {}  // lives as long as the process
};

class Factory : public IClassFactory {
public:
    explicit Factory(Application *application) : application_(application) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override {
        if (out == nullptr) return E_POINTER;
        *out = nullptr;
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IClassFactory)) return E_NOINTERFACE;
        *out = static_cast<IClassFactory *>(this);
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown *outer, REFIID iid, void **out) override {
        if (out == nullptr) return E_POINTER;
        *out = nullptr;
        if (outer != nullptr) return CLASS_E_NOAGGREGATION;
        // One program, one application object, however often it is asked for.
        return application_->QueryInterface(iid, out);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

private:
    Application *application_;
};

// ---- Registration ----

bool SetValue(const std::string &key, const std::string &value) {
    HKEY handle = nullptr;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &handle,
                        nullptr) != ERROR_SUCCESS)
        return false;
    LONG status = RegSetValueExA(handle, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE *>(value.c_str()),
                                 static_cast<DWORD>(value.size() + 1));
    RegCloseKey(handle);
    return status == ERROR_SUCCESS;
}

int Register() {
    const std::string clsidKey = std::string("CLSID\\") + kClassIdText;
    const bool ok = SetValue(kProgId, "Mail program stand-in") &&
                    SetValue(std::string(kProgId) + "\\CLSID", kClassIdText) &&
                    SetValue(clsidKey, "Mail program stand-in") &&
                    SetValue(clsidKey + "\\LocalServer32", "\"" + OwnPath() + "\"") &&
                    SetValue(clsidKey + "\\ProgID", kProgId);
    return ok ? 0 : 1;
}

int Unregister() {
    const std::string clsidKey = std::string("CLSID\\") + kClassIdText;
    // Leaves first: a key with subkeys cannot be deleted.
    const std::string keys[] = {clsidKey + "\\LocalServer32", clsidKey + "\\ProgID", clsidKey,
                                std::string(kProgId) + "\\CLSID", kProgId};
    bool ok = true;
    for (const std::string &key : keys) {
        LONG status = RegDeleteKeyA(HKEY_CLASSES_ROOT, key.c_str());
        ok = ok && (status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND);
    }
    return ok ? 0 : 1;
}

bool HasSwitch(const char *commandLine, const char *name) {
    // Switches come as /name or -name, in any letter case.
    const size_t length = std::strlen(name);
    for (const char *p = commandLine; *p != '\0'; ++p) {
        if ((*p == '/' || *p == '-') && _strnicmp(p + 1, name, length) == 0) {
            const char after = p[1 + length];
            if (after == '\0' || after == ' ' || after == '\t' || after == '"') return true;
        }
    }
    return false;
}

int Serve() {
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
    mainThread = GetCurrentThreadId();
    embedding = HasSwitch(GetCommandLineA(), "Embedding");

    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = FolderWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = kWindowClass;
    RegisterClassA(&windowClass);

    static Application application;
    static Factory factory(&application);
    DWORD classCookie = 0, activeCookie = 0;
    HRESULT registered =
        CoRegisterClassObject(kClassId, &factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &classCookie);
    // Weak, so that the table of running objects alone keeps nobody alive.
    HRESULT active = RegisterActiveObject(static_cast<IDispatch *>(&application), kClassId, ACTIVEOBJECT_WEAK,
                                          &activeCookie);
    const DWORD pid = GetCurrentProcessId();
    if (FAILED(registered) || FAILED(active)) {
        Record("start pid=" + std::to_string(pid) + " failed " +
               Hex(static_cast<unsigned long>(FAILED(registered) ? registered : active)));
        CoUninitialize();
        return 1;
    }
    Record("start pid=" + std::to_string(pid) + " embedding=" + (embedding ? "1" : "0"));
    UINT_PTR idle = embedding ? SetTimer(nullptr, 0, kIdleTimeoutMs, nullptr) : 0;

    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        if (message.message == WM_TIMER && message.hwnd == nullptr && message.wParam == idle) {
            KillTimer(nullptr, idle);
            idle = 0;
            if (!everConnected) break;
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }

    // The answer to the call that ended the loop (Quit) goes out from COM's
    // own thread after the call has returned: a server gone before then
    // leaves its caller an RPC failure, as a loaded machine showed.
    Sleep(kAnswerGraceMs);
    RevokeActiveObject(activeCookie, nullptr);
    CoRevokeClassObject(classCookie);
    CoDisconnectObject(static_cast<IDispatch *>(&application), 0);
    if (folderWindow != nullptr) DestroyWindow(folderWindow);
    Record("end pid=" + std::to_string(pid));
    CoUninitialize();
    return 0;
}

}  // namespace

int main() {
    const char *commandLine = GetCommandLineA();
    if (HasSwitch(commandLine, "regserver")) return Register();
    if (HasSwitch(commandLine, "unregserver")) return Unregister();
    return Serve();
}
