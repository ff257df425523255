#include "services/update/system_update_service.h"

#include "core/constants/app_version.h"
#include "core/database/database_helper.h"
#include "core/database/interfaces/database_executor.h"
#include "doubles/update_server_stand_in.h"
#include "repositories/configuracao_repository.h"
#include "support/banco_modelo.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>
#include "support/preparo_do_teste.h"

namespace {

using Json = nlohmann::ordered_json;

// The package file names in the tests spell out the same 2.7.0, so they have to change together
// with this.
const QString kVersaoNovaTeste = QStringLiteral("2.7.0");
// Counted from the running build, so the offer remains an upgrade when the program's own number
// rises.
constexpr int kBuildNovoTeste = AppVersion::kBuildNumber + 10;

// Upper-case hex is the form that goes into the signed text. The offer carries the same digest in
// lower case, so the tests also hold the service to ignoring case.
QString shaPacoteTeste(const QByteArray& b) {
  return QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex()).toUpper();
}

// Owns all that a test touches: temporary folder, database, server and the records left by the
// hooks.
class SystemUpdateServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    tmpAnterior_ = qgetenv("TMPDIR");
    // Qt takes its temporary path from TMPDIR on Unix, so packages land inside dir_, where pasta()
    // looks for them. The folder must exist, hence the mkpath.
    qputenv("TMPDIR", dir_.filePath(QStringLiteral("tmp")).toUtf8());
    QDir().mkpath(dir_.filePath(QStringLiteral("tmp")));
    BancoModelo::usarCopia(dir_.filePath(QStringLiteral("pdv.db")));
    // The addresses and the public key stored below are taken from this server.
    servidor_.start();
    ConfiguracaoRepository cfg;
    {
      const auto preparo = preparoDoTeste();
      cfg.set(QStringLiteral("atualizacao_servidor_url"), servidor_.baseUrl());
    }
    {
      const auto preparo = preparoDoTeste();
      // The download site and the reserve get separate prefixes, so a test can tell from the
      // requested path which candidate was tried.
      cfg.set(QStringLiteral("atualizacao_download_url"), servidor_.baseUrl() + QStringLiteral("/site"));
    }
    {
      const auto preparo = preparoDoTeste();
      cfg.set(QStringLiteral("atualizacao_download_reserva_url"), servidor_.baseUrl() + QStringLiteral("/reserva"));
    }
    {
      const auto preparo = preparoDoTeste();
      cfg.set(QStringLiteral("atualizacao_chave_publica"), servidor_.chavePublica());
    }
    svc().redefinirParaTestes();
    // The call is recorded before the outcome is decided, so a refused start also appears in
    // iniciados_. Each record holds the program first and its arguments after it.
    svc().definirProcessosParaTestes({[this](const QString& programa, const QStringList& args, QString* erro) {
                                        iniciados_.append(QStringList{programa} + args);
                                        if (falharInicio_ && erro) *erro = QStringLiteral("sem permissão");
                                        return !falharInicio_;
                                      },
                                      [this](int codigo) { encerrado_ = codigo; }});
  }
  void TearDown() override {
    // a background preparation still running would write into the next test's folder
    QTRY_VERIFY(!svc().estado().preparacaoEmAndamento && !svc().estado().verificando);
    // Server and database go only after the wait above, because a running check or preparation may
    // still use both.
    servidor_.stop();
    DatabaseHelper::instance().close();
    qputenv("TMPDIR", tmpAnterior_);
  }

  static SystemUpdateService& svc() { return SystemUpdateService::instance(); }

  // Holds only while TMPDIR points into dir_. Tests that plant files here before the service runs
  // create the folder themselves.
  QString pasta() const { return dir_.filePath(QStringLiteral("tmp/balcora_updates")); }

  // An offer of `corpo` as version kVersaoNovaTeste, signed over what the program will compute.
  Json oferta(const QByteArray& corpo, const QString& caminho = QStringLiteral("/pkg/Balcora_Setup_2.7.0.tar.gz"),
              int build = kBuildNovoTeste) {
    Json j;
    j["update_available"] = true;
    j["latest_version"] = kVersaoNovaTeste.toStdString();
    j["build_number"] = build;
    // Matches the body by default; tests overwrite it with 0 for an unknown size or with a huge
    // number for the disk check.
    j["download_size_bytes"] = corpo.size();
    j["download_url"] = (servidor_.baseUrl() + caminho).toStdString();
    j["sha256"] = shaPacoteTeste(corpo).toLower().toStdString();
    // For build N the signed text reads package:v2.7.0|sha256:DIGEST|build:N. Version, digest and
    // build are bound together, so a test that wants another build with a valid signature must
    // build a whole new offer rather than edit the field.
    j["signature"] = servidor_
                         .assinar(QStringLiteral("package:v%1|sha256:%2|build:%3")
                                      .arg(kVersaoNovaTeste, shaPacoteTeste(corpo))
                                      .arg(build))
                         .toStdString();
    j["release_notes"] = {"Nova tela", "Correções"};
    return j;
  }

  void definirOferta(const Json& j) { servidor_.definirCheck(200, QByteArray::fromStdString(j.dump())); }

  // The optional tells "no answer yet" from an answer of false. After 15 seconds without a
  // callback the test is marked failed and false is returned.
  bool verificar(bool silencioso, bool preparar = false) {
    std::optional<bool> r;
    svc().verificarAtualizacoes(
        silencioso, [&](bool v) { r = v; }, preparar);
    EXPECT_TRUE(QTest::qWaitFor([&] { return r.has_value(); }, 15000));
    return r.value_or(false);
  }

  // Returns once the flow reports its end, whether it installed or refused, so callers have to
  // look at etapa. The flow makes its own check, so no verificar is needed first; venda is the
  // answer it gets when it asks about an open sale.
  void fluxo(bool venda = false) {
    bool fim = false;
    svc().executarAtualizacaoCompleta([venda] { return venda; }, [&] { fim = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return fim; }, 20000));
  }

  // Keeps the order of arrival, so a test can compare the whole sequence of steps reported.
  QStringList tiposEventos() const {
    QStringList r;
    for (const auto& e : servidor_.eventos()) r.append(e.tipo);
    return r;
  }

  // The pending-install marker, written when an install is handed to the updater and read at the
  // next start. Null means nothing is pending.
  QVariant marcador() {
    return DatabaseHelper::instance()
        .database()
        ->rawQuery(QStringLiteral("SELECT versao_disponivel_cache FROM sistema_atualizacao_config WHERE id = "
                                  "'config_padrao'"))
        .value(0)
        .value(QStringLiteral("versao_disponivel_cache"));
  }

  QTemporaryDir dir_;
  QByteArray tmpAnterior_;
  UpdateServerStandIn servidor_;
  // One entry for each attempt to start the updater.
  QList<QStringList> iniciados_;
  // Set by a test to make the start hook refuse and report an error text.
  bool falharInicio_ = false;
  // Empty until the exit hook runs, so "never left" differs from "left with code 0".
  std::optional<int> encerrado_;
};

