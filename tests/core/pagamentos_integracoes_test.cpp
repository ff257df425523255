// Payment records, the credential cipher, the request log and the operator's error texts.
#include "audit_db_fixture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "core/app_exception.h"
#include "core/security/credential_encryption_service.h"
#include "core/security/protecao_segredos.h"
#include "core/utils/clock.h"
#include "doubles/outbox_teste.h"
#include "models/pagamento_integracao_model.h"
#include "models/pagamento_terminal_model.h"
#include "models/pagamento_transacao_model.h"
#include "repositories/pagamento_integracao_repository.h"
#include "services/empresa/frase_protecao_service.h"
#include "services/payments/pagamento_erro_helper.h"
#include "services/payments/pagamento_logger_service.h"
#include "services/payments/tef/tef_adapter_interface.h"
#include "support/preparo_do_teste.h"

namespace {

// Reads a whole file as UTF-8. A file that cannot be opened gives an empty text, so a log that was
// never written shows up as a failed content check in the caller.
QString pagLerArquivo(const QString& caminho) {
  QFile f(caminho);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll());
}

}  // namespace

// Records are read from maps that hold only the column under test, so the other fields show their
// fallbacks.
TEST(PagamentoTransacaoModelTest, ReadsWithTheFallbacksOfEachColumn) {
  using S = PaymentTransactionStatus;
  using P = PaymentProviderType;
  // Case and surrounding spaces are ignored. A missing status reads as CREATED, whereas a text
  // that is present but not recognised, such as "PAGO", reads as UNKNOWN and does not throw.
  const struct {
    QVariant status;
    S esperado;
  } status[] = {{QVariant(), S::CREATED}, {" approved ", S::APPROVED}, {"PAGO", S::UNKNOWN}, {"refunded", S::REFUNDED}};
  for (const auto& c : status)
    EXPECT_EQ(PagamentoTransacaoModel::fromMap({{"status", c.status}}).status, c.esperado)
        << c.status.toString().toStdString();
  // Several spellings lead to one provider: "TON" is read as STONE and "PayGo" as TEF. A null or a
  // text that names no provider, such as "PIX", falls back to MANUAL.
  const struct {
    QVariant texto;
    P esperado;
  } provedores[] = {{QVariant(), P::MANUAL},          {"Stone", P::STONE}, {"TON", P::STONE},
                    {"mp", P::MERCADO_PAGO},          {"PayGo", P::TEF},   {"PIX", P::MANUAL},
                    {"infinite_pay", P::INFINITE_PAY}};
  for (const auto& c : provedores)
    EXPECT_EQ(PagamentoTransacaoModel::fromMap({{"provider", c.texto}}).provider, c.esperado)
        << c.texto.toString().toStdString();

  // Two records from equal maps: the amount arrives as a double and must read as whole cents, and
  // each record without a key must get one of its own, or two charges would share it.
  const auto a = PagamentoTransacaoModel::fromMap({{"amount_cents", 1250.0}});
  const auto b = PagamentoTransacaoModel::fromMap({{"amount_cents", 1250.0}});
  EXPECT_EQ(a.amountCents, 1250);
  EXPECT_EQ(a.installments, 1);
  EXPECT_EQ(a.paymentMethodTipo, "DEBITO");
  EXPECT_FALSE(a.atualizadoEm);
  // With no creation time in the map the current time is used. It comes from the real clock, hence
  // the margin of five seconds.
  EXPECT_LT(qAbs(a.criadoEm.secsTo(QDateTime::currentDateTime())), 5);
  EXPECT_FALSE(a.idempotencyKey.isEmpty());
  EXPECT_NE(a.idempotencyKey, b.idempotencyKey);
  // An amount that is not a number must throw, not read as zero. The exception is caught by hand
  // because its message is checked too: it has to name the column.
  try {
    PagamentoTransacaoModel::fromMap({{"amount_cents", "doze reais"}});
    ADD_FAILURE() << "valor não numérico lido";
  } catch (const AppException& e) {
    EXPECT_TRUE(e.mensagem().contains("amount_cents")) << e.mensagem().toStdString();
  }
  EXPECT_EQ(PaymentTransactionStatusTexto::textoCompleto(S::APPROVED), "PaymentTransactionStatus.APPROVED");
  // An expired transaction is final, but a partly refunded one is not, so it can still change.
  EXPECT_TRUE(PagamentoTransacaoModel::fromMap({{"status", "EXPIRED"}}).isFinalizado());
  EXPECT_FALSE(PagamentoTransacaoModel::fromMap({{"status", "PARTIALLY_REFUNDED"}}).isFinalizado());
  EXPECT_EQ(PaymentProviderTypeTexto::nomeExibicao(P::TEF), "TEF (SiTef / PayGo / Linx)");

  // copying: an absent value keeps the old one, the change time is stamped unless given
  PagamentoTransacaoModel t = PagamentoTransacaoModel::fromMap({{"error_message", "antes"}, {"nsu", "1"}});
  // Fields left out of the initialiser count as absent, so only the status changes here. The
  // creation time is carried over, while the change time is filled in.
  const auto c1 = t.copyWith({.status = S::DECLINED});
  EXPECT_EQ(c1.errorMessage.value_or(""), "antes");
  EXPECT_EQ(c1.status, S::DECLINED);
  ASSERT_TRUE(c1.atualizadoEm);
  EXPECT_EQ(c1.criadoEm, t.criadoEm);
  // A change time given by the caller wins over the automatic stamp.
  const QDateTime dada(QDate(2026, 1, 2), QTime(3, 4));
  const auto c2 = t.copyWith({.nsu = QStringLiteral("2"), .atualizadoEm = dada});
  EXPECT_EQ(c2.nsu.value_or(""), "2");
  EXPECT_EQ(*c2.atualizadoEm, dada);
  EXPECT_EQ(c2.id, t.id);
}

