// The card-machine picker of the checkout on the offscreen platform.
#include "applied_theme.h"
#include "core/utils/clock.h"
#include "screens/pdv/checkout/selecionar_maquininha_dialog.h"
#include "support/qtry_gtest.h"
#include "widgets/button/app_button.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimeZone>

namespace {

using P = PaymentProviderType;

// The card-machine picker is run with its outside calls replaced: listing returns the fixture's
// list, the connection test always fails, and the clock is fixed. Each test fills the list, opens
// the dialog, acts on it through its widgets and reads the answer that the callback left in the
// fixture. The last test needs no dialog and checks the static functions for connection text and
// filtering. The external id is built from the id, so "x" becomes "EXT-x", which the search test
// relies on.
PagamentoTerminalModel maq(const QString& id, P p, const QString& apelido, const QString& status = "ONLINE") {
  PagamentoTerminalModel m(QStringLiteral("emp-1"), p, QStringLiteral("EXT-") + id, apelido);
  m.id = id;
  m.statusConexao = status;
  return m;
}

class SelecionarMaquininhaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_.resize(1200, 800);
    host_.show();
  }
  // The tests don't delete their dialogs. A dialog with a parent is still a window of its own, so
  // it is found among the top-level widgets.
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QDialog*>(w)) d->deleteLater();
    QCoreApplication::processEvents();
  }

  // atual is the machine already chosen, or nullopt for none. Returns once the list has loaded, so
  // callers can look at rows and selection straight away.
  ModalSelecionarMaquininhaDialog* abrir(std::optional<PagamentoTerminalModel> atual) {
    ModalSelecionarMaquininhaDialog::Portas p;
    p.listar = [this](const QString& tipo) {
      ++listagens;
      tipos << tipo;
      // The list is read at each call, so it must be set before abrir; a later change is seen by
      // the next load.
      return lista;
    };
    p.testar = [this](const PagamentoTerminalModel& t) {
      testados << t.id;
      // The test of a machine always reports failure, so the reload expected further down is the
      // one that follows a failed test.
      return std::pair{false, QStringLiteral("Mercado Pago: Falha de conexão.")};
    };
    p.relogio = &relogio;
    // The amount is in cents: 4590 must appear as 45,90.
    auto* d = new ModalSelecionarMaquininhaDialog(
        &host_, std::move(atual), 4590, QStringLiteral("CREDITO"),
        [this](std::optional<PagamentoTerminalModel> r) {
          // An empty resposta can mean a cancelled dialog or no answer yet; respondeu tells the
          // two apart.
          respondeu = true;
          resposta = r;
        },
        p);
    d->openOver();
    QTRY_VERIFY(!d->carregando());
    QCoreApplication::processEvents();  // rows added to a shown list appear at the next turn
    return d;
  }
  static QStringList textos(QWidget* raiz) {
    QStringList r;
    for (auto* l : raiz->findChildren<QLabel*>())
      if (l->isVisibleTo(raiz)) r << l->text();
    return r;
  }
  // Gives the ids of the rows still shown, in child order. Widgets with the row's name but no
  // terminalId, or without a parent, are left out.
  static QStringList linhasVisiveis(QWidget* d) {
    QStringList ids;
    for (QWidget* w : d->findChildren<QWidget*>("linhaMaquininha"))
      if (!w->property("terminalId").isNull() && w->parentWidget() && w->isVisibleTo(d))
        ids << w->property("terminalId").toString();
    return ids;
  }

  AppliedTheme theme_;
  QWidget host_;
  ManualClock relogio{QDateTime(QDate(2026, 3, 9), QTime(17, 0), QTimeZone::utc())};
  QList<PagamentoTerminalModel> lista;
  int listagens = 0;
  QStringList tipos, testados;
  bool respondeu = false;
  std::optional<PagamentoTerminalModel> resposta;
};

