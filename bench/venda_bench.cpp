// Finalising a 5-line cash sale on a local file that already holds 0 or 100,000 sales (each
// with its lines and the outbox rows it queued, none sent yet), the work the outbox queues on
// the screen's thread included, against the bare SQLite statements of the same rows (prepared
// once, one transaction); and the history's first page with its totals.
#include "catalogo_semente.h"
#include "comandos_sql.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/sync_payload_codec.h"
#include "core/utils/clock.h"
#include "core/utils/uuid_util.h"
#include "percentis.h"
#include "principal.h"
#include "providers/venda_provider.h"
#include "repositories/venda_repository.h"
#include "services/sync_service/sync_outbox_port.h"
#include "services/sync_service/sync_service.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

#include <map>
#include <memory>

namespace {

constexpr int kLinhas = 5;
constexpr int kOutboxPorVenda = kLinhas + 1;  // the ledger rows and the sale

struct Loja {
  explicit Loja(int vendasAnteriores) {
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do bench"));
    db = bench::abrirArquivoNovo(dir.filePath(QStringLiteral("bench.db")));
    armazem =
        db->rawQuery(QStringLiteral("SELECT id FROM armazens WHERE filial_id = 'filial-matriz' AND is_padrao = 1"))
            .value(0)
            .value(QStringLiteral("id"))
            .toString();
    for (int i = 0; i < kLinhas; ++i) {
      const QString id = QStringLiteral("prod-%1").arg(i);
      db->insert("produtos", {{"id", id},
                              {"codigo_interno", id},
                              {"descricao", id},
                              {"estoque", 1e9},
                              {"criado_em", "2026-01-01T00:00:00.000Z"},
                              {"atualizado_em", "2026-01-01T00:00:00.000Z"}});
      db->insert("armazem_estoque_saldos", {{"id", id + "-s"},
                                            {"empresa_id", "empresa-principal"},
                                            {"filial_id", "filial-matriz"},
                                            {"armazem_id", armazem},
                                            {"produto_id", id},
                                            {"quantidade", 1e9},
                                            {"atualizado_em", "2026-01-01T00:00:00.000Z"}});
    }
    // as the opening leaves a session: its expected cash starts at the float
    db->insert("caixas", {{"id", "caixa-bench"},
                          {"data_abertura", "2026-01-01T08:00:00.000Z"},
                          {"valor_abertura_centavos", 0},
                          {"valor_esperado_centavos", 0},
                          {"status", "ABERTO"},
                          {"filial_id", "filial-matriz"}});
    // the earlier sales' session, long closed
    db->insert("caixas", {{"id", "caixa-antigo"},
                          {"data_abertura", "2025-01-01T08:00:00.000Z"},
                          {"status", "FECHADO"},
                          {"filial_id", "filial-matriz"}});
    sqlite3* h = db->handle();
    sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_stmt* item = nullptr;
    sqlite3_stmt* fila = nullptr;
    sqlite3_prepare_v2(h,
                       "INSERT INTO vendas (id, numero_venda, data_hora, subtotal_centavos, total_centavos, status, "
                       "caixa_id, filial_id) VALUES (?, ?, ?, 500, 500, 'FINALIZADA', 'caixa-antigo', 'filial-matriz')",
                       -1, &st, nullptr);
    sqlite3_prepare_v2(h,
                       "INSERT INTO venda_itens (id, venda_id, produto_id, codigo_produto, descricao_produto, "
                       "quantidade, preco_unitario_centavos, total_centavos) VALUES (?, ?, 'prod-0', 'prod-0', "
                       "'prod-0', 1, 100, 100)",
                       -1, &item, nullptr);
    sqlite3_prepare_v2(h,
                       "INSERT INTO sync_outbox (id, entity, entity_id, operation, payload, status, created_at) "
                       "VALUES (?, 'movimentacoes_estoque', ?, 'INSERT', '{\"id\":\"x\"}', 'PENDING', "
                       "'2025-12-01T10:00:00.000Z')",
                       -1, &fila, nullptr);
    auto texto = [](sqlite3_stmt* s, int i, const QByteArray& v) {
      sqlite3_bind_text(s, i, v.constData(), -1, SQLITE_TRANSIENT);
    };
    for (int i = 0; i < vendasAnteriores; ++i) {
      const QByteArray id = QStringLiteral("antiga-%1").arg(i).toUtf8();
      texto(st, 1, id);
      texto(st, 2, QStringLiteral("%1").arg(i + 1, 6, 10, QLatin1Char('0')).toUtf8());
      // about 300 sales a day over the last year
      texto(st, 3,
            QStringLiteral("2025-%1-%2T%3:00:00.000Z")
                .arg(1 + (i / 9000) % 12, 2, 10, QLatin1Char('0'))
                .arg(1 + (i / 300) % 28, 2, 10, QLatin1Char('0'))
                .arg(8 + i % 12, 2, 10, QLatin1Char('0'))
                .toUtf8());
      // a sale the schema refused would leave the history empty and its figures meaningless
      if (sqlite3_step(st) != SQLITE_DONE)
        bench::abortar(QStringLiteral("venda anterior recusada: %1").arg(QString::fromUtf8(sqlite3_errmsg(h))));
      sqlite3_reset(st);
      for (int k = 0; k < kLinhas; ++k) {
        texto(item, 1, QStringLiteral("%1-i%2").arg(i).arg(k).toUtf8());
        texto(item, 2, id);
        if (sqlite3_step(item) != SQLITE_DONE)
          bench::abortar(QStringLiteral("linha anterior recusada: %1").arg(QString::fromUtf8(sqlite3_errmsg(h))));
        sqlite3_reset(item);
      }
      for (int k = 0; k < kOutboxPorVenda; ++k) {
        texto(fila, 1, QStringLiteral("%1-o%2").arg(i).arg(k).toUtf8());
        texto(fila, 2, id);
        if (sqlite3_step(fila) != SQLITE_DONE)
          bench::abortar(QStringLiteral("fila anterior recusada: %1").arg(QString::fromUtf8(sqlite3_errmsg(h))));
        sqlite3_reset(fila);
      }
    }
    for (sqlite3_stmt* s : {st, item, fila}) sqlite3_finalize(s);
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    sync = std::make_unique<SyncService>(db);
    port = std::make_unique<SyncOutboxPort>(*sync);
  }