TEST(PagamentoIntegracaoModelTest, SwitchesListsAndActiveRules) {
  // The list is split at commas, trimmed and put in upper case, and blank pieces are dropped: "
  // debito,, pix ," gives DEBITO and PIX. The PIX switch, absent from the map, reads as on.
  const auto m = PagamentoIntegracaoModel::fromMap(
      {{"provider", "MERCADO_PAGO"}, {"ativo", 0}, {"formas_habilitadas_json", " debito,, pix ,"}});
  EXPECT_FALSE(m.ativo);
  EXPECT_TRUE(m.mpPixAtivo);
  EXPECT_EQ(m.formasHabilitadas, QStringList({"DEBITO", "PIX"}));
  // An empty list does not mean that no form is enabled: it falls back to the standard ones.
  EXPECT_EQ(PagamentoIntegracaoModel::fromMap({{"formas_habilitadas_json", ""}}).formasHabilitadas,
            PagamentoIntegracaoModel::formasPadrao());
  // The PIX switch closes PIX alone: the integration stays active, as "ativo" is missing and reads
  // as on, and Point stays available.
  auto mp = PagamentoIntegracaoModel::fromMap({{"provider", "MERCADO_PAGO"}, {"mp_pix_ativo", 0}});
  EXPECT_TRUE(mp.ativo);
  EXPECT_FALSE(mp.isPixAtivo());
  EXPECT_TRUE(mp.isPointAtivo());
  EXPECT_TRUE(mp.suportaForma(" credito_vista "));
  // A switch must be readable as a number; a word such as "sim" throws and is not taken as on or
  // off.
  EXPECT_THROW(PagamentoIntegracaoModel::fromMap({{"ativo", "sim"}}), AppException);
  EXPECT_EQ(mp.copyWith({.stoneApiKey = QString()}).stoneApiKey, QString());
  // The key is set just before the copy, so that a copy with no fields given has a value to keep.
  mp.stoneApiKey = QStringLiteral("k");
  EXPECT_EQ(mp.copyWith({}).stoneApiKey, "k");
}

