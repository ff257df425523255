// Customers: the record, the repository's writes and figures, the default customer and
// the removal policy, on a fresh SQLite file per test.
#include <QTemporaryDir>
#include "support/banco_modelo.h"

#include "core/database/database_helper.h"
#include "core/database/database_seeder.h"
#include "core/utils/clock.h"
#include "core/utils/date_formatter.h"
#include "doubles/outbox_teste.h"
#include "models/cliente_model.h"
#include "models/titulo_regras.h"
#include "providers/cliente_provider.h"
#include "repositories/cliente_repository.h"
#include "repositories/conta_receber_repository.h"
#include "services/clientes/cliente_padrao_service.h"
#include "services/clientes/clientes_repositorio.h"
#include "services/policy/operation_policy_service.h"

#include <gtest/gtest.h>
#include "support/preparo_do_teste.h"

namespace {

// A new record gets two different identifiers, both filled in at construction. In the text form of
// a UUID the version digit stands at index 14, after 8 + 1 + 4 + 1 characters.
TEST(ClienteModelTest, IdentityRules) {
  const ClienteModel semNada(QStringLiteral("Ana"));
  EXPECT_FALSE(semNada.id.isEmpty());
  EXPECT_FALSE(semNada.syncId.isEmpty());
  EXPECT_NE(semNada.id, semNada.syncId);
  EXPECT_EQ(semNada.id.at(14), QLatin1Char('7'));  // version 7

  // A map with no sync_id, or one of only spaces, falls back to the id, so a record read from a
  // row always has an identifier to synchronise by.
  const ClienteModel soId = ClienteModel::fromMap({{"id", "c-1"}, {"nome", "Ana"}});
  EXPECT_EQ(soId.syncId, QStringLiteral("c-1"));
  const ClienteModel syncBranco = ClienteModel::fromMap({{"id", "c-1"}, {"sync_id", "   "}, {"nome", "Ana"}});
  EXPECT_EQ(syncBranco.syncId, QStringLiteral("c-1"));
}

TEST(ClienteModelTest, FlagsAreTrueOnlyForTheInteger1) {
  struct Caso {
    QVariant valor;
    bool padrao;
    bool ativo;
  };
  // Only an integer 1 counts as true; a boolean or the text "1" does not. The invalid QVariant
  // stands for a missing key.
  const Caso casos[] = {{QVariant(qlonglong(1)), true, true},
                        {QVariant(true), false, false},
                        {QVariant(QStringLiteral("1")), false, false},
                        {QVariant(qlonglong(0)), false, false},
                        {QVariant(), false, true}};
  for (const Caso& c : casos) {
    QVariantMap m{{"id", "x"}, {"nome", "N"}};
    // Leaving the key out tests the defaults, which differ: not the default customer, but active.
    if (c.valor.isValid()) {
      m.insert("is_padrao", c.valor);
      m.insert("ativo", c.valor);
    }
    const ClienteModel r = ClienteModel::fromMap(m);
    EXPECT_EQ(r.isPadrao, c.padrao) << c.valor.toString().toStdString();
    EXPECT_EQ(r.ativo, c.ativo) << c.valor.toString().toStdString();
  }
}

TEST(ClienteModelTest, ServerPayloadAndLegacyCityId) {
  // The same factory accepts the server's English keys next to the column names. The credit limit
  // arrives as a fraction and is truncated, not rounded: 150075.9 becomes 150075.
  const ClienteModel s = ClienteModel::fromMap({{"name", "Loja Sul"},
                                                {"document", "11222333000181"},
                                                {"person_type", "PJ"},
                                                {"zip_code", "01310100"},
                                                {"address", "Av. Paulista"},
                                                {"credit_limit_cents", 150075.9},
                                                {"active", qlonglong(0)}});
  EXPECT_EQ(s.nome, QStringLiteral("Loja Sul"));
  EXPECT_EQ(s.cpfCnpj.value_or(""), QStringLiteral("11222333000181"));
  EXPECT_EQ(s.tipoPessoa, QStringLiteral("PJ"));
  EXPECT_EQ(s.cep.value_or(""), QStringLiteral("01310100"));
  EXPECT_EQ(s.logradouro.value_or(""), QStringLiteral("Av. Paulista"));
  EXPECT_EQ(s.limiteCreditoCentavos, 150075);
  EXPECT_FALSE(s.ativo);

  // One old city id fills both fields, so code reading either of them finds it.
  const ClienteModel c = ClienteModel::fromMap({{"id", "c"}, {"nome", "N"}, {"cidade_id", qlonglong(42)}});
  EXPECT_EQ(c.cidadeId.value_or(0), 42);
  EXPECT_EQ(c.municipioId.value_or(0), 42);
  // An unreadable creation date throws instead of being replaced by some other date.
  EXPECT_THROW(ClienteModel::fromMap({{"id", "c"}, {"nome", "N"}, {"criado_em", "ontem"}}), std::exception);
}

TEST(ClienteModelTest, RowIsNormalised) {
  // The model keeps what was typed, and the cleaning happens in toMap(). The phone loses its
  // country code and punctuation, going from 13 digits to 11, while the postal code and the city
  // code are cut to 8 and 7 digits.
  ClienteModel c(QStringLiteral("  Ana  "));
  c.cpfCnpj = QStringLiteral("123.456.789-09");
  c.celular = QStringLiteral("+55 (11) 98765-4321");
  c.cep = QStringLiteral("01310-100x");
  c.codigoMunicipioIbge = QStringLiteral("3550308-9");
  QVariantMap m = c.toMap();
  EXPECT_EQ(m.value("nome").toString(), QStringLiteral("Ana"));
  EXPECT_EQ(m.value("cpf_cnpj").toString(), QStringLiteral("12345678909"));
  EXPECT_EQ(m.value("celular").toString(), QStringLiteral("11987654321"));
  EXPECT_EQ(m.value("cep").toString(), QStringLiteral("01310100"));
  EXPECT_EQ(m.value("codigo_municipio_ibge").toString(), QStringLiteral("3550308"));
  EXPECT_EQ(m.value("rg_ie").toString(), QString());
  // An absent e-mail must be null. The check on rg_ie above is looser, because an empty text and a
  // null both compare equal to QString().
  EXPECT_TRUE(m.value("email").isNull());

  c.cpfCnpj = QStringLiteral("112223330001819");  // one digit too many
  EXPECT_EQ(c.toMap().value("cpf_cnpj").toString(), QStringLiteral("11222333000181"));
  c.cpfCnpj.reset();
  EXPECT_EQ(c.toMap().value("cpf_cnpj").toString(), QString());

  ClienteModel padrao(QStringLiteral("Consumidor Final"));
  padrao.isPadrao = true;
  padrao.version = 3;
  // The argument sets only the active flag. The default-customer mark and the version have to
  // survive the copy.
  const ClienteModel inativo = padrao.copyWith(false);
  EXPECT_TRUE(inativo.isPadrao);
  EXPECT_FALSE(inativo.ativo);
  EXPECT_EQ(inativo.version, 3);
}

// Gives each test its own database file and a few helpers that write rows directly. Those helpers
// skip the repository, so they leave no version change, audit event or outbox entry behind to
// disturb the counts.
class ClientesDbTest : public ::testing::Test {
 protected:
  // a test of the repository itself: its writes are the subject, as the program's own work
  const EscopoDeOperacao preparo_ = preparoDoTeste();
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // The copy is put in place before the connection is requested, so the test works on the file
    // in its own temporary directory.
    BancoModelo::usarCopia(dir_.filePath("pdv.db"));
    db = DatabaseHelper::instance().database();
  }
  void TearDown() override {
    // The test's reference goes first and the shared helper is closed after it. TearDown runs
    // before the fixture is destroyed, so the file is closed by the time the temporary directory
    // is removed.
    db.reset();
    DatabaseHelper::instance().close();
  }

