// The notes issued against the company, against the authority's stand-in: a user's query and a
// user's manifestation are the entry's act, refused by the right's name with nothing written nor
// sent; the background download is the program's own and runs whoever is logged in; the protection
// interval is judged without writing.
#include "support/banco_modelo.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include "core/app_exception.h"
#include "core/audit/audit_context.h"
#include "core/database/guarda_de_escrita.h"
#include "core/fiscal/emissao_cenario.h"
#include "core/utils/clock.h"
#include "doubles/outbox_teste.h"
#include "doubles/sefaz_test_server_respostas.h"
#include "services/auth/autorizacao_service.h"
#include "services/fiscal/dfe_distribuicao_service.h"
#include "services/fiscal/dfe_sync_service.h"
#include "services/fiscal/manifestacao_destinatario_service.h"
#include "support/direitos_do_teste.h"
#include "support/preparo_do_teste.h"

namespace {

// Logs in users with chosen rights, calls the sync and manifestation services, and compares row
// counts and request counts before and after. SetUp opens a copy of the model database, points
// both hosts at the test server, and installs a listener that records tables written outside an
// act. Both tests first try a user without ENTRY_CREATE, who must leave no trace in either count,
// then one who holds it. Both end by requiring the listener's record to be empty, so it also
// covers the steps that succeeded.
const QString kEmpresaDosDireitosDfe = QStringLiteral("empresa-principal");
// The digits after 352612 are the issuer's CNPJ, 99888777000166, the same one umDocumento puts in
// the summary; change the two together.
const QString kChaveDosDireitosDfe = QStringLiteral("35261299888777000166550020000456781000045678");

// Kept at namespace scope because anotarDoDfe is a free function with no fixture to reach. SetUp
// clears it, so what one test records does not fail the next.
QStringList foraDeAtoDoDfe;
void anotarDoDfe(const QString& tabela, const QString&) { foraDeAtoDoDfe << tabela; }

class DfeDireitosTest : public ::testing::Test {
 protected:
  // The order matters: the database copy is in place before the handle is taken, the server is
  // started before its host is stored, and the listener goes in last so that it does not record
  // the preparation's own writes.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    BancoModelo::usarCopia(dir_.filePath("pdv.db"));
    db_ = DatabaseHelper::instance().database();
    servidor_.start();
    emissao_teste::prepararEmpresa(db_, &servidor_);
    {
      // The object is released at the closing brace, so it covers this one write and none of what
      // the test does later.
      const auto preparo = preparoDoTeste();
      ConfiguracaoRepository(db_).set(DfeDistribuicaoService::kHostHomologacao, servidor_.host());
    }
    {
      const auto preparo = preparoDoTeste();
      ConfiguracaoRepository(db_).set(ManifestacaoDestinatarioService::kHostHomologacao, servidor_.host());
    }
    AutorizacaoService::instance().setDatabase(nullptr);
    foraDeAtoDoDfe.clear();
    anterior_ = GuardaDeEscrita::aoEscreverForaDeAto(&anotarDoDfe);
  }
  // Puts back the previous listener and clears the audit context, since both outlive the fixture.
  // The fixture's handle is dropped before the helper closes the database.
  void TearDown() override {
    GuardaDeEscrita::aoEscreverForaDeAto(anterior_);
    AuditContext::clear();
    servidor_.stop();
    db_.reset();
    DatabaseHelper::instance().close();
  }
  // Gives -1 when the query yields no value, so a missing result cannot pass for a count of zero.
  int contar(const QString& sql) const { return static_cast<int>(db_->firstIntValue(sql).value_or(-1)); }
  // Logs in a new user with exactly these rights. The running number gives dfe1, dfe2 and so on,
  // so several logins in one test do not share a name.
  void entrarCom(const QStringList& codigos) {
    AuditContext::clear();
    entrarComo(db_, usuarioComDireitos(db_, QStringLiteral("dfe%1").arg(++usuarios_), codigos));
  }
  // Counts from the start of the test and is not reset, so later steps compare it with a count
  // taken beforehand.
  int pedidos(const QString& caminho) const {
    int n = 0;
    for (const auto& p : servidor_.pedidos()) n += p.path == caminho ? 1 : 0;
    return n;
  }
  // Scripts an answer with one summary whose last NSU is also the highest, so the server reports
  // nothing further to fetch.
  void umDocumento(const QString& ultimo) {
    servidor_.script(
        SefazRespostas::kCaminhoDistribuicao,
        SefazRespostas::retDistDFeInt(
            "138", "Documento localizado", ultimo, ultimo,
            {{ultimo, "resNFe_v1.01.xsd",
              SefazRespostas::resNFe(kChaveDosDireitosDfe, "99.888.777/0001-66", "DISTRIBUIDORA NORTE", "45,67")}}));
  }

  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  SefazTestServer servidor_;
  OutboxDeTeste outbox_;
  ManualClock relogio_{QDateTime(QDate(2026, 12, 19), QTime(13, 0), Qt::UTC)};
  GuardaDeEscrita::Ouvinte anterior_ = nullptr;
  int usuarios_ = 0;
};

