// The built program's identity as Windows reads it: its manifest, through an
// activation context made from it, and its version resource.
#undef WINVER
#undef _WIN32_WINNT
// The target version must be set before windows.h is read, because the headers hide newer
// declarations behind it. The undefs let these values replace any the build passes in.
#define WINVER 0x0A00
#define _WIN32_WINNT 0x0A00
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "tests/harness/Harness.h"

using namespace harness;

namespace {

// The variable holds a Unix path, while the calls below need the Windows form.
std::string TrayExe() { return WindowsPathOfUnix(EnvironmentValue("BV_TRAY_EXE")); }

// The program's manifest as an activation context, released at the end.
class ManifestContext {
public:
    ManifestContext() {
        // A named local, since lpSource points into its characters until CreateActCtxA has
        // returned.
        const std::string exe = TrayExe();
        ACTCTXA request = {};
        request.cbSize = sizeof request;
        // lpResourceName is read only when this flag is set.
        request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
        request.lpSource = exe.c_str();
        request.lpResourceName = MAKEINTRESOURCEA(1);
        // A marker: if Error() shows 0xdeadbeef after a failure, the call failed without setting
        // an error. After a success the value means nothing.
        SetLastError(0xdeadbeef);
        context_ = CreateActCtxA(&request);
        error_ = GetLastError();
    }
    ~ManifestContext() {
        // CreateActCtxA reports failure as INVALID_HANDLE_VALUE, not null, so a null check would
        // not do here.
        if (context_ != INVALID_HANDLE_VALUE) ReleaseActCtx(context_);
    }
    // A copy would release the same context a second time.
    ManifestContext(const ManifestContext &) = delete;
    ManifestContext &operator=(const ManifestContext &) = delete;

    HANDLE Get() const { return context_; }
    DWORD Error() const { return error_; }

