#!/usr/bin/env bash
# script/setup's sets of packages. What script/run installs (the build and runtime sets) is part
# of every other script's set; the runtime set is what the Debian package declares; no package
# that script/run installs brings a tool the tests need, unless the editor's own dependencies
# bring it; and Debian knows every name.
#   setup.sh SOURCE BUILD
set -euo pipefail
source="$1"
build="$2"
. "$source/tests/lib.sh"
need_tools setup apt-cache dpkg-query
setup="$source/script/setup"
failed=0
fail() {
    echo "setup: $*"
    failed=1
}
# packages [SET...]: the packages script/setup installs for the sets, one a line.
packages() { "$setup" --list "$@" | awk '{print $2}' | sort -u; }
# closure PACKAGE...: the packages, with everything they depend on.
closure() {
    apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks \
        --no-replaces --no-enhances "$@" | grep -v -e '^ ' -e '^<' | sort -u
}

run="$(packages)"
echo "setup: the run set is $(tr '\n' ' ' <<<"$run")"
for task in test bench fuzz package; do
    lacking="$(comm -23 <(echo "$run") <(packages "$task"))"
    [ -z "$lacking" ] || fail "script/$task's set lacks $(tr '\n' ' ' <<<"$lacking")"
done

every="$(packages test bench fuzz package)"
known="$(apt-cache show --no-all-versions $every 2>/dev/null | sed -n 's/^Package: //p' | sort -u)"
unknown="$(comm -23 <(echo "$every") <(echo "$known"))"
[ -z "$unknown" ] || fail "Debian has no package $(tr '\n' ' ' <<<"$unknown")"

# The package's Depends and Recommends, as CPack writes them: names without versions.
declared="$(sed -n 's/^set(CPACK_DEBIAN_PACKAGE_\(DEPENDS\|RECOMMENDS\) "\(.*\)")$/\2/p' \
    "$build/CPackConfig.cmake" | tr ',|' '\n\n' | sed 's/^ *//; s/ .*//' | grep . | sort -u)"
[ -n "$declared" ] || fail "no Depends in $build/CPackConfig.cmake"
runtime="$("$setup" --list | awk '$1 == "runtime" {print $2}' | sort -u)"
extra="$(comm -23 <(echo "$runtime") <(echo "$declared"))"
[ -z "$extra" ] || fail "the runtime set has what the package does not declare: $extra"
# Shared libraries come with the build set's -dev packages.
buildSet="$("$setup" --list | awk '$1 == "build" {print $2}')"
undeclared="$(comm -13 <(echo "$runtime") <(echo "$declared") | comm -23 - <(closure $buildSet))"
[ -z "$undeclared" ] || fail "the package declares what the run set does not install: $undeclared"

# The tools the tests check for, and the packages they come from on this machine.
tools="$(cat "$source"/tests/*.sh | sed -e ':a' -e '/\\$/{N; s/\\\n//; ba}' |
    sed -n 's/^ *need_tools [a-z]* \(.*\)$/\1/p'
    find "$source/tests" -maxdepth 1 \( -name CMakeLists.txt -o -name '*.cmake' \) \
        -exec sed -n 's/^find_program(KVQ_[A-Z_]* \([^ )]*\))$/\1/p' {} +)"
tools="$(tr ' ' '\n' <<<"$tools" | grep -v -e '^$' -e '^["$]' | sort -u)"
installed="$(closure $run)"
allowed="$(closure $declared)"
echo "setup: the tools the tests check for: $(tr "\n" " " <<<"$tools")"
for tool in $tools; do
    path="$(command -v "$tool" || true)"
    if [ -z "$path" ]; then
        echo "setup: $tool is not installed; its package is not checked"
        continue
    fi
    owner="$(dpkg-query -S "$(readlink -f "$path")" 2>/dev/null | head -1 | cut -d: -f1 || true)"
    [ -n "$owner" ] || owner="$(dpkg-query -S "$path" 2>/dev/null | head -1 | cut -d: -f1 || true)"
    [ -n "$owner" ] || { echo "setup: no package owns $path; not checked"; continue; }
    [ "$(dpkg-query -W -f='${Essential}' "$owner")" = yes ] && continue
    if grep -qxF "$owner" <<<"$installed" && ! grep -qxF "$owner" <<<"$allowed"; then
        fail "script/run installs $owner, which only tests need (for $tool)"
    fi
done
((failed)) || echo "setup: the run set is in every set, is what the package declares, and brings no test tool"
exit "$failed"
