// The counter walked by its keys, through the real window at 1366x768: every function key, with
// the drawer closed, an empty cart and one item, and what each opens. A dialog opens on its first
// field (or on its button when it has none), Enter there acts or moves on, and Escape leaves it
// without writing anything, the keys back in the code field for the next scan.
#include "core/database/database_helper.h"
#include "core/navigation/app_keyboard_navigation.h"
#include "core/navigation/app_navigator.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/teclas_da_abertura.h"
#include "dia_da_loja_apoio.h"
#include "doubles/impressora_fake.h"
#include "main.h"
#include "providers/pdv_provider.h"
#include "screens/main_layout/main_layout.h"
#include "screens/pdv/pdv_caixa_dialogs.h"
#include "screens/pdv/pdv_screen.h"
#include "screens/restaurante/atendimento/fechamento_mesa_dialog.h"
#include "screens/restaurante/atendimento/mapa_mesas_screen.h"
#include "screens/vendas/vendas_suspensas_screen.h"
#include "services/printing/impressao_service.h"
#include "shell_test_support.h"
#include "support/guarda_outbox.h"
#include "widgets/button/app_button.h"
#include "widgets/list/app_data_table.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>
#include <QWindow>

#include <algorithm>
#include <array>

// named: the test program is built in unity batches
namespace balcao_teclado {

QString descrever(const QWidget* w) {
  if (!w) return QStringLiteral("nada");
  QString nome = QString::fromLatin1(w->metaObject()->className());
  if (!w->objectName().isEmpty()) nome += QStringLiteral("#") + w->objectName();
  if (const QVariant t = w->property("text"); t.isValid() && !t.toString().isEmpty())
    nome += QStringLiteral(" \"") + t.toString().left(30) + QStringLiteral("\"");
  return nome;
}

QString descreverJanela(const QWidget* w) {
  if (!w) return QStringLiteral("nenhuma");
  QString nome = QString::fromLatin1(w->metaObject()->className());
  if (!w->objectName().isEmpty()) nome += QStringLiteral("#") + w->objectName();
  return nome;
}

// A dialog opens on a field to type in, or on the read-only field of its first picker; one with
// no field, on its confirming button (on a button of its own when it has none). The cash summary
// is read and left: it opens on its way back, and closing the cash is F10's, with a count of its own.
bool focoDeAbertura(QWidget* dialogo, QWidget* foco) {
  if (!dialogo || !foco || !dialogo->isAncestorOf(foco)) return false;
  if (AppKeyboardNavigation::isField(foco) || foco->property(AppKeyboardNavigation::kAbreSeletorProperty).toBool())
    return true;
  if (AppKeyboardNavigation::openingField(dialogo)) return false;
  if (qobject_cast<PdvResumoCaixaDialog*>(dialogo)) return foco->objectName() == QLatin1String("resumoVoltarAoPdv");
  if (AppButton* confirma = AppButton::confirmadorDe(dialogo)) return foco == confirma;
  return qobject_cast<QAbstractButton*>(foco) != nullptr;
}

// What the shop's file holds of what a key could write.
QString retratoDoBanco() {
  static const char* const consultas[] = {
      ("SELECT COUNT(*) || '/' || COALESCE(GROUP_CONCAT(status || ':' || total_centavos || ':' || "
       "COALESCE(cliente_nome, ''), ','), '') FROM vendas WHERE status <> 'EM_ABERTO'"),
      "SELECT COUNT(*) FROM vendas",
      "SELECT COUNT(*) FROM venda_pagamentos",
      "SELECT COUNT(*) || '/' || COALESCE(SUM(valor_centavos), 0) FROM movimentacoes_caixa",
      "SELECT COUNT(*) || '/' || COALESCE(GROUP_CONCAT(status), '') FROM caixas",
      "SELECT COUNT(*) FROM clientes",
  };
  QStringList out;
  for (const char* c : consultas) out << dlTexto(QString::fromLatin1(c));
  return out.join(QStringLiteral(" | "));
}

// What a key press can change: a window, the focus, what is shown, the file, the cart.
struct Foto {
  QPointer<QWidget> modal;
  QPointer<QWidget> foco;
  QString nomeDoFoco;
  QList<QWidget*> visiveis;
  QStringList textos;
  QString banco;
  QString carrinho;
  bool operator==(const Foto& o) const {
    return modal == o.modal && foco == o.foco && visiveis == o.visiveis && textos == o.textos && banco == o.banco &&
           carrinho == o.carrinho;
  }
};

QString retratoDoCarrinho(PDVProvider* pdv) {
  return QStringLiteral("%1 itens, %2, %3")
      .arg(pdv->cart().size())
      .arg(pdv->totalCentavos())
      .arg(pdv->cliente() ? pdv->cliente()->nome : QStringLiteral("-"));
}

Foto fotografar(PDVProvider* pdv) {
  Foto f;
  f.modal = QApplication::activeModalWidget();
  f.foco = QApplication::focusWidget();
  f.nomeDoFoco = descrever(f.foco);
  for (QWidget* w : QApplication::allWidgets())
    if (w->isVisible()) f.visiveis << w;
  std::sort(f.visiveis.begin(), f.visiveis.end());
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible())
      for (auto* e : w->findChildren<QLineEdit*>())
        if (e->isVisible()) f.textos << e->text();
  f.banco = retratoDoBanco();
  f.carrinho = retratoDoCarrinho(pdv);
  return f;
}

