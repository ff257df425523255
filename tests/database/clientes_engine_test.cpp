// Customers and municipalities on every engine: the server tests create the tables they use.
#include "doubles/outbox_teste.h"
#include "engine_suite.h"

#include "core/utils/clock.h"
#include "repositories/cidade_repository.h"
#include "repositories/cliente_repository.h"

namespace {

// Rebuilds the four tables from nothing, so a test never meets rows or columns left by an earlier
// run. Both tests call it before seeding, and each then inserts its own municipality ids. The
// tables declare no foreign keys, so a row in one can be written without its counterpart in
// another.
void criarTabelasClientes(Database& db) {
  // IF EXISTS lets the first run on an empty database pass. The drop has to come first because the
  // CREATE statements below have no IF NOT EXISTS and would fail on a table that is still there.
  for (const char* t : {"municipios", "estados", "contas_receber", "clientes"})
    db.execute(QStringLiteral("DROP TABLE IF EXISTS ") + QString::fromLatin1(t));
  db.execute(QStringLiteral(
      "CREATE TABLE estados (id INTEGER PRIMARY KEY, sigla VARCHAR(2) NOT NULL, nome VARCHAR(80) NOT NULL, "
      "codigo_ibge INTEGER, regiao VARCHAR(20), ativo INTEGER NOT NULL DEFAULT 1)"));
  db.execute(QStringLiteral(
      "CREATE TABLE municipios (id INTEGER PRIMARY KEY, estado_id INTEGER NOT NULL, codigo_ibge VARCHAR(7) NOT NULL, "
      "nome VARCHAR(120) NOT NULL, nome_normalizado VARCHAR(120) NOT NULL, ativo INTEGER NOT NULL DEFAULT 1)"));
  db.execute(QStringLiteral(
      "CREATE TABLE clientes (id VARCHAR(64) PRIMARY KEY, sync_id VARCHAR(64), codigo VARCHAR(20), nome VARCHAR(200) "
      "NOT NULL, is_padrao INTEGER NOT NULL DEFAULT 0, cpf_cnpj VARCHAR(20), tipo_pessoa VARCHAR(2), rg_ie "
      "VARCHAR(30), email VARCHAR(120), telefone VARCHAR(20), celular VARCHAR(20), cep VARCHAR(8), logradouro "
      "VARCHAR(200), numero VARCHAR(20), complemento VARCHAR(100), bairro VARCHAR(100), cidade_id INTEGER, "
      "cidade_nome VARCHAR(120), estado_sigla VARCHAR(2), codigo_municipio_ibge VARCHAR(7), municipio_id INTEGER, "
      "estado_id INTEGER, indicador_ie VARCHAR(1), inscricao_municipal VARCHAR(30), limite_credito_centavos BIGINT "
      "NOT NULL DEFAULT 0, saldo_devedor_centavos BIGINT NOT NULL DEFAULT 0, observacoes TEXT, ativo INTEGER NOT "
      "NULL DEFAULT 1, version INTEGER NOT NULL DEFAULT 1, criado_em VARCHAR(40), atualizado_em VARCHAR(40), "
      "deletado_em VARCHAR(40), deletado_por VARCHAR(120), criado_por VARCHAR(120), atualizado_por VARCHAR(120), "
      "motivo_exclusao VARCHAR(200), empresa_id VARCHAR(64))"));
  // The interest, discount and received amounts may be NULL, and the credit summary must count
  // those as zero. The due date is text, either a plain date or a date with a time, and the rows
  // below use both forms.
  db.execute(QStringLiteral(
      "CREATE TABLE contas_receber (id VARCHAR(64) PRIMARY KEY, cliente_id VARCHAR(64), valor_centavos BIGINT NOT "
      "NULL, juros_multa_centavos BIGINT, desconto_centavos BIGINT, valor_recebido_centavos BIGINT, status "
      "VARCHAR(30) NOT NULL, data_vencimento VARCHAR(40) NOT NULL, deletado_em VARCHAR(40), venda_id VARCHAR(64), "
      "forma_pagamento_nome VARCHAR(120), descricao VARCHAR(200), origem_tipo VARCHAR(30))"));
}

}  // namespace