  // Returns -1 when the query gives no value, so a missing row cannot pass for an expected count
  // of 0.
  qint64 contar(const QString& sql, const QVariantList& args = {}) { return db->firstIntValue(sql, args).value_or(-1); }

  QString inserirCliente(const QString& nome, const QVariantMap& extra = {}) {
    ClienteModel c(nome);
    QVariantMap row = c.toMap();
    // The extra values are laid over the normalised row and can replace any column, which allows
    // states the model would not write, such as a row already deleted. The id returned comes from
    // the final row for the same reason.
    for (auto it = extra.constBegin(); it != extra.constEnd(); ++it) row.insert(it.key(), it.value());
    db->insert(QStringLiteral("clientes"), row);
    return row.value("id").toString();
  }

  void titulo(const QString& clienteId, const QString& status, qint64 valor, qint64 juros, qint64 desconto,
              const QVariant& recebido, const QString& vencimento) {
    // The counter is static, so ids keep growing across tests and do not repeat within one
    // database.
    static int n = 0;
    db->insert(QStringLiteral("contas_receber"), {{"id", QStringLiteral("t%1").arg(++n)},
                                                  {"descricao", "Venda"},
                                                  {"cliente_id", clienteId},
                                                  {"valor_centavos", valor},
                                                  {"juros_multa_centavos", juros},
                                                  {"desconto_centavos", desconto},
                                                  {"valor_recebido_centavos", recebido},
                                                  {"status", status},
                                                  {"data_emissao", "2026-01-01"},
                                                  {"data_vencimento", vencimento},
                                                  {"criado_em", "2026-01-01T00:00:00Z"}});
  }

