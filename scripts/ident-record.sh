#!/usr/bin/env bash
# ident-record.sh: writes cmake/source-ident.txt, the record from which a
# tree that git cannot read (a source export, a checkout owned by another
# user) takes the identification line of math/s_ldexpf.cpp.  Run it and
# commit the result in the commit after each one that changes the file
# (a commit cannot name itself); ident_test fails once a later commit
# leaves the record out of date.
set -euo pipefail
cd "$(dirname "$0")/.."
file=math/s_ldexpf.cpp
fields=$(git log -1 --format='%h %ct %cn' -- "$file")
[[ -n $fields ]] || { echo "ident-record: no commit has changed $file" >&2; exit 1; }
placeholder='$Format:%h %ct %cn$'
cat >cmake/source-ident.txt <<RECORD
# Identification of $file for trees that git cannot read; written by
# scripts/ident-record.sh, read by cmake/SourceIdent.cmake, checked by
# ident_test.  module: the last commit that changed the file (short hash,
# Unix time, committer), for the file with this sha256.  archive: filled in
# by git archive with the archived commit (export-subst).
module $fields
module-sha256 $(sha256sum "$file" | cut -d' ' -f1)
archive $placeholder
RECORD
echo "ident-record: cmake/source-ident.txt names $fields"