TEST_P(EngineSuite, CustomersAndMunicipalitiesOnEveryEngine) {
  criarTabelasClientes(*db);
  created << QStringLiteral("clientes") << QStringLiteral("contas_receber") << QStringLiteral("estados")
          << QStringLiteral("municipios");
  db->execute(
      QStringLiteral("INSERT INTO estados (id, sigla, nome, codigo_ibge) VALUES (52, 'GO', 'Goiás', 52), "
                     "(35, 'SP', 'São Paulo', 35)"));
  db->rawInsert(QStringLiteral("INSERT INTO municipios (id, estado_id, codigo_ibge, nome, nome_normalizado) VALUES "
                               "(1, 52, '5200258', ?, ?), (2, 35, '3509502', 'Campinas', 'campinas')"),
                {QStringLiteral("Águas Lindas de Goiás"), QStringLiteral("águas lindas de goiás")});

  const CidadeRepository cidades(db);
  // Three spellings must reach the same row: lower case, upper case with spaces around it, and no
  // accents. The seeded nome_normalizado keeps its accents, so the third cannot match by plain
  // equality with that column. The state is also passed in lower case while the table holds 'GO'.
  for (const char* nome : {"águas lindas de goiás", "  ÁGUAS LINDAS DE GOIÁS ", "aguas lindas de goias"}) {
    const auto r = cidades.encontrarPorNomeEUf(QString::fromUtf8(nome), QStringLiteral("go"));
    ASSERT_TRUE(r.has_value()) << nome;
    EXPECT_EQ(r->id.value_or(0), 1) << nome;
    EXPECT_EQ(r->codigoIbge.value_or(0), 5200258) << nome;
  }
  // The exact lookup needs the whole name, so a fragment finds nothing, whereas buscarCidades just
  // below accepts the partial "CAMPI".
  EXPECT_FALSE(cidades.encontrarPorNomeEUf(QStringLiteral("Lindas"), QStringLiteral("GO")).has_value());
  const auto busca = cidades.buscarCidades(QStringLiteral("CAMPI"), QStringLiteral("sp"));
  ASSERT_EQ(busca.size(), 1);
  EXPECT_EQ(busca.first().id.value_or(0), 2);

  bool falhar = false;
  // The callback captures falhar by reference, so flipping the flag later makes the same outbox
  // start or stop throwing without rebuilding the repository.
  OutboxDeTeste outbox([&](DatabaseExecutor&, const OutboxDeTeste::Entrada&) {
    if (falhar) throw AppException(QStringLiteral("fila indisponível"));
  });
  // A reference, not a copy, so entries queued by later writes show up here.
  const QList<OutboxDeTeste::Entrada>& fila = outbox.entradas;
  // Pins today to 10 March 2026, which decides the titles that count as overdue below. The clock
  // is declared before the repository that receives its address, so it outlives it.
  ManualClock relogio(QDateTime(QDate(2026, 3, 10), QTime(12, 0)));
  ClienteRepository repo(db, outbox, &relogio);
  guarda.armar(db);
  ClienteModel ana = ClienteModel::fromMap({{"id", "c-ana"}, {"nome", "Ana"}, {"version", 4}});
  ana.limiteCreditoCentavos = 50000;
  ana.cidadeNome = QStringLiteral("Goiânia");
  repo.insert(ana);
  repo.insert(ClienteModel(QStringLiteral("Bruno")));
  ana.nome = QStringLiteral("Ana Maria");
  EXPECT_EQ(repo.update(ana), 1);
  // Two inserts and one update, one entry per write.
  ASSERT_EQ(fila.size(), 3);
  EXPECT_EQ(fila.last().operation, QStringLiteral("UPDATE"));
  // The entry carries the version the edit started from, 4, while the stored row moves on to 5.
  EXPECT_EQ(fila.last().baseVersion, 4);
  EXPECT_EQ(db->firstIntValue(QStringLiteral("SELECT version FROM clientes WHERE id = 'c-ana'")).value_or(0), 5);

  falhar = true;
  // The local model still says 4 after the first update, so it is brought level with the row; the
  // outbox failure is then the only thing wrong with this write.
  ana.version = 5;
  ana.nome = QStringLiteral("Nunca gravado");
  EXPECT_THROW(repo.update(ana), AppException);
  // A failure in the outbox must undo the customer change too: the row keeps the earlier name, so
  // data and queue never disagree.
  EXPECT_EQ(repo.getClienteById(QStringLiteral("c-ana"))->nome, QStringLiteral("Ana Maria"));
  falhar = false;

  // The search text also matches the city name: Ana is found by Goiânia, which is not part of her
  // name.
  EXPECT_EQ(repo.getClientes(50, 0, QStringLiteral("Goiânia")).size(), 1);
  EXPECT_EQ(repo.getClientes(1, 1).size(), 1);
  EXPECT_EQ(repo.countClientes(), 2);

  guarda.semVigiar([&] {
    // Open amount is value plus interest, less discount and received. t1 gives 10000 + 500 - 0 -
    // 4000 = 6500, t2 gives 53500 with its NULLs as zero, and t3 gives 0, so it is not counted
    // even though its status is still PENDENTE.
    db->execute(QStringLiteral(
        "INSERT INTO contas_receber (id, cliente_id, valor_centavos, juros_multa_centavos, desconto_centavos, "
        "valor_recebido_centavos, status, data_vencimento) VALUES "
        "('t1', 'c-ana', 10000, 500, 0, 4000, 'PARCIALMENTE_RECEBIDO', '2026-03-10'), "
        "('t2', 'c-ana', 53500, NULL, NULL, NULL, 'PENDENTE', '2026-03-09T08:00:00'), "
        "('t3', 'c-ana', 700, 0, 0, 700, 'PENDENTE', '2026-01-01')"));
    // a sale's on-account part is her debt; the card company's settlement of another sale is not
    db->execute(QStringLiteral(
        "INSERT INTO contas_receber (id, cliente_id, valor_centavos, status, data_vencimento, venda_id, "
        "forma_pagamento_nome) VALUES ('t4', 'c-ana', 2900, 'PENDENTE', '2026-03-01', 'v-1', 'Cartão de Débito'), "
        "('t5', 'c-ana', 1500, 'PENDENTE', '2026-04-01', 'v-2', 'Fiado / Crédito Loja')"));
    // a sale's on-account title settled in part by PIX (the settlement names its own form), and one
    // settled and reversed the same way: still her debt; a card forecast stays the card company's
    db->rawInsert(
        QStringLiteral("INSERT INTO contas_receber (id, cliente_id, valor_centavos, valor_recebido_centavos, status, "
                       "data_vencimento, venda_id, forma_pagamento_nome, descricao, origem_tipo) VALUES "
                       "('t6', 'c-ana', 3240, 1000, 'PARCIALMENTE_RECEBIDO', '2026-04-01', 'v-3', 'PIX', ?, NULL), "
                       "('t7', 'c-ana', 800, 0, 'PENDENTE', '2026-04-01', 'v-4', 'PIX', ?, NULL), "
                       "('t8', 'c-ana', 4100, NULL, 'PENDENTE', '2026-04-01', 'v-5', 'Cartão de Crédito', ?, "
                       "'VENDA_CARTAO')"),
        {QStringLiteral("Venda #000003 - Fiado / Crédito Loja"), QStringLiteral("Venda #000004 - Fiado / Crédito Loja"),
         QStringLiteral("Venda #000005 - Cartão de Crédito")});
  });
  const ClienteCreditoResumo r = repo.obterResumoCreditoCliente(QStringLiteral("c-ana"));
  // 61500 is t1 6500 + t2 53500 + t5 1500. t6 adds 3240 - 1000 = 2240 and t7 adds 800. The card
  // titles t4 and t8 stay out.
  EXPECT_EQ(r.totalAbertoCentavos, 61500 + 2240 + 800);
  // t1, t2, t5, t6 and t7.
  EXPECT_EQ(r.qtdTitulos, 5);
  // Only t2 is overdue. t1 falls due on the clock's own day and is not late yet, and t4, though
  // past due, is not her debt.
  EXPECT_EQ(r.totalVencidoCentavos, 53500);
  // Comes to -14540: available credit goes below zero when the debt exceeds the limit, and is not
  // cut off at 0.
  EXPECT_EQ(r.creditoDisponivelCentavos, 50000 - 61500 - 2240 - 800);
  const auto todos = repo.getResumoCreditoTodosClientes();
  // Bruno has no titles but must still be listed, with a zero total, so the summary cannot leave
  // out customers without debt.
  ASSERT_EQ(todos.size(), 2);
  EXPECT_EQ(todos.first().totalAbertoCentavos, 61500 + 2240 + 800);
  EXPECT_EQ(todos.first().qtdTitulos, 5);
  EXPECT_EQ(todos.last().totalAbertoCentavos, 0);
}

