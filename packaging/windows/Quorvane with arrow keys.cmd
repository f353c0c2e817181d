@rem Starts Quorvane with the cursor arrow keys steering the light trail too.
@start "" "%~dp0quorvane.exe" --arrow-keys