// Two machines with different capabilities are asked about the same kinds of payment names.
TEST(PagamentoTerminalModelTest, WhatAMachineTakesAndItsModes) {
  PagamentoTerminalModel cartao(QStringLiteral("e"), PaymentProviderType::STONE, QStringLiteral("x"));
  cartao.capacidades = {QStringLiteral("DEBITO"), QStringLiteral("CREDITO")};
  PagamentoTerminalModel vale(QStringLiteral("e"), PaymentProviderType::STONE, QStringLiteral("y"));
  vale.capacidades = {QStringLiteral("VOUCHER")};
  // The rows point at the two local machines, so both must outlive the table. "cartao_credito" is
  // covered by CREDITO, but CREDITO_PARCELADO needs a capability of its own. VALE and
  // VALE_REFEICAO both fall under VOUCHER, while DINHEIRO and CREDITO_LOJA do not.
  const struct {
    const PagamentoTerminalModel* maquina;
    const char* tipo;
    bool aceita;
  } casos[] = {{&cartao, "cartao_credito", true}, {&cartao, "CREDITO_PARCELADO", false},
               {&cartao, "PIX", false},           {&vale, "VALE", true},
               {&vale, "VALE_REFEICAO", true},    {&vale, "DINHEIRO", false},
               {&vale, "CREDITO_LOJA", false},    {&cartao, "BOLETO", false}};
  for (const auto& c : casos) EXPECT_EQ(c.maquina->suporta(QString::fromLatin1(c.tipo)), c.aceita) << c.tipo;
  // The connection state is compared exactly, so lower-case text does not count as online.
  cartao.statusConexao = QStringLiteral("online");
  EXPECT_FALSE(cartao.isOnline());
  EXPECT_FALSE(cartao.isStandaloneMode());
  EXPECT_FALSE(cartao.isUndefinedMode());
  // The mode is trimmed and read in any case. A text that names no known mode becomes UNDEFINED
  // and does not fail.
  EXPECT_EQ(ModoOperacaoTerminalTexto::deTexto(" pdv "), ModoOperacaoTerminal::PDV);
  EXPECT_EQ(ModoOperacaoTerminalTexto::deTexto("MANUAL"), ModoOperacaoTerminal::UNDEFINED);
  // With only an id in the map, the name and the capabilities come from the defaults.
  const auto lido = PagamentoTerminalModel::fromMap({{"id", "t"}});
  EXPECT_EQ(lido.apelido, "Terminal");
  EXPECT_EQ(lido.capacidades, PagamentoTerminalModel::capacidadesPadrao());
}

// Covers the current cipher form, the earlier one and plain text, all read through the same
// decrypt call.
TEST(CredentialEncryptionTest, CurrentAndLegacyForms) {
  // The passphrase is shared by the whole process, so the one in force is kept here and put back
  // at the end for the tests that follow.
  const QString antes = ProtecaoSegredos::passphrase();
  ProtecaoSegredos::setPassphrase(QStringLiteral("frase-de-teste-cifra-01"));
  const auto& c = CredentialEncryptionService::instance();
  // The context names the table, the column and the row. It is not part of the text, but
  // decrypting needs the same one that was used to encrypt.
  const QByteArray ctx = "payment_integrations:stone_api_key:1";
  EXPECT_EQ(c.encrypt(QString(), ctx), QString());
  EXPECT_EQ(c.decrypt(QString(), ctx), QString());
  // A text with no known prefix is returned as it is, so values stored before they were ciphered
  // can still be read.
  EXPECT_EQ(c.decrypt(QStringLiteral("abc"), ctx), "abc");
  // The sample mixes characters of two, three and four bytes in UTF-8; the last takes two units in
  // a QString, so a conversion that loses any of them shows up.
  const QString plano = QStringLiteral("chave-ção-€-😀");
  const QString cifrado = c.encrypt(plano, ctx);
  EXPECT_TRUE(cifrado.startsWith(QLatin1String("enc:v1:")));
  EXPECT_EQ(c.decrypt(cifrado, ctx), plano);
  // bound to its place: moved to another row it does not read
  EXPECT_THROW(c.decrypt(cifrado, "payment_integrations:stone_api_key:2"), AppException);
  // the earlier form reads, once
  const QString v2 = CredentialEncryptionService::legadoV2(plano);
  EXPECT_TRUE(v2.startsWith(QLatin1String("ENC::V2::")));
  EXPECT_EQ(c.decrypt(v2, ctx), plano);
  // Encrypting a text already in the earlier form first opens it and then ciphers the plain value.
  // Wrapping it as it stood would make this read return the old ciphertext instead.
  EXPECT_EQ(c.decrypt(c.encrypt(v2, ctx), ctx), plano);
  QString danificado = v2;
  // The prefix "ENC::V2::" is nine characters long, so position 12 falls inside the payload. The
  // text is still recognised as the earlier form and must fail, not pass as plain text.
  danificado.insert(12, QStringLiteral("!!"));
  EXPECT_THROW(c.decrypt(danificado, ctx), AppException);
  // Encrypting refuses the damaged text as well, so it cannot be sealed inside a valid new cipher.
  EXPECT_THROW(c.encrypt(danificado, ctx), AppException);
  ProtecaoSegredos::setPassphrase(antes);
}

// Adds nothing to the base fixture; it gives the payment tests that need a database a suite name
// of their own.
class PagamentosDbTest : public AuditDbFixture {};

