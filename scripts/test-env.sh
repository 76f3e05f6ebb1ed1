# Sourced by scripts/test (and by hand: `source scripts/test-env.sh` in a shell at the top of the
# tree, then ctest): the environment every test runs in, and one virtual X server for the whole run
# that stops, with the run's temporary folder, when the sourcing shell exits (an EXIT trap).
export LIBGL_ALWAYS_SOFTWARE=1
export SDL_AUDIODRIVER=dummy
# X11 only: when SDL cannot open the display it otherwise goes on to other video drivers and ends with
# an off-screen one whose GL context has no GLX display, and the failure shows up later, far from its
# cause, as the engine's GL set-up failing. With this, SDL's own error names the display fault.
export SDL_VIDEODRIVER=x11
# Mesa's software renderer draws on the calling thread: with its worker threads, many GL tests at once
# oversubscribe the cores.
export LP_NUM_THREADS=0
# The run's folder, and every test's temporary files within it, live in memory where the machine has
# room for them: the save code syncs each file it writes to the disk, a few milliseconds each on a disk
# and nothing in memory, and the suite writes thousands of them while a core waits.
run_base=${TMPDIR:-/tmp}
if [ -d /dev/shm ] && [ -w /dev/shm ] &&
  [ "$(df -Pk /dev/shm 2>/dev/null | awk 'NR == 2 { print $4 }')" -gt $((1024 * 1024)) ] 2>/dev/null; then
  run_base=/dev/shm
fi
run_dir=$(mktemp -d "$run_base/quillow-test.XXXXXX")
mkdir "$run_dir/tmp"
export TMPDIR="$run_dir/tmp"
# The tests start Python often (the local level service, above all): where a version manager's shim
# stands in front of the interpreter (pyenv's), each start costs about a second more. The tests run the
# interpreter that the shim stands for, through a folder of the run's own that is first in the path.
real_python=$(python3 -c 'import sys; print(sys.executable)' 2>/dev/null || true)
if [ -n "$real_python" ] && [ -x "$real_python" ] && [ "$(command -v python3)" != "$real_python" ]; then
  mkdir "$run_dir/bin"
  ln -s "$real_python" "$run_dir/bin/python3"
  export PATH="$run_dir/bin:$PATH"
fi
unset real_python
# Mesa's shader cache on disk, one for the run (not the home folder's, which every GL program on the
# machine shares): the software renderer compiles each shader to machine code with LLVM, in every
# program and for every GL context, and that was about a quarter of the GL tests' time. With the cache
# each shader is compiled once for the whole run, both passes included. Its writer thread was once
# seen to make LeakSanitizer's exit-time scan fault, together with the stale TLS ranges switched off
# below; tests/support/run-test still runs a program again when that scan faults.
unset MESA_SHADER_CACHE_DISABLE
export MESA_SHADER_CACHE_DIR="$run_dir/mesa-cache"
# The test CA of the local level service, made once by the first test that starts the service and
# read by every later one (tests/support/LevelServiceProcess.h): each made its own, about a second and
# a half of processor time each, dozens of times a pass. It lives as long as the run, well within the
# two days its certificates last.
export QUILLOW_TEST_CA_DIR="$run_dir/test-ca"
# intercept_tls_get_addr=0: GL loads libraries at run time whose dynamic TLS blocks the runtime would
# otherwise record through its __tls_get_addr interception; LeakSanitizer's exit-time scan then now and
# then walks a stale range and its tracer faults (a heap chunk reached through such a block is still a root
# through the loader's own tables, so leaks are still reported).
# clear_shadow_mmap_threshold: the runtime clears the shadow of a large block that is handed out by
# memset, not by giving the shadow's pages back to the system (madvise) as it does past 64 KiB of
# shadow. Giving pages back flushes the TLB of every core that ran the process, and the GL tests hand
# out and free pictures of several megabytes all the time: about a quarter of a GL program's time went
# there. What is checked is the same.
# allocator_release_to_os_interval_ms=-1: the runtime's allocator keeps the pages of freed small and
# middle-sized blocks for the blocks that come next instead of giving them back to the system every few
# seconds, each time with the same TLB flushes; about a tenth of a GL program's time, for a peak memory
# about a sixth higher. What is checked is the same.
# symbolize=0: stack traces are printed as addresses in modules, and tests/support/run-test names the
# frames of a failed program's output afterwards. Named in the program, every GL program started
# llvm-symbolizer at its exit, on its own large binary: LeakSanitizer names each frame of a leak it is
# told to ignore (the GL driver's, tests/lsan.supp) that lies outside the ignored libraries, and the
# first, the allocator's, lies in the program. That was about 0.3 s of every GL program's time. What is
# reported is the same.
# quarantine_size_mb=64: freed blocks stay poisoned (a later use of one is reported) until 64 MiB of
# blocks freed after them push them out, not 256 MiB. The GL programs free pictures of megabytes every
# frame, so either size holds only the last few frames' frees; but every megabyte of the quarantine is
# memory the process touches afresh, and each first touch of a page is a page fault: with 256 MiB a GL
# program faulted in about twice the memory, and a third of its processor time was the kernel's (a
# menu program: 206,000 faults and 23.7 s against 125,000 and 16.2 s; the unit programs, which free
# little, are the same either way).
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0:clear_shadow_mmap_threshold=1073741824:allocator_release_to_os_interval_ms=-1:symbolize=0:quarantine_size_mb=64"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"

