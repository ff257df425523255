/*
 * Drives the CliSiTef adapter, and the payment service built over it, against a scripted library
 * instead of a real TEF client. A test hands the library a script of return codes and dialog
 * steps, runs a sale, a cancellation or a diagnosis, then compares the returned model with the
 * script and the recorded library calls with the expected ones. Test and adapter reach the same
 * loaded copy, so script and record are shared state: set the script before the action and read
 * the record before setting the next one. The service tests also read back the log entry that each
 * operation leaves through the logger singleton.
 */
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include "audit_db_fixture.h"
#include "core/utils/clock.h"
#include "core/utils/document_normalizer.h"
#include "platform/biblioteca_dinamica.h"
#include "services/payments/pagamento_logger_service.h"
#include "services/payments/tef/clisitef_adapter.h"
#include "services/payments/tef/tef_pagamento_service.h"
#include "tef_falsos.h"

namespace {

// The stand-in library as the adapter sees it (the same file is the same loaded copy), with
// its script and its record of calls.
class LibFalsa {
 public:
  // A failed load is reported with the loader's own text. The two entry points are looked up by
  // name and cast to C signatures that the compiler cannot check, so these types must be changed
  // together with the library's exports.
  LibFalsa() {
    EXPECT_TRUE(lib_.abrir(QStringLiteral(BALCORA_CLISITEF_FALSA))) << lib_.erro().toStdString();
    roteiro_ = reinterpret_cast<void (*)(const char*)>(lib_.simbolo("FalsaDefinirRoteiro"));
    registro_ = reinterpret_cast<const char* (*)()>(lib_.simbolo("FalsaRegistro"));
  }
  // Setting a script also starts a new record: the tests read registro().first() as the first
  // library call made after this one. The UTF-8 buffer is a temporary that lives just until the
  // call returns.
  void roteiro(const QString& r) { roteiro_(r.toUtf8().constData()); }
  // Gives one entry per recorded call, in call order, with the arguments parted by "|". Empty
  // parts are dropped, so a closing newline adds no entry and an empty record gives an empty list.
  QStringList registro() { return QString::fromUtf8(registro_()).split('\n', Qt::SkipEmptyParts); }

 private:
  BibliotecaDinamica lib_;
  void (*roteiro_)(const char*) = nullptr;
  const char* (*registro_)() = nullptr;
};

// Fixture for the adapter alone. The clock starts at a fixed UTC instant and moves when the
// adapter waits, so dates and times in the recorded calls can be worked out from it.
class CliSiTefTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx.clock = &relogio;
    // Waiting moves the manual clock forward instead of sleeping. A dialog with many polling steps
    // costs no real time, yet the adapter still sees time pass.
    ctx.esperar = [this](qint64 ms) { relogio.advanceMs(ms); };
    integracao.tefIpServidor = QStringLiteral("10.0.0.5");
    integracao.tefCodigoEmpresa = QStringLiteral("00000001");
    integracao.tefNumeroTerminal = QStringLiteral("SE000001");
  }
  // Builds a sale of 2599 cents, which the library must receive as "25.99". The letters and dashes
  // in saleId matter: "v1-a2-b3" reduces to its digits, and the approved sale is expected to carry
  // "123" as its transaction id.
  PagamentoProvedorInterface::Cobranca cobranca(const QString& tipo = QStringLiteral("CREDITO_VISTA")) {
    PagamentoProvedorInterface::Cobranca c;
    c.amountCents = 2599;
    c.idempotencyKey = QStringLiteral("chave");
    c.paymentMethodTipo = tipo;
    c.saleId = QStringLiteral("v1-a2-b3");
    // Collects the progress texts in order, so a test can compare the whole list the operator
    // would have seen.
    c.onStatus = [this](const QString& s) { mensagens << s; };
    return c;
  }
  // The first candidate path does not exist, so each adapter made here must pass over it and load
  // the second one. caminhoBiblioteca() is later checked to name the copy that was really loaded.
  CliSiTefAdapter adapter() { return CliSiTefAdapter(ctx, {QStringLiteral("/nao/existe/libclisitef.so"), lib()}); }
  static QString lib() { return QStringLiteral(BALCORA_CLISITEF_FALSA); }

  LibFalsa falsa;
  // Declared before ctx, which holds a pointer to it; members are destroyed in reverse order, so
  // the clock outlives the context.
  ManualClock relogio{QDateTime(QDate(2026, 3, 9), QTime(17, 0), QTimeZone::utc())};
  PagamentoProvedorContexto ctx;
  PagamentoIntegracaoModel integracao{QStringLiteral("empresa-1"), PaymentProviderType::TEF};
  PagamentoTerminalModel terminal{QStringLiteral("empresa-1"), PaymentProviderType::TEF, QStringLiteral("SE000001")};
  QStringList mensagens;
};

