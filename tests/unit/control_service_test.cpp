// The service operations against the prefix's real service manager, with the
// stand-in engine installed as a demand-start service.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "control/ServiceControl.h"
#include "control_support.h"

namespace {

using controltest::TestService;

// Put into the error string before a call, so that a success which clears or overwrites the text
// shows up as well as one that leaves it alone.
const char kUntouched[] = "(untouched)";
const char kServiceName[] = "BvControlTestEngine";

// Fetches the expected text from the running system, so the comparisons hold in whatever language
// its messages are. The text is kept exactly as delivered, with any line end it carries, and a
// code without a message gives an empty string.
std::string SystemText(DWORD code) {
    char *buffer = nullptr;
    // With ALLOCATE_BUFFER the function takes the address of a pointer in place of a buffer, hence
    // the cast. The block it hands back must go to LocalFree, after the copy into the string is
    // made.
    DWORD length = FormatMessageA(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr,
        code, LANG_USER_DEFAULT, reinterpret_cast<char *>(&buffer), 0, nullptr);
    std::string text = length != 0 ? std::string(buffer, length) : std::string();
    if (buffer != nullptr) LocalFree(buffer);
    return text;
}

class ServiceControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes the framework skip the test body, so no test runs against a
        // service that was never installed.
        ASSERT_FALSE(controltest::StandinsDir().empty()) << "BV_STANDINS_DIR is not set";
        ASSERT_TRUE(service.Installed()) << service.CreateError();
    }
    // Built with the fixture object, before SetUp runs. The framework makes a new fixture for each
    // test, so a start type changed in one test does not carry over to the next.
    TestService service{kServiceName, controltest::Standin("Brimvault.exe")};
};

TEST_F(ServiceControlTest, StartStopRoundTripReportsLikeTheManager) {
    std::string error = kUntouched;
    EXPECT_TRUE(ServiceExists(kServiceName));
    EXPECT_FALSE(IsServiceRunning(kServiceName));

    // A stopped service starts; the text is left alone.
    EXPECT_TRUE(StartNamedService(kServiceName, error));
    EXPECT_EQ(error, kUntouched);
    // A start request may return while the service is still starting. The checks below need it
    // fully running, or the second start would not be a plain repeat.
    ASSERT_TRUE(service.WaitForState(SERVICE_RUNNING));
    EXPECT_TRUE(IsServiceRunning(kServiceName));

    // The manager refuses a second start; that counts as success here.
    SetLastError(0xdeadbeef);
    // The raw call shows that the manager itself refuses, so the success two lines on must come
    // from StartNamedService. The odd last-error value set before it proves that the code read
    // next is a new one.
    EXPECT_FALSE(StartServiceA(service.Handle(), 0, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_ALREADY_RUNNING));
    EXPECT_TRUE(StartNamedService(kServiceName, error));
    EXPECT_EQ(error, kUntouched);

    // Stop of a running one is accepted.
    EXPECT_TRUE(StopNamedService(kServiceName, error));
    EXPECT_EQ(error, kUntouched);
    // The stop is only accepted above, not finished. Without this wait the raw stop below could
    // meet a service still stopping and get another error.
    ASSERT_TRUE(service.WaitForState(SERVICE_STOPPED));
    EXPECT_FALSE(IsServiceRunning(kServiceName));

    // Stop of a stopped one fails with the manager's reason.
    SERVICE_STATUS status;
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(ControlService(service.Handle(), SERVICE_CONTROL_STOP, &status));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_NOT_ACTIVE));
    EXPECT_FALSE(StopNamedService(kServiceName, error));
    // If the system had no text for the code, the comparison below would prove nothing but the
    // prefix.
    ASSERT_FALSE(SystemText(ERROR_SERVICE_NOT_ACTIVE).empty());
    EXPECT_EQ(error, "Error in stopping service. " + SystemText(ERROR_SERVICE_NOT_ACTIVE) + "\n");
}

TEST_F(ServiceControlTest, DisabledServiceGivesTheSystemTextAndTheAdvice) {
    ASSERT_TRUE(service.SetStartType(SERVICE_DISABLED));
    SetLastError(0xdeadbeef);
    // Confirms that the new start type has taken effect at the manager before the wrapper's
    // message is judged.
    EXPECT_FALSE(StartServiceA(service.Handle(), 0, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_DISABLED));

    std::string error = kUntouched;
    EXPECT_FALSE(StartNamedService(kServiceName, error));
    ASSERT_FALSE(SystemText(ERROR_SERVICE_DISABLED).empty());
    // For this code the advice follows the line break and ends the message, with a blank and no
    // further line break.
    EXPECT_EQ(error, "Error in starting service. " + SystemText(ERROR_SERVICE_DISABLED) +
                         "\nPlease enable the service Services console and retry! ");
    EXPECT_FALSE(IsServiceRunning(kServiceName));
}

TEST(ServiceControlMissingTest, MissingServiceFailsAtOpening) {
    const char name[] = "BvControlTestNoSuchService";
    const std::string expectedTail = SystemText(ERROR_SERVICE_DOES_NOT_EXIST) + "\n";
    EXPECT_FALSE(ServiceExists(name));
    EXPECT_FALSE(IsServiceRunning(name));
    // Both operations share one signature, so one loop checks that each fails at the opening step,
    // with the same message and no word of starting or stopping.
    struct Case {
        const char *what;
        bool (*operation)(const std::string &, std::string &);
    } cases[] = {{"start", StartNamedService}, {"stop", StopNamedService}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string error = kUntouched;
        EXPECT_FALSE(c.operation(name, error));
        EXPECT_EQ(error, "Error in opening service. " + expectedTail);
    }
}

TEST(ServiceErrorTextTest, TextsComeFromTheSystem) {
    // A code with a system text but no advice ends with the line break.
    ASSERT_FALSE(SystemText(ERROR_FILE_NOT_FOUND).empty());
    EXPECT_EQ(ServiceErrorText(ERROR_FILE_NOT_FOUND), SystemText(ERROR_FILE_NOT_FOUND) + "\n");
    EXPECT_EQ(
        ServiceErrorText(ERROR_SERVICE_DISABLED),
        SystemText(ERROR_SERVICE_DISABLED) + "\nPlease enable the service Services console and retry! ");
    // A code the system has no text for.
    const DWORD noText = 0x2000BEEF;
    // Makes sure the system really knows no such code; otherwise the fallback below would not be
    // the case under test.
    ASSERT_TRUE(SystemText(noText).empty());
    EXPECT_EQ(ServiceErrorText(noText), "Unknown error.");
}

}  // namespace