  QTemporaryDir dir_;
  std::shared_ptr<Database> db;
};

TEST_F(ClientesDbTest, UpdateRaisesVersionAndQueuesOnceInOneTransaction) {
  ClienteRepository repo = novoClienteRepository(db);
  // The id and the sync id differ on purpose: the row is found by the first, the outbox entry by
  // the second.
  ClienteModel c = ClienteModel::fromMap({{"id", "c-1"}, {"sync_id", "s-1"}, {"nome", "Ana"}, {"version", 4}});
  db->insert(QStringLiteral("clientes"), c.toMap());

  c.nome = QStringLiteral("Ana Maria");
  // The stored version goes from 4 to 5, while the outbox records 4 as the base, the version this
  // edit started from. Both are needed to tell a later conflict from a plain update.
  EXPECT_EQ(repo.update(c), 1);
  EXPECT_EQ(contar("SELECT version FROM clientes WHERE id = 'c-1'"), 5);
  EXPECT_EQ(contar("SELECT base_version FROM sync_outbox WHERE entity = 'clientes' AND entity_id = 's-1' AND "
                   "operation = 'UPDATE'"),
            4);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM audit_logs WHERE evento = 'ALTERACAO_CLIENTE'"), 1);

  // a failure at the outbox takes the row and the audit event back with it
  OutboxDeTeste quebrado([](DatabaseExecutor&, const OutboxDeTeste::Entrada&) {
    // Throwing from the outbox makes the last checks meaningful: without a shared transaction, the
    // new name, version 6 or a second audit event would remain.
    throw AppException(QStringLiteral("fila indisponível"));
  });
  ClienteRepository falha(db, quebrado);
  ClienteModel outra = c;
  // The copy takes the version the row now has, so it differs from the stored record only in its
  // name.
  outra.version = 5;
  outra.nome = QStringLiteral("Nunca gravado");
  EXPECT_THROW(falha.update(outra), AppException);
  EXPECT_EQ(db->rawQuery("SELECT nome FROM clientes WHERE id = 'c-1'").first().value("nome").toString(),
            QStringLiteral("Ana Maria"));
  EXPECT_EQ(contar("SELECT version FROM clientes WHERE id = 'c-1'"), 5);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM audit_logs WHERE evento = 'ALTERACAO_CLIENTE'"), 1);

  // no row with that id (gone on another terminal): refused, nothing written, nothing queued
  const qint64 filaAntes = contar("SELECT COUNT(*) FROM sync_outbox");
  // Update never creates a row. An unknown id raises an exception instead of returning zero rows
  // changed.
  ClienteModel fantasma = ClienteModel::fromMap({{"id", "nao-existe"}, {"nome", "X"}});
  EXPECT_THROW(repo.update(fantasma), AppException);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM clientes WHERE id = 'nao-existe'"), 0);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM sync_outbox"), filaAntes);
}

