// Services and work orders on every engine: numbering, line replacement, updates in place that
// keep the row's identity, the cancellations with their audit row and outbox entry in one
// transaction, and the NFS-e link set and cleared; and the records as read from rows.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "banco_do_programa.h"
#include "core/app_exception.h"
#include "core/audit/audit_context.h"
#include "core/database/escopo_de_operacao.h"
#include "core/utils/uuid_util.h"
#include "dois_terminais.h"
#include "doubles/outbox_teste.h"
#include "repositories/nfse_dps_repository.h"
#include "repositories/nfse_repository.h"
#include "repositories/ordem_servico_repository.h"
#include "repositories/servico_repository.h"
#include "scratch_databases.h"
#include "support/guarda_outbox.h"
#include "support/preparo_do_teste.h"
#include "support/test_env.h"

namespace servicos_motores_teste {

// One value of the suite's parameter: tipo chooses the database to open, nome ends up in the
// test's name and in failure messages.
struct Motor {
  std::string nome;
  DatabaseType tipo;
};
// GoogleTest finds this function through the namespace of Motor and prints the engine's name
// instead of the bytes of the struct.
void PrintTo(const Motor& m, std::ostream* os) { *os << m.nome; }

// Each test gets a database of the engine under test, a recording outbox and its own company,
// customer and service. ordens() and servicos() build a new repository per call, so calls share
// only the connection and the outbox, and nothing a repository remembers can hide what was really
// stored.
class ServicosEngineTest : public ::testing::TestWithParam<Motor> {
 protected:
  // the repositories' own SQL is the subject: the test holds its operation for its life
  const EscopoDeOperacao preparo_ = preparoDoTeste();
  // Armed as the last step of SetUp and verified first in TearDown. A test that writes to a table
  // by hand on db_ in between does it inside semVigiar, because such a write has no outbox entry
  // to go with it.
  GuardaDoTeste guarda_;
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    AuditContext::clear();
    // Where native settings are plain files, this sends the user's preferences to the temporary
    // directory, away from the real ones.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("prefs"));
    if (GetParam().tipo != DatabaseType::sqlite) BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam().tipo));
    db_ = bancoDoPrograma(GetParam().tipo, dir_.filePath("pdv.db"));
    // the servers' database is shared by the tests of this process: each test has its own company
    empresa_ = QStringLiteral("emp-") + UuidUtil::v4().left(8);
    cliente_ = QStringLiteral("cli-") + UuidUtil::v4().left(8);
    // Written straight to the table with no outbox entry, so it has to happen before the guard is
    // armed.
    db_->insert(QStringLiteral("clientes"), {{"id", cliente_},
                                             {"nome", QStringLiteral("Padaria Alfa")},
                                             {"criado_em", QStringLiteral("2026-01-01T10:00:00")},
                                             {"atualizado_em", QStringLiteral("2026-01-01T10:00:00")}});
    servico_ = servicoNovo(QStringLiteral("SRV-1"), QStringLiteral("Manutenção"));
    // The model has its id from construction, so servico_.id names the stored row although the
    // result of salvar is dropped here.
    ServicoRepository({db_, &fila_}).salvar(servico_);
    // The setup's own entry is removed, since tests compare the whole list of a table's entries or
    // read the first one.
    fila_.entradas.clear();
    // the writes under test start here: each goes out with its row
    guarda_.armar(db_);
  }
  // GoogleTest runs this even when SetUp stopped early, so db_ may still be null. The guard is
  // checked before the connection closes. A server connection is closed directly, the SQLite one
  // through DatabaseHelper after this reference is gone.
  void TearDown() override {
    guarda_.verificar();
    if (db_ && GetParam().tipo != DatabaseType::sqlite) db_->close();
    db_.reset();
    if (GetParam().tipo == DatabaseType::sqlite) DatabaseHelper::instance().close();
  }

  OrdemServicoRepository ordens() { return OrdemServicoRepository({db_, &fila_}); }
  ServicoRepository servicos() { return ServicoRepository({db_, &fila_}); }
  // No value becomes -1, which no expectation here uses, so an empty result cannot pass for a
  // count of 0.
  qint64 numero(const QString& sql, const QVariantList& args = {}) {
    return db_->firstIntValue(sql, args).value_or(-1);
  }
  // Meant for queries of one column: it takes the first key of the first row. Without a row it
  // returns a default QVariant, which also counts as null.
  QVariant valor(const QString& sql, const QVariantList& args) {
    const DbRows r = db_->rawQuery(sql, args);
    return r.isEmpty() ? QVariant() : r.first().value(r.first().firstKey());
  }
  // Gives the entries of one table in queue order as operation and entity id, such as
  // UPDATE:sync-srv. Comparing the whole list therefore checks the number of entries as well as
  // their content.
  QStringList filaDe(const QString& tabela) const {
    QStringList out;
    for (const auto& e : fila_.entradas)
      if (e.entity == tabela) out << e.operation + QLatin1Char(':') + e.entityId;
    return out;
  }

  // Builds the model without saving it. It is active unless the test says otherwise, and the
  // default price of 15000 centavos is 150.00.
  ServicoModel servicoNovo(const QString& codigo, const QString& descricao) {
    ServicoModel s;
    s.empresaId = empresa_;
    s.codigoInterno = codigo;
    s.descricao = descricao;
    s.codigoTributacaoNacional = QStringLiteral("140201");
    s.aliquotaIss = 5.0;
    s.valorPadraoCentavos = 15000;
    return s;
  }
  // The order id is left unset: salvar has to put the id of the saved order on each line. Unit
  // value and total are the same amount.
  OrdemServicoItemModel item(const QString& descricao, qint64 total) {
    OrdemServicoItemModel i;
    i.servicoId = servico_.id;
    i.descricao = descricao;
    i.valorUnitarioCentavos = total;
    i.valorTotalCentavos = total;
    return i;
  }
  // The totals are the sum of the lines, so lines of 5000, 12000 and 3000 give 20000 for both
  // total and net value. Each call makes an order with a new id: two calls with the same number
  // are two different orders.
  OrdemServicoModel ordem(qint64 n, QList<OrdemServicoItemModel> itens = {}) {
    OrdemServicoModel o;
    o.empresaId = empresa_;
    o.numero = n;
    o.clienteId = cliente_;
    o.clienteNome = QStringLiteral("Padaria Alfa");
    o.clienteDocumento = QStringLiteral("33000167000101");
    o.itens = std::move(itens);
    for (const auto& i : o.itens) o.valorTotalCentavos += i.valorTotalCentavos;
    o.valorLiquidoCentavos = o.valorTotalCentavos;
    return o;
  }
  // An authorised NFS-e the order can point at.
  QString nfseGravada() {
    // The DPS is saved first because the NFS-e refers to it by id. Both go through the test's
    // outbox, so a caller that inspects the queue clears it afterwards.
    NfseDpsModel d;
    d.empresaId = empresa_;
    d.competencia = QStringLiteral("2026-12-19");
    // The remainder runs from 0 to 89999999998, so the sum stays between 10000000000 and
    // 99999999998: eleven digits whatever the clock says, and different from one millisecond to
    // the next.
    d.prestadorCnpjCpf = QString::number(10000000000 + (QDateTime::currentMSecsSinceEpoch() % 89999999999));
    d.municipioPrestacaoIbge = QStringLiteral("1501402");
    d.codigoTributacaoNacional = QStringLiteral("140201");
    d = NfseDpsRepository({db_, &fila_}).salvar(d);
    NfseModel n;
    n.empresaId = empresa_;
    n.dpsId = d.id;
    // The 32 hexadecimal digits of the UUID and 18 fixed letters make a key of 50 characters, new
    // for each note.
    n.chaveAcesso = UuidUtil::v4().remove('-') + QStringLiteral("ABCDEFGHIJKLMNOPQR");
    n.xmlNfse = QStringLiteral("<NFSe/>");
    return NfseRepository({db_, &fila_}).salvar(n).id;
  }

  // Holds the SQLite file and the preferences. Members are destroyed in reverse order, so the
  // directory outlives db_.
  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  OutboxDeTeste fila_;
  QString empresa_;
  QString cliente_;
  ServicoModel servico_;
};

