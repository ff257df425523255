// The sale finalisation on every engine: one transaction with all its rows, a refused sale
// that leaves nothing (a payment link that cannot be written refuses it too), and a
// tolerated failure (the audit row) that never spoils the sale where a failed statement
// aborts the whole transaction. The tables are made here
// with the columns the sale writes (the server schema is not this module's).
#include "banco_do_programa.h"
#include "contador_de_pedidos.h"
#include "core/database/adapters/mysql_connection.h"
#include "core/database/adapters/postgresql_connection.h"
#include "core/database/colunas_conhecidas.h"
#include "core/database/proxy/server_database_proxy.h"
#include "dois_terminais.h"
#include "doubles/outbox_teste.h"
#include "engine_suite.h"

#include "core/app_exception.h"
#include "core/database/sync_payload_codec.h"
#include "core/utils/clock.h"
#include "core/utils/uuid_util.h"
#include "models/usuario_model.h"
#include "repositories/cliente_repository.h"
#include "repositories/cobranca_registros_repository.h"
#include "repositories/conta_pagar_repository.h"
#include "repositories/cte_repository.h"
#include "repositories/despesa_recorrente_repository.h"
#include "repositories/dfe_document_repository.h"
#include "repositories/estoque_repository.h"
#include "repositories/lista_servico_repository.h"
#include "repositories/livro_caixa_repository.h"
#include "repositories/motorista_repository.h"
#include "repositories/movimentacao_estoque_repository.h"
#include "repositories/natureza_operacao_repository.h"
#include "repositories/nbs_repository.h"
#include "repositories/nfse_repository.h"
#include "repositories/notificacao_repository.h"
#include "repositories/numeracao_vendas.h"
#include "repositories/ordem_servico_repository.h"
#include "repositories/pedido_compra_repository.h"
#include "repositories/pre_entrada_repository.h"
#include "repositories/produto_fornecedor_repository.h"
#include "repositories/relatorio_repository.h"
#include "repositories/rota_repository.h"
#include "repositories/seguradora_repository.h"
#include "repositories/servico_repository.h"
#include "repositories/transportadora_repository.h"
#include "repositories/veiculo_repository.h"
#include "repositories/venda_repository.h"
#include "repositories/viagem_repository.h"
#include "scratch_databases.h"
#include "services/labels/etiqueta_selecao_produto_service.h"
#include "services/sync_service/sync_outbox_repository.h"
#include "support/preparo_do_teste.h"
#include "support/test_env.h"

#include <QJsonDocument>

#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <functional>
#include <iostream>
#include <mutex>
#include <thread>

namespace {

// Order matters: venda_itens and venda_pagamentos reference vendas, so vendas is created before
// them. The audit table is left out on purpose of the list, since its absence is itself a case;
// criarAuditoria adds it. The UNIQUE on numero_venda makes a repeated sale number fail at the
// database, and the one on (armazem_id, produto_id) allows a single balance per product and
// warehouse.
const char* const kVendaTabelas[] = {
    "CREATE TABLE dias_operacionais (id TEXT PRIMARY KEY, status TEXT NOT NULL, aberto_em TEXT NOT NULL)",
    "CREATE TABLE caixas (id TEXT PRIMARY KEY, dia_operacional_id TEXT, filial_id TEXT, data_abertura TEXT NOT NULL, "
    "valor_abertura_centavos INTEGER NOT NULL DEFAULT 0, total_dinheiro_centavos INTEGER NOT NULL DEFAULT 0, "
    "sangrias_centavos INTEGER NOT NULL DEFAULT 0, suprimentos_centavos INTEGER NOT NULL DEFAULT 0, "
    "devolucoes_centavos INTEGER NOT NULL DEFAULT 0, valor_esperado_centavos INTEGER, status TEXT NOT NULL, "
    "total_pix_centavos INTEGER NOT NULL DEFAULT 0, total_debito_centavos INTEGER NOT NULL DEFAULT 0, "
    "total_credito_centavos INTEGER NOT NULL DEFAULT 0, total_outros_centavos INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE movimentacoes_caixa (id TEXT PRIMARY KEY, caixa_id TEXT NOT NULL, tipo TEXT NOT NULL, "
    "valor_centavos INTEGER NOT NULL, status TEXT NOT NULL DEFAULT 'ATIVA', referencia_tipo TEXT, referencia_id "
    "TEXT)",
    "CREATE TABLE formas_pagamento (id TEXT PRIMARY KEY, nome TEXT NOT NULL, tipo TEXT NOT NULL, icone TEXT, "
    "cor_hex TEXT)",
    "CREATE TABLE produtos (id TEXT PRIMARY KEY, descricao TEXT NOT NULL, estoque REAL NOT NULL DEFAULT 0, "
    "foto_path TEXT, atualizado_em TEXT)",
    "CREATE TABLE armazens (id TEXT PRIMARY KEY, empresa_id TEXT NOT NULL, filial_id TEXT NOT NULL, "
    "is_padrao INTEGER NOT NULL DEFAULT 0, ativo INTEGER NOT NULL DEFAULT 1, deletado_em TEXT)",
    "CREATE TABLE armazem_estoque_saldos (id TEXT PRIMARY KEY, empresa_id TEXT NOT NULL, filial_id TEXT NOT NULL, "
    "armazem_id TEXT NOT NULL, produto_id TEXT NOT NULL, quantidade REAL NOT NULL DEFAULT 0, "
    "atualizado_em TEXT NOT NULL, UNIQUE (armazem_id, produto_id))",
    "CREATE TABLE vendas (id TEXT PRIMARY KEY, numero_venda TEXT NOT NULL UNIQUE, data_hora TEXT NOT NULL, "
    "dia_operacional_id TEXT, cliente_id TEXT, cliente_nome TEXT, cliente_cpf_cnpj TEXT, "
    "subtotal_centavos INTEGER NOT NULL, desconto_centavos INTEGER NOT NULL DEFAULT 0, "
    "acrescimo_centavos INTEGER NOT NULL DEFAULT 0, total_centavos INTEGER NOT NULL, "
    "valor_recebido_centavos INTEGER NOT NULL DEFAULT 0, troco_centavos INTEGER NOT NULL DEFAULT 0, "
    "forma_pagamento_id TEXT, forma_pagamento TEXT NOT NULL, status TEXT NOT NULL, caixa_id TEXT, observacao TEXT, "
    "version INTEGER NOT NULL DEFAULT 1, filial_id TEXT, armazem_id TEXT, documento_fiscal_id TEXT, "
    "modelo_fiscal TEXT, serie_fiscal TEXT, numero_fiscal INTEGER, chave_acesso_fiscal TEXT, "
    "status_fiscal TEXT NOT NULL DEFAULT 'NAO_FISCAL', natureza_operacao_id TEXT, usuario_id TEXT, "
    "usuario_nome TEXT, terminal_id TEXT, terminal_nome TEXT, deletado_em TEXT, atualizado_em TEXT)",
    "CREATE TABLE venda_itens (id TEXT PRIMARY KEY, venda_id TEXT NOT NULL REFERENCES vendas(id), "
    "produto_id TEXT NOT NULL, codigo_produto TEXT NOT NULL, descricao_produto TEXT NOT NULL, quantidade REAL NOT "
    "NULL, "
    "preco_unitario_centavos INTEGER NOT NULL, preco_custo_centavos INTEGER NOT NULL DEFAULT 0, "
    "desconto_centavos INTEGER NOT NULL DEFAULT 0, total_centavos INTEGER NOT NULL, preco_base_centavos INTEGER, "
    "promocao_id TEXT, promocao_item_id TEXT, tipo_promocao TEXT, desconto_promocao_centavos INTEGER NOT NULL DEFAULT "
    "0, "
    "percentual_desconto_promocao REAL NOT NULL DEFAULT 0, is_promocao INTEGER NOT NULL DEFAULT 0, promocao_nome TEXT)",
    "CREATE TABLE venda_pagamentos (id TEXT PRIMARY KEY, venda_id TEXT NOT NULL REFERENCES vendas(id), "
    "forma_pagamento_id TEXT, forma_pagamento_nome TEXT NOT NULL, valor_centavos INTEGER NOT NULL, "
    "valor_recebido_centavos INTEGER NOT NULL, troco_centavos INTEGER NOT NULL DEFAULT 0, data_hora TEXT NOT NULL, "
    "acrescimo_centavos INTEGER NOT NULL DEFAULT 0, taxa_operadora_centavos INTEGER NOT NULL DEFAULT 0, "
    "valor_liquido_centavos INTEGER NOT NULL DEFAULT 0, operadora_nome TEXT, dias_recebimento INTEGER, "
    "data_prevista_recebimento TEXT, parcelas INTEGER NOT NULL DEFAULT 1, payment_transaction_id TEXT, provider TEXT, "
    "terminal_id TEXT, card_brand TEXT, nsu TEXT, authorization_code TEXT, tipo_integracao TEXT NOT NULL DEFAULT '2', "
    "cnpj_credenciadora TEXT)",
    "CREATE TABLE movimentacoes_estoque (id TEXT PRIMARY KEY, produto_id TEXT NOT NULL, venda_id TEXT, "
    "tipo TEXT NOT NULL, quantidade REAL NOT NULL, motivo TEXT NOT NULL, data_hora TEXT NOT NULL, filial_id TEXT, "
    "armazem_id TEXT, origem_tipo TEXT, origem_id TEXT, usuario_id TEXT, version INTEGER NOT NULL DEFAULT 1)",
    "CREATE TABLE contas_receber (id TEXT PRIMARY KEY, descricao TEXT NOT NULL, cliente_id TEXT, cliente_nome TEXT, "
    "venda_id TEXT, documento_numero TEXT, valor_centavos INTEGER NOT NULL, data_emissao TEXT NOT NULL, "
    "data_vencimento TEXT NOT NULL, status TEXT NOT NULL, forma_pagamento_nome TEXT, observacao TEXT, "
    "version INTEGER NOT NULL DEFAULT 1, criado_em TEXT NOT NULL, taxa_operadora_centavos INTEGER NOT NULL DEFAULT 0, "
    "valor_liquido_centavos INTEGER NOT NULL DEFAULT 0, operadora_nome TEXT, desconto_centavos INTEGER NOT NULL "
    "DEFAULT 0, juros_multa_centavos INTEGER NOT NULL DEFAULT 0, valor_recebido_centavos INTEGER NOT NULL DEFAULT 0, "
    "deletado_em TEXT)",
    "CREATE TABLE clientes (id TEXT PRIMARY KEY, nome TEXT NOT NULL, limite_credito_centavos INTEGER NOT NULL "
    "DEFAULT 0)",
    "CREATE TABLE vendas_numeracao (id TEXT PRIMARY KEY, ultimo_numero INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE vendas_numeracao_faixas (id TEXT PRIMARY KEY, tenant_id TEXT NOT NULL, inicio INTEGER NOT NULL, "
    "fim INTEGER NOT NULL, proximo INTEGER NOT NULL, concedida_em TEXT NOT NULL)",
    // the drawer's per-method totals read a card payment's charge
    "CREATE TABLE payment_transactions (id TEXT PRIMARY KEY, sale_id TEXT, status TEXT, amount_cents INTEGER, "
    "tef_status_confirmacao TEXT, atualizado_em TEXT)",
    "CREATE TABLE livro_caixa (id TEXT PRIMARY KEY, data_movimento TEXT NOT NULL, tipo TEXT NOT NULL, descricao TEXT "
    "NOT NULL, documento_numero TEXT, valor_centavos INTEGER NOT NULL, local_conta_id TEXT, local_conta_destino_id "
    "TEXT, plano_conta_id TEXT, origem TEXT NOT NULL DEFAULT 'MANUAL', origem_id TEXT, forma_pagamento_nome TEXT, "
    "observacao TEXT, usuario_nome TEXT, version INTEGER NOT NULL DEFAULT 1, criado_em TEXT NOT NULL, atualizado_em "
    "TEXT, deletado_em TEXT, deletado_por TEXT)",
};
// Drop order: the tables that hold a foreign key to vendas come before vendas itself, or an engine
// that enforces the reference would refuse the drop. A table added to the list above needs its
// name here too. audit_logs is named although the constructor does not create it, so one left by
// an earlier test cannot turn a missing-audit case into an ordinary one.
const char* const kVendaNomes[] = {"livro_caixa",
                                   "clientes",
                                   "vendas_numeracao_faixas",
                                   "vendas_numeracao",
                                   "payment_transactions",
                                   "audit_logs",
                                   "contas_receber",
                                   "movimentacoes_estoque",
                                   "venda_pagamentos",
                                   "venda_itens",
                                   "vendas",
                                   "armazem_estoque_saldos",
                                   "armazens",
                                   "produtos",
                                   "formas_pagamento",
                                   "movimentacoes_caixa",
                                   "caixas",
                                   "dias_operacionais"};

// Rebuilds the sale's tables on the engine under test, seeds a small shop, and gives the tests a
// repository whose queue rows land in a real outbox table of the same database. The object must
// stay where it was built: its port holds a lambda that captured this, and the repositories it
// hands out keep the port's address.
class VendaBanco {
 public:
  // The queue is built from the outbox parameter, not from outbox_, because members are
  // initialised in declaration order and outbox_ is declared last. The old tables are dropped
  // before anything is created, so the constructor works on a database where a previous test left
  // the same names.
  VendaBanco(std::shared_ptr<Database> db, QStringList& created, const QString& outbox, const QString& dead)
      : db_(std::move(db)), fila(Clock::system(), {outbox, dead}), outbox_(outbox) {
    Database& d = *db_;
    for (const char* t : kVendaNomes) d.execute(QStringLiteral("DROP TABLE IF EXISTS ") + QString::fromLatin1(t));
    for (const QString& t : {outbox, dead}) d.execute(QStringLiteral("DROP TABLE IF EXISTS ") + t);
    for (const char* sql : kVendaTabelas) d.execute(QString::fromLatin1(sql));
    // The outbox and dead-letter tables take their names from the caller, unlike the sale's
    // tables, whose names are fixed by the SQL of the repositories. The names are then added to
    // created next to the fixed ones.
    d.execute(QStringLiteral("CREATE TABLE %1 (id TEXT PRIMARY KEY, tenant_id TEXT, store_id TEXT, device_id TEXT, "
                             "entity TEXT NOT NULL, entity_id TEXT NOT NULL, operation TEXT NOT NULL, "
                             "base_version INTEGER NOT NULL DEFAULT 1, payload TEXT NOT NULL, "
                             "status TEXT NOT NULL DEFAULT 'PENDING', attempts INTEGER DEFAULT 0, "
                             "created_at TEXT NOT NULL, updated_at TEXT, next_attempt_at TEXT, synced_at TEXT, "
                             "last_error TEXT)")
                  .arg(outbox));
    d.execute(QStringLiteral("CREATE TABLE %1 (id TEXT PRIMARY KEY, event_id TEXT NOT NULL, entity TEXT NOT NULL, "
                             "entity_id TEXT NOT NULL, operation TEXT NOT NULL, payload TEXT NOT NULL, "
                             "attempts INTEGER NOT NULL, failed_at TEXT NOT NULL, error_reason TEXT NOT NULL)")
                  .arg(dead));
    created << outbox << dead;
    for (const char* t : kVendaNomes) created.prepend(QString::fromLatin1(t));

    // A sale that goes through is stamped with this operating day: the test of a whole sale
    // expects dia-1 on it without having set it.
    d.insert("dias_operacionais", {{"id", "dia-1"}, {"status", "ABERTO"}, {"aberto_em", "2026-01-01T08:00:00.000Z"}});
    // The open session starts with 100,00 in the drawer, while valor_esperado_centavos stays NULL
    // because the column has no default. A test that checks the expected amount has to give it a
    // starting value first.
    d.insert("caixas", {{"id", "cx-aberto"},
                        {"filial_id", "f1"},
                        {"data_abertura", "2026-01-01T08:00:00.000Z"},
                        {"valor_abertura_centavos", 10000},
                        {"status", "ABERTO"}});
    // The closed session exists for one refusal: a sale that names it must be turned away for the
    // session and not for an unknown id.
    d.insert("caixas", {{"id", "cx-fechado"},
                        {"filial_id", "f1"},
                        {"data_abertura", "2026-01-01T08:00:00.000Z"},
                        {"status", "FECHADO"}});
    // The sales built here name their payment method by its text and carry no method id, so these
    // names must match the ones in vendaPadrao and in the on-account test, accents and slash
    // included.
    d.insert("formas_pagamento", {{"id", "fp-din"}, {"nome", "Dinheiro"}, {"tipo", "DINHEIRO"}});
    d.insert("formas_pagamento", {{"id", "fp-cred"}, {"nome", "Cartão de Crédito"}, {"tipo", "CARTAO_CREDITO"}});
    d.insert("formas_pagamento", {{"id", "fp-fiado"}, {"nome", "Fiado / Crédito Loja"}, {"tipo", "FIADO"}});
    // The one warehouse of branch f1 is marked as its default. Sales give only the branch, and the
    // tests expect arm-1 to be picked from it.
    d.insert("armazens", {{"id", "arm-1"}, {"empresa_id", "e1"}, {"filial_id", "f1"}, {"is_padrao", 1}});
    // Stock is held twice, as the product's overall figure and as the warehouse balance, and both
    // start at 5 so they agree. A finished sale lowers both, and the tests read sometimes one and
    // sometimes the other to see that neither is forgotten.
    for (const char* p : {"p1", "p2", "p3"}) {
      d.insert("produtos",
               {{"id", p}, {"descricao", QStringLiteral("Produto %1").arg(QLatin1String(p))}, {"estoque", 5}});
      d.insert("armazem_estoque_saldos", {{"id", QStringLiteral("s-%1").arg(QLatin1String(p))},
                                          {"empresa_id", "e1"},
                                          {"filial_id", "f1"},
                                          {"armazem_id", "arm-1"},
                                          {"produto_id", p},
                                          {"quantidade", 5},
                                          {"atualizado_em", "2026-01-01T08:00:00.000Z"}});
    }
  }

