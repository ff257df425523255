// The overlay's barrier over its host, on desktops that show transparent pixels and on those
// that paint them black.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <optional>

#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/widgets/app_dialog.h"
#include "core/widgets/app_overlay_dialog.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_text_field.h"

#include <QPointer>
#include "platform/composicao_janelas.h"

TEST(AppOverlayDialog, WithoutACompositorTheBarrierDimsAPictureOfTheHostInsteadOfBlack) {
  for (const bool translucida : {true, false}) {
    SCOPED_TRACE(translucida ? "compositor" : "no compositor");
    ComposicaoJanelas::definirParaTestes(translucida);
    QWidget host;
    host.setAutoFillBackground(true);
    QPalette pal = host.palette();
    pal.setColor(QPalette::Window, QColor(200, 100, 50));
    host.setPalette(pal);
    host.resize(400, 300);
    host.show();
    QCoreApplication::processEvents();
    auto* d = new AppOverlayDialog(&host, 0.5, true);
    d->openOver();
    QCoreApplication::processEvents();
    const QColor c = d->grab().toImage().pixelColor(5, 5);
    if (translucida) {
      EXPECT_LT(c.alpha(), 255) << "the window system shows the host through the barrier";
    } else {
      EXPECT_EQ(c.alpha(), 255);
      EXPECT_NEAR(c.red(), 100, 3) << "the host's colour, dimmed by half";
      EXPECT_NEAR(c.green(), 50, 3);
      EXPECT_NEAR(c.blue(), 25, 3);
      // the host changes beneath: the picture follows within its refresh
      pal.setColor(QPalette::Window, QColor(0, 200, 100));
      host.setPalette(pal);
      QTRY_COMPARE_WITH_TIMEOUT(d->grab().toImage().pixelColor(5, 5).green(), 100, 3000);
    }
    d->close();
    QCoreApplication::processEvents();
  }
  ComposicaoJanelas::definirParaTestes(std::nullopt);
}

// A dialog asked from a small window of its own (a dialog over the main window) lies over the
// main window, so its card is not cut to the small window's height; the small one stays in the
// picture beneath.
TEST(AppOverlayDialog, OpenedFromASmallDialogItLiesOverTheWindowBeneath) {
  ComposicaoJanelas::definirParaTestes(false);
  QWidget principal;
  principal.setAutoFillBackground(true);
  QPalette pal = principal.palette();
  pal.setColor(QPalette::Window, QColor(200, 100, 50));
  principal.setPalette(pal);
  principal.resize(1000, 700);
  principal.show();
  QDialog pequeno(&principal);
  pequeno.setAutoFillBackground(true);
  QPalette pp = pequeno.palette();
  pp.setColor(QPalette::Window, QColor(0, 0, 200));
  pequeno.setPalette(pp);
  pequeno.setGeometry(QRect(principal.mapToGlobal(QPoint(300, 200)), QSize(400, 200)));
  pequeno.show();
  QCoreApplication::processEvents();
  auto* d = new AppOverlayDialog(&pequeno, 0.5, true);
  auto* lay = new QVBoxLayout(d->card());
  for (int i = 0; i < 8; ++i) lay->addWidget(new QLineEdit(d->card()));
  d->openOver();
  QCoreApplication::processEvents();
  EXPECT_EQ(d->geometry(), QRect(principal.mapToGlobal(QPoint(0, 0)), principal.size()));
  EXPECT_GE(d->card()->height(), d->card()->layout()->minimumSize().height()) << "the card's fields are whole";
  const QImage foto = d->grab().toImage();
  EXPECT_NEAR(foto.pixelColor(5, 5).red(), 100, 3) << "the main window beneath, dimmed";
  EXPECT_NEAR(foto.pixelColor(305, 205).blue(), 100, 3) << "the small dialog where it sits, dimmed";
  d->close();
  QCoreApplication::processEvents();
  ComposicaoJanelas::definirParaTestes(std::nullopt);
}

