// Texts for failed service requests. Pure: the system's own message is passed
// in by the caller that asked the system for it.
#pragma once

#include <cstdint>
#include <string>

// What the user may do about a service failure with this code; empty for the
// codes that have no advice.
std::string ServiceErrorAdvice(std::uint32_t code);

// The user's text for a failure code: the system's message, a line break and
// the advice. Without a system message there is nothing to advise on, so the
// text is "Unknown error." alone.
std::string ComposeServiceErrorText(std::uint32_t code, bool haveSystemText, const std::string &systemText);

// True when a stop request that failed with this code surely left the service
// as it was. A service that cannot take controls now may be starting, or may
// be stopping already, and one that did not answer in time may still act on
// it: their stops are not known to have failed.
bool StopRequestSurelyFailed(std::uint32_t code);
