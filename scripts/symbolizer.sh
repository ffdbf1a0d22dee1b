# Sourced by scripts/test and scripts/fuzz: sanitizer reports name functions, files and lines only
# when the runtime finds a symbolizer, and it does not look for the versioned name Debian gives
# (llvm-symbolizer-16, from llvm-16 in scripts/packages.txt). A path already set is kept.
vx_symbolizer=$(command -v llvm-symbolizer-16 || command -v llvm-symbolizer || true)
if [ -n "$vx_symbolizer" ]; then
  for vx_sanitizer in ASAN UBSAN TSAN; do
    vx_variable=${vx_sanitizer}_SYMBOLIZER_PATH
    [ -n "${!vx_variable:-}" ] || export "$vx_variable=$vx_symbolizer"
  done
fi
unset vx_symbolizer vx_sanitizer vx_variable
