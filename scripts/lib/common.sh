# Shared by scripts/run and scripts/test. Source it; do not run it.
set -euo pipefail

QUAVEL_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
QUAVEL_BUILD="${QUAVEL_BUILD:-$QUAVEL_ROOT/build}"

say() { printf '\033[1m[quavel]\033[0m %s\n' "$*" >&2; }
die() { printf '\033[1;31m[quavel] error:\033[0m %s\n' "$*" >&2; exit 1; }

# Debian packages the build, the program and the tests need.
QUAVEL_DEBIAN_PACKAGES=(
  cmake g++ ninja-build pkg-config git
  libsqlite3-dev libssl-dev nlohmann-json3-dev libbrotli-dev
  libsoup-3.0-dev libsecret-1-dev libsodium-dev libvips-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth webkit2gtk-driver dbus-x11 dbus gnome-keyring libsecret-tools
  fonts-inter fonts-sora fonts-noto-color-emoji sqlite3 brotli
  libtesseract-dev tesseract-ocr-eng libleptonica-dev libpoppler-cpp-dev
  libcairo2-dev libpango1.0-dev fonts-dejavu-core
  libcurl4-openssl-dev
)

install_debian_packages() {
  local missing=()
  for p in "${QUAVEL_DEBIAN_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  say "installing Debian packages: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || die "missing packages (${missing[*]}) and no root rights to install them"
    sudo="sudo"
  fi
  $sudo apt-get update -q || die "apt-get update failed"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}" \
    || die "could not install: ${missing[*]}"
}

check_node() {
  command -v node >/dev/null || die "Node.js 20 or newer is needed to build the page (node not found)"
  command -v npm >/dev/null || die "npm is needed to build the page (npm not found)"
  local major
  major="$(node -p 'process.versions.node.split(".")[0]')"
  [ "$major" -ge 20 ] || die "Node.js 20 or newer is needed to build the page (found $(node --version))"
}

# npm packages of the page and of the end-to-end tests, exactly as locked.
install_npm_packages() {
  check_node
  local dir
  for dir in "$QUAVEL_ROOT/ui" "$QUAVEL_ROOT/tests/e2e" "$QUAVEL_ROOT/tests/services"; do
    [ -f "$dir/package-lock.json" ] || continue
    if [ ! -f "$dir/node_modules/.package-lock.json" ] || [ "$dir/package-lock.json" -nt "$dir/node_modules/.package-lock.json" ]; then
      say "installing npm packages in ${dir#$QUAVEL_ROOT/}"
      (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error) || die "npm ci failed in $dir"
    fi
  done
}

configure_and_build() {
  local type="${1:-RelWithDebInfo}"
  say "configuring ($type) in ${QUAVEL_BUILD#$QUAVEL_ROOT/}"
  cmake -S "$QUAVEL_ROOT" -B "$QUAVEL_BUILD" -G Ninja -DCMAKE_BUILD_TYPE="$type" \
    -DQUAVEL_WARNINGS_AS_ERRORS=ON >/dev/null || die "cmake could not configure the project"
  say "building"
  cmake --build "$QUAVEL_BUILD" -j"$(nproc)" || die "the build failed"
}
