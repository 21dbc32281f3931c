#include "control/ServiceErrors.h"

namespace {

struct Advice {
    std::uint32_t code;
    const char *text;
};

const char kTryLater[] = "Please try after some time or restart system once.";
const char kRepairDependency[] = "Please try install/repair the dependency service[s] and retry!";

// "<Home>" is shown as it stands: it tells the user where to look.
const Advice kAdvice[] = {
    {3,
     "Please check Brimvault.exe file exists in <Home>/bin folder.\n"
     "Or confirm starting the tray application from <Home> folder or from start menu.\n"},
    {5, "Please try starting service with service logon user privilege."},
    {6, "Unknown error. Please try again!"},
    {1053, kTryLater},
    {1054, kTryLater},
    {1055, "Please try again!"},
    {1056, "Try stop and restart service!"},
    {1058, "Please enable the service Services console and retry! "},
    {1068, kRepairDependency},
    {1069, "Please check the service logon user's privileges!"},
    {1072, "Please try to reinstall the service and try again."},
    {1075, kRepairDependency},
};

}  // namespace

std::string ServiceErrorAdvice(std::uint32_t code) {
    for (const Advice &advice : kAdvice) {
        if (advice.code == code) return advice.text;
    }
    return std::string();
}

std::string ComposeServiceErrorText(std::uint32_t code, bool haveSystemText, const std::string &systemText) {
    if (!haveSystemText) return "Unknown error.";
    return systemText + "\n" + ServiceErrorAdvice(code);
}

bool StopRequestSurelyFailed(std::uint32_t code) {
    // 1053: the service did not answer in time, and may still act on it;
    // 1061: it takes no controls now, being started or stopped already.
    return code != 1053 && code != 1061;
}