// The three phases share one server and one database. The answer scripted before the refused query
// is not consumed by it, and it is the one the background run then stores.
TEST_F(DfeDireitosTest, AUsersQueryIsTheEntrysActAndTheBackgroundDownloadRunsForAnyoneLoggedIn) {
  DfeSyncService servico(db_, outbox_, relogio_);
  const QString documentos = QStringLiteral("SELECT COUNT(*) FROM dfe_documento");
  const QString estado = QStringLiteral("SELECT COUNT(*) FROM dfe_sincronizacao_estado");
  const QString historico = QStringLiteral("SELECT COUNT(*) FROM dfe_sincronizacao");

  // a cashier: the interval is read, nothing is written; the query is refused before it goes out
  entrarCom({QStringLiteral("PDV_VIEW"), QStringLiteral("ENTRY_VIEW"), QStringLiteral("FISCAL_XML_VIEW")});
  EXPECT_FALSE(
      servico.verificarCooldownConsumoIndevido(QStringLiteral("HOMOLOGACAO"), kEmpresaDosDireitosDfe).emCooldown);
  EXPECT_EQ(contar(estado), 0);
  // Scripted before the refusal on purpose: if the query did go out, it would get a valid answer
  // and the counts below would show the stored document.
  umDocumento(QStringLiteral("000000000000001"));
  // The true argument forces the run, so the refusal cannot come from the protection interval.
  const DfeSyncResultado recusada =
      servico.executarSincronizacao(kEmpresaDosDireitosDfe, true, QStringLiteral("Caixa"));
  EXPECT_FALSE(recusada.sucesso);
  EXPECT_TRUE(recusada.mensagem.contains(QStringLiteral("Criar Entrada"))) << recusada.mensagem.toStdString();
  EXPECT_EQ(pedidos(SefazRespostas::kCaminhoDistribuicao), 0);
  EXPECT_EQ(contar(documentos), 0);
  EXPECT_EQ(contar(estado), 0);
  EXPECT_EQ(contar(historico), 0);

  // the background's run, the same cashier at the counter: the authority's documents are stored
  const DfeSyncResultado proprio =
      servico.sincronizarEmSegundoPlano(kEmpresaDosDireitosDfe, QStringLiteral("Sincronizador"));
  EXPECT_TRUE(proprio.sucesso) << proprio.mensagem.toStdString();
  EXPECT_EQ(contar(documentos), 1);
  EXPECT_EQ(contar(estado), 1);
  EXPECT_EQ(contar(historico), 1);

  // whoever prepares entries queries by hand
  entrarCom({QStringLiteral("ENTRY_CREATE")});
  relogio_.advanceSecs(2 * 3600);
  // Uses a new NSU and a different key, so the manual query adds a second document (1 to 2)
  // instead of updating the first.
  servidor_.script(SefazRespostas::kCaminhoDistribuicao,
                   SefazRespostas::retDistDFeInt(
                       "138", "Documento localizado", "000000000000002", "000000000000002",
                       {{"000000000000002", "procNFe_v4.00.xsd",
                         SefazRespostas::procNFe(QStringLiteral("35261211222333000181550010000012341000012345"),
                                                 "11222333000181", "ATACADO SUL", "1234", "18.50", "101")}}));
  const DfeSyncResultado manual =
      servico.executarSincronizacao(kEmpresaDosDireitosDfe, true, QStringLiteral("Comprador"));
  EXPECT_TRUE(manual.sucesso) << manual.mensagem.toStdString();
  EXPECT_EQ(contar(documentos), 2);
  EXPECT_EQ(contar(historico), 2);
  EXPECT_TRUE(foraDeAtoDoDfe.isEmpty()) << foraDeAtoDoDfe.join(',').toStdString();
}