// Every window over the counter left by Escape; a question that Escape brings (payments to
// discard) answered with its confirming button, so nothing stays between one case and the next.
void fecharJanelas() {
  for (int i = 0; i < 10 && QApplication::activeModalWidget(); ++i) {
    QPointer<QWidget> topo = QApplication::activeModalWidget();
    QTest::keyClick(topo, Qt::Key_Escape);
    (void)QTest::qWaitFor([&] { return topo.isNull() || QApplication::activeModalWidget() != topo; }, 600);
    QWidget* agora = QApplication::activeModalWidget();
    if (agora && agora == topo) {
      if (auto* d = qobject_cast<QDialog*>(agora)) d->reject();
    } else if (agora && topo && topo->isAncestorOf(agora) == false && qobject_cast<AppConfirmDialog*>(agora)) {
      // its buttons are the way back and then the confirming one
      QPushButton* sim = nullptr;
      for (QPushButton* b : agora->findChildren<QPushButton*>())
        if (b->isVisible() && b->isEnabled()) sim = b;
      if (sim) sim->click();
    }
    QTest::qWait(50);
  }
}

void entreComandos() { QTest::qWait(int(AppNavigationGuardObserver::kWindowMs) + 100); }

enum class Estado { CaixaFechado, CarrinhoVazio, UmItem };

const char* nomeDoEstado(Estado e) {
  switch (e) {
    case Estado::CaixaFechado:
      return "caixa fechado";
    case Estado::CarrinhoVazio:
      return "carrinho vazio";
    case Estado::UmItem:
      return "um item";
  }
  return "";
}

// What a key does in a state: opens a dialog, or acts on the counter itself (the quantity
// field, the drawer, the item removed).
struct Caso {
  Qt::Key tecla;
  const char* nome;
  Estado estado;
  bool abreDialogo;
  // false where Enter would take the state the next cases need and another case has the same dialog
  bool enter = true;
};

const Caso kCasos[] = {
    // Enter in the opening of the cash may open it: those keys come last
    {Qt::Key_F1, "F1", Estado::CaixaFechado, false},
    {Qt::Key_F2, "F2", Estado::CaixaFechado, true},
    {Qt::Key_F8, "F8", Estado::CaixaFechado, true},
    {Qt::Key_F9, "F9", Estado::CaixaFechado, true},
    {Qt::Key_F12, "F12", Estado::CaixaFechado, false},
    // the opening of the cash, which F10 opens too: its Enter opens the cash
    {Qt::Key_F11, "F11", Estado::CaixaFechado, true, false},
    {Qt::Key_F10, "F10", Estado::CaixaFechado, true},
    // the cash open, nothing sold yet
    {Qt::Key_F1, "F1", Estado::CarrinhoVazio, false},
    {Qt::Key_F2, "F2", Estado::CarrinhoVazio, true},
    {Qt::Key_F3, "F3", Estado::CarrinhoVazio, true},
    {Qt::Key_F4, "F4", Estado::CarrinhoVazio, true},
    {Qt::Key_F7, "F7", Estado::CarrinhoVazio, true},
    {Qt::Key_F8, "F8", Estado::CarrinhoVazio, true},
    {Qt::Key_F9, "F9", Estado::CarrinhoVazio, true},
    {Qt::Key_F11, "F11", Estado::CarrinhoVazio, true},
    {Qt::Key_F12, "F12", Estado::CarrinhoVazio, false},
    // one item in the cart
    {Qt::Key_F1, "F1", Estado::UmItem, false},
    {Qt::Key_F2, "F2", Estado::UmItem, true},
    {Qt::Key_F3, "F3", Estado::UmItem, true},
    {Qt::Key_F4, "F4", Estado::UmItem, true},
    {Qt::Key_F6, "F6", Estado::UmItem, true},
    {Qt::Key_F7, "F7", Estado::UmItem, true},
    {Qt::Key_F8, "F8", Estado::UmItem, true},
    {Qt::Key_F9, "F9", Estado::UmItem, true},
    {Qt::Key_F10, "F10", Estado::UmItem, true},
    {Qt::Key_F11, "F11", Estado::UmItem, true},
    {Qt::Key_F12, "F12", Estado::UmItem, false},
    // the demonstration's user may remove an item unasked
    {Qt::Key_F5, "F5", Estado::UmItem, false},
    {Qt::Key_Escape, "ESC", Estado::UmItem, true},
};