// Checks the two pure conversions without loading a library. "PIX_CREDITO" gives 3 and not 110, so
// the credit match has to win over the PIX match. "DINHEIRO" and the empty text show the fallback
// to 2.
TEST(CliSiTefPecas, FuncaoPorTipoEValor) {
  const QList<std::pair<QString, int>> casos{
      {"CREDITO_VISTA", 3}, {"CREDITO_PARCELADO", 3}, {"PIX", 110}, {"VOUCHER", 4},    {"ALIMENTACAO", 4},
      {"DEBITO", 2},        {"DINHEIRO", 2},          {"", 2},      {"PIX_CREDITO", 3}};
  for (const auto& [tipo, codigo] : casos) EXPECT_EQ(CliSiTefAdapter::codigoFuncao(tipo), codigo) << tipo.toStdString();
  // Cents become a text with a point and two decimals. The value 5 is the case that needs padding:
  // "0.05", not "0.5".
  EXPECT_EQ(CliSiTefAdapter::valorTexto(5), QStringLiteral("0.05"));
  EXPECT_EQ(CliSiTefAdapter::valorTexto(2599), QStringLiteral("25.99"));
}

// Follows one approved sale from the script to the transaction and on to the recorded calls. The
// CNPJ has letters, and its check digits are computed rather than typed, so the value is valid for
// the normalizer. It goes in formatted on two ways, the integration's setting and dialog field
// 136, and must come out canonical on both.
TEST_F(CliSiTefTest, VendaAprovadaPeloDialogoDaBiblioteca) {
  const QString base = QStringLiteral("12ABC34501DE");
  const QString cnpj = base + DocumentNormalizer::cnpjCheckDigits(base);
  const QString formatado = QStringLiteral("12.ABC.345/01DE-") + cnpj.right(2);
  integracao.tefCnpjEstabelecimento = formatado;
  // Each step is command;field;status;text. Status 10000 keeps the dialog going and 0 ends it as
  // approved. Field 131 comes twice on purpose: the second text, " 222 ", replaces "111" and is
  // trimmed, so the authorization code is "222".
  falsa.roteiro(QStringLiteral("passo=1;0;10000;Insira o cartao\n"
                               "passo=21;0;10000;\n"
                               "passo=0;131;10000;111\n"
                               "passo=0;131;10000; 222 \n"
                               "passo=0;132;10000;NSU9\n"
                               "passo=0;135;10000;   \n"
                               "passo=0;136;10000;%1\n"
                               "passo=0;122;10000; VIA CLIENTE \n"
                               "passo=0;0;0;\n")
                    .arg(formatado));
  auto a = adapter();
  const auto t = a.iniciarCobranca(cobranca(), integracao, terminal);
  EXPECT_EQ(t.status, PaymentTransactionStatus::APPROVED);
  // Approval by the library does not close the sale. It stays pending until confirmarTransacao or
  // desfazerTransacao finishes it.
  EXPECT_EQ(t.tefStatusConfirmacao, QStringLiteral("PENDENTE_CONFIRMACAO"));
  EXPECT_EQ(t.authorizationCode, QStringLiteral("222"));
  EXPECT_EQ(t.nsu, QStringLiteral("NSU9"));
  EXPECT_EQ(t.externalReference, QStringLiteral("NSU9"));
  EXPECT_EQ(t.cardBrand, QString());
  EXPECT_EQ(t.cnpjCredenciadora, cnpj);  // canonical, letters kept
  // Unlike the codes, the receipt keeps its outer spaces, since they are part of the printed
  // layout. The script delivers one receipt text, and both copies are expected to carry it.
  EXPECT_EQ(t.viaCliente, QStringLiteral(" VIA CLIENTE "));
  EXPECT_EQ(t.viaEstabelecimento, QStringLiteral(" VIA CLIENTE "));
  EXPECT_EQ(t.providerTransactionId, QStringLiteral("123"));
  EXPECT_EQ(t.tefSolucao, QStringLiteral("SITEF"));
  // The first text comes from the adapter itself and the second from step 1. Step 21 arrives with
  // no text, so the adapter supplies its own card prompt.
  EXPECT_EQ(mensagens, (QStringList{"Iniciando transação no SiTef...", "Insira o cartao",
                                    "Aguardando inserção ou aproximação do cartão..."}));
  const QStringList r = falsa.registro();
  // Has to be an ASSERT: the indexed reads below would run past the end of a shorter list.
  ASSERT_GE(r.size(), 3);
  EXPECT_EQ(r[0], QStringLiteral("configura|10.0.0.5|00000001|SE000001|0|[ParmsClient=1=%1]").arg(cnpj));
  // The library gets local date and time although the clock runs in UTC. The expected text is
  // converted in the same way, so the test does not depend on the machine's time zone.
  const QString local = relogio.now().toLocalTime().toString(QStringLiteral("yyyyMMdd|HHmmss"));
  EXPECT_EQ(r[1], QStringLiteral("inicia|3|25.99|123|%1|OPERADOR|").arg(local));
  EXPECT_EQ(r[2], QStringLiteral("continua|2048|0"));
  EXPECT_TRUE(a.bibliotecaCarregada());
  EXPECT_EQ(a.caminhoBiblioteca(), lib());
}

