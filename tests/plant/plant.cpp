// A library planted beside the unit tests: the system-folder loader must
// never take it, though a plain load by name does.
#include <windows.h>

extern "C" __declspec(dllexport) int PlantedFunction() { return 42; }