// A dialog chosen from over a dialog (a catalogue over the form that adds a line) gives the keys
// back to that form when it closes, also when the system handed the activation to the main
// window beneath, which the form blocks: the field the user goes to next takes what is typed.
TEST(AppOverlayDialog, ClosingGivesTheKeysBackToTheDialogBeneath) {
  QWidget principal;
  principal.resize(1000, 700);
  principal.show();
  principal.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&principal));
  auto* formulario = new AppOverlayDialog(&principal, 0.5, true);
  formulario->setAttribute(Qt::WA_DeleteOnClose);
  auto* campos = new QVBoxLayout(formulario->card());
  auto* botao = new QPushButton(QStringLiteral("Escolher"), formulario->card());
  auto* quantidade = new QLineEdit(QStringLiteral("1,00"), formulario->card());
  campos->addWidget(botao);
  campos->addWidget(quantidade);
  formulario->openOver();
  ASSERT_TRUE(QTest::qWaitForWindowActive(formulario));
  botao->setFocus(Qt::TabFocusReason);
  for (const bool paraAPrincipal : {false, true}) {
    SCOPED_TRACE(paraAPrincipal ? "a ativação foi para a janela principal" : "nenhuma janela ativa");
    QPointer<AppOverlayDialog> catalogo = new AppOverlayDialog(formulario, 0.5, true);
    (new QVBoxLayout(catalogo->card()))->addWidget(new QPushButton(QStringLiteral("Serviço"), catalogo->card()));
    catalogo->openOver();
    ASSERT_TRUE(QTest::qWaitForWindowActive(catalogo));
    // as the system does it, at once, before the dialog's own answer runs
    if (paraAPrincipal)
      QObject::connect(catalogo, &QDialog::finished, &principal,
                       [&principal] { QApplication::setActiveWindow(&principal); });
    catalogo->accept();
    EXPECT_TRUE(QTest::qWaitFor([&] { return formulario->isActiveWindow(); }, 2000));
    quantidade->setFocus(Qt::TabFocusReason);
    QTest::qWait(20);
    EXPECT_TRUE(quantidade->hasFocus());
    if (catalogo) catalogo->deleteLater();
  }
  formulario->close();
  QCoreApplication::processEvents();
}