  // Each call builds a fresh repository over the same database and port, so nothing a repository
  // might remember carries over from one call to the next. A test that wants one repository across
  // several steps keeps the returned value.
  VendaRepository repo() {
    VendaRepository::Dependencias dep;
    dep.database = db_;
    dep.outbox = &port;
    return VendaRepository(dep);
  }

  // The line total is cut to whole cents, not rounded. The values used here come out exact, such
  // as 0.5 x 2000 = 1000, so the header totals written by hand in the callers match the sum of the
  // lines.
  static VendaItemModel item(const char* produto, double qtd, qint64 preco) {
    VendaItemModel i;
    i.produtoId = QString::fromLatin1(produto);
    i.codigoProduto = i.produtoId;
    i.descricaoProduto = QStringLiteral("Produto ") + i.produtoId;
    i.quantidade = qtd;
    i.precoUnitarioCentavos = preco;
    i.totalCentavos = static_cast<qint64>(qtd * preco);
    return i;
  }

  // Three lines paid in cash and by credit card with a fee, in the open session.
  VendaModel vendaPadrao(const QString& transacaoId = {}) {
    // No id is set, so the sale is a new one unless the caller assigns an id. Tests that save a
    // draft and then finish it must give both the same id, or they would be two sales.
    VendaModel v;
    // 2 x 500 + 1 x 1500 + 0.5 x 2000 = 3500, which is also the 1000 in cash plus the 2500 by card
    // below. Whoever changes a line must change the totals and the payments with it. The half unit
    // checks that quantities are kept as fractions through stock and items.
    v.itens = {item("p1", 2, 500), item("p2", 1, 1500), item("p3", 0.5, 2000)};
    v.subtotalCentavos = v.totalCentavos = v.valorRecebidoCentavos = 3500;
    v.caixaId = QStringLiteral("cx-aberto");
    v.filialId = QStringLiteral("f1");
    VendaPagamentoModel din;
    din.formaPagamentoNome = QStringLiteral("Dinheiro");
    din.valorCentavos = din.valorRecebidoCentavos = 1000;
    VendaPagamentoModel cartao;
    cartao.formaPagamentoNome = QStringLiteral("Cartão de Crédito");
    cartao.valorCentavos = cartao.valorRecebidoCentavos = 2500;
    // The fee is the acquirer's part of the card payment: 2500 - 125 leaves the 2375 that the
    // receivable must show as its net value.
    cartao.taxaOperadoraCentavos = 125;
    // Without a transaction id the payment has no charge to link to, which is how most of the
    // tests sell. With one, the sale must also write its own id on that payment_transactions row.
    if (!transacaoId.isEmpty()) cartao.paymentTransactionId = transacaoId;
    v.pagamentos = {din, cartao};
    return v;
  }

  // the audit table as the local schema has it (its indexes are not this test's)
  void criarAuditoria() {
    db_->execute(QStringLiteral(
        "CREATE TABLE audit_logs (id TEXT PRIMARY KEY, evento TEXT NOT NULL, acao TEXT NOT NULL DEFAULT 'UPDATE', "
        "source TEXT NOT NULL DEFAULT 'USER', operation_id TEXT, usuario_id TEXT, usuario_nome TEXT, empresa_id TEXT, "
        "filial_id TEXT, terminal_id TEXT, entidade_tipo TEXT, entidade_id TEXT, detalhes_json TEXT, before_json TEXT, "
        "after_json TEXT, motivo TEXT, versao INTEGER NOT NULL DEFAULT 1, criado_em TEXT NOT NULL, usuario_perfil "
        "TEXT, "
        "autorizador_id TEXT, autorizador_nome TEXT, autorizador_perfil TEXT, ip_origem TEXT, modulo TEXT, "
        "descricao TEXT, situacao TEXT, origem TEXT DEFAULT 'Terminal local', sync_status TEXT DEFAULT 'pending')"));
  }

  // A query that yields no value becomes -1, so an expectation of zero cannot be met by a row that
  // is not there.
  qint64 contar(const QString& sql, const QVariantList& args = {}) {
    return db_->firstIntValue(sql, args).value_or(-1);
  }
  // Sorted by entity and with repeats kept, so a test can compare the whole list: three stock
  // moves appear as three equal entries, whatever order they were queued in.
  QStringList entidadesNaFila() {
    QStringList out;
    for (const DbRow& r : db_->rawQuery(QStringLiteral("SELECT entity FROM %1 ORDER BY entity").arg(outbox_)))
      out << r.value("entity").toString();
    return out;
  }
  // Reads the stored payload through SyncPayloadCodec before parsing it, because the column does
  // not have to hold plain JSON text. It takes the first queued row of vendas, so it suits a test
  // that has queued a single sale.
  QVariantMap payloadDaVenda() {
    const QString json = SyncPayloadCodec::texto(
        db_->rawQuery(QStringLiteral("SELECT payload FROM %1 WHERE entity = 'vendas'").arg(outbox_))
            .value(0)
            .value("payload"));
    return QJsonDocument::fromJson(json.toUtf8()).object().toVariantMap();
  }

  std::shared_ptr<Database> db_;
  SyncOutboxRepository fila;
  // Stands between the repository and the real outbox: each entry the repository hands over
  // becomes an event written with the caller's own executor. The queue row therefore lives in the
  // sale's transaction and disappears with it when the sale is refused, which the tests on refused
  // sales rely on. The lambda reaches fila when it is called, not when it is built.
  OutboxDeTeste port{[this](DatabaseExecutor& tx, const OutboxDeTeste::Entrada& en) {
    SyncOutboxEvento e;
    e.entity = en.entity;
    e.entityId = en.entityId;
    e.operation = en.operation;
    e.payload = en.row;
    fila.enqueueInTransaction(tx, e);
  }};
  QString outbox_;
};

}  // namespace

// Works only inside a test of EngineSuite, since it reads db, created and table() from the
// fixture. It always names the object b, so a test can use it once per scope.
#define VENDA_BANCO() VendaBanco b(db, created, table("outbox"), table("dead"))

// One sale with an item in fractions, cash, a card with a fee and a linked charge touches every
// table the finalisation writes. The test then reads each of them back, so a write that is dropped
// or moved out of the sale shows up here first.
TEST_P(EngineSuite, VendaFinalizadaGravaTudoNumaTransacao) {
  VENDA_BANCO();
  b.criarAuditoria();
  db->execute("DROP TABLE payment_transactions");
  db->execute(
      "CREATE TABLE payment_transactions (id TEXT PRIMARY KEY, sale_id TEXT, status TEXT, amount_cents INTEGER, "
      "tef_status_confirmacao TEXT, atualizado_em TEXT)");
  // An approved charge for exactly the card's 2500, still without a sale. The sale below names it
  // as tx-1 and must fill in its sale_id.
  db->insert("payment_transactions", {{"id", "tx-1"}, {"status", "APPROVED"}, {"amount_cents", 2500}});
  guarda.armar(db);

  // The second argument says whether stock may go below zero. With false, the balance of 5 must
  // cover each product, which the quantities 2, 1 and 0.5 do.
  const VendaModel v = b.repo().finalizarVenda(b.vendaPadrao(QStringLiteral("tx-1")), false);

  // The first number of an empty series, padded to six digits. Day and warehouse were not given by
  // the caller: they come from the open day and from the default warehouse of the branch.
  EXPECT_EQ(v.numeroVenda, QStringLiteral("000001"));
  EXPECT_EQ(v.diaOperacionalId, QStringLiteral("dia-1"));
  EXPECT_EQ(v.armazemId, QStringLiteral("arm-1"));
  EXPECT_EQ(b.contar("SELECT COUNT(*) FROM vendas WHERE status = 'FINALIZADA'"), 1);
  EXPECT_EQ(b.contar("SELECT COUNT(*) FROM venda_itens WHERE venda_id = ?", {v.id}), 3);
  EXPECT_EQ(b.contar("SELECT COUNT(*) FROM venda_pagamentos WHERE venda_id = ?", {v.id}), 2);
  EXPECT_EQ(b.contar("SELECT COUNT(*) FROM movimentacoes_estoque WHERE venda_id = ?", {v.id}), 3);
  // The warehouse balance of p1 goes from 5 to 3 after selling 2, and below, the product's own
  // figure for p3 goes from 5 to 4.5 after selling half a unit. Two products and two figures are
  // read so that an update of only one of the tables cannot pass.
  EXPECT_DOUBLE_EQ(db->rawQuery("SELECT quantidade FROM armazem_estoque_saldos WHERE produto_id = 'p1'")
                       .value(0)
                       .value("quantidade")
                       .toDouble(),
                   3);
  EXPECT_DOUBLE_EQ(db->rawQuery("SELECT estoque FROM produtos WHERE id = 'p3'").value(0).value("estoque").toDouble(),
                   4.5);
  // Only the card leaves a receivable; the cash is already in the drawer. Its net value is 2500 -
  // 125 = 2375.
  const DbRow cr = db->rawQuery("SELECT * FROM contas_receber").value(0);
  EXPECT_EQ(cr.value("valor_liquido_centavos").toLongLong(), 2375);
  // The card is expected to pay 30 days after the sale. A day of tolerance is allowed because
  // daysTo counts calendar dates: a run that crosses midnight, or a date written in another zone,
  // moves the result by one.
  EXPECT_NEAR(QDateTime::currentDateTimeUtc().daysTo(
                  QDateTime::fromString(cr.value("data_vencimento").toString(), Qt::ISODateWithMs)),
              30, 1);
  EXPECT_EQ(db->rawQuery("SELECT sale_id FROM payment_transactions WHERE id = 'tx-1'").value(0).value("sale_id"), v.id);
  EXPECT_EQ(b.contar("SELECT COUNT(*) FROM audit_logs WHERE entidade_id = ?", {v.id}), 1);
  // The drawer's cash total holds the 1000 received and leaves the opening 10000 out. That one is
  // added only in the expected amount, a separate column.
  EXPECT_EQ(b.contar("SELECT total_dinheiro_centavos FROM caixas WHERE id = 'cx-aberto'"), 1000);
  // the card's figure follows the session as the cash does
  EXPECT_EQ(b.contar("SELECT total_credito_centavos FROM caixas WHERE id = 'cx-aberto'"), 2500);
  // The other three method totals are added up in a single query: none of them is ever negative
  // here, so a sum of zero means each is zero.
  EXPECT_EQ(b.contar("SELECT total_pix_centavos + total_debito_centavos + total_outros_centavos FROM caixas WHERE id = "
                     "'cx-aberto'"),
            0);
  // the cash book holds what was taken at the counter: 35,00 less the card's 25,00 forecast, which
  // enters the book when the acquirer pays it
  const DbRows livro = db->rawQuery("SELECT tipo, valor_centavos, origem, origem_id FROM livro_caixa");
  ASSERT_EQ(livro.size(), 1);
  EXPECT_EQ(livro.first().value("tipo"), QStringLiteral("ENTRADA"));
  EXPECT_EQ(livro.first().value("valor_centavos").toLongLong(), 3500 - 2500);
  EXPECT_EQ(livro.first().value("origem"), QStringLiteral("VENDA_PDV"));
  EXPECT_EQ(livro.first().value("origem_id"), v.id);
  // the card attempt now belongs to the sale on every terminal too
  EXPECT_EQ(b.entidadesNaFila(),
            QStringList({"contas_receber", "livro_caixa", "movimentacoes_estoque", "movimentacoes_estoque",
                         "movimentacoes_estoque", "payment_transactions", "vendas"}));
  // Items and payments travel inside the sale's own payload. That is why the queue above has no
  // entry for venda_itens or venda_pagamentos, and why both lists must be complete here.
  const QVariantMap payload = b.payloadDaVenda();
  EXPECT_EQ(payload.value("itens").toList().size(), 3);
  EXPECT_EQ(payload.value("pagamentos").toList().size(), 2);
}

