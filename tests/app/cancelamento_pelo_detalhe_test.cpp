// The sale's cancellation opened from a page of the back office (the sale detail in Vendas):
// the dialog hangs on the top window, and still finds the logged-in user of the layout the
// page lives in.
#include "screens/vendas/cancelamento_venda_dialog.h"
#include "shell2_fixture.h"
#include "support/banco_modelo.h"
#include "support/guarda_outbox.h"
#include "widgets/button/app_button.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>

TEST(CancelamentoPeloDetalhe, TheOperatorIsTheLoggedInUserOfThePagesLayout) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  BancoModelo::usarCopia(dir.filePath(QStringLiteral("pdv.db")));
  // the dialog's own reads and writes around the (stand-in) execution
  GuardaDoTeste guarda;
  guarda.armar(DatabaseHelper::instance().database());
  Shell2Fixture f;
  ASSERT_TRUE(waitUntil([&] { return f.layout && f.layout->isVisible(); }));
  // a page inside the layout, as the sale detail is
  auto* pagina = new QWidget(f.layout);
  pagina->show();

  VendaModel venda;
  venda.id = QStringLiteral("venda-7");
  venda.numeroVenda = QStringLiteral("000007");
  venda.totalCentavos = 950;
  std::optional<PedidoCancelamentoVenda> pedido;
  CancelamentoVendaDialogDeps deps;
  deps.montarPlano = [venda](const QString&, bool) {
    CancellationPlan p;
    p.venda = venda;
    return p;
  };
  deps.executar = [&pedido](const PedidoCancelamentoVenda& p, const CancellationOrchestrator::Ouvinte&) {
    pedido = p;
    return CancelamentoVendaModel({}, QStringLiteral("empresa"), p.plano.venda.id, StatusCancelamentoVenda::COMPLETED,
                                  p.reasonCode, p.reasonDescription, p.operador.id, std::nullopt,
                                  QDateTime::currentDateTime());
  };
  deps.caixaAbertoId = [] { return std::optional<QString>(); };
  // the user, the rights and the supervisor are the program's own: the layout's holders
  auto* d = ModalCancelamentoVendaDialog::abrir(pagina, venda, {}, deps);
  ASSERT_TRUE(waitUntil([&] { return d->plano().has_value() && !d->carregando(); }));
  d->escolherMotivo(QStringLiteral("Cliente desistiu"));
  d->confirmar();
  ASSERT_TRUE(waitUntil([&] { return pedido.has_value(); }))
      << "a execução não começou: " << (d->isVisible() ? "diálogo aberto" : "diálogo fechado");
  EXPECT_EQ(pedido->operador.id, QStringLiteral("u-admin"));
  EXPECT_EQ(pedido->operador.nome, QStringLiteral("Ana Souza"));
  EXPECT_EQ(pedido->reasonCode, QStringLiteral("Cliente desistiu"));
  EXPECT_FALSE(pedido->supervisor.has_value());
  d->fechar();
  guarda.verificar();
  DatabaseHelper::instance().close();
}
