#!/usr/bin/env python3
"""check_ident.py CMAKE GIT SOURCE FILE LINE WORK CXX...: checks the
identification line of FILE (math/s_ldexpf.cpp in the tree SOURCE) that
configure put in the module, LINE, and the code that determines it
(cmake/SourceIdent.cmake) and records it (scripts/ident-record.sh), using
WORK as scratch space and the compiler command CXX... of the build.

1. SourceIdent.cmake on scratch repositories whose history is known: the
   hash, time and committer must be those of the last commit that changed
   the file (not HEAD's), the time the commit's own, committed not
   authored, written in UTC (not in the machine's zone nor the
   committer's), from a checkout, from git archives (the record, the
   archived commit), and no line from a tree that cannot tell.  A change
   made on a side branch and merged without fast-forward is identified by
   the side branch's commit, whose tree first held the file as it is, not
   by the merge.  A committer's name with a quote and a backslash reaches
   the module's .ident section as it is, through the header configure
   writes, compiled with the module's source.
2. scripts/ident-record.sh in such a repository: the record it writes names
   the last commit that changed the file, and a tree git cannot read takes
   that commit's line from it.
3. LINE itself: where git can read SOURCE, it must be the line made from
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

from elf.files import Problem, elf_file
from elf.report import Report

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

    def as_committer(self, who, date, author=None, author_date=None):
        """The environment of a commit by who at date, authored by author
        (who) at author_date (date)."""
        return dict(self.env, GIT_AUTHOR_NAME=author or who, GIT_COMMITTER_NAME=who,
                    GIT_AUTHOR_EMAIL="someone@example.org",
                    GIT_COMMITTER_EMAIL="someone@example.org",
                    GIT_AUTHOR_DATE=author_date or date, GIT_COMMITTER_DATE=date)

    def commit(self, who, date, message, **authored):
        env = self.as_committer(who, date, **authored)
        self.run("add", "-A", env=env)
        self.run("-c", "commit.gpgsign=false", "commit", "-q", "-m", message, env=env)
        return self.head()

    def merge(self, branch, who, date):
        """branch merged into the current one by a merge commit of its own."""
        self.run("-c", "commit.gpgsign=false", "merge", "-q", "--no-ff", "-m",
                 f"Merge {branch}", branch, env=self.as_committer(who, date))
        return self.head()

    def head(self):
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


def identify(cmake, root, file, out, driver=DRIVER, header=""):
    """(line, how) as SourceIdent.cmake determines them for root/file; and,
    given header, the module's header written there.

    git looks for a repository in root and no further up: the scratch trees
    lie inside the build tree, which may lie inside a checkout."""
    env = dict(os.environ, TZ=MACHINE_TZ,
               GIT_CEILING_DIRECTORIES=os.path.dirname(os.path.abspath(root)))
    subprocess.run([cmake, f"-DROOT={root}", f"-DFILE={file}",
                    f"-DRECORD={os.path.join(root, 'cmake', 'source-ident.txt')}",
                    f"-DOUT={out}", f"-DHEADER={header}", "-P", driver],
                   check=True, env=env)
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
    # record up to date.  A's time in +05:30 is the evening before in UTC;
    # A was authored by another, a year before.
    repo.write(".gitattributes", "cmake/source-ident.txt export-subst\n")
    repo.write("cmake/source-ident.txt",
               record("1234567", 1, "Someone Before", "int older;\n"))
    repo.write(module, content)
    a = repo.commit("Ada Lovelace", "2001-02-04T02:05:06+05:30", "A",
                    author="Grace Hopper", author_date="2000-01-01T00:00:00+00:00")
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


def ident_section(path):
    """The strings of the .ident section of the object at path."""
    with open(path, "rb") as stream:
        section = elf_file(stream).get_section_by_name(".ident")
        data = section.data() if section else b""
    return [piece.decode() for piece in data.split(b"\0")[:-1]]


def check_history(cmake, git, source, file, compiler, work, report):
    """The file's last change made on a side branch, merged without
    fast-forward, by a committer with a quote and a backslash in their name
    who is not its author: the line SourceIdent.cmake determines, the
    module's source compiled with it, and the record scripts/ident-record.sh
    writes, read from a tree git cannot read."""
    repo = Scratch(git, os.path.join(work, "history"))
    out = os.path.join(work, "ident.txt")
    repo.write(file, "// 1\n")
    repo.commit("Ada Lovelace", "2002-01-01T00:00:00+00:00", "base")
    trunk = repo.run("symbolic-ref", "--short", "HEAD").decode().strip()
    repo.run("checkout", "-q", "-b", "side")
    who = 'Jo "Quote" Back\\slash'
    repo.write(file, "// 2\n")
    side = repo.commit(who, "2002-02-01T00:00:00+00:00", "side",
                       author="Al Thor", author_date="2001-12-01T00:00:00+00:00")
    repo.run("checkout", "-q", trunk)
    repo.write("other.txt", "trunk\n")
    repo.commit("Ada Lovelace", "2002-03-01T00:00:00+00:00", "trunk")
    merge = repo.merge("side", "Mo Merger", "2002-04-01T00:00:00+00:00")
    want = line_of(os.path.basename(file), f"{side} 2002-02-01 00:00:00Z {who}")
    generated = os.path.join(work, "generated")
    os.makedirs(generated, exist_ok=True)
    line, how = identify(cmake, repo.path, file, out,
                         header=os.path.join(generated, "s_ldexpf_ident.h"))
    report.expect(f"SourceIdent.cmake, a side branch's change merged by {merge}: "
                  "the side branch's commit, whose tree first held the file as "
                  "it is, and its committer's name as it is", want, line)
    probe = os.path.join(work, "ident_probe.o")
    built = subprocess.run([*compiler, "-std=c++20", "-fno-ident", "-c",
                            os.path.join(source, "math", "s_ldexpf.cpp"),
                            "-I", os.path.join(source, "include"),
                            "-I", os.path.join(source, "platform"),
                            "-I", generated, "-o", probe],
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    report.check(built.returncode == 0,
                 "the module's source compiles with that committer's line",
                 built.stdout.decode().strip())
    if built.returncode == 0:
        report.expect("the module's .ident section holds that line as it is",
                      [want], ident_section(probe))

    # The record script, run in the scratch repository as in this tree.
    script = os.path.join(repo.path, "scripts", "ident-record.sh")
    os.makedirs(os.path.dirname(script))
    os.makedirs(os.path.join(repo.path, "cmake"))
    shutil.copy(os.path.join(source, "scripts", "ident-record.sh"), script)
    env = dict(repo.env, PATH=os.path.dirname(git) + os.pathsep + os.environ["PATH"])
    subprocess.run(["bash", script], check=True, env=env, stdout=subprocess.PIPE)
    with open(os.path.join(repo.path, "cmake", "source-ident.txt")) as written:
        entries = [entry.rstrip("\n") for entry in written if not entry.startswith("#")]
    with open(os.path.join(repo.path, file), "rb") as module:
        digest = hashlib.sha256(module.read()).hexdigest()
    unix_time = int(datetime.datetime(2002, 2, 1, tzinfo=datetime.timezone.utc).timestamp())
    report.expect("scripts/ident-record.sh records the last commit that changed "
                  "the file, its sha256 and the archive's placeholder",
                  [f"module {side} {unix_time} {who}", f"module-sha256 {digest}",
                   "archive $Format:%h %ct %cn$"], entries)
    repo.commit("Rec Order", "2002-05-01T00:00:00+00:00", "record")
    repo.copy("HEAD", os.path.join(work, "copy-recorded"))
    line, how = identify(cmake, os.path.join(work, "copy-recorded"), file, out)
    report.check(line == want and how.startswith("source-ident.txt"),
                 "a plain copy of the commit that records it takes the line "
                 "from that record",
                 f"got {line!r} from {how!r}, want {want!r} from source-ident.txt")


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
    if len(argv) < 8:
        print(f"usage: {argv[0]} CMAKE GIT SOURCE FILE LINE WORK CXX...",
              file=sys.stderr)
        return 2
    cmake, git, source, file, configured, work = argv[1:7]
    compiler = argv[7:]
    report = Report()
    os.makedirs(work, exist_ok=True)
    check_scratch(cmake, git, work, report)
    check_history(cmake, git, source, file, compiler, work, report)
    check_build(cmake, git, source, file, configured, work, report)
    report.finish()
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except (OSError, Problem) as error:
        # A file that cannot be read, or is no ELF file: one line, not a
        # traceback.
        print(f"check_ident: {error}", file=sys.stderr)
        sys.exit(2)