// Each refusal must happen before anything is kept, or be undone whole. The audit table is present
// so that its emptiness at the end means that no audit row was written, and not that there was
// nowhere to write it.
TEST_P(EngineSuite, VendaRecusadaNaoDeixaNada) {
  VENDA_BANCO();
  b.criarAuditoria();
  guarda.armar(db);
  VendaModel fechado = b.vendaPadrao();
  fechado.caixaId = QStringLiteral("cx-fechado");
  VendaModel semEstoque = b.vendaPadrao();
  // The same product on two lines of 3: either line alone fits in the stock of 5, and only their
  // sum of 6 does not. A check made line by line against the starting balance would let this sale
  // through.
  semEstoque.itens = {VendaBanco::item("p1", 3, 100), VendaBanco::item("p1", 3, 100)};
  semEstoque.subtotalCentavos = semEstoque.totalCentavos = semEstoque.valorRecebidoCentavos = 600;
  semEstoque.pagamentos = {semEstoque.pagamentos.first()};  // paid as it is priced: only the stock refuses it
  semEstoque.pagamentos.first().valorCentavos = semEstoque.pagamentos.first().valorRecebidoCentavos = 600;
  // The texts are compared whole, because the operator reads them: they name the product, what is
  // available and what was asked for, each with one decimal place.
  const QList<QPair<VendaModel, QString>> casos = {
      {fechado, QStringLiteral("Caixa informado não está aberto. Não é possível finalizar a venda.")},
      {semEstoque,
       QStringLiteral("Estoque insuficiente na filial para \"Produto p1\". Disponível: 5.0, Solicitado: 6.0")},
  };
  for (const auto& [venda, mensagem] : casos) {
    try {
      b.repo().finalizarVenda(venda, false);
      ADD_FAILURE() << "aceita: " << mensagem.toStdString();
    } catch (const AppException& e) {
      EXPECT_EQ(e.mensagem(), mensagem);
    }
  }
  // Both refusals together must leave these tables empty.
  for (const char* t :
       {"vendas", "venda_itens", "venda_pagamentos", "movimentacoes_estoque", "contas_receber", "audit_logs"})
    EXPECT_EQ(b.contar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(t))), 0) << t;
  EXPECT_TRUE(b.entidadesNaFila().isEmpty());
  // Three balances of exactly 5 show that no product was lowered, p1 included, the one whose stock
  // caused the refusal.
  EXPECT_EQ(b.contar("SELECT COUNT(*) FROM armazem_estoque_saldos WHERE quantidade = 5"), 3);
}

TEST_P(EngineSuite, VendaSobreviveAFalhasToleradas) {
  VENDA_BANCO();
  // no audit table, and a payment table the link statement cannot update
  db->execute("DROP TABLE payment_transactions");
  // The table is remade without atualizado_em. The statement that links a charge to its sale sets
  // that column, so it fails on each engine while reads of the table go on working.
  db->execute(
      "CREATE TABLE payment_transactions (id TEXT PRIMARY KEY, sale_id TEXT, status TEXT, amount_cents INTEGER, "
      "tef_status_confirmacao TEXT)");
  db->insert("payment_transactions", {{"id", "tx-1"}, {"status", "APPROVED"}, {"amount_cents", 2500}});
  guarda.armar(db);
  // Proves the premise first: the link statement does fail on this table. Otherwise the refusal
  // below could have another cause and the test would still pass.
  EXPECT_ANY_THROW(
      db->rawUpdate("UPDATE payment_transactions SET sale_id = ?, atualizado_em = ? WHERE id = ?", {"x", "y", "tx-1"}));
  // a payment whose link cannot be written is no payment: the sale is refused whole
  EXPECT_THROW(b.repo().finalizarVenda(b.vendaPadrao(QStringLiteral("tx-1")), false), AppException);
  // The sale, with its items and stock, was already valid when the link failed, so an empty table
  // here means the whole transaction was rolled back.
  EXPECT_EQ(b.contar("SELECT COUNT(*) FROM vendas"), 0);
  EXPECT_TRUE(b.entidadesNaFila().isEmpty());
  // the missing audit row is tolerated
  const VendaModel v = b.repo().finalizarVenda(b.vendaPadrao(), false);
  // This sale carries no charge, so only the audit write fails. On an engine where one failed
  // statement aborts the transaction, the rows checked here survive only if that write is
  // isolated, for instance by a savepoint. The number given to the next sale, 000002, also shows
  // that the refused sale used none up.
  EXPECT_EQ(b.contar("SELECT COUNT(*) FROM vendas WHERE id = ?", {v.id}), 1);
  EXPECT_EQ(b.contar("SELECT COUNT(*) FROM venda_itens WHERE venda_id = ?", {v.id}), 3);
  EXPECT_EQ(b.contar("SELECT COUNT(*) FROM contas_receber WHERE venda_id = ?", {v.id}), 1);
  // the cash book's entry of the money taken at the counter among them
  EXPECT_EQ(b.entidadesNaFila().size(), 6);
  // The six entries are the sale, the receivable, the cash book and three stock moves: one fewer
  // than in the test of a whole sale, as there is no charge to queue.
  EXPECT_TRUE(b.entidadesNaFila().contains(QStringLiteral("livro_caixa")));
  // statements after the failures ran in the same transaction
  EXPECT_EQ(b.contar("SELECT total_dinheiro_centavos FROM caixas WHERE id = 'cx-aberto'"), 1000);
  // and the next sale numbers on from it
  EXPECT_EQ(b.repo().finalizarVenda(b.vendaPadrao(), true).numeroVenda, QStringLiteral("000002"));
}

// Follows one sale through draft, suspended, resumed and finished, with a second draft in between.
// The row and its number must stay the same all the way, since the customer may already have been
// told the number.
TEST_P(EngineSuite, UmaVendaSuspensaERetomadaGuardaUmaLinhaEUmNumero) {
  VENDA_BANCO();
  guarda.armar(db);
  VendaRepository r = b.repo();
  VendaModel rascunho = b.vendaPadrao();
  rascunho.id = QStringLiteral("venda-1");
  // A draft has no payments yet; they come with the finalisation. The ids are fixed here so the
  // rows can be asked for directly in SQL.
  rascunho.pagamentos.clear();
  const VendaModel salvo = r.salvarRascunhoVenda(rascunho, false);
  ASSERT_EQ(salvo.numeroVenda, QStringLiteral("000001"));

  // held under its own id: the same row, the same number
  VendaModel suspensa = salvo;
  // The caller forgets the number on purpose: the repository has to find it again by the sale's
  // id. If it drew a new one, this save would return 000002.
  suspensa.numeroVenda.clear();
  EXPECT_EQ(r.salvarRascunhoVenda(suspensa, true).numeroVenda, QStringLiteral("000001"));
  ASSERT_EQ(r.listarVendasSuspensas(QStringLiteral("cx-aberto")).size(), 1);

  // another draft of the session meanwhile; resuming replaces it in the same write
  VendaModel outro = b.vendaPadrao();
  outro.id = QStringLiteral("venda-2");
  outro.pagamentos.clear();
  EXPECT_EQ(r.salvarRascunhoVenda(outro, false).numeroVenda, QStringLiteral("000002"));
  // Resumes from what was first saved, again without the number and now with a single line, so the
  // item count below tells whether the old three lines were replaced or added to.
  VendaModel retomar = salvo;
  retomar.numeroVenda.clear();
  retomar.itens = {VendaBanco::item("p1", 1, 500)};
  // The second argument is the draft that gives way. Both changes belong to one write: venda-1
  // becomes the open sale and venda-2 is cancelled and marked deleted.
  const VendaModel retomada = r.retomarVendaSuspensa(retomar, QStringLiteral("venda-2"));
  EXPECT_EQ(retomada.numeroVenda, QStringLiteral("000001"));
  // The resumed sale is back to EM_ABERTO and no longer suspended. That state is what makes the
  // second resume further down fail.
  EXPECT_EQ(b.contar("SELECT COUNT(*) FROM vendas WHERE id = 'venda-1' AND status = 'EM_ABERTO'"), 1);
  EXPECT_EQ(b.contar("SELECT COUNT(*) FROM venda_itens WHERE venda_id = 'venda-1'"), 1);
  EXPECT_EQ(b.contar("SELECT COUNT(*) FROM vendas WHERE id = 'venda-2' AND status = 'CANCELADA' AND deletado_em IS "
                     "NOT NULL"),
            1);
  // a second resume of the same sale (another terminal) is refused and changes nothing
  EXPECT_THROW(r.retomarVendaSuspensa(retomar, std::nullopt), AppException);
  EXPECT_EQ(b.contar("SELECT COUNT(*) FROM venda_itens WHERE venda_id = 'venda-1'"), 1);

  // finished in place under its number; the discarded draft is no sale of the history
  VendaModel fechada = b.vendaPadrao();
  // Built anew from the standard sale, with its three lines and payments, sharing only the id with
  // the draft. The finalisation must therefore replace the draft's content and keep its number.
  fechada.id = QStringLiteral("venda-1");
  EXPECT_EQ(r.finalizarVenda(fechada, false).numeroVenda, QStringLiteral("000001"));
  // Both rows are still in the table, but the history counts one sale. The discarded draft stays
  // out even when cancelled sales are asked for, which sets it apart from a real sale that was
  // cancelled.
  EXPECT_EQ(b.contar("SELECT COUNT(*) FROM vendas"), 2);
  EXPECT_EQ(r.countVendas(), 1);
  FiltroVendas canceladas;
  canceladas.status = QStringLiteral("CANCELADA");
  EXPECT_EQ(r.countVendas(canceladas), 0);
}

// The history's search and payment name find a customer, a note or a method with accents and
// case aside, the same on every engine; what is typed is literal ("%" and "_" are no wildcards).
TEST_P(EngineSuite, AHistorySearchSetsAccentsAndCaseAside) {
  // The rows are inserted directly, because the search is the subject and the finalisation would
  // not accept such made-up names and states. The expected summaries are computed from the same
  // arrays that fill the tables, so a new sale added here is accounted for by itself.
  VENDA_BANCO();
  struct Venda {
    const char* id;
    const char* cliente;
    const char* observacao;
    const char* forma;
    const char* status;
    qint64 total;
  };
  // v1 and v4 share the beginning "Jo", v2 is stored in capitals with accents, and v3 holds the
  // only percent sign, in its note. v3 is also the only cancelled sale, so the summaries have both
  // states to tell apart.
  const Venda vendas[] = {
      {"v1", "João da Silva", nullptr, "DINHEIRO", "FINALIZADA", 1000},
      {"v2", "MARIA DA CONCEIÇÃO", nullptr, "CARTÃO DE CRÉDITO", "FINALIZADA", 2000},
      {"v3", nullptr, "Pediu ÁGUA gelada; 50% pago", "PIX", "CANCELADA", 500},
      {"v4", "Joana Paes", "entregar às 18h", "PIX", "FINALIZADA", 700},
  };
  // Shared by the number and the date of each row.
  int n = 0;
  for (const Venda& v : vendas) {
    // The increment in the number comes before the use in the date because a braced list is
    // evaluated from left to right. The first sale thus gets 000001 and the first of January, the
    // second 000002 and the second.
    QVariantMap row{{"id", v.id},
                    {"numero_venda", QStringLiteral("%1").arg(++n, 6, 10, QLatin1Char('0'))},
                    {"data_hora", QStringLiteral("2026-01-0%1T10:00:00.000Z").arg(n)},
                    {"subtotal_centavos", v.total},
                    {"total_centavos", v.total},
                    {"forma_pagamento", QString::fromUtf8(v.forma)},
                    {"status", v.status}};
    // A missing name or note leaves the column NULL, and the search has to pass over a NULL
    // without losing the row: v3 has no customer and is still found by its note.
    if (v.cliente) row.insert("cliente_nome", QString::fromUtf8(v.cliente));
    if (v.observacao) row.insert("observacao", QString::fromUtf8(v.observacao));
    db->insert("vendas", row);
  }
  // lines and returns for the cards that count them; the returns' own sale number and date
  // must not stand in for the sale's in the filter
  const QMap<QString, int> linhas{{"v1", 2}, {"v2", 1}, {"v3", 3}, {"v4", 1}};
  // Counts on across the sales, since the item ids must be unique in the table: v1 takes i1 and
  // i2, v2 takes i3, and so on up to i7.
  int l = 0;
  for (auto it = linhas.begin(); it != linhas.end(); ++it)
    for (int k = 0; k < it.value(); ++k)
      db->insert("venda_itens", {{"id", QStringLiteral("i%1").arg(++l)},
                                 {"venda_id", it.key()},
                                 {"produto_id", "p1"},
                                 {"codigo_produto", "p1"},
                                 {"descricao_produto", "Produto p1"},
                                 {"quantidade", 1},
                                 {"preco_unitario_centavos", 100},
                                 {"total_centavos", 100}});
  // a database the server migrations built has the table already: its rows are this test's
  const bool migrada = db->hasTable(QStringLiteral("devolucoes_venda"));
  if (migrada) {
    // The totals below add up all the returns a filter reaches, so rows left by another test would
    // change them.
    db->execute("DELETE FROM devolucoes_venda");
  } else {
    db->execute(
        "CREATE TABLE devolucoes_venda (id TEXT PRIMARY KEY, venda_id TEXT NOT NULL, numero_venda TEXT NOT NULL, "
        "data_hora TEXT NOT NULL, motivo TEXT NOT NULL, forma_reembolso TEXT NOT NULL, "
        "valor_total_centavos INTEGER NOT NULL, valor_reembolsado_centavos INTEGER, valor_pendente_centavos INTEGER, "
        "status_reembolso TEXT, devolver_ao_caixa INTEGER, is_total INTEGER)");
    // Only a table made here is registered with the fixture. One that came with the migrated
    // database must outlive the test, and just its rows are cleared at the end.
    created.prepend(QStringLiteral("devolucoes_venda"));
  }
  // Two partial returns, both on finished sales. Each row claims the number 000001 and the first
  // sale's date, so a filter that read those columns from the returns would make a search for
  // 000002 miss v2's 300.
  const QMap<QString, qint64> devolvido{{"v2", 300}, {"v4", 250}};
  for (auto it = devolvido.begin(); it != devolvido.end(); ++it)
    db->insert("devolucoes_venda", {{"id", "d-" + it.key()},
                                    {"venda_id", it.key()},
                                    {"numero_venda", "000001"},
                                    {"data_hora", "2026-01-01T10:00:00.000Z"},
                                    {"motivo", "Defeito"},
                                    {"forma_reembolso", "DINHEIRO"},
                                    {"valor_total_centavos", it.value()},
                                    {"valor_reembolsado_centavos", it.value()},
                                    {"valor_pendente_centavos", 0},
                                    {"status_reembolso", "CONCLUIDO"},
                                    {"devolver_ao_caixa", 1},
                                    {"is_total", 0}});
  VendaRepository r = b.repo();
  // A null search or payment means that the filter is left unset, which is not the same as an
  // empty text.
  struct Caso {
    const char* busca;
    const char* pagamento;
    QSet<QString> ids;
  };
  // The search covers customer, note and number. " jo " is found with its outer spaces set aside,
  // "%" must find only the note that has the sign, and "_" finds nothing because no text contains
  // one. The last case combines both filters, and v1 drops out because it was paid in cash.
  const Caso casos[] = {
      {"JOÃO", nullptr, {"v1"}},
      {"joao", nullptr, {"v1"}},
      {"Conceição", nullptr, {"v2"}},
      {"conceicao", nullptr, {"v2"}},
      {"água", nullptr, {"v3"}},
      {"AGUA GELADA", nullptr, {"v3"}},
      {"ÀS 18", nullptr, {"v4"}},
      {" jo ", nullptr, {"v1", "v4"}},
      {"000002", nullptr, {"v2"}},
      {"50%", nullptr, {"v3"}},
      {"%", nullptr, {"v3"}},
      {"_", nullptr, {}},
      {nullptr, "cartao de credito", {"v2"}},
      {nullptr, "CRÉDITO", {"v2"}},
      {"jo", "pix", {"v4"}},
  };
  // The same filter goes through the list, the count and the summary, and the three must agree:
  // screens show them side by side, so a condition present in only one of them would be visible as
  // a wrong total.
  for (const Caso& c : casos) {
    FiltroVendas f;
    if (c.busca) f.busca = QString::fromUtf8(c.busca);
    if (c.pagamento) f.pagamento = QString::fromUtf8(c.pagamento);
    const QString nome = QString::fromUtf8(c.busca ? c.busca : c.pagamento);
    QSet<QString> lidas;
    for (const VendaModel& v : r.getAll(50, f)) lidas << v.id;
    EXPECT_EQ(lidas, c.ids) << nome.toStdString();
    EXPECT_EQ(r.countVendas(f), c.ids.size()) << nome.toStdString();
    // For " jo " the sales are v1 and v4: finished total 1000 + 700 = 1700, items 2 + 1 = 3,
    // returned 250. For "%" only v3 is left: total and items are zero, and its 500 counts as
    // returned because the whole sale was cancelled.
    qint64 total = 0;
    qint64 estornado = 0;
    int itens = 0;
    for (const Venda& v : vendas) {
      const QString id = QString::fromLatin1(v.id);
      if (!c.ids.contains(id)) continue;
      // A cancelled sale moves its full value to the returned side and adds no items. A finished
      // one counts in full even when part of it came back, and the part returned is added
      // separately.
      const bool finalizada = QLatin1String(v.status) == QLatin1String("FINALIZADA");
      if (finalizada) total += v.total;
      if (finalizada) itens += linhas.value(id);
      if (!finalizada) estornado += v.total;
      estornado += devolvido.value(id);
    }
    const ResumoVendas resumo = r.resumirVendas(f);
    EXPECT_EQ(resumo.totalFinalizadasCentavos, total) << nome.toStdString();
    EXPECT_EQ(resumo.itensFinalizadas, itens) << nome.toStdString();
    EXPECT_EQ(resumo.estornadoCentavos, estornado) << nome.toStdString();
  }
  // Leaves a migrated database without the rows of this test. The table itself is not in created,
  // so nothing else here would remove them.
  if (migrada) db->execute("DELETE FROM devolucoes_venda");
}

