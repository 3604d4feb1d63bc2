#!/bin/sh
# Generates the reference of the OCaml standard library (and of the str and
# unix libraries that come with the compiler) from the installed compiler's
# own interface files, so that the reference always matches the toplevel
# the editor runs.
#   make-ocaml-reference.sh OUTPUT-FOLDER WORK-FOLDER
set -eu
out=$1
work=$2
stdlib=$(ocamlc -where)
version=$(ocamlc -version)

rm -rf "$work" "$out.new"
mkdir -p "$work/src" "$out.new"
for f in "$stdlib"/*.mli; do
  case "$(basename "$f")" in
    # The toplevel's and the dynamic loader's own interfaces are no library
    # a user calls.
    topdirs.mli|dynlink.mli) continue ;;
  esac
  cp "$f" "$work/src/"
done
# The installed stdlib.mli names each module by its short name, as the
# compiler's build expands it; the compiled interfaces beside it are
# Stdlib__Name.
sed -E -e 's/^module ([A-Za-z0-9_]+)( *)= *([A-Z][A-Za-z0-9_]*)$/module \1\2= Stdlib__\3/' \
       -e 's/Stdlib__Stdlib__/Stdlib__/' \
       "$stdlib/stdlib.mli" > "$work/src/stdlib.mli"

if ! ocamldoc -html -charset utf-8 -nostdlib -I "$stdlib" -d "$out.new" \
       -t "OCaml $version library reference" "$work"/src/*.mli > "$work/ocamldoc.log" 2>&1; then
  cat "$work/ocamldoc.log" >&2
  exit 1
fi
rm -rf "$out"
mv "$out.new" "$out"
