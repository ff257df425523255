// The transport register and trips on the program's own file: deletions in one transaction
// with their stamps, audit row and outbox entry; routes' paths; trips' numbers and cancellation.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include "banco_do_programa.h"
#include "core/app_exception.h"
#include "core/audit/operation_policy_violation.h"
#include "core/database/interfaces/database_executor.h"
#include "doubles/outbox_teste.h"
#include "repositories/motorista_repository.h"
#include "repositories/rota_repository.h"
#include "repositories/seguradora_repository.h"
#include "repositories/transportadora_repository.h"
#include "repositories/transporte_ativos.h"
#include "repositories/veiculo_repository.h"
#include "repositories/viagem_repository.h"
#include "services/policy/politica_exclusao_transporte.h"
#include "support/guarda_outbox.h"
#include "support/preparo_do_teste.h"

namespace transporte_cadastro_teste {

// Runs the transport repositories against a SQLite file in a temporary directory, with a test
// outbox in place of the real one. SetUp builds the database, adds a queue table, fills deps_ and
// only then arms the guard; the tests build their repositories from deps_ and read the stored rows
// back through numero(). The outbox callback writes each entry with the executor it is handed, so
// register row, audit row and queue entry share one fate. Setting falharFila_ makes that callback
// throw, which is how the tests show that a failed operation leaves nothing behind.
class TransporteCadastroTest : public ::testing::Test {
 protected:
  // the repositories' own SQL is the subject: the test holds its operation for its life
  const EscopoDeOperacao preparo_ = preparoDoTeste();
  // Armed at the end of SetUp and asked in TearDown. A test that changes a register table
  // directly, without queueing anything, wraps that write in semVigiar.
  GuardaDoTeste guarda_;
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // setPath has no effect on QSettings objects that already exist, so the path is moved before
    // the database and the repositories are built.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("prefs"));
    db_ = bancoDoPrograma(DatabaseType::sqlite, dir_.filePath("pdv.db"));
    // No key on purpose of use: one register may be queued many times, and SQLite's implicit rowid
    // keeps the order of writing, which the queue test sorts by.
    db_->execute(QStringLiteral("CREATE TABLE fila_teste (entidade TEXT, chave TEXT, operacao TEXT, versao INTEGER)"));
    // the entry is written through the caller's transaction, so it rolls back with it
    fila_.aoEnfileirar = [this](DatabaseExecutor& tx, const OutboxDeTeste::Entrada& e) {
      // baseVersion goes to versao, the version the operation started from, not the one it leaves
      // on the row.
      tx.insert(QStringLiteral("fila_teste"), {{QStringLiteral("entidade"), e.entity},
                                               {QStringLiteral("chave"), e.entityId},
                                               {QStringLiteral("operacao"), e.operation},
                                               {QStringLiteral("versao"), e.baseVersion}});
      // Thrown after the insert, so the entry already sits in the open transaction. A queue count
      // that does not move then proves a rollback, not just an entry that was never written.
      if (falharFila_) throw std::runtime_error("fila indisponível");
    };
    // Holds the address of fila_, so repositories built from deps_ must not outlive the fixture.
    deps_ = {db_, &fila_, &PoliticaExclusaoOperacional::padrao()};
    // the writes under test start here: each goes out with its row
    guarda_.armar(db_);
  }
  // The guard is asked while db_ is still held. The helper is shared by the whole process, so it
  // is closed here, before dir_ is destroyed and removes the file.
  void TearDown() override {
    guarda_.verificar();
    db_.reset();
    DatabaseHelper::instance().close();
  }
  // Gives -1 when the query yields no value. No COUNT can return that, so a missing row is never
  // taken for a zero.
  qint64 numero(const QString& sql, const QVariantList& args = {}) {
    return db_->firstIntValue(sql, args).value_or(-1);
  }

  // Declared before db_ and deps_, hence destroyed after them: the directory goes last of the
  // three.
  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  OutboxDeTeste fila_;
  // Read by the callback at each entry, so a test can switch it on and off between two calls on
  // the same fixture.
  bool falharFila_ = false;
  TransporteDependencias deps_;
};

// A route with no id and an empty path, so saving it inserts a new route; tests that need states
// along the way set ufsPercurso themselves.
RotaModel rotaBelemBraganca() {
  RotaModel r;
  r.descricao = QStringLiteral("BELÉM → BRAGANÇA");
  r.origemMunicipioNome = QStringLiteral("BELÉM");
  r.origemUf = QStringLiteral("PA");
  r.origemMunicipioId = 1501402;
  r.destinoMunicipioNome = QStringLiteral("BRAGANÇA");
  r.destinoUf = QStringLiteral("PA");
  r.destinoMunicipioId = 1501709;
  return r;
}

