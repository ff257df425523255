// The provider PIX charge dialog on the offscreen platform: waiting with its QR code and clock,
// paid, expired and generated again, a failed creation, a lost connection while polling, the
// copy and print actions, and a cancellation the provider refused, whose charge stays followed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QTimeZone>

#include "applied_theme.h"
#include "core/utils/clock.h"
#include "core/widgets/app_toast.h"
#include "screens/pdv/checkout/pix_mercado_pago_dialog.h"
#include "screenshot.h"
#include "support/qtry_gtest.h"
#include "widgets/button/app_button.h"

namespace {

// The warning and error toasts are alerts that wait for the operator.
void fecharAlertaPix() {
  // Hidden alerts are skipped, so only what is on screen is rejected, and the name test leaves the
  // charge dialog itself open.
  for (QWidget* w : QApplication::allWidgets())
    if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->objectName() == QStringLiteral("appAlert"))
      d->reject();
  QCoreApplication::processEvents();
}

using StPx = PaymentTransactionStatus;
using EPx = ModalPixMercadoPagoDialog::Estado;

// The payment id is derived from the id, so "c1" carries "P-c1". The amount is the same 2590 cents
// that abrir() asks for, and passing std::nullopt as the code makes a charge with nothing to draw
// as a QR code.
PagamentoTransacaoModel cobrancaPx(const QString& id, StPx status,
                                   std::optional<QString> codigo = QStringLiteral("00020126PIX")) {
  PagamentoTransacaoModel t;
  t.id = id;
  t.saleId = QStringLiteral("venda-1");
  t.provider = PaymentProviderType::MERCADO_PAGO;
  t.paymentMethodTipo = QStringLiteral("PIX");
  t.amountCents = 2590;
  t.status = status;
  t.qrCode = codigo;
  t.providerPaymentId = QStringLiteral("P-") + id;
  return t;
}

