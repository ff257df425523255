// The cash register's repository on every engine: the tables are made here with the
// columns the repository uses (the server schema is not this module's).
#include "doubles/outbox_teste.h"
#include "engine_suite.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "core/database/migrations/database_migrations.h"
#include "core/database/sync_payload_codec.h"
#include "core/utils/clock.h"
#include "core/utils/uuid_util.h"
#include "repositories/caixa_repository.h"
#include "services/sync_service/sync_outbox_repository.h"

namespace {

const char* const kCaixaTabelas[] = {
    "CREATE TABLE dias_operacionais (id TEXT PRIMARY KEY, data_operacional TEXT NOT NULL, status TEXT NOT NULL, "
    "aberto_em TEXT NOT NULL, aberto_por TEXT, encerrado_em TEXT, encerrado_por TEXT, observacao TEXT, "
    "version INTEGER NOT NULL DEFAULT 1, criado_em TEXT NOT NULL, atualizado_em TEXT)",
    "CREATE TABLE caixas (id TEXT PRIMARY KEY, dia_operacional_id TEXT, filial_id TEXT, usuario_id TEXT, "
    "numero_sessao TEXT, data_abertura TEXT NOT NULL, data_fechamento TEXT, valor_abertura_centavos INTEGER NOT NULL "
    "DEFAULT 0, total_dinheiro_centavos INTEGER NOT NULL DEFAULT 0, total_pix_centavos INTEGER NOT NULL DEFAULT 0, "
    "total_debito_centavos INTEGER NOT NULL DEFAULT 0, total_credito_centavos INTEGER NOT NULL DEFAULT 0, "
    "total_outros_centavos INTEGER NOT NULL DEFAULT 0, sangrias_centavos INTEGER NOT NULL DEFAULT 0, "
    "suprimentos_centavos INTEGER NOT NULL DEFAULT 0, devolucoes_centavos INTEGER NOT NULL DEFAULT 0, "
    "valor_esperado_centavos INTEGER, valor_fechamento_informado_centavos INTEGER, diferenca_centavos INTEGER, "
    "status TEXT NOT NULL, observacao TEXT, version INTEGER NOT NULL DEFAULT 1, turno_id TEXT, turno_nome TEXT, "
    "tipo_periodo TEXT, inicio_previsto TEXT, fim_previsto TEXT, regra_fechamento TEXT, horario_estendido INTEGER, "
    "extensao_autorizada INTEGER, extensao_autorizador_id TEXT, extensao_autorizador_nome TEXT, extensao_motivo TEXT, "
    "extensao_minutos INTEGER, novo_fim_previsto TEXT, terminal_id TEXT)",
    "CREATE TABLE movimentacoes_caixa (id TEXT PRIMARY KEY, caixa_id TEXT NOT NULL, dia_operacional_id TEXT, "
    "usuario_id TEXT, tipo TEXT NOT NULL, valor_centavos INTEGER NOT NULL, descricao TEXT NOT NULL, motivo TEXT, "
    "referencia_tipo TEXT, referencia_id TEXT, status TEXT NOT NULL DEFAULT 'ATIVA', data_hora TEXT NOT NULL, "
    "version INTEGER NOT NULL DEFAULT 1)",
    "CREATE TABLE formas_pagamento (id TEXT PRIMARY KEY, nome TEXT NOT NULL, tipo TEXT NOT NULL, icone TEXT NOT NULL, "
    "cor_hex TEXT NOT NULL)",
    "CREATE TABLE vendas (id TEXT PRIMARY KEY, caixa_id TEXT, status TEXT NOT NULL)",
    "CREATE TABLE venda_pagamentos (id TEXT PRIMARY KEY, venda_id TEXT NOT NULL, forma_pagamento_id TEXT, "
    "forma_pagamento_nome TEXT NOT NULL, valor_centavos INTEGER NOT NULL, payment_transaction_id TEXT)",
    "CREATE TABLE caixas_numeracao (id TEXT PRIMARY KEY, ultimo_numero INTEGER NOT NULL DEFAULT 0)",
    // a supply, a withdrawal and a cancellation's cash are booked in the cash book with the drawer
    "CREATE TABLE livro_caixa (id TEXT PRIMARY KEY, data_movimento TEXT NOT NULL, tipo TEXT NOT NULL, descricao TEXT "
    "NOT NULL, documento_numero TEXT, valor_centavos INTEGER NOT NULL, local_conta_id TEXT, plano_conta_id TEXT, "
    "origem TEXT NOT NULL DEFAULT 'MANUAL', origem_id TEXT, forma_pagamento_nome TEXT, observacao TEXT, "
    "usuario_nome TEXT, version INTEGER NOT NULL DEFAULT 1, criado_em TEXT NOT NULL, deletado_em TEXT)",
    // a card payment's refund is confirmed by its charge
    "CREATE TABLE payment_transactions (id TEXT PRIMARY KEY, sale_id TEXT, status TEXT NOT NULL)",
};
const char* const kCaixaNomes[] = {"venda_pagamentos",    "vendas",      "formas_pagamento",
                                   "movimentacoes_caixa", "caixas",      "dias_operacionais",
                                   "caixas_numeracao",    "livro_caixa", "payment_transactions"};

// The cash tables, an outbox of this test's own and the repository over both.
class CaixaBanco {
 public:
  // every test has a database of its own on the server: the cash tables are this test's
  CaixaBanco(Database& db, QStringList& created, const QString& outbox, const QString& dead)
      : db_(db), fila(Clock::system(), {outbox, dead}), outbox_(outbox) {
    for (const char* t : kCaixaNomes) db.execute(QStringLiteral("DROP TABLE IF EXISTS ") + QString::fromLatin1(t));
    for (const QString& t : {outbox, dead}) db.execute(QStringLiteral("DROP TABLE IF EXISTS ") + t);
    for (const char* sql : kCaixaTabelas) db.execute(QString::fromLatin1(sql));
    db.execute(QStringLiteral("CREATE TABLE %1 (id TEXT PRIMARY KEY, tenant_id TEXT, store_id TEXT, device_id TEXT, "
                              "entity TEXT NOT NULL, entity_id TEXT NOT NULL, operation TEXT NOT NULL, "
                              "base_version INTEGER NOT NULL DEFAULT 1, payload TEXT NOT NULL, "
                              "status TEXT NOT NULL DEFAULT 'PENDING', attempts INTEGER DEFAULT 0, "
                              "created_at TEXT NOT NULL, updated_at TEXT, next_attempt_at TEXT, synced_at TEXT, "
                              "last_error TEXT)")
                   .arg(outbox));
    db.execute(QStringLiteral("CREATE TABLE %1 (id TEXT PRIMARY KEY, event_id TEXT NOT NULL, entity TEXT NOT NULL, "
                              "entity_id TEXT NOT NULL, operation TEXT NOT NULL, payload TEXT NOT NULL, "
                              "attempts INTEGER NOT NULL, failed_at TEXT NOT NULL, error_reason TEXT NOT NULL)")
                   .arg(dead));
    created << outbox << dead;
    for (const char* t : kCaixaNomes) created.prepend(QString::fromLatin1(t));
  }