TEST_P(ServicosEngineTest, NumeracaoContaCanceladasESalvarTrocaAsLinhas) {
  EXPECT_EQ(ordens().obterProximoNumero(empresa_), 1);
  OrdemServicoModel a = ordem(1, {item("Diagnóstico", 5000), item("Troca de peça", 12000), item("Limpeza", 3000)});
  ordens().salvar(a);
  ordens().salvar(ordem(2));
  ordens().excluir(a.id);
  ordens().excluir(ordem(2).id);  // an order never saved: still audited and queued, nothing else
  // Orders 1 and 2 are both still rows, the first one as cancelled, so the next number is 3. A
  // company without orders starts at 1.
  EXPECT_EQ(ordens().obterProximoNumero(empresa_), 3);
  EXPECT_EQ(ordens().obterProximoNumero(QStringLiteral("outra")), 1);

  // one line fewer, one moved from another order: exactly the new lines, under this order
  OrdemServicoModel b = ordem(3, {item("Visita", 8000)});
  ordens().salvar(b);
  // This line is already stored under order b. It is kept for the end of the test, where a new
  // order tries to carry the same line id.
  OrdemServicoItemModel movida = b.itens.first();
  movida.ordemServicoId = b.id;
  OrdemServicoModel a2 = *ordens().obterPorId(a.id);
  // The cancellation kept the three lines, and the steps below depend on it: with the last and the
  // first taken off, the middle one must survive the save next to the new one.
  ASSERT_EQ(a2.itens.size(), 3);
  fila_.entradas.clear();
  const QString removida = a2.itens.takeLast().id;
  a2.itens.removeFirst();
  OrdemServicoItemModel nova = item("Regulagem", 2500);
  // salvar has to replace this foreign order id, as the loop below expects a.id on both lines.
  nova.ordemServicoId = QStringLiteral("outra-ordem");
  a2.itens << nova;
  ordens().salvar(a2);
  const auto lida = ordens().obterPorId(a.id);
  ASSERT_TRUE(lida);
  QStringList descricoes;
  for (const auto& i : lida->itens) {
    descricoes << i.descricao;
    EXPECT_EQ(i.ordemServicoId, a.id);
  }
  // Sorted so that the comparison does not depend on the order in which the lines are read.
  descricoes.sort();
  EXPECT_EQ(descricoes, (QStringList{"Regulagem", "Troca de peça"}));
  // Counted in the table itself, which shows that the removed lines are gone and not just left out
  // by obterPorId.
  EXPECT_EQ(numero("SELECT COUNT(*) FROM ordem_servico_itens WHERE ordem_servico_id = ?", {a.id}), 2);
  EXPECT_TRUE(filaDe("ordem_servico_itens").contains(QStringLiteral("DELETE:") + removida));
  EXPECT_TRUE(filaDe("ordem_servico_itens").contains(QStringLiteral("INSERT:") + nova.id));

  // a line id stored under another order fails the save and keeps the order as it was
  OrdemServicoModel c = ordem(4, {movida});
  c.observacoes = QStringLiteral("não deve ficar");
  EXPECT_ANY_THROW(ordens().salvar(c));
  // The order's row and its lines stand or fall together: the refused line leaves no order 4
  // behind, and order b still has its single line.
  EXPECT_FALSE(ordens().obterPorId(c.id).has_value());
  EXPECT_EQ(numero("SELECT COUNT(*) FROM ordem_servico_itens WHERE ordem_servico_id = ?", {b.id}), 1);
}