namespace {

// Sales each seller records in the concurrency test: enough for the two to meet many times
// in the normal run (a server round trip is slow); BALCORA_VENDAS_CONCORRENTES raises it for
// a longer run.
int vendasPorVendedor(const std::string& motor) {
  // An unset or non-numeric variable reads as 0 and falls through to the defaults: 40 sales per
  // seller on SQLite, 12 on a server.
  const int n = qEnvironmentVariableIntValue("BALCORA_VENDAS_CONCORRENTES");
  if (n > 0) return n;
  return motor == "sqlite" ? 40 : 12;
}

}  // namespace

// Two sellers of one cash session, each on a connection of its own, finish sales at once,
// each from its own draft, locking their products in opposite line orders: every
// acknowledged sale is whole, numbers never repeat, stock and the session's cash add up,
// and no deadlock or busy file reaches a seller.
TEST_P(EngineSuite, DoisVendedoresNumaSessaoNaoPerdemNemRepetemVendas) {
  // The final figures are all multiples of the number of confirmed sales, so a lost update, a sale
  // written twice or one left half done would each break an equality below.
  VENDA_BANCO();
  // The seed leaves the expected amount NULL. Starting it at the opening 10000 gives the sales
  // something to add to, and the sum can be checked at the end.
  db->rawUpdate("UPDATE caixas SET valor_esperado_centavos = 10000 WHERE id = 'cx-aberto'");
  // Both stock figures are set high enough to stay far from zero, so that running out is not what
  // the sellers meet here.
  db->rawUpdate("UPDATE produtos SET estoque = 100000");
  db->rawUpdate("UPDATE armazem_estoque_saldos SET quantidade = 100000");
  const int porVendedor = vendasPorVendedor(GetParam().name);
  // The counters are touched by both threads and are atomic. The list of messages is not, hence
  // the mutex beside it.
  std::atomic<int> confirmadas{0};
  std::atomic<int> recusadas{0};
  QStringList erros;
  std::mutex mutexErros;
  // The body both threads run. Each has its own connection and repository, while the outbox port
  // is shared: it writes with the executor it is handed, so each event still goes into its own
  // seller's transaction. The seed keeps the ids apart, v-1-0 for one seller and v-2-0 for the
  // other.
  auto vendedor = [&](std::shared_ptr<Database> conexao, bool invertido, int semente) {
    const auto preparo = preparoDoTeste();  // a thread holds its own
    VendaRepository::Dependencias dep;
    dep.database = conexao;
    dep.outbox = &b.port;
    VendaRepository repo(dep);
    for (int n = 0; n < porVendedor; ++n) {
      // The exception must be caught inside the thread, as one that escaped would end the whole
      // process. The loop goes on after a refusal, so one failure does not hide the ones that
      // follow.
      try {
        VendaModel v = b.vendaPadrao();
        v.id = QStringLiteral("v-%1-%2").arg(semente).arg(n);
        // One seller goes through p1, p2, p3 and the other through p3, p2, p1. If the repository
        // locked the products in the order of the lines, each could hold what the other waits for,
        // and the deadlock would surface as a refusal.
        if (invertido) std::reverse(v.itens.begin(), v.itens.end());
        // The draft is saved in a transaction of its own and then finished under the same id.
        // Between the two the other seller may work, so the finalisation has to find the draft
        // again and replace its lines.
        VendaModel rascunho = v;
        rascunho.pagamentos.clear();
        repo.salvarRascunhoVenda(rascunho, false);
        repo.finalizarVenda(v, true);
        ++confirmadas;
      } catch (const std::exception& e) {
        ++recusadas;
        std::lock_guard lock(mutexErros);
        erros << QString::fromUtf8(e.what());
      }
    }
  };
  // The connection is opened, and both guards armed, on the main thread before either seller
  // starts, so the threads begin with their setup done.
  auto segunda = anotherConnection();
  GuardaDoTeste guardaDaSegunda;
  guarda.armar(db);
  guardaDaSegunda.armar(segunda);
  // The thread copies the shared pointer, so the connection lives for as long as its seller runs.
  // Nothing is checked until both joins, since the counters and the tables are final only then.
  std::thread a(vendedor, db, false, 1);
  std::thread c(vendedor, segunda, true, 2);
  a.join();
  c.join();
  guardaDaSegunda.verificar();
  // No refusal is tolerated: stock and session allow all the sales, so an error here is a lock
  // conflict that reached the seller. The messages are cut to 2000 characters to keep the report
  // readable.
  EXPECT_EQ(recusadas.load(), 0) << erros.join(QStringLiteral(" | ")).left(2000).toStdString();
  const qint64 n = confirmadas.load();
  EXPECT_EQ(n, 2 * porVendedor);
  EXPECT_EQ(b.contar("SELECT COUNT(*) FROM vendas WHERE status = 'FINALIZADA'"), n);
  // Counts over all rows, drafts included: had a draft kept a number or a row of its own, this
  // would exceed the number of sales.
  EXPECT_EQ(b.contar("SELECT COUNT(DISTINCT numero_venda) FROM vendas"), n);
  // Exactly three lines a sale also shows that the draft's lines were replaced at the finish;
  // otherwise there would be six.
  EXPECT_EQ(b.contar("SELECT COUNT(*) FROM venda_itens"), 3 * n);
  EXPECT_EQ(b.contar("SELECT COUNT(*) FROM venda_pagamentos"), 2 * n);
  EXPECT_EQ(b.contar("SELECT COUNT(*) FROM movimentacoes_estoque"), 3 * n);
  // Each sale takes 2 of p1: with 80 sales 100000 becomes 99840. For p3 it is half a unit, 40 in
  // all. Halves are exact in binary, so comparing doubles is exact here even after many updates.
  EXPECT_DOUBLE_EQ(db->rawQuery("SELECT estoque FROM produtos WHERE id = 'p1'").value(0).value("estoque").toDouble(),
                   100000.0 - 2.0 * static_cast<double>(n));
  EXPECT_DOUBLE_EQ(db->rawQuery("SELECT quantidade FROM armazem_estoque_saldos WHERE produto_id = 'p3'")
                       .value(0)
                       .value("quantidade")
                       .toDouble(),
                   100000.0 - 0.5 * static_cast<double>(n));
  EXPECT_EQ(b.contar("SELECT total_dinheiro_centavos FROM caixas WHERE id = 'cx-aberto'"), 1000 * n);
  // The opening 10000 plus 1000 in cash for each sale; the card's 2500 does not belong in the
  // drawer. Both sellers update this same row, which makes it the likeliest place for a lost
  // update.
  EXPECT_EQ(b.contar("SELECT valor_esperado_centavos FROM caixas WHERE id = 'cx-aberto'"), 10000 + 1000 * n);
  EXPECT_EQ(b.contar("SELECT total_credito_centavos FROM caixas WHERE id = 'cx-aberto'"), 2500 * n);
  // The payments are added up from their own rows and compared with the session's running total,
  // so the two records of the same cash cannot drift apart unnoticed.
  EXPECT_EQ(b.contar("SELECT SUM(vp.valor_centavos) FROM venda_pagamentos vp WHERE vp.forma_pagamento_nome = "
                     "'Dinheiro'"),
            1000 * n);
}

// Two connections take numbers at once from the blocks the central server leased and, once
// those are used up, from the terminal's own series: every number once, each leased one
// given, none beyond the blocks in the six-digit space another terminal may lease.
TEST_P(EngineSuite, DuasConexoesTomamNumerosDasFaixasSemRepetir) {
  // Numbers are taken without any sale around them, which lets the two connections meet at the
  // numbering alone.
  VENDA_BANCO();
  // Two separate blocks, 40 numbers and then 20, with a gap between them. The takers have to move
  // from one block to the next, and from the last block to the terminal's own series, while the
  // other connection does the same.
  db->transaction([](DatabaseTransaction& tx) {
    NumeracaoVendas::registrarFaixa(tx, "tenant-1", 501, 540);
    NumeracaoVendas::registrarFaixa(tx, "tenant-1", 1001, 1020);
  });
  const int porConexao = 50;  // 100 takes: the 60 leased numbers, then 40 of the series
  QStringList numeros;
  QStringList erros;
  std::mutex mutex;
  auto tomar = [&](std::shared_ptr<Database> conexao) {
    const auto preparo = preparoDoTeste();  // a thread holds its own
    VendaRepository::Dependencias dep;
    dep.database = conexao;
    dep.outbox = &b.port;
    VendaRepository repo(dep);
    for (int n = 0; n < porConexao; ++n) {
      try {
        // The number is taken before the mutex is locked. With the lock around this call the two
        // connections would wait in turns and would no longer compete for the blocks.
        const QString numero = repo.gerarProximoNumeroVenda();
        std::lock_guard lock(mutex);
        numeros << numero;
      } catch (const std::exception& e) {
        std::lock_guard lock(mutex);
        erros << QString::fromUtf8(e.what());
      }
    }
  };
  auto segunda = anotherConnection();
  std::thread t1(tomar, db);
  std::thread t2(tomar, segunda);
  t1.join();
  t2.join();
  EXPECT_TRUE(erros.isEmpty()) << erros.join(QStringLiteral(" | ")).left(2000).toStdString();
  ASSERT_EQ(numeros.size(), 2 * porConexao);
  // The leased numbers are padded to six digits, so sorting them as text is also sorting them by
  // value, and they can be compared with the expected sequence.
  std::sort(numeros.begin(), numeros.end());
  // A set drops repeats, so an equal size means that no number was given twice, in the blocks and
  // in the series alike.
  EXPECT_EQ(QSet<QString>(numeros.begin(), numeros.end()).size(), numeros.size());
  QStringList esperados;
  for (int n = 501; n <= 540; ++n) esperados << QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0'));
  for (int n = 1001; n <= 1020; ++n) esperados << QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0'));
  // Numbers of the terminal's own series are told by their shape: six characters without I, O, 0
  // and 1, a hyphen, then six digits. A leased number such as 000501 has no hyphen and cannot
  // match.
  const QRegularExpression serie(QStringLiteral("^[A-HJ-NP-Z2-9]{6}-\\d{6}$"));
  QStringList daFaixa;
  int daSerie = 0;
  for (const QString& n : numeros) {
    if (serie.match(n).hasMatch())
      ++daSerie;
    else
      daFaixa << n;
  }
  // The whole list is compared as one text, so a missing, extra or foreign number fails and the
  // message shows which. Whatever is not of the series lands here, including a plain number
  // outside the blocks.
  EXPECT_EQ(daFaixa.join(' ').toStdString(), esperados.join(' ').toStdString());
  EXPECT_EQ(daSerie, 40);
}

