// The book-keeping of an NFS-e's money on every engine: a DPS sent without an answer and found
// authorised by the look-up writes the NFS-e, its receivable (by origin, with company and store),
// the spent number and the audit rows in one go; its cancellation cancels that receivable.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include "banco_do_programa.h"
#include "core/utils/clock.h"
#include "core/utils/uuid_util.h"
#include "doubles/outbox_teste.h"
#include "models/cliente_model.h"
#include "models/empresa_certificado_digital_model.h"
#include "models/empresa_model.h"
#include "repositories/cliente_repository.h"
#include "repositories/conta_receber_repository.h"
#include "repositories/empresa_repository.h"
#include "repositories/fiscal_sequencia_repository.h"
#include "repositories/local_conta_repository.h"
#include "repositories/nfse_dps_repository.h"
#include "scratch_databases.h"
#include "services/nfse/nfse_ordem_servico_port.h"
#include "services/nfse/nfse_service.h"
#include "support/preparo_do_teste.h"
#include "support/test_env.h"

namespace nfse_emissao_motores_teste {

// Runs two tests of the service-invoice flow against SQLite, PostgreSQL and MariaDB, with a fake
// provider in place of the tax authority. Each test stores a certificate, a company and a DPS
// marked TRANSMITINDO, lets the service resolve it through the provider's look-up, then cancels
// the resulting NFS-e and reads the tables back with plain SQL. Preparation runs inside short
// preparoDoTeste scopes, while the service calls run outside them, under the guard armed at the
// end of SetUp. The provider's key must be set before each resolution, because the look-up answers
// with whatever key it holds then.
struct Motor {
  std::string nome;
  DatabaseType tipo;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Motor;
// failure output then names the engine instead of dumping the bytes of the struct.
void PrintTo(const Motor& m, std::ostream* os) { *os << m.nome; }

// The authority's answers, fixed: the DPS is found with its NFS-e; events are accepted.
class AutoridadeFixa : public NFSeProvider {
 public:
  // Fails on purpose: the tests reach authorisation through consultarDps, so a flow that sent the
  // DPS again would get no NFS-e from here.
  NFSeEmissaoResultado emitirDps(bool, const EmpresaCertificadoDigitalModel&, const NfseDpsModel&) override {
    return NFSeEmissaoResultado::falha(QStringLiteral("não usado"), std::nullopt);
  }
  NFSeEventoResultado registrarEvento(bool, const QString&, const EmpresaCertificadoDigitalModel&, const QString&,
                                      const NfseEventoModel&) override {
    NFSeEventoResultado r;
    r.sucesso = true;
    r.protocolo = QStringLiteral("135260000000001");
    return r;
  }
  NFSeConsultaResultado consultarNfse(bool, const EmpresaCertificadoDigitalModel&, const QString&) override {
    return {};
  }
  // Ignores the tag it is asked about and reports the DPS as authorised under the current key, so
  // one instance can serve several documents if the key is changed between them.
  NFSeConsultaDpsResultado consultarDps(bool, const EmpresaCertificadoDigitalModel&, const QString&) override {
    NFSeConsultaDpsResultado r;
    r.situacao = NFSeConsultaDpsResultado::Situacao::autorizada;
    r.emissao.sucesso = true;
    r.emissao.chaveAcesso = chave;
    // The same number comes back for every document; where a test authorises several, the access
    // key is what differs.
    r.emissao.numeroNfse = 321;
    // The XML carries the same key as chaveAcesso, so the stored document and the answer's fields
    // agree.
    r.emissao.xmlNfse = QStringLiteral("<NFSe><infNFSe Id=\"NFS") + chave + QStringLiteral("\"/></NFSe>");
    r.emissao.dataProcessamento = QDateTime::currentDateTime();
    return r;
  }
  // Empty until a test fills it. The service holds a pointer to this object, so a new value takes
  // effect at the next look-up without building the service again.
  QString chave;
};

// GoogleTest builds a new fixture for each test and engine, so the temporary directory, company id
// and outbox start fresh every time. The server databases may still hold rows of other tests,
// which is why the queries filter by company or by row id.
class NfseEmissaoEngineTest : public ::testing::TestWithParam<Motor> {
 protected:
  GuardaDoTeste guarda_;
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("prefs"));
    if (GetParam().tipo != DatabaseType::sqlite) BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam().tipo));
    db_ = bancoDoPrograma(GetParam().tipo, dir_.filePath("pdv.db"));
    // Named so that it lives to the end of SetUp; an unnamed temporary would end at the semicolon.
    const auto preparo = preparoDoTeste();
    // The eight random characters after the prefix also go into the DPS tag later, through
    // empresa_.right(8).
    empresa_ = QStringLiteral("emp-") + UuidUtil::v4().left(8);
    // the writes under test start here: each goes out with its row
    guarda_.armar(db_);
  }
  // The order matters: the guard is checked while the database is still open, and this fixture's
  // pointer is dropped before the shared SQLite helper is closed. Server connections are closed
  // directly instead.
  void TearDown() override {
    guarda_.verificar();
    if (db_ && GetParam().tipo != DatabaseType::sqlite) db_->close();
    db_.reset();
    if (GetParam().tipo == DatabaseType::sqlite) DatabaseHelper::instance().close();
  }
  // Reads only the first key of the first row, so queries should select a single column. No row
  // and a NULL value both come back as an empty string, so an expected empty text could not tell
  // them apart.
  QString texto(const QString& sql, const QVariantList& args) {
    const DbRows r = db_->rawQuery(sql, args);
    return r.isEmpty() ? QString() : r.first().value(r.first().firstKey()).toString();
  }

  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  QString empresa_;
  OutboxDeTeste fila_;
};

