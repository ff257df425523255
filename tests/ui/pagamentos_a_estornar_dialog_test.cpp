// The list of the payments to refund on the offscreen platform, over a real file and the
// program's payment hub: what it shows of each approval no sale took, a refund made elsewhere
// refused to a user without the refund right and recorded for one who has it, the payment then
// off the list as it is read again.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QThreadPool>

#include "applied_theme.h"
#include "core/audit/audit_context.h"
#include "core/database/database_helper.h"
#include "doubles/outbox_teste.h"
#include "repositories/pagamento_transacao_repository.h"
#include "screens/pdv/dialogs/pagamentos_a_estornar_dialog.h"
#include "screenshot.h"
#include "services/auth/autorizacao_service.h"
#include "support/banco_modelo.h"
#include "support/direitos_do_teste.h"
#include "support/preparo_do_teste.h"
#include "support/qtry_gtest.h"
#include "widgets/form/app_text_field.h"

namespace {

// Runs the refund list against a copied database in a temporary folder and checks what is shown
// beside what is stored. Each test saves approved payments through the repository, sets the
// current user in the audit context and opens the dialog, whose reads and writes finish on workers
// and are awaited through its signals. The database and the audit context are shared by the whole
// process, so setup replaces them before anything is opened and teardown releases them after the
// workers end.
class PagamentosAEstornarTela : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // Sends user preferences to the temporary folder, so a test neither reads nor changes those of
    // the account running it.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath(QStringLiteral("prefs")));
    AuditContext::clear();
    BancoModelo::usarCopia(dir_.filePath(QStringLiteral("pdv.db")));
    host_.resize(1366, 768);
    host_.show();
  }
  void TearDown() override {
    // The order matters: the dialog is told to go, the workers finish, and only then is the
    // database they may be using closed.
    if (d_) d_->deleteLater();
    QTRY_VERIFY_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount() == 0, 10000);
    QCoreApplication::processEvents();
    AuditContext::clear();
    DatabaseHelper::instance().close();
  }
  std::shared_ptr<Database> db() { return DatabaseHelper::instance().database(); }
  // Stores an approved payment directly, without a charge. The callers give either a sale or an
  // account, and that origin is what the first column of the list describes.
  void aprovada(const QString& id, const std::optional<QString>& venda, const std::optional<ContaDaCobranca>& conta,
                qint64 centavos, const QString& nsu) {
    const auto preparo = preparoDoTeste();
    PagamentoTransacaoModel t;
    t.id = id;
    t.idempotencyKey = QStringLiteral("idem-") + id;
    t.empresaId = QStringLiteral("empresa-principal");
    t.provider = PaymentProviderType::STONE;
    t.status = PaymentTransactionStatus::APPROVED;
    t.saleId = venda;
    t.conta = conta;
    t.amountCents = centavos;
    t.nsu = nsu;
    t.criadoEm = QDateTime(QDate(2026, 12, 30), QTime(20, 15));
    PagamentoTransacaoRepository(db(), &fila_).save(t);
  }
  // Cached rights are dropped before the user changes, so the new user is not judged by answers
  // kept for the previous one.
  void comoUsuario(const QString& id) {
    AutorizacaoService::instance().invalidateCache();
    AuditContext::setUsuario(QStringLiteral("empresa-principal"), std::nullopt, id, id);
  }
  PagamentosAEstornarDialog* abrir() {
    d_ = new PagamentosAEstornarDialog(&host_);
    // Listens before the dialog opens, so a quick load cannot finish unnoticed.
    QSignalSpy carregado(d_.data(), &PagamentosAEstornarDialog::carregado);
    d_->openOver();
    EXPECT_TRUE(carregado.wait(10000));
    return d_;
  }
  // A missing cell gives an empty text, which fails a comparison instead of crashing the test.
  QString celula(int linha, int coluna) {
    auto* item = d_->tabela()->item(linha, coluna);
    return item ? item->text() : QString();
  }

  AppliedTheme theme_;
  QTemporaryDir dir_;
  QWidget host_;
  OutboxDeTeste fila_;
  QPointer<PagamentosAEstornarDialog> d_;
};

