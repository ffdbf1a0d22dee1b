# Sourced by scripts/test and scripts/fuzz: sanitizer reports name functions, files and lines only
# when the runtime finds a symbolizer, and it does not look for the versioned name Debian gives
# (llvm-symbolizer-16, from llvm-16 in scripts/packages.txt). A path already set is kept.
vx_symbolizer=$(command -v llvm-symbolizer-16 || command -v llvm-symbolizer || true)
if [ -n "$vx_symbolizer" ]; then
  export ASAN_SYMBOLIZER_PATH=${ASAN_SYMBOLIZER_PATH:-$vx_symbolizer}
  export UBSAN_SYMBOLIZER_PATH=${UBSAN_SYMBOLIZER_PATH:-$vx_symbolizer}
  export TSAN_SYMBOLIZER_PATH=${TSAN_SYMBOLIZER_PATH:-$vx_symbolizer}
fi
unset vx_symbolizer