  void enfileirar(DatabaseExecutor& tx, const OutboxDeTeste::Entrada& en) {
    if (falharEm == en.entity) throw AppException(QStringLiteral("falha forçada"));
    ++chamadas;
    SyncOutboxEvento e;
    e.entity = en.entity;
    e.entityId = en.entityId;
    e.operation = en.operation;
    e.payload = en.row;
    fila.enqueueInTransaction(tx, e);
  }
  CaixaRepository repo() { return CaixaRepository(dbPtr, port); }

  QStringList filaDe(const QString& entity) {
    QStringList ops;
    for (const DbRow& r : db_.rawQuery(
             QStringLiteral("SELECT operation FROM %1 WHERE entity = ? ORDER BY created_at").arg(outbox_), {entity}))
      ops << r.value("operation").toString();
    return ops;
  }
  QVariantMap payloadDe(const QString& entity, const QString& id) {
    const DbRows r = db_.rawQuery(
        QStringLiteral("SELECT payload FROM %1 WHERE entity = ? AND entity_id = ? ORDER BY created_at DESC")
            .arg(outbox_),
        {entity, id});
    if (r.isEmpty()) return {};
    return QJsonDocument::fromJson(SyncPayloadCodec::texto(r.first().value("payload")).toUtf8())
        .object()
        .toVariantMap();
  }
  qint64 contar(const char* tabela) {
    return db_.firstIntValue(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromLatin1(tabela))).value_or(-1);
  }
  // a sale of the test's own, made as if at the counter
  void venda(const QString& id, const QString& caixaId, const QString& status,
             std::initializer_list<std::tuple<QVariant, QString, qint64>> pagamentos) {
    guarda->semVigiar([&] {
      db_.insert("vendas", {{"id", id}, {"caixa_id", caixaId}, {"status", status}});
      int n = 0;
      for (const auto& [forma, nome, valor] : pagamentos)
        db_.insert("venda_pagamentos", {{"id", QStringLiteral("%1-p%2").arg(id).arg(++n)},
                                        {"venda_id", id},
                                        {"forma_pagamento_id", forma},
                                        {"forma_pagamento_nome", nome},
                                        {"valor_centavos", valor}});
    });
  }
  void formaPagamento(const char* id, const char* nome, const char* tipo) {
    guarda->semVigiar([&] {
      db_.insert("formas_pagamento", {{"id", id},
                                      {"nome", QString::fromUtf8(nome)},
                                      {"tipo", tipo},
                                      {"icone", "payments"},
                                      {"cor_hex", "#16A34A"}});
    });
  }
  MovimentacaoCaixaModel mov(const QString& caixaId, TipoMovimentacaoCaixa tipo, qint64 valor,
                             const QString& status = QStringLiteral("ATIVA")) {
    MovimentacaoCaixaModel m;
    m.id = UuidUtil::v7();
    m.caixaId = caixaId;
    m.tipo = tipo;
    m.valorCentavos = valor;
    m.descricao = QStringLiteral("teste");
    m.status = status;
    return m;
  }