TEST_P(ServicosEngineTest, ListagemPorEmpresaSituacaoEBusca) {
  // The total follows the number, so a listed order can be matched with its own line: order 112
  // carries 112000.
  for (qint64 n : {12, 112, 120, 7}) ordens().salvar(ordem(n, {item("Serviço", 1000 * n)}));
  OrdemServicoModel outra = ordem(30);
  // The name contains 12 and the number 30 does not, so a search for 12 reaches this order by name
  // alone. Orders 12, 112 and 120 match by number, and 7 matches by neither.
  outra.clienteNome = QStringLiteral("Cliente 12 de Março");
  outra.status = OrdemServicoModel::kConcluida;
  ordens().salvar(outra);
  // The list runs from the highest number down, so last() is the lowest. The order then reads as
  // CANCELADA but stays in the listing without a filter.
  ordens().excluir(ordens().listar(std::nullopt, empresa_).last().id);  // number 7

  const auto numeros = [](const QList<OrdemServicoModel>& l) {
    QList<qint64> out;
    for (const auto& o : l) out << o.numero;
    return out;
  };
  // An absent value, a blank search, an empty status and TODAS all mean no filter, so the first
  // three cases expect the same five orders.
  struct Caso {
    const char* nome;
    std::optional<QString> busca;
    std::optional<QString> status;
    QList<qint64> esperado;
  } casos[] = {
      {"tudo, maior número primeiro, a excluída também", std::nullopt, std::nullopt, {120, 112, 30, 12, 7}},
      {"TODAS e busca em branco", QStringLiteral("  "), QStringLiteral("TODAS"), {120, 112, 30, 12, 7}},
      {"situação vazia", std::nullopt, QString(), {120, 112, 30, 12, 7}},
      {"número ou nome com 12", QStringLiteral("12"), std::nullopt, {120, 112, 30, 12}},
      {"situação", std::nullopt, QStringLiteral("CONCLUIDA"), {30}},
      {"excluída como cancelada", std::nullopt, QStringLiteral("CANCELADA"), {7}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    EXPECT_EQ(numeros(ordens().listar(k.busca, empresa_, k.status)), k.esperado);
  }
  const auto l = ordens().listar(QStringLiteral("112"), empresa_);
  ASSERT_EQ(l.size(), 1);
  // The listing brings the lines along with each order, not only the header.
  ASSERT_EQ(l.first().itens.size(), 1);
  EXPECT_EQ(l.first().itens.first().valorTotalCentavos, 112000);
  EXPECT_TRUE(ordens().listar(std::nullopt, QStringLiteral("outra-empresa")).isEmpty());
}

TEST_P(ServicosEngineTest, AtualizacaoNoLugarEExclusaoComAuditoriaEFilaNumaTransacao) {
  OrdemServicoModel o = ordem(1, {item("Diagnóstico", 5000)});
  ordens().salvar(o);
  const QString syncGuardado = QStringLiteral("sync-") + o.id;
  // Gives the row a sync_id unlike its id, a version and a creation time that the model in memory
  // does not know, so the next save shows whether it keeps the row's values or writes its own.
  guarda_.semVigiar([&] {
    db_->rawUpdate(QStringLiteral("UPDATE ordens_servico SET sync_id = ?, version = 4, criado_em = ? WHERE id = ?"),
                   {syncGuardado, QStringLiteral("2026-01-02T08:00:00.000"), o.id});
  });
  o.status = OrdemServicoModel::kEmAndamento;
  o.observacoes = QStringLiteral("peça encomendada");
  fila_.entradas.clear();
  ordens().salvar(o);
  EXPECT_EQ(valor("SELECT sync_id FROM ordens_servico WHERE id = ?", {o.id}).toString(), syncGuardado);
  EXPECT_EQ(valor("SELECT criado_em FROM ordens_servico WHERE id = ?", {o.id}).toString(),
            QStringLiteral("2026-01-02T08:00:00.000"));
  // The save adds one to the version stored in the row: 4 becomes 5.
  EXPECT_EQ(numero("SELECT version FROM ordens_servico WHERE id = ?", {o.id}), 5);
  // The entry is queued under the row's sync_id, not under the order's id.
  EXPECT_EQ(filaDe("ordens_servico"), QStringList{QStringLiteral("UPDATE:") + syncGuardado});
  // The base version is the one the row had before the write, 4, while the row itself is now at 5.
  EXPECT_EQ(fila_.entradas.first().baseVersion, 4);

  // the deletion is a cancellation: audit row and outbox entry in its transaction
  fila_.aoEnfileirar = [](DatabaseExecutor&, const OutboxDeTeste::Entrada&) { throw std::runtime_error("fila"); };
  // The outbox throws in the middle of the deletion. The status must still be EM_ANDAMENTO and no
  // audit row may remain, which holds only if all three writes share one transaction.
  EXPECT_ANY_THROW(ordens().excluir(o.id));
  EXPECT_EQ(valor("SELECT status FROM ordens_servico WHERE id = ?", {o.id}).toString(),
            OrdemServicoModel::kEmAndamento);
  EXPECT_EQ(numero("SELECT COUNT(*) FROM audit_logs WHERE entidade_id = ?", {o.id}), 0);
  // The hook has to go before the second attempt, which is expected to succeed.
  fila_.aoEnfileirar = nullptr;
  fila_.entradas.clear();
  ordens().excluir(o.id);
  EXPECT_EQ(valor("SELECT status FROM ordens_servico WHERE id = ?", {o.id}).toString(), OrdemServicoModel::kCancelada);
  EXPECT_FALSE(valor("SELECT deletado_em FROM ordens_servico WHERE id = ?", {o.id}).isNull());
  EXPECT_EQ(
      numero("SELECT COUNT(*) FROM audit_logs WHERE entidade_id = ? AND evento = 'ordem_servico.cancelada'", {o.id}),
      1);
  ASSERT_EQ(filaDe("ordens_servico"), QStringList{QStringLiteral("DELETE:") + syncGuardado});
  // The failed attempt did not use up a version: the deletion starts from the 5 that the save
  // left.
  EXPECT_EQ(fila_.entradas.first().baseVersion, 5);
  // excluir received only the id, so the reason is supplied by the repository and must travel in
  // the queued row too.
  EXPECT_EQ(fila_.entradas.first().row.value("motivo_cancelamento").toString(),
            QStringLiteral("Cancelamento/exclusão de Ordem de Serviço"));
  // Cancelling an order does not remove its lines.
  EXPECT_EQ(numero("SELECT COUNT(*) FROM ordem_servico_itens WHERE ordem_servico_id = ?", {o.id}), 1);

  // saved again as cancelled it stays deleted; reopened, it loses the stamp and the reason
  o.status = OrdemServicoModel::kCancelada;
  ordens().salvar(o);
  EXPECT_FALSE(valor("SELECT deletado_em FROM ordens_servico WHERE id = ?", {o.id}).isNull());
  o.status = OrdemServicoModel::kAberta;
  ordens().salvar(o);
  EXPECT_TRUE(valor("SELECT deletado_em FROM ordens_servico WHERE id = ?", {o.id}).isNull());
  EXPECT_TRUE(valor("SELECT motivo_cancelamento FROM ordens_servico WHERE id = ?", {o.id}).isNull());
  // The identity survives the cancellation, the second save and the reopening.
  EXPECT_EQ(valor("SELECT sync_id FROM ordens_servico WHERE id = ?", {o.id}).toString(), syncGuardado);

  // an id without a row: audited and queued under that id with base version 1
  fila_.entradas.clear();
  ordens().excluir(QStringLiteral("sem-linha"));
  // With no row there is no sync_id to use, so the entry falls back on the id that was passed in.
  ASSERT_EQ(filaDe("ordens_servico"), QStringList{QStringLiteral("DELETE:sem-linha")});
  EXPECT_EQ(fila_.entradas.first().baseVersion, 1);
}

TEST_P(ServicosEngineTest, VinculoDaNfseFaturaEOCancelamentoDaNotaDesfaz) {
  OrdemServicoModel o = ordem(1, {item("Diagnóstico", 5000)});
  // The order starts as CONCLUIDA, the status that desvincularNfse is expected to give back
  // further down.
  o.status = OrdemServicoModel::kConcluida;
  ordens().salvar(o);
  const QString nfseId = nfseGravada();
  // Drops the entry of the order's own insert, so the linking is the first and only one counted
  // below.
  fila_.entradas.clear();
  ordens().vincularNfse(o.id, nfseId);
  auto lida = ordens().obterPorId(o.id);
  ASSERT_TRUE(lida);
  EXPECT_EQ(lida->status, OrdemServicoModel::kFaturada);
  EXPECT_EQ(lida->nfseId, nfseId);
  EXPECT_TRUE(lida->isFaturada());
  // No sync_id was set by hand here, and the entry goes out under the order's own id.
  ASSERT_EQ(filaDe("ordens_servico"), QStringList{QStringLiteral("UPDATE:") + o.id});
  EXPECT_EQ(fila_.entradas.first().row.value("nfse_id").toString(), nfseId);

  ordens().desvincularNfse(o.id);
  lida = ordens().obterPorId(o.id);
  EXPECT_EQ(lida->status, OrdemServicoModel::kConcluida);
  EXPECT_FALSE(lida->nfseId.has_value());
  EXPECT_FALSE(lida->isFaturada());
  // One entry for the link and one for its removal. The count must still be 2 after the two calls
  // with an unknown order.
  EXPECT_EQ(filaDe("ordens_servico").size(), 2);

  // an unknown order: nothing changes, nothing is queued
  ordens().vincularNfse(QStringLiteral("nao-existe"), nfseId);
  ordens().desvincularNfse(QStringLiteral("nao-existe"));
  EXPECT_EQ(filaDe("ordens_servico").size(), 2);
}

TEST_P(ServicosEngineTest, ServicoAtualizaNoLugarListaEExcluiLogicamenteNumaTransacao) {
  // The name given here is what the repository writes to criado_por, checked below on the service
  // saved under this context.
  AuditContext::setUsuario(empresa_, std::nullopt, QStringLiteral("u-1"), QStringLiteral("Ana"));
  // the screen's act: the product register's right
  const EscopoDeOperacao ato = EscopoDeOperacao::concedido({QStringLiteral("PRODUCT_MANAGE")});
  ServicoModel inativo = servicoNovo(QStringLiteral("SRV-2"), QStringLiteral("Alinhamento"));
  inativo.ativo = false;
  inativo.nbsCodigo = QStringLiteral("1.0101.10.00");
  servicos().salvar(inativo);
  // Moves the row to version 3 with its own sync_id, as if it had been saved elsewhere since
  // SetUp.
  guarda_.semVigiar([&] {
    db_->rawUpdate(QStringLiteral("UPDATE servicos SET sync_id = 'sync-srv', version = 3 WHERE id = ?"), {servico_.id});
  });
  const QString criadoPor =
      valor("SELECT COALESCE(criado_por, '') FROM servicos WHERE id = ?", {inativo.id}).toString();
  EXPECT_EQ(criadoPor, QStringLiteral("Ana"));

  ServicoModel mudado = servico_;
  mudado.version = 3;  // the form opened after the row moved to version 3
  mudado.descricao = QStringLiteral("Manutenção corretiva");
  mudado.issRetidoPadrao = true;
  fila_.entradas.clear();
  servicos().salvar(mudado);
  // Still the two services of this test: the save changed the existing row and added none.
  EXPECT_EQ(numero("SELECT COUNT(*) FROM servicos WHERE empresa_id = ?", {empresa_}), 2);
  EXPECT_EQ(valor("SELECT sync_id FROM servicos WHERE id = ?", {servico_.id}).toString(), QStringLiteral("sync-srv"));
  // From 3 to 4. The deletion further down takes it to 5 and reports 4 as its base version.
  EXPECT_EQ(numero("SELECT version FROM servicos WHERE id = ?", {servico_.id}), 4);
  EXPECT_EQ(filaDe("servicos"), QStringList{QStringLiteral("UPDATE:sync-srv")});
  const auto lido = servicos().obterPorId(servico_.id);
  ASSERT_TRUE(lido);
  EXPECT_EQ(lido->descricao, QStringLiteral("Manutenção corretiva"));
  EXPECT_TRUE(lido->issRetidoPadrao);
  EXPECT_EQ(lido->aliquotaIss, 5.0);

  const auto codigos = [](const QList<ServicoModel>& l) {
    QStringList out;
    for (const auto& s : l) out << s.codigoInterno;
    return out;
  };
  // Alinhamento comes before Manutenção corretiva, although the codes run the other way. With true
  // as the first argument the inactive SRV-2 drops out.
  EXPECT_EQ(codigos(servicos().listar(false, empresa_)), (QStringList{"SRV-2", "SRV-1"}));
  EXPECT_EQ(codigos(servicos().listar(true, empresa_)), QStringList{"SRV-1"});
  // The search text is trimmed and also looks at the NBS code, here 1.0101.10.00. Text made only
  // of spaces filters nothing.
  EXPECT_EQ(codigos(servicos().listar(false, empresa_, QStringLiteral(" 1.0101 "))), QStringList{"SRV-2"});
  EXPECT_EQ(codigos(servicos().listar(false, empresa_, QStringLiteral("   "))).size(), 2);

  // a failing outbox leaves the service as it was; then the soft delete with its audit row
  fila_.aoEnfileirar = [](DatabaseExecutor&, const OutboxDeTeste::Entrada&) { throw std::runtime_error("fila"); };
  // The deletion is undone when its entry cannot be queued: the row must have no deletion stamp
  // afterwards.
  EXPECT_ANY_THROW(servicos().excluir(servico_.id));
  EXPECT_TRUE(valor("SELECT deletado_em FROM servicos WHERE id = ?", {servico_.id}).isNull());
  fila_.aoEnfileirar = nullptr;
  fila_.entradas.clear();
  servicos().excluir(servico_.id);
  EXPECT_EQ(codigos(servicos().listar(false, empresa_)), QStringList{"SRV-2"});
  // listar leaves the deleted service out, but obterPorId still returns it, now inactive.
  const auto excluido = servicos().obterPorId(servico_.id);
  ASSERT_TRUE(excluido);
  EXPECT_FALSE(excluido->ativo);
  EXPECT_EQ(numero("SELECT version FROM servicos WHERE id = ?", {servico_.id}), 5);
  EXPECT_EQ(
      numero("SELECT COUNT(*) FROM audit_logs WHERE entidade_id = ? AND evento = 'servico.excluido'", {servico_.id}),
      1);
  ASSERT_EQ(filaDe("servicos"), QStringList{QStringLiteral("DELETE:sync-srv")});
  EXPECT_EQ(fila_.entradas.first().baseVersion, 4);
  EXPECT_EQ(fila_.entradas.first().row.value("motivo_exclusao").toString(),
            QStringLiteral("Exclusão/inativação de serviço"));

  // saving the deleted one again is refused and keeps it deleted
  EXPECT_THROW(servicos().salvar(*excluido), AppException);
  EXPECT_FALSE(valor("SELECT deletado_em FROM servicos WHERE id = ?", {servico_.id}).isNull());
  // Takes the user away again so that later writes are not recorded under this name. SetUp does
  // the same, which covers a test that ends early.
  AuditContext::clear();
}

// A form saves over the version it read: a copy read before another save, or before the order was
// invoiced, is refused and the order stays as the later write left it; an invoiced order is
// frozen until its NFS-e is cancelled.
TEST_P(ServicosEngineTest, UmaCopiaAntigaNaoDesfazOQueOutroTerminalGravou) {
  OrdemServicoModel o = ordem(7, {item("Diagnóstico", 150000)});
  o.status = QStringLiteral("EM_ANDAMENTO");
  ordens().salvar(o);
  const OrdemServicoModel copiaA = *ordens().obterPorId(o.id);  // two forms open on the order
  // All three copies carry the version read above. Saving concluida moves the row on, which leaves
  // copiaB behind.
  OrdemServicoModel copiaB = copiaA;
  OrdemServicoModel concluida = copiaA;
  concluida.status = OrdemServicoModel::kConcluida;
  ordens().salvar(concluida);
  copiaB.valorTotalCentavos = 155000;
  EXPECT_THROW(ordens().salvar(copiaB), AppException);
  // The refused copy asked for 155000, and the stored total must still be the 150000 of the first
  // save.
  EXPECT_EQ(numero(QStringLiteral("SELECT valor_total_centavos FROM ordens_servico WHERE id = ?"), {o.id}), 150000);

  // invoiced meanwhile: a fresh copy made before the invoice is refused too, and so is any save
  const OrdemServicoModel antesDaNota = *ordens().obterPorId(o.id);
  ordens().vincularNfse(o.id, nfseGravada());
  OrdemServicoModel velha = antesDaNota;
  velha.status = QStringLiteral("EM_ANDAMENTO");
  EXPECT_THROW(ordens().salvar(velha), AppException);
  // This copy is read after the linking and has the current version, so only the invoiced state
  // can refuse it. The checks below show that the customer's name did not change.
  OrdemServicoModel nova = *ordens().obterPorId(o.id);
  nova.clienteNome = QStringLiteral("Outro tomador");
  EXPECT_THROW(ordens().salvar(nova), AppException);
  const auto lida = ordens().obterPorId(o.id);
  ASSERT_TRUE(lida);
  EXPECT_EQ(lida->status, OrdemServicoModel::kFaturada);
  EXPECT_TRUE(lida->nfseId.has_value());
  EXPECT_EQ(lida->clienteNome, QStringLiteral("Padaria Alfa"));
  // the cancellation's release still runs
  ordens().desvincularNfse(o.id);
  // Removing the link is the one write that passes on a frozen order, and it returns the order to
  // CONCLUIDA.
  EXPECT_EQ(ordens().obterPorId(o.id)->status, OrdemServicoModel::kConcluida);
  (void)copiaA;
}

// Four terminals opening work orders at the same moment, round after round, each numbered as the
// form proposes it: every order of the company keeps a number of its own, and the save says which.
TEST_P(ServicosEngineTest, OrdersOpenedAtOnceOnFourTerminalsTakeNumbersOfTheirOwn) {
  // The fixture's connection is the first terminal, and the loop adds three more on the same
  // database.
  std::vector<std::shared_ptr<Database>> bancos{db_};
  for (int i = 1; i < 4; ++i) bancos.push_back(outroTerminal(GetParam().tipo, dir_.filePath("pdv.db")));
  // an order already numbered high: the proposals go on from it
  ordens().salvar(ordem(7));
  constexpr int kRodadas = 12;
  // The terminals work at the same time, and this lock guards both result lists.
  std::mutex m;
  QList<qint64> devolvidos;
  QStringList recusas;
  for (int rodada = 0; rodada < kRodadas; ++rodada)
    emVariosTerminais(bancos, [&](const std::shared_ptr<Database>& d, int) {
      // Each terminal has its own outbox, since fila_ would otherwise be written by several at
      // once.
      OutboxDeTeste o;
      OrdemServicoRepository repo({d, &o});
      try {
        // The proposal is read before the save, so two terminals may both propose 8. salvar
        // settles the clash and returns the number it really stored, which is why the result is
        // collected and not the proposal.
        const qint64 n = repo.salvar(ordem(repo.obterProximoNumero(empresa_)));
        std::lock_guard lock(m);
        devolvidos << n;
      } catch (const std::exception& e) {
        std::lock_guard lock(m);
        // The message is kept so that a failure shows what was refused. Without an entry here the
        // order would just be absent from the count.
        recusas << QString::fromUtf8(e.what());
      }
    });
  EXPECT_TRUE(recusas.isEmpty()) << recusas.join(QStringLiteral(" | ")).toStdString();
  QList<qint64> guardados;
  for (const DbRow& r : db_->rawQuery(
           QStringLiteral("SELECT numero FROM ordens_servico WHERE empresa_id = ? AND numero > 7 ORDER BY numero"),
           {empresa_}))
    guardados << r.value("numero").toLongLong();
  // Four terminals in 12 rounds make 48 orders. A wrong count stops the test before the positions
  // are compared.
  ASSERT_EQ(guardados.size(), 4 * kRodadas);
  // 8..55: none twice, none skipped
  int fora = 0;
  // Position 0 must hold 8 and position 47 must hold 55, so a repeated or skipped number shows up
  // as a mismatch.
  for (int i = 0; i < guardados.size(); ++i)
    if (guardados[i] != 8 + i) ++fora;
  EXPECT_EQ(fora, 0);
  // The numbers arrive in the order in which the terminals finished, while guardados comes sorted
  // from the query.
  std::sort(devolvidos.begin(), devolvidos.end());
  EXPECT_EQ(devolvidos, guardados);
  // After 55 the next proposal is 8 + 48 = 56.
  EXPECT_EQ(ordens().obterProximoNumero(empresa_), 8 + 4 * kRodadas);
  // Starts at 1 because the first entry is db_, which TearDown still needs for the guard and then
  // closes itself.
  for (size_t i = 1; i < bancos.size(); ++i) bancos[i]->close();
}

// A customer deleted on another terminal takes no new work order, nor an order moved to it; an
// order already stored for it keeps it through an edit. Each road refused names the customer.
TEST_P(ServicosEngineTest, ADeletedCustomerTakesNoNewOrderButAStoredOneKeepsIt) {
  const OrdemServicoModel antiga = ordem(1, {item(QStringLiteral("Revisão"), 15000)});
  // Saved while the customer still exists, which makes it the stored order that may keep its
  // customer later.
  ordens().salvar(antiga);
  const QString outro = QStringLiteral("cli-") + UuidUtil::v4().left(8);
  guarda_.semVigiar([&] {
    db_->insert(QStringLiteral("clientes"), {{"id", outro},
                                             {"nome", QStringLiteral("Mercearia Beta")},
                                             {"criado_em", QStringLiteral("2026-01-01T10:00:00")},
                                             {"atualizado_em", QStringLiteral("2026-01-01T10:00:00")}});
    // Both customers are deleted by a stamp and their rows stay, so it is the stamp that salvar
    // has to notice.
    for (const QString& c : {cliente_, outro})
      db_->rawUpdate(QStringLiteral("UPDATE clientes SET deletado_em = ? WHERE id = ?"),
                     {QStringLiteral("2026-12-19T10:00:00"), c});
  });
  const qint64 ordensAntes =
      numero(QStringLiteral("SELECT COUNT(*) FROM ordens_servico WHERE empresa_id = ?"), {empresa_});
  // Returns the message of the refusal, or an empty string when the order was saved. Only
  // AppException counts as a refusal; another exception fails the test.
  const auto recusa = [&](OrdemServicoModel o) -> QString {
    try {
      ordens().salvar(o);
    } catch (const AppException& e) {
      return e.mensagem();
    }
    return {};
  };
  // a new order of the deleted customer
  QString r = recusa(ordem(2, {item(QStringLiteral("Troca"), 9000)}));
  EXPECT_TRUE(r.contains(QStringLiteral("Padaria Alfa")) && r.contains(QStringLiteral("excluído"))) << r.toStdString();
  EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM ordens_servico WHERE empresa_id = ?"), {empresa_}),
            ordensAntes);
  // the stored order edited, its customer kept: saved
  OrdemServicoModel editada = *ordens().obterPorId(antiga.id);
  editada.observacoes = QStringLiteral("cliente avisado por telefone");
  // The customer did not change, so its deletion does not stand in the way of the edit.
  EXPECT_EQ(recusa(editada), QString());
  // the stored order moved to another deleted customer: refused, the stored one unchanged
  editada = *ordens().obterPorId(antiga.id);
  editada.clienteId = outro;
  editada.clienteNome = QStringLiteral("Mercearia Beta");
  r = recusa(editada);
  EXPECT_TRUE(r.contains(QStringLiteral("Mercearia Beta"))) << r.toStdString();
  EXPECT_EQ(ordens().obterPorId(antiga.id)->clienteId, cliente_);
}