// Each register's deletion: stamps (children too), one audit row, one DELETE entry with the
// version it read; the same deletion with the outbox failing before commit leaves none of it.
TEST_F(TransporteCadastroTest, ExclusaoDeCadaCadastroEhUmaTransacao) {
  // One register under test. filhos and pai are both set or both null; pai is the column of filhos
  // that holds the parent's id.
  struct Caso {
    const char* tabela;
    const char* evento;
    // Saves a new row and returns its id, which is what excluir and all the counts below work
    // with.
    std::function<QString()> criar;
    std::function<void(const QString&)> excluir;
    const char* filhos;  // stamped with the parent, or null
    const char* pai;
  };
  const Caso casos[] = {
      {"transportadoras", "transportadora.excluida",
       [&] {
         TransportadoraModel t;
         t.razaoSocial = QStringLiteral("Expresso Norte");
         t.cnpjCpf = QStringLiteral("12.ABC.345/01DE-35");
         return TransportadoraRepository(deps_).salvar(t).id;
       },
       [&](const QString& id) { TransportadoraRepository(deps_).excluir(id); }, nullptr, nullptr},
      {"motoristas", "motorista.excluido",
       [&] {
         MotoristaModel m;
         m.nome = QStringLiteral("JOAO DA SILVA");
         m.cpf = QStringLiteral("529.982.247-25");
         return MotoristaRepository(deps_).salvar(m).id;
       },
       [&](const QString& id) { MotoristaRepository(deps_).excluir(id); }, nullptr, nullptr},
      {"veiculos", "veiculo.excluido",
       [&] {
         VeiculoModel v;
         v.placa = QStringLiteral("bra-2e19");
         return VeiculoRepository(deps_).salvar(v).id;
       },
       [&](const QString& id) { VeiculoRepository(deps_).excluir(id); }, nullptr, nullptr},
      {"rotas", "rota.excluida",
       [&] {
         RotaModel r = rotaBelemBraganca();
         // One state on the path gives the route a child row; without it the checks on
         // rota_percurso would pass with nothing to stamp.
         r.ufsPercurso = {QStringLiteral("MA")};
         return RotaRepository(deps_).salvar(r).id;
       },
       [&](const QString& id) { RotaRepository(deps_).excluir(id); }, "rota_percurso", "rota_id"},
      {"seguradoras", "seguradora.excluida",
       [&] {
         SeguradoraModel s;
         s.razaoSocial = QStringLiteral("SEGURADORA CARGA");
         s.cnpj = QStringLiteral("33.444.555/0001-90");
         SeguradoraApoliceModel a;
         a.numeroApolice = QStringLiteral("01.077");
         // Same reason as the route's path: the deletion needs a policy to stamp.
         s.apolices << a;
         return SeguradoraRepository(deps_).salvar(s).id;
       },
       [&](const QString& id) { SeguradoraRepository(deps_).excluir(id); }, "seguradora_apolices", "seguradora_id"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.tabela);
    const QString t = QString::fromLatin1(c.tabela);
    const QString id = c.criar();
    // A version set by hand makes the later numbers telling: the row must go from 4 to 5 while the
    // queue entry keeps 4. This update queues nothing, hence semVigiar.
    guarda_.semVigiar([&] { db_->execute(QStringLiteral("UPDATE %1 SET version = 4 WHERE id = ?").arg(t), {id}); });
    // Not zero: earlier cases and this row's own creation have already left entries.
    const qint64 filaAntes = numero(QStringLiteral("SELECT COUNT(*) FROM fila_teste"));

    falharFila_ = true;
    EXPECT_ANY_THROW(c.excluir(id));
    falharFila_ = false;
    // One row matching every condition at once: still live, still active and with the version not
    // raised.
    EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE id = ? AND deletado_em IS NULL AND ativo = 1 "
                                    "AND version = 4")
                         .arg(t),
                     {id}),
              1);
    // The zero covers creation too: saving the row logs nothing under its id, so the single audit
    // row counted later can only come from the deletion.
    EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM audit_logs WHERE entidade_id = ?"), {id}), 0);
    EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM fila_teste")), filaAntes);
    if (c.filhos) {
      // Looks for children already stamped; after the real deletion the condition is turned round
      // and looks for children left unstamped. Both expect 0.
      EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ? AND deletado_em IS NOT NULL")
                           .arg(QLatin1String(c.filhos), QLatin1String(c.pai)),
                       {id}),
                0);
    }

    // Same id and same call as the failed attempt, which must have left the row fit to be deleted.
    c.excluir(id);
    // The reason is matched by its prefix only. Version 5 is the 4 set above plus the one step of
    // the deletion.
    EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE id = ? AND deletado_em IS NOT NULL AND ativo = 0 "
                                    "AND deletado_por IS NOT NULL AND motivo_exclusao LIKE 'Exclusão/inativação%' "
                                    "AND atualizado_por IS NOT NULL AND version = 5")
                         .arg(t),
                     {id}),
              1);
    EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM audit_logs WHERE entidade_id = ? AND evento = ?"),
                     {id, QString::fromLatin1(c.evento)}),
              1);
    // versao is 4 although the row now holds 5: the entry carries the version read before the
    // stamp.
    EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM fila_teste WHERE entidade = ? AND chave = ? AND "
                                    "operacao = 'DELETE' AND versao = 4"),
                     {t, id}),
              1);
    if (c.filhos) {
      EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ? AND deletado_em IS NULL")
                           .arg(QLatin1String(c.filhos), QLatin1String(c.pai)),
                       {id}),
                0);
    }
  }
  // the payload carries the whole stamp map
  const QVariantMap payload = fila_.entradas.last().row;
  // Only the presence of the keys is checked, not their values.
  for (const char* k : {"id", "sync_id", "deletado_em", "deletado_por", "motivo_exclusao", "ativo", "version"})
    EXPECT_TRUE(payload.contains(QString::fromLatin1(k))) << k;
}