class BalcaoTeclado : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("prefs"));
    DatabaseHelper::instance().setDatabaseFilePathForTests(dir_.filePath("pdv.db"));
    g_janelaPrincipal = &host_.window;
    host_.window.resize(1366, 768);
    ASSERT_EQ(AppEntry::run(&host_, {}), 0);
    host_.window.show();
    host_.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host_.window));
    QPushButton* demo = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] { return (demo = host_.window.findChild<QPushButton*>("semEmpresaDemo")) && demo->isVisible(); }, 15000));
    ASSERT_TRUE(waitUntil([&] { return demo->hasFocus(); }));
    QTest::keyClick(demo, Qt::Key_Return);
    ASSERT_TRUE(waitUntil(
        [&] {
          auto* senha = host_.window.findChild<QLineEdit*>("loginSenha");
          return senha && senha->isVisible() && !senha->text().isEmpty();
        },
        60000));
    guarda_.armar(DatabaseHelper::instance().database());
    auto* direto = host_.window.findChild<QPushButton*>("loginEntrarDiretoPdv");
    ASSERT_NE(direto, nullptr);
    direto->click();
    MainLayout* layout = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
          layout = host_.window.findChild<MainLayout*>();
          return layout && layout->modoPdvAtivo() && layout->telaPdv() && layout->telaPdv()->isVisible();
        },
        30000));
    tela_ = layout->telaPdv();
    pdv_ = tela_->pdv();
    ASSERT_TRUE(balcaoPronto()) << dlOndeEstaOFoco().toStdString();
    dlFecharAvisos();
    ASSERT_TRUE(balcaoPronto()) << dlOndeEstaOFoco().toStdString();
  }

  void TearDown() override {
    fecharJanelas();
    g_janelaPrincipal = nullptr;
  }

  // no window over the counter and the code field holding the keys
  bool balcaoPronto(int ms = 5000) {
    return waitUntil(
        [&] {
          dlComoGerenciadorDeJanelas();
          return !QApplication::activeModalWidget() && !QApplication::activePopupWidget() &&
                 !tela_->sugestoesAbertas() && tela_->campoCodigo()->hasFocus();
        },
        ms);
  }

  // false when the state can no longer be had (the cash opened by an earlier Enter)
  bool levarA(Estado e) {
    fecharJanelas();
    if (e == Estado::CaixaFechado) return dlValor("SELECT COUNT(*) FROM caixas WHERE status = 'ABERTO'") == 0;
    levarAoCaixaAberto(e);
    return !::testing::Test::HasFatalFailure();
  }

  void levarAoCaixaAberto(Estado e) {
    if (dlValor("SELECT COUNT(*) FROM caixas WHERE status = 'ABERTO'") == 0) {
      ASSERT_TRUE(balcaoPronto()) << dlOndeEstaOFoco().toStdString();
      entreComandos();
      ASSERT_TRUE(dlAbrirCaixaPorF11(QStringLiteral("100,00")));
      dlFecharAvisos();
    }
    const qsizetype itens = e == Estado::UmItem ? 1 : 0;
    if (pdv_->cart().size() != itens || pdv_->cliente()) {
      pdv_->limparCarrinho();
      ASSERT_TRUE(waitUntil([&] { return pdv_->cart().isEmpty(); }));
    }
    fecharJanelas();
    ASSERT_TRUE(balcaoPronto()) << dlOndeEstaOFoco().toStdString() << "\n" << dlTextosVisiveis().toStdString();
    if (itens == 1 && pdv_->cart().isEmpty()) {
      dlLerCodigo(QStringLiteral("7891000000014"));
      ASSERT_TRUE(waitUntil([&] { return pdv_->cart().size() == 1; }));
      ASSERT_TRUE(balcaoPronto()) << dlOndeEstaOFoco().toStdString();
    }
    pdv_->aguardarGravacoes();
  }

  // The key pressed on the counter; the dialog it opened once its opening keys are handed over,
  // or null when none came.
  QWidget* abrir(Qt::Key tecla) {
    entreComandos();
    dlTeclar(tecla);
    QPointer<QWidget> d;
    if (!waitUntil([&] { return (d = QApplication::activeModalWidget()) != nullptr; }, 2000)) return nullptr;
    (void)waitUntil(
        [&] {
          dlComoGerenciadorDeJanelas();
          QWidget* topo = QApplication::activeModalWidget();
          return topo && !TeclasDaAbertura::retendo() && focoDeAbertura(topo, QApplication::focusWidget());
        },
        1500);
    return QApplication::activeModalWidget();
  }

  // The opening focus of `d`, its Escape and where the keys go then; what is wrong goes in falhas.
  // `volta`: the dialog beneath, which has the keys back after the Escape (none: the counter).
  // `deOnde`: the control of `volta` whose key opened `d`, where its keys may come back to.
  void conferirAberturaEEscape(QWidget* d, const QString& rotulo, QStringList& falhas, QWidget* volta = nullptr,
                               QWidget* deOnde = nullptr) {
    const QString banco = retratoDoBanco();
    const QString carrinho = retratoDoCarrinho(pdv_);
    QPointer<QWidget> dialogo = d;
    QWidget* foco = QApplication::focusWidget();
    if (!focoDeAbertura(d, foco))
      falhas << rotulo + QStringLiteral(": ") + descreverJanela(d) + QStringLiteral(" abre com o foco em ") +
                    descrever(foco) + QStringLiteral(" (o primeiro campo: ") +
                    descrever(AppKeyboardNavigation::openingField(d)) + QStringLiteral(")");
    dlTeclar(Qt::Key_Escape);
    if (!waitUntil([&] { return dialogo.isNull() || !dialogo->isVisible(); }, 1500)) {
      falhas << rotulo + QStringLiteral(": Escape não sai de ") + descreverJanela(dialogo) +
                    QStringLiteral(" (no topo: ") + descreverJanela(QApplication::activeModalWidget()) +
                    QStringLiteral(")");
      fecharJanelas();
    } else if (volta) {
      if (!waitUntil(
              [&] {
                dlComoGerenciadorDeJanelas();
                QWidget* f = QApplication::focusWidget();
                return QApplication::activeModalWidget() == volta &&
                       (focoDeAbertura(volta, f) || (deOnde && f == deOnde));
              },
              1500))
        falhas << rotulo + QStringLiteral(": depois do Escape a janela de baixo (") + descreverJanela(volta) +
                      QStringLiteral(") tem o foco em ") + descrever(QApplication::focusWidget()) +
                      QStringLiteral(", no topo ") + descreverJanela(QApplication::activeModalWidget());
    } else if (QWidget* topo = QApplication::activeModalWidget()) {
      falhas << rotulo + QStringLiteral(": depois do Escape abre ") + descreverJanela(topo);
      fecharJanelas();
    } else if (!balcaoPronto(1500)) {
      falhas << rotulo + QStringLiteral(": depois do Escape o foco fica em ") + descrever(QApplication::focusWidget());
    }
    pdv_->aguardarGravacoes();
    if (const QString agora = retratoDoBanco(); agora != banco)
      falhas << rotulo + QStringLiteral(": Escape gravou: ") + banco + QStringLiteral(" -> ") + agora;
    if (const QString agora = retratoDoCarrinho(pdv_); agora != carrinho)
      falhas << rotulo + QStringLiteral(": Escape mudou a venda: ") + carrinho + QStringLiteral(" -> ") + agora;
  }

  // Enter on the field the dialog opened on acts or moves the focus on.
  // A key that opens nothing acts on the counter and leaves the keys in its code field; F1 puts
  // them in the quantity, and Escape there gives them back.
  void conferirSemDialogo(Qt::Key tecla, const QString& rotulo, QStringList& falhas) {
    if (tecla == Qt::Key_F1) {
      if (!waitUntil([&] { return tela_->campoQuantidade()->hasFocus(); }, 1500)) {
        falhas << rotulo + QStringLiteral(": o foco fica em ") + descrever(QApplication::focusWidget());
        return;
      }
      dlTeclar(Qt::Key_Escape);
    }
    if (!balcaoPronto(1500))
      falhas << rotulo + QStringLiteral(": o foco fica em ") + descrever(QApplication::focusWidget());
  }

  // What Enter did goes in efeitos.
  void conferirEnter(const QString& rotulo, QStringList& falhas, QStringList& efeitos) {
    const Foto antes = fotografar(pdv_);
    dlTeclar(Qt::Key_Return);
    if (!waitUntil([&] { return !(fotografar(pdv_) == antes); }, 1500)) {
      falhas << rotulo + QStringLiteral(": Enter em ") + antes.nomeDoFoco + QStringLiteral(" não faz nada");
    } else {
      QTest::qWait(300);
      const Foto depois = fotografar(pdv_);
      // a window still up with the keys nowhere: the next key is lost
      if (depois.modal && !depois.foco)
        falhas << rotulo + QStringLiteral(": Enter em ") + antes.nomeDoFoco + QStringLiteral(" deixa o foco em nada");
      efeitos << rotulo + QStringLiteral(": Enter em ") + antes.nomeDoFoco + QStringLiteral(" -> janela ") +
                     descreverJanela(depois.modal) + QStringLiteral(", foco ") + descrever(depois.foco) +
                     (depois.banco != antes.banco ? QStringLiteral(", gravou ") + depois.banco : QString()) +
                     (depois.carrinho != antes.carrinho ? QStringLiteral(", venda ") + depois.carrinho : QString());
    }
    fecharJanelas();
  }

  QTemporaryDir dir_;
  ImpressoraFake::Instalacao impressoras_ = ImpressoraFake::instalar();
  HostSemPlugins host_;
  GuardaDoTeste guarda_;
  PDVScreen* tela_ = nullptr;
  PDVProvider* pdv_ = nullptr;
};