  Database& db_;
  std::shared_ptr<Database> dbPtr;
  GuardaDoTeste* guarda = nullptr;
  SyncOutboxRepository fila;
  QString outbox_;
  QString falharEm;
  int chamadas = 0;
  OutboxDeTeste port{[this](DatabaseExecutor& tx, const OutboxDeTeste::Entrada& e) { enfileirar(tx, e); }};
};

}  // namespace

// the writes under test start once the tables are made: each goes out with its row
#define CAIXA_BANCO()                                         \
  CaixaBanco b(*db, created, table("outbox"), table("dead")); \
  b.dbPtr = db;                                               \
  b.guarda = &guarda;                                         \
  guarda.armar(db)

TEST_P(EngineSuite, CaixaOpeningTakesOrOpensTheDayInOneTransaction) {
  CAIXA_BANCO();
  CaixaRepository repo = b.repo();

  EXPECT_THROW(
      {
        try {
          repo.abrirCaixa(-1, std::nullopt, std::nullopt, std::nullopt, QStringLiteral("u1"));
        } catch (const AppException& e) {
          EXPECT_EQ(e.mensagem(), QStringLiteral("O valor de abertura de troco não pode ser negativo."));
          throw;
        }
      },
      AppException);
  EXPECT_EQ(b.chamadas, 0);

  // a failure after the day was opened leaves neither the day nor the session nor their queue rows
  b.falharEm = QStringLiteral("caixas");
  EXPECT_THROW(repo.abrirCaixa(10000, std::nullopt, QStringLiteral("f1"), std::nullopt, QStringLiteral("u1")),
               AppException);
  EXPECT_EQ(b.contar("dias_operacionais"), 0);
  EXPECT_EQ(b.contar("caixas"), 0);
  EXPECT_TRUE(b.filaDe("dias_operacionais").isEmpty());

  b.falharEm.clear();
  const CaixaModel c =
      repo.abrirCaixa(0, std::nullopt, QStringLiteral(" f1 "), QStringLiteral("Manhã"), QStringLiteral("u1"));
  EXPECT_EQ(c.numeroSessao.value_or(""), "SESSAO-0001");
  EXPECT_EQ(c.filialId.value_or(""), "f1");
  EXPECT_EQ(c.saldoEsperadoCentavos(), 0);
  const auto dia = repo.dias().getDiaOperacionalAberto();
  ASSERT_TRUE(dia);
  EXPECT_EQ(c.diaOperacionalId.value_or(""), dia->id);
  EXPECT_EQ(dia->abertoPor.value_or(""), "u1");
  EXPECT_TRUE(DiaOperacionalRepository::dataOperacionalValida(dia->dataOperacional));
  EXPECT_EQ(b.filaDe("dias_operacionais"), QStringList{"INSERT"});
  EXPECT_EQ(b.filaDe("caixas"), QStringList{"INSERT"});

  // in conference it still holds the store; another store joins the same day with the next number
  repo.iniciarConferencia(c.id);
  try {
    repo.abrirCaixa(100, std::nullopt, QStringLiteral("f1"), std::nullopt, QStringLiteral("u2"));
    ADD_FAILURE() << "second session of the store opened";
  } catch (const AppException& e) {
    EXPECT_EQ(e.mensagem(), QStringLiteral("Já existe uma sessão de caixa aberta no sistema (#SESSAO-0001)."));
  }
  const CaixaModel outra = repo.abrirCaixa(100, std::nullopt, QStringLiteral("f2"), std::nullopt, QStringLiteral("u2"));
  EXPECT_EQ(outra.numeroSessao.value_or(""), "SESSAO-0002");
  EXPECT_EQ(outra.diaOperacionalId, c.diaOperacionalId);
  EXPECT_EQ(b.contar("dias_operacionais"), 1);
  // without a store, any open session of any store refuses
  EXPECT_THROW(repo.abrirCaixa(100, std::nullopt, std::nullopt, std::nullopt, std::nullopt), AppException);
}