TEST_F(TransporteCadastroTest, CadastroListaBuscaEContaComDocumentoCanonico) {
  const TransportadoraRepository repo(deps_);
  // Without a plate the optional stays unset. The saved model is returned because the deletion
  // below needs its id.
  auto nova = [&](const char* nome, const char* doc, bool ativo, const char* placa = nullptr) {
    TransportadoraModel t;
    t.razaoSocial = QString::fromUtf8(nome);
    t.cnpjCpf = QString::fromLatin1(doc);
    t.ativo = ativo;
    if (placa) t.placaVeiculo = QString::fromLatin1(placa);
    return repo.salvar(t);
  };
  // Leading space, small letters and hyphen are all there to be cleaned: the plate is expected
  // back as ABC1D45.
  nova("Zeta Cargas", "11.222.333/0001-81", true, " abc-1d45");
  nova("Alfa Expresso", "12.ABC.345/01DE-35", true);
  nova("Beta Log", "529.982.247-25", false);
  const TransportadoraModel apagada = nova("Gama", "45987000000100", true);
  // From here on this row must be missing from the list, the statistics and the search for
  // "45987".
  repo.excluir(apagada.id);

  const QList<TransportadoraModel> todas = repo.listar();
  // ASSERT, since the checks below index up to 2. The order is Alfa, Zeta, Beta: the two active
  // ones by name, then the inactive one.
  ASSERT_EQ(todas.size(), 3);
  EXPECT_EQ(todas.at(0).razaoSocial, QStringLiteral("ALFA EXPRESSO"));  // active first, by name
  EXPECT_EQ(todas.at(2).razaoSocial, QStringLiteral("BETA LOG"));
  EXPECT_EQ(todas.at(0).cnpjCpf, QStringLiteral("12ABC34501DE35"));  // letters kept
  EXPECT_EQ(todas.at(0).documentoFormatado(), QStringLiteral("12.ABC.345/01DE-35"));
  EXPECT_EQ(todas.at(1).placaVeiculo.value_or(QString()), QStringLiteral("ABC1D45"));
  // the document makes the person type: the lettered CNPJ a company, the CPF a person
  EXPECT_EQ(todas.at(0).tipoPessoa, QStringLiteral("PJ"));
  EXPECT_EQ(todas.at(1).tipoPessoa, QStringLiteral("PJ"));
  EXPECT_EQ(todas.at(2).tipoPessoa, QStringLiteral("PF"));
  const auto e = repo.obterEstatisticas();
  EXPECT_EQ(e.ativas, 2);
  EXPECT_EQ(e.inativas, 1);
  EXPECT_EQ(e.total, 3);

  struct Busca {
    const char* texto;
    int achados;
  };
  // Search text is cleaned like the stored data: "abc345" is found inside 12ABC34501DE35, and
  // "982.247" loses its dot and is found inside 52998224725. A blank text filters nothing, so all
  // 3 come back; "45987" belongs only to the deleted row.
  for (const Busca& b : {Busca{"expresso", 1}, Busca{"   ", 3}, Busca{"abc345", 1}, Busca{"982.247", 1},
                         Busca{"ABC1D", 1}, Busca{"45987", 0}}) {
    EXPECT_EQ(repo.listar(std::nullopt, QString::fromLatin1(b.texto)).size(), b.achados) << b.texto;
  }
  // The first argument filters by active state; nullopt above meant both.
  EXPECT_EQ(repo.listar(false).size(), 1);
  // Beta is switched back on, so the active list grows from 2 to 3.
  repo.alternarStatus(todas.at(2).id, true);
  EXPECT_EQ(TransportadorasDoCadastro(deps_).listarAtivas().size(), 3);
}