TEST_F(BalcaoTeclado, EveryKeyOpensItsDialogOnAFieldEnterActsAndEscapeLeavesNothingWritten) {
  QStringList falhas, abertos, efeitos;
  for (const Caso& c : kCasos) {
    const QString rotulo =
        QStringLiteral("%1 (%2)").arg(QString::fromLatin1(c.nome), QString::fromLatin1(nomeDoEstado(c.estado)));
    SCOPED_TRACE(rotulo.toStdString());
    if (!levarA(c.estado)) {
      ASSERT_FALSE(HasFatalFailure());
      falhas << rotulo + QStringLiteral(": o caixa já estava aberto");
      continue;
    }
    ASSERT_TRUE(balcaoPronto()) << dlOndeEstaOFoco().toStdString();
    QWidget* d = abrir(c.tecla);
    if (!d) {
      if (c.abreDialogo)
        falhas << rotulo + QStringLiteral(": nenhum diálogo abriu");
      else
        conferirSemDialogo(c.tecla, rotulo, falhas);
      continue;
    }
    abertos << rotulo + QStringLiteral(" ") + descreverJanela(d);
    conferirAberturaEEscape(d, rotulo, falhas);
    // the same dialog again, for its Enter
    if (!levarA(c.estado)) continue;
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(balcaoPronto()) << dlOndeEstaOFoco().toStdString();
    if (c.enter && abrir(c.tecla)) conferirEnter(rotulo, falhas, efeitos);
  }
  EXPECT_TRUE(falhas.isEmpty()) << falhas.join(QLatin1Char('\n')).toStdString() << "\nabertos:\n"
                                << abertos.join(QLatin1Char('\n')).toStdString() << "\nEnter:\n"
                                << efeitos.join(QLatin1Char('\n')).toStdString();
}