// The single send and the batch go through the same steps: refused with view rights, then accepted
// with ENTRY_CREATE.
TEST_F(DfeDireitosTest, AManifestationIsTheEntrysActAndARefusedBatchSendsNothing) {
  ManifestacaoDestinatarioService servico(db_, outbox_, relogio_);
  servidor_.script(
      SefazRespostas::kCaminhoEventoNacional,
      SefazRespostas::retEnvEventoManifestacao("128", "Lote processado", QStringLiteral("135"),
                                               "Evento registrado e vinculado a NF-e", kChaveDosDireitosDfe, "210210"));
  const QString eventos = QStringLiteral("SELECT COUNT(*) FROM manifestacao_destinatario_evento");
  const struct Caso {
    const char* nome;
    std::function<void()> manifesta;
  } casos[] = {{"uma nota",
                [&] {
                  servico.transmitirManifestacao(kChaveDosDireitosDfe, kEmpresaDosDireitosDfe, QString(),
                                                 TipoEventoManifestacao::ciencia, "Operador");
                }},
               {"um lote", [&] {
                  const ManifestacaoLoteResultado lote = servico.transmitirLoteManifestacao(
                      {kChaveDosDireitosDfe}, kEmpresaDosDireitosDfe, QString(), {}, TipoEventoManifestacao::ciencia);
                  // The batch can report a failure in its result instead of throwing. Turning that
                  // into an exception lets both cases be judged by the same recusaDoGuarda call.
                  if (lote.sucessos != 1) throw AppException(lote.erros.join(QStringLiteral("; ")));
                }}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    entrarCom({QStringLiteral("ENTRY_VIEW"), QStringLiteral("FISCAL_XML_VIEW"), QStringLiteral("FISCAL_XML_DOWNLOAD")});
    // Baselines are needed because the cases share the database: the first goes from 0 events to
    // 1, the second from 1 to 2.
    const int antes = contar(eventos);
    const int enviados = pedidos(SefazRespostas::kCaminhoEventoNacional);
    const std::optional<QString> recusa = recusaDoGuarda(c.manifesta);
    // Stops the test when nothing was refused, since the next line dereferences the optional.
    ASSERT_TRUE(recusa);
    EXPECT_TRUE(recusa->contains(QStringLiteral("Criar Entrada"))) << recusa->toStdString();
    EXPECT_EQ(contar(eventos), antes);
    EXPECT_EQ(pedidos(SefazRespostas::kCaminhoEventoNacional), enviados);

    entrarCom({QStringLiteral("ENTRY_CREATE")});
    relogio_.advanceSecs(60);
    EXPECT_NO_THROW(c.manifesta());
    EXPECT_EQ(contar(eventos), antes + 1);
    EXPECT_EQ(pedidos(SefazRespostas::kCaminhoEventoNacional), enviados + 1);
  }
  EXPECT_TRUE(foraDeAtoDoDfe.isEmpty()) << foraDeAtoDoDfe.join(',').toStdString();
}

}  // namespace
