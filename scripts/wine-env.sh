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
# Now and then Wine cannot start a program when the kernel randomises the address space:
# "failed to map the shared user data" (an address it needs is taken), and wine exits 1
# without a word under WINEDEBUG=-all (about one start in 3,000 here, more often on a busy
# machine). Without the randomisation every start gets the same layout, one Wine can use.
# Programs started with $wine_launch run so; where setarch may not, as they are.
wine_launch=
if setarch -R true 2>/dev/null; then
  wine_launch="setarch -R"
fi