// With negative stock forbidden, two sellers on two connections sell the last units at once:
// exactly the sales the stock covers go through, the others are refused for the stock, and
// no balance ends below zero.
TEST_P(EngineSuite, DoisVendedoresNaoVendemAlemDoEstoque) {
  // The sellers together ask for twice what the balance holds. Since the sales are all alike,
  // exactly half must succeed, whichever seller gets them.
  VENDA_BANCO();
  const int porVendedor = vendasPorVendedor(GetParam().name);
  // stock for exactly one seller's sales: p1 takes 2 a sale, p2 1, p3 0.5
  db->rawUpdate("UPDATE produtos SET estoque = 100000");
  // With 40 sales a seller, p1 gets 80, p2 40 and p3 20, so the three products run out at the same
  // sale. The product's overall figure stays high, which makes the warehouse balance the one that
  // decides.
  db->rawUpdate("UPDATE armazem_estoque_saldos SET quantidade = ? WHERE produto_id = 'p1'", {2 * porVendedor});
  db->rawUpdate("UPDATE armazem_estoque_saldos SET quantidade = ? WHERE produto_id = 'p2'", {porVendedor});
  db->rawUpdate("UPDATE armazem_estoque_saldos SET quantidade = ? WHERE produto_id = 'p3'", {0.5 * porVendedor});
  std::atomic<int> confirmadas{0};
  std::atomic<int> semEstoque{0};
  QStringList outros;
  std::mutex mutexErros;
  auto vendedor = [&](std::shared_ptr<Database> conexao, bool invertido, int semente) {
    const auto preparo = preparoDoTeste();  // a thread holds its own
    VendaRepository::Dependencias dep;
    dep.database = conexao;
    dep.outbox = &b.port;
    VendaRepository repo(dep);
    for (int n = 0; n < porVendedor; ++n) {
      try {
        VendaModel v = b.vendaPadrao();
        v.id = QStringLiteral("v-%1-%2").arg(semente).arg(n);
        // Opposite line orders again, here while stock is running out: a seller refused at its
        // second or third product must also give back what it had already taken of the first.
        if (invertido) std::reverse(v.itens.begin(), v.itens.end());
        // No draft this time, and negative stock forbidden: the check of the balance and its
        // decrease have to hold together against the other connection.
        repo.finalizarVenda(v, false);
        ++confirmadas;
      } catch (const std::exception& e) {
        const QString erro = QString::fromUtf8(e.what());
        // Only a refusal for stock counts as expected. A deadlock or a busy database would also
        // keep the balance right, so it is collected apart and fails the test.
        if (erro.contains(QStringLiteral("Estoque insuficiente"))) {
          ++semEstoque;
        } else {
          std::lock_guard lock(mutexErros);
          outros << erro;
        }
      }
    }
  };
  auto segunda = anotherConnection();
  GuardaDoTeste guardaDaSegunda;
  guarda.armar(db);
  guardaDaSegunda.armar(segunda);
  std::thread a(vendedor, db, false, 1);
  std::thread c(vendedor, segunda, true, 2);
  a.join();
  c.join();
  guardaDaSegunda.verificar();
  EXPECT_TRUE(outros.isEmpty()) << outros.join(QStringLiteral(" | ")).left(2000).toStdString();
  // One seller's worth of sales went through and as many were refused. Fewer would mean that stock
  // was refused while still available, more that it was sold twice.
  EXPECT_EQ(confirmadas.load(), porVendedor);
  EXPECT_EQ(semEstoque.load(), porVendedor);
  EXPECT_EQ(b.contar("SELECT COUNT(*) FROM vendas WHERE status = 'FINALIZADA'"), confirmadas.load());
  EXPECT_EQ(b.contar("SELECT COUNT(*) FROM movimentacoes_estoque"), 3 * confirmadas.load());
  // Each balance must end at zero, neither negative nor with units left over. The tolerance only
  // covers how an engine returns a fraction.
  for (const char* produto : {"p1", "p2", "p3"})
    EXPECT_NEAR(db->rawQuery("SELECT quantidade FROM armazem_estoque_saldos WHERE produto_id = ?", {produto})
                    .value(0)
                    .value("quantidade")
                    .toDouble(),
                0.0, 1e-9)
        << produto;
}

// The statements a connection sends to its server while it lives, as the engine's texts.
template <class Motor>
class ConexaoContada : public Motor {
 public:
  // Returns a copy made under the lock, so the caller can keep a list and cut it by position while
  // the connection goes on recording.
  QStringList enviados() const {
    std::lock_guard lock(m_);
    return textos_;
  }

 protected:
  // Records the text and passes the call on unchanged. The lock covers only the append and is
  // released before the statement runs, so reading the list never waits for the server.
  typename Motor::Result runEngine(const QString& sql, const QVariantList& args, typename Motor::Kind kind) override {
    {
      std::lock_guard lock(m_);
      textos_ << sql;
    }
    return Motor::runEngine(sql, args, kind);
  }

 private:
  // Mutable because the reader is const and still has to lock.
  mutable std::mutex m_;
  QStringList textos_;
};

// Products p4..p`ate` on sale beside the three of the fixture, each with stock, their deletion
// marks kept as the program's layout keeps them.
void produtosVendaveis(Database& db, int ate) {
  // The fixture's own table has no deletion mark, while a migrated one does, so the column is
  // added only where it is missing. Without it the sale would have no mark to read.
  if (!ColunasConhecidas::de(db, QStringLiteral("produtos")).contains(QStringLiteral("deletado_em")))
    db.execute(QStringLiteral("ALTER TABLE produtos ADD COLUMN deletado_em TEXT"));
  db.transaction([&](DatabaseTransaction& tx) {
    for (int i = 4; i <= ate; ++i) {
      const QString p = QStringLiteral("p%1").arg(i);
      // Products that exist already are left alone, so the function can be called again on the
      // same database, or with a higher limit, without breaking the primary key.
      if (tx.firstIntValue(QStringLiteral("SELECT COUNT(*) FROM produtos WHERE id = ?"), {p}).value_or(0) > 0) continue;
      tx.insert("produtos", {{"id", p}, {"descricao", QStringLiteral("Produto ") + p}, {"estoque", 50}});
      tx.insert("armazem_estoque_saldos", {{"id", QStringLiteral("s-") + p},
                                           {"empresa_id", "e1"},
                                           {"filial_id", "f1"},
                                           {"armazem_id", "arm-1"},
                                           {"produto_id", p},
                                           {"quantidade", 50},
                                           {"atualizado_em", "2026-01-01T08:00:00.000Z"}});
    }
  });
  // Brings every warehouse balance to 50, the three of the seed included, which started at 5.
  // Their overall figure in produtos is not touched here; tests that compare it set it themselves.
  db.rawUpdate("UPDATE armazem_estoque_saldos SET quantidade = 50");
}
void dezProdutosVendaveis(Database& db) { produtosVendaveis(db, 10); }

// The rest of the register: products of the shop no sale here names, with their balances.
void outrosProdutos(Database& db, int de, int ate) {
  // The range stops before ate, so calls can be chained: 0 to 300 and then 300 to 3000 extend the
  // same register with no id inserted twice. The prefix also keeps these rows out of updates that
  // pick the sale's products by an id beginning with p.
  db.transaction([&](DatabaseTransaction& tx) {
    for (int i = de; i < ate; ++i) {
      const QString p = QStringLiteral("outro-%1").arg(i, 6, 10, QLatin1Char('0'));
      tx.insert("produtos", {{"id", p}, {"descricao", QStringLiteral("Outro ") + p}, {"estoque", 5}});
      tx.insert("armazem_estoque_saldos", {{"id", QStringLiteral("s-") + p},
                                           {"empresa_id", "e1"},
                                           {"filial_id", "f1"},
                                           {"armazem_id", "arm-1"},
                                           {"produto_id", p},
                                           {"quantidade", 5},
                                           {"atualizado_em", "2026-01-01T08:00:00.000Z"}});
    }
  });
}

// One unit of each product from p1 on, at 100 cents: ten lines make 1000, paid in cash. The
// products must exist with stock, which produtosVendaveis sees to. Each product appears once, so
// the number of lines is also the number of stock moves.
VendaModel vendaDeLinhas(const QString& id, int linhas) {
  VendaModel v;
  for (int i = 1; i <= linhas; ++i) {
    // Kept in a variable because item takes a plain character pointer, which must stay valid for
    // the length of the call.
    const QByteArray p = QStringLiteral("p%1").arg(i).toLatin1();
    v.itens << VendaBanco::item(p.constData(), 1, 100);
  }
  v.id = id;
  v.subtotalCentavos = v.totalCentavos = v.valorRecebidoCentavos = 100LL * linhas;
  v.caixaId = QStringLiteral("cx-aberto");
  v.filialId = QStringLiteral("f1");
  VendaPagamentoModel din;
  din.formaPagamentoNome = QStringLiteral("Dinheiro");
  din.valorCentavos = din.valorRecebidoCentavos = 100LL * linhas;
  v.pagamentos = {din};
  return v;
}
VendaModel vendaDeDezLinhas(const QString& id) { return vendaDeLinhas(id, 10); }

// The message handler is a plain function pointer and its lambda cannot capture anything, so the
// list it fills has to be reachable without a capture.
QStringList& avisosDoQt() {
  static QStringList a;
  return a;
}

// A sale reads its products once, their deletion marks and the warehouse's with them: no line
// asks for its product again, the warehouse is not asked alone, and Qt has nothing to say about
// the statements' texts. On a server the requests it sends are counted on the wire: a line adds
// its own writes and nothing more, and a sale sends as many beside a register ten times larger.
TEST_P(EngineSuite, UmaVendaLeOsProdutosEOArmazemNumaSoConsulta) {
  VENDA_BANCO();
  const bool servidor = GetParam().name != "sqlite";
  // Only the migrated layout gives counts worth comparing on a server. SQLite runs the test too,
  // but there is no wire to count on, so it checks the warnings and the stock moves.
  if (servidor && !onMigratedDatabase()) GTEST_SKIP() << "conta os comandos no banco migrado do servidor";
  const DatabaseType tipo = GetParam().name == "postgresql" ? DatabaseType::postgresql : DatabaseType::mysql;
  produtosVendaveis(*db, 100);
  // What a line adds is its own writes: its balance held, its item, its balance, its product's
  // figure, its move and the move's outbox row (on PostgreSQL each in its savepoint, this outbox's
  // replace as four). A read of the line's product or of the warehouse would come on top.
  const long long porLinhaNoMaximo = tipo == DatabaseType::postgresql ? 23 : 6;
  struct Caso {
    int linhas;
    int registro;  // products of the shop beside the sale's
  };
  // Each result is kept because the later cases are judged against the earlier ones. The order of
  // the loop matters for that: 10 lines come before 100, and the register of 300 before the one of
  // 3000.
  QHash<std::pair<int, int>, long long> pedidosPorCaso;  // by lines and register
  int registro = 0;
  for (const Caso caso : {Caso{10, 300}, Caso{100, 300}, Caso{10, 3000}, Caso{100, 3000}}) {
    SCOPED_TRACE(std::to_string(caso.linhas) + " linhas ao lado de " + std::to_string(caso.registro) + " produtos");
    // The register only grows. The rows inserted for an earlier case stay and just the difference
    // is added, so the case with 3000 inserts 2700 more.
    if (caso.registro > registro) outrosProdutos(*db, registro, caso.registro);
    registro = caso.registro;
    // Every case sells each product twice, once to warm up and once counted. Putting the stock
    // back gives each case the same starting point.
    db->rawUpdate("UPDATE armazem_estoque_saldos SET quantidade = 50 WHERE produto_id LIKE 'p%'");
    db->rawUpdate("UPDATE produtos SET estoque = 50 WHERE id LIKE 'p%'");
    std::shared_ptr<Database> conexao = db;
    std::function<QStringList()> enviados;
    std::unique_ptr<ContadorDePedidos> fio;
    if (servidor) {
      DatabaseConfiguration c = ScratchDatabases::migrated(tipo);
      // The counter is given the server's real address and the connection is then pointed at the
      // counter's own local port. The requests pass through it on their way, which counts what is
      // really sent and not what the code believes it sends.
      fio = std::make_unique<ContadorDePedidos>(tipo, c.host, c.effectivePort());
      ASSERT_GT(fio->porta(), 0);
      c.host = QStringLiteral("127.0.0.1");
      c.port = fio->porta();
      // The repository needs only the common connection type, while the list of statements belongs
      // to the concrete one. The lambda keeps the concrete pointer, so the texts can still be read
      // after the types are folded together.
      std::shared_ptr<DatabaseConnection> contada;
      if (tipo == DatabaseType::postgresql) {
        auto pg = std::make_shared<ConexaoContada<PostgreSQLConnection>>();
        enviados = [pg] { return pg->enviados(); };
        contada = pg;
      } else {
        auto my = std::make_shared<ConexaoContada<MySqlConnection>>();
        enviados = [my] { return my->enviados(); };
        contada = my;
      }
      contada->open(c);
      conexao = std::make_shared<ServerDatabaseProxy>(contada, c.describe());
    }
    VendaRepository::Dependencias dep;
    dep.database = conexao;
    dep.outbox = &b.port;
    VendaRepository repo(dep);
    // the first sale learns the layout and prepares its statements; the second is the one counted
    const QString prefixo = QStringLiteral("v-%1-%2-").arg(caso.linhas).arg(caso.registro);
    repo.finalizarVenda(vendaDeLinhas(prefixo + QStringLiteral("aquecer"), caso.linhas), false);
    // Positions are noted after the warm-up sale, so what follows is the second sale alone. On
    // SQLite there is no counter and both start at zero.
    const qsizetype antes = enviados ? enviados().size() : 0;
    const long long pedidosAntes = fio ? fio->pedidos() : 0;
    avisosDoQt().clear();
    // Qt's messages are caught only during the counted sale and the previous handler is put back
    // right after, so the test's own output is not swallowed.
    const QtMessageHandler anterior =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) { avisosDoQt() << m; });
    repo.finalizarVenda(vendaDeLinhas(prefixo + QStringLiteral("contada"), caso.linhas), false);
    qInstallMessageHandler(anterior);
    // Qt warns when a text receives more arguments than it has places. In SQL put together from
    // pieces that would be a statement with a value missing, so such a warning fails the test.
    for (const QString& a : avisosDoQt()) EXPECT_FALSE(a.contains(QStringLiteral("QString::arg"))) << a.toStdString();
    EXPECT_EQ(b.contar("SELECT COUNT(*) FROM movimentacoes_estoque WHERE venda_id = ?", {prefixo + "contada"}),
              caso.linhas);
    // SQLite is done here: it used the fixture's own connection, which has nothing to count and
    // must not be closed.
    if (!enviados) continue;
    const long long pedidos = fio->pedidos() - pedidosAntes;
    const QStringList daVenda = enviados().mid(antes);
    // The quotes are optional in the pattern because the engines write names differently. It looks
    // for a read of one product by equality; a single read of all the products by a list of ids
    // does not match and is what the sale is allowed.
    const QStringList porProduto =
        daVenda.filter(QRegularExpression(QStringLiteral("FROM `?produtos`? WHERE `?id`? = ")));
    const QStringList porArmazem =
        daVenda.filter(QRegularExpression(QStringLiteral("FROM `?armazens`? WHERE `?id`? = ")));
    EXPECT_TRUE(porProduto.isEmpty()) << porProduto.size() << " x " << porProduto.value(0).toStdString();
    EXPECT_TRUE(porArmazem.isEmpty()) << porArmazem.size() << " x " << porArmazem.value(0).toStdString();
    // Going from 10 to 100 lines adds 90. At 6 requests a line on MariaDB the difference may reach
    // 540, plus 10 of slack; at 23 a line on PostgreSQL, 2070 plus 10. One more read per line adds
    // 90 and goes past the slack, as long as the lines use up what they are allowed.
    pedidosPorCaso.insert({caso.linhas, caso.registro}, pedidos);
    // a few requests the connection itself makes now and then (a statement prepared anew) are no
    // line's: a read per line would be ninety more
    if (caso.linhas == 100)
      EXPECT_LE(pedidos - pedidosPorCaso.value({10, caso.registro}), 90 * porLinhaNoMaximo + 10)
          << "as linhas pedem mais do que gravam";
    // a statement is prepared when its text comes the second time on a connection: a request more
    if (caso.registro > 300)
      EXPECT_LE(pedidos, pedidosPorCaso.value({caso.linhas, 300}) + 2) << "o registro maior mudou o que a venda pede";
    // Prints the figures even when the test passes, so that a slow growth within the limit can be
    // seen from one run to another.
    std::cout << "venda de " << caso.linhas << " linhas ao lado de " << caso.registro << " produtos: " << daVenda.size()
              << " comandos, " << pedidos << " mensagens ao servidor" << std::endl;
    conexao->close();
  }
}