// A customer's city written by name and state only (the quick registration, a picker's choice
// that kept the name) is stored with its municipality's ids and IBGE code; a later city
// replaces them, and a city no register knows leaves no ids of another one behind.
TEST_P(EngineSuite, ACustomersCityIsStoredWithItsMunicipality) {
  criarTabelasClientes(*db);
  created << QStringLiteral("clientes") << QStringLiteral("contas_receber") << QStringLiteral("estados")
          << QStringLiteral("municipios");
  db->execute(
      QStringLiteral("INSERT INTO estados (id, sigla, nome, codigo_ibge) VALUES (52, 'GO', 'Goiás', 52), "
                     "(35, 'SP', 'São Paulo', 35)"));
  db->rawInsert(QStringLiteral("INSERT INTO municipios (id, estado_id, codigo_ibge, nome, nome_normalizado) VALUES "
                               "(7, 52, '5200258', ?, ?), (9, 35, '3509502', 'Campinas', 'campinas')"),
                {QStringLiteral("Águas Lindas de Goiás"), QStringLiteral("águas lindas de goiás")});
  OutboxDeTeste outbox;
  ClienteRepository repo(db, outbox);
  guarda.armar(db);
  // Reads one column straight from the table, bypassing the model. The column name is spliced into
  // the SQL because a bound parameter cannot stand for an identifier. A missing row gives "?", so
  // it cannot be mistaken for a NULL column, which reads as an empty string.
  const auto lido = [&](const char* coluna) {
    const DbRows r =
        db->rawQuery(QStringLiteral("SELECT %1 AS v FROM clientes WHERE id = 'c-1'").arg(QString::fromLatin1(coluna)));
    return r.isEmpty() ? QStringLiteral("?") : r.first().value(QStringLiteral("v")).toString();
  };
  ClienteModel c = ClienteModel::fromMap({{"id", "c-1"}, {"nome", "Maria"}});
  c.cidadeNome = QStringLiteral("aguas lindas de goias");
  c.estadoSigla = QStringLiteral("GO");
  repo.insert(c);
  // Only name and state were given, without accents; both id columns must receive the id of the
  // matching municipality.
  EXPECT_EQ(lido("cidade_id"), QStringLiteral("7"));
  EXPECT_EQ(lido("municipio_id"), QStringLiteral("7"));
  EXPECT_EQ(lido("codigo_municipio_ibge"), QStringLiteral("5200258"));

  struct Caso {
    const char* cidade;
    const char* uf;
    const char* id;
    const char* ibge;
  };
  // The order matters, since each case starts from the row the previous one left: municipality 7
  // is replaced by 9, then 9 is cleared by an unknown city, then a blank city keeps the ids empty.
  for (const Caso& k :
       {Caso{"Campinas", "SP", "9", "3509502"}, Caso{"Cidade Nenhuma", "SP", "", ""}, Caso{"", "", "", ""}}) {
    SCOPED_TRACE(k.cidade);
    // Read again on every pass so the update starts from the current version and carries the
    // previous city's ids, as an edit of a stored customer would.
    ClienteModel atual = *repo.getClienteById(QStringLiteral("c-1"));
    // Only the name and state change here. In the Campinas case the model still holds id 7 and
    // code 5200258, so the repository has to replace them from the new name.
    atual.cidadeNome = QString::fromUtf8(k.cidade);
    atual.estadoSigla = QString::fromUtf8(k.uf);
    // the code left from the city before is not this city's
    if (QByteArray(k.cidade).isEmpty()) atual.codigoMunicipioIbge.reset();
    ASSERT_EQ(repo.update(atual), 1);
    EXPECT_EQ(lido("cidade_id"), QString::fromLatin1(k.id));
    EXPECT_EQ(lido("municipio_id"), QString::fromLatin1(k.id));
    // Only Campinas states an expected code; the other two cases check the ids alone.
    if (QByteArray(k.ibge).size()) EXPECT_EQ(lido("codigo_municipio_ibge"), QString::fromLatin1(k.ibge));
  }
}
