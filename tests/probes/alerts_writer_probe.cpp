// Turns the alert switch off and on through the program's own
// WriteAlertsSetting in a tight loop, until it is ended from outside: the
// test that ends it at a random moment looks at what each kill left.
// Arguments: the home folder, the name of an event to set when the loop
// starts, and the name of a shared block of two counters (writes done,
// writes that failed).
#include <windows.h>

#include "config/ConsoleConfig.h"

int main(int argc, char **argv) {
    if (argc != 4) return 2;
    HANDLE started = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[2]);
    HANDLE mapping = OpenFileMappingA(FILE_MAP_WRITE, FALSE, argv[3]);
    if (started == nullptr || mapping == nullptr) return 3;
    auto *counters = static_cast<volatile LONG *>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0));
    if (counters == nullptr) return 4;
    SetEvent(started);
    for (bool on = false;; on = !on) {
        InterlockedIncrement(WriteAlertsSetting(argv[1], on) ? &counters[0] : &counters[1]);
    }
}
