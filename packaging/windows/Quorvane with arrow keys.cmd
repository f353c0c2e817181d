@echo off
rem Starts Quorvane with the cursor arrow keys steering the light trail too: the
rem program beside this file, or, where the folder's name does not come through
rem whole (a "%" in it can be lost on the way), the one in the folder Explorer
rem starts this in. No parentheses: a ")" in a folder name would end a block.
if exist "%~dp0quorvane.exe" goto beside
start "" quorvane.exe --arrow-keys
goto :eof
:beside
start "" "%~dp0quorvane.exe" --arrow-keys