// Credentials are saved under one passphrase and read back under another, with the change made by
// the service in between.
TEST_F(PagamentosDbTest, APassphraseChangeReencryptsTheCredentials) {
  const QString antes = ProtecaoSegredos::passphrase();
  // This has to be set before the save, because the credentials are ciphered with the passphrase
  // in force at that moment.
  ProtecaoSegredos::setPassphrase(QStringLiteral("frase-original-empresa"));
  // The repository keeps a pointer to this outbox, so it is declared first and therefore destroyed
  // last.
  OutboxDeTeste fila;
  const PagamentoIntegracaoRepository repo(db(), &fila);
  PagamentoIntegracaoModel mp(QStringLiteral("emp-1"), PaymentProviderType::MERCADO_PAGO);
  mp.mpAccessToken = QStringLiteral("APP_USR-123");
  mp.mpPublicKey = QStringLiteral("pub-9");
  {
    const auto preparo = preparoDoTeste();
    repo.save(mp);
  }
  FraseProtecaoService frase(db());
  // Applying the new passphrase also makes it the one in force, as the next checks show.
  const auto a = frase.aplicar(QStringLiteral("frase-nova-da-empresa"), true);
  EXPECT_GE(a.perdidos, 2);
  EXPECT_EQ(ProtecaoSegredos::passphrase(), "frase-nova-da-empresa");
  // The read now uses the new passphrase. Getting the original values back shows that the stored
  // rows were ciphered again and not left under the old one.
  const auto lido = repo.getByProvider(QStringLiteral("emp-1"), PaymentProviderType::MERCADO_PAGO);
  ASSERT_TRUE(lido);
  EXPECT_EQ(lido->mpAccessToken, "APP_USR-123");
  EXPECT_EQ(lido->mpPublicKey, "pub-9");
  ProtecaoSegredos::setPassphrase(antes);
}