// 2.10.0 beats 2.9.9 because 10 is compared with 9 as a number, where text order would say the
// opposite. A missing piece counts as 0 (2.6 equals 2.6.0), a leading v and a -beta suffix do not
// count, and text without digits equals 0.
TEST(SystemUpdateVersionTest, ComparesPieceByPieceAsNumbers) {
  const struct {
    const char* a;
    const char* b;
    int esperado;
  } casos[] = {{"2.6.68", "2.6.68-beta", 0}, {"2.10.0", "2.9.9", 1},   {"2.9.9", "2.10.0", -1}, {"2.6", "2.6.0", 0},
               {"sem digitos", "0", 0},      {"2.6.68", "2.6.69", -1}, {"v3.0", "2.99.99", 1}};
  for (const auto& c : casos)
    EXPECT_EQ(SystemUpdateService::compararVersoes(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.esperado)
        << c.a << " x " << c.b;
}

TEST_F(SystemUpdateServiceTest, CheckAppliesTheOfferAndSendsTheTerminal) {
  {
    const auto preparo = preparoDoTeste();
    // The space and the slash would damage the query if they were not encoded.
    ConfiguracaoRepository().set(QStringLiteral("saas_device_id"), QStringLiteral("term 7/A"));
  }
  definirOferta(oferta("pacote"));
  EXPECT_TRUE(verificar(false));
  const auto& e = svc().estado();
  EXPECT_EQ(e.versaoDisponivel, kVersaoNovaTeste);
  EXPECT_EQ(e.buildDisponivel, kBuildNovoTeste);
  EXPECT_EQ(e.notasVersao, (QStringList{"Nova tela", "Correções"}));
  // Finding an offer starts nothing by itself: the step is back at idle.
  EXPECT_EQ(e.etapa, UpdateStep::idle);
  // The closing & pins the end of the value, so a longer or cut id would not match.
  EXPECT_TRUE(servidor_.ultimaConsulta().contains(QStringLiteral("terminal_id=term 7/A&")));
  EXPECT_TRUE(servidor_.ultimaConsulta().contains(QStringLiteral("channel=stable&")));
  EXPECT_FALSE(DatabaseHelper::instance()
                   .database()
                   ->rawQuery(QStringLiteral(
                       "SELECT ultima_verificacao FROM sistema_atualizacao_config WHERE id='config_padrao'"))
                   .value(0)
                   .value(QStringLiteral("ultima_verificacao"))
                   .isNull());

  // no offer: the flag drops, the earlier offer's fields stay
  servidor_.definirCheck(200, R"({"update_available": false})");
  EXPECT_FALSE(verificar(false));
  EXPECT_FALSE(svc().estado().atualizacaoDisponivel);
  EXPECT_EQ(svc().estado().versaoDisponivel, kVersaoNovaTeste);
  EXPECT_EQ(svc().estado().notasVersao.size(), 2);

  servidor_.definirCheck(200, R"({"update_available": false, "incompatible": true})");
  // Unlike the plain "no offer" answer, an incompatible one replaces the offered version with the
  // running one.
  verificar(false);
  EXPECT_TRUE(svc().estado().incompativel);
  EXPECT_EQ(svc().estado().versaoDisponivel, AppVersion::version());
}

// A check asked for while another is open is answered at once from the current state instead of
// being queued.
TEST_F(SystemUpdateServiceTest, SecondCheckWhileOneRunsMakesNoRequest) {
  definirOferta(oferta("x"));
  EXPECT_TRUE(verificar(true));
  // The answer is delayed so that the first request is still open when the second call comes.
  servidor_.definirCheck(200, R"({"update_available": false})", 400);
  bool primeira = false;
  svc().verificarAtualizacoes(
      true, [&](bool) { primeira = true; }, false);
  std::optional<bool> segunda;
  svc().verificarAtualizacoes(
      true, [&](bool v) { segunda = v; }, false);
  // No event loop has run since the call, so the callback must have been made inside it.
  ASSERT_TRUE(segunda.has_value());
  EXPECT_TRUE(*segunda);  // the flag of the earlier answer
  QTRY_VERIFY(primeira);
  // One request from the verificar above and one from primeira; a third would mean the second call
  // also went out.
  EXPECT_EQ(servidor_.checks(), 2);
}

TEST_F(SystemUpdateServiceTest, FailedChecksForTheUserAndInTheBackground) {
  definirOferta(oferta("x"));
  // A good offer comes first, so the failures below have something they could wrongly erase.
  ASSERT_TRUE(verificar(true));
  // One bad status, one answer that is not an object, and three with a field of the wrong type.
  // "true" and "200" as strings are refused rather than converted, and one bad field rejects the
  // whole answer.
  const struct {
    int status;
    const char* corpo;
  } casos[] = {{503, "{}"},
               {200, "[1,2]"},
               {200, R"({"update_available": "true"})"},
               {200, R"({"update_available": true, "build_number": "200"})"},
               {200, R"({"update_available": true, "release_notes": "texto"})"}};
  // Runs the same failure quietly and then for the user. The quiet one must leave the step as it
  // was, which from the second case on is already erro, hence the comparison with antes instead of
  // idle. The loud one sets erro and the failed step.
  const auto conferirFalha = [&](bool semResposta) {
    const UpdateStep antes = svc().estado().etapa;
    EXPECT_FALSE(verificar(true));
    EXPECT_EQ(svc().estado().etapa, antes);
    EXPECT_TRUE(svc().estado().atualizacaoDisponivel);  // the offer stays
    EXPECT_EQ(svc().estado().versaoDisponivel, kVersaoNovaTeste);
    EXPECT_FALSE(verificar(false));
    EXPECT_EQ(svc().estado().etapa, UpdateStep::erro);
    EXPECT_EQ(svc().estado().etapaComFalha, UpdateStep::verificandoConexao);
    // the message names the cause, as the log does: the connection only when nothing answered
    const QString m = svc().estado().mensagemErro.value_or(QString());
    EXPECT_TRUE(m.startsWith(QStringLiteral("Não foi possível consultar novas versões"))) << m.toStdString();
    EXPECT_EQ(m.contains(QStringLiteral("internet")), semResposta) << m.toStdString();
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.corpo);
    servidor_.definirCheck(c.status, c.corpo);
    conferirFalha(false);
  }
  // no answer at all, as at every start without network: the same failure, and no contact counted
  SCOPED_TRACE("sem resposta");
  // Taken after the answered failures, so the comparison at the end isolates what the unanswered
  // one does to the time of last contact.
  const std::optional<QDateTime> contato = svc().estado().dataUltimaVerificacao;
  {
    const auto preparo = preparoDoTeste();
    // Nothing is expected to listen on this local port, so the connection fails without leaving
    // the machine.
    ConfiguracaoRepository().set(QStringLiteral("atualizacao_servidor_url"), QStringLiteral("http://127.0.0.1:1"));
  }
  conferirFalha(true);
  EXPECT_EQ(svc().estado().dataUltimaVerificacao, contato);
}