  QTemporaryDir dir;
  std::shared_ptr<SqliteDatabase> db;
  QString armazem;
  std::unique_ptr<SyncService> sync;
  std::unique_ptr<SyncOutboxPort> port;
  int numerosBrutos = 0;  // the raw reference's sale numbers, unique across its runs
};

Loja& loja(int vendasAnteriores) {
  static std::map<int, std::unique_ptr<Loja>> lojas;
  auto& l = lojas[vendasAnteriores];
  if (!l) l = std::make_unique<Loja>(vendasAnteriores);
  return *l;
}

VendaModel vendaDeCincoLinhas() {
  VendaModel v;
  for (int i = 0; i < kLinhas; ++i) {
    VendaItemModel it;
    it.produtoId = QStringLiteral("prod-%1").arg(i);
    it.codigoProduto = it.produtoId;
    it.descricaoProduto = it.produtoId;
    it.quantidade = 1;
    it.precoUnitarioCentavos = 100;
    it.totalCentavos = 100;
    v.itens << it;
  }
  v.subtotalCentavos = v.totalCentavos = v.valorRecebidoCentavos = 100 * kLinhas;
  v.caixaId = QStringLiteral("caixa-bench");
  VendaPagamentoModel din;
  din.formaPagamentoNome = QStringLiteral("Dinheiro");
  din.valorCentavos = din.valorRecebidoCentavos = 100 * kLinhas;
  v.pagamentos = {din};
  return v;
}

// The sale through the repository with the process's outbox port, then what that queued on
// this (the screen's) thread.
void BM_FinalizarVenda(benchmark::State& state) {
  auto& l = loja(static_cast<int>(state.range(0)));
  VendaRepository::Dependencias d;
  d.database = l.db;
  d.outbox = l.port.get();
  d.terminalAtual = [] { return VendaRepository::TerminalVenda{QStringLiteral("t1"), QStringLiteral("Caixa 1")}; };
  VendaRepository repo(d);
  bench::ComandosSql comandos(l.db->handle());
  for (auto _ : state) {
    // the act the counter grants for each sale
    const EscopoDeOperacao ato = EscopoDeOperacao::concedido({QStringLiteral("PDV_FINALIZE_SALE")});
    VendaModel r = repo.finalizarVenda(vendaDeCincoLinhas(), false);
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(r);
    comandos.fimDaRodada("BM_FinalizarVenda");
  }
  if (comandos.ligado()) state.counters["comandos"] = comandos.porRodada();
}
BENCHMARK(BM_FinalizarVenda)->Arg(0)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The same sale with an outbox that queues nothing: the repository's own share of the sale,
// apart from the synchronisation queue's.
void BM_FinalizarVendaSemFila(benchmark::State& state) {
  auto& l = loja(static_cast<int>(state.range(0)));
  VendaRepository::Dependencias d;
  d.database = l.db;
  OutboxNulo outbox;
  d.outbox = &outbox;
  d.terminalAtual = [] { return VendaRepository::TerminalVenda{QStringLiteral("t1"), QStringLiteral("Caixa 1")}; };
  VendaRepository repo(d);
  for (auto _ : state) {
    // the act the counter grants for each sale
    const EscopoDeOperacao ato = EscopoDeOperacao::concedido({QStringLiteral("PDV_FINALIZE_SALE")});
    VendaModel r = repo.finalizarVenda(vendaDeCincoLinhas(), false);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_FinalizarVendaSemFila)->Arg(0)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Part of the sale above: the next number over the stored ones.
void BM_ProximoNumeroVenda(benchmark::State& state) {
  auto& l = loja(static_cast<int>(state.range(0)));
  VendaRepository::Dependencias d;
  d.database = l.db;
  OutboxNulo outbox;
  d.outbox = &outbox;
  VendaRepository repo(d);
  // the number is taken inside the sale's act
  const EscopoDeOperacao ato = EscopoDeOperacao::concedido({QStringLiteral("PDV_FINALIZE_SALE")});
  for (auto _ : state) benchmark::DoNotOptimize(repo.gerarProximoNumeroVenda());
}
BENCHMARK(BM_ProximoNumeroVenda)->Arg(0)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The rows one sale of the program wrote, read back whole (every column, the outbox payloads
// and the audit details as they are), to be written again by bare statements: the reference
// writes what the sale writes, not a narrower row of its own.
struct LinhasDaVenda {
  struct Linha {
    sqlite3_stmt* insercao = nullptr;
    QList<QVariant> valores;
    QList<int> idRelativo;  // per column: -1, or the index of the written id it holds
    int colunaNumero = -1;  // the sale number, unique in the file
    QString tabela;
    QString payload;  // an outbox entry's
  };
  QList<Linha> linhas;
  int ids = 0;
};

LinhasDaVenda capturarVenda(Loja& l, VendaRepository& repo) {
  sqlite3* h = l.db->handle();
  // the tables in the order the sale writes them, its parents first
  const QStringList ordem{
      QStringLiteral("vendas"),      QStringLiteral("venda_itens"),      QStringLiteral("movimentacoes_estoque"),
      QStringLiteral("sync_outbox"), QStringLiteral("venda_pagamentos"), QStringLiteral("audit_logs")};
  QStringList tabelas = ordem;
  for (const DbRow& t : l.db->rawQuery(QStringLiteral(
           "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' AND sql NOT LIKE "
           "'%VIRTUAL%' AND sql NOT LIKE '%WITHOUT ROWID%' ORDER BY name")))
    if (!tabelas.contains(t.value(QStringLiteral("name")).toString()))
      tabelas << t.value(QStringLiteral("name")).toString();
  QHash<QString, qint64> antes;
  for (const QString& t : tabelas)
    antes[t] = l.db->firstIntValue(QStringLiteral("SELECT COALESCE(MAX(rowid), 0) FROM \"%1\"").arg(t)).value_or(0);
  {
    const EscopoDeOperacao ato = EscopoDeOperacao::concedido({QStringLiteral("PDV_FINALIZE_SALE")});
    repo.finalizarVenda(vendaDeCincoLinhas(), false);
  }
  QCoreApplication::processEvents();
  LinhasDaVenda out;
  QHash<QString, int> idsEscritos;
  QList<std::pair<QString, DbRow>> novas;
  for (const QString& t : tabelas) {
    for (const DbRow& r :
         l.db->rawQuery(QStringLiteral("SELECT * FROM \"%1\" WHERE rowid > ? ORDER BY rowid").arg(t), {antes[t]})) {
      novas.append({t, r});
      const QString id = r.value(QStringLiteral("id")).toString();
      if (!id.isEmpty() && !idsEscritos.contains(id)) idsEscritos.insert(id, out.ids++);
    }
  }
  for (const auto& [tabela, r] : novas) {
    LinhasDaVenda::Linha linha;
    linha.tabela = tabela;
    linha.payload = SyncPayloadCodec::texto(r.value(QStringLiteral("payload")));
    QStringList colunas;
    for (auto it = r.begin(); it != r.end(); ++it) {
      colunas << QLatin1Char('"') + it.key() + QLatin1Char('"');
      linha.valores << it.value();
      const QString texto = it.value().typeId() == QMetaType::QString ? it.value().toString() : QString();
      linha.idRelativo << idsEscritos.value(texto, -1);
      if (tabela == QLatin1String("vendas") && it.key() == QLatin1String("numero_venda"))
        linha.colunaNumero = static_cast<int>(colunas.size()) - 1;
    }
    const QByteArray sql = QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                               .arg(tabela, colunas.join(QLatin1Char(',')),
                                    QStringList(colunas.size(), QStringLiteral("?")).join(QLatin1Char(',')))
                               .toUtf8();
    if (sqlite3_prepare_v2(h, sql.constData(), -1, &linha.insercao, nullptr) != SQLITE_OK)
      bench::abortar(QString::fromUtf8(sqlite3_errmsg(h)));
    out.linhas << linha;
  }
  return out;
}

// The rows the sale writes, as bare prepared statements, prepared once, in one transaction:
// every row a sale of the program inserted, with fresh ids, then its updates (5 balances, 5
// products, the sale number and the session's totals).
void BM_InsercoesBrutasDaVenda(benchmark::State& state) {
  auto& l = loja(static_cast<int>(state.range(0)));
  VendaRepository::Dependencias d;
  d.database = l.db;
  d.outbox = l.port.get();
  d.terminalAtual = [] { return VendaRepository::TerminalVenda{QStringLiteral("t1"), QStringLiteral("Caixa 1")}; };
  VendaRepository repo(d);
  LinhasDaVenda venda = capturarVenda(l, repo);
  if (venda.linhas.size() < 2 + 2 * kLinhas + kOutboxPorVenda) {
    bench::falhar(state, QStringLiteral("a venda gravou %1 linhas").arg(venda.linhas.size()));
    return;
  }
  sqlite3* h = l.db->handle();
  auto prep = [h](const char* sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, sql, -1, &st, nullptr) != SQLITE_OK) bench::abortar(QString::fromUtf8(sqlite3_errmsg(h)));
    return st;
  };
  sqlite3_stmt* numero = prep("UPDATE vendas_numeracao SET ultimo_numero = ultimo_numero + 1 WHERE id = 'vendas'");
  sqlite3_stmt* saldo = prep(
      "UPDATE armazem_estoque_saldos SET quantidade = quantidade - 1, atualizado_em = '2026-01-01T10:00:00.000Z' "
      "WHERE armazem_id = ? AND produto_id = ?");
  sqlite3_stmt* produto =
      prep("UPDATE produtos SET estoque = estoque - 1, atualizado_em = '2026-01-01T10:00:00.000Z' WHERE id = ?");
  sqlite3_stmt* caixa = prep(
      "UPDATE caixas SET total_dinheiro_centavos = COALESCE(total_dinheiro_centavos, 0) + 500, "
      "valor_esperado_centavos = valor_esperado_centavos + 500 WHERE id = ?");
  auto texto = [](sqlite3_stmt* st, int i, const QByteArray& v) {
    sqlite3_bind_text(st, i, v.constData(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
  };
  bool falhou = false;
  auto passo = [&](sqlite3_stmt* st) {
    if (sqlite3_step(st) != SQLITE_DONE && !falhou) {
      falhou = true;
      bench::falhar(state, QString::fromUtf8(sqlite3_errmsg(h)));
    }
    sqlite3_reset(st);
  };
  // the captured values as the statements take them
  QList<QList<QByteArray>> textos;
  for (const auto& linha : venda.linhas) {
    QList<QByteArray> t;
    for (const QVariant& v : linha.valores) t << v.toString().toUtf8();
    textos << t;
  }
  const QByteArray armazem = l.armazem.toUtf8();
  QList<QByteArray> novos(venda.ids);
  bench::ComandosSql comandos(h);
  for (auto _ : state) {
    sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (QByteArray& id : novos) id = UuidUtil::v7().toUtf8();
    passo(numero);
    const QByteArray numeroVenda = QStringLiteral("B%1").arg(++l.numerosBrutos).toUtf8();
    for (int li = 0; li < venda.linhas.size(); ++li) {
      const auto& linha = venda.linhas.at(li);
      for (int c = 0; c < linha.valores.size(); ++c) {
        const QVariant& v = linha.valores.at(c);
        if (linha.idRelativo.at(c) >= 0) {
          texto(linha.insercao, c + 1, novos.at(linha.idRelativo.at(c)));
        } else if (c == linha.colunaNumero) {
          texto(linha.insercao, c + 1, numeroVenda);
        } else if (v.isNull()) {
          sqlite3_bind_null(linha.insercao, c + 1);
        } else if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) {
          sqlite3_bind_int64(linha.insercao, c + 1, v.toLongLong());
        } else if (v.typeId() == QMetaType::Double) {
          sqlite3_bind_double(linha.insercao, c + 1, v.toDouble());
        } else if (v.typeId() == QMetaType::QByteArray) {
          const QByteArray b = v.toByteArray();
          sqlite3_bind_blob(linha.insercao, c + 1, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
        } else {
          texto(linha.insercao, c + 1, textos.at(li).at(c));
        }
      }
      passo(linha.insercao);
      if (li == 0) {
        // the stock of the lines goes with them
        for (int i = 0; i < kLinhas; ++i) {
          const QByteArray pid = QStringLiteral("prod-%1").arg(i).toUtf8();
          texto(saldo, 1, armazem);
          texto(saldo, 2, pid);
          passo(saldo);
          texto(produto, 1, pid);
          passo(produto);
        }
      }
    }
    texto(caixa, 1, QByteArrayLiteral("caixa-bench"));
    passo(caixa);
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    comandos.fimDaRodada("BM_InsercoesBrutasDaVenda");
    if (falhou) break;
  }
  if (comandos.ligado()) state.counters["comandos"] = comandos.porRodada();
  for (sqlite3_stmt* st : {numero, saldo, produto, caixa}) sqlite3_finalize(st);
  for (const auto& linha : venda.linhas) sqlite3_finalize(linha.insercao);
  state.counters["linhas"] = static_cast<double>(venda.linhas.size());
}
BENCHMARK(BM_InsercoesBrutasDaVenda)->Arg(0)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The size of a shop's file after 100,000 sales without a server: the rows one sale of the
// program wrote (its outbox entries and audit row as they are), written again 100,000 times
// with fresh ids, and where the bytes go: the outbox's payloads, and in them the keys that
// only say null; the queue's pages and its indexes' pages.
void BM_TamanhoDoArquivoCom100kVendas(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Loja l(0);
    VendaRepository::Dependencias d;
    d.database = l.db;
    d.outbox = l.port.get();
    d.terminalAtual = [] { return VendaRepository::TerminalVenda{QStringLiteral("t1"), QStringLiteral("Caixa 1")}; };
    VendaRepository repo(d);
    LinhasDaVenda venda = capturarVenda(l, repo);
    state.ResumeTiming();
    sqlite3* h = l.db->handle();
    QList<QByteArray> novos(venda.ids);
    bool falhou = false;
    sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (int n = 0; n < static_cast<int>(state.range(0)) && !falhou; ++n) {
      for (QByteArray& id : novos) id = UuidUtil::v7().toUtf8();
      const QByteArray numero = QStringLiteral("T%1").arg(n).toUtf8();
      for (const auto& linha : venda.linhas) {
        for (int c = 0; c < linha.valores.size(); ++c) {
          const QVariant& v = linha.valores.at(c);
          QByteArray t;
          if (linha.idRelativo.at(c) >= 0)
            t = novos.at(linha.idRelativo.at(c));
          else if (c == linha.colunaNumero)
            t = numero;
          if (!t.isNull() || (!v.isNull() && v.typeId() == QMetaType::QString)) {
            if (t.isNull()) t = v.toString().toUtf8();
            sqlite3_bind_text(linha.insercao, c + 1, t.constData(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
          } else if (v.isNull()) {
            sqlite3_bind_null(linha.insercao, c + 1);
          } else if (v.typeId() == QMetaType::QByteArray) {
            const QByteArray b = v.toByteArray();
            sqlite3_bind_blob(linha.insercao, c + 1, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
          } else if (v.typeId() == QMetaType::Double) {
            sqlite3_bind_double(linha.insercao, c + 1, v.toDouble());
          } else {
            sqlite3_bind_int64(linha.insercao, c + 1, v.toLongLong());
          }
        }
        if (sqlite3_step(linha.insercao) != SQLITE_DONE) {
          bench::falhar(state, QString::fromUtf8(sqlite3_errmsg(h)));
          falhou = true;
        }
        sqlite3_reset(linha.insercao);
      }
      if (n % 10000 == 9999) {
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
      }
    }
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    for (const auto& linha : venda.linhas) sqlite3_finalize(linha.insercao);
    state.PauseTiming();
    sqlite3_wal_checkpoint_v2(h, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    const double mib = 1024.0 * 1024.0;
    const qint64 paginas = l.db->firstIntValue(QStringLiteral("PRAGMA page_count")).value_or(0);
    const qint64 pagina = l.db->firstIntValue(QStringLiteral("PRAGMA page_size")).value_or(0);
    state.counters["arquivo_MiB"] = static_cast<double>(paginas * pagina) / mib;
    state.counters["payloads_MiB"] =
        static_cast<double>(
            l.db->firstIntValue(QStringLiteral("SELECT SUM(LENGTH(payload)) FROM sync_outbox")).value_or(0)) /
        mib;
    // the same payloads without the keys that only say null, in the share one sale's have
    qint64 inteiro = 0, semNulos = 0;
    std::function<QJsonValue(const QJsonValue&)> limpar = [&](const QJsonValue& v) -> QJsonValue {
      if (v.isObject()) {
        QJsonObject o;
        const QJsonObject src = v.toObject();
        for (auto it = src.begin(); it != src.end(); ++it)
          if (!it.value().isNull()) o.insert(it.key(), limpar(it.value()));
        return o;
      }
      if (v.isArray()) {
        QJsonArray a;
        for (const QJsonValue& x : v.toArray()) a.append(limpar(x));
        return a;
      }
      return v;
    };
    for (const auto& linha : venda.linhas) {
      if (linha.tabela != QLatin1String("sync_outbox")) continue;
      const QJsonDocument doc = QJsonDocument::fromJson(linha.payload.toUtf8());
      inteiro += linha.payload.toUtf8().size();
      semNulos += QJsonDocument(limpar(doc.object()).toObject()).toJson(QJsonDocument::Compact).size();
    }
    if (inteiro > 0) state.counters["payloads_sem_nulos_MiB"] = state.counters["payloads_MiB"] * semNulos / inteiro;
    // one sale's payloads as text, as stored, and deflated without the dictionary (a zlib stream
    // as qCompress writes it, without its length prefix, plus the tag byte)
    for (const auto& linha : venda.linhas) {
      if (linha.tabela != QLatin1String("sync_outbox")) continue;
      const QString tipo =
          linha.payload.contains(QLatin1String("\"itens\"")) ? QStringLiteral("venda") : QStringLiteral("movimento");
      const QByteArray texto = linha.payload.toUtf8();
      state.counters[(tipo + QStringLiteral("_texto_B")).toStdString()] = static_cast<double>(texto.size());
      state.counters[(tipo + QStringLiteral("_gravado_B")).toStdString()] =
          static_cast<double>(SyncPayloadCodec::paraGravar(*l.db, linha.payload).toByteArray().size());
      state.counters[(tipo + QStringLiteral("_sem_dicionario_B")).toStdString()] =
          static_cast<double>(qCompress(texto).size() - 4 + 1);
    }
    // the same payloads as JSON text, as the server receives them
    state.counters["payloads_texto_MiB"] = static_cast<double>(inteiro) * static_cast<double>(state.range(0)) / mib;
    // the queue's pages, its indexes apart: what a compaction of the queue alone can win
    try {
      auto paginasDe = [&](const QString& onde) {
        return static_cast<double>(
                   l.db->firstIntValue(QStringLiteral("SELECT COALESCE(SUM(pgsize), 0) FROM dbstat WHERE ") + onde)
                       .value_or(0)) /
               mib;
      };
      state.counters["fila_MiB"] = paginasDe(QStringLiteral("name = 'sync_outbox'"));
      state.counters["fila_indices_MiB"] = paginasDe(
          QStringLiteral("name IN (SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'sync_outbox')"));
      // the file's largest tables and indexes, for the note on where the rest goes
      for (const DbRow& r : l.db->rawQuery(QStringLiteral(
               "SELECT name, SUM(pgsize) AS bytes FROM dbstat GROUP BY name ORDER BY bytes DESC LIMIT 25")))
        std::fprintf(stderr, "%-48s %9.1f MiB\n", qPrintable(r.value(QStringLiteral("name")).toString()),
                     static_cast<double>(r.value(QStringLiteral("bytes")).toLongLong()) / mib);
    } catch (const std::exception&) {
      // a library without the page statistics: the file's total still stands
    }
    state.counters["outbox_linhas"] =
        static_cast<double>(l.db->firstIntValue(QStringLiteral("SELECT COUNT(*) FROM sync_outbox")).value_or(0));
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TamanhoDoArquivoCom100kVendas)->Arg(100000)->Unit(benchmark::kSecond)->Iterations(1);

// The history's first page as the screen loads it for its store, through its holder: 50 sales
// newest first with their lines and payments, and the returns, until the list can show
// (p50_us, p99_us); then the count and totals of the whole filter, which the holder sums on a
// worker after the page shows, until they are in (totais_p50_us, totais_p99_us).
void primeiraPagina(benchmark::State& state, const std::shared_ptr<SqliteDatabase>& db) {
  VendaRepository::Dependencias d;
  d.database = db;
  OutboxNulo outbox;
  d.outbox = &outbox;
  VendaProvider::Dependencias deps;
  deps.repository = std::make_shared<VendaRepository>(d);
  deps.sincronizar = [] {};
  VendaProvider historico(deps);
  historico.atualizarFilial(QStringLiteral("filial-matriz"));
  bench::Percentis pct;
  bench::Percentis totais;
  for (auto _ : state) {
    pct.inicio();
    historico.carregarVendas();
    pct.fim();
    totais.inicio();
    historico.aguardarTotais();
    totais.fim();
    if (historico.vendas().size() != 50 || historico.totalVendas() < state.range(0) ||
        historico.resumo().finalizadas < state.range(0) || historico.erro()) {
      bench::falhar(state, QStringLiteral("a página não trouxe as vendas da loja (%1 de %2)")
                               .arg(historico.vendas().size())
                               .arg(historico.totalVendas()));
      break;
    }
    benchmark::DoNotOptimize(historico.devolucoes());
  }
  pct.publicar(state);
  totais.publicar(state, "totais_");
}

void BM_HistoricoPrimeiraPagina(benchmark::State& state) {
  primeiraPagina(state, loja(static_cast<int>(state.range(0))).db);
}
BENCHMARK(BM_HistoricoPrimeiraPagina)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same on a copy of the file without the store's history indexes, as files were before them.
void BM_HistoricoPrimeiraPaginaSemIndicesDaLoja(benchmark::State& state) {
  auto& l = loja(static_cast<int>(state.range(0)));
  static QTemporaryDir dir;
  static std::shared_ptr<SqliteDatabase> copia = [&] {
    const QString arquivo = dir.filePath(QStringLiteral("sem_indices.db"));
    l.db->backupTo(arquivo);
    auto db = SqliteDatabase::open(arquivo);
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do bench"));
    db->execute(QStringLiteral("DROP INDEX idx_vendas_filial_status_total"));
    db->execute(QStringLiteral("DROP INDEX idx_vendas_filial_data"));
    return db;
  }();
  primeiraPagina(state, copia);
}
BENCHMARK(BM_HistoricoPrimeiraPaginaSemIndicesDaLoja)->Arg(100000)->Unit(benchmark::kMillisecond);

// Its reference: the same page and sums as bare statements, the sums in one pass.
void BM_HistoricoPrimeiraPaginaBruta(benchmark::State& state) {
  auto& l = loja(static_cast<int>(state.range(0)));
  sqlite3* h = l.db->handle();
  sqlite3_stmt* pagina = nullptr;
  sqlite3_stmt* soma = nullptr;
  sqlite3_prepare_v2(h, "SELECT * FROM vendas WHERE filial_id = 'filial-matriz' ORDER BY data_hora DESC LIMIT 50", -1,
                     &pagina, nullptr);
  sqlite3_prepare_v2(h,
                     "SELECT COUNT(*), SUM(CASE WHEN status = 'FINALIZADA' THEN total_centavos END), "
                     "SUM(CASE WHEN status = 'FINALIZADA' THEN 1 ELSE 0 END) FROM vendas WHERE filial_id = "
                     "'filial-matriz'",
                     -1, &soma, nullptr);
  for (auto _ : state) {
    int linhas = 0;
    for (sqlite3_stmt* st : {pagina, soma}) {
      while (sqlite3_step(st) == SQLITE_ROW) {
        ++linhas;
        for (int c = 0; c < sqlite3_column_count(st); ++c) benchmark::DoNotOptimize(sqlite3_column_text(st, c));
      }
      sqlite3_reset(st);
    }
    if (linhas != 51) {
      bench::falhar(state, QStringLiteral("%1 linhas").arg(linhas));
      break;
    }
  }
  for (sqlite3_stmt* st : {pagina, soma}) sqlite3_finalize(st);
}
BENCHMARK(BM_HistoricoPrimeiraPaginaBruta)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  return bench::executar(argc, argv);
}
