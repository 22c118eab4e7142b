# The environment every Wine run here gets; sourced by scripts/test-windows and
# scripts/wine-run once WINEPREFIX is set.
export WINEDEBUG=-all
# No Mono or Gecko installer prompts; no window system.
export WINEDLLOVERRIDES="mscoree,mshtml="
export DISPLAY=
# Unix file names and the environment reach the program as UTF-8.
case "${LC_ALL:-${LC_CTYPE:-${LANG:-}}}" in
  *UTF-8*|*utf8*) ;;
  *) export LC_ALL=C.UTF-8 ;;
esac
