# The program's folders, one library each, and what each may use. A folder
# lists only the folders below it: the window layer and the product state at
# the bottom, the subsystems above them, app/ on top. Shared by the program's
# build and the fuzz project.

set(BV_LAYERS win core config control alerts tray console outlook app)

set(BV_USES_win "")
set(BV_USES_core "")
set(BV_USES_config core win)
set(BV_USES_control config core win)
set(BV_USES_alerts core win)
set(BV_USES_tray alerts core win)
set(BV_USES_console config control core win)
set(BV_USES_outlook win)
set(BV_USES_app core config control alerts tray console outlook win)

# The pure files: decisions over strings, without windows.h. They build into
# the program with their folder, and natively into the fuzz targets.
set(BV_PURE_core ProductState.cpp Texts.cpp)
set(BV_PURE_config BrandingRules.cpp LineForm.cpp PlatformRules.cpp ProductConfigRules.cpp)
set(BV_PURE_control EngineCommandRules.cpp EngineLaunch.cpp EngineWatchRules.cpp ProcessNames.cpp ServiceErrors.cpp
  SingleInstanceRules.cpp UpdateGuardRules.cpp Watchdog.cpp)
set(BV_PURE_alerts AlertSwitch.cpp MessageHistory.cpp PipeMessage.cpp PopupLayout.cpp)
set(BV_PURE_tray MenuRules.cpp TrayInput.cpp TrayText.cpp)
set(BV_PURE_console BrowserRules.cpp WebConsoleLauncher.cpp)
set(BV_PURE_outlook AutomationReport.cpp)

# The pure files of every folder, as paths under `root`, into `out`.
function(bv_pure_sources root out)
  set(_all)
  foreach(_layer IN LISTS BV_LAYERS)
    foreach(_file IN LISTS BV_PURE_${_layer})
      list(APPEND _all "${root}/${_layer}/${_file}")
    endforeach()
  endforeach()
  set(${out} ${_all} PARENT_SCOPE)
endfunction()