// What the manifest and freight screens read: only active routes, each with its path in order.
TEST_F(TransporteCadastroTest, RotasAtivasComPercursoReescrito) {
  const RotaRepository repo(deps_);
  RotaModel r = rotaBelemBraganca();
  const RotaModel salva = repo.salvar(r);
  EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM rota_percurso WHERE rota_id = ?"), {salva.id}), 0);
  // Keeps the id of the saved route, so the next save rewrites that route instead of adding one.
  RotaModel com = salva;
  com.ufsPercurso = {QStringLiteral(" ma "), QStringLiteral("pi"), QStringLiteral("CE")};
  com = repo.salvar(com);
  const DbRows linhas = db_->rawQuery(
      QStringLiteral("SELECT id, uf, ordem FROM rota_percurso WHERE rota_id = ? ORDER BY ordem"), {salva.id});
  ASSERT_EQ(linhas.size(), 3);
  for (int i = 0; i < 3; ++i) {
    // The row id counts from 0 and ordem from 1: the first state is stored as the route id plus
    // "_uf_0" with ordem 1, the third as "_uf_2" with ordem 3.
    EXPECT_EQ(linhas.at(i).value(QStringLiteral("id")).toString(), salva.id + QStringLiteral("_uf_%1").arg(i));
    EXPECT_EQ(linhas.at(i).value(QStringLiteral("ordem")).toInt(), i + 1);
  }
  EXPECT_EQ(linhas.at(0).value(QStringLiteral("uf")).toString(), QStringLiteral("MA"));
  com.ufsPercurso = {QStringLiteral("TO")};
  repo.salvar(com);
  // The count has no filter on deletado_em, so the three old rows must be really gone. Rewriting a
  // path removes rows, while deleting the route stamps them.
  EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM rota_percurso WHERE rota_id = ?"), {salva.id}), 1);

  RotaModel inativa = rotaBelemBraganca();
  // Sorts ahead of the active route, so it would show up in first() if the active filter let it
  // through.
  inativa.descricao = QStringLiteral("AAA INATIVA");
  inativa.ativo = false;
  repo.salvar(inativa);
  // The inactive route matches by its origin, as its description has no "belém". SQLite's built-in
  // LIKE ignores case for ASCII letters only, so matching é with É takes more than that.
  EXPECT_EQ(repo.listar(std::nullopt, QStringLiteral("belém")).size(), 2);
  const QList<RotaResumo> ativas = RotasDoCadastro(deps_).listarAtivas();
  ASSERT_EQ(ativas.size(), 1);
  EXPECT_EQ(ativas.first().ufsPercurso, QStringList{QStringLiteral("TO")});
  // Saved as a number, read back as text.
  EXPECT_EQ(ativas.first().codigoMunicipioDestino, QStringLiteral("1501709"));
  repo.excluir(salva.id);
  EXPECT_TRUE(RotasDoCadastro(deps_).listarAtivas().isEmpty());
}