// The ports built in abrir() capture this fixture and read its fields at the moment they are
// called. A test therefore steers an open dialog by assigning a field, and the next poll, creation
// or cancellation answers with the new value. The recording lists are shared by every dialog a
// test opens, so they have to be cleared between cases that count calls.
class PixMercadoPagoDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_.resize(1000, 800);
    host_.show();
  }
  void TearDown() override {
    // the ports run on workers and answer into this fixture: the dialogs go first (their
    // timers with them), then the workers already started end
    QList<QPointer<QDialog>> abertos;
    // Held as QPointer because deleting one dialog may take another with it; the pointer then
    // reads null and deleting null does nothing.
    for (QDialog* d : host_.findChildren<QDialog*>(Qt::FindDirectChildrenOnly)) abertos << d;
    for (const auto& d : abertos) delete d.data();
    // The macro keeps processing events while it waits, so answers already queued by the workers
    // are delivered before the fixture's fields go away.
    QTRY_VERIFY_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount() == 0, 5000);
    // What remains here are dialogs that were not direct children of the host, such as alerts.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QDialog*>(w)) d->deleteLater();
    QCoreApplication::processEvents();
  }

  ModalPixMercadoPagoDialog* abrir(std::optional<QString> venda = QStringLiteral("venda-1")) {
    ModalPixMercadoPagoDialog::Portas p;
    // An empty answer means the sale has no charge to take up again, and the dialog goes on to
    // criar.
    p.recuperar = [this](const QString& v) {
      recuperacoes << v;
      return recuperada;
    };
    // The call is written down before the delay and before the throw, so a failed creation still
    // counts in criadas. A default run records "2590|Venda #venda-1|emp-1|venda-1", and a charge
    // without a sale ends in "-".
    p.criar = [this](qint64 valor, const QString& desc, const QString& empresa, const QString& chave,
                     const std::optional<QString>& v) {
      criadas << QStringLiteral("%1|%2|%3|%4").arg(valor).arg(desc, empresa, v.value_or("-"));
      chaves << chave;
      if (atrasoCriarMs) QThread::msleep(atrasoCriarMs);
      if (erroCriar) throw std::runtime_error(erroCriar->toStdString());
      // criacoes is a queue consumed from the front; once it is empty, each creation yields a
      // waiting charge "c1".
      return criacoes.isEmpty() ? cobrancaPx("c1", StPx::WAITING_TERMINAL) : criacoes.takeFirst();
    };
    p.consultar = [this](const PagamentoTransacaoModel& t) {
      // Counted before the comparison below: with falhasConsulta = 2, calls 1 and 2 throw and call
      // 3 is the first to answer. The count is never reset by abrir(), so the failures belong to
      // the first polls of the test, not of each dialog.
      ++consultas;
      if (consultas <= falhasConsulta) throw std::runtime_error("rede fora");
      return t.copyWith({.status = proximoStatus});
    };
    // Three outcomes come from two flags: accepted, refused, or no answer at all. The throw comes
    // first, so aceitaCancelar has no effect while erroCancelar is set.
    p.cancelar = [this](const PagamentoTransacaoModel& t) {
      canceladas << t.id;
      if (erroCancelar) throw std::runtime_error("sem resposta");
      return aceitaCancelar;
    };
    p.imprimir = [this](const QString& codigo, const std::optional<QString>&, qint64 valor) {
      impressoes << QStringLiteral("%1|%2").arg(codigo).arg(valor);
      if (erroImprimir) throw std::runtime_error(erroImprimir->toStdString());
      return impressao;
    };
    p.seguir = [this](const PagamentoTransacaoModel& t) { seguidas << t.id; };
    p.copiar = [this](const QString& s) { copiados << s; };
    // The dialog keeps a pointer to the fixture's clock, which is one more reason for TearDown to
    // delete dialogs before the members die. The clock stands still, which makes the elapsed time
    // and the timestamp in the key exact.
    p.relogio = &relogio;
    // Short times keep the tests quick, but their order matters: polls come every 20 ms, an
    // approval stays 40 ms before closing, and the copied mark lasts 150 ms, long enough to press
    // again within it.
    p.intervaloConsultaMs = 20;
    p.relogioMs = 1000;
    p.fecharAposAprovacaoMs = 40;
    p.copiadoMs = 150;
    ModalPixMercadoPagoDialog::Entrada e{2590, QStringLiteral("emp-1"), venda,
                                         QStringLiteral("Venda #") + venda.value_or(QString())};
    // The callback receives the paid charge, or an empty optional when the dialog closed without a
    // payment.
    auto* d = new ModalPixMercadoPagoDialog(
        &host_, e, [this](std::optional<PagamentoTransacaoModel> t) { retornos << t; }, p);
    d->openOver();
    return d;
  }
  // Looks through the labels of the whole application, so it also finds text in toasts and alerts
  // outside the dialog. For the same reason a notice left open by an earlier case would match.
  static bool naTela(const QString& trecho) {
    for (QWidget* w : QApplication::allWidgets())
      if (auto* l = qobject_cast<QLabel*>(w); l && l->isVisible() && l->text().contains(trecho)) return true;
    return false;
  }
  // isVisibleTo(d) asks whether the button would show if d were shown, so buttons belonging to
  // another state of the dialog are passed over. The result is null when none fits.
  static AppButton* botao(QWidget* d, const QString& nome) {
    for (auto* b : d->findChildren<AppButton*>(nome))
      if (b->isVisibleTo(d)) return b;
    return nullptr;
  }

  AppliedTheme theme_;
  QWidget host_;
  ManualClock relogio{QDateTime(QDate(2026, 12, 17), QTime(15, 0), QTimeZone::utc())};
  std::optional<PagamentoTransacaoModel> recuperada;
  QList<PagamentoTransacaoModel> criacoes;
  std::optional<QString> erroCriar;
  std::optional<QString> erroImprimir;
  StPx proximoStatus = StPx::WAITING_TERMINAL;
  int consultas = 0;
  int atrasoCriarMs = 0;
  int falhasConsulta = 0;
  bool aceitaCancelar = true;
  bool erroCancelar = false;
  ResultadoImpressaoRaw impressao;
  QStringList recuperacoes, criadas, chaves, canceladas, impressoes, seguidas, copiados;
  QList<std::optional<PagamentoTransacaoModel>> retornos;
};

