// The DPS, NFS-e and event records on every engine: inserts and in-place updates, each write and
// its outbox entry in one transaction, a row found by its Id tag or access key keeping its id and
// sync id, and the listing's filters.
#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>

#include <stdexcept>

#include "banco_do_programa.h"
#include "core/app_exception.h"
#include "core/utils/uuid_util.h"
#include "doubles/outbox_teste.h"
#include "repositories/nfse_dps_repository.h"
#include "repositories/nfse_repository.h"
#include "scratch_databases.h"
#include "support/preparo_do_teste.h"
#include "support/test_env.h"

namespace nfse_motores_teste {

struct MotorNfse {
  std::string nome;
  DatabaseType tipo;
};
void PrintTo(const MotorNfse& m, std::ostream* os) { *os << m.nome; }

class NfseEngineTest : public ::testing::TestWithParam<MotorNfse> {
 protected:
  // the repositories' own SQL is the subject: the test holds its operation for its life
  const EscopoDeOperacao preparo_ = preparoDoTeste();
  GuardaDoTeste guarda_;
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("prefs"));
    if (GetParam().tipo != DatabaseType::sqlite) BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam().tipo));
    db_ = bancoDoPrograma(GetParam().tipo, dir_.filePath("pdv.db"));
    // the servers' database is shared by the tests of this process: each test has its own company
    empresa_ = QStringLiteral("emp-") + UuidUtil::v4().left(8);
    // and its own provider, so that Id tags and keys of two tests never meet
    prestador_ = QString::number(QRandomGenerator::global()->bounded(Q_INT64_C(10000000000), Q_INT64_C(99999999999)));
    // the writes under test start here: each goes out with its row
    guarda_.armar(db_);
  }
  void TearDown() override {
    guarda_.verificar();
    if (db_ && GetParam().tipo != DatabaseType::sqlite) db_->close();
    db_.reset();
    if (GetParam().tipo == DatabaseType::sqlite) DatabaseHelper::instance().close();
  }

  NfseDpsRepository dpsRepo() { return NfseDpsRepository({db_, &fila_}); }
  NfseRepository nfseRepo() { return NfseRepository({db_, &fila_}); }
  qint64 numero(const QString& sql, const QVariantList& args = {}) {
    return db_->firstIntValue(sql, args).value_or(-1);
  }
  QString texto(const QString& sql, const QVariantList& args) {
    const DbRows r = db_->rawQuery(sql, args);
    return r.isEmpty() ? QString() : r.first().value(r.first().firstKey()).toString();
  }

  NfseDpsModel dps(qint64 n, const QString& tomador = QStringLiteral("Cliente Um Ltda")) {
    NfseDpsModel d;
    d.empresaId = empresa_;
    d.numero = n;
    d.competencia = QStringLiteral("2026-12-18");
    d.prestadorCnpjCpf = prestador_;
    d.prestadorRazao = QStringLiteral("Prestador");
    d.prestadorMunicipioIbge = QStringLiteral("3550308");
    d.municipioPrestacaoIbge = QStringLiteral("3550308");
    d.tomadorTipoPessoa = QStringLiteral("PJ");
    d.tomadorCnpjCpf = QStringLiteral("33.000.167/0001-01");
    d.tomadorRazao = tomador;
    d.codigoTributacaoNacional = QStringLiteral("010101");
    d.discriminacaoServico = QStringLiteral("Manutenção de sistema");
    d.valorServicoCentavos = 10000 + n;
    d.baseCalculoIssCentavos = d.valorServicoCentavos;
    d.aliquotaIss = 2.0;
    d.valorIssCentavos = 200;
    d.valorLiquidoCentavos = d.valorServicoCentavos;
    return d;
  }
  NfseModel nfse(const NfseDpsModel& d, qint64 numeroNfse, const QDateTime& emissao) {
    NfseModel n;
    n.empresaId = d.empresaId;
    n.dpsId = d.id;
    // the rest of the key without digits, so that a search by number finds only the number
    QString resto;
    for (const QChar c : UuidUtil::v4().remove(QLatin1Char('-')).left(30))
      resto += QChar(u'G' + QString(c).toInt(nullptr, 16));
    n.chaveAcesso =
        QStringLiteral("3550308") + QString::number(numeroNfse).rightJustified(13, QLatin1Char('0')) + resto;
    n.numeroNfse = numeroNfse;
    n.dataEmissao = emissao;
    n.competencia = d.competencia;
    n.xmlNfse = QStringLiteral("<NFSe/>");
    return n;
  }
  QStringList filaDe(const QString& tabela) const {
    QStringList out;
    for (const auto& e : fila_.entradas)
      if (e.entity == tabela) out << e.operation + QLatin1Char(':') + e.entityId;
    return out;
  }

  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  OutboxDeTeste fila_;
  QString empresa_;
  QString prestador_;
};

