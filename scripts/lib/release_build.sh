# Sourced by the scripts that build in build/ (tests, demo, package, golden refresh): one configuration
# for all of them, so that whichever runs second reuses what the first compiled.

release_cmake_args=(-DCMAKE_BUILD_TYPE=Release -DKODRUNX_WERROR=ON -DKODRUNX_STRICT_WARNINGS=ON)

# Configures build/ from the current folder (the clone's root).
configure_release_build() {
  # Lets ccache reuse objects between clones in different folders.
  export CCACHE_BASEDIR="$PWD"
  cmake -S . -B build "${release_cmake_args[@]}" >/dev/null
}
