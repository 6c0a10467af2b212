#!/usr/bin/env python3
"""check_ident.py CMAKE GIT SOURCE FILE LINE WORK: checks the identification
line of FILE (math/s_ldexpf.cpp in the tree SOURCE) that configure put in
the module, LINE, and the code that determines it (cmake/SourceIdent.cmake),
using WORK as scratch space.

1. SourceIdent.cmake on scratch repositories whose history is known: the
   hash, time and committer must be those of the last commit that changed
   the file (not HEAD's), the time the commit's own, written in UTC (not in
   the machine's zone nor the committer's), from a checkout, from git
   archives (the record, the archived commit), and no line from a tree that
   cannot tell.
2. LINE itself: where git can read SOURCE, it must be the line made from
   `git log -1 -- FILE` (the time converted here), and an archive of HEAD
   must identify the file the same way.  Where git cannot, LINE must still
   be known.
Prints one line per check, "ok" or "FAIL", and exits 1 if any failed."""

import datetime
import hashlib
import io
import os
import shutil
import subprocess
import sys
import tarfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "object"))
from elf_report import Report  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
DRIVER = os.path.join(HERE, "print_ident.cmake")
# Far from UTC, and from the committers' zones below: a time written in the
# machine's zone, or in the committer's, shows.
MACHINE_TZ = "XYZ-14"


def utc(unix_time):
    moment = datetime.datetime.fromtimestamp(int(unix_time), datetime.timezone.utc)
    return moment.strftime("%Y-%m-%d %H:%M:%S") + "Z"


def line_of(name, fields):
    return f"$Id: {name} {fields} Exp $"


def unknown_line(name):
    return line_of(name, "unknown 1970-01-01 00:00:00Z unknown")


class Scratch:
    """A git repository with a history chosen here, outside any other."""

    def __init__(self, git, path):
        self.git, self.path = git, path
        shutil.rmtree(path, ignore_errors=True)
        os.makedirs(path)
        home = os.path.join(path, "..", "home")
        os.makedirs(home, exist_ok=True)
        self.env = dict(os.environ, HOME=os.path.abspath(home),
                        GIT_CONFIG_NOSYSTEM="1", GIT_CONFIG_GLOBAL="/dev/null",
                        TZ=MACHINE_TZ)
        self.run("init", "-q")

    def run(self, *args, env=None):
        return subprocess.run([self.git, *args], cwd=self.path, check=True,
                              env=env or self.env, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE).stdout

    def write(self, name, text):
        full = os.path.join(self.path, name)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as out:
            out.write(text)

    def commit(self, who, date, message):
        env = dict(self.env, GIT_AUTHOR_NAME=who, GIT_COMMITTER_NAME=who,
                   GIT_AUTHOR_EMAIL="someone@example.org",
                   GIT_COMMITTER_EMAIL="someone@example.org",
                   GIT_AUTHOR_DATE=date, GIT_COMMITTER_DATE=date)
        self.run("add", "-A", env=env)
        self.run("-c", "commit.gpgsign=false", "commit", "-q", "-m", message, env=env)
        return self.run("log", "-1", "--format=%h").decode().strip()

    def export(self, commit, to):
        """The tree of commit as git archive writes it (export-subst)."""
        shutil.rmtree(to, ignore_errors=True)
        data = self.run("archive", "--format=tar", commit)
        with tarfile.open(fileobj=io.BytesIO(data)) as tar:
            tar.extractall(to)

    def copy(self, commit, to):
        """The tree of commit as plain files: no .git, nothing filled in."""
        shutil.rmtree(to, ignore_errors=True)
        os.makedirs(to)
        self.run(f"--work-tree={to}", "checkout", commit, "--", ".")
        self.run("reset", "-q")


def identify(cmake, root, file, out, driver=DRIVER):
    """(line, how) as SourceIdent.cmake determines them for root/file.

    git looks for a repository in root and no further up: the scratch trees
    lie inside the build tree, which may lie inside a checkout."""
    env = dict(os.environ, TZ=MACHINE_TZ,
               GIT_CEILING_DIRECTORIES=os.path.dirname(os.path.abspath(root)))
    subprocess.run([cmake, f"-DROOT={root}", f"-DFILE={file}",
                    f"-DRECORD={os.path.join(root, 'cmake', 'source-ident.txt')}",
                    f"-DOUT={out}", "-P", driver], check=True, env=env)
    with open(out) as result:
        line, how = result.read().split("\n")[:2]
    return line, how


def record(hash_, unix_time, who, content):
    return ("# the record, as scripts/ident-record.sh writes it\n"
            f"module {hash_} {unix_time} {who}\n"
            f"module-sha256 {hashlib.sha256(content.encode()).hexdigest()}\n"
            "archive $Format:%h %ct %cn$\n")