TEST_F(PagamentosDbTest, RequestLogRowsAndDailyFileWithSecretsMaskedAtEveryDepth) {
  QTemporaryDir pasta;
  // The clock stands at one second before midnight local time, given to the logger as UTC. The
  // expected file names and times below are therefore those of the local day.
  ManualClock relogio(QDateTime(QDate(2026, 3, 9), QTime(23, 59, 59)).toUTC());
  auto& log = PagamentoLoggerService::instance();
  // The logger is a single shared instance and receives pointers to this test's clock and
  // database, so they must be taken away again before those go out of scope.
  log.configurar(db(), &relogio, pasta.path());
  // Places a secret in each shape the masking must handle: under a top-level key, in a nested map,
  // in a map within a list, inside free text under a harmless key, and in JSON carried as a
  // string.
  const QVariantMap corpo{{"Authorization", "Bearer abc.def"},
                          {"amount", 1000},
                          {"payment", QVariantMap{{"card_number", "4111111111111111"}, {"cvv", "123"}}},
                          {"itens", QVariantList{QVariantMap{{"token", "t-1"}, {"nome", "Arroz"}}}},
                          {"nota", "Bearer XYZ-123 e APP_USR-99887766"},
                          {"bruto", R"({"access_token":"seg","extra":{"password":"p"}})"}};
  const auto inicio = log.registrarInicioRequest({.empresaId = QStringLiteral("emp-1"),
                                                  .endpoint = QStringLiteral("http://127.0.0.1:9/orders"),
                                                  .httpMethod = QStringLiteral("POST"),
                                                  .operacao = QStringLiteral("ENVIAR_ORDEM_POINT"),
                                                  .provider = QStringLiteral("MERCADO_PAGO"),
                                                  .requestId = QStringLiteral("REQ-ABC"),
                                                  .requestPayload = corpo});
  // From 23:59:59 the clock moves to 00:00:00.5 of the next day, so the end of the request belongs
  // in another file than its start.
  relogio.advanceMs(1500);  // past midnight
  // The log id ties the end to the row opened above; the duration comes from the two clock
  // readings. A timeout decides the status even when success is given as true, while success and
  // the HTTP code are kept as passed.
  const auto fim = log.registrarFimRequest({.httpStatus = 201,
                                            .logId = inicio.id,
                                            .success = true,
                                            .responsePayload = QVariantMap{{"dados", QVariantMap{{"senha", "x"}}}},
                                            .isTimeout = true});
  ASSERT_TRUE(fim);
  EXPECT_EQ(fim->status, "TIMEOUT");
  EXPECT_TRUE(fim->success);
  EXPECT_EQ(fim->durationMs.value_or(-1), 1500);
  EXPECT_EQ(fim->httpStatus.value_or(0), 201);
  const QString req = inicio.requestSummary.value_or("");
  // "123" and "p" are searched with their quotes, because the bare letters also occur in ordinary
  // words such as "payment" and would fail the check for no reason.
  for (const char* segredo : {"abc.def", "4111111111111111", "\"123\"", "t-1", "XYZ-123", "99887766", "seg", "\"p\""})
    EXPECT_FALSE(req.contains(QLatin1String(segredo))) << segredo << " em " << req.toStdString();
  // Masking must leave the rest readable: the item's name beside a masked token survives, and so
  // does the word Bearer in front of the marker.
  EXPECT_TRUE(req.contains("Arroz"));
  EXPECT_TRUE(req.contains("Bearer [TOKEN_PROTEGIDO]"));
  EXPECT_FALSE(fim->responseSummary.value_or("").contains("\"x\""));
  // The provider filter ignores case and outer spaces; the single row shows that the end updated
  // the started row and did not add a second one.
  EXPECT_EQ(log.listarLogs(10, {}, QStringLiteral(" mercado_pago ")).size(), 1);
  EXPECT_EQ(log.listarLogs(10, {}, QStringLiteral("STONE")).size(), 0);

  const QString dia1 = pagLerArquivo(QDir(pasta.path()).filePath("payments-2026-03-09.log"));
  const QString dia2 = pagLerArquivo(QDir(pasta.path()).filePath("payments-2026-03-10.log"));
  EXPECT_TRUE(
      dia1.startsWith("[09/03/2026 23:59:59] [REQUEST STARTED] [REQ-ABC] [MERCADO_PAGO] [ENVIAR_ORDEM_POINT] "
                      "POST http://127.0.0.1:9/orders\n"))
      << dia1.toStdString();
  // The result line goes to the file of the day on which the request ended. A dash stands where
  // there is no error.
  EXPECT_TRUE(dia2.startsWith("[10/03/2026 00:00:00] [RESULT] ID: " + inicio.id +
                              " | Status: TIMEOUT | HTTP: 201 | Duracao: 1500ms | Erro: -\n"))
      << dia2.toStdString();

  // an unknown row: nothing changes, the result line still goes with no duration
  EXPECT_FALSE(log.registrarFimRequest({.httpStatus = 500, .logId = QStringLiteral("nenhum")}));
  // Success was left out of the call, so the status is ERROR.
  EXPECT_TRUE(pagLerArquivo(QDir(pasta.path()).filePath("payments-2026-03-10.log"))
                  .contains("ID: nenhum | Status: ERROR | HTTP: 500 | Duracao: 0ms"));

  // a TEF operation logged in one step has its summary masked too
  const auto tef = log.registrarLogCompleto({.durationMs = 40,
                                             .endpoint = QStringLiteral("SITEF"),
                                             .finishedAt = relogio.now(),
                                             .httpStatus = 200,
                                             .operacao = QStringLiteral("ENVIAR_COBRANCA"),
                                             .provider = QStringLiteral("TEF_SITEF"),
                                             .requestId = QStringLiteral("TEF-COB-12345678"),
                                             .startedAt = relogio.now(),
                                             .status = QStringLiteral("SUCCESS"),
                                             .success = true,
                                             .responseSummary = QStringLiteral(R"({"pan":"5555","ok":1})")});
  EXPECT_FALSE(tef.responseSummary.value_or("").contains("5555"));
  // No HTTP method was given for this operation, so it is recorded as LOCAL.
  EXPECT_EQ(tef.httpMethod, "LOCAL");
  // A one-step operation writes a single result line, which names the request, the provider and
  // the operation, since no start line exists to carry them. It is searched for within the file
  // because earlier lines are already there.
  EXPECT_TRUE(
      pagLerArquivo(QDir(pasta.path()).filePath("payments-2026-03-10.log"))
          .contains("[RESULT] REQ: TEF-COB-12345678 | TEF_SITEF | ENVIAR_COBRANCA | Status: SUCCESS | HTTP: 200 "
                    "| Duracao: 40ms | Erro: -"));
  // Detaches the shared logger from the database, clock and folder of this test before they are
  // destroyed.
  log.configurar({}, nullptr, {});
  EXPECT_EQ(PagamentoLoggerService::sanitizarPayload(QVariant()), QString());
  const QString id = PagamentoLoggerService::gerarRequestId();
  // The id is a fixed prefix followed by exactly twelve upper-case hexadecimal digits.
  EXPECT_TRUE(QRegularExpression("^REQ-[0-9A-F]{12}$").match(id).hasMatch()) << id.toStdString();
}