TEST_F(PixMercadoPagoDialogTest, ShowsTheCodeWaitsAndClosesWithThePaidCharge) {
  auto* d = abrir();
  QTRY_COMPARE(d->estado(), EPx::aguardando);
  EXPECT_EQ(recuperacoes, QStringList{"venda-1"});
  EXPECT_EQ(criadas, QStringList{"2590|Venda #venda-1|emp-1|venda-1"});
  // Comparable to the millisecond only because the manual clock has not moved since the dialog
  // opened.
  EXPECT_EQ(chaves.first(), "PIX_venda-1_" + QString::number(relogio.now().toMSecsSinceEpoch()));
  auto* qr = d->findChild<QLabel*>("qrCodePix");
  ASSERT_NE(qr, nullptr);
  EXPECT_FALSE(qr->pixmap().isNull());
  EXPECT_TRUE(naTela("Aguardando pagamento (00:00)"));
  saveScreenshot(d, "pix_aguardando");
  // Two polls have to be answered with the status unchanged before the state is checked, otherwise
  // the check could pass without any poll having happened.
  QTRY_VERIFY(consultas >= 2);
  EXPECT_EQ(d->estado(), EPx::aguardando) << "pending answers keep waiting";
  proximoStatus = StPx::PROCESSING;
  QTRY_COMPARE(d->estado(), EPx::processando);
  EXPECT_FALSE(botao(d, "cancelarCobrancaPix")->isActive());
  // Called through QDialog, where reject() is public.
  static_cast<QDialog*>(d)->reject();  // no leaving while the payment is being confirmed
  EXPECT_TRUE(d->isVisible());
  saveScreenshot(d, "pix_processando");
  proximoStatus = StPx::APPROVED;
  QTRY_COMPARE(d->estado(), EPx::aprovado);
  EXPECT_TRUE(naTela("PIX recebido: R$ 25,90"));
  saveScreenshot(d, "pix_aprovado");
  // Checked within the 40 ms the approved state stays open; the callback fires only when that time
  // ends.
  EXPECT_TRUE(retornos.isEmpty()) << "the approval stays on screen a moment";
  QTRY_COMPARE(retornos.size(), 1);
  EXPECT_EQ(retornos.first()->status, StPx::APPROVED);
}

TEST_F(PixMercadoPagoDialogTest, ThePendingChargeOfTheSaleIsShownAgainInsteadOfANewOne) {
  struct Caso {
    StPx status;
    std::optional<QString> codigo;
    EPx estado;
    int criadas;
  };
  // A charge is taken up again when it has a code to show or has already been settled or expired.
  // The last row is still waiting but has no code, so nobody could pay it and one new charge is
  // created.
  const Caso casos[] = {{StPx::WAITING_TERMINAL, QStringLiteral("00020126ANTIGO"), EPx::aguardando, 0},
                        {StPx::APPROVED, std::nullopt, EPx::aprovado, 0},
                        {StPx::EXPIRED, std::nullopt, EPx::expirado, 0},
                        {StPx::WAITING_TERMINAL, std::nullopt, EPx::aguardando, 1}};
  for (const Caso& c : casos) {
    criadas.clear();
    recuperada = cobrancaPx("antiga", c.status, c.codigo);
    auto* d = abrir();
    QTRY_COMPARE(d->estado(), c.estado);
    EXPECT_EQ(criadas.size(), c.criadas);
    if (c.criadas == 0) {
      EXPECT_EQ(d->transacao()->id, "antiga");
    }
    d->deleteLater();
  }
  // no sale: nothing to recover and a fresh id in the key
  recuperacoes.clear();
  // Without a sale id the recover port must not be called at all, which the empty recuperacoes
  // below proves.
  recuperada.reset();
  chaves.clear();
  auto* d = abrir(std::nullopt);
  QTRY_COMPARE(d->estado(), EPx::aguardando);
  EXPECT_TRUE(recuperacoes.isEmpty());
  EXPECT_TRUE(chaves.first().startsWith("PIX_")) << chaves.first().toStdString();
  // The three parts are the prefix, a 36-character id standing in the sale's place, and the time;
  // the id has no underscore of its own, or the split would give more.
  EXPECT_EQ(chaves.first().split('_').size(), 3);
  EXPECT_EQ(chaves.first().split('_')[1].size(), 36);
}