// The dialogs one key further: the customer picker's new customer, the checkout's customer
// picker and its consumer's document, the hold's name. Each opens on its field and Escape
// gives the dialog beneath its keys back, nothing written.
TEST_F(BalcaoTeclado, TheDialogsOneKeyFurtherOpenOnAFieldAndEscapeGoesBackToTheDialogBeneath) {
  struct Passo {
    const char* nome;
    Qt::Key abre;
    Estado estado;
    // from the first dialog's opening field to the second one
    QList<QPair<Qt::Key, Qt::KeyboardModifiers>> teclas;
  };
  const Passo passos[] = {
      {"F3 > Novo Cliente",
       Qt::Key_F3,
       Estado::UmItem,
       {{Qt::Key_Tab, Qt::NoModifier}, {Qt::Key_Return, Qt::NoModifier}}},
      {"F10 > F9 cliente", Qt::Key_F10, Estado::UmItem, {{Qt::Key_F9, Qt::NoModifier}}},
      {"F10 > F10 CPF", Qt::Key_F10, Estado::UmItem, {{Qt::Key_F10, Qt::NoModifier}}},
  };
  QStringList falhas, abertos, efeitos;
  for (const Passo& p : passos) {
    const QString rotulo = QString::fromUtf8(p.nome);
    SCOPED_TRACE(rotulo.toStdString());
    ASSERT_TRUE(levarA(p.estado));
    QPointer<QWidget> primeiro = abrir(p.abre);
    ASSERT_NE(primeiro, nullptr) << rotulo.toStdString();
    QPointer<QWidget> deOnde;
    for (const auto& [k, m] : p.teclas) {
      deOnde = QApplication::focusWidget();
      dlTeclarAtalho(k, m);
    }
    QPointer<QWidget> segundo;
    if (!waitUntil([&] { return (segundo = QApplication::activeModalWidget()) && segundo != primeiro; }, 2000)) {
      falhas << rotulo + QStringLiteral(": o segundo diálogo não abriu (foco em ") +
                    descrever(QApplication::focusWidget()) + QStringLiteral(")");
      fecharJanelas();
      continue;
    }
    (void)waitUntil(
        [&] {
          dlComoGerenciadorDeJanelas();
          return !TeclasDaAbertura::retendo() && focoDeAbertura(segundo, QApplication::focusWidget());
        },
        1500);
    abertos << rotulo + QStringLiteral(" ") + descreverJanela(segundo);
    conferirAberturaEEscape(segundo, rotulo, falhas, primeiro, deOnde);
    fecharJanelas();
  }
  EXPECT_TRUE(falhas.isEmpty()) << falhas.join(QLatin1Char('\n')).toStdString() << "\nabertos:\n"
                                << abertos.join(QLatin1Char('\n')).toStdString();
}

// The counter's header buttons are reached by keys as the fields are: Shift+Tab from the code
// field goes back through the controls to "Voltar ao ERP", which keeps the keys (drawn with its
// ring) until Enter takes the user back to the back office; Tab from it comes forward again.
// ESC over a sale and a code scanned at once after it (the scanner's Enter in the same burst): the
// question "Limpar Carrinho?" opens on its yes, but the keys typed while it opened answer nothing and
// the sale keeps its items; an Enter pressed once the question shows empties the cart.
TEST_F(BalcaoTeclado, ACodeScannedAtOnceAfterEscapeKeepsTheCart) {
  ASSERT_TRUE(levarA(Estado::UmItem));
  ASSERT_EQ(pdv_->cart().size(), 1);
  entreComandos();
  QWindow* janela = host_.window.windowHandle();
  const auto postar = [&](Qt::Key k, const QString& t) {
    QCoreApplication::postEvent(janela, new QKeyEvent(QEvent::KeyPress, k, Qt::NoModifier, t));
    QCoreApplication::postEvent(janela, new QKeyEvent(QEvent::KeyRelease, k, Qt::NoModifier, t));
  };
  postar(Qt::Key_Escape, QString());
  for (const QChar c : QStringLiteral("1001")) postar(Qt::Key(Qt::Key_0 + c.digitValue()), QString(c));
  postar(Qt::Key_Return, QStringLiteral("\r"));
  QPointer<QWidget> pergunta;
  ASSERT_TRUE(waitUntil(
      [&] {
        dlComoGerenciadorDeJanelas();
        pergunta = QApplication::activeModalWidget();
        return pergunta && pergunta->objectName() == QLatin1String("dialogoLimparCarrinho");
      },
      3000))
      << dlTextosVisiveis().toStdString();
  QTest::qWait(AppButton::kGuardMs + 400);
  EXPECT_TRUE(pergunta && pergunta->isVisible());
  EXPECT_EQ(pdv_->cart().size(), 1);
  EXPECT_EQ(dlValor("SELECT COUNT(*) FROM vendas WHERE status = 'CANCELADA'"), 0);
  // the question shown, its Enter answers it
  ASSERT_TRUE(waitUntil([&] { return dlProntoParaTeclas(pergunta); }, 3000));
  dlTeclar(Qt::Key_Return);
  EXPECT_TRUE(waitUntil([&] { return pdv_->cart().isEmpty(); }, 3000));
}

TEST_F(BalcaoTeclado, TheWayBackToTheBackOfficeIsReachedAndPressedByKeys) {
  auto* sair = tela_->findChild<AppButton*>(QStringLiteral("pdvSair"));
  ASSERT_NE(sair, nullptr);
  ASSERT_EQ(sair->label(), QStringLiteral("Voltar ao ERP"));
  auto* layoutAntes = host_.window.findChild<MainLayout*>();
  ASSERT_NE(layoutAntes, nullptr);
  // Escape with an empty cart leaves the counter idle where it is, the keys on the code field
  ASSERT_TRUE(pdv_->cart().isEmpty());
  dlTeclar(Qt::Key_Escape);
  QTest::qWait(200);
  EXPECT_TRUE(layoutAntes->modoPdvAtivo());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(QApplication::focusWidget(), tela_->campoCodigo()) << dlOndeEstaOFoco().toStdString();
  // Tab to the quantity, whose Shift+Tab goes on to the controls before it
  dlTeclar(Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), tela_->campoQuantidade()) << dlOndeEstaOFoco().toStdString();
  QStringList caminho;
  for (int i = 0; i < 16 && QApplication::focusWidget() != sair; ++i) {
    QWidget* foco = QApplication::focusWidget();
    ASSERT_NE(foco, nullptr) << caminho.join(QStringLiteral(" < ")).toStdString();
    caminho << descrever(foco);
    dlTeclar(Qt::Key_Backtab, Qt::ShiftModifier);
    QTest::qWait(20);
  }
  ASSERT_EQ(QApplication::focusWidget(), sair) << caminho.join(QStringLiteral(" < ")).toStdString();
  // the keys stay where Shift+Tab left them: nothing hands them back to the code field meanwhile
  QTest::qWait(600);
  EXPECT_TRUE(sair->hasFocus()) << descrever(QApplication::focusWidget()).toStdString();
  dlTeclar(Qt::Key_Tab);
  EXPECT_NE(QApplication::focusWidget(), sair);
  dlTeclar(Qt::Key_Backtab, Qt::ShiftModifier);
  ASSERT_EQ(QApplication::focusWidget(), sair) << descrever(QApplication::focusWidget()).toStdString();
  auto* layout = host_.window.findChild<MainLayout*>();
  ASSERT_NE(layout, nullptr);
  dlPassarGuarda(sair);
  dlTeclar(Qt::Key_Return);
  // the way out ran: a counter opened by itself from the login asks where to go, else it leaves
  ASSERT_TRUE(waitUntil(
      [&] {
        QWidget* m = QApplication::activeModalWidget();
        return !layout->modoPdvAtivo() || (m && m->objectName() == QLatin1String("FrenteCaixaExclusivoDialog"));
      },
      20000))
      << dlOndeEstaOFoco().toStdString();
}

