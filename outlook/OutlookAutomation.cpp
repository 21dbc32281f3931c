#include "outlook/OutlookAutomation.h"

// Placeholder until the automation calls are in.
void CloseOutlook() {}

void StartOutlook() {}
