#!/usr/bin/env python3
"""winget.py DIST: the winget manifest in DIST/winget/ has what winget requires of each of
its three files (the fields and forms below, from winget's manifest documentation for
schema 1.6.0), the same identifier and version in all three, the game's version, and for
each installer the SHA-256 of the installer in DIST."""
import hashlib
import pathlib
import re
import subprocess
import sys

dist = pathlib.Path(sys.argv[1])
version = subprocess.run([pathlib.Path(__file__).resolve().parents[2] / "tools" / "version"],
                         check=True, capture_output=True, text=True).stdout.strip()
problems = []


def parse(path):
    """The manifest's YAML as we write it: top-level scalars, lists of scalars, and a list
    of mappings (Installers)."""
    top, key, item = {}, None, None
    for line in path.read_text().splitlines():
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        if not line.startswith((" ", "-")):
            key, _, value = line.partition(":")
            top[key] = value.strip() if value.strip() else []
            continue
        if line.startswith("- ") and ":" in line[2:]:
            item = {}
            top[key].append(item)
            line = "  " + line[2:]
        if line.startswith("- "):
            top[key].append(line[2:].strip())
        else:
            k, _, v = line.strip().partition(":")
            item[k] = v.strip()
    return top


identifier_form = re.compile(r'^[^.\s\\/:*?"<>|\x01-\x1f]{1,32}(\.[^.\s\\/:*?"<>|\x01-\x1f]{1,32}){1,7}$')
required = {
    "version": ["PackageIdentifier", "PackageVersion", "DefaultLocale", "ManifestType", "ManifestVersion"],
    "installer": ["PackageIdentifier", "PackageVersion", "Installers", "ManifestType", "ManifestVersion"],
    "defaultLocale": ["PackageIdentifier", "PackageVersion", "PackageLocale", "Publisher", "PackageName",
                      "License", "ShortDescription", "ManifestType", "ManifestVersion"],
}
files = {"version": "Quorvane.Quorvane.yaml", "installer": "Quorvane.Quorvane.installer.yaml",
         "defaultLocale": "Quorvane.Quorvane.locale.en-US.yaml"}
manifests = {}
for kind, name in files.items():
    path = dist / "winget" / name
    if not path.is_file():
        problems.append(f"no {path}")
        continue
    m = manifests[kind] = parse(path)
    for field in required[kind]:
        if not m.get(field):
            problems.append(f"{name}: no {field}")
    if m.get("ManifestType") != kind:
        problems.append(f"{name}: ManifestType {m.get('ManifestType')}, not {kind}")
    if not re.fullmatch(r"\d+\.\d+\.\d+", m.get("ManifestVersion", "")):
        problems.append(f"{name}: ManifestVersion {m.get('ManifestVersion')}")
    if not identifier_form.match(m.get("PackageIdentifier", "")):
        problems.append(f"{name}: PackageIdentifier {m.get('PackageIdentifier')}")
    if m.get("PackageVersion") != version:
        problems.append(f"{name}: PackageVersion {m.get('PackageVersion')}, not {version}")
if len(manifests) == 3:
    if len({m["PackageIdentifier"] for m in manifests.values()}) != 1:
        problems.append("the three files name different packages")
    locale = manifests["defaultLocale"]
    if manifests["version"].get("DefaultLocale") != locale.get("PackageLocale"):
        problems.append("DefaultLocale is not the default locale file's PackageLocale")
    for field, low, high in (("Publisher", 2, 256), ("PackageName", 2, 256), ("License", 3, 512),
                             ("ShortDescription", 3, 256)):
        if not low <= len(locale.get(field, "")) <= high:
            problems.append(f"{field} of {len(locale.get(field, ''))} characters")
    if "all rights reserved" not in locale.get("License", "").lower():
        problems.append(f"License {locale.get('License')!r} does not state the game's terms")
    installer = manifests["installer"]
    if installer.get("InstallerType") not in ("nullsoft",):
        problems.append(f"InstallerType {installer.get('InstallerType')}")
    if installer.get("Scope") != "user":
        problems.append(f"Scope {installer.get('Scope')}")
    seen = set()
    for entry in installer.get("Installers", []):
        arch = entry.get("Architecture")
        seen.add(arch)
        if arch not in ("x86", "x64", "arm", "arm64", "neutral"):
            problems.append(f"Architecture {arch}")
        url = entry.get("InstallerUrl", "")
        name = f"quorvane-{version}-windows-{arch}-setup.exe"
        if not url.startswith("https://") or not url.endswith("/" + name) or "{" in url:
            problems.append(f"InstallerUrl {url}")
        sha = entry.get("InstallerSha256", "")
        if not re.fullmatch(r"[0-9A-F]{64}", sha):
            problems.append(f"InstallerSha256 {sha}")
        elif not (dist / name).is_file() or hashlib.sha256((dist / name).read_bytes()).hexdigest().upper() != sha:
            problems.append(f"InstallerSha256 of {arch} is not the hash of {name}")
    if seen != {"x64", "x86"}:
        problems.append(f"installers for {sorted(seen)}")
for p in problems:
    print("winget:", p)
print(f"winget: {len(problems)} problems")
sys.exit(1 if problems else 0)