TEST_P(NfseEngineTest, DpsSalvaInsereAtualizaNoLugarEMantemIdentidadePeloIdTag) {
  NfseDpsModel d = dps(1).completado();
  d.status = QStringLiteral("TRANSMITINDO");  // as the emission stores it before sending
  const NfseDpsModel gravado = dpsRepo().salvar(d);
  EXPECT_EQ(gravado.id, d.id);
  EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM nfse_dps WHERE empresa_id = ?"), {empresa_}), 1);
  d.xmlDpsAssinado = QStringLiteral("<DPS Id=\"assinada\"/>");
  dpsRepo().salvar(d);
  EXPECT_EQ(filaDe(QStringLiteral("nfse_dps")),
            (QStringList{QStringLiteral("INSERT:") + d.syncId, QStringLiteral("UPDATE:") + d.syncId}));

  // an NFS-e and its event hang on the DPS's id
  NfseModel n = nfseRepo().salvar(nfse(gravado, 900, QDateTime::currentDateTime()));
  NfseEventoModel ev;
  ev.nfseId = n.id;
  ev.codigoMotivo = QStringLiteral("1");
  ev.justificativa = QStringLiteral("Cobrança em duplicidade");
  nfseRepo().salvarEvento(ev);

  // a new record of the same DPS (same Id tag, fresh id and sync id) updates that row in place
  NfseDpsModel outro = dps(1);
  outro.dpsIdTag = d.dpsIdTag;
  outro.status = QStringLiteral("AUTORIZADA");
  outro.xmlDpsAssinado = QStringLiteral("<DPS/>");
  const NfseDpsModel atualizado = dpsRepo().salvar(outro);
  EXPECT_EQ(atualizado.id, d.id);
  EXPECT_EQ(atualizado.syncId, d.syncId);
  EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM nfse_dps WHERE empresa_id = ?"), {empresa_}), 1);
  const auto lido = dpsRepo().obterPorId(d.id);
  ASSERT_TRUE(lido.has_value());
  EXPECT_EQ(lido->status, QStringLiteral("AUTORIZADA"));
  EXPECT_EQ(lido->syncId, d.syncId);
  EXPECT_EQ(lido->xmlDpsAssinado, QStringLiteral("<DPS/>"));
  // the copy read while it was being sent never takes the authorisation back
  EXPECT_THROW(dpsRepo().salvar(d), AppException);
  EXPECT_EQ(texto(QStringLiteral("SELECT status FROM nfse_dps WHERE id = ?"), {d.id}), QStringLiteral("AUTORIZADA"));
  EXPECT_EQ(filaDe(QStringLiteral("nfse_dps")).last(), QStringLiteral("UPDATE:") + d.syncId);
  const auto comDps = nfseRepo().obterPorId(n.id);
  ASSERT_TRUE(comDps && comDps->dps);
  EXPECT_EQ(comDps->dps->id, d.id);

  // the same for an NFS-e found by its access key
  NfseModel repetida = nfse(gravado, 900, QDateTime::currentDateTime());
  repetida.chaveAcesso = n.chaveAcesso;
  repetida.status = QStringLiteral("CANCELADA");
  const NfseModel nGravada = nfseRepo().salvar(repetida);
  EXPECT_EQ(nGravada.id, n.id);
  EXPECT_EQ(nGravada.syncId, n.syncId);
  EXPECT_EQ(texto(QStringLiteral("SELECT status FROM nfse WHERE id = ?"), {n.id}), QStringLiteral("CANCELADA"));
  EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM nfse_eventos WHERE nfse_id = ?"), {n.id}), 1);
  EXPECT_EQ(filaDe(QStringLiteral("nfse")),
            (QStringList{QStringLiteral("INSERT:") + n.syncId, QStringLiteral("UPDATE:") + n.syncId}));

  // the signed XML, read back and queued under the row's sync id
  dpsRepo().atualizarXmlAssinado(d.id, QStringLiteral("<DPS assinada/>"));
  EXPECT_EQ(dpsRepo().obterPorId(d.id)->xmlDpsAssinado, QStringLiteral("<DPS assinada/>"));
  EXPECT_EQ(filaDe(QStringLiteral("nfse_dps")).last(), QStringLiteral("UPDATE:") + d.syncId);
  const int antes = static_cast<int>(fila_.entradas.size());
  dpsRepo().atualizarXmlAssinado(QStringLiteral("nao-existe"), QStringLiteral("<x/>"));
  EXPECT_EQ(fila_.entradas.size(), antes);
}

