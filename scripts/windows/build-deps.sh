#!/usr/bin/env bash
# Builds the static Windows x64 libraries the project links into a prefix outside the checkout, from
# Debian's source packages, with Debian's mingw-w64 (posix threads) and cmake/mingw-w64-x86_64.cmake.
#
#   scripts/windows/build-deps.sh [--refresh]
#
#   KODRUNX_WINDOWS_DEPS  the prefix (default ${XDG_CACHE_HOME:-$HOME/.cache}/kodrunx/windows-deps)
#   KODRUNX_JOBS          parallel compile jobs (default: nproc)
#   --refresh             fetch the source package index now, not only when a week old
#
# Each library is built once: .stamps/<name> in the prefix holds its Debian version and a hash of its
# recipe, and a library whose stamp matches is skipped. Build output goes to .logs/<name>.log.
# The source packages come through apt with a sources list and state of our own, made from the
# system's apt sources at run time; the system's apt set-up is only read. No root needed.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
toolchain=$root/cmake/mingw-w64-x86_64.cmake
configs=$root/cmake/windows

prefix=${KODRUNX_WINDOWS_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/kodrunx/windows-deps}
jobs=${KODRUNX_JOBS:-$(nproc)}
refresh=0
for arg in "$@"; do
  case $arg in
    --refresh) refresh=1 ;;
    -h | --help) sed -n '2,14p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "build-deps: unknown argument: $arg" >&2; exit 2 ;;
  esac
done

triplet=x86_64-w64-mingw32
cc=$triplet-gcc-posix
ar=$triplet-ar
for tool in "$cc" "$triplet-g++-posix" "$ar" cmake dpkg-source apt-get python3 perl; do
  command -v "$tool" >/dev/null || { echo "build-deps: $tool not found (scripts/install-deps.sh)" >&2; exit 1; }
done

mkdir -p "$prefix"
prefix=$(cd "$prefix" && pwd)
work=$prefix/.work
stamps=$prefix/.stamps
logs=$prefix/.logs
mkdir -p "$work" "$stamps" "$logs"

# One run at a time per prefix.
if command -v flock >/dev/null; then
  exec 9>"$prefix/.lock"
  flock 9
fi

generator="Unix Makefiles"
command -v ninja >/dev/null && generator=Ninja
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

# --- Source packages through a private apt set-up -------------------------------------------------

apt_dir=$work/apt
apt_opts=(
  -o Dir::Etc::SourceList=/dev/null
  -o Dir::Etc::SourceParts="$apt_dir/sources.list.d"
  -o Dir::State="$apt_dir/state"
  -o Dir::State::Lists="$apt_dir/state/lists"
  -o Dir::Cache="$apt_dir/cache"
)
# As root apt hands downloads to its sandbox user, who cannot enter a private folder under $HOME.
[ "$(id -u)" -eq 0 ] && apt_opts+=(-o APT::Sandbox::User=root)

codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")

# deb-src stanzas for the system's Debian suites, from its deb822 .sources files.
deb_src_stanzas() {
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk -v codename="$codename" '
      BEGIN { RS = ""; ORS = "\n" }
      {
        n = split($0, lines, "\n"); types = 0; suite = 0; enabled = 1; out = ""
        for (i = 1; i <= n; i++) {
          line = lines[i]
          if (line ~ /^Types:/) {
            if (line ~ /[: \t]deb([ \t]|$)/) types = 1
            line = "Types: deb-src"
          } else if (line ~ /^Suites:/) {
            m = split(line, s, /[ \t]+/)
            for (j = 2; j <= m; j++) if (s[j] == codename || index(s[j], codename "-") == 1) suite = 1
          } else if (line ~ /^Enabled:[ \t]*[Nn][Oo]/) {
            enabled = 0
          }
          out = out line "\n"
        }
        if (types && suite && enabled) print out
      }' "$f"
  done
}

