# Over ssh to this machine, with no display and no option: `ssh -t host quorvane` plays.
# sshd runs on a loopback port with its own host key and settings, key logins only.
source "$(dirname "$0")/lib.sh"
SSHD=$(command -v sshd || echo /usr/sbin/sshd)
[ -x "$SSHD" ] || fail "sshd is missing (tools/install-deps --tests installs openssh-server)"
command -v ssh >/dev/null || fail "ssh is missing (openssh-client)"
drive ssh-keygen -q -t ed25519 -N "" -f "$WORK/host_key"
drive ssh-keygen -q -t ed25519 -N "" -f "$WORK/user_key"
cp "$WORK/user_key.pub" "$WORK/authorized_keys"
chmod 600 "$WORK/authorized_keys"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cat >"$WORK/sshd_config" <<CONFIG
Port $port
ListenAddress 127.0.0.1
HostKey $WORK/host_key
AuthorizedKeysFile $WORK/authorized_keys
PidFile $WORK/sshd.pid
PasswordAuthentication no
KbdInteractiveAuthentication no
PubkeyAuthentication yes
UsePAM no
StrictModes no
PermitRootLogin prohibit-password
PrintMotd no
CONFIG
# Run as root, sshd wants its privilege separation directory. Run by an ordinary user, it
# can give its session a terminal only where new terminals are of group tty (devpts
# mounted with gid=5, as Debian mounts it; some containers do not).
[ "$(id -u)" != 0 ] || mkdir -p /run/sshd
if [ "$(id -u)" != 0 ]; then
  tty_group=$(python3 -c 'import os, pty; m, s = pty.openpty(); print(os.fstat(s).st_gid)')
  [ "$tty_group" = "$(getent group tty | cut -d: -f3)" ] ||
    fail "new terminals here are of group $tty_group, not tty: sshd run by an ordinary user cannot give its session one (mount devpts with gid=5, or run as root)"
fi
"$SSHD" -D -e -f "$WORK/sshd_config" 2>"$WORK/sshd.log" &
SSHD_PID=$!
trap 'kill $SSHD_PID 2>/dev/null || true; cleanup' EXIT
for _ in $(seq 100); do
  python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), 1)" 2>/dev/null && break
  kill -0 $SSHD_PID 2>/dev/null || fail "sshd did not start: $(cat "$WORK/sshd.log")"
  sleep 0.05
done
COMMAND="ssh -t -p $port -i $WORK/user_key -o StrictHostKeyChecking=no -o UserKnownHostsFile=$WORK/known_hosts -o BatchMode=yes -o LogLevel=ERROR 127.0.0.1 $(printf %q "$GAME")" \
  start_game 100 32
to_name_prompt
keys "Ann" Enter
wait_for "Press any key to continue"
keys C-c
wait_for "*Break*"
wait_for "Hit any key to return to system"
any_key_to_end
wait_exit 0 10
modes_back
echo "ok: played over ssh, break, status 0"