// A sale and the deletion of its product, or of its warehouse, released together on two
// connections: the sale is refused for the deletion, or the deletion waits for the sale and
// then sees its goods moved; never goods moved after a deletion that did not see them.
TEST_P(EngineSuite, UmaVendaEAExclusaoDoSeuProdutoOuArmazemAoMesmoTempo) {
  // The outcome of each round is open, so the test does not expect a winner. It checks instead
  // that what the sale did and what the deletion saw fit together.
  VENDA_BANCO();
  dezProdutosVendaveis(*db);
  auto outra = anotherConnection();
  {
    // First without any race: with p7 already deleted, a sale that has it among its ten lines is
    // refused. The rounds below depend on this rule.
    db->rawUpdate("UPDATE produtos SET deletado_em = '2026-12-10T10:00:00.000Z' WHERE id = 'p7'");
    EXPECT_THROW(b.repo().finalizarVenda(vendaDeDezLinhas("v-depois"), false), AppException);
    db->rawUpdate("UPDATE produtos SET deletado_em = NULL");
  }
  // Six rounds for the product and six for the warehouse, as a single round may well fall in the
  // same order every time.
  for (const bool doArmazem : {false, true}) {
    for (int rodada = 0; rodada < 6; ++rodada) {
      SCOPED_TRACE(std::string(doArmazem ? "armazém" : "produto") + " rodada " + std::to_string(rodada));
      const QString venda = QStringLiteral("v-corrida-%1-%2").arg(doArmazem).arg(rodada);
      // Each round may leave a deletion mark and lowered stock behind. Everything goes back to 50,
      // which is also the threshold by which the deletion recognises moved goods.
      db->rawUpdate("UPDATE produtos SET deletado_em = NULL, estoque = 50");
      db->rawUpdate("UPDATE armazem_estoque_saldos SET quantidade = 50");
      db->rawUpdate("UPDATE armazens SET deletado_em = NULL, ativo = 1");
      std::atomic<bool> vendida{false};
      std::atomic<bool> excluido{false};
      // Starts at -1, so a deletion that never got as far as counting is not mistaken for one that
      // found nothing moved.
      std::atomic<qint64> movimentosVistos{-1};
      QString recusa;
      std::string erroDaExclusao;
      // Terminal 0 sells and the other deletes. Each outcome variable is written by one of them
      // alone and read once both are done.
      emDoisTerminais(db, outra, [&](const std::shared_ptr<Database>& d, int terminal) {
        const auto preparo = preparoDoTeste();
        if (terminal == 0) {
          VendaRepository::Dependencias dep;
          dep.database = d;
          dep.outbox = &b.port;
          try {
            VendaRepository(dep).finalizarVenda(vendaDeDezLinhas(venda), false);
            vendida = true;
          } catch (const AppException& e) {
            recusa = e.mensagem();
          }
          return;
        }
        // the deletion as its writer makes it (a warehouse: its balances held, then the mark),
        // then what it finds moved
        try {
          // The mark or the lock comes first and the count after it, within one transaction. That
          // order makes the claim testable: once the deletion holds the rows, a sale still under
          // way has either finished, and its goods are counted, or must wait and then find the
          // mark.
          d->transaction([&](DatabaseTransaction& tx) {
            if (doArmazem) {
              // A sale changes the balances and not the warehouse's own row, so holding the
              // balances is what makes the two operations meet. The mark on armazens alone would
              // not stop a sale already past its check.
              MovimentacaoEstoqueRepository::travarSaldosDoArmazem(tx, QStringLiteral("arm-1"));
              tx.rawUpdate(
                  "UPDATE armazens SET deletado_em = '2026-12-10T10:00:00.000Z', ativo = 0 WHERE id = 'arm-1'");
            } else {
              tx.rawUpdate("UPDATE produtos SET deletado_em = '2026-12-10T10:00:00.000Z' WHERE id = 'p7'");
            }
            // what it finds moved, read as its writes read (the newest values, whatever the isolation)
            movimentosVistos =
                doArmazem ? tx.rawUpdate(
                                "UPDATE armazem_estoque_saldos SET atualizado_em = atualizado_em WHERE "
                                "armazem_id = 'arm-1' AND quantidade < 50")
                          : tx.rawUpdate("UPDATE produtos SET estoque = estoque WHERE id = 'p7' AND estoque < 50");
          });
          excluido = true;
        } catch (const std::exception& e) {
          // Kept as text and reported by the assertion below, since the exception cannot leave the
          // terminal's function.
          erroDaExclusao = e.what();  // a deadlock with the sale
        }
      });
      // The deletion must succeed in every round. It may have to wait for the sale, but it must
      // not be the one thrown out.
      ASSERT_TRUE(excluido.load()) << erroDaExclusao;
      // When the sale went through, the deletion must have seen its goods: ten balances gone from
      // 50 to 49 in the warehouse case, or the one product p7.
      if (vendida.load()) {
        // a sale that found its store's warehouse deleted sells from none; one that moved goods of
        // it did so before the deletion, which then saw them
        const qint64 noArmazem =
            b.contar("SELECT COUNT(*) FROM movimentacoes_estoque WHERE venda_id = ? AND armazem_id = 'arm-1'", {venda});
        if (!doArmazem || noArmazem > 0)
          EXPECT_EQ(movimentosVistos.load(), doArmazem ? 10 : 1) << "a exclusão não esperou pela venda";
      } else {
        // The stem without its ending matches both genders, since the message may speak of the
        // product or of the warehouse.
        EXPECT_TRUE(recusa.contains(QStringLiteral("foi excluíd"))) << recusa.toStdString();
        EXPECT_EQ(b.contar("SELECT COUNT(*) FROM movimentacoes_estoque WHERE venda_id = ?", {venda}), 0);
      }
    }
  }
  outra->close();
}

// Two sellers on two connections sell on account to one customer at once: the sales its
// limit covers go through, the others are refused for the limit, and what it owes never
// passes the limit.
TEST_P(EngineSuite, DoisVendedoresNaoPassamDoLimiteDoFiado) {
  // Each sale reads what the customer owes and then adds to it. Two at once could both read the
  // same debt and both fit, which is the case this test provokes.
  VENDA_BANCO();
  const int porVendedor = vendasPorVendedor(GetParam().name);
  constexpr qint64 kPorVenda = 3500;
  // The limit is exactly one seller's sales: 40 x 3500 = 140000 cents on SQLite, 12 x 3500 = 42000
  // on a server. The two sellers ask for double that.
  db->insert("clientes", {{"id", "cli-1"}, {"nome", "Maria"}, {"limite_credito_centavos", kPorVenda * porVendedor}});
  std::atomic<int> confirmadas{0};
  std::atomic<int> acimaDoLimite{0};
  QStringList outros;
  std::mutex mutexErros;
  auto vendedor = [&](std::shared_ptr<Database> conexao, int semente) {
    const auto preparo = preparoDoTeste();  // a thread holds its own
    VendaRepository::Dependencias dep;
    dep.database = conexao;
    dep.outbox = &b.port;
    VendaRepository repo(dep);
    for (int n = 0; n < porVendedor; ++n) {
      try {
        VendaModel v = b.vendaPadrao();
        v.id = QStringLiteral("v-%1-%2").arg(semente).arg(n);
        v.clienteId = QStringLiteral("cli-1");
        VendaPagamentoModel fiado;
        fiado.formaPagamentoNome = QStringLiteral("Fiado / Crédito Loja");
        fiado.valorCentavos = fiado.valorRecebidoCentavos = kPorVenda;
        // The whole 3500 goes on account, replacing the cash and the card, so each sale weighs the
        // same against the limit.
        v.pagamentos = {fiado};
        // Negative stock is allowed here because the seed has only 5 of each product: p1 would run
        // out at the third sale and the refusals would be for stock instead of for the limit.
        repo.finalizarVenda(v, true);
        ++confirmadas;
      } catch (const std::exception& e) {
        const QString erro = QString::fromUtf8(e.what());
        // Recognised by its text, as in the stock test; any other error is a failure and not a
        // refusal that happens to keep the debt within the limit.
        if (erro.contains(QStringLiteral("acima do limite"))) {
          ++acimaDoLimite;
        } else {
          std::lock_guard lock(mutexErros);
          outros << erro;
        }
      }
    }
  };
  auto segunda = anotherConnection();
  GuardaDoTeste guardaDaSegunda;
  guarda.armar(db);
  guardaDaSegunda.armar(segunda);
  std::thread a(vendedor, db, 1);
  std::thread c(vendedor, segunda, 2);
  a.join();
  c.join();
  guardaDaSegunda.verificar();
  EXPECT_TRUE(outros.isEmpty()) << outros.join(QStringLiteral(" | ")).left(2000).toStdString();
  EXPECT_EQ(confirmadas.load(), porVendedor);
  EXPECT_EQ(acimaDoLimite.load(), porVendedor);
  // The debt ends exactly at the limit. Equality says more than staying below it: no sale that
  // still fitted was turned away.
  EXPECT_EQ(b.contar("SELECT SUM(valor_centavos) FROM contas_receber WHERE cliente_id = 'cli-1'"),
            kPorVenda * porVendedor);
  EXPECT_EQ(b.contar("SELECT COUNT(*) FROM vendas WHERE status = 'FINALIZADA'"), confirmadas.load());
}

// Two carts of one session each keep their own draft and number: finishing one never
// replaces the other, and a sale already finished is never recorded over.
TEST_P(EngineSuite, DoisCarrinhosDaMesmaSessaoTemRascunhosProprios) {
  // Both carts are in the same cash session, so a draft looked up by session alone would let one
  // overwrite the other. The id has to decide.
  VENDA_BANCO();
  guarda.armar(db);
  VendaRepository r = b.repo();
  VendaModel a = b.vendaPadrao();
  a.id = QStringLiteral("carrinho-a");
  a.pagamentos.clear();
  VendaModel c = b.vendaPadrao();
  c.id = QStringLiteral("carrinho-b");
  c.pagamentos.clear();
  // The second cart has one line and another total, so the rows of the two sales can be told apart
  // by counting.
  c.itens = {VendaBanco::item("p2", 1, 1500)};
  c.subtotalCentavos = c.totalCentavos = 1500;
  const VendaModel ra = r.salvarRascunhoVenda(a, false);
  const VendaModel rb = r.salvarRascunhoVenda(c, false);
  EXPECT_EQ(ra.id, QStringLiteral("carrinho-a"));
  EXPECT_EQ(rb.id, QStringLiteral("carrinho-b"));
  EXPECT_NE(ra.numeroVenda, rb.numeroVenda);
  EXPECT_EQ(b.contar("SELECT COUNT(*) FROM vendas WHERE status = 'EM_ABERTO'"), 2);

  // Finished with the id of the saved draft and no number given; the number must be the one that
  // draft already had.
  VendaModel fa = b.vendaPadrao();
  fa.id = ra.id;
  EXPECT_EQ(r.finalizarVenda(fa, true).numeroVenda, ra.numeroVenda);
  VendaModel fb = b.vendaPadrao();
  fb.id = rb.id;
  fb.itens = c.itens;
  fb.subtotalCentavos = fb.totalCentavos = 1500;
  fb.pagamentos = {fb.pagamentos.first()};
  fb.pagamentos.first().valorCentavos = 1500;
  EXPECT_EQ(r.finalizarVenda(fb, true).numeroVenda, rb.numeroVenda);
  EXPECT_EQ(b.contar("SELECT COUNT(*) FROM venda_itens WHERE venda_id = 'carrinho-a'"), 3);
  EXPECT_EQ(b.contar("SELECT COUNT(*) FROM venda_itens WHERE venda_id = 'carrinho-b'"), 1);
  // Three moves from the first sale and one from the second. The same count is asked for again
  // after the refusals, to show that they moved no goods.
  EXPECT_EQ(b.contar("SELECT COUNT(*) FROM movimentacoes_estoque"), 4);

  // the finished sale's id again (a stale cart): refused, nothing of the first changes
  try {
    // The call is expected to throw, so reaching the next statement is itself the failure. The
    // message is checked too, because it tells the operator that the sale exists already.
    r.finalizarVenda(fb, true);
    ADD_FAILURE() << "uma venda finalizada foi gravada de novo";
  } catch (const AppException& e) {
    EXPECT_TRUE(e.mensagem().contains(QStringLiteral("já foi finalizada"))) << e.mensagem().toStdString();
  }
  // A draft is no way around the rule: saving one over a finished sale would turn it back into an
  // open one and drop its items.
  EXPECT_THROW(r.salvarRascunhoVenda(c, false), AppException);
  EXPECT_EQ(b.contar("SELECT COUNT(*) FROM movimentacoes_estoque"), 4);
  EXPECT_EQ(b.contar("SELECT COUNT(*) FROM vendas WHERE status = 'FINALIZADA'"), 2);
}

namespace {

struct MotorBusca {
  std::string nome;
  DatabaseType tipo;
};
// Lets GoogleTest print the engine's name in its reports in place of the raw bytes of the struct.
// It is found through the parameter's namespace, so it must stay beside the type.
void PrintTo(const MotorBusca& m, std::ostream* os) { *os << m.nome; }

// The program's own database on each engine: the searches of the back office's other lists.
class BuscasDobradasEngineTest : public ::testing::TestWithParam<MotorBusca> {
 protected:
  // the repositories' own SQL is the subject: the test holds its operation for its life
  const EscopoDeOperacao preparo_ = preparoDoTeste();
  // A server engine needs its environment set up, which the macro asks for before any connection
  // is made; SQLite needs only the temporary folder.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // Settings go to the temporary folder, so nothing is read from or written to the preferences
    // of whoever runs the test.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("prefs"));
    if (GetParam().tipo != DatabaseType::sqlite) BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam().tipo));
    db_ = bancoDoPrograma(GetParam().tipo, dir_.filePath("pdv.db"));
    // Eight characters of a random id mark everything this test inserts. On a server the database
    // is shared, so the tag is what keeps the keys from colliding and lets the results be narrowed
    // to its own rows.
    tag_ = UuidUtil::v4().left(8);
    db_->insert("empresa", {{"id", tag_ + "-emp"},
                            {"cnpj", "11222333000181"},
                            {"razao_social", "Mercado " + tag_},
                            {"criado_em", "2026-01-01T00:00:00"},
                            {"atualizado_em", "2026-01-01T00:00:00"}});
  }
  // A server connection is closed through the object itself. The SQLite one belongs to
  // DatabaseHelper, so the local reference is let go first and the helper closes the file, before
  // the temporary folder goes away.
  void TearDown() override {
    if (db_ && GetParam().tipo != DatabaseType::sqlite) db_->close();
    db_.reset();
    if (GetParam().tipo == DatabaseType::sqlite) DatabaseHelper::instance().close();
  }
  // Builds the key of a row as tag, hyphen and short name. The filter in the test undoes exactly
  // this, so the separator must be the same in both places.
  QString id(const char* nome) const { return tag_ + QLatin1Char('-') + QString::fromUtf8(nome); }

  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  OutboxDeTeste fila_;
  QString tag_;
};

}  // namespace

