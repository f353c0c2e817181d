# The terminal goes away under the game: it ends (the time it took is printed).
source "$(dirname "$0")/lib.sh"
start_game 100 32 --terminal
to_name_prompt
pid=$(game_pid)
[ -n "$pid" ] || fail "no game process found"
drive tmux_ kill-server
gone=$(date +%s%N)
deadline=$((SECONDS + 20))
# Ended: gone, or a zombie its new parent has not yet reaped.
running() { local state; state=$(ps -o stat= -p "$1" 2>/dev/null) && [[ $state != Z* ]]; }
while running "$pid"; do
  [ "$SECONDS" -lt "$deadline" ] || { kill -9 "$pid" 2>/dev/null || true; fail "the game still ran 20 s after its terminal went away"; }
  sleep 0.01
done
echo "ok: the game ended $(( ($(date +%s%N) - gone) / 1000000 )) ms after its terminal went away"
