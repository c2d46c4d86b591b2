# The Debian packages the project needs, one list for each purpose. Sourced by ./run and ./test.

# Building the saver. The build reads the font with FreeType to make the glyph table the saver
# draws its text from, and ships the font's license; the saver itself needs neither at run time.
build_packages=(
  cmake g++ make pkg-config
  libx11-dev libxext-dev libxrandr-dev libxrender-dev libjpeg62-turbo-dev
  libfreetype-dev fonts-arphic-uming
  libwayland-dev wayland-protocols libwayland-bin libsystemd-dev
)
# ./run with no display: a private Xvfb, the pointer moved and pressed with xdotool, and the
# screenshot tool (XTest, libpng).
screenshot_packages=(xvfb xdotool libxtst-dev libpng-dev)
# The tests and benchmarks on Linux, the Debian package (dpkg-dev, file) and its checkers, and
# the desktop's idle launcher, screen-saver host and window manager the tests run the saver under,
# and the Wayland compositors (with their screenshot and idle tools) for the Wayland port.
test_packages=(
  libgtest-dev libbenchmark-dev clang libxss-dev libxfixes-dev
  x11-xserver-utils x11-utils strace
  dpkg-dev file desktop-file-utils appstream groff-base libxml2-utils
  xautolock xscreensaver openbox
  sway grim weston swayidle xwayland
  mutter dbus-daemon cage kwin-wayland
)
# The window managers of the desktops users run, with their panels, an always-on-top window
# (xterm, set above with wmctrl) and the session bus they start on, for the tests under each.
test_packages+=(
  xfwm4 xfce4-panel marco mate-panel mate-settings-daemon-common metacity gnome-panel mutter
  kwin-x11 awesome fvwm fluxbox icewm i3 tint2 xterm wmctrl dbus-daemon
)
# kwin's fake-input protocol, which the tests' pointer on KDE Plasma speaks.
test_packages+=(plasma-wayland-protocols)
# The Windows .scr: the cross compiler, nasm for libjpeg-turbo, and what the Windows leg of
# ./test reads the .scr and its ZIP with (icoutils, unzip) and runs it under (Wine).
windows_packages=(
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 nasm icoutils unzip wine wine64
  xauth  # xvfb-run, which gives the Win32 port's conformance suite its X server
)

# install_missing_packages LIST...: installs whatever the named lists (build, screenshot, test,
# windows) hold that is not installed yet, as root or through sudo.
install_missing_packages() {
  local list wanted=() missing=() package
  for list in "$@"; do
    if ! declare -p "${list}_packages" >/dev/null 2>&1; then
      echo "No package list '$list'" >&2
      return 1
    fi
    local names="${list}_packages[@]"
    wanted+=("${!names}")
  done
  for package in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed' || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
}