TEST_F(PixMercadoPagoDialogTest, ExpiredThenGeneratedAgainAndAFailedCreationOffersRetry) {
  auto* d = abrir();
  QTRY_COMPARE(d->estado(), EPx::aguardando);
  proximoStatus = StPx::EXPIRED;
  QTRY_COMPARE(d->estado(), EPx::expirado);
  saveScreenshot(d, "pix_expirado");
  // Taken after the expiry; the 80 ms that follow would hold about four polls at 20 ms each if the
  // timer were still running.
  const int feitas = consultas;
  QTest::qWait(80);
  EXPECT_EQ(consultas, feitas) << "polling stops";
  // Has to go back to waiting before the click, or the first poll of the new charge would expire
  // it as well.
  proximoStatus = StPx::WAITING_TERMINAL;
  recuperada.reset();
  criacoes = {cobrancaPx("c2", StPx::WAITING_TERMINAL)};
  // Waits out the button's guard time so that the click is accepted.
  QTest::qWait(AppButton::kGuardMs + 10);
  QTest::mouseClick(botao(d, "gerarOutraCobranca"), Qt::LeftButton);
  QTRY_COMPARE(d->estado(), EPx::aguardando);
  EXPECT_EQ(d->transacao()->id, "c2");
  EXPECT_EQ(criadas.size(), 2);

  // The "Exception: " prefix is there to be removed: erro() below holds the sentence without it.
  erroCriar = QStringLiteral("Exception: A cobrança PIX via Mercado Pago está desativada ou não configurada.");
  auto* d2 = abrir();
  QTRY_COMPARE(d2->estado(), EPx::erro);
  EXPECT_EQ(d2->erro(), "A cobrança PIX via Mercado Pago está desativada ou não configurada.");
  saveScreenshot(d2, "pix_erro");
  erroCriar.reset();
  // This creation succeeds, yet its charge was declined and has no code, so the dialog ends in the
  // error state with its own message.
  criacoes = {cobrancaPx("sem-codigo", StPx::DECLINED, std::nullopt)};
  d2->iniciarFluxoPix();
  QTRY_COMPARE(d2->estado(), EPx::erro);
  // The state was already erro from the first failure, so it is the changed message that shows the
  // second run finished.
  QTRY_COMPARE(d2->erro(), QString("Não foi possível obter o QR Code do Mercado Pago."));
}

TEST_F(PixMercadoPagoDialogTest, ALostConnectionIsShownWhilePollingGoesOn) {
  // The first two polls throw and raise the connection flag; the third answers and clears it, with
  // the state still aguardando throughout.
  falhasConsulta = 2;
  auto* d = abrir();
  QTRY_VERIFY(d->problemaConexao());
  EXPECT_TRUE(naTela("Sem conexão. Tentando consultar o pagamento..."));
  QTRY_VERIFY(!d->problemaConexao());
  EXPECT_EQ(d->estado(), EPx::aguardando);
}

TEST_F(PixMercadoPagoDialogTest, CancellingAPayableChargeAsksTheProviderAndARefusalKeepsItFollowed) {
  struct Caso {
    bool aceita;
    bool erro;
    bool seguida;
  };
  // The charge is followed unless the provider clearly accepted. In the third row the port throws,
  // so its acceptance never arrives and the charge may still be payable.
  const Caso casos[] = {{true, false, false}, {false, false, true}, {true, true, true}};
  for (const Caso& c : casos) {
    canceladas.clear();
    seguidas.clear();
    retornos.clear();
    aceitaCancelar = c.aceita;
    erroCancelar = c.erro;
    auto* d = abrir();
    QTRY_COMPARE(d->estado(), EPx::aguardando);
    d->cancelar();
    // True at once, because the request runs on a worker and the dialog stays open until it ends.
    EXPECT_TRUE(d->cancelando());
    QTRY_COMPARE(retornos.size(), 1);
    EXPECT_FALSE(retornos.first().has_value());
    EXPECT_EQ(canceladas, QStringList{"c1"});
    EXPECT_EQ(seguidas, c.seguida ? QStringList{"c1"} : QStringList{}) << c.aceita << c.erro;
    if (c.seguida) {
      QTRY_VERIFY(naTela("continua sendo acompanhada"));
      QTest::qWait(20);
      // The alert waits for the operator; left open, it would satisfy the naTela() check of the
      // next row.
      fecharAlertaPix();
      QTest::qWait(20);
    }
  }
  // closed while the charge was still being created: once created it is followed
  canceladas.clear();
  seguidas.clear();
  retornos.clear();
  atrasoCriarMs = 300;
  auto* criando = abrir();
  // 50 ms into a creation that takes 300, so the charge does not exist yet when the dialog is
  // cancelled.
  QTest::qWait(50);
  ASSERT_EQ(criando->estado(), EPx::criando);
  criando->cancelar();
  // Closing does not wait for the creation: the callback has already run when cancelar() returns.
  ASSERT_EQ(retornos.size(), 1);
  EXPECT_FALSE(retornos.first().has_value());
  QTRY_COMPARE(seguidas, QStringList{"c1"});
  EXPECT_TRUE(canceladas.isEmpty());
  atrasoCriarMs = 0;

  // an expired charge closes without asking the provider; closing a waiting one from outside
  // leaves it payable, so it is followed too
  canceladas.clear();
  seguidas.clear();
  auto* d = abrir();
  QTRY_COMPARE(d->estado(), EPx::aguardando);
  proximoStatus = StPx::EXPIRED;
  QTRY_COMPARE(d->estado(), EPx::expirado);
  d->cancelar();
  EXPECT_TRUE(canceladas.isEmpty());
  // Set back before the second dialog opens, so that its charge stays payable when Escape closes
  // it.
  proximoStatus = StPx::WAITING_TERMINAL;
  auto* d2 = abrir();
  QTRY_COMPARE(d2->estado(), EPx::aguardando);
  QTest::keyClick(d2, Qt::Key_Escape);
  EXPECT_EQ(seguidas, QStringList{"c1"});
  EXPECT_TRUE(canceladas.isEmpty());
}