TEST_F(TransporteCadastroTest, ViagensNumeradasPorEmpresaCanceladasConformeStatus) {
  MotoristaModel m;
  m.nome = QStringLiteral("MOTORISTA");
  m.cpf = QStringLiteral("52998224725");
  m = MotoristaRepository(deps_).salvar(m);
  const ViagemRepository repo(deps_);
  // The driver goes in through the list of ids, not through the record's motoristas.
  auto nova = [&](const char* empresa, ViagemStatus s) {
    ViagemModel v;
    v.empresaId = QString::fromLatin1(empresa);
    v.status = s;
    return repo.salvar(v, {m.id});
  };
  const ViagemModel a1 = nova("emp-a", ViagemStatus::emTransito);
  const ViagemModel a2 = nova("emp-a", ViagemStatus::pronta);
  const ViagemModel b1 = nova("emp-b", ViagemStatus::pronta);
  EXPECT_EQ(a1.numero, 1);
  EXPECT_EQ(a2.numero, 2);
  EXPECT_EQ(b1.numero, 1);  // each company counts apart

  // a driver named twice repeats the link: nothing of the trip is written
  ViagemModel dupla;
  dupla.empresaId = QStringLiteral("emp-a");
  dupla.motoristas = {m, m};
  EXPECT_ANY_THROW(repo.salvar(dupla));
  EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM viagens WHERE empresa_id = 'emp-a'")), 2);
  // The counter still reads 2: a save that fails uses up no number.
  EXPECT_EQ(numero(QStringLiteral("SELECT ultimo_numero FROM viagens_numeracao WHERE empresa_id = 'emp-a'")), 2);
  // the record's driver and the list's name one link
  ViagemModel ambos = a2;
  // Here the same driver comes once in the record and once in the id list, which is merged into
  // one link, unlike the pair inside motoristas above.
  ambos.motoristas = {m};
  repo.salvar(ambos, {m.id});
  EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM viagem_motoristas WHERE viagem_id = ?"), {a2.id}), 1);

  // Caught by hand because the message is checked as well; ADD_FAILURE covers the case where
  // nothing is thrown.
  try {
    repo.excluir(a1.id);
    ADD_FAILURE() << "a trip in transit was cancelled";
  } catch (const OperationPolicyViolationException& e) {
    EXPECT_EQ(e.mensagem(), QStringLiteral("A viagem nº 1 está no status emTransito e não pode ser excluída "
                                           "fisicamente."));
  }
  EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM viagens WHERE id = ? AND status = 'emTransito' AND "
                                  "deletado_em IS NULL"),
                   {a1.id}),
            1);
  // For a trip that is ready, excluir means cancelling: the row stays, takes the status cancelada
  // and is still listed with its driver.
  repo.excluir(a2.id);
  const QList<ViagemModel> canceladas = repo.listar(std::nullopt, ViagemStatus::cancelada);
  ASSERT_EQ(canceladas.size(), 1);
  EXPECT_EQ(canceladas.first().id, a2.id);
  EXPECT_EQ(canceladas.first().motoristas.size(), 1);
  EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM audit_logs WHERE entidade_id = ? AND evento = "
                                  "'viagem.cancelada'"),
                   {a2.id}),
            1);
  // Called with the id alone, this closes the trip in transit: it is expected as encerrada just
  // below.
  repo.atualizarStatus(a1.id);
  EXPECT_EQ(repo.listar(QStringLiteral("1"), ViagemStatus::encerrada).size(), 1);

  // a cancelled trip is never closed, nor put back by a form opened before its cancellation;
  // a closed one is not reopened
  EXPECT_THROW(repo.atualizarStatus(a2.id), AppException);
  // a2 still says pronta, as read before the cancellation, so the refusal has to come from the
  // stored status and not from the model passed in.
  EXPECT_THROW(repo.salvar(a2, {m.id}), AppException);
  // The refused closing must not leave an arrival date either.
  EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM viagens WHERE id = ? AND status = 'cancelada' AND "
                                  "data_chegada_real IS NULL"),
                   {a2.id}),
            1);
  // Same stale copy for the closed trip: a1 still says emTransito.
  EXPECT_THROW(repo.salvar(a1, {m.id}), AppException);
  EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM viagens WHERE id = ? AND status = 'encerrada'"), {a1.id}), 1);
}