# deb-src lines for the system's Debian suites, from its one-line .list files.
deb_src_lines() {
  local lists=() f
  [ -f /etc/apt/sources.list ] && lists+=(/etc/apt/sources.list)
  for f in /etc/apt/sources.list.d/*.list; do [ -f "$f" ] && lists+=("$f"); done
  [ ${#lists[@]} -gt 0 ] || return 0
  awk -v codename="$codename" '
    $1 == "deb" {
      i = 2
      if ($2 ~ /^\[/) { while (i <= NF && $i !~ /\]$/) i++; i++ }
      suite = $(i + 1)
      if (suite == codename || index(suite, codename "-") == 1) { sub(/^[ \t]*deb/, "deb-src"); print }
    }' "${lists[@]}"
}

# Writes $2 to file $1 (removes it when empty); returns 0 when that changed the file.
update_file() {
  [ "$2" == "$(cat "$1" 2>/dev/null)" ] && return 1
  if [ -n "$2" ]; then printf '%s\n' "$2" >"$1"; else rm -f "$1"; fi
}

refresh_index() {
  [ -n "$codename" ] || { echo "build-deps: no VERSION_CODENAME in /etc/os-release" >&2; return 1; }
  mkdir -p "$apt_dir/sources.list.d" "$apt_dir/state/lists/partial" "$apt_dir/cache/archives/partial"
  local stanzas lines changed=0
  stanzas=$(deb_src_stanzas)
  lines=$(deb_src_lines)
  if [ -z "$stanzas$lines" ]; then
    echo "build-deps: no $codename entry in the system's apt sources" >&2
    return 1
  fi
  update_file "$apt_dir/sources.list.d/debian-src.sources" "$stanzas" && changed=1
  update_file "$apt_dir/sources.list.d/debian-src.list" "$lines" && changed=1
  local marker=$apt_dir/state/updated
  if [ "$refresh" -eq 0 ] && [ "$changed" -eq 0 ] && [ -f "$marker" ] &&
    [ -z "$(find "$marker" -mtime +6)" ]; then
    return 0
  fi
  if apt-get "${apt_opts[@]}" -q --error-on=any update >"$logs/apt-update.log" 2>&1; then
    touch "$marker"
  elif [ -f "$marker" ] && [ "$changed" -eq 0 ]; then
    echo "build-deps: could not refresh the source index (see $logs/apt-update.log); using the last one" >&2
  else
    cat "$logs/apt-update.log" >&2
    echo "build-deps: could not fetch the source package index" >&2
    return 1
  fi
}

declare -A src_versions=()

# Every version of each source package in the private index.
resolve_versions() {
  local pkg ver
  while read -r pkg ver; do
    src_versions[$pkg]+="$ver "
  done < <(apt-cache "${apt_opts[@]}" showsrc --only-source "$@" 2>/dev/null |
    awk '/^Package: /{p=$2} /^Version: /{print p, $2}')
}

# Upstream part of a Debian version: no epoch, revision or repack suffix (1:1.10.0+ds-0.4 -> 1.10.0).
upstream_of() {
  local v=${1#*:}
  v=${v%-*}
  v=${v%%+*}
  echo "${v%%~*}"
}

# Newest Debian version of source package $1 that packs upstream version $2.
pick_version() {
  local best="" v
  for v in ${src_versions[$1]:-}; do
    [ "$(upstream_of "$v")" == "$2" ] || continue
    if [ -z "$best" ] || dpkg --compare-versions "$v" gt "$best"; then best=$v; fi
  done
  if [ -z "$best" ]; then
    echo "build-deps: no $1 $2 in the source index (it has: ${src_versions[$1]:-nothing})" >&2
    return 1
  fi
  echo "$best"
}

# Unpacks source package $1 at version $2 into $3, downloading it once.
fetch_source() {
  local pkg=$1 ver=$2 dest=$3
  local dir=$work/sources/$pkg
  local dsc=$dir/${pkg}_${ver#*:}.dsc
  if [ ! -f "$dsc" ]; then
    # Into a fresh folder first: an interrupted download leaves nothing that looks complete.
    rm -rf "$dir.part" && mkdir -p "$dir.part"
    (cd "$dir.part" && apt-get "${apt_opts[@]}" -q source --download-only -o APT::Get::Only-Source=true \
      "$pkg=$ver")
    rm -rf "$dir" && mv "$dir.part" "$dir"
  fi
  rm -rf "$dest"
  dpkg-source -x "$dsc" "$dest"
}

# --- Build helpers ----------------------------------------------------------------------------------

# Configures, builds and installs the CMake project in $1 with options $2...; the files go to $manifest.
cmake_lib() {
  local srcdir=$1
  shift
  cmake -S "$srcdir" -B build -G "$generator" "${launcher[@]}" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DKODRUNX_WINDOWS_PREFIX="$prefix" \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF -DCMAKE_POLICY_DEFAULT_CMP0069=NEW \
    -Wno-dev --no-warn-unused-cli "$@"
  cmake --build build -j "$jobs"
  cmake --install build
  cat build/install_manifest.txt >>"$manifest"
  echo >>"$manifest"
}

# Copies $1 (file or folder) to $prefix/$2/ and records what it copied.
install_copy() {
  local from=$1 to=$prefix/$2
  mkdir -p "$to"
  cp -a "$from" "$to/"
  find "$to/$(basename "$from")" \( -type f -o -type l \) >>"$manifest"
}

# Installed .pc files name the prefix through their own location, so the prefix can move.
relocate_pc_files() {
  local pc
  for pc in "$prefix"/lib/pkgconfig/*.pc; do
    [ -f "$pc" ] || continue
    grep -q "^prefix=$prefix\$" "$pc" || continue
    sed -i -e "s|^prefix=$prefix\$|prefix=\${pcfiledir}/../..|" -e "/^prefix=/!s|$prefix|\${prefix}|g" "$pc"
  done
}

# The header-only libraries are the installed Debian packages as they are.
deb_installed_version() {
  dpkg-query -W -f='${Version}' "$1" 2>/dev/null ||
    { echo "build-deps: Debian package $1 is not installed (scripts/install-deps.sh)" >&2; return 1; }
}

# --- Recipes: build_<name> runs in an empty build folder with $src unpacked (for source packages) -----

build_fmt() {
  cmake_lib "$src" -DFMT_DOC=OFF -DFMT_TEST=OFF -DFMT_FUZZ=OFF -DFMT_INSTALL=ON
}

build_http_parser() {
  "$cc" -O2 -DNDEBUG -DHTTP_PARSER_STRICT=0 -Wall -Wextra -c "$src/http_parser.c" -o http_parser.o
  "$ar" rcs libhttp_parser.a http_parser.o
  install_copy libhttp_parser.a lib
  install_copy "$src/http_parser.h" include
  install_copy "$configs/http_parser-config.cmake" lib/cmake/http_parser
}

build_spdlog() {
  cmake_lib "$src" -DSPDLOG_FMT_EXTERNAL=ON -DSPDLOG_BUILD_SHARED=OFF -DSPDLOG_INSTALL=ON \
    -DSPDLOG_BUILD_EXAMPLE=OFF -DSPDLOG_BUILD_TESTS=OFF -DSPDLOG_BUILD_BENCH=OFF
}

build_yaml_cpp() {
  cmake_lib "$src" -DYAML_BUILD_SHARED_LIBS=OFF -DYAML_CPP_BUILD_TESTS=OFF -DYAML_CPP_BUILD_TOOLS=OFF \
    -DYAML_CPP_BUILD_CONTRIB=OFF -DYAML_CPP_INSTALL=ON
}

build_pugixml() {
  cmake_lib "$src" -DPUGIXML_BUILD_TESTS=OFF
}

build_re2() {
  # Debian's repacked source leaves out the generated Unicode tables; make them as Debian's build does,
  # from the Unicode data this re2 release was made for (its unicode.py names 14.0.0).
  local ucd=$PWD/ucd
  python3 -c 'import sys, zipfile
zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2], ["UnicodeData.txt", "CaseFolding.txt", "Scripts.txt"])' \
    "$PWD/unicode-data/UCD.zip" "$ucd"
  sed -i -e "s|^_UNICODE_DIR = .*|_UNICODE_DIR = \"$ucd\"|" -e 's|^from six.moves import urllib$|import urllib.request|' \
    "$src/re2/unicode.py"
  (cd "$src/re2" && perl make_perl_groups.pl >perl_groups.cc && python3 make_unicode_casefold.py >unicode_casefold.cc &&
    python3 make_unicode_groups.py >unicode_groups.cc)
  cmake_lib "$src" -DRE2_BUILD_TESTING=OFF
  # re2's CMake build installs no pkg-config file; the project finds RE2 through one.
  mkdir -p "$prefix/lib/pkgconfig"
  cat >"$prefix/lib/pkgconfig/re2.pc" <<EOF
prefix=\${pcfiledir}/../..
includedir=\${prefix}/include
libdir=\${prefix}/lib

Name: re2
Description: RE2 is a fast, safe, thread-friendly regular expression engine.
Version: $(upstream_of "$version")
Cflags: -I\${includedir}
Libs: -L\${libdir} -lre2
EOF
  echo "$prefix/lib/pkgconfig/re2.pc" >>"$manifest"
}

build_curl() {
  # libcurl alone, HTTP(S) over Schannel; nothing that would need another library.
  cmake_lib "$src" -DBUILD_CURL_EXE=OFF -DENABLE_MANUAL=OFF -DPICKY_COMPILER=OFF -DHTTP_ONLY=ON \
    -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBSSH=OFF \
    -DCURL_USE_GSSAPI=OFF -DCURL_ZLIB=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DUSE_LIBIDN2=OFF \
    -DUSE_WIN32_IDN=OFF -DCURL_USE_LIBPSL=OFF -DUSE_NGHTTP2=OFF -DENABLE_ARES=OFF \
    -DCURL_DISABLE_LDAP=ON -DCURL_DISABLE_LDAPS=ON -DENABLE_UNIX_SOCKETS=OFF
}

build_googletest() {
  cmake_lib "$src" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON -Dgtest_build_tests=OFF -Dgtest_build_samples=OFF \
    -Dgmock_build_tests=OFF
}

build_nlohmann_json() {
  install_copy /usr/include/nlohmann include
  install_copy /usr/share/cmake/nlohmann_json share/cmake
}

build_tl_expected() {
  install_copy /usr/include/tl/expected.hpp include/tl
  install_copy /usr/share/cmake/tl-expected share/cmake
}

build_asio() {
  install_copy /usr/include/asio include
  install_copy /usr/include/asio.hpp include
}

build_restinio() {
  install_copy /usr/include/restinio include
  install_copy "$configs/restinio-config.cmake" lib/cmake/restinio
  install_copy "$(dpkg -L librestinio-dev | grep '/restinio-config-version\.cmake$')" lib/cmake/restinio
}

# A ready wine prefix for the test programs, so that the first test does not pay its set-up.
build_wineprefix() {
  local wine=/usr/lib/wine/wine64
  # Without Mono and Gecko: nothing here needs them, and their set-up would ask for a download.
  WINEPREFIX=$prefix/.wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" "$wine" wineboot --init
  WINEPREFIX=$prefix/.wine "${wine%/*}/wineserver" -w
}

# --- Driver -------------------------------------------------------------------------------------------

# name | origin (src:<source package>:<upstream version> or deb:<package>) | depends on
libraries=(
  "fmt src:fmtlib:9.1.0"
  "http_parser src:http-parser:2.9.4"
  "spdlog src:spdlog:1.10.0 fmt"
  "yaml_cpp src:yaml-cpp:0.7.0"
  "pugixml src:pugixml:1.13"
  "re2 src:re2:20220601"
  "curl src:curl:7.88.1"
  "googletest src:googletest:1.12.1"
  "nlohmann_json deb:nlohmann-json3-dev"
  "tl_expected deb:libexpected-dev"
  "asio deb:libasio-dev"
  "restinio deb:librestinio-dev fmt http_parser"
)
[ -x /usr/lib/wine/wine64 ] && libraries+=("wineprefix deb:wine64")
# Further source packages a recipe reads, unpacked beside $src under the package's name.
declare -A extra_sources=([re2]="unicode-data:14.0.0")

# What every recipe depends on: the helpers, the toolchain file and the compiler.
common_hash=$(
  {
    declare -f cmake_lib install_copy relocate_pc_files
    cat "$toolchain"
    dpkg-query -W -f='${Package} ${Version}\n' g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev 2>/dev/null ||
      "$triplet-g++-posix" --version
  } | sha256sum | cut -d' ' -f1
)

source_pkgs=()
for entry in "${libraries[@]}"; do
  read -r _ origin _ <<<"$entry"
  [[ $origin == src:* ]] && { origin=${origin#src:}; source_pkgs+=("${origin%%:*}"); }
done
for extra in "${extra_sources[@]}"; do source_pkgs+=("${extra%%:*}"); done

index_ready=0
ensure_index() {
  [ "$index_ready" -eq 1 ] && return 0
  refresh_index
  resolve_versions "${source_pkgs[@]}"
  index_ready=1
}

# Removes what an earlier build of a library installed.
uninstall() {
  local list=$stamps/$1.files f
  [ -f "$list" ] || return 0
  while IFS= read -r f; do
    [ -n "$f" ] && [[ $f == "$prefix"/* ]] && rm -f "$f"
  done <"$list"
  rm -f "$list"
}

start_all=$SECONDS
for entry in "${libraries[@]}"; do
  read -r name origin deps <<<"$entry"
  label=${name//_/-}
  if [[ $origin == src:* ]]; then
    origin=${origin#src:}
    pkg=${origin%%:*}
    upstream=${origin#*:}
    ensure_index
    version=$(pick_version "$pkg" "$upstream")
  else
    pkg=${origin#deb:}
    version=$(deb_installed_version "$pkg")
  fi
  extras=()
  for extra in ${extra_sources[$name]:-}; do
    extras+=("${extra%%:*}=$(pick_version "${extra%%:*}" "${extra#*:}")")
  done
  inputs=""
  for dep in $deps; do inputs+=$(cat "$stamps/$dep")$'\n'; done
  # A recipe's text (without comments), the common part, its own package file and what it depends on.
  recipe=$(
    {
      declare -f "build_$name"
      echo "$common_hash"
      cat "$configs/$name-config.cmake" 2>/dev/null || true
      echo "$inputs"
    } | sha256sum | cut -d' ' -f1
  )
  stamp=$(
    printf 'version=%s\n' "$version"
    for extra in "${extras[@]}"; do printf 'uses=%s\n' "$extra"; done
    printf 'recipe=%s\n' "$recipe"
  )
  if [ "$(cat "$stamps/$name" 2>/dev/null)" == "$stamp" ]; then
    echo "$label up to date"
    continue
  fi

  printf 'building %s %s ...' "$label" "$version"
  start=$SECONDS
  log=$logs/$label.log
  rm -f "$stamps/$name"
  uninstall "$name"
  builddir=$work/build/$name
  rm -rf "$builddir" && mkdir -p "$builddir"
  manifest=$stamps/$name.files
  : >"$manifest"
  set +e
  (
    set -euo pipefail
    cd "$builddir"
    src=$builddir/src
    if [[ $origin != deb:* ]]; then fetch_source "$pkg" "$version" "$src"; fi
    for extra in "${extras[@]}"; do fetch_source "${extra%%=*}" "${extra#*=}" "${extra%%=*}"; done
    "build_$name"
    relocate_pc_files
  ) >"$log" 2>&1
  status=$?
  set -e
  if [ "$status" -ne 0 ]; then
    echo " failed"
    echo "---- last lines of $log" >&2
    tail -n 60 "$log" >&2
    exit 1
  fi
  rm -rf "$builddir"
  printf '%s\n' "$stamp" >"$stamps/$name"
  echo " $((SECONDS - start)) s"
done
rmdir "$work/build" 2>/dev/null || true
echo "windows deps ready in $prefix ($((SECONDS - start_all)) s)"