# One X server for the whole run. Xvfb picks a free display number itself (-displayfd: it takes the
# number's lock file atomically, where a check for a free number beforehand races with other servers
# starting, such as the tests' own ones in tests/support/PrivateXServer) and writes it once it
# listens; the run goes on only when a client has connected to it.
xvfb_pid=
stop_xvfb() {
  local status=$?
  # After a failure the server's own messages may explain it.
  if [ "$status" -ne 0 ] && [ -s "$run_dir/xvfb.log" ]; then
    echo "test-env: the X server's messages:" >&2
    cat "$run_dir/xvfb.log" >&2
  fi
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$run_dir"
}
trap stop_xvfb EXIT
trap 'exit 143' TERM INT

start_xvfb() {
  # The server reads every cookie in its -auth file at start, whatever display it is filed under;
  # clients look theirs up by display number, so the cookie is filed again under the real number.
  export XAUTHORITY="$run_dir/Xauthority"
  local cookie
  cookie=$(mcookie)
  : >"$XAUTHORITY"
  xauth -q add :0 . "$cookie"
  : >"$run_dir/display"
  # -noreset: by default the server starts afresh whenever its last client leaves, which between the
  # tests is often: about 0.2 s of the server's time each (its screen, GL and keyboard map made again),
  # and a client that connects meanwhile is dropped after its set-up.
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset -auth "$XAUTHORITY" \
    3>"$run_dir/display" >"$run_dir/xvfb.log" 2>&1 &
  xvfb_pid=$!
  local number=""
  for _ in $(seq 200); do
    number=$(tr -dc 0-9 <"$run_dir/display")
    if [ "$(wc -l <"$run_dir/display")" -ge 1 ]; then break; fi
    if ! kill -0 "$xvfb_pid" 2>/dev/null; then break; fi
    sleep 0.1
  done
  if [ -z "$number" ] || ! kill -0 "$xvfb_pid" 2>/dev/null; then
    echo "test-env: Xvfb did not start:" >&2
    cat "$run_dir/xvfb.log" >&2
    return 1
  fi
  export DISPLAY=":$number"
  xauth -q add "$DISPLAY" . "$cookie"
  for _ in $(seq 100); do
    if xdpyinfo >/dev/null 2>&1; then
      echo "test-env: Xvfb on $DISPLAY (pid $xvfb_pid)"
      return
    fi
    sleep 0.1
  done
  echo "test-env: Xvfb on $DISPLAY does not accept connections:" >&2
  cat "$run_dir/xvfb.log" >&2
  return 1
}

# A server that dies at once, before it has written its number, is started again (seen once, with
# nothing in its log); the third failure ends the run.
for attempt in 1 2 3; do
  if start_xvfb; then
    break
  fi
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=
  fi
  if [ "$attempt" -eq 3 ]; then
    exit 1
  fi
  echo "test-env: starting the X server again" >&2
  sleep 1
done