TEST_F(PagamentosAEstornarTela, ListsTheApprovalsNoSaleTookAndRecordsARefundOnlyUnderTheRight) {
  {
    const auto preparo = preparoDoTeste();
    db()->execute(
        QStringLiteral("INSERT INTO vendas (id, numero_venda, data_hora, subtotal_centavos, total_centavos, "
                       "status) VALUES ('v-largada', '31', '2026-12-30', 4590, 4590, 'CANCELADA')"));
  }
  // Tied to a cancelled sale, so the approved money belongs to no completed one.
  aprovada(QStringLiteral("t-venda"), QStringLiteral("v-largada"), std::nullopt, 4590, QStringLiteral("NSU-1"));
  // a table's account whose orders are all closed
  aprovada(QStringLiteral("t-mesa"), std::nullopt, ContaDaCobranca{ContaDaCobranca::kMesa, "mesa-3", {"p-ido"}}, 16500,
           QStringLiteral("NSU-2"));
  const QString caixa = usuarioComDireitos(db(), QStringLiteral("caixa-sem"), {});
  const QString gerente = usuarioComDireitos(db(), QStringLiteral("gerente"), {QStringLiteral("PAYMENT_REFUND")});

  comoUsuario(caixa);
  auto* d = abrir();
  ASSERT_EQ(d->tabela()->rowCount(), 2);
  EXPECT_EQ(celula(0, 0), QStringLiteral("Venda v-largada"));
  EXPECT_EQ(celula(0, 1), QStringLiteral("R$ 45,90"));
  EXPECT_EQ(celula(0, 2), QStringLiteral("Stone / Ton"));
  EXPECT_EQ(celula(0, 3), QStringLiteral("NSU-1"));
  EXPECT_EQ(celula(0, 4), QStringLiteral("30/12/2026 20:15"));
  EXPECT_EQ(celula(1, 0), QStringLiteral("Conta de mesa mesa-3"));
  EXPECT_EQ(celula(1, 1), QStringLiteral("R$ 165,00"));
  saveScreenshot(d, QStringLiteral("pagamentos_a_estornar"));

  // nothing said of how it was given back: asked first, nothing written
  d->tabela()->selectRow(1);
  // The missing note is noticed at once, so this attempt is checked without waiting for a signal.
  d->registrarForaSelecionado();
  EXPECT_TRUE(d->erro());
  EXPECT_TRUE(d->mensagem().startsWith(QStringLiteral("Informe como")));
  d->campoObservacao()->setText(QStringLiteral("devolvido por PIX ao cliente"));
  // One spy serves both attempts, since each wait needs a new emission after it starts.
  QSignalSpy feita(d, &PagamentosAEstornarDialog::acaoConcluida);
  d->registrarForaSelecionado();
  ASSERT_TRUE(feita.wait(10000));
  EXPECT_TRUE(d->erro());
  EXPECT_TRUE(d->mensagem().contains(QStringLiteral("PAYMENT_REFUND"))) << d->mensagem().toStdString();
  EXPECT_EQ(d->tabela()->rowCount(), 2);
  // Read back from the database, as an unchanged table alone would not prove that the refused
  // refund was not stored.
  EXPECT_EQ(PagamentoTransacaoRepository(db()).getById(QStringLiteral("t-mesa"))->status,
            PaymentTransactionStatus::APPROVED);

  // The same dialog stays open while the user changes, so the right has to be checked at each
  // attempt and not when the list was loaded. The note is not typed again: the refusal left it in
  // its field.
  comoUsuario(gerente);
  d->tabela()->selectRow(1);
  d->registrarForaSelecionado();
  ASSERT_TRUE(feita.wait(10000));
  EXPECT_FALSE(d->erro()) << d->mensagem().toStdString();
  EXPECT_EQ(d->mensagem(), QStringLiteral("Estorno de R$ 165,00 registrado."));
  ASSERT_EQ(d->tabela()->rowCount(), 1);
  EXPECT_EQ(celula(0, 0), QStringLiteral("Venda v-largada"));
  EXPECT_EQ(PagamentoTransacaoRepository(db()).getById(QStringLiteral("t-mesa"))->status,
            PaymentTransactionStatus::REFUNDED);
  // Only the payment of the cancelled sale remains: recording one refund must not take the other
  // off the list.
  EXPECT_EQ(PagamentoTransacaoRepository(db()).getAprovadasSemVenda().size(), 1);
}

}  // namespace
