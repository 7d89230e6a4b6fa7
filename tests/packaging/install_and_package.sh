#!/usr/bin/env bash
# Installs the client into a temporary prefix and checks that it holds exactly
# the expected files and that the launcher entry and the AppStream data
# validate; then builds the Debian package into PACKAGE_DIR (for the start
# test) and checks its contents and its computed dependencies.
#
#   install_and_package.sh BUILD_DIR PACKAGE_DIR VERSION GAMES_DIR
set -euo pipefail
build=$1 package_dir=$2 version=$3 games_dir=$4

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

expected=(
  "$games_dir/varnholm"
  share/man/man6/varnholm.6.gz
  share/applications/varnholm.desktop
  share/metainfo/net.varnholm.client.metainfo.xml
  share/doc/varnholm/README.md
  share/doc/varnholm/copyright
  share/doc/varnholm/changelog.gz
)
sizes=(16 32 48 64 128 256)
for s in "${sizes[@]}"; do expected+=("share/icons/hicolor/${s}x${s}/apps/varnholm.png"); done
expected_list() { printf '%s\n' "${expected[@]}" | sort; }

# Any prefix works: the install holds every file and nothing else (no demo
# server, no test programs).
prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
diff -u <(expected_list) <(cd "$prefix" && find . -type f -printf '%P\n' | sort) \
  || fail "the install into $prefix does not hold exactly the expected files"
for s in "${sizes[@]}"; do
  got=$(identify -format '%wx%h' "$prefix/share/icons/hicolor/${s}x${s}/apps/varnholm.png")
  [ "$got" = "${s}x${s}" ] || fail "the ${s}x${s} icon is $got"
done

entry=$prefix/share/applications/varnholm.desktop
metainfo=$prefix/share/metainfo/net.varnholm.client.metainfo.xml
desktop-file-validate "$entry" || fail "desktop-file-validate"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
# The entry starts what was installed and shows the installed icon.
grep -qx 'Exec=varnholm %u' "$entry" || fail "Exec does not start the installed program with the link it opens"
# Telnet links (telnet://host:port) open in the client.
grep -qx 'MimeType=x-scheme-handler/telnet;' "$entry" || fail "the entry does not take telnet links"
grep -qx 'Icon=varnholm' "$entry" || fail "Icon does not name the installed icon"
# The metainfo and the entry together: its launchable is the installed entry.
appstreamcli validate-tree --no-net "$prefix" || fail "appstreamcli validate-tree"
newest=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$metainfo" | head -1)
[ "$newest" = "$version" ] || fail "newest release in the metainfo is '$newest', the package is $version"

rm -rf "$package_dir"
mkdir -p "$package_dir"
cpack --config "$build/CPackConfig.cmake" -B "$package_dir" >"$package_dir/cpack.log" 2>&1 \
  || { cat "$package_dir/cpack.log"; fail "cpack"; }
deb=$package_dir/varnholm_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "cpack made no $deb"
diff -u <(expected_list) <(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./usr/||' | sort) \
  || fail "the package does not hold exactly the expected files under /usr"
# The dependencies are computed from the libraries the program links.
depends=$(dpkg-deb -f "$deb" Depends)
# libcurl4 is loaded at run time, not linked: named in the package by hand.
for lib in libc6 libstdc++6 libwxbase3.2 libwxgtk3.2 libcurl4; do
  grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
# Debian's own checks: warnings are shown, errors fail.
lintian_rc=0
lintian_out=$(lintian --fail-on error "$deb" 2>&1) || lintian_rc=$?
grep -v '^running with root privileges' <<<"$lintian_out" || true
[ $lintian_rc = 0 ] || fail "lintian finds errors in the package"
echo "package: $deb"
echo "Depends: $depends"