// The whole host has to be a loopback name or address: 127.0.0.1.nip.io begins like one but is a
// different host, so it is refused. Loopback does not excuse another scheme, as the ftp case
// shows, and text without a scheme is refused too.
TEST(SystemUpdateAddressTest, PlainHttpOnlyToThisComputer) {
  const struct {
    const char* url;
    bool permitido;
  } casos[] = {{"https://atualizacoes.exemplo.com.br", true},
               {"http://atualizacoes.exemplo.com.br", false},
               {"http://127.0.0.1:8080", true},
               {"http://localhost/x", true},
               {"http://[::1]:9/x", true},
               {"http://127.0.0.1.nip.io", false},
               {"ftp://127.0.0.1/x", false},
               {"nada", false}};
  for (const auto& c : casos)
    EXPECT_EQ(SystemUpdateService::enderecoPermitido(QString::fromLatin1(c.url)), c.permitido) << c.url;
}

// Applies the address rule through the stored setting: the check ends in false and, being run for
// the user, shows the error step.
TEST_F(SystemUpdateServiceTest, PlainHttpServerIsRefusedWithoutARequest) {
  {
    const auto preparo = preparoDoTeste();
    ConfiguracaoRepository().set(QStringLiteral("atualizacao_servidor_url"),
                                 QStringLiteral("http://atualizacoes.exemplo.com.br"));
  }
  EXPECT_FALSE(verificar(false));
  EXPECT_EQ(svc().estado().etapa, UpdateStep::erro);
}