TEST_F(SelecionarMaquininhaTest, TheFirstCompatibleMachineIsChosenAndAnEmptyListCannotBeConfirmed) {
  // Both machines can be chosen and none is passed as current, so the expected "s1" is simply the
  // first in the list.
  lista = {maq("s1", P::STONE, "Balcão"), maq("m1", P::MERCADO_PAGO, "Point")};
  auto* d = abrir(std::nullopt);
  EXPECT_EQ(tipos, QStringList{"CREDITO"});
  ASSERT_TRUE(d->selecionado());
  EXPECT_EQ(d->selecionado()->id, "s1");
  EXPECT_TRUE(textos(d).join('|').contains("Escolha a maquininha para processar o pagamento de R$"))
      << textos(d).join('|').toStdString();
  EXPECT_TRUE(textos(d).join('|').contains("45,90"));
  // no made-up signal figure: only the connection state
  for (const QString& t : textos(d)) EXPECT_FALSE(t.contains('%')) << t.toStdString();
  EXPECT_TRUE(textos(d).contains("● ONLINE"));
  auto* confirmar = d->findChild<AppButton*>("confirmarMaquininha");
  ASSERT_NE(confirmar, nullptr);
  QTest::mouseClick(confirmar, Qt::LeftButton);
  QTRY_VERIFY(respondeu);
  ASSERT_TRUE(resposta);
  EXPECT_EQ(resposta->id, "s1");

  // The flag is cleared because the first dialog's answer already set it, and the list is emptied
  // before the second dialog asks for it.
  respondeu = false;
  lista.clear();
  auto* vazio = abrir(std::nullopt);
  EXPECT_FALSE(vazio->selecionado());
  EXPECT_TRUE(textos(vazio).contains("Nenhuma maquininha encontrada com os filtros atuais."));
  EXPECT_FALSE(vazio->findChild<AppButton*>("confirmarMaquininha")->isActive());
}

TEST_F(SelecionarMaquininhaTest, AMachineNoLongerCompatibleStaysChosenAndFiltersOnlyHideRows) {
  lista = {maq("s1", P::STONE, "Balcão"), maq("m1", P::MERCADO_PAGO, "Point"), maq("i1", P::INFINITE_PAY, "Smart"),
           maq("t1", P::TEF, "PinPad")};
  // This machine isn't in the list, yet it must stay selected rather than give way to the first
  // row.
  auto* d = abrir(maq("velha", P::STONE, "Antiga"));
  EXPECT_EQ(d->selecionado()->id, "velha");
  EXPECT_EQ(linhasVisiveis(d).size(), 4);
  auto* filtro = d->findChild<QComboBox*>("filtroProvedor");
  // The entry is picked by its data, not its position or visible text. Only s1 is left: the chosen
  // machine is also STONE but has no row.
  filtro->setCurrentIndex(filtro->findData("STONE"));
  QCoreApplication::processEvents();
  EXPECT_EQ(linhasVisiveis(d), QStringList{"s1"});
  filtro->setCurrentIndex(0);
  // "ton" occurs in the provider name Stone and in no other machine's name, provider or id, so the
  // search must look at the provider as well.
  QTest::keyClicks(d->findChild<QLineEdit*>("buscaMaquininha"), "ton");
  QCoreApplication::processEvents();
  EXPECT_EQ(linhasVisiveis(d), QStringList{"s1"});
  QTest::mouseClick(d->findChild<AppButton*>("confirmarMaquininha"), Qt::LeftButton);
  QTRY_VERIFY(respondeu);
  // Confirming returns the machine chosen before, though no visible row stands for it: hiding rows
  // doesn't change the choice.
  EXPECT_EQ(resposta->id, "velha");
}

