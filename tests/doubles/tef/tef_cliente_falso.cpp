// A stand-in for a file-exchange TEF client program: it takes each request "IntPos.001" from
// the request folder (deleting it, as the clients do), records it, and answers from the script
// folder: "<CMD>.sts" becomes "IntPos.Sts" for a moment, "<CMD>.resp" the answer "IntPos.001"
// ("{ID}" replaced by the request's identifier). A command without "<CMD>.resp" gets no answer.
// A "<CMD>.reter" file holds that command's next answer back until the following request has
// been taken (the file is used up): the late answer then arrives while another request waits,
// before that request's own.
// A "<CMD>.partes" file makes the answer come as the clients that write in place do: its first
// half of lines straight into "IntPos.001", the rest 400 ms later. A "<CMD>.morrer" file makes
// the client write that first half and then kill itself (SIGKILL), the answer cut short.
// A "<CMD>.segurar" file makes the client hold the request it took (the customer typing the PIN)
// until "SOLTAR" appears in the script folder.
// A "<CMD>.sair" file makes the client end right after it answered that command (the client
// closed after an approval): what the program sends next is never taken.
// Stops when "PARAR" appears in the script folder, or after two minutes (or the seconds given).
//
// Usage: tef_cliente_falso <request folder> <response folder> <script folder> [seconds]
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <unistd.h>

#include <csignal>
#include <cstdlib>

namespace {
QByteArray ler(const QString& caminho) {
  QFile f(caminho);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Written in place, as it comes: a reader may see only the first part.
void acrescentar(const QString& caminho, const QByteArray& parte) {
  QFile f(caminho);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return;
  f.write(parte);
  f.flush();
  f.close();
}

void gravarInteiro(const QString& pasta, const QString& nome, const QByteArray& conteudo) {
  const QString tmp = pasta + QStringLiteral("/cliente.tmp");
  QFile f(tmp);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
  f.write(conteudo);
  f.close();
  QFile::remove(pasta + QLatin1Char('/') + nome);
  QFile::rename(tmp, pasta + QLatin1Char('/') + nome);
}

QByteArray valor(const QByteArray& requisicao, const QByteArray& chave) {
  for (const QByteArray& l : requisicao.split('\n')) {
    const int eq = l.indexOf('=');
    if (eq > 0 && l.left(eq).trimmed() == chave) return l.mid(eq + 1).trimmed();
  }
  return {};
}
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 4) return 2;
  const QString req = QString::fromLocal8Bit(argv[1]);
  const QString resp = QString::fromLocal8Bit(argv[2]);
  const QString roteiro = QString::fromLocal8Bit(argv[3]);
  const qint64 limiteMs = argc > 4 && std::atoi(argv[4]) > 0 ? std::atoi(argv[4]) * qint64(1000) : 120000;
  QElapsedTimer relogio;
  relogio.start();
  QFile pronto(roteiro + QStringLiteral("/PRONTO"));
  if (pronto.open(QIODevice::WriteOnly)) pronto.close();
  QByteArray retida;
  while (relogio.elapsed() < limiteMs && !QFileInfo::exists(roteiro + QStringLiteral("/PARAR"))) {
    const QString arquivo = req + QStringLiteral("/IntPos.001");
    if (!QFileInfo::exists(arquivo)) {
      QThread::msleep(20);
      continue;
    }
    const QByteArray requisicao = ler(arquivo);
    QFile::remove(arquivo);
    QFile registro(roteiro + QStringLiteral("/recebidos.log"));
    if (registro.open(QIODevice::Append)) {
      registro.write(requisicao + "----\n");
      registro.close();
    }
    const QString comando = QString::fromLatin1(valor(requisicao, "000-000"));
    const QString sts = roteiro + QLatin1Char('/') + comando + QStringLiteral(".sts");
    if (QFileInfo::exists(sts)) {
      gravarInteiro(resp, QStringLiteral("IntPos.Sts"), ler(sts));
      QThread::msleep(400);
    }
    if (!retida.isEmpty()) {
      gravarInteiro(resp, QStringLiteral("IntPos.001"), retida);
      retida.clear();
      // the program takes the late answer before this request's own one is written
      QElapsedTimer espera;
      espera.start();
      while (QFileInfo::exists(resp + QStringLiteral("/IntPos.001")) && espera.elapsed() < 10000) QThread::msleep(10);
    }
    if (QFileInfo::exists(roteiro + QLatin1Char('/') + comando + QStringLiteral(".segurar")))
      while (!QFileInfo::exists(roteiro + QStringLiteral("/SOLTAR")) && relogio.elapsed() < limiteMs)
        QThread::msleep(20);
    const QString resposta = roteiro + QLatin1Char('/') + comando + QStringLiteral(".resp");
    const QString reter = roteiro + QLatin1Char('/') + comando + QStringLiteral(".reter");
    if (QFileInfo::exists(resposta)) {
      const QByteArray texto = ler(resposta).replace("{ID}", valor(requisicao, "001-000"));
      const QString partes = roteiro + QLatin1Char('/') + comando + QStringLiteral(".partes");
      const QString morrer = roteiro + QLatin1Char('/') + comando + QStringLiteral(".morrer");
      if (QFileInfo::exists(reter)) {
        QFile::remove(reter);
        retida = texto;
      } else if (QFileInfo::exists(partes) || QFileInfo::exists(morrer)) {
        const QList<QByteArray> linhas = texto.split('\n');
        QByteArray primeira, resto;
        for (int i = 0; i < linhas.size(); ++i) {
          QByteArray& destino = i < linhas.size() / 2 ? primeira : resto;
          destino += linhas[i];
          if (i + 1 < linhas.size()) destino += '\n';
        }
        const QString saida = resp + QStringLiteral("/IntPos.001");
        QFile::remove(saida);
        acrescentar(saida, primeira);
        if (QFileInfo::exists(morrer)) ::kill(::getpid(), SIGKILL);
        QThread::msleep(400);
        acrescentar(saida, resto);
      } else {
        gravarInteiro(resp, QStringLiteral("IntPos.001"), texto);
      }
    }
    if (QFileInfo::exists(roteiro + QLatin1Char('/') + comando + QStringLiteral(".sair"))) break;
  }
  return 0;
}