// Two terminals of one store each hold their own drawer: a session belongs to the terminal that
// opened it, and only a session that names no terminal (opened before sessions carried one) is
// taken by the terminal that looks.
TEST_P(EngineSuite, CaixaEachTerminalOfAStoreHasItsOwnSession) {
  CAIXA_BANCO();
  CaixaRepository repo = b.repo();
  const QString loja = QStringLiteral("f1");
  const CaixaModel doT1 =
      repo.abrirCaixa(1000, std::nullopt, loja, std::nullopt, QStringLiteral("u1"), QStringLiteral("t1"));
  const CaixaModel doT2 =
      repo.abrirCaixa(2000, std::nullopt, loja, std::nullopt, QStringLiteral("u2"), QStringLiteral("t2"));
  EXPECT_EQ(doT2.terminalId.value_or(""), "t2");
  EXPECT_EQ(repo.getCaixaAberto(loja, QStringLiteral("t1"))->id, doT1.id);
  EXPECT_EQ(repo.getCaixaAberto(loja, QStringLiteral("t2"))->id, doT2.id);
  EXPECT_FALSE(repo.getCaixaAberto(loja, QStringLiteral("t3")));
  EXPECT_EQ(b.payloadDe("caixas", doT1.id).value("terminal_id").toString(), "t1");
  // a second drawer of the same terminal is refused
  EXPECT_THROW(repo.abrirCaixa(10, std::nullopt, loja, std::nullopt, std::nullopt, QStringLiteral("t1")), AppException);
  // a session without a terminal is the looking terminal's
  guarda.semVigiar(
      [&] { b.db_.execute(QStringLiteral("UPDATE caixas SET terminal_id = NULL WHERE id = ?"), {doT2.id}); });
  EXPECT_EQ(repo.getCaixaAberto(loja, QStringLiteral("t3"))->id, doT2.id);
}

// A drawer also belongs to the operator who opened it: another operator logged in at the same
// terminal finds no session to sell into, cannot open a second one there (the refusal names the
// open one), and a session that names no operator is anyone's at its terminal.
TEST_P(EngineSuite, CaixaSessionIsFoundOnlyForItsTerminalAndOperator) {
  CAIXA_BANCO();
  CaixaRepository repo = b.repo();
  const QString loja = QStringLiteral("f1");
  const CaixaModel sessao =
      repo.abrirCaixa(1000, std::nullopt, loja, std::nullopt, QStringLiteral("u1"), QStringLiteral("t1"));
  struct Caso {
    const char* terminal;
    const char* operador;  // nullptr: the look-up names none
    bool acha;
  };
  for (const Caso& c :
       {Caso{"t1", "u1", true}, Caso{"t1", "u2", false}, Caso{"t1", nullptr, true}, Caso{"t2", "u1", false}}) {
    const auto achada =
        repo.getCaixaAberto(loja, QString::fromLatin1(c.terminal),
                            c.operador ? std::optional<QString>(QString::fromLatin1(c.operador)) : std::nullopt);
    EXPECT_EQ(achada.has_value(), c.acha) << c.terminal << " " << (c.operador ? c.operador : "-");
    if (achada) {
      EXPECT_EQ(achada->id, sessao.id);
    }
  }
  try {
    repo.abrirCaixa(10, std::nullopt, loja, std::nullopt, QStringLiteral("u2"), QStringLiteral("t1"));
    ADD_FAILURE() << "um segundo caixa no mesmo terminal foi aberto";
  } catch (const AppException& e) {
    EXPECT_TRUE(QString::fromUtf8(e.what()).contains(sessao.rotulo())) << e.what();
  }
  guarda.semVigiar(
      [&] { b.db_.execute(QStringLiteral("UPDATE caixas SET usuario_id = NULL WHERE id = ?"), {sessao.id}); });
  EXPECT_EQ(repo.getCaixaAberto(loja, QStringLiteral("t1"), QStringLiteral("u2"))->id, sessao.id);
}

