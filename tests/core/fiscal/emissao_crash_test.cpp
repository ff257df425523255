// A process killed at random points while it records sales and emits their NFC-e leaves,
// after the restart, each sale without a document or with one document that the next
// emission or the queue settles, asking the authority before any resend: never two
// documents or two numbers for one sale, never a document the authority holds sent again.
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThreadPool>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#endif
#elif defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif
#include <QRandomGenerator>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstdio>
#include <mutex>

#include "core/fiscal/emissao_cenario.h"
#include "doubles/sefaz_test_server_respostas.h"
#include "repositories/fiscal_documento_repository.h"
#include "services/fiscal/fiscal_document_service.h"
#include "services/fiscal/fiscal_queue_service.h"
#include "services/sync_service/dispositivo_local.h"
#include "support/banco_modelo.h"

namespace {

const char* const kEmissaoCrashDbEnv = "BALCORA_EMISSAO_CRASH_DB";
// the till's device id: the child and the restart are one terminal (the id lives in per-machine
// preferences, which each test process keeps apart)
const char* const kEmissaoCrashTerminalEnv = "BALCORA_EMISSAO_CRASH_TERMINAL";
const QString kTerminalDoCaixa = QStringLiteral("0193f1c2-7a3b-7c4d-8e5f-000000000001");
namespace SR = SefazRespostas;

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BALCORA_COM_LSAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define BALCORA_COM_LSAN 1
#endif
#ifdef BALCORA_COM_LSAN
using SemContarVazamentos = __lsan::ScopedDisabler;
#else
struct SemContarVazamentos {};
#endif

// Run by the parent in a child process of this same test program: sells and emits until killed.
TEST(EmissaoCrashChild, EmiteAteSerMorto) {
  const QString path = qEnvironmentVariable(kEmissaoCrashDbEnv);
  if (path.isEmpty()) GTEST_SKIP() << "só roda como processo filho do teste de queda";
  ProtecaoSegredos::setPassphrase(QStringLiteral("frase-de-teste-desta-instalacao"));
  QSettings().setValue(DispositivoLocal::kChavePreferencia, qEnvironmentVariable(kEmissaoCrashTerminalEnv));
  XsdValidator::definirPastasSchemas(emissao_teste::pastaSchemasPl010(), {});
  BancoModelo::usarCopia(path);
  auto db = DatabaseHelper::instance().database();
  std::puts("PRONTO");
  std::fflush(stdout);
  for (;;) {
    const VendaModel v = emissao_teste::registrarVenda(db);
    FiscalDocumentService::instance().processarEmissaoNfceCompleta(v);
    std::puts("EMITIDA");
    std::fflush(stdout);
  }
}

TEST(EmissaoCrashTest, ProcessoMortoNaoDeixaDoisDocumentosNemReenvioDoAutorizado) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("pdv.db"));
  QSettings().setValue(DispositivoLocal::kChavePreferencia, kTerminalDoCaixa);
  SefazTestServer sefaz;
  sefaz.start();
  {
    BancoModelo::usarCopia(path);
    auto db = DatabaseHelper::instance().database();
    emissao_teste::prepararEmpresa(db, &sefaz);
    emissao_teste::inserirProdutos(db);
    db.reset();
    DatabaseHelper::instance().close();
  }
  const auto caminho = [&](ServicoSefaz s) {
    BancoModelo::usarCopia(path);
    const QString c = QUrl(SefazEndpointResolver::resolver(true, 65, s, "SP",
                                                           SefazHosts::carregar(DatabaseHelper::instance().database()))
                               .url())
                          .path();
    DatabaseHelper::instance().close();
    return c;
  };
  const QString autorizacao = caminho(ServicoSefaz::autorizacao);
  const QString consulta = caminho(ServicoSefaz::consultaProtocolo);
  // the authority: grants what it is sent, after a while, and remembers what it granted
  std::mutex mutex;
  QHash<QString, QString> concedidas;  // key -> digest
  QHash<QString, int> envios;
  sefaz.responder(autorizacao, [&](const SefazTestServer::Pedido& p) {
    const auto nfe = SR::nfeDoPedido(p);
    {
      std::lock_guard lock(mutex);
      concedidas.insert(nfe.chave, nfe.digestValue);
      envios[nfe.chave] += 1;
    }
    SefazTestServer::Resposta r = SR::protocoloDoPedido(p, "100", "Autorizado o uso da NF-e");
    r.delayMs = QRandomGenerator::global()->bounded(150);
    return r;
  });
  sefaz.responder(consulta, [&](const SefazTestServer::Pedido& p) {
    const QString chave = SR::campoDoPedido(p, QStringLiteral("chNFe"));
    std::lock_guard lock(mutex);
    if (concedidas.contains(chave))
      return SR::retConsSitNFe("100", "Autorizado o uso da NF-e", chave,
                               SR::protNFe(chave, concedidas.value(chave), "100", "Autorizado o uso da NF-e"));
    return SR::retConsSitNFe("217", "Rejeicao: NF-e nao consta na base de dados da SEFAZ", chave);
  });

  for (int rodada = 0; rodada < 4; ++rodada) {
    QProcess filho;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kEmissaoCrashDbEnv), path);
    env.insert(QString::fromLatin1(kEmissaoCrashTerminalEnv), kTerminalDoCaixa);
    filho.setProcessEnvironment(env);
    filho.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=EmissaoCrashChild.*")});
    ASSERT_TRUE(filho.waitForStarted(10000));
    bool emitiu = false;
    for (int i = 0; i < 300 && !emitiu; ++i) {
      filho.waitForReadyRead(200);
      emitiu = filho.readAllStandardOutput().contains("EMITIDA") || emitiu;
    }
    ASSERT_TRUE(emitiu) << "o processo filho não chegou a emitir";
    QThread::msleep(50 + QRandomGenerator::global()->bounded(600));
    filho.kill();  // SIGKILL: mid-sale, mid-signature or mid-transmission
    ASSERT_TRUE(filho.waitForFinished(10000));

    BancoModelo::usarCopia(path);
    auto db = DatabaseHelper::instance().database();
    const char* const duplicados[] = {
        "SELECT COUNT(*) FROM (SELECT venda_id FROM fiscal_documento GROUP BY venda_id HAVING COUNT(*) > 1)",
        "SELECT COUNT(*) FROM (SELECT venda_id FROM fiscal_reserva_numero GROUP BY venda_id HAVING COUNT(*) > 1)",
        "SELECT COUNT(*) FROM (SELECT numero FROM fiscal_documento GROUP BY numero HAVING COUNT(*) > 1)",
    };
    for (const char* sql : duplicados) EXPECT_EQ(db->firstIntValue(sql).value_or(-1), 0) << rodada << ": " << sql;

    // the restart settles every sale at once: its next emission, then the queue; a document the
    // dead process was sending is held by this same till, which takes it back
    const DbRows vendas = db->rawQuery(
        "SELECT v.id FROM vendas v WHERE v.status = 'FINALIZADA' AND NOT EXISTS (SELECT 1 FROM fiscal_documento d "
        "WHERE d.venda_id = v.id AND d.status_fiscal = 'AUTORIZADO')");
    // OpenSSL keeps per-thread state of the signing and the client that it frees only when the
    // thread stops; the leak check at exit counts it against the test
    [[maybe_unused]] SemContarVazamentos semContar;
    for (const DbRow& linha : vendas) {
      const auto v = novoVendaRepository(db).getById(linha.value("id").toString());
      ASSERT_TRUE(v.has_value());
      const auto r = FiscalDocumentService::instance().processarEmissaoNfceCompleta(*v);
      EXPECT_TRUE(r.sucesso) << r.codigo.toStdString() << ": " << r.mensagem.toStdString();
    }
    FiscalQueueService::instance().processarPendencias();
    EXPECT_EQ(db->firstIntValue("SELECT COUNT(*) FROM vendas v WHERE v.status = 'FINALIZADA' AND (SELECT COUNT(*) "
                                "FROM fiscal_documento d WHERE d.venda_id = v.id AND d.status_fiscal = "
                                "'AUTORIZADO') <> 1")
                  .value_or(-1),
              0)
        << "rodada " << rodada;
    for (const char* sql : duplicados) EXPECT_EQ(db->firstIntValue(sql).value_or(-1), 0) << rodada << ": " << sql;
    {
      std::lock_guard lock(mutex);
      for (auto it = envios.cbegin(); it != envios.cend(); ++it)
        EXPECT_EQ(it.value(), 1) << "chave " << it.key().toStdString() << " enviada de novo";
    }
    db.reset();
    DatabaseHelper::instance().close();
  }
  // background work the emissions started (the queue's reloads) ends before the stand-in and the
  // process do: a worker cut off at exit leaves its TLS objects behind
  QThreadPool::globalInstance()->waitForDone();
  sefaz.stop();
  QSettings().remove(DispositivoLocal::kChavePreferencia);
}

}  // namespace