TEST_F(ClientesDbTest, InsertAndSoftDelete) {
  ClienteRepository repo = novoClienteRepository(db);
  ClienteModel c(QStringLiteral("Bruno"));
  // Typed with punctuation and stored as digits only.
  c.cpfCnpj = QStringLiteral("529.982.247-25");
  repo.insert(c);
  EXPECT_EQ(db->rawQuery("SELECT cpf_cnpj FROM clientes WHERE id = ?", {c.id}).first().value("cpf_cnpj").toString(),
            QStringLiteral("52998224725"));
  EXPECT_EQ(contar("SELECT COUNT(*) FROM sync_outbox WHERE entity_id = ? AND operation = 'INSERT'", {c.syncId}), 1);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM audit_logs WHERE evento = 'CADASTRO_CLIENTE'"), 1);

  // The row stays in the table, marked inactive, with its version raised from 1 to 2 and a default
  // reason. The outbox records it as a DELETE even though the statement here is not one.
  EXPECT_EQ(repo.deleteSoft(c.id), 1);
  const DbRow row = db->rawQuery("SELECT * FROM clientes WHERE id = ?", {c.id}).first();
  EXPECT_EQ(row.value("ativo").toInt(), 0);
  EXPECT_EQ(row.value("version").toInt(), 2);
  EXPECT_EQ(row.value("motivo_exclusao").toString(), QStringLiteral("Inativação de cadastro de cliente"));
  EXPECT_EQ(contar("SELECT COUNT(*) FROM sync_outbox WHERE entity_id = ? AND operation = 'DELETE'", {c.syncId}), 1);
  // The two lookups differ after a removal: getClienteById hides the row, while exists still finds
  // it. Code that decides between insert and update has to use the second, or it would try to
  // insert an id already taken.
  EXPECT_FALSE(repo.getClienteById(c.id).has_value());
  EXPECT_TRUE(repo.exists(c.id));

  // the stored default is refused, and nothing is written
  const QString padrao = QString::fromLatin1(DatabaseSeeder::kClientePadraoId);
  EXPECT_THROW(repo.deleteSoft(padrao), ClientePadraoException);
  ClienteModel semMarca = *repo.getClienteById(padrao);
  // Clearing the flag on the object in memory does not lift the protection, because the decision
  // goes by the stored row.
  semMarca.isPadrao = false;
  EXPECT_THROW(repo.update(semMarca), ClientePadraoException);
  EXPECT_EQ(contar("SELECT is_padrao FROM clientes WHERE id = ? AND deletado_em IS NULL", {padrao}), 1);
}

// The person type follows the document's canonical form whoever made the record: a CNPJ
// with letters has 8 digits, yet it is a company.
TEST_F(ClientesDbTest, TheStoredPersonTypeFollowsTheDocument) {
  ClienteRepository repo = novoClienteRepository(db);
  struct Caso {
    const char* documento;  // nullptr: none
    const char* tipoEscolhido;
    const char* tipoGravado;
  };
  // Each case picks the wrong type on purpose, except the last, where there is no document to
  // decide by. "12.ABC.345/01DE-35" has 8 digits but 14 characters, so counting digits alone would
  // not identify it as a company.
  const Caso casos[] = {
      {"12.ABC.345/01DE-35", "PF", "PJ"},  // lettered CNPJ
      {"12abc34501de35", "PF", "PJ"},      // the same, bare and lower case
      {"11.222.333/0001-81", "PF", "PJ"},  // all-digit CNPJ
      {"529.982.247-25", "PJ", "PF"},      // CPF
      {nullptr, "PJ", "PJ"},               // no document: the choice stays
  };
  int n = 0;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.documento ? c.documento : "sem documento");
    ClienteModel cliente(QStringLiteral("Cliente %1").arg(++n));
    if (c.documento) cliente.cpfCnpj = QString::fromLatin1(c.documento);
    cliente.tipoPessoa = QString::fromLatin1(c.tipoEscolhido);
    repo.insert(cliente);
    // Queries the table on each call, so the same expression checks the state after the insert and
    // again after the update.
    const auto tipoGravado = [&] {
      return db->rawQuery("SELECT tipo_pessoa FROM clientes WHERE id = ?", {cliente.id}).value(0).value("tipo_pessoa");
    };
    EXPECT_EQ(tipoGravado().toString(), QString::fromLatin1(c.tipoGravado));
    // an edit that keeps the wrong choice does not bring it back
    ClienteModel lido = *repo.getClienteById(cliente.id);
    // Puts the wrong choice back on the record that was read, so the update has to correct it
    // again by itself.
    lido.tipoPessoa = QString::fromLatin1(c.tipoEscolhido);
    ASSERT_EQ(repo.update(lido), 1);
    EXPECT_EQ(tipoGravado().toString(), QString::fromLatin1(c.tipoGravado));
  }
}