// F7 on an empty cart at 1366x768: the held sales' list over the counter reads every cell whole, a
// company's long name broken onto the row's second line rather than cut to "CS Cliente …".
TEST_F(BalcaoTeclado, TheHeldSalesListOverTheCounterReadsLongNamesWhole) {
  const QStringList clientes{QStringLiteral("CS Cliente Comércio de Alimentos Ltda"),
                             QStringLiteral("Padaria e Confeitaria Pão Dourado Ltda"), QStringLiteral("Maria")};
  // each held as the cashier holds it: F7 on a sale, the name typed in its identification, Enter
  for (qsizetype i = 0; i < clientes.size(); ++i) {
    ASSERT_TRUE(levarA(Estado::UmItem)) << dlOndeEstaOFoco().toStdString() << "\n" << dlTextosVisiveis().toStdString();
    ASSERT_NE(abrir(Qt::Key_F7), nullptr);
    // the accents as a keyboard layout sends them: a key event carrying the letter
    QWidget* campo = dlAlvoDoTeclado();
    ASSERT_NE(campo, nullptr);
    for (const QChar c : clientes.at(i)) QTest::sendKeyEvent(QTest::Click, campo, Qt::Key_unknown, QString(c), {}, 10);
    dlTeclar(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return dlValor("SELECT COUNT(*) FROM vendas WHERE status = 'SUSPENSA'") == i + 1; }))
        << dlOndeEstaOFoco().toStdString();
    ASSERT_TRUE(waitUntil([&] { return pdv_->cart().isEmpty(); }));
    pdv_->aguardarGravacoes();
    dlFecharAvisos();
  }
  ASSERT_TRUE(levarA(Estado::CarrinhoVazio));
  QWidget* d = abrir(Qt::Key_F7);
  ASSERT_NE(d, nullptr);
  auto* lista = d->findChild<VendasSuspensasScreen*>();
  ASSERT_NE(lista, nullptr) << descreverJanela(d).toStdString();
  AppDataTable* tabela = lista->findChild<AppDataTable*>();
  ASSERT_NE(tabela, nullptr);
  ASSERT_TRUE(waitUntil([&] { return tabela->view()->model()->rowCount() == clientes.size(); }));
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  if (const QString pasta = qEnvironmentVariable("BALCORA_TELAS_1366"); !pasta.isEmpty())
    d->grab().save(QDir(pasta).filePath(QStringLiteral("balcao_vendas_em_espera.png")));
  const QAbstractItemModel* m = tabela->view()->model();
  QStringList cortadas, nomes;
  for (int r = 0; r < m->rowCount(); ++r)
    for (int c = 0; c < m->columnCount(); ++c) {
      const QString texto = m->data(m->index(r, c)).toString();
      if (m->headerData(c, Qt::Horizontal).toString() == QStringLiteral("CLIENTE")) nomes << texto;
      if (tabela->cellIsCut(r, c))
        cortadas << m->headerData(c, Qt::Horizontal).toString() + QStringLiteral(" (") +
                        QString::number(tabela->view()->horizontalHeader()->sectionSize(c)) + QStringLiteral(" px): ") +
                        texto.simplified();
    }
  EXPECT_TRUE(cortadas.isEmpty()) << cortadas.join(QLatin1Char('\n')).toStdString();
  // the names the list shows are the ones held
  for (const QString& cliente : clientes)
    EXPECT_TRUE(nomes.filter(cliente).size() == 1)
        << cliente.toStdString() << " em " << nomes.join(" | ").toStdString();
}