// The limit is three days from release: 2 days and 23 hours is not overdue, 3 days and 60 seconds
// is. A mandatory offer is overdue at once, even when released now or without a date, while an
// optional one without a date is not.
TEST_F(SystemUpdateServiceTest, OverdueAndPromptRules) {
  const auto agora = QDateTime::currentDateTimeUtc();
  const struct {
    std::optional<QDateTime> lancamento;
    bool obrigatoria;
    bool atrasada;
  } casos[] = {{agora.addSecs(-(2 * 86400 + 23 * 3600)), false, false},
               {agora.addSecs(-3 * 86400 - 60), false, true},
               {std::nullopt, true, true},
               {agora, true, true},
               {std::nullopt, false, false}};
  for (const auto& c : casos) {
    Json j = oferta("x");
    j["mandatory"] = c.obrigatoria;
    if (c.lancamento) j["release_date"] = c.lancamento->toString(Qt::ISODate).toStdString();
    definirOferta(j);
    // Clears the previous case's date and mandatory flag, so each result comes from its own offer.
    svc().redefinirParaTestes();
    ASSERT_TRUE(verificar(true));
    EXPECT_EQ(svc().atualizacaoAtrasada(), c.atrasada) << j.dump();
  }
}

// Follows one good package the whole way: download, proof, backup, marker, updater start and the
// delayed exit.
TEST_F(SystemUpdateServiceTest, ValidPackageIsInstalledAfterBackupWithMarkerAndUpdater) {
  const QByteArray corpo(300000, 'p');
  servidor_.publicar(QStringLiteral("/pkg/Balcora_Setup_2.7.0.tar.gz"), {200, corpo});
  definirOferta(oferta(corpo));
  fluxo();
  // Asserted rather than expected, because the rest reads iniciados_[0] and files that exist only
  // after a finished flow.
  ASSERT_EQ(svc().estado().etapa, UpdateStep::concluindoReiniciando)
      << svc().estado().mensagemErro.value_or("").toStdString();
  const QString pacote = QDir(pasta()).filePath(QStringLiteral("Balcora_Setup_2.7.0.tar.gz"));
  ASSERT_EQ(iniciados_.size(), 1);
  // mid(2) skips the program and the script path; the script path is checked for existence below.
  // What remains is the exact argument order handed to the updater: process id, program path,
  // package, version and "1".
  EXPECT_EQ(iniciados_[0].mid(2),
            (QStringList{QString::number(QCoreApplication::applicationPid()), QCoreApplication::applicationFilePath(),
                         pacote, kVersaoNovaTeste, "1"}));
  EXPECT_TRUE(QFileInfo::exists(iniciados_[0].value(1)));  // the updater script was written
  EXPECT_TRUE(QFileInfo::exists(pacote));
  // The download is written under the .part name, so the final name appears only for a complete
  // file.
  EXPECT_FALSE(QFileInfo::exists(pacote + ".part"));
  EXPECT_DOUBLE_EQ(svc().estado().percentualDownload, 100.0);
  // The marker is version|build| and a third piece that is not compared here. The next start uses
  // the first two to decide whether the update took.
  EXPECT_TRUE(marcador().toString().startsWith(QStringLiteral("2.7.0|%1|").arg(kBuildNovoTeste)));
  EXPECT_FALSE(QDir(dir_.path()).entryList({"backup_pre_atualizacao_*.db"}).isEmpty());
  EXPECT_EQ(tiposEventos(), (QStringList{"PREPARE_START", "DOWNLOAD_START", "VALIDATION_SUCCESS", "INSTALL_START"}));
  // The flow ends before the program leaves: the exit hook has not run yet and comes shortly
  // after, with code 0.
  EXPECT_FALSE(encerrado_);
  QTRY_VERIFY_WITH_TIMEOUT(encerrado_.has_value(), 3000);
  EXPECT_EQ(encerrado_.value_or(-1), 0);
}