TEST_F(ClientesDbTest, PagesAndSearch) {
  ClienteRepository repo = novoClienteRepository(db);
  inserirCliente("Zeca", {{"cidade_nome", "Belém"}});
  inserirCliente("Alice", {{"telefone", "91988887777"}});
  inserirCliente("Inativo Consumidor", {{"ativo", 0}});
  EXPECT_EQ(repo.countClientes(), 3);  // the default customer, Zeca, Alice
  // No offset and a search of only spaces behave as an unfiltered first page. The default customer
  // comes first, then the others by name, although Zeca was inserted before Alice.
  const auto todos = repo.getClientes(50, std::nullopt, QStringLiteral("   "));
  ASSERT_EQ(todos.size(), 3);
  EXPECT_TRUE(todos.first().isPadrao);
  EXPECT_EQ(todos.at(1).nome, QStringLiteral("Alice"));
  EXPECT_EQ(repo.getClientes(50, 0, QStringLiteral("Belém")).size(), 1);
  EXPECT_TRUE(repo.getClientes(50, 0, QStringLiteral("98888")).isEmpty());  // phone is not searched
  // The inactive customer's name also contains this word, so the single result shows that the
  // active filter holds during a search too.
  const auto consumidor = repo.getClientes(50, 0, QStringLiteral("Consumidor"));
  ASSERT_EQ(consumidor.size(), 1);
  EXPECT_TRUE(consumidor.first().isPadrao);
  // Limit 1 with offset 1 skips the default customer, which takes the first place in the paging as
  // well.
  EXPECT_EQ(repo.getClientes(1, 1).first().nome, QStringLiteral("Alice"));
}

TEST_F(ClientesDbTest, OpenReceivableFigures) {
  // The clock is fixed at noon on 10 March, because whether a title is overdue depends on the day.
  ManualClock relogio(QDateTime(QDate(2026, 3, 10), QTime(12, 0)));
  ClienteRepository repo = novoClienteRepository(db, &relogio);
  const QString ana = inserirCliente("Ana", {{"limite_credito_centavos", 50000}});
  titulo(ana, "PARCIALMENTE_RECEBIDO", 10000, 500, 0, 4000, "2026-03-10");  // 6500 open, due today
  // Together with the 6500 above this makes 60000 open. Only this one is overdue, as a title due
  // today is not late yet.
  titulo(ana, "PENDENTE", 53500, 0, 0, QVariant(), "2026-03-09T10:00:00");  // overdue
  titulo(ana, "RECEBIDO", 9999, 0, 0, 9999, "2026-01-01");
  // The status still says pending, but 1000 of 1000 was received, so it adds nothing to the sum or
  // to the count of two. The balance decides, not the status alone.
  titulo(ana, "PENDENTE", 1000, 0, 0, 1000, "2026-01-01");  // fully received
  const ClienteCreditoResumo r = repo.obterResumoCreditoCliente(ana);
  EXPECT_EQ(r.totalAbertoCentavos, 60000);
  EXPECT_EQ(r.qtdTitulos, 2);
  EXPECT_EQ(r.totalVencidoCentavos, 53500);
  // The limit of 50000 less 60000 gives -10000. The figure is allowed to go negative, which shows
  // by how much the limit is exceeded.
  EXPECT_EQ(r.creditoDisponivelCentavos, -10000);

  const auto todos = repo.getResumoCreditoTodosClientes();
  // A customer without titles is still listed, with zeros.
  ASSERT_EQ(todos.size(), 2);  // Ana and the default customer, by name
  EXPECT_EQ(todos.first().nome, QStringLiteral("Ana"));
  EXPECT_EQ(todos.first().totalAbertoCentavos, 60000);
  EXPECT_EQ(todos.first().totalVencidoCentavos, 53500);
  EXPECT_EQ(todos.last().qtdTitulos, 0);

  // Once the customer is removed, the summary answers with a placeholder name instead of throwing,
  // although the titles are still in the table.
  repo.deleteSoft(ana);
  EXPECT_EQ(repo.obterResumoCreditoCliente(ana).nome, QStringLiteral("Cliente não encontrado"));
}