TEST(PagamentoErroHelperTest, OperatorTextsByStatusAndProvider) {
  using namespace PagamentoErroHelper;
  // The texts are produced while the table is built, and the loop only compares them. Code 418 has
  // no text of its own, so it brings out the fallbacks: a readable message is kept without its
  // final colon, raw JSON is replaced by a general text, and "Falha HTTP 503" is understood from
  // the message itself.
  const struct {
    QString obtido;
    const char* esperado;
  } casos[] = {
      {formatarErroSincronizacao(403, "Stone"),
       "Sua afiliação na Stone não possui permissão para listar maquininhas vinculadas."},
      {formatarErroSincronizacao(403, "InfinitePay"),
       "Sua aplicação no Mercado Pago não possui permissão para gerenciar terminais Point. Verifique as permissões no "
       "painel de desenvolvedores."},
      {formatarErroSincronizacao(408, "Stone"),
       "Tempo limite esgotado ao buscar maquininhas no Stone. Verifique sua conexão com a internet."},
      {formatarErroSincronizacao(418, "Mercado Pago"),
       "Não foi possível sincronizar os terminais do Mercado Pago. Verifique suas credenciais."},
      {formatarErroCobranca(418, QStringLiteral("Saldo insuficiente:")), "Saldo insuficiente"},
      {formatarErroCobranca(418, QStringLiteral("{\"erro\":1}")),
       "Não foi possível enviar a cobrança ao terminal. Tente novamente."},
      {formatarErroCobranca(418, QStringLiteral("Falha HTTP 503")),
       "Servidores do provedor temporariamente indisponíveis."},
      {formatarErroCobranca(422, std::nullopt),
       "Valor ou dados do pedido rejeitados pelo terminal. Verifique os dados da venda."},
      {formatarErroConexao(std::nullopt, "Mercado Pago"),
       "Não foi possível conectar ao Mercado Pago. Verifique as credenciais e sua conexão."},
      {formatarErroConexao(408, "Stone"),
       "Tempo limite esgotado ao conectar com Stone. Verifique sua conexão com a internet."},
      {formatarErroConexao(401, "stone"),
       "Credenciais inválidas ou não autorizadas. Verifique a Secret Key informada."},
      {formatarErroConexao(401, "Mercado Pago"),
       "Credenciais inválidas ou não autorizadas. Verifique o Access Token informado."},
      {formatarErroEstorno(403, "Stone", std::nullopt),
       "Sem permissão para estornar transações. Verifique as credenciais no provedor."},
      {formatarErroEstorno(409, "Stone", QStringLiteral("Exception: boom")),
       "Não foi possível concluir o estorno no Stone."},
      {sanitizarMensagem(QStringLiteral("Erro HTTP: 401 Unauthorized")).value_or("-"),
       "Credenciais inválidas ou expiradas. Verifique os dados no cadastro."},
      {sanitizarMensagem(QStringLiteral("   ")).value_or("-"), "-"},
      {sanitizarMensagem(QStringLiteral(" - ")).value_or("-"), "-"},
  };
  // The expected texts hold accented letters as UTF-8 bytes, so they are converted explicitly
  // before the comparison.
  for (const auto& c : casos) EXPECT_EQ(c.obtido, QString::fromUtf8(c.esperado));
}

TEST(TefContratoTest, TextFormsOfReadinessAndDiagnosis) {
  // The full form puts the type name before the value, while the label is the wording meant for
  // people.
  EXPECT_EQ(TefIntegrationStatusTexto::textoCompleto(TefIntegrationStatus::prontoParaTransacoes),
            "TefIntegrationStatus.prontoParaTransacoes");
  EXPECT_EQ(TefIntegrationStatusTexto::rotulo(TefIntegrationStatus::erroComunicacao), "Erro de Comunicação");
  // The success flag is not set here, so the text shows its default of false; the status appears
  // by its short name, without the type in front.
  TefDiagnosticResult r;
  r.solucao = QStringLiteral("TEF");
  r.status = TefIntegrationStatus::configIncompleta;
  r.mensagem = QStringLiteral("Falta o IP");
  EXPECT_EQ(r.toString(),
            "TefDiagnosticResult(solucao: TEF, sucesso: false, status: configIncompleta, msg: Falta o IP)");
}