// A customer's deletion in flight on another terminal while an order is saved for it (a new
// order, a stored one moved to it): the save waits for the deletion and is refused naming the
// customer, with no order of it stored.
TEST_P(ServicosEngineTest, ACustomerDeletedWhileAnOrderIsSavedForItTakesNoOrder) {
  // A second connection to the same database, because the deletion has to stay open in a
  // transaction of its own while db_ saves.
  const std::shared_ptr<Database> outro = outroTerminal(GetParam().tipo, dir_.filePath("pdv.db"));
  const OrdemServicoModel guardada = ordem(1, {item(QStringLiteral("Revisão"), 15000)});
  ordens().salvar(guardada);
  for (const bool nova : {true, false}) {
    SCOPED_TRACE(nova ? "ordem nova" : "ordem guardada movida para o cliente");
    // Each round needs a new customer, as the one before has been deleted by then.
    const QString cliente = QStringLiteral("cli-") + UuidUtil::v4().left(8);
    guarda_.semVigiar([&] {
      db_->insert(QStringLiteral("clientes"), {{"id", cliente},
                                               {"nome", QStringLiteral("Oficina Gama")},
                                               {"criado_em", QStringLiteral("2026-01-01T10:00:00")},
                                               {"atualizado_em", QStringLiteral("2026-01-01T10:00:00")}});
    });
    // The second round starts from the stored order, which the refusal in the first round must not
    // have touched, and changes only its customer.
    OrdemServicoModel o = nova ? ordem(2, {item(QStringLiteral("Troca"), 9000)}) : *ordens().obterPorId(guardada.id);
    o.clienteId = cliente;
    o.clienteNome = QStringLiteral("Oficina Gama");
    // Tells the saving thread that the deletion has been written but not yet committed.
    std::atomic<bool> marcada{false};
    std::thread exclusao([&] {
      const EscopoDeOperacao preparo = preparoDoTeste();
      // The transaction commits when this function returns, after the pause. The save meanwhile
      // meets a deletion that is still pending.
      outro->transaction([&](DatabaseTransaction& tx) {
        tx.rawUpdate(QStringLiteral("UPDATE clientes SET deletado_em = ? WHERE id = ?"),
                     {QStringLiteral("2026-12-19T10:00:00"), cliente});
        // Set after the update and not before: otherwise the save could run first and find the
        // customer still there.
        marcada = true;
        // still uncommitted while the other terminal saves
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
      });
    });
    while (!marcada) std::this_thread::yield();
    QString recusa;
    try {
      ordens().salvar(o);
    } catch (const AppException& e) {
      recusa = e.mensagem();
    }
    // The thread uses cliente and marcada of this round, so it must end before they go out of
    // scope. The join also means that the deletion is finished when the table is counted.
    exclusao.join();
    EXPECT_TRUE(recusa.contains(QStringLiteral("Oficina Gama")) && recusa.contains(QStringLiteral("excluído")))
        << recusa.toStdString();
    // Covers both roads: neither the new order nor the moved one may be stored under the deleted
    // customer.
    EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM ordens_servico WHERE cliente_id = ?"), {cliente}), 0);
  }
  EXPECT_EQ(ordens().obterPorId(guardada.id)->clienteId, cliente_);
  outro->close();
}

