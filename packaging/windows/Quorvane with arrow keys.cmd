@echo off
rem Starts Quorvane with the cursor arrow keys steering the light trail too. The
rem folder is read into a variable and used through delayed expansion, so that a
rem "%" or "!" in its name is never taken for a variable.
setlocal DisableDelayedExpansion
set "here=%~dp0"
setlocal EnableDelayedExpansion
start "" "!here!quorvane.exe" --arrow-keys
