#!/usr/bin/env python3
"""pack-zip.py FOLDER OUTPUT.zip: the Windows archive of FOLDER's files, sorted, each dated
by tools/source-date and with a plain mode, texts (.txt, .cmd) with Windows line ends; so the
same files give the same archive."""
import os
import pathlib
import subprocess
import sys
import time
import zipfile

folder, output = pathlib.Path(sys.argv[1]), sys.argv[2]
source_date = pathlib.Path(__file__).resolve().parents[2] / "tools" / "source-date"
epoch = int(subprocess.run([source_date], capture_output=True, text=True, check=True).stdout)
stamp = max(time.gmtime(epoch)[:6], (1980, 1, 1, 0, 0, 0))
files = sorted(p.relative_to(folder).as_posix() for p in folder.rglob("*") if p.is_file())
partial = output + ".partial"
with zipfile.ZipFile(partial, "w") as archive:
    for name in files:
        data = (folder / name).read_bytes()
        if name.endswith((".txt", ".cmd")):
            data = data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
        entry = zipfile.ZipInfo(name, stamp)
        entry.external_attr = 0o644 << 16
        entry.create_system = 0  # as Windows' own zip tool makes them
        entry.compress_type = zipfile.ZIP_DEFLATED
        archive.writestr(entry, data, compresslevel=9)
os.replace(partial, output)