TEST_P(EngineSuite, CaixaExpectedCashIsTheSameThroughEveryComputation) {
  CAIXA_BANCO();
  CaixaRepository repo = b.repo();
  b.formaPagamento("fp-din", "Dinheiro", "DINHEIRO");
  b.formaPagamento("fp-pix", "Dinheiro via Pix", "PIX");
  const CaixaModel c = repo.abrirCaixa(10000, std::nullopt, QStringLiteral("f1"), std::nullopt, QStringLiteral("u1"));

  b.venda("v1", c.id, "FINALIZADA", {{"fp-din", "Dinheiro", 5000}, {"fp-pix", "Dinheiro via Pix", 700}});
  b.venda("v2", c.id, "FINALIZADA", {{QVariant(), "dinheiro em espécie", 300}});  // method gone: the name decides
  b.venda("v3", c.id, "SUSPENSA", {{"fp-din", "Dinheiro", 9999}});                // a held sale brought nothing in yet
  b.venda("v4", QStringLiteral("outro-caixa"), "FINALIZADA", {{"fp-din", "Dinheiro", 4444}});
  repo.addMovimentacao(b.mov(c.id, TipoMovimentacaoCaixa::SUPRIMENTO, 2000));
  repo.addMovimentacao(b.mov(c.id, TipoMovimentacaoCaixa::SANGRIA, 3000));
  repo.addMovimentacao(b.mov(c.id, TipoMovimentacaoCaixa::DEVOLUCAO, 1000));
  repo.addMovimentacao(b.mov(c.id, TipoMovimentacaoCaixa::AJUSTE, 999));
  repo.addMovimentacao(b.mov(c.id, TipoMovimentacaoCaixa::SANGRIA, 777, QStringLiteral("CANCELADA")));

  // float 10000 + cash 5300 + supply 2000 - withdrawal 3000 - refund 1000
  const qint64 esperado = 13300;
  EXPECT_EQ(repo.calcularDinheiroEsperado(c.id), esperado);
  EXPECT_EQ(repo.calcularDinheiroEsperado(QStringLiteral("nao-existe")), 0);
  repo.recalcularTotaisCaixa(c.id);
  auto aberto = repo.getCaixaAberto(QStringLiteral("f1"));
  ASSERT_TRUE(aberto);
  EXPECT_EQ(aberto->saldoEsperadoCentavos(), esperado);
  EXPECT_EQ(aberto->suprimentosCentavos, 2000);
  EXPECT_EQ(aberto->sangriasCentavos, 3000 + 777);  // the counter adds what was recorded
  EXPECT_EQ(aberto->devolucoesCentavos, 1000);
  EXPECT_EQ(aberto->totalVendasCentavos, 6000);
  EXPECT_EQ(b.filaDe("movimentacoes_caixa").size(), 5);
  EXPECT_EQ(repo.getMovimentacoes(c.id).size(), 5);

  const auto totais = repo.getTotaisPorFormaPagamento(c.id);
  ASSERT_EQ(totais.size(), 3);
  EXPECT_EQ(totais[0].nome, "Dinheiro");
  EXPECT_EQ(totais[0].totalCentavos, 5000);
  EXPECT_EQ(totais[0].quantidadeVendas, 1);
  EXPECT_EQ(totais[1].tipo, "PIX");
  EXPECT_EQ(totais[2].nome, "dinheiro em espécie");
  EXPECT_EQ(totais[2].tipo, "OUTRO");

  // the recompute at every open of the database follows the same rule
  guarda.semVigiar([&] {
    db->execute(QStringLiteral("UPDATE caixas SET valor_esperado_centavos = 1, total_dinheiro_centavos = 1"));
  });
  DatabaseMigrations::reconciliarTotaisCaixasAbertos(*db);
  const DbRows r = db->rawQuery(QStringLiteral("SELECT valor_esperado_centavos, total_dinheiro_centavos, "
                                               "devolucoes_centavos FROM caixas WHERE id = ?"),
                                {c.id});
  ASSERT_EQ(r.size(), 1);
  EXPECT_EQ(r[0].value("valor_esperado_centavos").toLongLong(), esperado);
  EXPECT_EQ(r[0].value("total_dinheiro_centavos").toLongLong(), 5300);
  EXPECT_EQ(r[0].value("devolucoes_centavos").toLongLong(), 1000);
}