// The customer's summary at the counter and the receivables' cards call a title overdue exactly
// when the title does, on the local day, whatever form its due date was stored in.
TEST_F(ClientesDbTest, OverdueIsTheTitlesOwnRuleOnTheLocalDay) {
  // The time zone belongs to the whole process, so the old value is kept for restoring at the end.
  // tzset() makes the C library read the new one; here local midnight is 03:00 UTC.
  const QByteArray tzAntes = qgetenv("TZ");
  qputenv("TZ", "America/Sao_Paulo");
  tzset();
  const QDate hoje(2026, 3, 10);
  // Noon local time keeps the clock well away from either day boundary, so only the due dates test
  // the edges.
  ManualClock relogio(QDateTime(hoje, QTime(12, 0), Qt::LocalTime));
  ClienteRepository repo = novoClienteRepository(db, &relogio);
  OutboxDeTeste outbox;
  ContaReceberRepository receber(db, outbox);
  const char* vencimentos[] = {
      "2026-03-10T00:30:00.000Z",  // yesterday 21:30 here: overdue though its UTC day is today
      "2026-03-10T02:59:59.000Z",  // yesterday's last second
      "2026-03-10T03:00:00.000Z",  // today's first instant
      "2026-03-10",                // a bare date is a local day
      "2026-03-09",
      "2026-03-09T23:00:00",  // a stamp without a zone is local time
      "2026-03-10T00:00:00",
      "2026-03-10T23:30:00-03:00",
      "2026-03-09T23:30:00-03:00",
  };
  for (const char* v : vencimentos) {
    SCOPED_TRACE(v);
    // One title at a time makes each total either 1000 or 0. The customers are not deleted and
    // pile up, which is why the loop over all summaries looks for this one's id.
    db->execute(QStringLiteral("DELETE FROM contas_receber"));
    const QString ana = inserirCliente(QStringLiteral("Ana %1").arg(QString::fromLatin1(v)));
    titulo(ana, "PENDENTE", 1000, 0, 0, QVariant(), QString::fromLatin1(v));
    // The expected value comes from the title's own rule, not from a table of answers. The
    // summary, the list of all customers and the cards must each agree with it.
    TituloRegras::Valores t;
    t.status = QStringLiteral("PENDENTE");
    t.valorCentavos = 1000;
    t.dataVencimento = DateFormatter::parseIsoString(QString::fromLatin1(v));
    t.palavraQuitado = QStringLiteral("RECEBIDO");
    const qint64 esperado = TituloRegras::isVencido(t, hoje) ? 1000 : 0;
    EXPECT_EQ(repo.obterResumoCreditoCliente(ana).totalVencidoCentavos, esperado);
    for (const ClienteCreditoResumo& r : repo.getResumoCreditoTodosClientes())
      if (r.id == ana) EXPECT_EQ(r.totalVencidoCentavos, esperado);
    // The receivables take the day as an argument, while the customer repository reads it from its
    // clock. Both must be given the same day to be comparable.
    const TituloComum::Totais cards = receber.totais(hoje);
    EXPECT_EQ(cards.vencido, esperado);
    // The due date is converted to local time before its day is taken: 03:00 UTC on the 10th is
    // midnight here and counts as due today, while one second earlier belongs to the 9th.
    const bool hojeVence = t.dataVencimento.toLocalTime().date() == hoje;
    EXPECT_EQ(cards.vencendoHoje, hojeVence ? 1000 : 0);
  }
  qputenv("TZ", tzAntes);
  // qgetenv returns an empty array for an unset variable, and an empty TZ is not the same as none,
  // so it has to be removed for the system zone to apply again. The final tzset() makes that take
  // effect.
  if (tzAntes.isEmpty()) qunsetenv("TZ");
  tzset();
}