// Each case spoils one thing in an otherwise good offer whose download succeeds, so the refusal
// must come from the proof and carry that case's own message.
TEST_F(SystemUpdateServiceTest, PackagesThatFailTheProofAreDeletedAndNeverRun) {
  const QByteArray corpo("conteudo do pacote");
  const QString mSha = QStringLiteral(
      "A integridade do arquivo baixado falhou (SHA-256 divergente). O arquivo foi descartado por segurança.");
  const QString mAss = QStringLiteral(
      "Assinatura digital do instalador inválida ou não emitida pela autoridade oficial. Arquivo descartado por "
      "segurança.");
  struct Caso {
    const char* nome;
    std::function<void(Json&)> alterar;
    QString mensagem;
  };
  // The wrong digest has the right length, so it fails on comparison and not on form. The second
  // signature is genuine but covers another text. The lower build is signed afresh through oferta
  // with build 100, so its signature holds and only the downgrade rule can stop it.
  const Caso casos[] = {
      {"digest", [](Json& j) { j["sha256"] = std::string(64, 'A'); }, mSha},
      {"assinatura de outro texto",
       [this](Json& j) { j["signature"] = servidor_.assinar(QStringLiteral("package:v9.9.9")).toStdString(); }, mAss},
      {"sem assinatura", [](Json& j) { j.erase("signature"); }, mAss},
      {"assinatura que nao e base64", [](Json& j) { j["signature"] = "@@@"; }, mAss},
      {"build menor", [this, corpo](Json& j) { j = oferta(corpo, "/pkg/Balcora_Setup_2.7.0.tar.gz", 100); },
       QStringLiteral("Tentativa de downgrade detectada e bloqueada por segurança. A versão instalada possui build "
                      "(%1) superior ao pacote (100).")
           .arg(AppVersion::kBuildNumber)},
  };
  servidor_.publicar(QStringLiteral("/pkg/Balcora_Setup_2.7.0.tar.gz"), {200, corpo});
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // Built anew each turn, so a change from one case does not reach the next.
    Json j = oferta(corpo);
    c.alterar(j);
    definirOferta(j);
    fluxo();
    EXPECT_EQ(svc().estado().etapa, UpdateStep::erro);
    EXPECT_EQ(svc().estado().etapaComFalha, UpdateStep::conferindoSeguranca);
    EXPECT_EQ(svc().estado().mensagemErro, c.mensagem);
    EXPECT_FALSE(QFileInfo::exists(QDir(pasta()).filePath(QStringLiteral("Balcora_Setup_2.7.0.tar.gz"))));
    // Nothing was handed to the updater, so the next start must find nothing to confirm or refute.
    EXPECT_TRUE(marcador().isNull());
    EXPECT_EQ(servidor_.eventos().last().tipo, QStringLiteral("INSTALL_FAILED"));
    EXPECT_EQ(servidor_.eventos().last().detalhes, c.mensagem);
  }
  // Checked once after the loop, as the record accumulates over the cases.
  EXPECT_TRUE(iniciados_.isEmpty());
}