// Follows one document from unanswered sending to cancellation, checking the title, the DPS, the
// reserved number and the audit trail after authorisation, and the three statuses after
// cancellation.
TEST_P(NfseEmissaoEngineTest, TituloDaNfseGravadoComOrigemECanceladoComEla) {
  EmpresaCertificadoDigitalModel cert;
  cert.id = UuidUtil::v7();
  cert.empresaId = empresa_;
  cert.nomeArquivo = QStringLiteral("empresa.pfx");
  cert.certificadoBlob = QByteArrayLiteral("pfx");
  cert.dataValidade = QDateTime::currentDateTime().addDays(30);
  // the repository makes the fiscal tables on first use
  NfseDpsRepository dpsRepo({db_, &fila_});
  ASSERT_FALSE(dpsRepo.obterPorId(QStringLiteral("nenhuma")).has_value());
  {
    const auto preparo = preparoDoTeste();
    db_->insert(QStringLiteral("empresa_certificado_digital"), cert.toMap());
    // the audit trail of the local file points at its company
    EmpresaRepository(db_).salvar(EmpresaModel::criar(empresa_, QStringLiteral("11222333000181"),
                                                      QStringLiteral("Oficina Exemplo Ltda"), QStringLiteral("SP"),
                                                      EmpresaModel::codigoUfIbgeDe(QStringLiteral("SP"))));
  }

  // The number is really reserved rather than made up, because the test later expects that
  // reservation to have become UTILIZADO. The lambda confines the preparation scope to this one
  // call.
  const qint64 numero = [&] {
    const auto preparo = preparoDoTeste();
    return FiscalSequenciaRepository(db_).reservarProximoNumero(empresa_, QStringLiteral("HOMOLOGACAO"),
                                                                QStringLiteral("NFSE"), QStringLiteral("1"));
  }();
  NfseDpsModel d;
  d.empresaId = empresa_;
  d.filialId = QStringLiteral("filial-") + empresa_;
  d.numero = numero;
  d.status = QStringLiteral("TRANSMITINDO");
  d.competencia = QStringLiteral("2026-12-18");
  d.prestadorCnpjCpf = QStringLiteral("11222333000181");
  d.prestadorRazao = QStringLiteral("Oficina Exemplo Ltda");
  d.prestadorMunicipioIbge = QStringLiteral("3550308");
  d.tomadorRazao = QStringLiteral("Cliente Um");
  // Masked here but registered as bare digits below, so the check on cliente_id passes only if the
  // two forms are matched.
  d.tomadorCnpjCpf = QStringLiteral("529.982.247-25");
  d.municipioPrestacaoIbge = QStringLiteral("3550308");
  d.codigoTributacaoNacional = QStringLiteral("140101");
  d.discriminacaoServico = QStringLiteral("Revisão");
  d.valorServicoCentavos = 150000;
  // Differs from the service value on purpose: 150000 gross against 142500 net. The title is
  // expected to hold 142500, so one made from the gross amount would fail.
  d.valorLiquidoCentavos = 142500;
  d.dpsIdTag = NfseDpsModel::gerarIdTagOficial(d.prestadorMunicipioIbge, empresa_.right(8), numero, d.serie);
  // the customer the note is made out to, registered with the document unmasked
  ClienteModel tomador(QStringLiteral("Cliente Um"));
  tomador.cpfCnpj = QStringLiteral("52998224725");
  tomador.tipoPessoa = QStringLiteral("PF");
  {
    const auto preparo = preparoDoTeste();
    ClienteRepository(db_, fila_).insert(tomador);
  }
  const QString tomadorId =
      ClienteRepository(db_, fila_).getClienteByCpfCnpj(QStringLiteral("52998224725")).value_or(ClienteModel{}).id;
  ASSERT_FALSE(tomadorId.isEmpty());
  // Keeps the model that salvar returns, since the id used from here on must be that of the stored
  // row.
  d = [&] {
    const auto preparo = preparoDoTeste();  // the DPS as the emission finds it
    return dpsRepo.salvar(d);
  }();

  AutoridadeFixa autoridade;
  // The number is padded to ten digits, so number 1 gives a key starting 35503080000000001; the
  // random tail keeps keys apart between runs on a shared server.
  autoridade.chave = QStringLiteral("3550308") + QString::number(numero).rightJustified(10, QLatin1Char('0')) +
                     UuidUtil::v4().remove(QLatin1Char('-')).left(33).toUpper();
  // The service receives the addresses of the queue and the provider, so both must outlive it; the
  // provider is therefore declared first.
  NFSeService servico({db_, &fila_, &autoridade, &NfseOrdemServicoPort::indisponivel(), nullptr});
  const NFSeEmissaoResultadoGeral r = servico.resolverTransmissao(d.id);
  ASSERT_TRUE(r.sucesso) << r.mensagem.toStdString();
  ASSERT_TRUE(r.nfse);
  EXPECT_EQ(texto(QStringLiteral("SELECT status FROM nfse_dps WHERE id = ?"), {d.id}), QStringLiteral("AUTORIZADA"));
  // Shared by the title checks below: the receivable is tied to the NFS-e by origin type and id,
  // not to the DPS.
  const QString filtro = QStringLiteral(" FROM contas_receber WHERE origem_tipo = 'NFSE' AND origem_id = ?");
  EXPECT_EQ(texto(QStringLiteral("SELECT COUNT(*)") + filtro, {r.nfse->id}), QStringLiteral("1"));
  EXPECT_EQ(texto(QStringLiteral("SELECT valor_centavos") + filtro, {r.nfse->id}), QStringLiteral("142500"));
  EXPECT_EQ(texto(QStringLiteral("SELECT empresa_id") + filtro, {r.nfse->id}), empresa_);
  EXPECT_EQ(texto(QStringLiteral("SELECT filial_id") + filtro, {r.nfse->id}), *d.filialId);
  EXPECT_EQ(texto(QStringLiteral("SELECT status") + filtro, {r.nfse->id}), QStringLiteral("PENDENTE"));
  // a boleto on the title goes out in the customer's name, not a counter's generic one
  EXPECT_EQ(texto(QStringLiteral("SELECT cliente_id") + filtro, {r.nfse->id}), tomadorId);
  // No number in the filter is needed, as this test reserves just one for its fresh company.
  EXPECT_EQ(texto(QStringLiteral("SELECT status FROM fiscal_reserva_numero WHERE empresa_id = ? AND modelo = 'NFSE'"),
                  {empresa_}),
            QStringLiteral("UTILIZADO"));
  // Counting rather than looking for a row also catches an authorisation audited twice.
  EXPECT_EQ(texto(QStringLiteral("SELECT COUNT(*) FROM auditoria_fiscal WHERE empresa_id = ? AND operacao = "
                                 "'AUTORIZAÇÃO NFS-E'"),
                  {empresa_}),
            QStringLiteral("1"));

  const NFSeEventoResultadoGeral c =
      servico.cancelarNfse(QStringLiteral("1"), QStringLiteral("Serviço lançado em duplicidade"), r.nfse->id);
  ASSERT_TRUE(c.sucesso) << c.mensagem.toStdString();
  EXPECT_EQ(texto(QStringLiteral("SELECT status") + filtro, {r.nfse->id}), QStringLiteral("CANCELADO"));
  EXPECT_EQ(texto(QStringLiteral("SELECT status FROM nfse WHERE id = ?"), {r.nfse->id}), QStringLiteral("CANCELADA"));
  EXPECT_EQ(texto(QStringLiteral("SELECT status FROM nfse_dps WHERE id = ?"), {d.id}), QStringLiteral("CANCELADA"));
}