    // One setting of the manifest, found by its namespace and name. A failed query, which includes
    // a value too long for the buffer, gives an empty string; a system without the function gives
    // a text of its own, so a failed comparison shows which of the two happened.
    std::wstring Setting(const wchar_t *schema, const wchar_t *name) const {
        using QuerySettings = BOOL(WINAPI *)(DWORD, HANDLE, PCWSTR, PCWSTR, PWSTR, SIZE_T, SIZE_T *);
        // Looked up at run time, so the test links and starts even where kernel32 lacks the
        // function. The step through void (*)() avoids the compiler's warning about casting
        // between unlike function types.
        auto query = reinterpret_cast<QuerySettings>(reinterpret_cast<void (*)()>(
            GetProcAddress(GetModuleHandleA("kernel32.dll"), "QueryActCtxSettingsW")));
        if (query == nullptr) return L"(no QueryActCtxSettingsW)";
        wchar_t value[256] = {};
        SIZE_T written = 0;
        // The size is counted in characters, not bytes.
        if (!query(0, context_, schema, name, value, 256, &written)) return L"";
        return value;
    }

private:
    HANDLE context_ = INVALID_HANDLE_VALUE;
    DWORD error_ = 0;
};

// The answer to CompatibilityInformationInActivationContext as the system
// gives it today, with the highest version tested in each element (the
// compiler's headers have the older layout without it).
struct CompatibilityElement {
    // The id takes 16 bytes and the type 4; 4 bytes of padding then align the 64-bit version, so
    // an element is 32 bytes.
    GUID id;
    DWORD type;
    ULONGLONG maxVersionTested;
};
struct CompatibilityInformation {
    DWORD count;
    // Declared with one element, but count of them follow in the caller's buffer. The 8-byte
    // alignment puts the first at offset 8, not 4.
    CompatibilityElement elements[1];
};

// Cuts each wide character to one byte, so it is right only for ASCII text such as the values
// compared here.
std::string Narrow(const std::wstring &text) { return std::string(text.begin(), text.end()); }

// A GUID has no padding, so comparing its bytes compares its fields.
bool SameGuid(const GUID &a, const GUID &b) { return memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

TEST(IdentityTest, ManifestAsksForTheInvokersRightsAndDeclaresSystemsControlsAndDpi) {
    // The raw resource, where Windows looks for a program's manifest.
    HMODULE module = LoadLibraryExA(TrayExe().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));  // RT_MANIFEST
    ASSERT_NE(found, nullptr);
    // The resource carries no terminating null, so its size bounds the copy. The copy must be made
    // before FreeLibrary unmaps the bytes.
    const std::string text(static_cast<const char *>(LockResource(LoadResource(module, found))),
                           SizeofResource(module, found));
    FreeLibrary(module);
#ifdef _WIN64
    // The test's own build picks the expected architecture, so test and tray must be built for the
    // same one.
    EXPECT_NE(text.find("processorArchitecture=\"amd64\""), std::string::npos);
#else
    EXPECT_NE(text.find("processorArchitecture=\"x86\""), std::string::npos);
#endif

    ManifestContext context;
    ASSERT_NE(context.Get(), INVALID_HANDLE_VALUE) << "the system refused the manifest: " << context.Error();

    ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION runLevel = {};
    SIZE_T size = 0;
    ASSERT_TRUE(QueryActCtxW(0, context.Get(), nullptr, RunlevelInformationInActivationContext, &runLevel,
                             sizeof runLevel, &size));
    EXPECT_EQ(runLevel.RunLevel, ACTCTX_RUN_LEVEL_AS_INVOKER);
    EXPECT_EQ(runLevel.UiAccess, 0u);

    // Vista, 7, 8, 8.1, 10 and 11.
    const GUID systems[] = {
        {0xe2011457, 0x1546, 0x43c5, {0xa5, 0xfe, 0x00, 0x8d, 0xee, 0xe3, 0xd3, 0xf0}},
        {0x35138b9a, 0x5d96, 0x4fbd, {0x8e, 0x2d, 0xa2, 0x44, 0x02, 0x25, 0xf9, 0x3a}},
        {0x4a2f28e3, 0x53b9, 0x4441, {0xba, 0x9c, 0xd6, 0x9d, 0x4a, 0x4a, 0x6e, 0x38}},
        {0x1f676c76, 0x80e1, 0x4239, {0x95, 0xbb, 0x83, 0xd0, 0xf6, 0xd0, 0xda, 0x78}},
        {0x8e0f7a12, 0xbfb3, 0x4fe8, {0xb9, 0xa5, 0x48, 0xfd, 0x50, 0xa1, 0x5a, 0x9a}},
    };
    // Room for 31 elements: 8 + 31 * 32 = 1000 bytes.
    std::vector<BYTE> buffer(1024);
    ASSERT_TRUE(QueryActCtxW(0, context.Get(), nullptr, CompatibilityInformationInActivationContext,
                             buffer.data(), buffer.size(), &size));
    const auto *compatibility = reinterpret_cast<const CompatibilityInformation *>(buffer.data());
    // Keeps the loop within what the system wrote. Five elements, for example, need 8 + 5 * 32 =
    // 168 bytes.
    ASSERT_LE(sizeof(DWORD) * 2 + compatibility->count * sizeof(CompatibilityElement), size);
    std::vector<GUID> declared;
    for (DWORD i = 0; i < compatibility->count; ++i) {
        if (compatibility->elements[i].type == ACTCTX_COMPATIBILITY_ELEMENT_TYPE_OS)
            declared.push_back(compatibility->elements[i].id);
    }
    // Five ids cover the six systems, as Windows 11 shares that of Windows 10. The loop below
    // indexes by position, so the manifest's order counts too.
    ASSERT_EQ(declared.size(), 5u);
    for (size_t i = 0; i < 5; ++i) EXPECT_TRUE(SameGuid(declared[i], systems[i])) << "system " << i;

    EXPECT_EQ(Narrow(context.Setting(L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware")),
              "true/pm");
    EXPECT_EQ(
        Narrow(context.Setting(L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"dpiAwareness")),
        "PerMonitorV2, PerMonitor");

    // The common controls of version 6 are among the context's assemblies,
    // found and bound by the system.
    std::vector<std::string> assemblies;
    // Assemblies are numbered from 1, the program's own first. The query fails past the last one,
    // which ends the loop: with two, index 3 stops it.
    for (DWORD index = 1; index < 16; ++index) {
        std::vector<BYTE> detail(4096);
        if (!QueryActCtxW(0, context.Get(), &index, AssemblyDetailedInformationInActivationContext,
                          detail.data(), detail.size(), &size))
            break;
        const auto *assembly =
            reinterpret_cast<const ACTIVATION_CONTEXT_ASSEMBLY_DETAILED_INFORMATION *>(detail.data());
        // The identity's text lies inside detail, so it is copied before that buffer goes.
        assemblies.push_back(Narrow(assembly->lpAssemblyEncodedAssemblyIdentity));
    }
    ASSERT_EQ(assemblies.size(), 2u);
    EXPECT_EQ(assemblies[0].rfind("Ostrafell.BrimvaultTray,", 0), 0u) << assemblies[0];
    EXPECT_EQ(assemblies[1].rfind("Microsoft.Windows.Common-Controls,", 0), 0u) << assemblies[1];
    EXPECT_NE(assemblies[1].find("version=\"6."), std::string::npos) << assemblies[1];
}

TEST(IdentityTest, VersionResourceNamesTheProgramAsPropertiesShowIt) {
    const std::string exe = TrayExe();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(exe.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<BYTE> data(size);
    ASSERT_TRUE(GetFileVersionInfoA(exe.c_str(), 0, size, data.data()));

    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT length = 0;
    // The pointers VerQueryValueA hands out lead into data, which must outlive them.
    ASSERT_TRUE(VerQueryValueA(data.data(), "\\", reinterpret_cast<void **>(&fixed), &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    // Major version in the high word, minor in the low: 2 and 4, with LS zero, make 2.4.0.0.
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00020004u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00020004u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0u);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
    EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS__WINDOWS32));
    // Only the bits set in the mask are valid.
    EXPECT_EQ(fixed->dwFileFlags & fixed->dwFileFlagsMask, 0u) << "no debug or pre-release flags";

    WORD *translation = nullptr;
    ASSERT_TRUE(VerQueryValueA(data.data(), "\\VarFileInfo\\Translation",
                               reinterpret_cast<void **>(&translation), &length));
    // A length in bytes: one pair of WORDs, thus a single language.
    ASSERT_EQ(length, 4u);
    EXPECT_EQ(translation[0], 0x0409);
    EXPECT_EQ(translation[1], 1252);

    struct Entry {
        const char *name;
        const char *value;
    } entries[] = {
        {"FileDescription", "Ostrafell Tray"},
        {"FileVersion", "2.4.0.0"},
        {"ProductName", "Ostrafell"},
        {"ProductVersion", "2.4"},
        {"LegalCopyright", "Copyright (C) 2026 Ostrafell"},
        {"OriginalFilename", "BrimvaultTray.exe"},
        {"InternalName", "BrimvaultTray"},
    };
    for (const Entry &entry : entries) {
        SCOPED_TRACE(entry.name);
        char *value = nullptr;
        // The table's name is the translation pair in hex: language 0409, then code page 1252 as
        // 04E4.
        const std::string path = std::string("\\StringFileInfo\\040904E4\\") + entry.name;
        // Stops at a missing entry, before a null value could reach std::string.
        ASSERT_TRUE(VerQueryValueA(data.data(), path.c_str(), reinterpret_cast<void **>(&value), &length));
        EXPECT_EQ(std::string(value), entry.value);
    }
}
