// The payment provider's stand-in as a program of its own, playing Stone's cloud interface on
// 127.0.0.1 for a program run by hand: one card machine, orders (read by their id or by the key their
// creation carried) paid at their first status read, refunds that can be made to answer late (after the client's limit)
// and then normally. Prints "PORTA <n>" once it listens; point the program at http://127.0.0.1:<n>/v1.
//   provedor_pagamento_local [--porta <n>] [--estornos-lentos <n>] [--atraso-ms <ms>] [--lento-efetiva]
// --estornos-lentos: how many refunds answer late (0 by default); --atraso-ms: how late
// (30000 by default); --lento-efetiva: a late refund still goes through at the provider.
// POST /controle?estornos_lentos=<n>&efetiva=<0|1> changes both while it runs;
// GET /controle lists the orders and how many refunds were asked for.
#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <QUrlQuery>

#include <pthread.h>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "doubles/provedor_pagamento_stand_in.h"

namespace {

using Resposta = ProvedorPagamentoStandIn::Resposta;

struct Ordem {
  QString id;
  QString transacao;
  qint64 valor = 0;
  QString status = QStringLiteral("WAITING_PAYMENT");
  QString chaveEstorno;  // the idempotency key of the refund that went through
};

struct Estado {
  std::mutex mutex;
  QMap<QString, Ordem> ordens;      // by order id
  QMap<QString, QString> porChave;  // the idempotency key a creation carried -> its order id
  int proxima = 1;
  int estornosLentos = 0;
  int atrasoMs = 30000;
  bool lentoEfetiva = false;
  int estornosPedidos = 0;
};

Resposta json(int status, const QJsonObject& o, int atrasoMs = 0) {
  return {status, QJsonDocument(o).toJson(QJsonDocument::Compact), "application/json; charset=utf-8", atrasoMs};
}

QJsonObject ordemJson(const Ordem& o) {
  QJsonObject j{{"order_id", o.id}, {"status", o.status}, {"amount", o.valor}};
  if (o.status != QLatin1String("WAITING_PAYMENT")) {
    j.insert("transaction_id", o.transacao);
    j.insert("authorization_code", QStringLiteral("A") + o.transacao.right(5));
    j.insert("nsu", o.transacao);
    j.insert("card", QJsonObject{{"brand", "VISA"}, {"last_four_digits", "4242"}});
  }
  return j;
}

// Answers the request by queueing its answer before the stand-in looks for one.
void responder(ProvedorPagamentoStandIn& s, Estado& e, const ProvedorPagamentoStandIn::Pedido& p) {
  static const QRegularExpression reOrdem(QStringLiteral("^/v1/pos/orders/([^/?]+)$"));
  static const QRegularExpression reCancelar(QStringLiteral("^/v1/pos/orders/([^/?]+)/cancel$"));
  static const QRegularExpression reEstorno(QStringLiteral("^/v1/pos/transactions/([^/?]+)/refund$"));
  const QString caminho = p.path.section(QLatin1Char('?'), 0, 0);
  std::lock_guard lock(e.mutex);
  if (caminho == QLatin1String("/controle")) {
    if (p.method == "POST") {
      const QUrlQuery q(p.path.section(QLatin1Char('?'), 1));
      if (q.hasQueryItem("estornos_lentos")) e.estornosLentos = q.queryItemValue("estornos_lentos").toInt();
      if (q.hasQueryItem("efetiva")) e.lentoEfetiva = q.queryItemValue("efetiva") == QLatin1String("1");
    }
    QJsonArray ordens;
    for (const Ordem& o : e.ordens) ordens.append(ordemJson(o));
    s.enfileirar(p.method, p.path,
                 json(200, {{"estornos_lentos", e.estornosLentos},
                            {"efetiva", e.lentoEfetiva},
                            {"estornos_pedidos", e.estornosPedidos},
                            {"ordens", ordens}}));
    return;
  }
  if (p.method == "POST" && caminho == QLatin1String("/v1/pos/orders")) {
    const QJsonObject corpo = QJsonDocument::fromJson(p.body).object();
    Ordem o;
    o.id = QStringLiteral("ord-%1").arg(e.proxima);
    o.transacao = QStringLiteral("stx-%1").arg(e.proxima);
    ++e.proxima;
    o.valor = corpo.value("amount").toInteger();
    const QString chave = QString::fromUtf8(p.header("X-Idempotency-Key"));
    // a creation repeated under its key answers the order it made
    if (!chave.isEmpty() && e.porChave.contains(chave)) {
      s.enfileirar(p.method, p.path, json(201, ordemJson(e.ordens.value(e.porChave.value(chave)))));
      return;
    }
    if (!chave.isEmpty()) e.porChave.insert(chave, o.id);
    e.ordens.insert(o.id, o);
    s.enfileirar(p.method, p.path, json(201, ordemJson(o)));
    return;
  }
  if (const auto m = reOrdem.match(caminho); p.method == "GET" && m.hasMatch()) {
    // an order is read by its own id or by the key its creation carried
    auto it = e.ordens.find(e.porChave.value(m.captured(1), m.captured(1)));
    if (it == e.ordens.end()) return;  // 404
    // the customer pays on the machine as soon as the counter asks
    if (it->status == QLatin1String("WAITING_PAYMENT")) it->status = QStringLiteral("PAID");
    s.enfileirar(p.method, p.path, json(200, ordemJson(*it)));
    return;
  }
  if (const auto m = reCancelar.match(caminho); p.method == "POST" && m.hasMatch()) {
    auto it = e.ordens.find(e.porChave.value(m.captured(1), m.captured(1)));
    if (it == e.ordens.end()) return;
    if (it->status != QLatin1String("WAITING_PAYMENT")) {
      s.enfileirar(p.method, p.path, json(409, {{"message", "order already paid"}}));
      return;
    }
    it->status = QStringLiteral("CANCELED");
    s.enfileirar(p.method, p.path, json(200, ordemJson(*it)));
    return;
  }
  if (const auto m = reEstorno.match(caminho); p.method == "POST" && m.hasMatch()) {
    auto it = e.ordens.begin();
    while (it != e.ordens.end() && it->transacao != m.captured(1)) ++it;
    if (it == e.ordens.end()) return;
    ++e.estornosPedidos;
    const QString chave = QString::fromUtf8(p.header("X-Idempotency-Key"));
    const QJsonObject feito{{"status", "REFUNDED"}, {"transaction_id", it->transacao}, {"amount", it->valor}};
    if (it->status == QLatin1String("REFUNDED")) {
      // the same key gets the same answer; another is refused
      if (chave == it->chaveEstorno)
        s.enfileirar(p.method, p.path, json(200, feito));
      else
        s.enfileirar(p.method, p.path, json(409, {{"message", "transaction already refunded"}}));
      return;
    }
    const bool lento = e.estornosLentos > 0;
    if (lento) --e.estornosLentos;
    if (!lento || e.lentoEfetiva) {
      it->status = QStringLiteral("REFUNDED");
      it->chaveEstorno = chave;
    }
    s.enfileirar(p.method, p.path, json(200, feito, lento ? e.atrasoMs : 0));
    return;
  }
}

}  // namespace

