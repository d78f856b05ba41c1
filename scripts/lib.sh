# Shared set-up for scripts/run and scripts/test: packages, configure, build.
# shellcheck shell=bash

PLUMBROOK_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

PLUMBROOK_PACKAGES=(
    # toolchain
    build-essential cmake ninja-build ccache pkg-config clang libclang-rt-14-dev lld
    # Qt 6
    qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools qt6-l10n-tools
    qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts qml6-module-qtquick-window
    qml6-module-qtquick-templates qml6-module-qtquick-dialogs qml6-module-qtqml-workerscript
    qml6-module-qtquick-shapes qml6-module-qt-labs-platform qml6-module-qt-labs-folderlistmodel qml6-module-qttest
    # the GTK file dialog for the photo library on GNOME desktops
    qt6-gtk-platformtheme
    qml6-module-qtqml qml6-module-qtqml-models
    qt6-webengine-dev qml6-module-qtwebengine qt6-pdf-dev qml6-module-qtquick-pdf
    qt6-multimedia-dev qml6-module-qtmultimedia qt6-image-formats-plugins libqt6svg6
    # libraries
    libsqlite3-dev nlohmann-json3-dev libzip-dev zlib1g-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    libpocketsphinx-dev libsphinxbase-dev pocketsphinx-en-us
    # fonts and icons
    fonts-dejavu-core fonts-material-design-icons-iconfont
    # headless runs, screenshots and test audio
    xvfb xauth xdotool imagemagick espeak-ng sox
    # the backup tests and benchmark check archives with unzip and compare with zip -r -6 and unzip;
    # the restore tests zip a backup again with Info-ZIP, 7-Zip and Python's zipfile
    zip unzip p7zip-full python3
    # the report's page footers are stamped onto the printed PDF
    libqpdf-dev
    # the report tests read the PDFs back (pdftotext, pdfinfo, pdfimages, pdftoppm)
    poppler-utils
    # the annotated thumbnail benchmark's anchor (vipsthumbnail)
    libvips-tools
    # an installed font family for the tests of text in a named font
    fonts-dancingscript
    # desktop-file-validate: the install test checks the installed desktop entry
    desktop-file-utils
)

plumbrook_install_packages() {
    local missing=()
    local pkg
    for pkg in "${PLUMBROOK_PACKAGES[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done
    if [ ${#missing[@]} -eq 0 ]; then
        return 0
    fi
    echo "Installing missing packages: ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo=(sudo)
    fi
    "${sudo[@]}" apt-get update
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
}

# Chromium refuses to run as root with its sandbox on.
plumbrook_webengine_env() {
    if [ "$(id -u)" -eq 0 ]; then
        export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:---no-sandbox}"
    fi
}

# Compiler-cache keys relative to the checkout, so a fresh clone elsewhere reuses the cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PLUMBROOK_ROOT}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
# On a miss, the cache keys on the dependency list the compiler writes anyway (-MD) instead of
# running the preprocessor first: an empty cache costs no more than no cache.
if [ -z "${CCACHE_DEPEND:-}${CCACHE_NODEPEND:-}" ]; then
    export CCACHE_DEPEND=1
fi

plumbrook_build() {
    local preset="$1"
    shift
    cmake --preset "$preset" -S "$PLUMBROOK_ROOT" >/dev/null
    cmake --build --preset "$preset" "$@"
}