// A refusal by the library is a DECLINED transaction with a message, not an exception. It can come
// from the start call, as with code 5, or from the final status of the dialog, where both -5 and
// 13 count as refusals because neither is 0.
TEST_F(CliSiTefTest, RecusasDaBiblioteca) {
  struct Caso {
    QString roteiro;
    QString erro;
  };
  const QList<Caso> casos{
      {"inicia=5\n", "SiTef recusou inicialização (Código: 5)."},
      {"passo=3;0;10000;Saldo insuficiente\npasso=0;0;-5;\n", "Saldo insuficiente"},
      {"passo=0;0;-5;\n", "Transação não autorizada pelo SiTef (Código -5)."},
      {"inicia=0\npasso=0;0;13;\n", "Transação não autorizada pelo SiTef (Código 13)."},
  };
  // One adapter serves all the cases, so state left from one sale would show in the next. The
  // third case expects the generic message right after the second ended with "Saldo insuficiente",
  // which proves that the old text is not carried over.
  auto a = adapter();
  for (const auto& c : casos) {
    falsa.roteiro(c.roteiro);
    const auto t = a.iniciarCobranca(cobranca(QStringLiteral("DEBITO")), integracao, terminal);
    EXPECT_EQ(t.status, PaymentTransactionStatus::DECLINED) << c.roteiro.toStdString();
    EXPECT_EQ(t.errorMessage, c.erro) << c.roteiro.toStdString();
  }
  // a text that is not UTF-8 ends the sale with an error, not with a garbled text
  falsa.roteiro(QStringLiteral("passo=1;0;10000;INVALIDO\npasso=0;0;0;\n"));
  EXPECT_THROW(a.iniciarCobranca(cobranca(), integracao, terminal), std::exception);
}

