/*
 * Carries the updater as text inside the program, together with what is needed to launch it. The
 * content is stored under the given file name, and the interpreter is started with the script's
 * path ahead of the updater's own arguments.
 */
#include "services/update/updater_script.h"

namespace UpdaterScript {

QString nomeArquivo() { return QStringLiteral("balcora_updater.sh"); }

QString interpretador() { return QStringLiteral("/bin/sh"); }

// The shell reads the script as an argument, so the file needs no execute bit, and the process id
// appended next arrives as $1.
QStringList argumentosInterpretador(const QString& script) { return {script}; }

QByteArray conteudo() {
  // A raw literal keeps the shell's quotes unescaped. With the default of 15 waits, a program
  // still running gets about 15 seconds before TERM.
  return QByteArrayLiteral(R"SH(#!/bin/sh
# Balcora updater: runs after the program closed itself for an update.
[ "$#" -ge 4 ] || exit 0
PID="$1"
EXE="$2"
PACOTE="$3"
VERSAO="$4"
REABRIR=1
[ "${5:-1}" = "0" ] && REABRIR=0
ESPERAS="${BALCORA_UPDATER_ESPERAS:-15}"

# the given process only, and only while it is still our program (a pid can be reused)
nosso() {
  kill -0 "$PID" 2>/dev/null || return 1
  [ "$(readlink -f "/proc/$PID/exe" 2>/dev/null)" = "$(readlink -f "$EXE")" ]
}

n=0
while [ "$n" -lt "$ESPERAS" ] && nosso; do
  sleep 1
  n=$((n + 1))
done
if nosso; then
  kill -TERM "$PID" 2>/dev/null
  sleep 1
  nosso && kill -KILL "$PID" 2>/dev/null
  sleep 1
fi

DIR="$(dirname "$(readlink -f "$EXE")")"
NOME="$(basename "$EXE")"
if [ -f "$PACOTE" ]; then
  NOVO="$DIR.novo.$$"
  ANTIGO="$DIR.anterior.$$"
  rm -rf "$NOVO"
  if mkdir -p "$NOVO" && tar -xzf "$PACOTE" -C "$NOVO" && [ -f "$NOVO/$NOME" ]; then
    if mv "$DIR" "$ANTIGO"; then
      if mv "$NOVO" "$DIR"; then
        rm -rf "$ANTIGO"
      else
        mv "$ANTIGO" "$DIR"
      fi
    fi
  fi
  rm -rf "$NOVO"
fi

sleep 1
[ "$REABRIR" = "1" ] || exit 0
if [ -x "$DIR/$NOME" ]; then
  cd "$DIR" && nohup "$DIR/$NOME" --updated "$VERSAO" >/dev/null 2>&1 &
fi
exit 0
)SH");
}

}  // namespace UpdaterScript
