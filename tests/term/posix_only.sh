# The terminal host and the POSIX desktop I/O it shares use POSIX calls alone, so that
# they build on macOS and the BSDs: no Linux-only call is named in them, and they build
# with _POSIX_C_SOURCE=200809L and without _GNU_SOURCE (with libc++: libstdc++'s own
# headers need the GNU extensions).
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
files=(host/desktop_io_posix.cpp host/quit_signals_posix.cpp host/term/term_host.cpp
       host/term/term_keys.cpp host/term/term_screen.cpp)
failed=0
linux_only='eventfd|ppoll|epoll|signalfd|timerfd|inotify|program_invocation|/proc/|pipe2|dup3|accept4|SOCK_CLOEXEC|SOCK_NONBLOCK|prctl|sys/syscall|syscall\(|gettid|sched_getcpu|memfd|splice|sendfile|O_TMPFILE|getrandom|_GNU_SOURCE'
for f in "${files[@]}"; do
  if grep -nE "$linux_only" "$source_dir/$f"; then
    echo "FAIL: $f names a Linux-only call" >&2
    failed=1
  fi
done
compiler=$(command -v clang++-14 || command -v clang++ || true)
[ -n "$compiler" ] || { echo "FAIL: no clang++ (tools/install-deps --tests)" >&2; exit 1; }
for f in "${files[@]}"; do
  if ! "$compiler" -std=c++20 -stdlib=libc++ -Wall -Wextra -Werror -U_GNU_SOURCE \
      -D_POSIX_C_SOURCE=200809L -include "$source_dir/tests/term/libcxx_on_glibc.h" \
      -I"$source_dir" -fsyntax-only "$source_dir/$f"; then
    echo "FAIL: $f does not build with POSIX alone" >&2
    failed=1
  fi
done
[ "$failed" = 0 ] && echo "ok: ${#files[@]} files, POSIX calls only"
exit "$failed"