// A confirmation whose buttons are wider than its card (the table closing's "keep for the next
// receive" at 1366x768) grows to show them whole, as far as the host allows; one whose buttons
// fit keeps its width.
TEST(AppOverlayDialog, AConfirmationsButtonsAreNeverCut) {
  struct Caso {
    const char* nome;
    int larguraHost;
    QStringList rotulos;
    bool cabe;  // the buttons fit the default width
  };
  const QList<Caso> casos = {
      {"three long choices", 1366, {"Voltar", "Manter para o próximo recebimento", "Estornar e sair"}, false},
      {"two short choices", 1366, {"Cancelar", "Confirmar"}, true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    QWidget host;
    host.resize(c.larguraHost, 768);
    host.show();
    QList<QWidget*> botoes;
    for (const QString& r : c.rotulos) botoes << AppButton::secondary(r, {});
    auto* d = new AppConfirmDialog(&host, QStringLiteral("Pagamento aprovado na maquininha"),
                                   QStringLiteral("Há R$ 63,14 aprovado na maquininha nesta conta."), QString(),
                                   AppDialogVariant::warning, botoes);
    d->openOver();
    QCoreApplication::processEvents();
    for (QWidget* w : botoes) {
      auto* b = static_cast<AppButton*>(w);
      EXPECT_GE(b->width(), b->sizeHint().width()) << b->label().toStdString() << ": its label is cut";
      EXPECT_LE(b->mapTo(d, QPoint(b->width(), 0)).x(), d->card()->geometry().right() + 1);
    }
    if (c.cabe) EXPECT_EQ(d->card()->width(), 480);
    EXPECT_LE(d->card()->width(), c.larguraHost - 48);
    d->close();
    QCoreApplication::processEvents();
  }
}

// Enter in a confirmation runs its main action, whether the focus is on a filled field or the
// dialog has none; never the "Voltar" or "Cancelar" beside it, and nothing while the action is off.
TEST(AppDialogEnter, EnterRunsTheMainActionNotTheWayBack) {
  struct Caso {
    const char* nome;
    bool comCampo;
    bool perigo;
    bool ativo;
  };
  for (const Caso& c : {Caso{"campo preenchido", true, false, true}, Caso{"sem campo", false, false, true},
                        Caso{"sem campo, perigo", false, true, true}, Caso{"campo, perigo", true, true, true},
                        Caso{"ação inativa", true, false, false}}) {
    SCOPED_TRACE(c.nome);
    QWidget host;
    host.resize(600, 400);
    host.show();
    int voltou = 0;
    int confirmou = 0;
    QWidget* conteudo = new QWidget;
    QLineEdit* campo = nullptr;
    if (c.comCampo) {
      auto* v = new QVBoxLayout(conteudo);
      campo = new QLineEdit;
      v->addWidget(campo);
    }
    auto* voltar = AppButton::secondary(QStringLiteral("Voltar / Corrigir"), [&] { ++voltou; });
    auto* sim = c.perigo ? AppButton::danger(QStringLiteral("Sim, Confirmar"), [&] { ++confirmou; })
                         : AppButton::primary(QStringLiteral("Sim, Confirmar"), [&] { ++confirmou; });
    sim->setActionEnabled(c.ativo);
    AppDialog::Options o;
    o.actions = {voltar, sim};
    auto* d = new AppDialog(&host, QStringLiteral("Confirmar"), conteudo, o);
    EXPECT_EQ(d->mainAction(), sim);
    d->openOver();
    QApplication::setActiveWindow(d);
    QCoreApplication::processEvents();
    QWidget* alvo = nullptr;
    if (campo) {
      QTRY_VERIFY(campo->hasFocus());
      QTest::keyClicks(campo, QStringLiteral("Avariado"));
      alvo = campo;
    } else {
      QTRY_VERIFY(QApplication::focusWidget() != nullptr);
      EXPECT_NE(QApplication::focusWidget(), voltar) << "a dialog with no field does not open on the way back";
      alvo = QApplication::focusWidget();
    }
    QTest::keyClick(alvo, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(confirmou, c.ativo ? 1 : 0);
    EXPECT_EQ(voltou, 0);
    d->close();
    delete d;
  }
}

// A yes/no confirmation answers Enter on the choice the keys are on, as Space: the one the user
// reached, never the other.
TEST(AppDialogEnter, EnterOnAConfirmationsChoiceRunsThatChoice) {
  for (const bool naConfirmacao : {true, false}) {
    SCOPED_TRACE(naConfirmacao ? "confirmar" : "cancelar");
    QWidget host;
    host.resize(600, 400);
    host.show();
    std::optional<bool> resposta;
    auto* d = AppConfirmDialog::show(
        &host, QStringLiteral("Inativar Armazém"), QStringLiteral("Deseja inativar?"),
        QStringLiteral("Inativar Armazém"), [&](bool sim) { resposta = sim; }, {}, true);
    QPointer<AppConfirmDialog> vivo(d);
    QApplication::setActiveWindow(d);
    QCoreApplication::processEvents();
    QPushButton* alvo = nullptr;
    for (auto* b : d->findChildren<QPushButton*>(QStringLiteral("dialogChoice")))
      if ((b->text() == QStringLiteral("Cancelar")) != naConfirmacao) alvo = b;
    ASSERT_NE(alvo, nullptr);
    alvo->setFocus(Qt::TabFocusReason);
    QTest::keyClick(alvo, Qt::Key_Return);
    QTRY_VERIFY(resposta.has_value());
    EXPECT_EQ(*resposta, naConfirmacao);
    if (vivo) delete vivo.data();
  }
}

// The kit's field walks the dialog's fields on Enter and, on the last, runs the main action
// rather than handing the focus to "Cancelar"; Escape over typed work asks before it is lost.
TEST(AppDialogEnter, TheLastFieldsEnterConfirmsAndEscapeOverTypedWorkAsks) {
  QWidget host;
  host.resize(700, 500);
  host.show();
  int confirmou = 0;
  int cancelou = 0;
  auto montar = [&](int campos, QList<AppTextField*>& saida) {
    auto* conteudo = new QWidget;
    auto* v = new QVBoxLayout(conteudo);
    saida.clear();
    for (int i = 0; i < campos; ++i) {
      AppTextField::Options o;
      o.label = QStringLiteral("Campo %1").arg(i + 1);
      saida << new AppTextField(o);
      v->addWidget(saida.last());
    }
    AppDialog::Options o;
    o.actions = {AppButton::secondary(QStringLiteral("Cancelar"), [&] { ++cancelou; }),
                 AppButton::primary(QStringLiteral("Salvar"), [&] { ++confirmou; })};
    auto* d = new AppDialog(&host, QStringLiteral("Nova Embalagem"), conteudo, o);
    d->openOver();
    QApplication::setActiveWindow(d);
    QCoreApplication::processEvents();
    return QPointer<AppDialog>(d);
  };
  QList<AppTextField*> campos;
  QPointer<AppDialog> d = montar(2, campos);
  QTRY_VERIFY(campos.at(0)->input()->hasFocus());
  QTest::keyClicks(campos.at(0)->input(), QStringLiteral("Caixa"));
  QTest::keyClick(campos.at(0)->input(), Qt::Key_Return);
  EXPECT_TRUE(campos.at(1)->input()->hasFocus()) << "Enter moves on while a field follows";
  EXPECT_EQ(confirmou, 0);
  QTest::keyClicks(campos.at(1)->input(), QStringLiteral("12"));
  QTest::keyClick(campos.at(1)->input(), Qt::Key_Return);
  EXPECT_EQ(confirmou, 1) << "the last field's Enter saves";
  EXPECT_EQ(cancelou, 0);

  // Escape over what was typed: asked; "Continuar Editando" keeps it, "Descartar e Sair" closes
  const auto pergunta = [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == QLatin1String("formDescartarAlteracoes") && w->isVisible()) return w;
    return static_cast<QWidget*>(nullptr);
  };
  QTest::keyClick(campos.at(1)->input(), Qt::Key_Escape);
  QCoreApplication::processEvents();
  ASSERT_NE(pergunta(), nullptr);
  EXPECT_TRUE(d && d->isVisible());
  pergunta()->findChild<AppButton*>(QStringLiteral("formContinuarEditando"))->click();
  QTRY_VERIFY(pergunta() == nullptr);
  ASSERT_TRUE(d && d->isVisible());
  EXPECT_EQ(campos.at(1)->text(), QStringLiteral("12"));
  QTest::keyClick(campos.at(1)->input(), Qt::Key_Escape);
  QCoreApplication::processEvents();
  ASSERT_NE(pergunta(), nullptr);
  pergunta()->findChild<AppButton*>(QStringLiteral("formDescartarESair"))->click();
  QTRY_VERIFY(!d || !d->isVisible());

  // nothing typed: Escape closes at once
  d = montar(1, campos);
  QTRY_VERIFY(campos.at(0)->input()->hasFocus());
  QTest::keyClick(campos.at(0)->input(), Qt::Key_Escape);
  QCoreApplication::processEvents();
  EXPECT_EQ(pergunta(), nullptr);
  QTRY_VERIFY(!d || !d->isVisible());
}

// Each kind of window the kit shows is recorded once, named by its class, its own name and its
// title, with the screen of the menu it showed over; a window over a window names the screen
// beneath both.
TEST(AppOverlayDialog, EachKindOfWindowShownIsRecordedWithTheScreenBeneath) {
  QWidget janela;
  auto* tela = new QWidget(&janela);
  tela->setProperty("identidadeModulo", QStringLiteral("estoque_lista_3"));
  auto* campo = new QLineEdit(tela);
  (new QVBoxLayout(&janela))->addWidget(tela);
  janela.resize(800, 600);
  janela.show();
  janela.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
  campo->setFocus();

  const auto registradas = [](const QString& janelaBuscada) {
    int n = 0;
    QString sobre;
    for (const AppOverlayDialog::Aberta& a : AppOverlayDialog::abertas())
      if (a.janela == janelaBuscada) {
        ++n;
        sobre = a.sobre;
      }
    return std::make_pair(n, sobre);
  };
  const QString titulo = QStringLiteral("Registro %1").arg(QDateTime::currentMSecsSinceEpoch());
  const QString identidade = QStringLiteral("AppDialog \"") + titulo + QLatin1Char('"');
  for (int vez = 0; vez < 2; ++vez) {
    auto* d = new AppDialog(&janela, titulo, new QLabel(QStringLiteral("corpo")), {});
    d->openOver();
    QTRY_VERIFY(d->isVisible());
    if (vez == 1) {
      auto* pergunta = new ConfirmDeleteDialog(d, QStringLiteral("Excluir?"), QStringLiteral("x"), [] {});
      pergunta->setObjectName(QStringLiteral("perguntaDoRegistro"));
      pergunta->openOver();
      QTRY_VERIFY(pergunta->isVisible());
      pergunta->reject();
    }
    d->reject();
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(registradas(identidade), std::make_pair(1, QStringLiteral("estoque_lista")));
  const auto pergunta = registradas(QStringLiteral("ConfirmDeleteDialog#perguntaDoRegistro"));
  EXPECT_EQ(pergunta, std::make_pair(1, QStringLiteral("estoque_lista")));
}