TEST_P(EngineSuite, CaixaClosingStoresTheExpectedCashRecomputedInsideItsTransaction) {
  CAIXA_BANCO();
  CaixaRepository repo = b.repo();
  b.formaPagamento("fp-din", "Dinheiro", "DINHEIRO");
  const CaixaModel c =
      repo.abrirCaixa(10000, std::nullopt, QStringLiteral("f1"), QStringLiteral("Abertura"), QStringLiteral("u1"));
  const qint64 vistoAntes = repo.calcularDinheiroEsperado(c.id);
  b.venda("v1", c.id, "FINALIZADA", {{"fp-din", "Dinheiro", 2500}});  // a sale while the count was made

  // a shortage without its reason is refused, nothing written
  for (const std::optional<QString>& semMotivo :
       {std::optional<QString>(), std::optional<QString>(QStringLiteral(" "))})
    EXPECT_THROW(repo.fecharCaixa(c.id, 12000, semMotivo), AppException);
  EXPECT_EQ(
      db->rawQuery(QStringLiteral("SELECT status FROM caixas WHERE id = ?"), {c.id})[0].value("status").toString(),
      "ABERTO");
  EXPECT_EQ(b.filaDe("caixas"), QStringList{"INSERT"});
  const FechamentoCaixaResultado f = repo.fecharCaixa(c.id, 12000, QStringLiteral("Troco a menos"));
  EXPECT_EQ(vistoAntes, 10000);
  EXPECT_EQ(f.esperadoCentavos, 12500);
  EXPECT_EQ(f.diferencaCentavos, -500);
  const DbRows r = db->rawQuery(QStringLiteral("SELECT * FROM caixas WHERE id = ?"), {c.id});
  ASSERT_EQ(r.size(), 1);
  EXPECT_EQ(r[0].value("status").toString(), "FECHADO");
  EXPECT_EQ(r[0].value("valor_esperado_centavos").toLongLong(), 12500);
  EXPECT_EQ(r[0].value("valor_fechamento_informado_centavos").toLongLong(), 12000);
  EXPECT_EQ(r[0].value("diferenca_centavos").toLongLong(), -500);
  // the closing's reason follows the opening's note, which stays
  EXPECT_EQ(r[0].value("observacao").toString(), "Abertura | Fechamento: Troco a menos");
  EXPECT_FALSE(r[0].value("data_fechamento").isNull());
  // merged into the pending INSERT of the same row, which stays an insert: the server never saw the session
  EXPECT_EQ(b.filaDe("caixas"), QStringList{"INSERT"});
  // so the entry holds the whole session: what the opening wrote reaches the server with the closing
  const QVariantMap enviado = b.payloadDe(QStringLiteral("caixas"), c.id);
  EXPECT_EQ(enviado.value("valor_abertura_centavos").toLongLong(), 10000);
  EXPECT_EQ(enviado.value("filial_id").toString(), "f1");
  EXPECT_EQ(enviado.value("usuario_id").toString(), "u1");
  EXPECT_EQ(enviado.value("numero_sessao").toString(), "SESSAO-0001");
  EXPECT_EQ(enviado.value("dia_operacional_id").toString(), c.diaOperacionalId.value_or(""));
  EXPECT_FALSE(enviado.value("data_abertura").toString().isEmpty());
  EXPECT_EQ(enviado.value("status").toString(), "FECHADO");
  EXPECT_EQ(enviado.value("diferenca_centavos").toLongLong(), -500);

  // a closed session is not closed again, and the caller hears of it
  EXPECT_THROW(repo.fecharCaixa(c.id, 1, QStringLiteral("x")), AppException);
  EXPECT_EQ(db->rawQuery(QStringLiteral("SELECT diferenca_centavos FROM caixas WHERE id = ?"), {c.id})[0]
                .value("diferenca_centavos")
                .toLongLong(),
            -500);

  // a blank closing note leaves the opening's as it was
  const CaixaModel d = repo.abrirCaixa(500, std::nullopt, QStringLiteral("f1"), QStringLiteral("Tarde"), std::nullopt);
  const FechamentoCaixaResultado exato = repo.fecharCaixa(d.id, 500, QStringLiteral("  "));
  EXPECT_EQ(exato.diferencaCentavos, 0);
  EXPECT_EQ(db->rawQuery(QStringLiteral("SELECT observacao FROM caixas WHERE id = ?"), {d.id})[0]
                .value("observacao")
                .toString(),
            "Tarde");
  // an exact count without a note keeps the opening note
  const CaixaModel e = repo.abrirCaixa(300, std::nullopt, QStringLiteral("f1"), QStringLiteral("Noite"), std::nullopt);
  EXPECT_EQ(repo.fecharCaixa(e.id, 300, std::nullopt).diferencaCentavos, 0);
  EXPECT_EQ(db->rawQuery(QStringLiteral("SELECT observacao FROM caixas WHERE id = ?"), {e.id})[0]
                .value("observacao")
                .toString(),
            "Noite");
  const auto hist = repo.getHistoricoCaixas();
  ASSERT_EQ(hist.size(), 3);
  EXPECT_EQ(hist[1].id, d.id);
  EXPECT_EQ(hist[2].totalVendasCentavos, 2500);
}