// A library that cannot be loaded must not break the till. The sale is declined with a message,
// confirming gives false, cancelling gives recusado and the status says that installation is
// pending; none of these throws. A library that loads but lacks needed symbols is declined too,
// with a message of its own.
TEST_F(CliSiTefTest, BibliotecaAusenteOuIncompletaEhTefIndisponivel) {
  CliSiTefAdapter ausente(ctx, {QStringLiteral("/nao/existe/libclisitef.so")});
  const auto t = ausente.iniciarCobranca(cobranca(), integracao, terminal);
  EXPECT_EQ(t.status, PaymentTransactionStatus::DECLINED);
  EXPECT_TRUE(t.errorMessage->startsWith(QStringLiteral("Biblioteca CliSiTef64I.dll não encontrada")));
  EXPECT_FALSE(ausente.confirmarTransacao(integracao, t));
  EXPECT_EQ(ausente.cancelarTransacao(integracao, t), TefAdapterInterface::Cancelamento::recusado);
  EXPECT_EQ(ausente.obterStatusInicial(integracao), TefIntegrationStatus::aguardandoInstalacao);
  const auto d = ausente.diagnosticarConexao(integracao);
  EXPECT_EQ(d.status, TefIntegrationStatus::aguardandoInstalacao);
  // With no library the details stop at five entries. The diagnosis of a loaded library adds the
  // path it came from as the sixth, read with at(5) in the diagnosis test.
  EXPECT_EQ(d.detalhes.size(), 5);

  CliSiTefAdapter incompleta(ctx, {QStringLiteral(BALCORA_CLISITEF_INCOMPLETA)});
  const auto i = incompleta.iniciarCobranca(cobranca(), integracao, terminal);
  EXPECT_EQ(i.status, PaymentTransactionStatus::DECLINED);
  EXPECT_TRUE(i.errorMessage->startsWith(QStringLiteral("Erro ao vincular símbolos da CliSiTef64I.dll: ")));
  // Opening the file is not enough: the adapter counts as loaded after its symbols have been
  // bound.
  EXPECT_FALSE(incompleta.bibliotecaCarregada());

  // Being switched off takes precedence over the missing library, so the same adapter now answers
  // desabilitado instead of aguardandoInstalacao.
  integracao.ativo = false;
  EXPECT_EQ(ausente.obterStatusInicial(integracao), TefIntegrationStatus::desabilitado);
}

// Confirming and undoing share the library's final call and differ in its first argument, 1 or 0.
// Cancelling is a dialog of its own, started with function 200, and is itself confirmed when it
// succeeds.
TEST_F(CliSiTefTest, ConfirmacaoDesfazimentoECancelamento) {
  auto a = adapter();
  falsa.roteiro({});
  PagamentoTransacaoModel t;
  t.id = QStringLiteral("tx");
  t.amountCents = 1000;
  // There is no provider id yet, and the id "tx" holds no digits to build a number from, so the
  // call falls back to 000001. Once "777" is set, that value is used instead.
  EXPECT_TRUE(a.confirmarTransacao(integracao, t));
  t.providerTransactionId = QStringLiteral("777");
  EXPECT_TRUE(a.desfazerTransacao(integracao, t));
  const QString local = relogio.now().toLocalTime().toString(QStringLiteral("yyyyMMdd|HHmmss"));
  EXPECT_EQ(falsa.registro(), (QStringList{QStringLiteral("finaliza|1|000001|%1|").arg(local),
                                           QStringLiteral("finaliza|0|777|%1|").arg(local)}));

  // The dialog takes one more round before it ends with 0. The cancellation then carries the
  // amount, 1000 cents as "10.00", and the original number 777, and is closed with finaliza|1.
  falsa.roteiro(QStringLiteral("passo=0;0;10000;\npasso=0;0;0;\n"));
  EXPECT_EQ(a.cancelarTransacao(integracao, t), TefAdapterInterface::Cancelamento::feito);
  EXPECT_EQ(falsa.registro().first(), QStringLiteral("inicia|200|10.00|777|%1|OPERADOR|").arg(local));
  EXPECT_EQ(falsa.registro().last(), QStringLiteral("finaliza|1|777|%1|").arg(local));
  falsa.roteiro(QStringLiteral("passo=0;0;4;\n"));
  EXPECT_EQ(a.cancelarTransacao(integracao, t), TefAdapterInterface::Cancelamento::recusado);
  // A refused cancellation has nothing to confirm, so the record must not end with a finaliza
  // call.
  EXPECT_FALSE(falsa.registro().last().startsWith(QStringLiteral("finaliza")));
}

