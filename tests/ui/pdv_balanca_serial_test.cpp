// The counter's weighing through the serial reader the program installs, against a scale
// played on the far end of a socat pseudo-terminal pair.
#include "core/audit/audit_context.h"
#include "core/database/database_helper.h"
#include "screens/pdv/dialogs/balanca_peso_dialog.h"
#include "services/terminal/terminal_service.h"
#include "support/banco_modelo.h"
#include "support/pty_balanca.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

// A single weighing runs end to end: a shell script answers on the pseudo-terminal, the service
// reads the frames, the dialog prices the weight and the callback receives it. The script waits
// for one byte before each answer, so the reader has to ask twice to get past the unstable frame.
// The database copy, the reader and the terminal's settings must be in place before the dialog
// opens.
TEST(PdvBalancaSerialTest, TheCounterWeighsOnTheSerialScaleAndAddsTheLineWithThatWeight) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  AuditContext::clear();
  BancoModelo::usarCopia(dir.filePath("pdv.db"));
  BalancaService::instance().definirLeitor({});  // the program's own reader
  BalancaService::instance().reiniciarParaTestes();
  // moving once, then 0,755 kg
  PtyBalanca pty(
      "head -c1 > /dev/null; printf '\\002IIIII\\003'\n"
      "head -c1 > /dev/null; printf '\\00200755\\003'\nsleep 5\n");
  ComputadorModel t(QStringLiteral("empresa-principal"), QStringLiteral("filial-matriz"), QStringLiteral("Caixa 01"));
  t.balancaHabilitada = true;
  t.balancaPorta = pty.porta;
  t.balancaTimeoutMs = 2000;
  TerminalService::instance().setComputadorAtual(t);
  ProdutoModel produto(QStringLiteral("771"), QStringLiteral("Queijo Minas Frescal"), 900, 1999);
  produto.unidade = QStringLiteral("KG");

  QWidget host;
  host.resize(1100, 780);
  host.show();
  QList<double> linhas;
  auto* d = BalancaPesoDialog::capturar(
      &host,
      [&](double kg, BalancaPesoDialog::Concluir ok) {
        linhas << kg;
        ok(true, {});
      },
      produto, {});
  // Waits for either outcome, so a failed reading ends the wait early and the next line prints its
  // message.
  QTRY_VERIFY_WITH_TIMEOUT(d->concluido() || d->tituloErro().has_value(), 10000);
  EXPECT_FALSE(d->tituloErro().has_value()) << d->mensagemErro().value_or("").toStdString();
  EXPECT_EQ(linhas, QList<double>{0.755});
  // 0.755 kg at 1999 cents is 1509.245, rounded to 1509 cents.
  EXPECT_EQ(d->totalCentavosAtual(), 1509);
  EXPECT_DOUBLE_EQ(BalancaService::instance().ultimaLeitura().value_or(BalancaLeituraResultado{}).pesoKg.value_or(0),
                   0.755);
  d->close();
  d->deleteLater();
  QCoreApplication::processEvents();
  TerminalService::instance().setComputadorAtual(std::nullopt);
  DatabaseHelper::instance().close();
}