// Three rounds over the same candidates: a fallback that succeeds, a body that breaks off, and no
// working address at all.
TEST_F(SystemUpdateServiceTest, DownloadTriesCandidatesAndOnlyCompletePackagesArrive) {
  const QByteArray corpo(20000, 'z');
  const QString site = QStringLiteral("/site/Balcora_Setup_2.7.0.tar.gz");
  // the offered address fails: the download site's address comes next
  servidor_.publicar(QStringLiteral("/pkg/Balcora_Setup_2.7.0.tar.gz"), {404, {}});
  servidor_.publicar(site, {200, corpo, true});
  QDir().mkpath(pasta());
  QFile velho(QDir(pasta()).filePath(QStringLiteral("Balcora_Setup_2.7.0.tar.gz.part")));
  ASSERT_TRUE(velho.open(QIODevice::WriteOnly));
  // Leftover bytes would spoil the digest if the download were appended to them, so a finished
  // flow shows that the old .part was started over.
  velho.write("resto de um download antigo");
  velho.close();
  Json j = oferta(corpo);
  // With a size of 0 no percentage can be worked out: it stays at 0.0 while bytesBaixados still
  // counts to 20000.
  j["download_size_bytes"] = 0;
  definirOferta(j);
  fluxo();
  EXPECT_EQ(svc().estado().etapa, UpdateStep::concluindoReiniciando)
      << svc().estado().mensagemErro.value_or("").toStdString();
  EXPECT_EQ(servidor_.downloads(site), 1);
  EXPECT_DOUBLE_EQ(svc().estado().percentualDownload, 0.0);  // no size known
  EXPECT_EQ(svc().estado().bytesBaixados, corpo.size());

  // the offered address equal to the site's is asked once; a body cut short leaves nothing
  svc().redefinirParaTestes();
  iniciados_.clear();
  // The body announces 20000 bytes but breaks off at 5000.
  servidor_.publicar(site, {200, corpo, false, 5000});
  definirOferta(oferta(corpo, site));
  fluxo();
  EXPECT_EQ(svc().estado().etapa, UpdateStep::erro);
  EXPECT_EQ(svc().estado().mensagemErro, QStringLiteral("O download foi interrompido antes do fim. Tente novamente."));
  // The count was 1 after the first round. It would be 3 if the offered address and the identical
  // site address were both tried.
  EXPECT_EQ(servidor_.downloads(site), 2);
  EXPECT_FALSE(QFileInfo::exists(QDir(pasta()).filePath(QStringLiteral("Balcora_Setup_2.7.0.tar.gz.part"))));
  EXPECT_TRUE(iniciados_.isEmpty());

  // nowhere to download from
  servidor_.publicar(site, {500, {}});
  // Runs straight from the error state, without a reset: a failed flow can be started again. The
  // reserve address has no package published in this test, so every candidate fails.
  fluxo();
  EXPECT_EQ(svc().estado().mensagemErro,
            QStringLiteral("Falha ao baixar o instalador de todos os servidores disponíveis."));
}