TEST_F(PixMercadoPagoDialogTest, CopyAndPrint) {
  auto* d = abrir();
  QTRY_COMPARE(d->estado(), EPx::aguardando);
  d->copiarCodigoPix();
  EXPECT_EQ(copiados, QStringList{"00020126PIX"});
  EXPECT_TRUE(d->copiado());
  EXPECT_EQ(botao(d, "copiarCodigoPix")->label(), "Copiado!");
  // The first press would end at 150 ms. The second, at 100 ms, moves the end to 250, so at 180 ms
  // the mark must still be there.
  QTest::qWait(100);
  d->copiarCodigoPix();  // the second press keeps its own time
  QTest::qWait(80);
  EXPECT_TRUE(d->copiado());
  QTRY_VERIFY(!d->copiado());

  // a print refused, or one that threw, is the failed-print notice: what was not printed, the
  // printer's words, what to do, and the charge's PDF
  const struct {
    // When excecao is set the port throws before returning, so the situacao of that row is never
    // seen by the dialog.
    ResultadoImpressaoRaw::Situacao situacao;
    const char* mensagem;
    const char* excecao;
  } casos[] = {
      {ResultadoImpressaoRaw::Situacao::falhou, "A impressora Termica-80mm recusou o trabalho: sem papel", nullptr},
      {ResultadoImpressaoRaw::Situacao::concluido, "", "impressora desconectada"},
  };
  for (const auto& c : casos) {
    impressao.situacao = c.situacao;
    impressao.mensagem = QString::fromUtf8(c.mensagem);
    erroImprimir = c.excecao ? std::optional(QString::fromUtf8(c.excecao)) : std::nullopt;
    impressoes.clear();
    d->imprimirQrCode();
    EXPECT_TRUE(d->imprimindo());
    QTRY_VERIFY(!d->imprimindo());
    EXPECT_EQ(impressoes, QStringList{"00020126PIX|2590"});
    QPointer<QDialog> aviso;
    // The search runs again on each try, since the notice appears only after the worker's answer
    // has been delivered.
    QTRY_VERIFY([&] {
      for (QWidget* w : QApplication::allWidgets())
        if (w->objectName() == QLatin1String("avisoFalhaImpressao") && w->isVisible())
          aviso = qobject_cast<QDialog*>(w);
      return aviso != nullptr;
    }());
    QStringList textos;
    for (const QLabel* l : aviso->findChildren<QLabel*>()) textos << l->text();
    const QString tela = textos.join('\n');
    for (const QString& parte :
         {QStringLiteral("O QR Code da cobrança Pix não foi impresso"),
          QString::fromUtf8(c.excecao ? c.excecao : "sem papel"), QStringLiteral("Terminais e Equipamentos")})
      EXPECT_TRUE(tela.contains(parte)) << parte.toStdString() << "\n" << tela.toStdString();
    EXPECT_NE(aviso->findChild<QPushButton*>(QStringLiteral("abrirPdfImpressao")), nullptr);
    EXPECT_FALSE(naTela("QR Code enviado para a impressora com sucesso!"));
    aviso->reject();
    // The notice may be hidden or already deleted, and the QPointer covers both. It has to be gone
    // before the next row, whose search goes by the same name.
    QTRY_VERIFY(!aviso || !aviso->isVisible());
  }
}

TEST(PixFormatosTest, ElapsedTime) {
  // Minutes are not carried into hours: 75 seconds is 1 minute and 15, while 3600 gives "60:00".
  const std::pair<int, const char*> casos[] = {{0, "00:00"}, {75, "01:15"}, {60, "01:00"}, {3600, "60:00"}};
  for (const auto& [s, t] : casos) EXPECT_EQ(ModalPixMercadoPagoDialog::formatarTempo(s), t);
  // An empty code yields a null image instead of a blank square; a real one comes out at exactly
  // the requested size.
  EXPECT_TRUE(ModalPixMercadoPagoDialog::desenharQrCode(QString(), 220).isNull());
  EXPECT_EQ(ModalPixMercadoPagoDialog::desenharQrCode("00020126", 220).size(), QSize(220, 220));
}

}  // namespace
