"""No program or library built here, nor an installed copy, makes the loader
search a folder that depends on where it is started: every entry of an ELF
file's run path (RUNPATH, or the older RPATH) is an absolute folder or one
reached from the file's own ($ORIGIN). An empty entry reads as the current
folder and a relative one as a folder below it."""

import os
import re
import subprocess


def Check(run):
    checked = 0
    for folder in run.folders:
        if not os.path.isdir(folder):
            run.Refuse("no folder %s" % folder)
            continue
        for top, dirs, files in os.walk(folder):
            for name in sorted(files):
                path = os.path.join(top, name)
                if name.endswith(".o") or os.path.islink(path) or not os.path.isfile(path):
                    continue
                try:
                    with open(path, "rb") as f:
                        if f.read(4) != b"\x7fELF":
                            continue
                except OSError:
                    continue
                done = subprocess.run(["readelf", "-d", path], capture_output=True, text=True,
                                      env=dict(os.environ, LC_ALL="C"))
                if done.returncode != 0:
                    # A file another test removes while this one runs is no longer built.
                    if os.path.exists(path):
                        run.Refuse("cannot read %s" % path)
                    continue
                checked += 1
                for line in done.stdout.splitlines():
                    m = re.search(r"\((RUNPATH|RPATH)\).*?\[(.*)\]$", line)
                    if not m:
                        continue
                    kind, value = m.groups()
                    for entry in value.split(":"):
                        if entry == "":
                            run.Refuse("%s: %s [%s] has an empty entry (the current folder)" % (path, kind, value))
                        elif not re.match(r"^(/|\$ORIGIN$|\$ORIGIN/|\$\{ORIGIN\}$|\$\{ORIGIN\}/)", entry):
                            run.Refuse('%s: %s [%s] has the relative entry "%s"' % (path, kind, value, entry))
    if checked == 0 and not run.refused:
        run.Refuse("no ELF file in %s" % " ".join(run.folders))