TEST_P(EngineSuite, CaixaWithdrawalNeverTakesMoreThanTheDrawerAndSupplyMustBePositive) {
  CAIXA_BANCO();
  CaixaRepository repo = b.repo();
  b.formaPagamento("fp-din", "Dinheiro", "DINHEIRO");
  b.formaPagamento("fp-deb", "Cartão de Débito", "DEBITO");
  const CaixaModel c = repo.abrirCaixa(10000, std::nullopt, QStringLiteral("f1"), std::nullopt, QStringLiteral("u1"));
  b.venda("v1", c.id, "FINALIZADA", {{"fp-din", "Dinheiro", 16290}, {"fp-deb", "Cartão de Débito", 2900}});
  repo.recalcularTotaisCaixa(c.id);
  // the drawer: 100,00 + 162,90 in cash; the card is not in it
  const qint64 gaveta = 26290;
  const auto recusa = [&](TipoMovimentacaoCaixa tipo, qint64 valor) -> QString {
    try {
      repo.addMovimentacao(b.mov(c.id, tipo, valor));
    } catch (const AppException& e) {
      return e.mensagem();
    }
    return {};
  };
  EXPECT_EQ(recusa(TipoMovimentacaoCaixa::SANGRIA, 30000),
            QStringLiteral("Sangria de R$ 300,00 recusada: a gaveta tem R$ 262,90 em dinheiro. Retire no máximo o "
                           "dinheiro em caixa."));
  EXPECT_EQ(recusa(TipoMovimentacaoCaixa::SANGRIA, gaveta + 1).isEmpty(), false);
  EXPECT_EQ(recusa(TipoMovimentacaoCaixa::SANGRIA, 0),
            QStringLiteral("Informe um valor maior que zero para a sangria."));
  EXPECT_EQ(recusa(TipoMovimentacaoCaixa::SUPRIMENTO, -500),
            QStringLiteral("Informe um valor maior que zero para o suprimento."));
  EXPECT_EQ(recusa(TipoMovimentacaoCaixa::SUPRIMENTO, 0),
            QStringLiteral("Informe um valor maior que zero para o suprimento."));
  // nothing of the refusals was written
  EXPECT_EQ(b.contar("movimentacoes_caixa"), 0);
  EXPECT_TRUE(b.filaDe("movimentacoes_caixa").isEmpty());
  const auto linha = [&] { return db->rawQuery(QStringLiteral("SELECT * FROM caixas WHERE id = ?"), {c.id})[0]; };
  EXPECT_EQ(linha().value("sangrias_centavos").toLongLong(), 0);
  EXPECT_EQ(linha().value("valor_esperado_centavos").toLongLong(), gaveta);
  // the per-method figures follow the session before its closing
  EXPECT_EQ(linha().value("total_debito_centavos").toLongLong(), 2900);
  EXPECT_EQ(linha().value("total_pix_centavos").toLongLong(), 0);

  // the whole drawer may go, then not a centavo more; a supply makes room again
  EXPECT_EQ(recusa(TipoMovimentacaoCaixa::SANGRIA, gaveta), QString());
  EXPECT_FALSE(recusa(TipoMovimentacaoCaixa::SANGRIA, 1).isEmpty());
  EXPECT_EQ(recusa(TipoMovimentacaoCaixa::SUPRIMENTO, 5000), QString());
  EXPECT_EQ(recusa(TipoMovimentacaoCaixa::SANGRIA, 5000), QString());
  EXPECT_EQ(linha().value("valor_esperado_centavos").toLongLong(), 0);
  EXPECT_EQ(linha().value("sangrias_centavos").toLongLong(), gaveta + 5000);

  // a closed session takes no movement
  repo.fecharCaixa(c.id, 0, std::nullopt);
  EXPECT_EQ(recusa(TipoMovimentacaoCaixa::SUPRIMENTO, 100), QStringLiteral("A sessão de caixa não está aberta."));
  EXPECT_EQ(b.contar("movimentacoes_caixa"), 3);
}