int main(int argc, char** argv) {
  int porta = 0;
  Estado estado;
  for (int i = 1; i < argc; ++i) {
    const bool temValor = i + 1 < argc;
    if (std::strcmp(argv[i], "--porta") == 0 && temValor)
      porta = std::atoi(argv[++i]);
    else if (std::strcmp(argv[i], "--estornos-lentos") == 0 && temValor)
      estado.estornosLentos = std::atoi(argv[++i]);
    else if (std::strcmp(argv[i], "--atraso-ms") == 0 && temValor)
      estado.atrasoMs = std::atoi(argv[++i]);
    else if (std::strcmp(argv[i], "--lento-efetiva") == 0)
      estado.lentoEfetiva = true;
    else {
      std::fprintf(stderr,
                   "uso: provedor_pagamento_local [--porta <n>] [--estornos-lentos <n>] [--atraso-ms <ms>] "
                   "[--lento-efetiva]\n");
      return 2;
    }
  }
  ProvedorPagamentoStandIn stone;
  stone.fixar("GET", QStringLiteral("/v1/merchant/ping"), {200, R"({"status":"ok"})"});
  stone.fixar("GET", QStringLiteral("/v1/pos/terminals"),
              {200, R"([{"terminal_id":"STN-LOCAL-1","name":"Stone Balcão","serial_number":"8B1234567","model":"S920",)"
                    R"("online":true}])"});
  stone.aoReceber([&stone, &estado](const ProvedorPagamentoStandIn::Pedido& p) { responder(stone, estado, p); });
  // the signals wait for the main thread only: the server's threads inherit the mask
  sigset_t sinais;
  sigemptyset(&sinais);
  sigaddset(&sinais, SIGINT);
  sigaddset(&sinais, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &sinais, nullptr);
  stone.start(porta);
  if (stone.porta() <= 0) {
    std::fprintf(stderr, "não foi possível escutar em 127.0.0.1\n");
    return 1;
  }
  std::printf("PORTA %d\n", stone.porta());
  std::fflush(stdout);
  int sinal = 0;
  sigwait(&sinais, &sinal);
  stone.stop();
  return 0;
}