// A cancellation leaves the money taken where it is: a title nothing was received on is
// cancelled; a partly received one keeps what was received and loses only its open part; a
// received one stays as it is; and the operator is told what to do with the money.
TEST_P(NfseEmissaoEngineTest, CancellingKeepsWhatWasAlreadyReceived) {
  EmpresaCertificadoDigitalModel cert;
  cert.id = UuidUtil::v7();
  cert.empresaId = empresa_;
  cert.nomeArquivo = QStringLiteral("empresa.pfx");
  cert.certificadoBlob = QByteArrayLiteral("pfx");
  cert.dataValidade = QDateTime::currentDateTime().addDays(30);
  NfseDpsRepository dpsRepo({db_, &fila_});
  ASSERT_FALSE(dpsRepo.obterPorId(QStringLiteral("nenhuma")).has_value());
  {
    const auto preparo = preparoDoTeste();
    db_->insert(QStringLiteral("empresa_certificado_digital"), cert.toMap());
    EmpresaRepository(db_).salvar(EmpresaModel::criar(empresa_, QStringLiteral("11222333000181"),
                                                      QStringLiteral("Oficina Exemplo Ltda"), QStringLiteral("SP"),
                                                      EmpresaModel::codigoUfIbgeDe(QStringLiteral("SP"))));
  }
  LocalContaModel conta;
  conta.id = QStringLiteral("banco-") + empresa_;
  conta.nome = QStringLiteral("Banco");
  {
    const auto preparo = preparoDoTeste();
    LocalContaRepository(db_, fila_).insert(conta);
  }
  // One provider and one service serve all the cases below; only the key changes on each pass.
  AutoridadeFixa autoridade;
  NFSeService servico({db_, &fila_, &autoridade, &NfseOrdemServicoPort::indisponivel(), nullptr});

  // recebido is paid in before the cancellation; status and valor are what the title must show
  // afterwards, and aviso tells whether the operator must be warned.
  struct Caso {
    const char* nome;
    qint64 recebido;
    const char* status;
    qint64 valor;
    bool aviso;
  };
  // In the middle case 50000 of 142500 was received, so the open 92500 is dropped and the title
  // ends as RECEBIDO with a value of 50000.
  const Caso casos[] = {
      {"nada recebido", 0, "CANCELADO", 142500, false},
      {"parte recebida", 50000, "RECEBIDO", 50000, true},
      {"tudo recebido", 142500, "RECEBIDO", 142500, true},
  };
  for (const Caso& c : casos) {
    // A new number on each pass gives the DPS its own tag; with a repeated tag, saving would
    // update the previous case's row instead of adding one.
    const qint64 numero = [&] {
      const auto preparo = preparoDoTeste();
      return FiscalSequenciaRepository(db_).reservarProximoNumero(empresa_, QStringLiteral("HOMOLOGACAO"),
                                                                  QStringLiteral("NFSE"), QStringLiteral("1"));
    }();
    NfseDpsModel d;
    d.empresaId = empresa_;
    d.filialId = QStringLiteral("filial-") + empresa_;
    d.numero = numero;
    d.status = QStringLiteral("TRANSMITINDO");
    d.competencia = QStringLiteral("2026-12-18");
    d.prestadorCnpjCpf = QStringLiteral("11222333000181");
    d.prestadorRazao = QStringLiteral("Oficina Exemplo Ltda");
    d.prestadorMunicipioIbge = QStringLiteral("3550308");
    d.tomadorRazao = QStringLiteral("Cliente Um");
    d.municipioPrestacaoIbge = QStringLiteral("3550308");
    d.codigoTributacaoNacional = QStringLiteral("140101");
    d.discriminacaoServico = QStringLiteral("Revisão");
    d.valorServicoCentavos = 150000;
    d.valorLiquidoCentavos = 142500;
    d.dpsIdTag = NfseDpsModel::gerarIdTagOficial(d.prestadorMunicipioIbge, empresa_.right(8), numero, d.serie);
    d = [&] {
      const auto preparo = preparoDoTeste();  // the DPS as the emission finds it
      return dpsRepo.salvar(d);
    }();
    autoridade.chave = QStringLiteral("3550308") + QString::number(numero).rightJustified(10, QLatin1Char('0')) +
                       UuidUtil::v4().remove(QLatin1Char('-')).left(33).toUpper();
    const NFSeEmissaoResultadoGeral r = servico.resolverTransmissao(d.id);
    // A fatal failure here leaves the whole test, so the remaining cases do not run; the case name
    // in the message shows where it stopped.
    ASSERT_TRUE(r.sucesso && r.nfse) << c.nome << ": " << r.mensagem.toStdString();
    const QString filtro = QStringLiteral(" FROM contas_receber WHERE origem_tipo = 'NFSE' AND origem_id = ?");
    // Taken before the cancellation, so the later checks follow this very row by its id.
    const QString titulo = texto(QStringLiteral("SELECT id") + filtro, {r.nfse->id});
    if (c.recebido > 0) {
      PedidoBaixaTitulo b;
      b.tituloId = titulo;
      b.valorCentavos = c.recebido;
      b.formaPagamentoNome = QStringLiteral("PIX");
      b.localContaId = conta.id;
      b.dataBaixa = QDateTime::currentDateTime();
      // Ends with this block, so the cancellation below runs outside the preparation scope.
      const auto preparo = preparoDoTeste();  // what the title had received before the cancellation
      ContaReceberRepository(db_, fila_).baixarRecebimento(b);
    }
    const NFSeEventoResultadoGeral cancelada =
        servico.cancelarNfse(QStringLiteral("1"), QStringLiteral("Serviço lançado em duplicidade"), r.nfse->id);
    ASSERT_TRUE(cancelada.sucesso) << c.nome << ": " << cancelada.mensagem.toStdString();
    EXPECT_EQ(texto(QStringLiteral("SELECT status FROM contas_receber WHERE id = ?"), {titulo}),
              QString::fromLatin1(c.status))
        << c.nome;
    EXPECT_EQ(texto(QStringLiteral("SELECT valor_centavos FROM contas_receber WHERE id = ?"), {titulo}),
              QString::number(c.valor))
        << c.nome;
    // With nothing received the column is left unchecked, so the test does not settle whether it
    // holds zero or NULL.
    if (c.recebido > 0)
      EXPECT_EQ(texto(QStringLiteral("SELECT valor_recebido_centavos FROM contas_receber WHERE id = ?"), {titulo}),
                QString::number(c.recebido))
          << c.nome;
    // Compares presence with the expected flag, so the warning must also be absent when nothing
    // was received.
    EXPECT_EQ(cancelada.mensagem.contains(
                  QStringLiteral("O título já foi recebido: estorne o recebimento ou devolva o valor ao tomador.")),
              c.aviso)
        << c.nome;
  }
}

// The lambda turns the engine name into the test's suffix, so names must be unique and limited to
// letters, digits and underscores. The mysql type runs under the name mariadb.
INSTANTIATE_TEST_SUITE_P(Motores, NfseEmissaoEngineTest,
                         ::testing::Values(Motor{"sqlite", DatabaseType::sqlite},
                                           Motor{"postgresql", DatabaseType::postgresql},
                                           Motor{"mariadb", DatabaseType::mysql}),
                         [](const auto& info) { return info.param.nome; });

}  // namespace nfse_emissao_motores_teste