// A payment stays in its method's total until its refund is confirmed: a card's by its charge, a
// payment without one by the drawer's refund of the sale. The closing stores those figures, and
// the drawer's entries less its exits are its balance.
TEST_P(EngineSuite, CaixaPaymentStaysInItsMethodUntilItsRefundIsConfirmed) {
  CAIXA_BANCO();
  CaixaRepository repo = b.repo();
  b.formaPagamento("fp-din", "Dinheiro", "DINHEIRO");
  b.formaPagamento("fp-deb", "Cartão de Débito", "DEBITO");
  const CaixaModel c = repo.abrirCaixa(10000, std::nullopt, QStringLiteral("f1"), std::nullopt, QStringLiteral("u1"));
  const auto cobranca = [&](const char* id, const char* status) {
    guarda.semVigiar([&] { db->insert("payment_transactions", {{"id", id}, {"status", status}}); });
  };
  const auto comCobranca = [&](const char* pagamento, const char* transacao) {
    guarda.semVigiar([&] {
      db->rawUpdate("UPDATE venda_pagamentos SET payment_transaction_id = ? WHERE id = ?", {transacao, pagamento});
    });
  };
  // two cards on one sale, one refund refused: 60,00 given back, 40,00 still taken
  b.venda("v1", c.id, "RECONCILIACAO_NECESSARIA", {{"fp-deb", "Cartão de Débito", 6000}, {"fp-deb", "Débito", 4000}});
  cobranca("tx-a", "REFUNDED");
  cobranca("tx-b", "APPROVED");
  comCobranca("v1-p1", "tx-a");
  comCobranca("v1-p2", "tx-b");
  b.venda("v2", c.id, "FINALIZADA", {{"fp-deb", "Cartão de Débito", 1500}});
  // cancelled, its card refunded
  b.venda("v3", c.id, "CANCELADA", {{"fp-deb", "Cartão de Débito", 700}});
  cobranca("tx-d", "REFUNDED");
  comCobranca("v3-p1", "tx-d");
  // pending at the authority, its cash given back by the drawer
  b.venda("v4", c.id, "CANCELAMENTO_PENDENTE", {{"fp-din", "Dinheiro", 2000}});
  MovimentacaoCaixaModel estorno = b.mov(c.id, TipoMovimentacaoCaixa::DEVOLUCAO, 2000);
  estorno.referenciaTipo = QStringLiteral("VENDA");
  estorno.referenciaId = QStringLiteral("v4");
  repo.addMovimentacao(estorno);
  // pending, its cash not given back yet
  b.venda("v5", c.id, "RECONCILIACAO_NECESSARIA", {{"fp-din", "Dinheiro", 300}});
  repo.addMovimentacao(b.mov(c.id, TipoMovimentacaoCaixa::SUPRIMENTO, 1000));
  repo.addMovimentacao(b.mov(c.id, TipoMovimentacaoCaixa::SANGRIA, 500));

  qint64 debito = 0, dinheiro = 0;
  for (const TotalFormaPagamentoModel& t : repo.getTotaisPorFormaPagamento(c.id))
    (t.tipo == QLatin1String("DEBITO") ? debito : dinheiro) += t.totalCentavos;
  EXPECT_EQ(debito, 4000 + 1500);
  EXPECT_EQ(dinheiro, 300);

  // in: float 100,00 + cash sales 23,00 (the one cancelled later too) + supply 10,00;
  // out: withdrawal 5,00 + the refund 20,00
  const CaixaSomas::Gaveta g = repo.figurasDaGaveta(c.id);
  EXPECT_EQ(g.entradas(), 10000 + 2000 + 300 + 1000);
  EXPECT_EQ(g.saidas(), 500 + 2000);
  EXPECT_EQ(g.saldo(), repo.calcularDinheiroEsperado(c.id));
  EXPECT_EQ(g.saldo(), 10800);

  const FechamentoCaixaResultado f = repo.fecharCaixa(c.id, 10800, std::nullopt);
  EXPECT_EQ(f.diferencaCentavos, 0);
  const DbRows r = db->rawQuery(QStringLiteral("SELECT total_debito_centavos FROM caixas WHERE id = ?"), {c.id});
  ASSERT_EQ(r.size(), 1);
  EXPECT_EQ(r[0].value("total_debito_centavos").toLongLong(), 5500);
}

TEST_P(EngineSuite, CaixaOperationalDayRequiresADateAndClosedSessions) {
  CAIXA_BANCO();
  CaixaRepository repo = b.repo();
  const DiaOperacionalRepository& dias = repo.dias();
  for (const char* ruim : {"27/08/2026", "2026-02-30", "2026-8-27", "amanhã", ""}) {
    EXPECT_THROW(dias.abrirNovoDiaOperacional(QString::fromUtf8(ruim), {}, QStringLiteral("u1")), AppException) << ruim;
  }
  EXPECT_EQ(b.contar("dias_operacionais"), 0);

  const DiaOperacionalModel dia =
      dias.abrirNovoDiaOperacional(QStringLiteral(" 2026-08-27 "), QStringLiteral(" Segunda "), QStringLiteral("u1"));
  EXPECT_EQ(dia.dataOperacional, "2026-08-27");
  EXPECT_EQ(dia.observacao.value_or(""), "Segunda");
  try {
    dias.abrirNovoDiaOperacional(QStringLiteral("2026-08-28"), {}, QStringLiteral("u1"));
    ADD_FAILURE() << "second open day";
  } catch (const AppException& e) {
    EXPECT_EQ(e.mensagem(),
              QStringLiteral("Já existe um Dia Operacional aberto (2026-08-27). Encerre-o antes de abrir um novo."));
  }

  const CaixaModel c = repo.abrirCaixa(100, dia.id, QStringLiteral("f1"), std::nullopt, QStringLiteral("u1"));
  repo.iniciarConferencia(c.id);
  EXPECT_THROW(dias.encerrarDiaOperacional(dia.id, {}, QStringLiteral("u1")), AppException);
  repo.fecharCaixa(c.id, 100, std::nullopt);
  dias.encerrarDiaOperacional(dia.id, QString(), QStringLiteral("u9"));
  const auto lido = dias.getById(dia.id);
  ASSERT_TRUE(lido);
  EXPECT_EQ(lido->status, "ENCERRADO");
  EXPECT_EQ(lido->encerradoPor.value_or(""), "u9");
  EXPECT_EQ(lido->observacao.value_or("x"), "");
  EXPECT_FALSE(dias.getDiaOperacionalAberto());
  EXPECT_EQ(b.filaDe("dias_operacionais"), QStringList{"INSERT"});  // the pending INSERT took the change
  EXPECT_EQ(dias.getHistoricoDias().size(), 1);
}