// The restaurant's Atendimento by its keys, on the demonstration's table 4 and its open bill: F9's
// bill check and F5's closing open on their field (or confirming button), Enter acts, Escape
// leaves with nothing written and the keys back on the table map.
TEST(BalcaoTecladoAtendimento, TheTableMapsKeysOpenTheirDialogsOnAFieldAndEscapeLeavesNothingWritten) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("prefs"));
  DatabaseHelper::instance().setDatabaseFilePathForTests(dir.filePath("pdv.db"));
  auto impressoras = ImpressoraFake::instalar();
  HostSemPlugins host;
  g_janelaPrincipal = &host.window;
  host.window.resize(1366, 768);
  ASSERT_EQ(AppEntry::run(&host, {}), 0);
  host.window.show();
  host.window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&host.window));
  MainLayout* layout = dlEntrarNaRetaguardaDaDemonstracao(host.window);
  ASSERT_NE(layout, nullptr);
  GuardaDoTeste guarda;
  guarda.armar(DatabaseHelper::instance().database());

  // the store a restaurant, the cash opened at the counter
  ASSERT_TRUE(dlTornarRestaurante(layout));
  QWidget* irPdv = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (irPdv = dlVisivel(layout, "headerPdv")) != nullptr; }));
  dlComoGerenciadorDeJanelas();
  QTest::mouseClick(irPdv, Qt::LeftButton, {}, irPdv->rect().center());
  ASSERT_TRUE(
      waitUntil([&] { return layout->modoPdvAtivo() && layout->telaPdv() && layout->telaPdv()->isVisible(); }, 20000));
  PDVScreen* balcao = layout->telaPdv();
  dlFecharAvisos();
  ASSERT_TRUE(waitUntil([&] {
    dlComoGerenciadorDeJanelas();
    return !QApplication::activeModalWidget() && balcao->campoCodigo()->hasFocus();
  })) << dlOndeEstaOFoco().toStdString();
  ASSERT_TRUE(dlAbrirCaixaPorF11(QStringLiteral("5000")));
  dlFecharAvisos();
  auto* sair = balcao->findChild<AppButton*>("pdvSair");
  ASSERT_NE(sair, nullptr);
  dlPassarGuarda(sair);
  dlComoGerenciadorDeJanelas();
  sair->click();
  ASSERT_TRUE(waitUntil([&] { return !layout->modoPdvAtivo(); }, 20000));

  // table 4, whose bill the demonstration left open
  MapaMesasScreen* mapa = nullptr;
  ASSERT_TRUE(dlAbrirModulo(layout, {"navGrupo_rest_atendimento"}) && waitUntil([&] {
                return (mapa = qobject_cast<MapaMesasScreen*>(layout->telaAtual())) && mapa->isVisible() &&
                       !mapa->mesas().isEmpty();
              }));
  QWidget* cartao = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    for (QWidget* c : mapa->findChildren<QWidget*>(QStringLiteral("cartaoMesa")))
      if (c->isVisible() && c->property("numero").toInt() == 4) cartao = c;
    return cartao != nullptr;
  }));
  QWidget* toque = cartao->childAt(cartao->rect().center());
  while (toque && toque->parentWidget() != cartao) toque = toque->parentWidget();
  ASSERT_NE(toque, nullptr);
  QSignalSpy comanda(mapa, &MapaMesasScreen::comandaCarregada);
  dlComoGerenciadorDeJanelas();
  QTest::mouseClick(toque, Qt::LeftButton, {}, toque->mapFrom(cartao, cartao->rect().center()));
  ASSERT_TRUE(waitUntil([&] { return mapa->mesaSelecionada() && mapa->mesaSelecionada()->numero == 4; }) &&
              (comanda.count() > 0 || comanda.wait(5000)));
  ASSERT_TRUE(waitUntil([&] { return !mapa->itens().isEmpty(); }));
  const auto mapaComOFoco = [&] {
    return waitUntil(
        [&] {
          dlComoGerenciadorDeJanelas();
          QWidget* f = QApplication::focusWidget();
          return !QApplication::activeModalWidget() && f && (f == mapa || mapa->isAncestorOf(f));
        },
        1500);
  };
  // its lines still to send go to the kitchen first: the closing stores them before it charges
  if (mapa->pendentesNaoEnviados() > 0) {
    AppButton* enviar = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (enviar = qobject_cast<AppButton*>(dlVisivel(mapa, "botaoEnviarCozinha"))); }));
    dlPressionar(enviar);
    ASSERT_TRUE(waitUntil([&] { return mapa->pendentesNaoEnviados() == 0; }));
    dlFecharAvisos();
  }
  ASSERT_TRUE(mapaComOFoco()) << dlOndeEstaOFoco().toStdString();

  const auto retrato = [] {
    return retratoDoBanco() + QStringLiteral(" | ") +
           dlTexto("SELECT COUNT(*) || '/' || GROUP_CONCAT(status) FROM restaurante_mesas") + QStringLiteral(" | ") +
           dlTexto("SELECT COUNT(*) || '/' || GROUP_CONCAT(status) FROM restaurante_pedidos");
  };
  struct Tecla {
    Qt::Key tecla;
    const char* nome;
  };
  QStringList falhas, abertos;
  for (const Tecla& t : {Tecla{Qt::Key_F9, "F9"}, Tecla{Qt::Key_F5, "F5"}}) {
    const QString rotulo = QString::fromLatin1(t.nome);
    SCOPED_TRACE(t.nome);
    for (const bool comEnter : {false, true}) {
      ASSERT_TRUE(mapaComOFoco()) << dlOndeEstaOFoco().toStdString();
      const QString antes = retrato();
      // what the step before sent to the printer (the slip its Enter printed) is out first: the
      // slip is handed over from a background task, which a loaded machine may start late
      QThreadPool::globalInstance()->waitForDone(5000);
      ImpressaoService::instance().aguardarImpressoes();
      const int impressos = int(impressoras->jobs().size());
      entreComandos();
      dlTeclar(t.tecla);
      QPointer<QWidget> d;
      if (!waitUntil([&] { return (d = QApplication::activeModalWidget()) != nullptr; }, 2000)) {
        falhas << rotulo + QStringLiteral(": nenhum diálogo abriu");
        break;
      }
      if (auto* conta = qobject_cast<FechamentoMesaDialog*>(d.data()))
        ASSERT_TRUE(waitUntil([&] { return !conta->carregando(); }));
      (void)waitUntil(
          [&] {
            dlComoGerenciadorDeJanelas();
            return !TeclasDaAbertura::retendo() && focoDeAbertura(d, QApplication::focusWidget());
          },
          1500);
      QWidget* foco = QApplication::focusWidget();
      if (!comEnter) {
        abertos << rotulo + QStringLiteral(" ") + descreverJanela(d);
        if (!focoDeAbertura(d, foco))
          falhas << rotulo + QStringLiteral(": ") + descreverJanela(d) + QStringLiteral(" abre com o foco em ") +
                        descrever(foco);
        dlTeclar(Qt::Key_Escape);
        if (!waitUntil([&] { return d.isNull() || !d->isVisible(); }, 1500))
          falhas << rotulo + QStringLiteral(": Escape não sai de ") + descreverJanela(d);
        else if (!mapaComOFoco())
          falhas << rotulo + QStringLiteral(": depois do Escape o foco fica em ") +
                        descrever(QApplication::focusWidget());
        if (const QString agora = retrato(); agora != antes)
          falhas << rotulo + QStringLiteral(": Escape gravou: ") + antes + QStringLiteral(" -> ") + agora;
        QThreadPool::globalInstance()->waitForDone(5000);
        ImpressaoService::instance().aguardarImpressoes();
        if (impressoras->jobs().size() != impressos) falhas << rotulo + QStringLiteral(": Escape imprimiu");
      } else {
        const QString nomeDoFoco = descrever(foco);
        const QString texto = qobject_cast<QLineEdit*>(foco) ? qobject_cast<QLineEdit*>(foco)->text() : QString();
        dlTeclar(Qt::Key_Return);
        const bool agiu = waitUntil(
            [&] {
              QLineEdit* e = qobject_cast<QLineEdit*>(QApplication::focusWidget());
              return d.isNull() || !d->isVisible() || QApplication::focusWidget() != foco ||
                     QApplication::activeModalWidget() != d || (e && e->text() != texto) ||
                     impressoras->jobs().size() != impressos || retrato() != antes;
            },
            1500);
        if (!agiu) falhas << rotulo + QStringLiteral(": Enter em ") + nomeDoFoco + QStringLiteral(" não faz nada");
        fecharJanelas();
        dlFecharAvisos();
      }
    }
  }
  EXPECT_TRUE(falhas.isEmpty()) << falhas.join(QLatin1Char('\n')).toStdString() << "\nabertos:\n"
                                << abertos.join(QLatin1Char('\n')).toStdString();

  // a table is reached by Tab (and by Shift+Tab) from the product search, and Enter on its card
  // chooses it: the service is driven without a mouse. Forwards the strip follows the header
  // (the kitchen's button, the left chevron, the first card) however often it was drawn anew;
  // backwards the keys go round the window, never stopping on the screen itself, where no ring
  // shows and the arrows and Enter do nothing.
  for (const Qt::Key tecla : {Qt::Key_Tab, Qt::Key_Backtab}) {
    SCOPED_TRACE(tecla == Qt::Key_Tab ? "Tab" : "Shift+Tab");
    ASSERT_TRUE(mapaComOFoco()) << dlOndeEstaOFoco().toStdString();
    auto* busca = mapa->findChild<QWidget*>(QStringLiteral("buscaProduto"));
    ASSERT_NE(busca, nullptr);
    dlTeclar(Qt::Key_F8);
    ASSERT_TRUE(waitUntil([&] { return busca->isAncestorOf(QApplication::focusWidget()); }))
        << dlOndeEstaOFoco().toStdString();
    static constexpr std::array kAdiante{"botaoVerCozinha", "mesasAnteriores", "tocarMesa"};
    // the strip is drawn anew as the map reloads: the walk starts once it shows
    ASSERT_TRUE(waitUntil(
        [&] {
          auto* chevron = mapa->findChild<QWidget*>(QStringLiteral("mesasAnteriores"));
          return chevron && chevron->isVisible();
        },
        10000));
    QStringList caminho;
    QToolButton* cartao = nullptr;
    for (int i = 0; i < 200 && !cartao; ++i) {
      dlTeclar(tecla, tecla == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
      QWidget* agora = QApplication::focusWidget();
      // backwards the keys go round the window's header and menu on the way
      ASSERT_TRUE(agora && agora->window() == &host.window) << caminho.join(QStringLiteral(" > ")).toStdString();
      caminho << descrever(agora);
      ASSERT_NE(agora, mapa) << caminho.join(QStringLiteral(" > ")).toStdString();
      if (tecla == Qt::Key_Tab)
        ASSERT_EQ(agora->objectName().toStdString(), kAdiante.at(std::min<std::size_t>(caminho.size() - 1, 2)))
            << caminho.join(QStringLiteral(" > ")).toStdString();
      if (agora->objectName() == QLatin1String("tocarMesa") &&
          (!mapa->mesaSelecionada() || agora->property("mesaId").toString() != mapa->mesaSelecionada()->id))
        cartao = qobject_cast<QToolButton*>(agora);
    }
    ASSERT_NE(cartao, nullptr) << caminho.join(QStringLiteral(" > ")).toStdString();
    const QString mesaId = cartao->property("mesaId").toString();
    dlTeclar(Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return mapa->mesaSelecionada() && mapa->mesaSelecionada()->id == mesaId; }, 5000))
        << caminho.join(QStringLiteral(" > ")).toStdString();
    fecharJanelas();
    dlFecharAvisos();
  }
  g_janelaPrincipal = nullptr;
}

}  // namespace balcao_teclado
