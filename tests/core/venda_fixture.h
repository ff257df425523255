/*
 * Gives the sale tests a prepared database, builders for products, cash sessions and sale models,
 * and short queries to check what was written. SetUp looks up the default warehouse, which
 * produto() needs for its stock balance, so the database comes first and the builders after it.
 * Repositories are created per call and hold no test state: what lasts between calls is in the
 * database and in fila. Outbox entries are copied into fila in the order they are queued, and
 * daTabela() picks them out by table. item(), pagamento() and venda() build models in memory and
 * store nothing.
 */
#pragma once

#include "core/database/escopo_de_operacao.h"
#include "support/preparo_do_teste.h"

#include <QList>
#include <QVariantMap>

#include "audit_db_fixture.h"
#include "core/database/interfaces/database_executor.h"
#include "core/database/migrations/database_migrations.h"
#include "doubles/outbox_teste.h"
#include "repositories/venda_repository.h"

// A local file with every structure guard applied, a store's default warehouse, an open
// cash session and a repository whose outbox rows are kept in memory.
class VendaFixture : public AuditDbFixture {
 protected:
  struct Entrada {
    QString tabela;
    QString id;
    QString operacao;
    QVariantMap row;
  };

  // The lookup yields an empty string when no default warehouse exists for this store. The fatal
  // assertion then keeps the test body from running with a product balance tied to no warehouse.
  void SetUp() override {
    AuditDbFixture::SetUp();
    auto d = db();
    DatabaseMigrations::ensureColumnsExist(*d, true);
    armazem = d->rawQuery(QStringLiteral("SELECT id FROM armazens WHERE filial_id = 'filial-matriz' AND is_padrao = 1"))
                  .value(0)
                  .value(QStringLiteral("id"))
                  .toString();
    ASSERT_FALSE(armazem.isEmpty());
  }

  // Every repository built here shares the database and the one outbox, so a test may call repo()
  // for each step and still see the effects of earlier steps. The outbox is a pointer to a member,
  // so a repository must not outlive the fixture.
  VendaRepository repo() {
    VendaRepository::Dependencias dep;
    dep.database = db();
    dep.outbox = &outbox;
    dep.terminalAtual = [] {
      return VendaRepository::TerminalVenda{QStringLiteral("term-7"), QStringLiteral("Caixa 7")};
    };
    return VendaRepository(dep);
  }

  // Writes the quantity twice, on the product and as the balance in the default warehouse, so that
  // the two agree when a test starts. One preparation scope covers both inserts.
  void produto(const QString& id, double estoque) {
    auto d = db();
    const auto preparo = preparoDoTeste();
    d->insert(QStringLiteral("produtos"), {{"id", id},
                                           {"codigo_interno", id},
                                           {"descricao", QStringLiteral("Produto ") + id},
                                           {"preco_venda_centavos", 1000},
                                           {"estoque", estoque},
                                           {"criado_em", "2026-01-01T00:00:00.000Z"},
                                           {"atualizado_em", "2026-01-01T00:00:00.000Z"}});
    d->insert(QStringLiteral("armazem_estoque_saldos"), {{"id", id + "-saldo"},
                                                         {"empresa_id", "empresa-principal"},
                                                         {"filial_id", "filial-matriz"},
                                                         {"armazem_id", armazem},
                                                         {"produto_id", id},
                                                         {"quantidade", estoque},
                                                         {"atualizado_em", "2026-01-01T00:00:00.000Z"}});
  }

  // The id comes from the status: "ABERTO" gives "caixa-aberto". A second call with the same
  // status builds the same id again.
  QString abrirCaixa(const QString& status = QStringLiteral("ABERTO")) {
    const QString id = QStringLiteral("caixa-") + status.toLower();
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    db()->insert(QStringLiteral("caixas"), {{"id", id},
                                            {"data_abertura", "2026-01-01T08:00:00.000Z"},
                                            {"valor_abertura_centavos", 10000},
                                            {"status", status},
                                            {"filial_id", "filial-matriz"}});
    return id;
  }

  // The line total drops the fraction of a cent instead of rounding: 1.5 at 333 is 499.5 and
  // becomes 499.
  static VendaItemModel item(const QString& produtoId, double qtd, qint64 preco) {
    VendaItemModel i;
    i.produtoId = produtoId;
    i.codigoProduto = produtoId;
    i.descricaoProduto = QStringLiteral("Produto ") + produtoId;
    i.quantidade = qtd;
    i.precoUnitarioCentavos = preco;
    i.totalCentavos = static_cast<qint64>(qtd * preco);
    return i;
  }

  // Carries a method name but no method id, and the amount received equals the amount due, so no
  // change is owed.
  static VendaPagamentoModel pagamento(const QString& nome, qint64 valor) {
    VendaPagamentoModel p;
    p.formaPagamentoId = std::nullopt;
    p.formaPagamentoNome = nome;
    p.valorCentavos = valor;
    p.valorRecebidoCentavos = valor;
    return p;
  }

  // Subtotal, total and amount received are all the sum of the lines, with no discount: lines of
  // 200 and 100 give 300 in each. An empty list gives zero.
  static VendaModel venda(const QList<VendaItemModel>& itens, const std::optional<QString>& caixaId = std::nullopt) {
    VendaModel v;
    v.itens = itens;
    qint64 total = 0;
    for (const auto& i : itens) total += i.totalCentavos;
    v.subtotalCentavos = total;
    v.totalCentavos = total;
    v.valorRecebidoCentavos = total;
    v.caixaId = caixaId;
    return v;
  }

  // A query without a value gives -1, so it cannot pass for a count of zero.
  qint64 contar(const QString& sql, const QVariantList& args = {}) {
    return db()->firstIntValue(sql, args).value_or(-1);
  }
  // Meant for queries that return one row with one column, as just one value of the first row is
  // read.
  double real(const QString& sql, const QVariantList& args = {}) {
    return db()->rawQuery(sql, args).value(0).first().toDouble();
  }
  QList<Entrada> daTabela(const QString& t) const {
    QList<Entrada> out;
    for (const auto& e : fila)
      if (e.tabela == t) out << e;
    return out;
  }

  QString armazem;
  QList<Entrada> fila;
  // Declared after fila, which it appends to, so fila is built before it and destroyed after it.
  // The callback captures this fixture.
  OutboxDeTeste outbox{[this](DatabaseExecutor&, const OutboxDeTeste::Entrada& e) {
    fila << Entrada{e.entity, e.entityId, e.operation, e.row};
  }};
};