// The last argument names each test after its engine, as in
// Motores/ServicosEngineTest.ListagemPorEmpresaSituacaoEBusca/sqlite. GoogleTest needs these names
// to be unique and free of spaces. MariaDB runs through the mysql type.
INSTANTIATE_TEST_SUITE_P(Motores, ServicosEngineTest,
                         ::testing::Values(Motor{"sqlite", DatabaseType::sqlite},
                                           Motor{"postgresql", DatabaseType::postgresql},
                                           Motor{"mariadb", DatabaseType::mysql}),
                         [](const auto& info) { return info.param.nome; });

// The records read from rows, without a database: defaults of absent columns, the invoiced
// rule, the copy that links an NFS-e, and the values a service writes back.
TEST(OrdemServicoRegistro, LinhaSemColunasLeOsPadroesEFaturadaPelaSituacaoOuPeloVinculo) {
  // Text that is no date does not fail the read: the opening date still comes out valid. An absent
  // status reads as ABERTA and an absent number as 1.
  const OrdemServicoModel o = OrdemServicoModel::fromMap({{"id", "os-1"}, {"data_abertura", "não é data"}});
  EXPECT_EQ(o.status, QStringLiteral("ABERTA"));
  EXPECT_EQ(o.numero, 1);
  EXPECT_FALSE(o.dataPrevisao.has_value());
  EXPECT_TRUE(o.dataAbertura.isValid());
  EXPECT_EQ(OrdemServicoItemModel::fromMap({{"id", "l-1"}}).quantidade, 1.0);
  // An empty id is replaced by a generated one, so a record read from a row has an id even then.
  EXPECT_FALSE(OrdemServicoModel::fromMap({{"id", QString()}}).id.isEmpty());
  // A number that cannot be read is an error, unlike the date above, and does not turn into the
  // default 1.
  EXPECT_THROW(OrdemServicoModel::fromMap({{"numero", "doze"}}), AppException);

  // Either the status FATURADA or a link that is not empty makes an order invoiced. An empty link
  // counts as none, as the third case shows.
  struct Caso {
    QString status;
    std::optional<QString> nfse;
    bool faturada;
  } casos[] = {{"CONCLUIDA", QStringLiteral("nf-1"), true},
               {"FATURADA", QString(), true},
               {"CONCLUIDA", QString(), false},
               {"ABERTA", std::nullopt, false}};
  for (const Caso& c : casos) {
    OrdemServicoModel x;
    x.status = c.status;
    x.nfseId = c.nfse;
    EXPECT_EQ(x.isFaturada(), c.faturada) << c.status.toStdString();
  }

  OrdemServicoModel v;
  v.nfseId = QStringLiteral("nf-1");
  v.itens = {OrdemServicoItemModel{}};
  v.atualizadoEm = QDateTime(QDate(2026, 1, 1), QTime(8, 0));
  const OrdemServicoModel semLink = v.copyWith(std::nullopt, QStringLiteral("CONCLUIDA"));
  // An absent first argument means that the link stays as it is, so this call cannot remove one.
  EXPECT_EQ(semLink.nfseId, QStringLiteral("nf-1"));
  EXPECT_EQ(semLink.status, QStringLiteral("CONCLUIDA"));
  EXPECT_EQ(semLink.itens.size(), 1);
  // copyWith stamps the copy with a new time, which is later than the fixed one set on v.
  EXPECT_GT(semLink.atualizadoEm, v.atualizadoEm);
  EXPECT_EQ(v.copyWith(QStringLiteral("nf-2"), QStringLiteral("FATURADA")).nfseId, QStringLiteral("nf-2"));
  // The link survives the way through the map and back.
  EXPECT_EQ(OrdemServicoModel::fromMap(v.toMap()).nfseId, QStringLiteral("nf-1"));
}