// The four refusals are ordered by how far the flow gets; despite the name, the last one happens
// after the download.
TEST_F(SystemUpdateServiceTest, RefusalsBeforeTheDownload) {
  // a sale in the cart: no traffic at all
  definirOferta(oferta("x"));
  fluxo(true);
  EXPECT_EQ(svc().estado().etapa, UpdateStep::erro);
  EXPECT_EQ(svc().estado().mensagemErro, QStringLiteral("Finalize a venda atual para atualizar o sistema."));
  EXPECT_EQ(servidor_.checks(), 0);
  EXPECT_TRUE(servidor_.eventos().isEmpty());

  // more than the disk holds: refused before any package is asked for
  Json j = oferta("x");
  // 2 to the power of 60 bytes, over a million terabytes, which no test machine has free.
  j["download_size_bytes"] = static_cast<qint64>(1) << 60;
  definirOferta(j);
  fluxo();
  EXPECT_EQ(svc().estado().etapa, UpdateStep::erro);
  EXPECT_TRUE(svc().estado().mensagemErro.value_or("").startsWith(QStringLiteral("Espaço em disco insuficiente")));
  // The list covers the earlier refusal too, so neither has asked for a package.
  for (const QString& c : servidor_.caminhosPedidos())
    EXPECT_FALSE(c.contains(QStringLiteral("Balcora_Setup"))) << c.toStdString();

  // the server's health
  servidor_.definirSaude(503);
  fluxo();
  EXPECT_EQ(svc().estado().etapaComFalha, UpdateStep::verificandoConexao);
  EXPECT_EQ(svc().estado().mensagemErro, QStringLiteral("Servidor de atualização indisponível no momento."));

  // the updater cannot start: the program goes on, nothing pending
  servidor_.definirSaude(200);
  const QByteArray corpo("ok");
  servidor_.publicar(QStringLiteral("/pkg/Balcora_Setup_2.7.0.tar.gz"), {200, corpo});
  definirOferta(oferta(corpo));
  falharInicio_ = true;
  fluxo();
  EXPECT_EQ(svc().estado().etapa, UpdateStep::erro);
  EXPECT_EQ(svc().estado().etapaComFalha, UpdateStep::concluindoReiniciando);
  // A marker left behind would make the next start report a failed install for an updater that
  // never ran.
  EXPECT_TRUE(marcador().isNull());
  // The exit comes with a delay after a successful start, so its absence can only be seen after
  // waiting.
  QTest::qWait(1700);
  EXPECT_FALSE(encerrado_);
}

TEST_F(SystemUpdateServiceTest, BackgroundPreparationIsReusedWithoutSecondDownload) {
  const QByteArray corpo(5000, 'b');
  const QString caminho = QStringLiteral("/pkg/Balcora_Setup_2.7.0.tar.gz");
  servidor_.publicar(caminho, {200, corpo});
  definirOferta(oferta(corpo));
  // The second true asks for the package to be prepared in the background. The callback answers
  // the check and may come before that ends, hence the separate wait.
  EXPECT_TRUE(verificar(true, true));
  QTRY_VERIFY(svc().pacotePronto() && !svc().estado().preparacaoEmAndamento);
  EXPECT_TRUE(tiposEventos().contains(QStringLiteral("DOWNLOAD_READY")));
  // The full flow must take the prepared file, which the unchanged download count below confirms.
  fluxo();
  EXPECT_EQ(svc().estado().etapa, UpdateStep::concluindoReiniciando);
  EXPECT_EQ(servidor_.downloads(caminho), 1);

  // install on exit: off in manual mode, and a package changed on disk is refused
  svc().redefinirParaTestes();
  iniciados_.clear();
  EXPECT_TRUE(verificar(true, true));
  QTRY_VERIFY(svc().pacotePronto());
  EXPECT_EQ(servidor_.downloads(caminho), 1);  // already on disk with the digest: reused
  // The wait for pacotePronto above guarantees that the optional holds a path.
  QFile f(*svc().estado().pacotePreparado);
  ASSERT_TRUE(f.open(QIODevice::Append));
  // Changes the digest after the preparation had accepted the file, so only a second proof just
  // before starting can notice it.
  f.write("trocado");
  f.close();
  std::optional<bool> r;
  svc().instalarAoFechar([&](bool v) { r = v; });
  QTRY_VERIFY(r.has_value());
  // value_or(true) makes a missing answer fail as well.
  EXPECT_FALSE(r.value_or(true));
  EXPECT_TRUE(iniciados_.isEmpty());
  // A refused package is dropped, so a later exit does not offer it again.
  EXPECT_FALSE(svc().pacotePronto());
}

