# The terminal goes away under the game: it ends within a second or two.
source "$(dirname "$0")/lib.sh"
start_game 100 32 --terminal
to_name_prompt
pid=$(game_pid)
[ -n "$pid" ] || fail "no game process found"
drive tmux_ kill-server
for _ in $(seq 40); do
  kill -0 "$pid" 2>/dev/null || { echo "ok: the game ended with its terminal"; exit 0; }
  sleep 0.05
done
kill -9 "$pid" 2>/dev/null || true
fail "the game still ran 2 s after its terminal went away"