TEST_F(SelecionarMaquininhaTest, TappingARowChoosesItAndATestReloadsTheList) {
  lista = {maq("s1", P::STONE, "Balcão"), maq("m1", P::MERCADO_PAGO, "Point")};
  auto* d = abrir(std::nullopt);
  QWidget* linhaMp = nullptr;
  for (QWidget* w : d->findChildren<QWidget*>("linhaMaquininha"))
    if (w->property("terminalId") == "m1") linhaMp = w;
  ASSERT_NE(linhaMp, nullptr);
  // The second row is tapped because the first is already chosen on opening, so a tap that did
  // nothing would be noticed.
  QTest::mouseClick(linhaMp, Qt::LeftButton);
  QCoreApplication::processEvents();
  EXPECT_EQ(d->selecionado()->id, "m1");
  QTest::mouseClick(d->findChild<AppButton*>("testarConexao"), Qt::LeftButton);
  // Opening made the first listing and the connection test makes the second. The reload may come
  // later, hence the retry.
  QTRY_COMPARE(listagens, 2);
  EXPECT_EQ(testados, QStringList{"m1"});
  // The choice must survive the reload and not jump back to s1, the first machine.
  EXPECT_EQ(d->selecionado()->id, "m1");
  // reject() is called through QDialog, where it is public and virtual. Closing this way must
  // still call the callback, with nullopt.
  static_cast<QDialog*>(d)->reject();
  EXPECT_TRUE(respondeu);
  EXPECT_FALSE(resposta);
}

TEST(SelecionarMaquininhaTexto, ConnectionTimeAndSearch) {
  const QDateTime agora(QDate(2026, 3, 9), QTime(17, 0), QTimeZone::utc());
  struct Caso {
    QString status;
    // nullopt leaves the machine without a last check time.
    std::optional<qint64> segundosAtras;
    QString esperado;
  };
  // Ages are cut to whole units: 30 seconds is "agora", 300 seconds is 5 min, and 75 minutes is 1h
  // with the other 15 dropped. Without a time, a connected machine shows just "Conectada".
  const Caso casos[] = {
      {"ATIVO", 30, "Conectada agora"},
      {"ONLINE", 5 * 60, "Conectada há 5 min"},
      {"ONLINE", 75 * 60, "Conectada há 1h"},
      {"ONLINE", std::nullopt, "Conectada"},
      {"OFFLINE", std::nullopt, "Última comunicação: Indisponível"},
  };
  for (const Caso& c : casos) {
    auto m = maq("x", P::STONE, "A", c.status);
    if (c.segundosAtras) m.ultimaVerificacao = agora.addSecs(-*c.segundosAtras);
    EXPECT_EQ(ModalSelecionarMaquininhaDialog::formatarTempoConexao(m, agora), c.esperado) << c.esperado.toStdString();
  }
  auto offline = maq("x", P::STONE, "A", "OFFLINE");
  offline.ultimaVerificacao = agora;
  // The expected text converts the same instant to local time, so the test holds in whatever time
  // zone it runs.
  EXPECT_EQ(ModalSelecionarMaquininhaDialog::formatarTempoConexao(offline, agora),
            "Última comunicação: " + agora.toLocalTime().toString("dd/MM/yyyy HH:mm"));

  auto comModelo = maq("x", P::MERCADO_PAGO, "Caixa 2");
  comModelo.modelo = QStringLiteral("Point Pro 2");
  // The search ignores case and outer spaces, so " PRO 2 " finds the model "Point Pro 2". The next
  // checks match by provider name and by external id.
  EXPECT_TRUE(ModalSelecionarMaquininhaDialog::passaFiltro(comModelo, "TODOS", " PRO 2 "));
  EXPECT_TRUE(ModalSelecionarMaquininhaDialog::passaFiltro(comModelo, "TODOS", "mercado"));
  // The provider filter and the search must both pass: an empty search lets any machine through,
  // but STONE still excludes this one.
  EXPECT_FALSE(ModalSelecionarMaquininhaDialog::passaFiltro(comModelo, "STONE", ""));
  EXPECT_TRUE(ModalSelecionarMaquininhaDialog::passaFiltro(comModelo, "MERCADO_PAGO", "ext-x"));
  EXPECT_FALSE(ModalSelecionarMaquininhaDialog::passaFiltro(comModelo, "TODOS", "stone"));
}

}  // namespace