// At start the marker is compared with the running program. Version and build must both match for
// a success: 9.0.0 fails on the version, and the running version with its build plus 1 fails on
// the build. Text without separators cannot be judged, so it is left in place and nothing is
// reported.
TEST_F(SystemUpdateServiceTest, NextStartConfirmsOrRefutesTheMarker) {
  auto db = DatabaseHelper::instance().database();
  const struct {
    QString marcador;
    const char* evento;
    bool aviso;
  } casos[] = {
      {QStringLiteral("%1|%2|2026-12-01T10:00:00").arg(AppVersion::version()).arg(AppVersion::kBuildNumber),
       "INSTALL_SUCCESS", false},
      {QStringLiteral("9.0.0|1|x"), "INSTALL_FAILED", true},
      {QStringLiteral("%1|%2|x").arg(AppVersion::version()).arg(AppVersion::kBuildNumber + 1), "INSTALL_FAILED", true},
      {QStringLiteral("sem separador"), nullptr, false}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.marcador.toStdString());
    {
      const auto preparo = preparoDoTeste();
      // Emptied for each case, so the rows read below were written by this start.
      db->execute(QStringLiteral("DELETE FROM sistema_versoes_historico"));
    }
    {
      const auto preparo = preparoDoTeste();
      db->execute(QStringLiteral("UPDATE sistema_atualizacao_config SET versao_disponivel_cache = ?"), {c.marcador});
    }
    svc().redefinirParaTestes();
    // The server keeps the events of all cases, so only those past this position belong to the
    // current one.
    const int antes = static_cast<int>(servidor_.eventos().size());
    bool fim = false;
    svc().inicializar([&] { fim = true; });
    QTRY_VERIFY(fim);
    const auto eventos = servidor_.eventos().mid(antes);
    if (c.evento) {
      ASSERT_EQ(eventos.size(), 1);
      EXPECT_EQ(eventos[0].tipo, QString::fromLatin1(c.evento));
      EXPECT_TRUE(marcador().isNull());
    } else {
      EXPECT_TRUE(eventos.isEmpty());
      EXPECT_EQ(marcador().toString(), c.marcador);
    }
    EXPECT_EQ(svc().estado().avisoInstalacaoAnterior.has_value(), c.aviso);
    const auto linhas =
        db->rawQuery(QStringLiteral("SELECT instalado_por FROM sistema_versoes_historico ORDER BY instalado_por"));
    // the base row of the running version, plus the confirmed update's row
    QStringList por;
    for (const auto& l : linhas) por.append(l.value(QStringLiteral("instalado_por")).toString());
    // One row is expected either way: a confirmed update is recorded under the updater's name, and
    // in the other cases the running version is recorded under "Sistema".
    EXPECT_EQ(por, QString::fromLatin1(c.evento ? c.evento : "") == QLatin1String("INSTALL_SUCCESS")
                       ? QStringList{"Atualizador automático"}
                       : QStringList{"Sistema"});
  }
  // a later start inserts no second base row
  bool fim = false;
  // Runs with the history row of the last case still there, so the count must remain 1.
  svc().inicializar([&] { fim = true; });
  QTRY_VERIFY(fim);
  EXPECT_EQ(db->rawQuery(QStringLiteral("SELECT id FROM sistema_versoes_historico")).size(), 1);
}

// The files are empty, so the cleaning decides by name alone.
TEST_F(SystemUpdateServiceTest, StartCleansOldPackagesAndKeepsTheRest) {
  QDir().mkpath(pasta());
  // Packages of the running version and of an older one go, in either spelling of the name and
  // with either extension, as does any .part.
  const QStringList apagar{"Balcora_Setup_" + AppVersion::version() + ".tar.gz", "balcora-setup-2.5.1.exe",
                           "qualquer.part"};
  // A package newer than the running version may still be installed, so it stays, as do the
  // updater script and unrelated files.
  const QStringList manter{"Balcora_Setup_9.1.0.tar.gz", "balcora_updater.sh", "notas.txt"};
  for (const QString& n : apagar + manter) {
    QFile f(QDir(pasta()).filePath(n));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  bool fim = false;
  svc().inicializar([&] { fim = true; });
  QTRY_VERIFY(fim);
  for (const QString& n : apagar) EXPECT_FALSE(QFileInfo::exists(QDir(pasta()).filePath(n))) << n.toStdString();
  for (const QString& n : manter) EXPECT_TRUE(QFileInfo::exists(QDir(pasta()).filePath(n))) << n.toStdString();
}

// The version after --updated must not be above the running one: 99.0.0 means the new program did
// not take over, so nothing is announced. The flag without a version proves nothing and is
// ignored.
TEST_F(SystemUpdateServiceTest, RestartArgumentSetsConcludedOnlyForThisOrAnOlderVersion) {
  const struct {
    QStringList args;
    bool concluido;
  } casos[] = {{{"balcora", "--updated"}, false},
               {{"balcora", "--updated", "99.0.0"}, false},
               {{"balcora", "--updated", AppVersion::version()}, true},
               {{"balcora", "--pdv"}, false}};
  for (const auto& c : casos) {
    // Without this, the concluido set by the third case would still be there for the fourth.
    svc().redefinirParaTestes();
    svc().verificarPosAtualizacao(c.args);
    EXPECT_EQ(svc().estado().etapa == UpdateStep::concluido, c.concluido) << c.args.join(' ').toStdString();
  }
}

}  // namespace
