/*
 * Checks the payment adapters that talk to a card client through text files: a request goes out as
 * IntPos.001 in one folder, and the answer comes back under the same name in another. The first
 * two tests call the static text helpers alone; the rest drive a sale, confirmation, undo,
 * cancellation or diagnosis through a fixture with its own temporary folders. Where a client is
 * needed, the answer is scripted first, then a child process is started to play the client, then
 * the adapter is called and the log of what the process received is compared. Where nobody should
 * answer, the adapter gets a clock that its own waits push forward, so minutes of timeout cost
 * almost no real time.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>

#include <gtest/gtest.h>

#include "core/utils/clock.h"
#include "services/payments/tef/tef_arquivo_adapter.h"
#include "tef_falsos.h"

namespace {

// The folder must already exist, since QFile creates the file but not its parents. The ASSERT
// leaves only this helper: the test is marked failed, yet the caller goes on. The data is flushed
// when f goes out of scope, so a reader started after the call sees the whole content.
void gravar(const QString& caminho, const QByteArray& conteudo) {
  QFile f(caminho);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(conteudo);
}

// A missing file and an empty one both give an empty array, so a comparison with empty text cannot
// tell them apart.
QByteArray ler(const QString& caminho) {
  QFile f(caminho);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The client program's stand-in on the test's folders; answers from files of its script.
class ClienteFalso {
 public:
  // Markers from an earlier client on the same script folder go first: an old PRONTO would end the
  // wait below at once, before the new process is ready. That wait polls 250 times at 20 ms, about
  // 5 s, and then returns either way.
  ClienteFalso(const QString& req, const QString& resp, const QString& roteiro) : roteiro_(roteiro) {
    QFile::remove(roteiro + QStringLiteral("/PRONTO"));
    QFile::remove(roteiro + QStringLiteral("/PARAR"));
    p_.start(QStringLiteral(BALCORA_TEF_CLIENTE_FALSO), {req, resp, roteiro});
    EXPECT_TRUE(p_.waitForStarted(5000));
    for (int i = 0; i < 250 && !QFile::exists(roteiro + QStringLiteral("/PRONTO")); ++i) QThread::msleep(20);
  }
  // Asks the process to stop through the PARAR file, gives it 5 s, then kills it; the last wait
  // lets the killed process be reaped before QProcess is destroyed. The script folder must still
  // exist here, which holds because the client is a local of the test and the temporary folder
  // belongs to the fixture.
  ~ClienteFalso() {
    gravar(roteiro_ + QStringLiteral("/PARAR"), "");
    if (!p_.waitForFinished(5000)) p_.kill();
    p_.waitForFinished(2000);
  }

 private:
  QString roteiro_;
  QProcess p_;
};

// GoogleTest builds a new fixture for each test, so folders, clock and messages start fresh and a
// test may change integracao freely. Adapters built from parado reach back into this object
// through its clock pointer and lambda, so they must not outlive it.
class TefArquivoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.isValid());
    // req and resp are only named here, not created: the readiness test depends on their absence.
    // roteiro is created because the script files are written into it before any client runs.
    req = tmp_.filePath(QStringLiteral("req"));
    resp = tmp_.filePath(QStringLiteral("resp"));
    roteiro = tmp_.filePath(QStringLiteral("roteiro"));
    QDir().mkpath(roteiro);
    integracao.tefSolucao = QStringLiteral("PAYGO");
    // The padding is deliberate: the tests look for files in the unpadded req, so the adapter has
    // to trim the configured path.
    integracao.tefCaminhoRequisicao = QStringLiteral("  ") + req + QStringLiteral(" ");
    integracao.tefCaminhoResposta = resp;
    integracao.tefNumeroTerminal = QStringLiteral("T01");
    // a clock that only the adapter's waits move: the limits pass at once
    parado.clock = &relogio;
    // No real time passes in this wait, so a child process would get no chance to answer. Use
    // parado only where silence is expected; tests that need an answer build the adapter without
    // it or with a wait that really sleeps.
    parado.esperar = [this](qint64 ms) { relogio.advanceMs(ms); };
  }

  // The client's answer, whole (closed by "999-999") unless it already is.
  void roteirizar(const QString& comando, QByteArray resposta, const QByteArray& status = {}) {
    // The answer must end in a newline, or the closing line is glued to its last field: "009-000 =
    // 0" would become "009-000 = 0999-999 = 0". Tests write {ID} where the answer has to carry the
    // identifier of the request it replies to.
    if (!resposta.contains("999-999")) resposta += "999-999 = 0\n";
    gravar(roteiro + QLatin1Char('/') + comando + QStringLiteral(".resp"), resposta);
    // With no status given, a .sts file written by an earlier call for the same command stays in
    // place.
    if (!status.isEmpty()) gravar(roteiro + QLatin1Char('/') + comando + QStringLiteral(".sts"), status);
  }
  QString recebidos() { return QString::fromLatin1(ler(roteiro + QStringLiteral("/recebidos.log"))); }

  // An approval scripted for this charge must say 003-000 = 12,34, the text of 1234 cents, or it
  // will not count as its payment. The three installments are there to be overruled by the
  // CREDITO_VISTA type, and the sale id mixes letters and digits because only its digits are sent.
  PagamentoProvedorInterface::Cobranca cobranca(const QString& tipo = QStringLiteral("CREDITO_VISTA")) {
    PagamentoProvedorInterface::Cobranca c;
    c.amountCents = 1234;
    c.idempotencyKey = QStringLiteral("chave-1");
    c.installments = 3;
    c.paymentMethodTipo = tipo;
    c.saleId = QStringLiteral("0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b");
    c.onStatus = [this](const QString& s) { mensagens << s; };
    return c;
  }

  QTemporaryDir tmp_;
  QString req, resp, roteiro;
  PagamentoIntegracaoModel integracao{QStringLiteral("empresa-1"), PaymentProviderType::TEF};
  PagamentoTerminalModel terminal{QStringLiteral("empresa-1"), PaymentProviderType::TEF, QStringLiteral("T01")};
  ManualClock relogio{QDateTime(QDate(2026, 3, 9), QTime(17, 0), QTimeZone::utc())};
  PagamentoProvedorContexto parado;
  QStringList mensagens;
};

TEST(TefArquivoPecas, LinhasValoresTiposEReferencia) {
  // Keys and values are trimmed and the quotes dropped, so the first line gives 009-000 = 0. A
  // line without "=" and one with nothing before it are skipped, and the repeated 030-000 keeps
  // its last value, which leaves two entries out of five lines.
  const auto m = TefArquivoAdapter::parsearLinhas({QStringLiteral(" 009-000 =  \"0\" "), QStringLiteral("semigual"),
                                                   QStringLiteral("=orfao"), QStringLiteral("030-000 = a=b"),
                                                   QStringLiteral("030-000 = depois")});
  EXPECT_EQ(m.value(QStringLiteral("009-000")), QStringLiteral("0"));
  EXPECT_EQ(m.value(QStringLiteral("030-000")), QStringLiteral("depois"));
  EXPECT_EQ(m.size(), 2);
  // The split is at the first "=" only. This needs its own call because the duplicate above has
  // already replaced the a=b value.
  EXPECT_EQ(TefArquivoAdapter::parsearLinhas({QStringLiteral("x = a=b")}).value(QStringLiteral("x")),
            QStringLiteral("a=b"));

  // Cents become a decimal comma with two digits and no thousands separator: 5 gives 0,05 and
  // 100000 gives 1000,00.
  const QList<std::pair<qint64, QString>> valores{
      {1, "0,01"}, {5, "0,05"}, {1234, "12,34"}, {100000, "1000,00"}, {150000, "1500,00"}};
  for (const auto& [c, t] : valores) EXPECT_EQ(TefArquivoAdapter::valorTexto(c), t) << c;

  // Matching is by part of the name and ignores case. "credito_pix" yields 2, so credit is decided
  // before PIX, and an empty type falls back to 3, the same code as debit.
  const QList<std::pair<QString, QString>> tipos{
      {"CARTAO_CREDITO", "2"}, {"PIX", "11"}, {"VALE_REFEICAO", "4"}, {"ALIMENTACAO", "4"},
      {"CARTAO_DEBITO", "3"},  {"", "3"},     {"credito_pix", "2"}};
  for (const auto& [tipo, codigo] : tipos)
    EXPECT_EQ(TefArquivoAdapter::codigoTipoPagamento(tipo), codigo) << tipo.toStdString();

  // Only the digits of the sale id are kept: 0190a1b2-c3d4 becomes 01901234. The second argument
  // replaces an absent id, but not one without digits: "abc" gives an empty reference.
  EXPECT_EQ(TefArquivoAdapter::referenciaVenda(QStringLiteral("0190a1b2-c3d4"), QStringLiteral("123456")),
            QStringLiteral("01901234"));
  EXPECT_EQ(TefArquivoAdapter::referenciaVenda(std::nullopt, QStringLiteral("123456")), QStringLiteral("123456"));
  EXPECT_EQ(TefArquivoAdapter::referenciaVenda(QStringLiteral("abc"), QStringLiteral("123456")), QString());
}

TEST(TefArquivoPecas, ComprovanteSeparadoNaViaDoCliente) {
  struct Caso {
    QStringList linhas;
    QString cliente, loja;
  };
  // The first line that names the customer copy opens that copy, and what came before is the
  // shop's. If nothing comes before it, or no line names it, both copies get the whole text rather
  // than one being left blank. Lines without "=" are dropped, and without any 029 field both are
  // empty.
  const QList<Caso> casos{
      {{"029-000 = \"LOJA 1\"", "029-001 = LOJA 2", "029-002 = VIA DO CLIENTE", "029-003 = CLI 1"},
       "VIA DO CLIENTE\nCLI 1\n",
       "LOJA 1\nLOJA 2\n"},
      {{"029-000 = via cliente", "029-001 = resto"}, "via cliente\nresto\n", "via cliente\nresto\n"},
      {{"029-000 = A", "029-001 sem igual", "029-002 = B"}, "A\nB\n", "A\nB\n"},
      {{"030-000 = nada"}, "", ""},
  };
  for (const auto& c : casos) {
    const auto [cliente, loja] = TefArquivoAdapter::separarComprovante(c.linhas);
    EXPECT_EQ(cliente, c.cliente) << c.linhas.join('|').toStdString();
    EXPECT_EQ(loja, c.loja) << c.linhas.join('|').toStdString();
  }
}

// The acceptance: an answer "009-000 = 0" approves, with its receipt split at the customer copy.
TEST_F(TefArquivoTest, VendaAprovadaPeloClienteComComprovanteSeparado) {
  // Command, identifier and amount all have to match the charge below for the success code to
  // count as approval. The status text goes in its own file, as a prompt shown before the final
  // answer.
  roteirizar(QStringLiteral("CRT"),
             "000-000 = CRT\n001-000 = {ID}\n003-000 = 12,34\n009-000 = 0\n010-000 = REDE\n731-000 = STONE\n"
             "011-000 = AUT77\n"
             "012-000 = 445566\n732-000 = VISA\n029-000 = \"LOJA\"\n029-001 = VIA DO CLIENTE\n029-002 = FIM\n"
             "999-999 = 0\n",
             "030-000 = Insira ou aproxime o cart\xC3\xA3o\n");
  ClienteFalso cliente(req, resp, roteiro);
  // Built without parado: the client is a real process and needs real time to reply.
  PayGoWindowsAdapter adapter;
  const PagamentoTransacaoModel t = adapter.iniciarCobranca(cobranca(), integracao, terminal);

  EXPECT_EQ(t.status, PaymentTransactionStatus::APPROVED);
  // Approval by the client does not finish the sale; it stays pending until it is confirmed or
  // undone.
  EXPECT_EQ(t.tefStatusConfirmacao, QStringLiteral("PENDENTE_CONFIRMACAO"));
  EXPECT_FALSE(t.errorMessage.has_value());
  EXPECT_EQ(t.viaEstabelecimento, QStringLiteral("LOJA\n"));
  EXPECT_EQ(t.viaCliente, QStringLiteral("VIA DO CLIENTE\nFIM\n"));
  // The answer carries both 010-000 = REDE and 731-000 = STONE, and 731-000 wins.
  EXPECT_EQ(t.beneficiaryDocument, QStringLiteral("STONE"));
  EXPECT_EQ(t.authorizationCode, QStringLiteral("AUT77"));
  EXPECT_EQ(t.nsu, QStringLiteral("445566"));
  EXPECT_EQ(t.externalReference, QStringLiteral("445566"));
  EXPECT_EQ(t.cardBrand, QStringLiteral("VISA"));
  // The charge asked for 3 installments, but with type CREDITO_VISTA the stored count is 1.
  EXPECT_EQ(t.installments, 1);
  EXPECT_EQ(t.tefSolucao, QStringLiteral("PAYGO"));
  EXPECT_EQ(t.terminalId, terminal.id);
  EXPECT_EQ(t.provider, PaymentProviderType::TEF);
  ASSERT_TRUE(t.providerTransactionId.has_value());
  EXPECT_EQ(t.providerTransactionId->size(), 6);
  EXPECT_TRUE(t.rawResponseJson->contains(QStringLiteral("\"011-000\":\"AUT77\"")));

  // Comparing the whole log fixes the order of the fields and shows that one request alone was
  // sent. 002-000 is the sale id reduced to its digits, and 706-000 = 2 is the credit code.
  EXPECT_EQ(recebidos(), QStringLiteral("000-000 = CRT\n001-000 = %1\n002-000 = 019012347589012345\n"
                                        "003-000 = 12,34\n004-000 = 0\n706-000 = 2\n999-999 = 0\n----\n")
                             .arg(*t.providerTransactionId));
  // The adapter's own notice comes first, then the 030-000 text of the status file, whose UTF-8
  // bytes must arrive as a proper "ã".
  EXPECT_EQ(mensagens, (QStringList{QStringLiteral("Enviando requisição ao PayGo Windows..."),
                                    QStringLiteral("Insira ou aproxime o cartão")}));
  // Both answer files are consumed, so the next request does not find them waiting.
  EXPECT_FALSE(QFile::exists(resp + QStringLiteral("/IntPos.001")));
  EXPECT_FALSE(QFile::exists(resp + QStringLiteral("/IntPos.Sts")));
}

TEST_F(TefArquivoTest, RecusasEAdquirentePorCliente) {
  struct Caso {
    QString solucao;
    QByteArray resposta;
    PaymentTransactionStatus status;
    std::optional<QString> erro;
    std::optional<QString> adquirente;
  };
  // The code is compared as text, so "00" is a refusal while " 0 ", once trimmed, is a success; a
  // missing code is a refusal too. The refusal message comes from 030-000, and PayGo also falls
  // back to 710-000, where Linx uses its fixed sentence. Without an acquirer in the answer, PayGo
  // leaves it unset and the other two put their own name.
  const QList<Caso> casos{
      {"PAYGO", "009-000 = 00\n030-000 = Saldo insuficiente\n", PaymentTransactionStatus::DECLINED,
       "Saldo insuficiente", std::nullopt},
      {"PAYGO", "009-000 = 5\n710-000 = Cartao vencido\n", PaymentTransactionStatus::DECLINED, "Cartao vencido",
       std::nullopt},
      {"LINX", "009-000 = 5\n710-000 = Cartao vencido\n", PaymentTransactionStatus::DECLINED,
       "Transação recusada pelo Linx D-TEF.", "LINX TEF"},
      {"TEF_EXPRESS", "030-000 = sem codigo\n", PaymentTransactionStatus::DECLINED, "sem codigo", "TEF EXPRESS"},
      {"LINX", "000-000 = CRT\n003-000 = 12,34\n009-000 =  0 \n010-000 = CIELO\n", PaymentTransactionStatus::APPROVED,
       std::nullopt, "CIELO"},
      // a success code without the command or the amount it took is nobody's payment, and the
      // card may have been charged: it is reconciled and undone, never a refusal
      {"LINX", "003-000 = 12,34\n009-000 = 0\n010-000 = CIELO\n", PaymentTransactionStatus::RECONCILIATION_REQUIRED,
       "O TEF respondeu aprovação sem o comando ou o valor cobrado. A transação precisa de conciliação e será "
       "desfeita se não for usada.",
       "CIELO"},
      {"PAYGO", "000-000 = CRT\n009-000 = 0\n", PaymentTransactionStatus::RECONCILIATION_REQUIRED,
       "O TEF respondeu aprovação sem o comando ou o valor cobrado. A transação precisa de conciliação e será "
       "desfeita se não for usada.",
       std::nullopt},
  };
  for (const auto& c : casos) {
    // The identifier is added to each case so that the answer belongs to the request; what varies
    // is then only the rest of its content.
    roteirizar(QStringLiteral("CRT"), "001-000 = {ID}\n" + c.resposta);
    ClienteFalso cliente(req, resp, roteiro);
    std::unique_ptr<TefArquivoAdapter> a;
    // A new case must use one of these three names, since any other would leave the pointer null
    // for the call below.
    if (c.solucao == "PAYGO") a = std::make_unique<PayGoWindowsAdapter>();
    if (c.solucao == "LINX") a = std::make_unique<LinxTefAdapter>();
    if (c.solucao == "TEF_EXPRESS") a = std::make_unique<TefExpressAdapter>();
    const auto t = a->iniciarCobranca(cobranca(QStringLiteral("PIX")), integracao, terminal);
    EXPECT_EQ(t.status, c.status) << c.resposta.constData();
    EXPECT_EQ(t.errorMessage, c.erro) << c.resposta.constData();
    EXPECT_EQ(t.beneficiaryDocument, c.adquirente) << c.resposta.constData();
    // Only a refusal has nothing left to confirm or undo. A sale in need of reconciliation stays
    // pending just like an approved one.
    EXPECT_EQ(t.tefStatusConfirmacao,
              c.status == PaymentTransactionStatus::DECLINED ? "NAO_APLICAVEL" : "PENDENTE_CONFIRMACAO");
    // The name comes from the adapter used, not from the configuration, which says PAYGO in all
    // the cases.
    EXPECT_EQ(t.tefSolucao, c.solucao);
  }
}

// No client is started, so time moves only through the adapter's waits: from 17:00 it reaches the
// 120 s limit at 17:02, which the clock check below relies on.
TEST_F(TefArquivoTest, VendaSemRespostaFicaDesconhecidaERequisicaoNaoLidaERetirada) {
  PayGoWindowsAdapter adapter(parado);
  const auto t = adapter.iniciarCobranca(cobranca(), integracao, terminal);
  // Silence does not prove that the card was not charged, so the result is unknown and still
  // pending, not declined.
  EXPECT_EQ(t.status, PaymentTransactionStatus::UNKNOWN);
  EXPECT_EQ(t.tefStatusConfirmacao, QStringLiteral("PENDENTE_CONFIRMACAO"));
  EXPECT_EQ(t.errorMessage, QStringLiteral("Tempo limite excedido aguardando resposta do PayGo (Timeout 120s)."));
  // the request it was: its undo and its reconciliation name it
  ASSERT_TRUE(t.providerTransactionId.has_value());
  EXPECT_EQ(t.providerTransactionId->size(), 6);
  EXPECT_GE(relogio.now(), QDateTime(QDate(2026, 3, 9), QTime(17, 2), QTimeZone::utc()));
  // nobody waits for it any more: a client started later must not charge it
  EXPECT_FALSE(QFile::exists(req + QStringLiteral("/IntPos.001")));
}

// A confirmation counts only once the client took it; an unread request is never replaced.
TEST_F(TefArquivoTest, ConfirmacaoEsperaOClienteLerENuncaSobrescreveRequisicaoNaoLida) {
  // The least a confirmation needs: the identifier goes out as 001-000 and the NSU as 012-000.
  PagamentoTransacaoModel t;
  t.id = QStringLiteral("tx-1");
  t.providerTransactionId = QStringLiteral("654321");
  t.nsu = QStringLiteral("445566");

  {  // no client: not sent, and nothing left behind
    PayGoWindowsAdapter adapter(parado);
    EXPECT_FALSE(adapter.confirmarTransacao(integracao, t));
    EXPECT_FALSE(QFile::exists(req + QStringLiteral("/IntPos.001")));
  }
  {  // an earlier request still unread stays as it was
    // The block above has to run first: neither SetUp nor this test creates req, so the folder
    // exists here only because of that attempt.
    gravar(req + QStringLiteral("/IntPos.001"), "000-000 = CRT\n001-000 = 111111\n999-999 = 0\n");
    LinxTefAdapter adapter(parado);
    // A different adapter on purpose: they share the same request file name, so one must respect a
    // request left by another.
    EXPECT_FALSE(adapter.desfazerTransacao(integracao, t));
    EXPECT_EQ(ler(req + QStringLiteral("/IntPos.001")), QByteArray("000-000 = CRT\n001-000 = 111111\n999-999 = 0\n"));
    // Without this removal the client started next would take the 111111 request first and the log
    // below would not match.
    QFile::remove(req + QStringLiteral("/IntPos.001"));
  }
  {  // a client that reads: sent, with the sale's identifier and only the fields present
    ClienteFalso cliente(req, resp, roteiro);
    PayGoWindowsAdapter adapter;
    EXPECT_TRUE(adapter.confirmarTransacao(integracao, t));
    // Acquirer and authorization were never set in t, so their lines are left out instead of being
    // sent empty.
    EXPECT_EQ(recebidos(), QStringLiteral("000-000 = CNF\n001-000 = 654321\n012-000 = 445566\n999-999 = 0\n----\n"));
  }
}

// The client answers a request after its sale gave up: the answer belongs to that request
// alone. The next sale waits for its own answer, the late one is kept for the undo of the
// request it names, and a cancellation is never done by another request's answer.
TEST_F(TefArquivoTest, RespostaAtrasadaSoValeParaASuaRequisicao) {
  QDir().mkpath(resp);
  // the clock moves only once the client took the request, and in large steps when the
  // adapter is expected to give up
  qint64 passoMs = 10000;
  // This wait ignores the time asked for: it sleeps 20 real ms and then moves the clock by
  // passoMs, but only once the request file is gone. At 10000 a 120 s limit passes in 12 waits,
  // about a quarter of a second. passoMs is captured by reference, so changing it later affects
  // the adapter already built. With no client to take the request the clock would stand still, so
  // one must be running.
  PagamentoProvedorContexto lento;
  lento.clock = &relogio;
  lento.esperar = [&](qint64) {
    QThread::msleep(20);
    if (!QFile::exists(req + QStringLiteral("/IntPos.001"))) relogio.advanceMs(passoMs);
  };
  roteirizar(QStringLiteral("CRT"),
             "000-000 = CRT\n001-000 = {ID}\n003-000 = 50,00\n009-000 = 0\n012-000 = 111111\n010-000 = REDE\n"
             "029-000 = VIA DO CLIENTE R$ 50,00\n");
  // Makes the client take the sale but hold its answer back, so sale 1 times out and the answer
  // turns up during the next request. It applies to one request, and so is written again for the
  // later hold.
  gravar(roteiro + QStringLiteral("/CRT.reter"), "");
  ClienteFalso cliente(req, resp, roteiro);
  PayGoWindowsAdapter adapter(lento);

  PagamentoProvedorInterface::Cobranca venda1 = cobranca();
  venda1.amountCents = 5000;
  const PagamentoTransacaoModel t1 = adapter.iniciarCobranca(venda1, integracao, terminal);
  ASSERT_EQ(t1.status, PaymentTransactionStatus::UNKNOWN);
  ASSERT_TRUE(t1.providerTransactionId.has_value());
  // nobody answered yet: nothing to learn
  EXPECT_EQ(adapter.consultarStatus(integracao, t1).status, PaymentTransactionStatus::UNKNOWN);

  // sale 2 gets the late answer first, then its own
  roteirizar(QStringLiteral("CRT"),
             "000-000 = CRT\n001-000 = {ID}\n003-000 = 19,90\n009-000 = 0\n012-000 = 222222\n"
             "029-000 = VIA DO CLIENTE R$ 19,90\n");
  // Smaller steps give sale 2 about 400 waits, or 8 real seconds, before its limit: enough to meet
  // the late answer, put it aside and still receive its own.
  passoMs = 300;
  PagamentoProvedorInterface::Cobranca venda2 = cobranca();
  venda2.amountCents = 1990;
  venda2.idempotencyKey = QStringLiteral("chave-2");
  const PagamentoTransacaoModel t2 = adapter.iniciarCobranca(venda2, integracao, terminal);
  EXPECT_EQ(t2.status, PaymentTransactionStatus::APPROVED);
  EXPECT_EQ(t2.nsu, QStringLiteral("222222"));
  EXPECT_EQ(t2.viaCliente, QStringLiteral("VIA DO CLIENTE R$ 19,90\n"));
  EXPECT_NE(t2.providerTransactionId, t1.providerTransactionId);

  // sale 1's attempt learns its own answer, and its undo names its request with its NSU
  const PagamentoTransacaoModel lido = adapter.consultarStatus(integracao, t1);
  // This works only after sale 2, whose wait is what picked up and kept the late answer; the same
  // query just before it still said UNKNOWN.
  EXPECT_EQ(lido.status, PaymentTransactionStatus::APPROVED);
  EXPECT_EQ(lido.nsu, QStringLiteral("111111"));
  EXPECT_EQ(lido.tefStatusConfirmacao, QStringLiteral("PENDENTE_CONFIRMACAO"));
  // t1 is passed, not lido: it ended without an answer, so the acquirer and NSU in the message
  // below come from the one kept for its identifier.
  ASSERT_TRUE(adapter.desfazerTransacao(integracao, t1));
  EXPECT_TRUE(recebidos().endsWith(
      QStringLiteral("000-000 = NNC\n001-000 = %1\n010-000 = REDE\n012-000 = 111111\n999-999 = 0\n----\n")
          .arg(*t1.providerTransactionId)));

  // an answer naming this request with another amount is not a payment of this sale
  roteirizar(QStringLiteral("CRT"), "000-000 = CRT\n001-000 = {ID}\n003-000 = 99,99\n009-000 = 0\n012-000 = 3\n");
  const PagamentoTransacaoModel t3 = adapter.iniciarCobranca(cobranca(), integracao, terminal);
  // The charge was 12,34 and the answer says 99,99. Identifier and success code are right, so
  // money may have moved, and it is neither approved nor refused.
  EXPECT_EQ(t3.status, PaymentTransactionStatus::RECONCILIATION_REQUIRED);

  // a cancellation that gets only another request's approval is not done
  roteirizar(QStringLiteral("CRT"), "000-000 = CRT\n001-000 = {ID}\n003-000 = 19,90\n009-000 = 0\n");
  // The held answer belongs to this third kind of sale, and no CNC answer is scripted yet, so its
  // approval is the only thing the cancellation below can receive.
  gravar(roteiro + QStringLiteral("/CRT.reter"), "");
  passoMs = 10000;
  const PagamentoTransacaoModel t4 = adapter.iniciarCobranca(venda2, integracao, terminal);
  ASSERT_EQ(t4.status, PaymentTransactionStatus::UNKNOWN);
  // t2 also cost 19,90, the amount in the held approval, so the amount cannot give the mismatch
  // away; command and identifier have to.
  PagamentoTransacaoModel paga = t2;
  EXPECT_NE(adapter.cancelarTransacao(integracao, paga), TefAdapterInterface::Cancelamento::feito);
  EXPECT_TRUE(recebidos().contains(QStringLiteral("000-000 = CNC\n")));
  // and an answer of a CNC naming another identifier is not its own either
  roteirizar(QStringLiteral("CNC"), "000-000 = CNC\n001-000 = 000001\n009-000 = 0\n");
  // Here the command is right and only the identifier is foreign.
  EXPECT_NE(adapter.cancelarTransacao(integracao, paga), TefAdapterInterface::Cancelamento::feito);
}

// The inner blocks matter: each client is stopped at the end of its block, before the next one
// starts on the same folders and marker files.
TEST_F(TefArquivoTest, CancelamentoPelaRespostaDoCliente) {
  PagamentoTransacaoModel t;
  // These fields come out as 003-000 = 5,00, 002-000 = 12 (the digits of v-12) and 011-000 = AUT.
  // No NSU is set, so no 012-000 line is expected.
  t.amountCents = 500;
  t.saleId = QStringLiteral("v-12");
  t.authorizationCode = QStringLiteral("AUT");
  QDir().mkpath(resp);  // the client's folder; a cancellation does not create it
  {
    roteirizar(QStringLiteral("CNC"), "000-000 = CNC\n001-000 = {ID}\n009-000 = 0\n");
    ClienteFalso cliente(req, resp, roteiro);
    TefExpressAdapter adapter;
    EXPECT_EQ(adapter.cancelarTransacao(integracao, t), TefAdapterInterface::Cancelamento::feito);
    // The cancellation goes out under an identifier the test does not know, so the log is checked
    // in two pieces, before and after that value.
    EXPECT_TRUE(recebidos().contains(QStringLiteral("000-000 = CNC\n001-000 = ")));
    EXPECT_TRUE(recebidos().contains(QStringLiteral("002-000 = 12\n003-000 = 5,00\n011-000 = AUT\n999-999 = 0\n")));
  }
  {
    roteirizar(QStringLiteral("CNC"), "000-000 = CNC\n001-000 = {ID}\n009-000 = 12\n");
    ClienteFalso cliente(req, resp, roteiro);
    TefExpressAdapter adapter;
    EXPECT_EQ(adapter.cancelarTransacao(integracao, t), TefAdapterInterface::Cancelamento::recusado);
  }
  {  // the retry of one left unanswered: the client says it was done then
    roteirizar(QStringLiteral("CNC"),
               "000-000 = CNC\n001-000 = {ID}\n009-000 = 13\n030-000 = TRANSA\xC7\xC3O J\xC1 CANCELADA\n");
    ClienteFalso cliente(req, resp, roteiro);
    TefExpressAdapter adapter;
    // A nonzero code is not always a refusal: text saying the payment was already cancelled counts
    // as done. Its accented bytes are Latin-1 here, unlike the UTF-8 status of the sale test, so
    // both encodings must be readable.
    EXPECT_EQ(adapter.cancelarTransacao(integracao, t), TefAdapterInterface::Cancelamento::feito);
  }
  // nobody took the request: taken back, nothing was cancelled
  TefExpressAdapter semCliente(parado);
  // Taken before the call because the fixture's clock is shared and the cancellation moves it, by
  // 60 s or more.
  const QDateTime antes = relogio.now();
  // Refused and not uncertain, because the request was still unread and could be withdrawn;
  // compare the half-written answer further down, where the client had already taken it.
  EXPECT_EQ(semCliente.cancelarTransacao(integracao, t), TefAdapterInterface::Cancelamento::recusado);
  EXPECT_GE(antes.msecsTo(relogio.now()), 60000);
  EXPECT_FALSE(QFile::exists(req + QStringLiteral("/IntPos.001")));
}

// A cancellation answered for its own request counts as done only for the payment asked about:
// an answer that names another amount or another NSU leaves the refund in doubt, to reconcile.
TEST_F(TefArquivoTest, UmCancelamentoSoContaParaOValorEONsuPedidos) {
  PagamentoTransacaoModel t;
  t.amountCents = 8000;
  t.saleId = QStringLiteral("v-80");
  t.nsu = QStringLiteral("445566");
  QDir().mkpath(resp);
  using C = TefAdapterInterface::Cancelamento;
  // A field that is present must agree with the payment, and an unreadable amount counts as a
  // mismatch. A field that is absent does no harm: the test above is done with neither amount nor
  // NSU in the answer. The last case shows that "already cancelled" goes through the same
  // comparison.
  const struct {
    const char* nome;
    QByteArray resposta;
    C esperado;
  } casos[] = {
      {"o valor e o NSU", "000-000 = CNC\n001-000 = {ID}\n003-000 = 80,00\n009-000 = 0\n012-000 = 445566\n", C::feito},
      {"um real por oitenta", "000-000 = CNC\n001-000 = {ID}\n003-000 = 1,00\n009-000 = 0\n012-000 = 445566\n",
       C::incerto},
      {"outro NSU", "000-000 = CNC\n001-000 = {ID}\n003-000 = 80,00\n009-000 = 0\n012-000 = 999999\n", C::incerto},
      {"valor ilegível", "000-000 = CNC\n001-000 = {ID}\n003-000 = oitenta\n009-000 = 0\n", C::incerto},
      {"já cancelada, de outro valor",
       "000-000 = CNC\n001-000 = {ID}\n003-000 = 1,00\n009-000 = 13\n030-000 = TRANSACAO JA CANCELADA\n", C::incerto},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // An answer left by the previous case must not be there when the next request looks for its
    // own.
    QFile::remove(resp + QStringLiteral("/IntPos.001"));
    roteirizar(QStringLiteral("CNC"), c.resposta);
    ClienteFalso cliente(req, resp, roteiro);
    PayGoWindowsAdapter adapter;
    EXPECT_EQ(adapter.cancelarTransacao(integracao, t), c.esperado);
    EXPECT_TRUE(recebidos().contains(QStringLiteral("003-000 = 80,00\n"))) << "asked for the payment's amount";
  }
}

// Only a whole answer counts: one written in two steps is read once it is closed; one the
// client died writing leaves the charge uncertain with its request, and the cancellation pending.
TEST_F(TefArquivoTest, SoARespostaInteiraConta) {
  QDir().mkpath(resp);
  // Both answers already contain the closing line, so roteirizar adds nothing and the client alone
  // decides where the text is cut.
  const QByteArray aprovacao =
      "000-000 = CRT\n001-000 = {ID}\n003-000 = 12,34\n009-000 = 0\n010-000 = REDE\n011-000 = AUT9\n"
      "012-000 = 778899\n029-000 = VIA DO CLIENTE\n999-999 = 0\n";
  const QByteArray cancelado = "000-000 = CNC\n001-000 = {ID}\n003-000 = 12,34\n009-000 = 0\n999-999 = 0\n";
  PagamentoTransacaoModel paga;
  paga.amountCents = 1234;
  paga.saleId = QStringLiteral("v-1");
  paga.nsu = QStringLiteral("778899");
  struct Caso {
    const char* nome;
    const char* modo;  // the script file that shapes the answer
  };
  for (const Caso& c : {Caso{"em duas etapas", "partes"}, Caso{"cortada pela morte do cliente", "morrer"}}) {
    const bool inteira = QByteArray(c.modo) == "partes";
    for (const QString& cmd : {QStringLiteral("CRT"), QStringLiteral("CNC")}) {
      SCOPED_TRACE(std::string(c.nome) + " " + cmd.toStdString());
      QFile::remove(resp + QStringLiteral("/IntPos.001"));
      roteirizar(cmd, cmd == QStringLiteral("CRT") ? aprovacao : cancelado);
      // An empty file named after the command and the mode, such as CRT.partes, tells the client
      // how to deliver that answer. It has to exist before the request and is removed after the
      // round, so that the next round does not inherit it.
      gravar(roteiro + QLatin1Char('/') + cmd + QLatin1Char('.') + QLatin1String(c.modo), "");
      ClienteFalso cliente(req, resp, roteiro);
      PayGoWindowsAdapter adapter;
      if (cmd == QStringLiteral("CRT")) {
        QStringList guardadas;
        auto cob = cobranca();
        // Collecting the ids checks two things at once: the callback runs exactly once, and the
        // attempt it hands over has the id of the final result.
        cob.aoEnviar = [&](const PagamentoTransacaoModel& t) { guardadas << t.id; };
        const auto t = adapter.iniciarCobranca(cob, integracao, terminal);
        EXPECT_EQ(guardadas, QStringList{t.id}) << "the attempt is handed over before the request, with its id";
        EXPECT_EQ(t.status, inteira ? PaymentTransactionStatus::APPROVED : PaymentTransactionStatus::UNKNOWN);
        EXPECT_EQ(t.tefStatusConfirmacao, QStringLiteral("PENDENTE_CONFIRMACAO"));
        ASSERT_TRUE(t.providerTransactionId.has_value());
        // Holds for the cut answer too: the uncertain charge keeps the identifier that was really
        // sent, which its undo depends on.
        EXPECT_TRUE(recebidos().contains(QStringLiteral("001-000 = ") + *t.providerTransactionId));
        if (inteira) {
          EXPECT_EQ(t.nsu, QStringLiteral("778899"));
          EXPECT_EQ(t.viaCliente, QStringLiteral("VIA DO CLIENTE\n"));
        } else {
          EXPECT_TRUE(t.errorMessage->contains(QStringLiteral("incompleta")));
          // Nothing is taken from an unfinished answer, even if some of its lines can be read.
          EXPECT_FALSE(t.nsu.has_value());
        }
      } else {
        // The client had taken the request before it died, so the refund may have happened:
        // uncertain, not refused.
        EXPECT_EQ(adapter.cancelarTransacao(integracao, paga),
                  inteira ? TefAdapterInterface::Cancelamento::feito : TefAdapterInterface::Cancelamento::incerto);
      }
      QFile::remove(roteiro + QLatin1Char('/') + cmd + QLatin1Char('.') + QLatin1String(c.modo));
      QFile::remove(roteiro + QLatin1Char('/') + cmd + QStringLiteral(".resp"));
    }
  }
}

TEST_F(TefArquivoTest, DiagnosticoComOClienteFalso) {
  struct Caso {
    QByteArray resposta;
    bool sucesso;
    TefIntegrationStatus status;
    QString mensagem;
    QString linhaResposta;
  };
  // A diagnosis is more lenient than a sale: an answer without 009-000 is read as code 0, and none
  // of these carries an identifier. The code is shown as received, so 05 stays "05" and is a
  // failure.
  const QList<Caso> casos{
      {"030-000 = ok\n", true, TefIntegrationStatus::prontoParaTransacoes,
       "Comunicação validada com sucesso com o PayGo Windows.", "Resposta recebida do PayGo: Código 009-000 = 0 (ok)."},
      {"009-000 = 0\n", true, TefIntegrationStatus::prontoParaTransacoes,
       "Comunicação validada com sucesso com o PayGo Windows.",
       "Resposta recebida do PayGo: Código 009-000 = 0 (Gerenciador PayGo ativo e operacional)."},
      {"009-000 = 05\n030-000 = Terminal bloqueado\n", false, TefIntegrationStatus::erroComunicacao,
       "PayGo retornou status não autorizado: Terminal bloqueado (Código: 05).",
       "Resposta recebida do PayGo: Código 009-000 = 05 (Terminal bloqueado)."},
  };
  for (const auto& c : casos) {
    roteirizar(QStringLiteral("ATV"), c.resposta);
    ClienteFalso cliente(req, resp, roteiro);
    PayGoWindowsAdapter adapter;
    const TefDiagnosticResult r = adapter.diagnosticarConexao(integracao);
    EXPECT_EQ(r.sucesso, c.sucesso) << c.resposta.constData();
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.solucao, QStringLiteral("TEF"));
    EXPECT_EQ(r.mensagem, c.mensagem);
    // An ASSERT because last() on the next line needs a list that is not empty.
    ASSERT_EQ(r.detalhes.size(), 9);
    EXPECT_EQ(r.detalhes.last(), c.linhaResposta);
    EXPECT_EQ(r.recomendacao.has_value(), !c.sucesso);
  }
}

TEST_F(TefArquivoTest, DiagnosticoSemRespostaESemPastas) {
  const QList<std::pair<std::shared_ptr<TefArquivoAdapter>, QString>> adapters{
      {std::make_shared<PayGoWindowsAdapter>(parado), "TEF"},
      {std::make_shared<LinxTefAdapter>(parado), "LINX"},
      {std::make_shared<TefExpressAdapter>(parado), "TEF_EXPRESS"}};
  // Runs while the configured folders can still be used, before the paths are changed below. All
  // nine detail lines appear even though nobody replies, and the test request is withdrawn
  // afterwards.
  for (const auto& [a, solucao] : adapters) {
    const auto r = a->diagnosticarConexao(integracao);
    EXPECT_FALSE(r.sucesso);
    EXPECT_EQ(r.status, TefIntegrationStatus::aguardandoInstalacao);
    EXPECT_EQ(r.solucao, solucao);
    EXPECT_EQ(r.detalhes.size(), 9);
    EXPECT_FALSE(QFile::exists(req + QStringLiteral("/IntPos.001")));
  }

  // folders that cannot be created: only the first three lines
  gravar(tmp_.filePath(QStringLiteral("arquivo")), "x");
  // "arquivo" is a plain file, so no folder can be created under it, whatever rights the user
  // running the tests has.
  integracao.tefCaminhoRequisicao = tmp_.filePath(QStringLiteral("arquivo/req"));
  integracao.tefCaminhoResposta = tmp_.filePath(QStringLiteral("arquivo/resp"));
  const auto paygo = PayGoWindowsAdapter(parado).diagnosticarConexao(integracao);
  EXPECT_EQ(paygo.detalhes.size(), 3);
  EXPECT_EQ(paygo.status, TefIntegrationStatus::aguardandoInstalacao);
  EXPECT_TRUE(paygo.mensagem.startsWith(QStringLiteral("Permissão negada ao criar ou acessar diretórios do PayGo: ")));
  // The advice differs by adapter: PayGo names both configured folders, Linx gives a fixed
  // sentence with its own folder, and TEF Express names the request folder alone.
  EXPECT_TRUE(paygo.recomendacao->contains(integracao.tefCaminhoRequisicao) &&
              paygo.recomendacao->contains(integracao.tefCaminhoResposta));
  EXPECT_EQ(LinxTefAdapter(parado).diagnosticarConexao(integracao).recomendacao,
            QStringLiteral("Verifique se o usuário do Windows possui privilégios de gravação na pasta C:\\DTEF."));
  const auto express = TefExpressAdapter(parado).diagnosticarConexao(integracao);
  EXPECT_TRUE(express.recomendacao->contains(integracao.tefCaminhoRequisicao));
  EXPECT_FALSE(express.recomendacao->contains(integracao.tefCaminhoResposta));
}

TEST_F(TefArquivoTest, ProntidaoETerminal) {
  PayGoWindowsAdapter adapter(parado);
  // The first query must come before the folders are made: it reports them missing and must not
  // create them itself.
  EXPECT_EQ(adapter.obterStatusInicial(integracao), TefIntegrationStatus::aguardandoInstalacao);
  EXPECT_FALSE(QDir(req).exists());  // nothing created
  QDir().mkpath(req);
  QDir().mkpath(resp);
  EXPECT_EQ(adapter.obterStatusInicial(integracao), TefIntegrationStatus::componenteLocalizado);
  // Both folders exist by now, so this shows that a disabled integration is reported as such
  // before the folders count.
  integracao.ativo = false;
  EXPECT_EQ(adapter.obterStatusInicial(integracao), TefIntegrationStatus::desabilitado);

  integracao.id = QStringLiteral("int-1");
  // An empty terminal number still yields one terminal, with an empty external id and "()" in its
  // label.
  integracao.tefNumeroTerminal.clear();
  const auto lista = LinxTefAdapter(parado).sincronizarTerminais(integracao, QStringLiteral("empresa-9"));
  ASSERT_EQ(lista.size(), 1);
  EXPECT_EQ(lista[0].apelido, QStringLiteral("TEF Linx ()"));
  EXPECT_EQ(lista[0].terminalIdExterno, QString());
  EXPECT_EQ(lista[0].modelo, QStringLiteral("LINX_DTEF"));
  // The company is the argument, not the empresa-1 stored in the integration.
  EXPECT_EQ(lista[0].empresaId, QStringLiteral("empresa-9"));
  EXPECT_EQ(lista[0].integrationId, QStringLiteral("int-1"));
  EXPECT_EQ(lista[0].capacidades, (QStringList{"DEBITO", "CREDITO", "PIX", "VOUCHER"}));
  // The time is read from the context's clock, which nothing has moved in between, so exact
  // equality is valid.
  EXPECT_EQ(lista[0].ultimaVerificacao, relogio.now());
}

}  // namespace