// Runs the diagnosis once for each return code of the configuration call. Code 0 alone means
// success, the listed failures have their own status and text, and a code without one, here -7, is
// reported by number as a communication error.
TEST_F(CliSiTefTest, DiagnosticoPeloCodigoDaConfiguracao) {
  struct Caso {
    int codigo;
    bool sucesso;
    TefIntegrationStatus status;
    QString mensagem;
  };
  const QList<Caso> casos{
      {0, true, TefIntegrationStatus::prontoParaTransacoes,
       "Servidor SiTef respondeu com sucesso (Código 0). Terminal SE000001 ativo."},
      {1, false, TefIntegrationStatus::erroComunicacao,
       "Endereço IP do servidor SiTef é inválido ou não pode ser resolvido."},
      {2, false, TefIntegrationStatus::aguardandoCredenciamento,
       "Código de empresa não autorizado ou inválido no servidor SiTef."},
      {3, false, TefIntegrationStatus::aguardandoCredenciamento,
       "Terminal SE000001 não cadastrado ou não liberado para esta empresa no SiTef."},
      {6, false, TefIntegrationStatus::erroComunicacao, "Erro de comunicação TCP/IP com o servidor SiTef."},
      {10, false, TefIntegrationStatus::aguardandoInstalacao,
       "Arquivo de configuração clisitef.ini ausente ou inválido no diretório da DLL."},
      {-7, false, TefIntegrationStatus::erroComunicacao, "SiTef retornou código de erro -7."},
  };
  auto a = adapter();
  integracao.tefIpServidor = QStringLiteral(" 10.0.0.5 ");
  for (const auto& c : casos) {
    falsa.roteiro(QStringLiteral("configura=%1\n").arg(c.codigo));
    const auto r = a.diagnosticarConexao(integracao);
    EXPECT_EQ(r.sucesso, c.sucesso) << c.codigo;
    EXPECT_EQ(r.status, c.status) << c.codigo;
    EXPECT_EQ(r.mensagem, c.mensagem) << c.codigo;
    EXPECT_EQ(r.solucao, QStringLiteral("TEF"));
    // A recommendation is present exactly when the diagnosis failed.
    EXPECT_EQ(r.recomendacao.has_value(), !c.sucesso);
    EXPECT_EQ(r.detalhes.at(5), QStringLiteral("Biblioteca CliSiTef carregada com sucesso a partir de %1.").arg(lib()));
    EXPECT_EQ(falsa.registro().first(), QStringLiteral("configura|10.0.0.5|00000001|SE000001|0|"));
  }
  // An address of blanks counts as missing. This is reported as incomplete configuration even
  // though the library is loaded and answered before.
  integracao.tefIpServidor = QStringLiteral("   ");
  EXPECT_EQ(a.diagnosticarConexao(integracao).status, TefIntegrationStatus::configIncompleta);
  EXPECT_EQ(a.obterStatusInicial(integracao), TefIntegrationStatus::configIncompleta);
}

