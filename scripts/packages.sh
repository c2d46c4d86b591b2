# The Debian packages the project needs to build, test and run. Sourced by ./run and ./test.
SAVER_PACKAGES=(
  cmake g++ make pkg-config
  libfreetype-dev libfontconfig-dev libjpeg62-turbo-dev libpng-dev
  libx11-dev libxext-dev libxrandr-dev libxrender-dev libxtst-dev libxfixes-dev x11-xserver-utils fonts-arphic-uming xvfb xdotool x11-utils strace
  libgtest-dev libbenchmark-dev clang
  libxss-dev desktop-file-utils appstream groff-base dpkg-dev xautolock openbox
  xscreensaver libxml2-utils
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 nasm wine wine64 icoutils unzip
)

# Installs whatever of them is missing (as root, or through sudo).
install_missing_packages() {
  local missing=()
  for package in "${SAVER_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed' || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
}