// Every save and status change of a register queues the stored row in its own transaction, so
// an edit of a row already sent (an address, a trip closed or cancelled) reaches the other
// terminals; an outbox that fails leaves the edit unwritten.
TEST_F(TransporteCadastroTest, CadaGravacaoEMudancaDeStatusEnfileiraALinha) {
  // Lists a row's queued operations in the order written. Entries are keyed by sync_id when the
  // row has one and by id otherwise, so the id is translated by the subquery first.
  const auto fila = [&](const char* tabela, const QString& id) {
    QStringList ops;
    for (const DbRow& r :
         db_->rawQuery(QStringLiteral("SELECT operacao FROM fila_teste WHERE entidade = ? AND chave IN (SELECT "
                                      "COALESCE(NULLIF(sync_id, ''), id) FROM %1 WHERE id = ?) ORDER BY rowid")
                           .arg(QString::fromLatin1(tabela)),
                       {QString::fromLatin1(tabela), id}))
      ops << r.value(QStringLiteral("operacao")).toString();
    return ops;
  };
  const QStringList gravadaEditada{QStringLiteral("INSERT"), QStringLiteral("UPDATE")};

  TransportadoraModel t;
  t.razaoSocial = QStringLiteral("Expresso Norte");
  t.cnpjCpf = QStringLiteral("12.ABC.345/01DE-35");
  // The saved model replaces t so that it carries its id; the second save is then an UPDATE and
  // not another INSERT.
  t = TransportadoraRepository(deps_).salvar(t);
  t.nomeFantasia = QStringLiteral("Norte Cargas");
  TransportadoraRepository(deps_).salvar(t);
  TransportadoraRepository(deps_).alternarStatus(t.id, false);
  // Three entries: the insert, the edit and the status change, which is queued as an UPDATE too.
  EXPECT_EQ(fila("transportadoras", t.id), gravadaEditada + QStringList{QStringLiteral("UPDATE")});

  MotoristaModel m;
  m.nome = QStringLiteral("JOAO DA SILVA");
  m.cpf = QStringLiteral("529.982.247-25");
  m = MotoristaRepository(deps_).salvar(m);
  m.nome = QStringLiteral("JOAO DA SILVA SANTOS");
  MotoristaRepository(deps_).salvar(m);
  EXPECT_EQ(fila("motoristas", m.id), gravadaEditada);

  VeiculoModel v;
  v.placa = QStringLiteral("bra-2e19");
  v = VeiculoRepository(deps_).salvar(v);
  // Saved again with no edit made by the test, and still queued.
  VeiculoRepository(deps_).salvar(v);
  EXPECT_EQ(fila("veiculos", v.id), gravadaEditada);

  RotaModel r = RotaRepository(deps_).salvar(rotaBelemBraganca());
  // A change in the path alone queues the route itself.
  r.ufsPercurso = {QStringLiteral("MA")};
  RotaRepository(deps_).salvar(r);
  EXPECT_EQ(fila("rotas", r.id), gravadaEditada);

  SeguradoraModel g;
  g.razaoSocial = QStringLiteral("SEGURADORA CARGA");
  g.cnpj = QStringLiteral("33.444.555/0001-90");
  SeguradoraApoliceModel apolice;
  apolice.numeroApolice = QStringLiteral("01.077");
  g.apolices << apolice;
  // The returned model brings the policy's id, needed for the check on seguradora_apolices.
  g = SeguradoraRepository(deps_).salvar(g);
  SeguradoraRepository(deps_).salvar(g);
  EXPECT_EQ(fila("seguradoras", g.id), gravadaEditada);
  ASSERT_EQ(g.apolices.size(), 1);
  // Policies are queued under their own table name; only the presence of an entry is required, not
  // how many there are.
  EXPECT_FALSE(fila("seguradora_apolices", g.apolices.first().id).isEmpty());

  const ViagemRepository viagens(deps_);
  ViagemModel emViagem;
  emViagem.empresaId = QStringLiteral("emp-a");
  emViagem.status = ViagemStatus::emTransito;
  emViagem = viagens.salvar(emViagem, {m.id});
  viagens.atualizarStatus(emViagem.id);
  EXPECT_EQ(fila("viagens", emViagem.id), gravadaEditada);
  ViagemModel pronta;
  pronta.empresaId = QStringLiteral("emp-a");
  pronta.status = ViagemStatus::pronta;
  pronta = viagens.salvar(pronta, {m.id});
  viagens.excluir(pronta.id);
  // Cancelling queues an UPDATE, not a DELETE, because the trip's row remains.
  EXPECT_EQ(fila("viagens", pronta.id), gravadaEditada);

  falharFila_ = true;
  t.nomeFantasia = QStringLiteral("Nome que não fica");
  EXPECT_ANY_THROW(TransportadoraRepository(deps_).salvar(t));
  // The carrier was switched off earlier in this test, so ativo = 0 below shows that this attempt
  // did not stick.
  EXPECT_ANY_THROW(TransportadoraRepository(deps_).alternarStatus(t.id, true));
  falharFila_ = false;
  // One count checks both failed writes: the name is the earlier "Norte Cargas", stored in
  // capitals, and the status is still off.
  EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM transportadoras WHERE id = ? AND nome_fantasia = "
                                  "'NORTE CARGAS' AND ativo = 0"),
                   {t.id}),
            1);
}

}  // namespace transporte_cadastro_teste