// The service over the stand-in library, with its log on a fresh file.
class TefServicoTest : public AuditDbFixture {
 protected:
  // The base fixture must run first because the logger is given its database. The logger is a
  // singleton shared by the whole process, so it is pointed at this test's database and temporary
  // folder before the service can log anything.
  void SetUp() override {
    AuditDbFixture::SetUp();
    ASSERT_TRUE(logs_.isValid());
    PagamentoLoggerService::instance().configurar(db(), nullptr, logs_.path());
    ctx.esperar = [](qint64) {};
    servico = std::make_unique<TefPagamentoService>(ctx, QStringList{QStringLiteral(BALCORA_CLISITEF_FALSA)});
  }
  void TearDown() override {
    // The service goes first, then the logger lets go of the database, and the base fixture cleans
    // up last. In another order the singleton could still hold a database that the fixture has
    // finished with.
    servico.reset();
    PagamentoLoggerService::instance().configurar({}, nullptr, {});
    AuditDbFixture::TearDown();
  }
  // Asks the logger for a single entry, which the tests read as the one left by the latest
  // operation. It gives nullopt when there is none, so ASSERT_TRUE can stop a test before the
  // value is used.
  std::optional<PagamentoIntegracaoLogModel> ultimoLog() {
    const auto l = PagamentoLoggerService::instance().listarLogs(1);
    if (l.isEmpty()) return std::nullopt;
    return l.first();
  }

  QTemporaryDir logs_;
  LibFalsa falsa;
  PagamentoProvedorContexto ctx;
  std::unique_ptr<TefPagamentoService> servico;
  PagamentoIntegracaoModel integracao{QStringLiteral("empresa-1"), PaymentProviderType::TEF};
  PagamentoTerminalModel terminal{QStringLiteral("empresa-1"), PaymentProviderType::TEF, QStringLiteral("SE000001")};
};

// The solution name is matched without regard to case, outer spaces or surrounding text: "Linx
// D-TEF" gives LINX. "LINX_PAYGO" contains two names and gives PAYGO, so that match must come
// first. Empty and unknown names fall back to SITEF.
TEST_F(TefServicoTest, EscolhaDoAdaptadorPelaSolucao) {
  const QList<std::pair<QString, QString>> casos{
      {" paygo ", "PAYGO"},    {"Linx D-TEF", "LINX"}, {"TEF_EXPRESS", "TEF_EXPRESS"},
      {"LINX_PAYGO", "PAYGO"}, {"SITEF", "SITEF"},     {"", "SITEF"},
      {"outra", "SITEF"}};
  for (const auto& [solucao, nome] : casos) {
    integracao.tefSolucao = solucao;
    EXPECT_EQ(servico->obterAdaptador(integracao).solucaoNome(), nome) << solucao.toStdString();
  }
}

