// The three configuration files, read and written for real on the prefix's
// C: drive.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "config/Branding.h"
#include "config/ConsoleConfig.h"
#include "config/ProductConfig.h"
#include "core/ProductState.h"
#include "tests/harness/Harness.h"

namespace {

using harness::ScratchFolder;
using Names = std::vector<std::string>;

// These paths are relative to the scratch folder, which stands for the install folder. The same
// constants serve to plant a file, to build its full path and to read it back.
const char kConsoleFile[] = "conf\\WebConsoleConfiguration.conf";
const char kProductFile[] = "conf\\BVConfiguration.conf";
const char kBrandingFile[] = "conf\\BVTrayBranding.conf";
const char kMissing[] = "<missing>";  // a case without the file

// An install folder with its conf folder.
struct Home {
    ScratchFolder folder;
    Home() { folder.MakeFolder("conf"); }
    // For kMissing it succeeds without touching the disk, so a table can mix absent and present
    // files under one ASSERT_TRUE. An empty string is not the same thing: it does create a file,
    // with no bytes in it.
    bool Put(const char *relative, const std::string &bytes) const {
        return bytes == kMissing || folder.WriteFile(relative, bytes);
    }
};

// The console fields as start-up leaves them before any file is read.
void SetStartupDefaults(ProductState &state) {
    state.consolePort = "6060";
    state.consoleProtocol = "http";
    state.httpsPort = "6061";
}

// For tests in which the whole file is to be read: the reader stops early once this callback
// returns true.
bool NeverTimeUp() { return false; }

void ExpectConsole(const ProductState &state, const char *port, const char *protocol, const char *https) {
    EXPECT_EQ(state.consolePort, port);
    EXPECT_EQ(state.consoleProtocol, protocol);
    EXPECT_EQ(state.httpsPort, https);
}

TEST(ConfigConsoleFileTest, ReadsConsoleSettings) {
    struct Case {
        const char *name;
        std::string bytes;
        const char *port, *protocol, *https;
    };
    // Keys must match exactly: "webconsoleport = 8080" has a blank in its key and "WebConsolePort"
    // differs in case, so 6060 stays. Values are taken as they stand. When adding a Ctrl-Z case,
    // mind the letter after \x1a: a hex digit there would be swallowed by the escape, while the H
    // of HTTPSPort ends it.
    const Case cases[] = {
        {"missing file", kMissing, "6060", "http", "6061"},
        {"empty file", "", "6060", "http", "6061"},
        {"CR LF file", "webconsoleport=8080\r\nbrowserprotocol=https\r\nHTTPSPort=8443\r\nIPCAlerts=1\r\n",
         "8080", "https", "8443"},
        {"LF file", "webconsoleport=8080\nbrowserprotocol=https\nHTTPSPort=8443\n", "8080", "https", "8443"},
        {"last line without line end", "webconsoleport=1\r\nHTTPSPort=2", "1", "http", "2"},
        {"blanks and other case ignored", "webconsoleport = 8080\r\nWebConsolePort=8081\r\nhttpsport=1\r\n",
         "6060", "http", "6061"},
        {"duplicates take the last", "webconsoleport=1\r\nwebconsoleport=2\r\n", "2", "http", "6061"},
        {"upper-case value taken as written", "browserprotocol=HTTPS\r\n", "6060", "HTTPS", "6061"},
        {"lone CR stays in the value", "webconsoleport=80\r80\r\n", "80\r80", "http", "6061"},
        {"Ctrl-Z ends the text, the line before it counts",
         "HTTPSPort=1\r\nwebconsoleport=8080\x1aHTTPSPort=9", "8080", "http", "1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Home home;
        ASSERT_TRUE(home.Put(kConsoleFile, c.bytes));
        // A new state for each case, because the reader leaves fields that the file does not name
        // as they were; a shared one would carry values from case to case.
        ProductState state;
        SetStartupDefaults(state);
        ReadConsoleSettings(home.folder.Path(), state, NeverTimeUp);
        ExpectConsole(state, c.port, c.protocol, c.https);
    }
}

// A key removed from the file keeps the value read before.
TEST(ConfigConsoleFileTest, FieldsNotInFileKeepEarlierValues) {
    Home home;
    ProductState state;
    SetStartupDefaults(state);
    ASSERT_TRUE(home.Put(kConsoleFile, "webconsoleport=1\r\nbrowserprotocol=https\r\nHTTPSPort=3\r\n"));
    ReadConsoleSettings(home.folder.Path(), state, NeverTimeUp);
    ASSERT_TRUE(home.Put(kConsoleFile, "HTTPSPort=4\r\n"));
    // The same state goes through both reads. The second file names only HTTPSPort, so 3 becomes 4
    // while port 1 and https remain from the first read.
    ReadConsoleSettings(home.folder.Path(), state, NeverTimeUp);
    ExpectConsole(state, "1", "https", "4");
}

TEST(ConfigConsoleFileTest, StopsReadingWhenTimeIsUp) {
    Home home;
    ASSERT_TRUE(home.Put(kConsoleFile, "webconsoleport=1\r\nbrowserprotocol=https\r\nHTTPSPort=3\r\n"));
    ProductState state;
    SetStartupDefaults(state);
    int asked = 0;
    // The callback says stop at its second call. By then the first two lines have been stored, so
    // port 1 and https are expected, while the third line is not taken and HTTPSPort stays 6061.
    // The count also shows that nobody asks again after the stop.
    ReadConsoleSettings(home.folder.Path(), state, [&] { return ++asked >= 2; });
    EXPECT_EQ(asked, 2);
    ExpectConsole(state, "1", "https", "6061");
}

TEST(ConfigConsoleFileTest, ReadsAlertsSwitch) {
    struct Case {
        const char *name;
        std::string bytes;
        bool on;
    };
    // Alerts are on unless a switch line reads as zero. The value counts as a number: "off" and an
    // empty value give 0, "2" and " 1" do not. Unlike the console fields, the last line does not
    // win: one zero line turns alerts off even when a later line says 1. A key with a blank or in
    // other case is no switch line, so the default holds.
    const Case cases[] = {
        {"missing file", kMissing, true},
        {"empty file", "", true},
        {"on", "webconsoleport=6060\r\nIPCAlerts=1\r\n", true},
        {"off", "IPCAlerts=0\r\n", false},
        {"no equals", "IPCAlerts\r\n", false},
        {"empty value", "IPCAlerts=\r\n", false},
        {"word", "IPCAlerts=off\r\n", false},
        {"two", "IPCAlerts=2\r\n", true},
        {"blank before digit", "IPCAlerts= 1\r\n", true},
        {"one then zero", "IPCAlerts=1\r\nIPCAlerts=0\r\n", false},
        {"zero then one", "IPCAlerts=0\r\nIPCAlerts=1\r\n", false},
        {"zero last without line end", "webconsoleport=6060\r\nIPCAlerts=0", false},
        {"zero last before Ctrl-Z", "webconsoleport=8080\r\nIPCAlerts=0\x1a", false},
        {"nothing after Ctrl-Z is read", "IPCAlerts=1\r\n\x1aIPCAlerts=0\r\n", true},
        {"LF file", "a=b\nIPCAlerts=0\n", false},
        {"blank in key", "IPCAlerts =0\r\n", true},
        {"other case", "ipcalerts=0\r\n", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Home home;
        ASSERT_TRUE(home.Put(kConsoleFile, c.bytes));
        EXPECT_EQ(ReadAlertsSetting(home.folder.Path()), c.on);
    }
}

// A file that exists but cannot be read counts as missing for the readers.
TEST(ConfigConsoleFileTest, UnreadableFileReadsAsDefaults) {
    Home home;
    ASSERT_TRUE(home.Put(kConsoleFile, "webconsoleport=1\r\nIPCAlerts=0\r\n"));
    // Share mode 0 refuses every further open while this handle lives, so it has to stay open
    // across both readers. The planted values, port 1 and alerts off, differ from the defaults, so
    // a reader that got at the file would be noticed.
    HANDLE exclusive = CreateFileA(home.folder.At(kConsoleFile).c_str(), GENERIC_READ, 0, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(exclusive, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(ReadAlertsSetting(home.folder.Path()));
    ProductState state;
    SetStartupDefaults(state);
    ReadConsoleSettings(home.folder.Path(), state, NeverTimeUp);
    ExpectConsole(state, "6060", "http", "6061");
    CloseHandle(exclusive);
}

TEST(ConfigConsoleFileTest, RewriteKeepsEveryOtherLine) {
    struct Case {
        const char *name;
        std::string before;
        bool on;
        std::string after;
    };
    // The rewrite drops each switch line, keeps the other lines in order and appends one new
    // switch line, ending all of them in CR LF. So "a=1\nIPCAlerts=0\nb=2" turned on becomes a=1,
    // b=2, IPCAlerts=1, and b=2 gains the line end it lacked. A bare "IPCAlerts" counts as a
    // switch line and goes; "IPCAlerts =0" does not and stays.
    const Case cases[] = {
        {"missing file written fresh", kMissing, false, "IPCAlerts=0\r\n"},
        {"missing file written fresh, on", kMissing, true, "IPCAlerts=1\r\n"},
        {"empty file", "", true, "IPCAlerts=1\r\n"},
        {"switch line moves to the end",
         "IPCAlerts=1\r\nwebconsoleport=6060\r\n\r\n#note\r\nunknown key=x\r\nHTTPSPort=6061\r\n", false,
         "webconsoleport=6060\r\n\r\n#note\r\nunknown key=x\r\nHTTPSPort=6061\r\nIPCAlerts=0\r\n"},
        {"LF file comes back CR LF", "a=1\nIPCAlerts=0\nb=2", true, "a=1\r\nb=2\r\nIPCAlerts=1\r\n"},
        {"every switch line dropped", "IPCAlerts=0\r\nIPCAlerts\r\nx=y\r\nIPCAlerts=5\r\n", true,
         "x=y\r\nIPCAlerts=1\r\n"},
        {"look-alikes kept", "IPCAlerts =0\r\nipcalerts=0\r\n", false,
         "IPCAlerts =0\r\nipcalerts=0\r\nIPCAlerts=0\r\n"},
        {"long line kept", std::string(20000, 'k') + "=v\r\n", true,
         std::string(20000, 'k') + "=v\r\nIPCAlerts=1\r\n"},
        {"line before Ctrl-Z kept, text after it dropped", "IPCAlerts=1\r\nHTTPSPort=7443\x1ajunk\r\n", false,
         "HTTPSPort=7443\r\nIPCAlerts=0\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Home home;
        ASSERT_TRUE(home.Put(kConsoleFile, c.before));
        EXPECT_TRUE(WriteAlertsSetting(home.folder.Path(), c.on));
        EXPECT_EQ(home.folder.ReadFile(kConsoleFile), c.after);
        // Exactly one name may be listed, so a temporary file left behind by a successful rewrite
        // fails the case as well.
        EXPECT_EQ(home.folder.List("conf"), Names{"WebConsoleConfiguration.conf"});
        // Reader and writer must agree on what a switch line is. In the look-alike case, for
        // example, the kept "ipcalerts=0" must not decide the result, only the appended line.
        EXPECT_EQ(ReadAlertsSetting(home.folder.Path()), c.on);
    }
}

// Whatever stops a rewrite, the old file stays byte for byte and no
// temporary file is left beside it.
TEST(ConfigConsoleFileTest, FailedRewriteLeavesOldFile) {
    const std::string original = "webconsoleport=6060\r\nIPCAlerts=1\r\nbrowserprotocol=http\r\n";
    // Each obstacle stops the rewrite at another point: reading the old file, replacing or writing
    // it, or finding its folder.
    enum class Obstacle {
        kReadOnlyFile,
        kHeldWithoutSharing,
        kHeldAgainstReplace,
        kTargetIsFolder,
        kNoConfFolder
    };
    struct Case {
        const char *name;
        Obstacle obstacle;
        DWORD error;  // what the user is told
    };
    const Case cases[] = {
        {"read-only file", Obstacle::kReadOnlyFile, ERROR_ACCESS_DENIED},
        {"file held open without read sharing: cannot be read", Obstacle::kHeldWithoutSharing,
         ERROR_SHARING_VIOLATION},
        {"file held open for reading only: cannot be replaced nor written", Obstacle::kHeldAgainstReplace,
         ERROR_SHARING_VIOLATION},
        {"a folder in the file's place", Obstacle::kTargetIsFolder, ERROR_ACCESS_DENIED},
        {"no conf folder", Obstacle::kNoConfFolder, ERROR_PATH_NOT_FOUND},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Home home;
        const std::string path = home.folder.At(kConsoleFile);
        // Stays invalid for the obstacles that need no open handle; the close after the call tests
        // for that.
        HANDLE held = INVALID_HANDLE_VALUE;
        switch (c.obstacle) {
            case Obstacle::kReadOnlyFile:
                ASSERT_TRUE(home.Put(kConsoleFile, original));
                ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
                break;
            case Obstacle::kHeldWithoutSharing:
                // Another program writes it and lets nobody read: it could be
                // replaced, but a rewrite from what we cannot read would lose
                // every other setting.
                ASSERT_TRUE(home.Put(kConsoleFile, original));
                // Writing and deleting are shared, reading is not, so the failure has to come from
                // reading the old content.
                held = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
                ASSERT_NE(held, INVALID_HANDLE_VALUE);
                break;
            case Obstacle::kHeldAgainstReplace:
                ASSERT_TRUE(home.Put(kConsoleFile, original));
                // Sharing only reading lets the rewrite fetch the old content, then refuses both
                // ways of storing the new one: a replace needs delete sharing, and writing in
                // place needs write sharing.
                held = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
                ASSERT_NE(held, INVALID_HANDLE_VALUE);
                break;
            case Obstacle::kTargetIsFolder:
                ASSERT_TRUE(home.folder.MakeFolder(kConsoleFile));
                // The file inside shows afterwards that the folder was neither removed nor emptied
                // to make room for the settings file.
                ASSERT_TRUE(home.folder.WriteFile(std::string(kConsoleFile) + "\\inside", original));
                break;
            case Obstacle::kNoConfFolder:
                // RemoveDirectoryA removes only an empty folder, which conf is here because this
                // case plants no file first.
                ASSERT_TRUE(RemoveDirectoryA(home.folder.At("conf").c_str()));
                break;
        }

        // Starts at a value that no case expects, so a failing call that forgets to set the error
        // is caught.
        unsigned long error = 0xdeadbeef;
        EXPECT_FALSE(WriteAlertsSetting(home.folder.Path(), false, &error));
        EXPECT_EQ(error, c.error);
        // Must come after the rewrite, which the handle is there to obstruct, and before the
        // checks: the handle opened without read sharing would also keep the test from reading the
        // file back.
        if (held != INVALID_HANDLE_VALUE) CloseHandle(held);

        switch (c.obstacle) {
            case Obstacle::kTargetIsFolder:
                EXPECT_EQ(home.folder.ReadFile(std::string(kConsoleFile) + "\\inside"), original);
                EXPECT_EQ(home.folder.List("conf"), Names{"WebConsoleConfiguration.conf"});
                break;
            case Obstacle::kNoConfFolder:
                // An empty home shows that the rewrite did not create the missing conf folder.
                EXPECT_EQ(home.folder.List(""), Names{});
                break;
            default:
                // Covers the read-only file and both held files, where the original still stands
                // under its own name.
                EXPECT_EQ(home.folder.ReadFile(kConsoleFile), original);
                EXPECT_EQ(home.folder.List("conf"), Names{"WebConsoleConfiguration.conf"});
                break;
        }
    }
}

// What stops the crash-safe replace does not stop the rewrite: the file is
// then written where it stands. Either way the file keeps its attributes,
// and no temporary file is left beside it.
TEST(ConfigConsoleFileTest, RewriteGetsPastWhatStopsAReplace) {
    const std::string original = "webconsoleport=6060\r\nIPCAlerts=1\r\nbrowserprotocol=http\r\n";
    // The switch line leaves the middle and comes back at the end, so this text also tells a real
    // rewrite from a value changed in place.
    const std::string rewritten = "webconsoleport=6060\r\nbrowserprotocol=http\r\nIPCAlerts=0\r\n";
    enum class Obstacle { kNone, kReaderWithoutDeleteSharing, kReaderSharingAll, kNoRoomForATemporaryFile };
    struct Case {
        const char *name;
        Obstacle obstacle;
        DWORD attributes;  // of the file before and after
    };
    const Case cases[] = {
        {"nothing in the way, a hidden system file", Obstacle::kNone,
         FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
        // A viewer or a backup agent that lets others read and write the
        // file but not delete it: it cannot be replaced.
        {"held by a reader that shares reading and writing", Obstacle::kReaderWithoutDeleteSharing, 0},
        {"held by a reader that shares everything", Obstacle::kReaderSharingAll, 0},
        {"held, a hidden file", Obstacle::kReaderWithoutDeleteSharing, FILE_ATTRIBUTE_HIDDEN},
        // No file can be made beside it: here because the temporary file's
        // name would pass the length a path may have, as a folder that lets
        // the user write the file but create none would refuse it.
        {"no temporary file can be made in conf", Obstacle::kNoRoomForATemporaryFile, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Home home;
        std::string homeDir = home.folder.Path();
        std::string below;  // the home's folder under the scratch folder
        if (c.obstacle == Obstacle::kNoRoomForATemporaryFile) {
            // The file's path is 255 characters long, its temporary file's 268.
            const size_t tail = 1 + ConsoleConfigPath("").size();
            // The subtraction below is unsigned: with a scratch path too long for it, the count
            // would wrap to a huge number instead of going negative.
            ASSERT_LT(homeDir.size() + tail, 255u);
            below = std::string(255 - tail - homeDir.size(), 'd') + "\\";
            ASSERT_TRUE(home.folder.MakeFolder(below));
            ASSERT_TRUE(home.folder.MakeFolder(below + "conf"));
            // The trailing backslash is cut off because ConsoleConfigPath puts its own between the
            // home and conf; the equality check below depends on that.
            homeDir = home.folder.At(below.substr(0, below.size() - 1));
        }
        const std::string file = below + kConsoleFile;
        const std::string path = ConsoleConfigPath(homeDir);
        // Makes sure that the file planted and inspected through the scratch folder is the very
        // one the rewrite will open.
        ASSERT_EQ(path, home.folder.At(file));
        ASSERT_TRUE(home.Put(file.c_str(), original));
        if (c.attributes != 0) {
            ASSERT_TRUE(SetFileAttributesA(path.c_str(), c.attributes));
        }
        HANDLE held = INVALID_HANDLE_VALUE;
        if (c.obstacle == Obstacle::kReaderWithoutDeleteSharing ||
            c.obstacle == Obstacle::kReaderSharingAll) {
            // Both readers allow writing in place. Only delete sharing differs, and without it
            // Windows refuses to rename another file over this one while the handle is open.
            const DWORD sharing = FILE_SHARE_READ | FILE_SHARE_WRITE |
                                  (c.obstacle == Obstacle::kReaderSharingAll ? FILE_SHARE_DELETE : 0);
            held = CreateFileA(path.c_str(), GENERIC_READ, sharing, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
            ASSERT_NE(held, INVALID_HANDLE_VALUE);
        }

        unsigned long error = 0xdeadbeef;
        EXPECT_TRUE(WriteAlertsSetting(homeDir, false, &error));
        // The error must be reset on success too: a code left from a refused replace would be
        // wrong once the write in place has worked.
        EXPECT_EQ(error, static_cast<unsigned long>(ERROR_SUCCESS));
        if (held != INVALID_HANDLE_VALUE) CloseHandle(held);

        EXPECT_EQ(home.folder.ReadFile(file), rewritten);
        EXPECT_EQ(home.folder.List(below + "conf"), Names{"WebConsoleConfiguration.conf"});
        // Compares just these three attributes, since others, such as the archive bit, may be set
        // by the system when a file is written. Read-only is in the mask although no case sets it,
        // so a rewrite that leaves the file read-only fails.
        const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY;
        EXPECT_EQ(GetFileAttributesA(path.c_str()) & kept, c.attributes);
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

// A rewrite that was killed leaves its temporary file behind; the next
// rewrite removes every one of those, whether or not it can write itself,
// and nothing else.
TEST(ConfigConsoleFileTest, RewriteRemovesWhatCutOffRewritesLeft) {
    const std::string original = "webconsoleport=6060\r\nIPCAlerts=1\r\n";
    // A thing put into conf before the rewrite, and whether the rewrite has to clear it away.
    struct Planted {
        const char *name;
        bool folder;
        bool removed;
    };
    // To be removed, an entry must be a plain file named after the console file plus a dot,
    // exactly eight lower-case hex digits and ".tmp". Seven or nine digits do not fit, nor does
    // "notes123", which has eight characters but not all hex. The upper-case name ends in E
    // because Windows ignores case in file names: with a D it would be the same file as the first
    // entry.
    const Planted planted[] = {
        {"WebConsoleConfiguration.conf.0a1b2c3d.tmp", false, true},
        {"WebConsoleConfiguration.conf.ffffffff.tmp", false, true},
        {"WebConsoleConfiguration.conf.00000000.tmp", true, false},   // a folder
        {"WebConsoleConfiguration.conf.0A1B2C3E.tmp", false, false},  // not a name we make
        {"WebConsoleConfiguration.conf.0a1b2c3.tmp", false, false},
        {"WebConsoleConfiguration.conf.0a1b2c3de.tmp", false, false},
        {"WebConsoleConfiguration.conf.notes123.tmp", false, false},
        {"WebConsoleConfiguration.conf.0a1b2c3d", false, false},
        {"WebConsoleConfiguration.conf.0a1b2c3d.tmp.old", false, false},
        {"BVConfiguration.conf.0a1b2c3d.tmp", false, false},
        {"bvc1A2B.tmp", false, false},
    };
    struct Case {
        const char *name;
        bool readOnly;  // the rewrite itself fails
    };
    const Case cases[] = {{"rewrite succeeds", false}, {"rewrite refused: read-only file", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Home home;
        ASSERT_TRUE(home.Put(kConsoleFile, original));
        // The expected listing starts with the console file itself, which survives in both cases,
        // and grows by each planted entry that must stay.
        Names kept = {"WebConsoleConfiguration.conf"};
        for (const Planted &p : planted) {
            const std::string relative = std::string("conf\\") + p.name;
            ASSERT_TRUE(p.folder ? home.folder.MakeFolder(relative)
                                 : home.folder.WriteFile(relative, "part"));
            if (!p.removed) kept.push_back(p.name);
        }
        if (c.readOnly) {
            ASSERT_TRUE(SetFileAttributesA(home.folder.At(kConsoleFile).c_str(), FILE_ATTRIBUTE_READONLY));
        }

        // The result follows only from whether the file can be written. The listing below is
        // checked either way, so a refused rewrite must still have done its clearing.
        EXPECT_EQ(WriteAlertsSetting(home.folder.Path(), false), !c.readOnly);
        Names listed = home.folder.List("conf");
        // Both lists are sorted so that the comparison does not depend on the order in which the
        // folder is listed.
        std::sort(listed.begin(), listed.end());
        std::sort(kept.begin(), kept.end());
        EXPECT_EQ(listed, kept);
        EXPECT_EQ(home.folder.ReadFile(kConsoleFile),
                  c.readOnly ? original : "webconsoleport=6060\r\nIPCAlerts=0\r\n");
        SetFileAttributesA(home.folder.At(kConsoleFile).c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

TEST(ConfigProductFileTest, ShapeDecidesWhetherConsoleSettingsAreRead) {
    const std::string console = "webconsoleport=8080\r\nbrowserprotocol=https\r\nHTTPSPort=8443\r\n";
    struct Case {
        const char *name;
        std::string product;
        bool read;
    };
    // The console file is skipped only if the product file loads as a document and lacks the path
    // Brimvault, Configuration, Module. A missing file, the older line form or broken XML gives no
    // document, and then the console file is read. StartModule plays no part here, while the names
    // must match in case and nesting.
    const Case cases[] = {
        {"no file", kMissing, true},
        {"empty file", "", true},
        {"element path with start module",
         "<Brimvault><Configuration><Module StartModule=\"601\"/></Configuration></Brimvault>", true},
        {"element path without start module",
         "<Brimvault><Configuration><Module/></Configuration></Brimvault>", true},
        {"declaration, comments, other siblings in any order",
         "<?xml version=\"1.0\"?>\r\n<!-- settings -->\r\n<Brimvault><Other/><Configuration><X/>"
         "<Module StartModule=\"603\"/></Configuration></Brimvault>",
         true},
        {"older line form", "module=601\r\ndebugprint=0\r\nother=1\r\n", true},
        {"not well-formed", "<Brimvault><Configuration>", true},
        // The XML library loads these without an element: no document.
        {"older line form with a closing tag in a value", "module=601\r\ndebugprint=0\r\nnote=</b>\r\n",
         true},
        {"declaration alone", "<?xml version=\"1.0\"?>\r\n", true},
        {"comment alone", "<!-- <Settings/> -->", true},
        {"another root element", "<?xml version=\"1.0\"?><Settings/>", false},
        {"Configuration without Module", "<Brimvault><Configuration/></Brimvault>", false},
        {"Brimvault without Configuration", "<Brimvault><Module/></Brimvault>", false},
        {"Module in the wrong place", "<Brimvault><Module/><Configuration/></Brimvault>", false},
        {"other case", "<brimvault><Configuration><Module/></Configuration></brimvault>", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Home home;
        ASSERT_TRUE(home.Put(kProductFile, c.product));
        // Planted in every case, with three values that all differ from the defaults, so the state
        // alone tells whether ReadConfiguration went on to this file.
        ASSERT_TRUE(home.Put(kConsoleFile, console));
        ProductState state;
        SetStartupDefaults(state);
        ReadConfiguration(home.folder.Path(), state);
        if (c.read) {
            ExpectConsole(state, "8080", "https", "8443");
        } else {
            ExpectConsole(state, "6060", "http", "6061");
        }
    }
}

TEST(ConfigBrandingFileTest, ReadsAsFarAsTheElementsGo) {
    // Leaves Branding and Brimvault open. With the tail it is a complete document; alone it serves
    // as the malformed one, where even the name Acme, already seen, must not be taken.
    const std::string head = "<Brimvault><Branding><Config BVServiceName=\"Acme\"/>";
    const std::string tail = "</Branding></Brimvault>";
    // The elements that have to be present, after the colour, before the help address is reached.
    // No check below looks at the values of AppIcon and AboutImage.
    const std::string parts =
        "<Icon AppIcon=\"a.ico\"/><Image AboutImage=\"a.bmp\"/><Help URL=\"http://acme/help\"/>";
    struct Case {
        const char *name;
        std::string file;
        const char *product, *webServer, *title;
        int red, green, blue;
        const char *helpUrl;
    };
    // Reading goes Config, PopupWindowColor, Icon, Image, Help and ends at the first one missing,
    // wherever they stand among their siblings. Colour parts are read as leading decimal numbers
    // without limits: "12px" gives 12, " 7" gives 7, "0x10" stops at the x and gives 0, and 300
    // and -1 stay as they are. "px" and "" hold no number, so the defaults 172 and 24 remain.
    const Case cases[] = {
        {"no file", kMissing, "Brimvault", "Brimvault_WebServer", "", 172, 24, 32, ""},
        {"empty file", "", "Brimvault", "Brimvault_WebServer", "", 172, 24, 32, ""},
        {"not well-formed", head, "Brimvault", "Brimvault_WebServer", "", 172, 24, 32, ""},
        {"no Config",
         "<Brimvault><Branding><PopupWindowColor R=\"1\" G=\"2\" B=\"3\"/></Branding></Brimvault>",
         "Brimvault", "Brimvault_WebServer", "", 172, 24, 32, ""},
        {"only Config", head + tail, "Acme", "Acme_WebServer", "Acme 2.4", 172, 24, 32, ""},
        {"everything", head + "<PopupWindowColor R=\"1\" G=\"2\" B=\"3\"/>" + parts + tail, "Acme",
         "Acme_WebServer", "Acme 2.4", 1, 2, 3, "http://acme/help"},
        {"order among siblings does not matter",
         "<Brimvault><Branding><Help URL=\"u\"/><Image/><PopupWindowColor R=\"9\" G=\"8\" B=\"7\"/><Icon/>"
         "<Config BVServiceName=\"Acme\"/></Branding></Brimvault>",
         "Acme", "Acme_WebServer", "Acme 2.4", 9, 8, 7, "u"},
        {"without colour nothing further is read", head + parts + tail, "Acme", "Acme_WebServer", "Acme 2.4",
         172, 24, 32, ""},
        {"without Icon the colour is read, Help is not",
         head + "<PopupWindowColor R=\"1\" G=\"2\" B=\"3\"/><Image/><Help URL=\"u\"/>" + tail, "Acme",
         "Acme_WebServer", "Acme 2.4", 1, 2, 3, ""},
        {"without Image Help is not read",
         head + "<PopupWindowColor R=\"1\" G=\"2\" B=\"3\"/><Icon/><Help URL=\"u\"/>" + tail, "Acme",
         "Acme_WebServer", "Acme 2.4", 1, 2, 3, ""},
        {"colour parts as decimal reads",
         head + "<PopupWindowColor R=\"300\" G=\"-1\" B=\"12px\"/>" + parts + tail, "Acme", "Acme_WebServer",
         "Acme 2.4", 300, -1, 12, "http://acme/help"},
        {"text without a number keeps the default; 0x10 reads as 0",
         head + "<PopupWindowColor R=\"px\" G=\"\" B=\"0x10\"/>" + tail, "Acme", "Acme_WebServer", "Acme 2.4",
         172, 24, 0, ""},
        {"missing parts keep the default", head + "<PopupWindowColor G=\" 7\"/>" + tail, "Acme",
         "Acme_WebServer", "Acme 2.4", 172, 7, 32, ""},
        {"declaration and comments before the root",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<!-- branding -->\r\n<!-- more -->\r\n" + head +
             tail,
         "Acme", "Acme_WebServer", "Acme 2.4", 172, 24, 32, ""},
        {"Config without a name keeps the name",
         "<Brimvault><Branding><Config/><PopupWindowColor R=\"1\"/>" + parts + tail, "Brimvault",
         "Brimvault_WebServer", "Brimvault 2.4", 1, 24, 32, "http://acme/help"},
        {"empty name keeps the name", "<Brimvault><Branding><Config BVServiceName=\"\"/>" + tail, "Brimvault",
         "Brimvault_WebServer", "Brimvault 2.4", 172, 24, 32, ""},
        {"Help without URL", head + "<PopupWindowColor/><Icon/><Image/><Help/>" + tail, "Acme",
         "Acme_WebServer", "Acme 2.4", 172, 24, 32, ""},
        {"name with blanks", "<Brimvault><Branding><Config BVServiceName=\"Acme Backup\"/>" + tail,
         "Acme Backup", "Acme Backup_WebServer", "Acme Backup 2.4", 172, 24, 32, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Home home;
        ASSERT_TRUE(home.Put(kBrandingFile, c.file));
        ProductState state;
        state.popupColor = PopupColor{-5, -5, -5};  // the default must be set even without a file
        ReadBranding(home.folder.Path(), state);
        EXPECT_EQ(state.productName, c.product);
        // Derived from the product name plus "_WebServer", also when that name is the default, so
        // the two must change together.
        EXPECT_EQ(state.webServerServiceName, c.webServer);
        // Set only once a Config element is found: without one it stays empty, while a Config with
        // no name or an empty one gives "Brimvault 2.4".
        EXPECT_EQ(state.appTitle, c.title);
        EXPECT_EQ(state.popupColor.red, c.red);
        EXPECT_EQ(state.popupColor.green, c.green);
        EXPECT_EQ(state.popupColor.blue, c.blue);
        // Empty both when reading ended before Help and when Help has no URL; the state does not
        // tell these two apart.
        EXPECT_EQ(state.helpUrl, c.helpUrl);
    }
}

}  // namespace
