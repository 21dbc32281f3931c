#include "control/ServiceErrors.h"

#include "core/Texts.h"
#include "res/resource.h"

namespace {

struct Advice {
    std::uint32_t code;
    unsigned text;
};

const Advice kAdvice[] = {
    {3, IDS_ADVICE_ENGINE_MISSING},
    {5, IDS_ADVICE_LOGON_RIGHTS},
    {6, IDS_ADVICE_UNKNOWN},
    {1053, IDS_ADVICE_TRY_LATER},
    {1054, IDS_ADVICE_TRY_LATER},
    {1055, IDS_ADVICE_TRY_AGAIN},
    {1056, IDS_ADVICE_RESTART_SERVICE},
    {1058, IDS_ADVICE_ENABLE_SERVICE},
    {1068, IDS_ADVICE_REPAIR_DEPENDENCY},
    {1069, IDS_ADVICE_CHECK_LOGON},
    {1072, IDS_ADVICE_REINSTALL},
    {1075, IDS_ADVICE_REPAIR_DEPENDENCY},
};

}  // namespace

std::string ServiceErrorAdvice(std::uint32_t code) {
    for (const Advice &advice : kAdvice) {
        if (advice.code == code) return Text(advice.text);
    }
    return std::string();
}

std::string ComposeServiceErrorText(std::uint32_t code, bool haveSystemText, const std::string &systemText) {
    if (!haveSystemText) return Text(IDS_UNKNOWN_ERROR);
    return systemText + "\n" + ServiceErrorAdvice(code);
}

bool StopRequestSurelyFailed(std::uint32_t code) {
    // 1053: the service did not answer in time, and may still act on it;
    // 1061: it takes no controls now, being started or stopped already.
    return code != 1053 && code != 1061;
}