TEST_F(TefServicoTest, CobrancaConfirmacaoEDiagnosticoDeixamSeuLog) {
  falsa.roteiro(QStringLiteral("passo=0;0;0;\n"));
  PagamentoProvedorInterface::Cobranca c;
  c.amountCents = 100;
  c.installments = 3;
  c.paymentMethodTipo = QStringLiteral("DEBITO");
  c.saleId = QStringLiteral("venda-1");
  const auto t = servico->enviarCobranca(c, integracao, terminal);
  EXPECT_EQ(t.status, PaymentTransactionStatus::APPROVED);
  // Three instalments were asked for on a debit sale, and the transaction comes back with one.
  EXPECT_EQ(t.installments, 1);
  auto log = ultimoLog();
  ASSERT_TRUE(log);
  EXPECT_EQ(log->operacao, QStringLiteral("ENVIAR_COBRANCA"));
  EXPECT_EQ(log->provider, QStringLiteral("TEF_SITEF"));
  EXPECT_EQ(log->httpStatus, 200);
  EXPECT_EQ(log->providerStatus, QStringLiteral("APPROVED"));
  // The script sends no NSU or authorization, and the summary writes the missing values as the
  // word null.
  EXPECT_EQ(log->responseSummary, QStringLiteral("Adquirente: TEF | NSU: null | Aut: null"));
  EXPECT_EQ(log->paymentAttemptId, t.id);
  EXPECT_TRUE(log->requestId.startsWith(QStringLiteral("TEF-COB-")));

  // a cancelled TEF attempt is undone at the client
  falsa.roteiro({});
  EXPECT_TRUE(servico->cancelarCobranca(integracao, t));
  log = ultimoLog();
  EXPECT_EQ(log->operacao, QStringLiteral("DESFAZER_TRANSACAO"));
  EXPECT_EQ(log->providerStatus, QStringLiteral("DESFEITO"));
  // Compares the record with a list made of its own first entry, which holds just when there is
  // exactly one call. An empty record fails too, as value(0) then gives a list with one empty
  // text.
  EXPECT_EQ(falsa.registro(), QStringList{falsa.registro().value(0)});
  EXPECT_TRUE(falsa.registro().value(0).startsWith(QStringLiteral("finaliza|0|")));

  falsa.roteiro(QStringLiteral("configura=0\n"));
  const auto d = servico->diagnosticarConexao(integracao);
  EXPECT_EQ(d.toString(), QStringLiteral("TefDiagnosticResult(solucao: TEF, sucesso: true, status: "
                                         "prontoParaTransacoes, msg: Servidor SiTef respondeu com sucesso "
                                         "(Código 0). Terminal SE000001 ativo.)"));
  log = ultimoLog();
  EXPECT_EQ(log->operacao, QStringLiteral("DIAGNOSTICAR_CONEXAO"));
  // The log stores the readable label of the status, while toString() above uses the enumerator's
  // name.
  EXPECT_EQ(log->providerStatus, QStringLiteral("Pronto para Transações"));
  EXPECT_EQ(log->responseSummary, d.detalhes.join(QStringLiteral(" | ")));

  // an exception of the adapter is logged and reaches the caller
  falsa.roteiro(QStringLiteral("passo=1;0;10000;INVALIDO\n"));
  EXPECT_THROW(servico->enviarCobranca(c, integracao, terminal), std::exception);
  log = ultimoLog();
  EXPECT_EQ(log->httpStatus, 500);
  EXPECT_EQ(log->status, QStringLiteral("ERROR"));
  EXPECT_TRUE(log->errorMessage.has_value());
}

// A refund of 1000 is asked for on a sale of 5000 cents, yet the library receives "50.00": the TEF
// cancellation covers the whole transaction whatever amount is passed.
TEST_F(TefServicoTest, EstornoCancelaATransacaoInteira) {
  PagamentoTransacaoModel t;
  t.id = QStringLiteral("tx");
  t.amountCents = 5000;
  t.status = PaymentTransactionStatus::APPROVED;
  t.providerTransactionId = QStringLiteral("42");
  falsa.roteiro(QStringLiteral("passo=0;0;0;\n"));
  const auto estornada = servico->estornarTransacao(1000, integracao, QStringLiteral("motivo"), t);
  EXPECT_EQ(estornada.status, PaymentTransactionStatus::REFUNDED);
  EXPECT_EQ(estornada.tefStatusConfirmacao, QStringLiteral("DESFEITO"));
  EXPECT_TRUE(falsa.registro().first().startsWith(QStringLiteral("inicia|200|50.00|42|")));
  // A refused refund leaves the sale APPROVED and sets no confirmation status. The same t serves
  // both calls, so the first refund must not have changed it in place.
  falsa.roteiro(QStringLiteral("inicia=9\n"));
  const auto recusada = servico->estornarTransacao(std::nullopt, integracao, std::nullopt, t);
  EXPECT_EQ(recusada.status, PaymentTransactionStatus::APPROVED);
  EXPECT_FALSE(recusada.tefStatusConfirmacao.has_value());
}

}  // namespace