TEST_F(ClientesDbTest, DefaultCustomerPromotesTheOldestLegacyRowAndNeverAnswersAnUnsavedOne) {
  // Removes the seeded default customer, so the service has to find one among the older rows.
  db->execute(QStringLiteral("DELETE FROM clientes"));
  inserirCliente("Consumidor Final", {{"criado_em", "2024-05-01T00:00:00Z"}, {"cpf_cnpj", "52998224725"}});
  // Inserted second but created a year earlier, so choosing it proves that the creation date
  // decides, not the insertion order. The added "(antigo)" does not stop the name from being
  // recognised.
  const QString velho =
      inserirCliente("Consumidor Final (antigo)", {{"criado_em", "2023-01-01T00:00:00Z"}, {"cpf_cnpj", "1"}});
  ClientePadraoService service(db);
  const ClienteModel p = service.ensureClientePadrao();
  EXPECT_EQ(p.id, velho);
  EXPECT_TRUE(p.isPadrao);
  // Promotion also clears the document the old row carried.
  EXPECT_FALSE(p.cpfCnpj.has_value() && !p.cpfCnpj->isEmpty());
  EXPECT_EQ(p.indicadorIe, QStringLiteral("9"));
  // Still two rows: one was promoted and none was created.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM clientes"), 2);

  // a deleted row still flagged and no legacy name: a new stored row, never one in no table
  db->execute(QStringLiteral("DELETE FROM clientes"));
  inserirCliente("Antigo padrão", {{"is_padrao", 1}, {"deletado_em", "2024-01-01T00:00:00Z"}});
  // A new instance starts without anything the earlier service may have remembered about a row
  // that is now gone.
  ClientePadraoService novo(db);
  const ClienteModel criado = novo.ensureClientePadrao();
  EXPECT_EQ(contar("SELECT COUNT(*) FROM clientes WHERE id = ? AND is_padrao = 1 AND deletado_em IS NULL", {criado.id}),
            1);

  // a document on the default customer is cleared on the next call
  db->execute(QStringLiteral("UPDATE clientes SET cpf_cnpj = '52998224725' WHERE is_padrao = 1"));
  // This instance has already returned the customer once, so it must look at the stored row again
  // and not rely on the earlier answer.
  const ClienteModel limpo = novo.ensureClientePadrao();
  EXPECT_TRUE(limpo.cpfCnpj.value_or(QString()).isEmpty());

  // guards: the record, then the cached id
  ClienteModel daTela = ClienteModel::fromMap({{"id", criado.id}, {"nome", "Consumidor Final"}});
  // The check on the record sees only its flag, which this map does not carry, so the default
  // customer passes. The check by id below catches it, and for that reason one does not replace
  // the other.
  EXPECT_NO_THROW(ClientePadraoService::assertNaoPadrao(daTela));
  try {
    novo.assertIdNaoPadrao(criado.id);
    // Reached only if nothing was thrown. The try block is there, in place of EXPECT_THROW, to
    // examine the message.
    FAIL();
  } catch (const ClientePadraoException& e) {
    EXPECT_TRUE(e.mensagem().endsWith(QStringLiteral("não pode ser excluído.")));
  }
}

TEST_F(ClientesDbTest, CustomerWithAnyHistoryIsOfferedInactivationOnly) {
  const QString comVenda = inserirCliente("Com venda cancelada");
  const QString livre = inserirCliente("Sem histórico");
  const QString tituloExcluido = inserirCliente("Título excluído");
  // With foreign keys not enforced, the bare rows written below need no related records.
  db->execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
  // The sale is cancelled, yet it still counts as history and blocks deletion.
  db->rawInsert(QStringLiteral("INSERT INTO vendas (id, numero_venda, data_hora, subtotal_centavos, total_centavos, "
                               "cliente_id, status) VALUES ('v1', '1', '2026-01-01', 100, 100, ?, "
                               "'CANCELADA')"),
                {comVenda});
  titulo(tituloExcluido, "PENDENTE", 100, 0, 0, QVariant(), "2026-01-01");
  // Marks the only title as deleted. Unlike the cancelled sale, it then no longer stands in the
  // way of deleting its customer.
  db->execute(QStringLiteral("UPDATE contas_receber SET deletado_em = '2026-02-01'"));
  auto avaliar = [](const QString& id) {
    return OperationPolicyService::instance().evaluate(id, EntityType::CUSTOMER, OriginContext::CUSTOMER_DETAILS);
  };
  const auto recusada = avaliar(comVenda);
  EXPECT_FALSE(recusada.canDelete);
  EXPECT_TRUE(recusada.canInactivate);
  // The reason is returned as a ready text with the count in it, and it is the only dependency
  // listed.
  EXPECT_EQ(recusada.dependencies, QStringList{QStringLiteral("1 venda(s) registrada(s)")});
  EXPECT_TRUE(avaliar(livre).canDelete);
  EXPECT_TRUE(avaliar(tituloExcluido).canDelete);
}