TEST(ServicoRegistro, LinhaSemColunasLeOsPadroesEGravaUmOuZero) {
  // The 2 is not taken as true for iss_retido_padrao, and the unreadable creation time still gives
  // a valid date.
  const ServicoModel s = ServicoModel::fromMap({{"id", "s-1"}, {"iss_retido_padrao", 2}, {"criado_em", "x"}});
  EXPECT_FALSE(s.ativo);  // absent reads as inactive
  EXPECT_FALSE(s.issRetidoPadrao);
  EXPECT_EQ(s.unidade, QStringLiteral("UN"));
  EXPECT_EQ(s.naturezaOperacao, QStringLiteral("1"));
  EXPECT_EQ(s.exigibilidadeIss, 1);
  EXPECT_EQ(s.aliquotaIss, 0.0);
  EXPECT_EQ(s.valorPadraoCentavos, 0);
  EXPECT_TRUE(s.criadoEm.isValid());
  // A code that arrives as an integer is turned into text.
  EXPECT_EQ(ServicoModel::fromMap({{"codigo_interno", 1029}}).codigoInterno, QStringLiteral("1029"));

  ServicoModel w;
  w.aliquotaIss = 5;
  w.issRetidoPadrao = true;
  const QVariantMap m = w.toMap();
  // A column added to the model or taken from it changes this count, so the number has to move
  // with it.
  EXPECT_EQ(m.size(), 25);
  EXPECT_EQ(m.value("iss_retido_padrao"), QVariant(1));
  // A service built in code is active by default, whereas a row without the column reads as
  // inactive above.
  EXPECT_EQ(m.value("ativo"), QVariant(1));
  // Assigned from the integer 5, the rate must still go out as a floating-point value.
  EXPECT_EQ(m.value("aliquota_iss").typeId(), QMetaType::Double);
}

}  // namespace servicos_motores_teste