def check_scratch(cmake, git, work, report):
    repo = Scratch(git, os.path.join(work, "repo"))
    out = os.path.join(work, "ident.txt")
    module = "m.cpp"
    content = "int m;\n"
    # A changes the module; B, HEAD, changes something else and brings the
    # record up to date.  A's time in +05:30 is the evening before in UTC.
    repo.write(".gitattributes", "cmake/source-ident.txt export-subst\n")
    repo.write("cmake/source-ident.txt",
               record("1234567", 1, "Someone Before", "int older;\n"))
    repo.write(module, content)
    a = repo.commit("Ada Lovelace", "2001-02-04T02:05:06+05:30", "A")
    a_time = int(datetime.datetime(2001, 2, 3, 20, 35, 6,
                                   tzinfo=datetime.timezone.utc).timestamp())
    want = line_of(module, f"{a} 2001-02-03 20:35:06Z Ada Lovelace")
    repo.write("cmake/source-ident.txt",
               record(a, a_time, "Ada Lovelace", content))
    repo.write("other.txt", "B\n")
    repo.commit("Charles Babbage", "2001-03-01T12:00:00-08:00", "B")

    cases = [
        ("a checkout at HEAD, which did not change the module", repo.path,
         want, "git log"),
    ]
    repo.export("HEAD", os.path.join(work, "export-b"))
    cases.append(("git archive of HEAD: the record", os.path.join(work, "export-b"),
                  want, "source-ident.txt"))
    repo.export(a, os.path.join(work, "export-a"))
    cases.append(("git archive of the commit that changed the module, "
                  "its record older: the archived commit",
                  os.path.join(work, "export-a"), want, "the archived commit"))
    repo.copy("HEAD", os.path.join(work, "copy-b"))
    cases.append(("plain copy of HEAD (as git refusing the checkout): the record",
                  os.path.join(work, "copy-b"), want, "source-ident.txt"))
    repo.copy(a, os.path.join(work, "copy-a"))
    cases.append(("plain copy of a commit whose record is older: unknown",
                  os.path.join(work, "copy-a"), unknown_line(module), "unknown"))
    for what, root, want_line, want_how in cases:
        line, how = identify(cmake, root, module, out)
        report.check(line == want_line and how.startswith(want_how),
                     f"SourceIdent.cmake, {what}",
                     f"got {line!r} from {how!r}, want {want_line!r} from {want_how}...")


def check_build(cmake, git, source, file, configured, work, report):
    name = os.path.basename(file)
    probe = subprocess.run([git, "log", "-1", "--format=%h%x00%ct%x00%cn", "--", file],
                           cwd=source, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    fields = probe.stdout.decode().strip().split("\0")
    if probe.returncode != 0 or len(fields) != 3:
        report.check(configured != unknown_line(name),
                     f"the module's line is known, without git ({configured})",
                     "configure could not tell: see its warning")
        line, how = identify(cmake, source, file, os.path.join(work, "ident.txt"))
        report.expect(f"the line configure determined is current ({how})",
                      line, configured)
        return
    from_git = line_of(name, f"{fields[0]} {utc(fields[1])} {fields[2]}")
    report.check(configured == from_git,
                 f"the module's line is that of git log -1 -- {file}: {configured}",
                 f"git log says {from_git!r}; reconfigure after a commit")
    export = os.path.join(work, "export-head")
    shutil.rmtree(export, ignore_errors=True)
    data = subprocess.run([git, "archive", "--format=tar", "HEAD"], cwd=source,
                          check=True, stdout=subprocess.PIPE).stdout
    with tarfile.open(fileobj=io.BytesIO(data)) as tar:
        tar.extractall(export)
    line, how = identify(cmake, export, file, os.path.join(work, "ident.txt"),
                         os.path.join(export, "tests", "ident", "print_ident.cmake"))
    shallow = subprocess.run([git, "rev-parse", "--is-shallow-repository"], cwd=source,
                             stdout=subprocess.PIPE).stdout.decode().strip() == "true"
    report.check(line == from_git, f"an archive of HEAD says the same, from {how}",
                 f"it says {line!r}: " + (
                     "the clone is shallow, so git log may not reach the commit "
                     "that last changed the file" if shallow else
                     "run scripts/ident-record.sh and commit"))


def main(argv):
    if len(argv) != 7:
        print(f"usage: {argv[0]} CMAKE GIT SOURCE FILE LINE WORK", file=sys.stderr)
        return 2
    cmake, git, source, file, configured, work = argv[1:]
    report = Report()
    os.makedirs(work, exist_ok=True)
    check_scratch(cmake, git, work, report)
    check_build(cmake, git, source, file, configured, work, report)
    report.finish()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