TEST_F(ClientesDbTest, ListStatePagesAndRefusesTheDefaultCustomer) {
  // 119 customers plus the seeded default make 120, which gives two full pages of 50 and a last
  // one of 20. The zero-padded numbers keep the order by name equal to the order by number.
  for (int i = 0; i < 119; ++i) inserirCliente(QStringLiteral("Cliente %1").arg(i, 3, 10, QLatin1Char('0')));
  // This instance is shared by the whole process, so it may still hold the default customer of a
  // previous test's database.
  ClientePadraoService::instance().limparCache();
  ClienteProvider p(std::make_unique<ClienteRepository>(novoClienteRepository(db)));
  int avisos = 0;
  // Counts the change notices, which is how the test later shows that a call did nothing.
  QObject::connect(&p, &AppStateHolder::changed, [&avisos] { ++avisos; });
  p.carregarClientes();
  EXPECT_EQ(p.totalClientes(), 120);
  EXPECT_EQ(p.clientesCarregados().size(), 50);
  EXPECT_TRUE(p.clientesCarregados().first().isPadrao);
  EXPECT_FALSE(p.carregouTudo());
  p.carregarMaisClientes();
  EXPECT_EQ(p.clientesCarregados().size(), 100);
  p.carregarMaisClientes();
  EXPECT_EQ(p.clientesCarregados().size(), 120);
  // The third page brought only 20 rows, and the provider now knows the end was reached.
  EXPECT_TRUE(p.carregouTudo());
  const int antes = avisos;
  p.carregarMaisClientes();  // nothing more to ask for
  EXPECT_EQ(avisos, antes);

  const ClienteModel padrao = p.clientesCarregados().first();
  // The provider does not let the exception out: it returns false and keeps the message, with its
  // prefix, for the screen. Saving is refused in the same way as deleting.
  EXPECT_FALSE(p.excluirCliente(padrao.id));
  EXPECT_EQ(
      p.ultimoErro(),
      QStringLiteral("Bloqueado: O Cliente Padrão é utilizado internamente pelo sistema e não pode ser excluído."));
  EXPECT_FALSE(p.salvarCliente(padrao));
  EXPECT_TRUE(p.ultimoErro().startsWith(QStringLiteral("Bloqueado: ")));
  // The loading flag must be down again after a refusal, or the screen would stay busy.
  EXPECT_FALSE(p.isLoading());
  EXPECT_EQ(contar("SELECT COUNT(*) FROM clientes WHERE is_padrao = 1 AND deletado_em IS NULL"), 1);

  // a soft-deleted row is neither revived by an edit nor inserted again
  ClienteModel apagado = p.clientesCarregados().at(1);
  // The deletion goes straight through the repository, so the record taken from the provider's
  // list is out of date, as happens when another terminal removes the customer.
  p.repository().deleteSoft(apagado.id);
  apagado.nome = QStringLiteral("Renomeado");
  EXPECT_FALSE(p.salvarCliente(apagado));
  EXPECT_TRUE(p.ultimoErro().contains(QStringLiteral("excluído"))) << p.ultimoErro().toStdString();
  // Exactly one row, still marked as deleted: the save neither inserted a duplicate nor cleared
  // the deletion date.
  EXPECT_EQ(contar("SELECT COUNT(*) FROM clientes WHERE id = ?", {apagado.id}), 1);
  EXPECT_EQ(contar("SELECT COUNT(*) FROM clientes WHERE id = ? AND deletado_em IS NOT NULL", {apagado.id}), 1);
}

}  // namespace