// The outbox entry is written by the row's own transaction: it sees the row, and when it fails
// the row is not kept.
TEST_P(NfseEngineTest, EscritaEEntradaDaFilaSaoUmaTransacao) {
  qint64 vistasPelaFila = -1;
  fila_.aoEnfileirar = [&](DatabaseExecutor& tx, const OutboxDeTeste::Entrada& e) {
    vistasPelaFila =
        tx.firstIntValue(QStringLiteral("SELECT COUNT(*) FROM ") + e.entity + QStringLiteral(" WHERE sync_id = ?"),
                         {e.entityId})
            .value_or(-1);
  };
  NfseDpsModel enviada = dps(2);
  enviada.status = QStringLiteral("TRANSMITINDO");
  const NfseDpsModel d = dpsRepo().salvar(enviada);
  EXPECT_EQ(vistasPelaFila, 1);

  fila_.aoEnfileirar = [](DatabaseExecutor&, const OutboxDeTeste::Entrada&) { throw std::runtime_error("fila"); };
  EXPECT_ANY_THROW(dpsRepo().salvar(dps(3)));
  EXPECT_ANY_THROW(nfseRepo().salvar(nfse(d, 901, QDateTime::currentDateTime())));
  NfseDpsModel mudado = d;
  mudado.status = QStringLiteral("REJEITADA");
  EXPECT_ANY_THROW(dpsRepo().salvar(mudado));
  EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM nfse_dps WHERE empresa_id = ?"), {empresa_}), 1);
  EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM nfse WHERE empresa_id = ?"), {empresa_}), 0);
  EXPECT_EQ(texto(QStringLiteral("SELECT status FROM nfse_dps WHERE id = ?"), {d.id}), QStringLiteral("TRANSMITINDO"));
}

TEST_P(NfseEngineTest, ListagemFiltraEmpresaSituacaoBuscaELimite) {
  const QDateTime base = QDateTime::currentDateTime().addDays(-1);
  const NfseDpsModel a = dpsRepo().salvar(dps(10, QStringLiteral("Padaria Alfa")));
  const NfseDpsModel b = dpsRepo().salvar(dps(11, QStringLiteral("Mercado Beta")));
  const NfseDpsModel c = dpsRepo().salvar(dps(12, QStringLiteral("Oficina Gama")));
  nfseRepo().salvar(nfse(a, 4572, base));
  NfseModel nb = nfse(b, 4573, base.addSecs(60));
  nb.status = QStringLiteral("CANCELADA");
  nfseRepo().salvar(nb);
  nfseRepo().salvar(nfse(c, 4574, base.addSecs(120)));

  const auto numeros = [](const QList<NfseModel>& l) {
    QList<qint64> out;
    for (const NfseModel& n : l) out << n.numeroNfse;
    return out;
  };
  struct Caso {
    const char* nome;
    std::optional<QString> busca;
    std::optional<QString> status;
    int limite;
    QList<qint64> esperado;
  };
  const std::vector<Caso> casos = {
      {"tudo, mais nova primeiro", std::nullopt, QStringLiteral("TODOS"), 100, {4574, 4573, 4572}},
      {"situação vazia e busca em branco", QStringLiteral("   "), QString(), 100, {4574, 4573, 4572}},
      {"situação", std::nullopt, QStringLiteral("CANCELADA"), 100, {4573}},
      {"parte do número", QStringLiteral("572"), std::nullopt, 100, {4572}},
      {"nome do tomador", QStringLiteral("gama"), std::nullopt, 100, {4574}},
      {"documento do tomador com máscara", QStringLiteral("33.000.167/0001-01"), std::nullopt, 100, {4574, 4573, 4572}},
      {"limite", std::nullopt, std::nullopt, 2, {4574, 4573}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    EXPECT_EQ(numeros(nfseRepo().listar(empresa_, k.busca, k.status, k.limite)), k.esperado);
  }
  const QList<NfseModel> l = nfseRepo().listar(empresa_, QStringLiteral("Alfa"));
  ASSERT_EQ(l.size(), 1);
  ASSERT_TRUE(l.first().dps.has_value());
  EXPECT_EQ(l.first().dps->tomadorRazao, QStringLiteral("Padaria Alfa"));
  EXPECT_EQ(l.first().dps->valorServicoCentavos, 10010);
  // another company's invoices are not listed under this one
  EXPECT_TRUE(nfseRepo().listar(QStringLiteral("outra-empresa")).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Motores, NfseEngineTest,
                         ::testing::Values(MotorNfse{"sqlite", DatabaseType::sqlite},
                                           MotorNfse{"postgresql", DatabaseType::postgresql},
                                           MotorNfse{"mariadb", DatabaseType::mysql}),
                         [](const auto& info) { return info.param.nome; });

}  // namespace nfse_motores_teste