// Recurring expenses, billing contracts, the stock history, the label product choice, the
// received fiscal documents, customers, carriers, drivers, vehicles, insurers, routes, trips, purchase
// orders, NFS-e, the ledger, payables and the reports' filters find what is typed with accents and case aside on every
// engine,
// "%" and "_" taken literally. A server's database is shared: only this test's rows are looked at.
TEST_P(BuscasDobradasEngineTest, TheBackOfficeListsSetAccentsAndCaseAside) {
  // First come the rows, one or a few for each list, with accents, capitals and special signs
  // spread among them; then a small reader for each list; and last the table of searches. A new
  // list needs all three.
  const QString empresa = tag_ + "-emp";
  const QString agora = QStringLiteral("2026-01-01T00:00:00.000Z");
  // The second expense has an empty supplier, which is left unset below, so the search also has to
  // cope with a row where that field is missing.
  for (const auto& [d, descricao, fornecedor] : {std::tuple{"d1", "Aluguel do Galpão", "Imobiliária São José"},
                                                 std::tuple{"d2", "ENERGIA ELÉTRICA 100% VERDE", ""}}) {
    DespesaRecorrenteModel m;
    m.id = id(d);
    m.empresaId = empresa;
    m.descricao = QString::fromUtf8(descricao);
    if (*fornecedor) m.fornecedorNome = QString::fromUtf8(fornecedor);
    DespesaRecorrenteRepository(db_).salvar(m);
  }
  // The contract holds only the customer's id. Finding it by "conceicao" therefore requires the
  // search to reach the customer's name in the other table.
  for (const auto& [c, titulo, cliente] : {std::tuple{"c1", "Mensalidade Academia", "José da Conceição"},
                                           std::tuple{"c2", "MANUTENÇÃO DO PORTÃO", "Ana Lúcia"}}) {
    db_->insert("clientes", {{"id", id(c) + "-cli"}, {"nome", QString::fromUtf8(cliente)}, {"criado_em", agora}});
    db_->insert("cobranca_contratos_recorrentes", {{"id", id(c)},
                                                   {"empresa_id", empresa},
                                                   {"cliente_id", id(c) + "-cli"},
                                                   {"titulo", QString::fromUtf8(titulo)},
                                                   {"provedor", "OUTROS"},
                                                   {"metodo", "PIX"},
                                                   {"periodicidade", "MENSAL"},
                                                   {"valor_centavos", 1000},
                                                   {"data_inicio", agora},
                                                   {"proximo_vencimento", agora},
                                                   {"criado_em", agora}});
  }
  // The codes hold one underscore and one hyphen on purpose: "aç_01" must find the first, while
  // "FJ_02" must not find FJ-02, which it would if the underscore stood for any character.
  for (const auto& [p, descricao, codigo] :
       {std::tuple{"p1", "Açúcar Cristal Ñandu", "AÇ_01"}, std::tuple{"p2", "Feijão Carioca", "FJ-02"},
        std::tuple{"p3", "Pão de Queijo 50% Off", "PQ-03"}})
    db_->insert("produtos", {{"id", id(p)},
                             {"codigo_interno", id(codigo)},
                             {"descricao", QString::fromUtf8(descricao)},
                             {"estoque", 5},
                             {"criado_em", agora},
                             {"atualizado_em", agora}});
  // The branch of these moves is the tag itself. Asking the history for that branch leaves the
  // rows of other tests out before the search even begins.
  for (const auto& [m, p, motivo] :
       {std::tuple{"m1", "p1", "Avaria na prateleira"}, std::tuple{"m2", "p2", "CORREÇÃO DE CONTAGEM"}})
    db_->insert("movimentacoes_estoque", {{"id", id(m)},
                                          {"produto_id", id(p)},
                                          {"tipo", "AJUSTE"},
                                          {"quantidade", 1},
                                          {"motivo", QString::fromUtf8(motivo)},
                                          {"data_hora", agora},
                                          {"filial_id", tag_}});
  // Numbers the documents 1 and 2. The reader further down turns the last digit of this number
  // into the ids n1 and n2, so the count must stay below ten.
  int nsu = 0;
  for (const auto& [chave, emitente] :
       {std::pair{"35261212345678000195550010000000011123456780", "Distribuidora Água Viva"},
        std::pair{"35261212345678000195550010000000021123456780", "PANIFICAÇÃO_SUL LTDA"}}) {
    DfeDocumentoModel d;
    d.empresaId = empresa;
    d.ambiente = QStringLiteral("PRODUCAO");
    d.nsu = QString::number(++nsu);
    d.tipoDocumento = QStringLiteral("NFE");
    d.chaveAcesso = QString::fromLatin1(chave);
    d.nomeEmitente = QString::fromUtf8(emitente);
    // The invoice number sits in the access key, after state, month, taxpayer, model and series: 2
    // + 4 + 14 + 2 + 3 = 25 characters, then nine digits. The first key gives 000000001.
    d.numeroNfe = QString::fromLatin1(chave).mid(25, 9);
    d.dataEmissao = QDateTime(QDate(2026, 12, 10), QTime(10, 0), Qt::UTC);
    d.xmlOriginal = QByteArray("<nfeProc/>");
    DfeDocumentRepository(db_, fila_).salvarLoteIdempotente({d});
  }

  // The second carrier has no trade name and is found by its company name, the first by either
  // one.
  for (const auto& [t, razao, fantasia, cnpj] :
       {std::tuple{"t1", "Transportes Ágil Ltda", "RÁPIDO SUL", "11222333000181"},
        std::tuple{"t2", "Logística São Paulo", "", "99888777000166"}})
    db_->insert("transportadoras", {{"id", id(t)},
                                    {"razao_social", QString::fromUtf8(razao)},
                                    {"nome_fantasia", QString::fromUtf8(fantasia)},
                                    {"cnpj_cpf", cnpj},
                                    {"tipo_pessoa", "PJ"},
                                    {"criado_em", agora},
                                    {"atualizado_em", agora}});
  db_->insert("motoristas", {{"id", id("mo1")},
                             {"nome", QString::fromUtf8("João Gonçalves")},
                             {"cpf", "12345678909"},
                             {"criado_em", agora},
                             {"atualizado_em", agora}});
  db_->insert("veiculos", {{"id", id("v1")},
                           {"placa", "ABC1D23"},
                           {"proprietario_nome", QString::fromUtf8("Frota Irmãos Ávila")},
                           {"tipo_veiculo", "TRAÇÃO"},
                           {"tipo_classificacao", "tracao"},
                           {"tipo_rodado", "01"},
                           {"tipo_carroceria", "00"},
                           {"proprietario_tipo", "PROPRIO"},
                           {"criado_em", agora},
                           {"atualizado_em", agora}});
  db_->insert("fornecedores", {{"id", id("f1")},
                               {"razao_social", QString::fromUtf8("Laticínios Serra Azul")},
                               {"criado_em", agora},
                               {"atualizado_em", agora}});
  db_->insert("pedidos_compra", {{"id", id("pc1")},
                                 {"numero_pedido", id("PC-0001")},
                                 {"fornecedor_id", id("f1")},
                                 {"fornecedor_nome", QString::fromUtf8("Laticínios Serra Azul")},
                                 {"observacoes", QString::fromUtf8("Entrega às terças")},
                                 {"status", "RASCUNHO"},
                                 {"data_emissao", agora},
                                 {"criado_em", agora},
                                 {"atualizado_em", agora}});
  // These lists make their tables when first used, so the call has to come before the inserts. Its
  // result is not needed.
  const NfseRepository nfses({db_, &fila_});
  nfses.listar(empresa);  // makes the fiscal tables
  db_->insert("nfse_dps", {{"id", id("dps1")},
                           {"empresa_id", empresa},
                           {"dps_id_tag", id("dps1")},
                           {"tomador_razao", QString::fromUtf8("Clínica Odontológica Sorriso")},
                           {"discriminacao_servico", QString::fromUtf8("Manutenção de AR-CONDICIONADO")}});
  db_->insert("nfse", {{"id", id("nf1")},
                       {"empresa_id", empresa},
                       {"dps_id", id("dps1")},
                       {"chave_acesso", id("chave1")},
                       {"xml_nfse", "<NFSe/>"},
                       {"data_emissao", agora}});
  // TEXT defaults are not the MariaDB server's: every required column given
  const QVariantMap aparencia{{"cor_hex", "#16A34A"}, {"icone", "category"}, {"criado_em", agora}};
  QVariantMap local = aparencia, plano = aparencia;
  // Inserting a map into another merges the keys, so each row gets the shared columns plus its
  // own.
  local.insert({{"id", id("loc1")}, {"nome", QString::fromUtf8("Caixa Econômica")}, {"tipo", "CAIXA_FISICO"}});
  plano.insert({{"id", id("pl1")}, {"nome", QString::fromUtf8("Serviços de Terceiros")}, {"tipo", "DESPESA"}});
  db_->insert("locais_conta", local);
  db_->insert("plano_contas", plano);
  // The entry points to an account and to a category. "economica" and "SERVICOS de terceiros"
  // occur only in those two rows and not in the entry, so finding l1 by them shows that the search
  // follows both links.
  db_->insert("livro_caixa", {{"id", id("l1")},
                              {"data_movimento", agora},
                              {"tipo", "SAIDA"},
                              {"descricao", QString::fromUtf8("Conserto do balcão")},
                              {"observacao", QString::fromUtf8("Pagamento À VISTA")},
                              {"documento_numero", "NF-123"},
                              {"valor_centavos", 100},
                              {"local_conta_id", id("loc1")},
                              {"plano_conta_id", id("pl1")},
                              {"origem", "MANUAL"},
                              {"criado_em", agora}});
  db_->insert("contas_pagar", {{"id", id("cp1")},
                               {"descricao", QString::fromUtf8("Conta de água")},
                               {"fornecedor_nome", QString::fromUtf8("SANEAMENTO BÁSICO")},
                               {"documento_numero", "BOL-77"},
                               {"valor_centavos", 100},
                               {"data_emissao", "2000-01-01"},
                               {"data_vencimento", "2000-01-01"},
                               {"status", "PENDENTE"},
                               {"criado_em", agora}});
  db_->insert("seguradoras", {{"id", id("s1")},
                              {"razao_social", QString::fromUtf8("Proteção Móvel Seguros")},
                              {"cnpj", "55444333000122"},
                              {"criado_em", agora},
                              {"atualizado_em", agora}});
  db_->insert("rotas", {{"id", id("r1")},
                        {"descricao", QString::fromUtf8("Litoral Norte")},
                        {"origem_municipio_nome", QString::fromUtf8("São Sebastião")},
                        {"origem_uf", "SP"},
                        {"destino_municipio_nome", QString::fromUtf8("UBATUBA")},
                        {"destino_uf", "SP"},
                        {"criado_em", agora},
                        {"atualizado_em", agora}});
  db_->insert("viagens", {{"id", id("vg1")},
                          {"numero", 987},
                          {"status", "RASCUNHO"},
                          {"tipo_transporte", "CARGA_PROPRIA"},
                          {"municipio_carregamento_nome", QString::fromUtf8("Ribeirão Preto")},
                          {"municipio_destino_nome", QString::fromUtf8("GOIÂNIA")},
                          {"criado_em", agora},
                          {"atualizado_em", agora}});
  db_->insert("vendas", {{"id", id("ve1")},
                         {"numero_venda", id("V-555")},
                         {"data_hora", agora},
                         {"cliente_nome", QString::fromUtf8("Márcia Simões")},
                         {"subtotal_centavos", 100},
                         {"total_centavos", 100},
                         {"forma_pagamento", "DINHEIRO"},
                         {"status", "FINALIZADA"},
                         {"status_fiscal", "NAO_FISCAL"}});
  const OrdemServicoRepository ordens({db_, &fila_});
  ordens.listar();  // makes the service tables
  db_->insert("ordens_servico", {{"id", id("os1")},
                                 {"empresa_id", empresa},
                                 {"numero", 4321},
                                 {"cliente_nome", QString::fromUtf8("Cláudia Guimarães")},
                                 {"cliente_documento", "12345678909"},
                                 {"status", "ABERTA"},
                                 {"criado_em", agora}});
  // The link has a code of its own, but the product's and the supplier's names are elsewhere:
  // "feijao" and "LATICINIOS serra" must both lead back to it.
  db_->insert("produto_fornecedor", {{"id", id("pf1")},
                                     {"produto_id", id("p2")},
                                     {"fornecedor_id", id("f1")},
                                     {"codigo_no_fornecedor", id("FORN-9")},
                                     {"criado_em", agora},
                                     {"atualizado_em", agora}});
  db_->insert("pre_entradas", {{"id", id("pe1")},
                               {"empresa_id", empresa},
                               {"fornecedor_razao_social", QString::fromUtf8("Cerâmica São Bento")},
                               {"fornecedor_nome_fantasia", QString::fromUtf8("TELHAS ÁGUIA")},
                               {"chave_nfe", id("chave-pe1")},
                               {"numero_nfe", "778"},
                               {"serie", "1"},
                               {"status", "RECEBIDA"},
                               {"status_fiscal_nfe", "AUTORIZADA"},
                               {"status_manifestacao", "SEM_MANIFESTACAO"},
                               {"deposito_padrao_id", "PADRAO"},
                               {"data_emissao", agora},
                               {"criado_em", agora},
                               {"atualizado_em", agora}});
  const ServicoRepository servicos({db_, &fila_});
  servicos.listar(false, empresa);  // makes the fiscal tables
  db_->insert("servicos", {{"id", id("sv1")},
                           {"empresa_id", empresa},
                           {"codigo_interno", id("SV-01")},
                           {"descricao", QString::fromUtf8("Instalação Elétrica Predial")},
                           {"unidade", "UN"},
                           {"natureza_operacao", "1"},
                           {"criado_em", agora},
                           {"atualizado_em", agora}});
  db_->insert("naturezas_operacao", {{"id", id("no1")},
                                     {"codigo", id("BZ-1")},
                                     {"descricao", QString::fromUtf8("Bonificação da Fábrica Zé Ômega")},
                                     {"cfop_padrao_estadual", "5910"},
                                     {"cfop_padrao_interestadual", "6910"},
                                     {"tipo_movimento", "SAIDA"},
                                     {"finalidade", "1"},
                                     {"criado_em", agora}});
  UsuarioModel admin;
  admin.id = id("u1");
  admin.isAdmin = true;
  const NotificacaoRepository avisos(db_);
  // Called for its side effect, before the insert that needs the table.
  avisos.listarParaUsuario(empresa, std::nullopt, std::nullopt, admin, 10, false);  // makes its tables
  // The category is taken from those this user may see. With a fixed one, the notification could
  // be filtered out by permission and the search would seem to fail.
  db_->insert("notificacoes", {{"id", id("av1")},
                               {"empresa_id", empresa},
                               {"categoria", NotificacaoRepository::obterCategoriasAutorizadas(admin).first()},
                               {"tipo", "info"},
                               {"titulo", QString::fromUtf8("Estoque crítico")},
                               {"mensagem", QString::fromUtf8("Reposição do AÇAÍ pendente")},
                               {"prioridade", "media"},
                               {"origem", "Sistema"},
                               {"status_resolucao", "pendente"},
                               {"criado_em", agora},
                               {"atualizado_em", agora}});
  // Saved through its repository and not by a direct insert, so the searched columns are filled in
  // the way the program fills them.
  CteModel cte;
  cte.id = id("ct1");
  cte.empresaId = empresa;
  cte.numero = 4455;
  cte.chaveAcesso = id("chave-ct1");
  cte.naturezaOperacao = QString::fromUtf8("Prestação de Serviço");
  cte.municipioInicioNome = QString::fromUtf8("Jundiaí");
  cte.municipioFimNome = QString::fromUtf8("MACEIÓ");
  CteRepository({db_, &fila_}).salvar(cte);
  NbsRepository(db_).listarTodos();  // makes the fiscal tables
  db_->insert("nbs",
              {{"id", id("nb1")}, {"codigo", id("nb1")}, {"descricao", QString::fromUtf8("Serviços de CONSTRUÇÃO")}});
  db_->insert("lista_servicos_lc116", {{"id", id("ls1")},
                                       {"codigo", id("ls1")},
                                       {"subitem", id("ls1.01")},
                                       {"descricao", QString::fromUtf8("Análise e desenvolvimento de sistemas")}});

  // each list read as its screen reads it, kept to this test's rows
  using Busca = std::function<QStringList(const QString&)>;
  // Keeps the ids that carry the tag, cuts it off and sorts what is left. Expected lists can then
  // be short names in alphabetical order, whatever order the screen uses.
  const auto meus = [this](QStringList ids) {
    ids = ids.filter(tag_ + QLatin1Char('-'));
    for (QString& i : ids) i = i.mid(tag_.size() + 1);
    ids.sort();
    return ids;
  };
  const Busca despesas = [&](const QString& t) {
    QStringList ids;
    for (const auto& d : DespesaRecorrenteRepository(db_).listar(false, t)) ids << d.id;
    return meus(ids);
  };
  const Busca contratos = [&](const QString& t) {
    QStringList ids;
    for (const auto& c : CobrancaContratoRecorrenteRepository(db_).listarPorEmpresa(empresa, t, "TODOS")) ids << c.id;
    return meus(ids);
  };
  const Busca estoque = [&](const QString& t) {
    const EstoqueRepository r(db_, fila_);
    QStringList ids;
    for (const auto& m : r.getHistoricoGeral(tag_, 0, t, "TODOS")) ids << m.id;
    // The count belongs to the same search as the list and is checked on every term, before the
    // ids are narrowed: the branch alone already limits both to this test's rows.
    EXPECT_EQ(r.countHistoricoGeral(tag_, t, "TODOS"), ids.size()) << t.toStdString();
    return meus(ids);
  };
  // Gives back a reader for a given filter key and source. The two parameters are captured by
  // value because the reader is used long after this call has returned, when they no longer exist.
  const auto etiquetas = [&](const char* chave, LabelProductSource criterio) {
    return Busca([&, chave, criterio](const QString& t) {
      QStringList ids;
      const QVariantMap f{{QString::fromLatin1(chave), t}, {"tipoEstoque", "TODOS"}};
      for (const auto& i : EtiquetaSelecaoProdutoService(db_).buscarProdutos(f, criterio)) ids << i.produtoId;
      return meus(ids);
    });
  };
  // One reader for two filter fields, chosen by the flag: issuer, or key and number. The documents
  // are identified by their sequence number, since their ids are not set by the test.
  const auto documentos = [&](bool porEmitente) {
    return Busca([&, porEmitente](const QString& t) {
      DfeDocumentRepository::Filtro f;
      f.empresaId = empresa;
      (porEmitente ? f.buscaEmitente : f.buscaChaveOuNumero) = t;
      QStringList ids;
      for (const auto& d : DfeDocumentRepository(db_, fila_).listarDocumentos(f)) ids << tag_ + "-n" + d.nsu.right(1);
      return meus(ids);
    });
  };
  // Adapts any repository call that returns models with an id. Some models hold the id as text and
  // others as an optional; the choice is made at compile time, because the branch that does not
  // fit the type would not compile.
  const auto lista = [&](auto ler) {
    return Busca([&, ler](const QString& t) {
      QStringList ids;
      for (const auto& m : ler(t)) {
        if constexpr (std::is_same_v<std::decay_t<decltype(m.id)>, QString>)
          ids << m.id;
        else
          ids << m.id.value_or(QString());
      }
      return meus(ids);
    });
  };
  const TransporteDependencias transporte{db_, &fila_};
  // The limit of 1000 is there for a shared server: this test's customers must be on the page even
  // among the rows of others, as the narrowing happens only afterwards.
  const Busca clientes =
      lista([&](const QString& t) { return ClienteRepository(db_, fila_).getClientes(1000, {}, t); });
  const Busca transportadoras =
      lista([&](const QString& t) { return TransportadoraRepository(transporte).listar(std::nullopt, t); });
  const Busca motoristas =
      lista([&](const QString& t) { return MotoristaRepository(transporte).listar(std::nullopt, t); });
  const Busca veiculos = lista([&](const QString& t) { return VeiculoRepository(transporte).listar(std::nullopt, t); });
  const Busca pedidos = lista([&](const QString& t) {
    PedidoCompraRepository::Filtro f;
    f.query = t;
    return PedidoCompraRepository(db_, fila_).getPedidos(f);
  });
  const Busca notas = lista([&](const QString& t) { return nfses.listar(empresa, t); });
  const Busca livro = lista([&](const QString& t) {
    LivroCaixaRepository::Filtro f;
    f.busca = t;
    return LivroCaixaRepository(db_, fila_).getAll(f);
  });
  const Busca pagar = lista([&](const QString& t) { return ContaPagarRepository(db_, fila_).getAll(0, t); });
  const Busca seguradoras = lista([&](const QString& t) { return SeguradoraRepository(transporte).listar(t); });
  const Busca rotas = lista([&](const QString& t) { return RotaRepository(transporte).listar(std::nullopt, t); });
  const Busca viagens = lista([&](const QString& t) { return ViagemRepository(transporte).listar(t); });
  const Busca vendasRelatorio = lista([&](const QString& t) {
    return RelatorioRepository(db_).getRelatorioVendas(std::nullopt, std::nullopt, 1000, std::nullopt, std::nullopt,
                                                       std::nullopt, std::nullopt, t);
  });
  const Busca produtosRelatorio =
      lista([&](const QString& t) { return RelatorioRepository(db_).getListagemGeralProdutos(t); });
  const Busca ordensServico = lista([&](const QString& t) { return ordens.listar(t, empresa); });
  const Busca vinculos = lista([&](const QString& t) { return ProdutoFornecedorRepository(db_, fila_).getTodos(t); });
  const Busca preEntradas =
      lista([&](const QString& t) { return PreEntradaRepository(db_, fila_).listarPorEmpresa(empresa, "TODOS", t); });
  const Busca listaServicos = lista([&](const QString& t) { return servicos.listar(false, empresa, t); });
  // Read as the administrator whose permissions gave the notification its category.
  const Busca notificacoes = lista([&](const QString& t) {
    FiltroNotificacoes f;
    f.filtroTexto = t;
    return avisos.listarParaUsuario(empresa, std::nullopt, std::nullopt, admin, 100, false, f);
  });
  const Busca ctes = lista([&](const QString& t) { return CteRepository({db_, &fila_}).listar(t); });
  const Busca nbs = lista([&](const QString& t) { return NbsRepository(db_).listarTodos(t); });
  const Busca lc116 = lista([&](const QString& t) { return ListaServicoRepository(db_).listarTodos(t); });
  const Busca naturezas =
      lista([&](const QString& t) { return NaturezaOperacaoRepository(db_).buscar(t, std::nullopt); });
  struct Caso {
    const char* lista;
    Busca busca;
    const char* termo;
    QStringList ids;
  };
  // Terms expected to find nothing matter as much as the others: "a_v" would match "Água Viva" and
  // "ar_condicionado" would match AR-CONDICIONADO if the underscore were a wildcard. "0000000021"
  // runs over the end of the invoice number into the next digit, so only the access key can match
  // it. The brand cases find products that have no brand set, through their description.
  const Caso casos[] = {
      {"despesas", despesas, "galpao", {"d1"}},
      {"despesas", despesas, "SÃO JOSÉ", {"d1"}},
      {"despesas", despesas, "imobiliaria sao", {"d1"}},
      {"despesas", despesas, "elétrica", {"d2"}},
      {"despesas", despesas, "100%", {"d2"}},
      {"despesas", despesas, "_", {}},
      {"contratos", contratos, "conceicao", {"c1"}},
      {"contratos", contratos, "ACADEMIA", {"c1"}},
      {"contratos", contratos, "manutencao do portao", {"c2"}},
      {"contratos", contratos, "LÚCIA", {"c2"}},
      {"estoque", estoque, "acucar", {"m1"}},
      {"estoque", estoque, "ÑANDU", {"m1"}},
      {"estoque", estoque, "FEIJAO", {"m2"}},
      {"estoque", estoque, "correcao", {"m2"}},
      {"estoque", estoque, "AVARIA", {"m1"}},
      {"estoque", estoque, "aç_01", {"m1"}},
      {"estoque", estoque, "%", {}},
      {"etiquetas", etiquetas("termoBusca", LabelProductSource::stock), "AÇUCAR", {"p1"}},
      {"etiquetas", etiquetas("termoBusca", LabelProductSource::stock), "feijao carioca", {"p2"}},
      {"etiquetas", etiquetas("termoBusca", LabelProductSource::stock), "PÃO", {"p3"}},
      {"etiquetas", etiquetas("termoBusca", LabelProductSource::stock), "50%", {"p3"}},
      {"etiquetas", etiquetas("termoBusca", LabelProductSource::stock), "FJ_02", {}},
      {"marca", etiquetas("marca", LabelProductSource::brand), "ÑANDÚ", {"p1"}},
      {"marca", etiquetas("marca", LabelProductSource::brand), "carioca", {"p2"}},
      {"marca", etiquetas("marca", LabelProductSource::brand), "%", {"p3"}},
      {"emitente", documentos(true), "agua viva", {"n1"}},
      {"emitente", documentos(true), "panificacao_", {"n2"}},
      {"emitente", documentos(true), "DISTRIBUIDORA", {"n1"}},
      {"emitente", documentos(true), "a_v", {}},
      {"chave", documentos(false), "0000000021", {"n2"}},
      {"clientes", clientes, "conceicao", {"c1-cli"}},
      {"clientes", clientes, "LÚCIA", {"c2-cli"}},
      {"clientes", clientes, "_", {}},
      {"transportadoras", transportadoras, "agil", {"t1"}},
      {"transportadoras", transportadoras, "rapido sul", {"t1"}},
      {"transportadoras", transportadoras, "SAO PAULO", {"t2"}},
      {"transportadoras", transportadoras, "99888", {"t2"}},
      {"motoristas", motoristas, "joao goncalves", {"mo1"}},
      {"motoristas", motoristas, "123456", {"mo1"}},
      {"motoristas", motoristas, "ç_", {}},
      {"veiculos", veiculos, "irmaos avila", {"v1"}},
      {"veiculos", veiculos, "abc1d23", {"v1"}},
      {"pedidos", pedidos, "laticinios", {"pc1"}},
      {"pedidos", pedidos, "ENTREGA AS TERCAS", {"pc1"}},
      {"pedidos", pedidos, "PC-0001", {"pc1"}},
      {"nfse", notas, "clinica odontologica", {"nf1"}},
      {"nfse", notas, "ar-condicionado", {"nf1"}},
      {"nfse", notas, "ar_condicionado", {}},
      {"livro", livro, "balcao", {"l1"}},
      {"livro", livro, "a vista", {"l1"}},
      {"livro", livro, "SERVICOS de terceiros", {"l1"}},
      {"livro", livro, "economica", {"l1"}},
      {"livro", livro, "NF-123", {"l1"}},
      {"pagar", pagar, "conta de agua", {"cp1"}},
      {"pagar", pagar, "saneamento basico", {"cp1"}},
      {"pagar", pagar, "BOL-77", {"cp1"}},
      {"pagar", pagar, "água_", {}},
      {"seguradoras", seguradoras, "protecao movel", {"s1"}},
      {"seguradoras", seguradoras, "55444", {"s1"}},
      {"rotas", rotas, "litoral", {"r1"}},
      {"rotas", rotas, "sao sebastiao", {"r1"}},
      {"rotas", rotas, "ubatuba", {"r1"}},
      {"viagens", viagens, "ribeirao preto", {"vg1"}},
      {"viagens", viagens, "goiania", {"vg1"}},
      {"relatório de vendas", vendasRelatorio, "marcia simoes", {"ve1"}},
      {"relatório de vendas", vendasRelatorio, "V-555", {"ve1"}},
      {"relatório de produtos", produtosRelatorio, "acucar cristal", {"p1"}},
      {"relatório de produtos", produtosRelatorio, "PAO DE QUEIJO 50%", {"p3"}},
      {"ordens de serviço", ordensServico, "claudia guimaraes", {"os1"}},
      {"ordens de serviço", ordensServico, "4321", {"os1"}},
      {"produtos por fornecedor", vinculos, "feijao", {"pf1"}},
      {"produtos por fornecedor", vinculos, "LATICINIOS serra", {"pf1"}},
      {"produtos por fornecedor", vinculos, "FORN-9", {"pf1"}},
      {"pré-entradas", preEntradas, "ceramica sao bento", {"pe1"}},
      {"pré-entradas", preEntradas, "telhas aguia", {"pe1"}},
      {"pré-entradas", preEntradas, "chave-pe1", {"pe1"}},
      {"serviços", listaServicos, "instalacao eletrica", {"sv1"}},
      {"serviços", listaServicos, "PREDIAL", {"sv1"}},
      {"serviços", listaServicos, "SV-01", {"sv1"}},
      {"naturezas", naturezas, "bonificacao da fabrica", {"no1"}},
      {"naturezas", naturezas, "ZE OMEGA", {"no1"}},
      {"naturezas", naturezas, "BZ-1", {"no1"}},
      {"notificações", notificacoes, "estoque critico", {"av1"}},
      {"notificações", notificacoes, "reposicao do acai", {"av1"}},
      {"CT-e", ctes, "prestacao de servico", {"ct1"}},
      {"CT-e", ctes, "jundiai", {"ct1"}},
      {"CT-e", ctes, "maceio", {"ct1"}},
      {"CT-e", ctes, "4455", {"ct1"}},
      {"NBS", nbs, "servicos de construcao", {"nb1"}},
      {"NBS", nbs, "-nb1", {"nb1"}},
      {"LC 116", lc116, "ANALISE e desenvolvimento", {"ls1"}},
      {"LC 116", lc116, "ls1.01", {"ls1"}},
  };
  // The list's name and the term go with each comparison, since a failure would otherwise show two
  // lists of ids and not which of the searches gave them.
  for (const Caso& c : casos) EXPECT_EQ(c.busca(QString::fromUtf8(c.termo)), c.ids) << c.lista << ": " << c.termo;
}

// The name becomes the ending of each test's name, so it must be made of letters and digits.
// MariaDB runs under the mysql type.
INSTANTIATE_TEST_SUITE_P(Motores, BuscasDobradasEngineTest,
                         ::testing::Values(MotorBusca{"sqlite", DatabaseType::sqlite},
                                           MotorBusca{"postgresql", DatabaseType::postgresql},
                                           MotorBusca{"mariadb", DatabaseType::mysql}),
                         [](const auto& info) { return info.param.nome; });
