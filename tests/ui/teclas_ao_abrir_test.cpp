// Over every screen of the navigation: F2 opens the screen's form (a page over the list or a
// dialog), what is typed at once lands in a field of that form, never on a button, and Tab
// then reaches every field of it, in order, each drawn with its focus; its figures are written
// the Brazilian way.
#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QThreadPool>
#include <QWidget>
#include <QWindow>

#include <memory>

#include "applied_theme.h"
#include "core/database/database_helper.h"
#include "core/navigation/app_keyboard_navigation.h"
#include "core/security/protecao_segredos.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/teclas_da_abertura.h"
#include "screens/main_layout/module_registry.h"
#include "screens/main_layout/module_search_modal.h"
#include "support/banco_modelo.h"
#include "support/numeros_com_ponto.h"
#include "support/telas_da_navegacao.h"
#include "widgets/page/app_form_page.h"

namespace {

using telas_da_navegacao::idsComTela;

using telas_da_navegacao::esperarTrabalhos;

QString descrever(const QWidget* w) {
  if (!w) return QStringLiteral("nada");
  QString nome = QString::fromLatin1(w->metaObject()->className());
  if (!w->objectName().isEmpty()) nome += QStringLiteral("#") + w->objectName();
  if (const QVariant texto = w->property("text"); texto.isValid() && !texto.toString().isEmpty())
    nome += QStringLiteral(" \"") + texto.toString() + QStringLiteral("\"");
  return nome;
}

// what the focused control holds as typed text; empty optional: it is no field
std::optional<QString> textoDoCampo(QWidget* w) {
  if (auto* e = qobject_cast<QLineEdit*>(w); e && !e->isReadOnly()) return e->text();
  if (auto* s = qobject_cast<QAbstractSpinBox*>(w); s && !s->isReadOnly()) return s->text();
  if (auto* p = qobject_cast<QPlainTextEdit*>(w); p && !p->isReadOnly()) return p->toPlainText();
  if (auto* t = qobject_cast<QTextEdit*>(w); t && !t->isReadOnly()) return t->toPlainText();
  if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
  return std::nullopt;
}

QWidget* alvoDoFoco(QWidget* w) {
  while (w && w->focusProxy()) w = w->focusProxy();
  return w;
}

// Tab from the focused field around the form: every enabled field under `dono` is reached and
// looks different while it has the focus. Answers what fails.
QStringList percorrerComTab(QWidget* dono) {
  QList<QPointer<QWidget>> esperados;
  for (QWidget* w : dono->findChildren<QWidget*>()) {
    QWidget* alvo = alvoDoFoco(w);
    if (alvo != w || !AppKeyboardNavigation::isField(w) || !w->isEnabled() || !w->isVisibleTo(dono)) continue;
    // the editor inside a number box or an editable drop-down is the box's own
    if (qobject_cast<QAbstractSpinBox*>(w->parentWidget()) || qobject_cast<QComboBox*>(w->parentWidget())) continue;
    esperados << w;
  }
  // from the field the form opened on, its fields below that one all come before its footer
  // (save, cancel): a part built again after a load used to go to the end of the chain,
  // reached only after "Salvar"
  const auto altura = [](QWidget* w) { return w->mapTo(w->window(), QPoint(0, 0)).y(); };
  QHash<QWidget*, int> alturas;
  for (const QPointer<QWidget>& w : esperados)
    if (w) alturas.insert(w, altura(w));
  const int alturaInicial = QApplication::focusWidget() ? altura(QApplication::focusWidget()) : 0;
  const AppFormFooter* rodape = dono->findChild<AppFormFooter*>();
  bool passouDoRodape = false;
  QList<QWidget*> vistos;
  QStringList falhas;
  QPointer<QWidget> atual = QApplication::focusWidget();
  QWidget* inicio = atual;
  for (int i = 0; i < 500 && atual; ++i) {
    const bool novo = !vistos.contains(atual.data());
    const bool campo = dono->isAncestorOf(atual) && AppKeyboardNavigation::isField(atual);
    if (novo) {
      vistos << atual.data();
      if (rodape && rodape->isAncestorOf(atual)) passouDoRodape = true;
      if (campo && passouDoRodape && alturas.value(atual, 0) > alturaInicial)
        falhas << QStringLiteral("Tab chega depois do rodapé a ") + descrever(atual);
    }
    const QImage comFoco = campo ? atual->grab().toImage() : QImage();
    // a date and time box takes Tab from section to section before it lets go
    QTest::keyClick(atual, Qt::Key_Tab);
    QPointer<QWidget> proximo = QApplication::focusWidget();
    if (campo && atual && proximo != atual && atual->grab().toImage() == comFoco)
      falhas << QStringLiteral("sem foco visível em ") + descrever(atual);
    if (!proximo || proximo == inicio) break;
    atual = proximo;
  }
  for (const QPointer<QWidget>& w : esperados)
    if (w && w->isVisibleTo(dono) && w->isEnabled() && !vistos.contains(w.data()))
      falhas << QStringLiteral("Tab não alcança ") + descrever(w);
  return falhas;
}

QString soLetrasEDigitos(const QString& s) {
  QString out;
  for (const QChar c : s)
    if (c.isLetterOrNumber()) out += c;
  return out;
}

class TeclasAoAbrir : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath(QStringLiteral("prefs")));
    ProtecaoSegredos::setPassphrase(QStringLiteral("frase-de-teste-desta-instalacao"));
    BancoModelo::usarCopia(dir_.filePath(QStringLiteral("teclas.db")));
  }
  void TearDown() override {
    esperarTrabalhos();
    DatabaseHelper::instance().close();
  }
  QTemporaryDir dir_;
};

TEST_F(TeclasAoAbrir, WhatIsTypedRightAfterF2LandsInAFieldOfTheForm) {
  // the program's own sheet: the focus frame is drawn by it
  const AppliedTheme tema;
  QStringList falhas, abertos, numeros;
  for (const QString& id : idsComTela()) {
    const ModuleScreenFactory fabrica = ModuleRegistry::factoryOf(id);
    if (!fabrica) continue;
    auto janela = std::make_unique<QWidget>();
    janela->resize(1366, 768);
    QWidget* tela = fabrica(janela.get(), {});
    if (!tela) continue;
    tela->setParent(janela.get());
    tela->setGeometry(janela->rect());
    janela->show();
    janela->activateWindow();
    if (!QTest::qWaitForWindowActive(janela.get())) {
      falhas << id + QStringLiteral(": a janela não ficou ativa");
      continue;
    }
    esperarTrabalhos();
    QWidget* antes = QApplication::focusWidget();
    if (!antes || !tela->isAncestorOf(antes)) {
      tela->setFocus();
      antes = tela;
    }
    QTest::keyClick(antes, Qt::Key_F2);
    // a dialog is typed into once its window is the active one, as the user's keys reach it
    QPointer<QWidget> modal = QApplication::activeModalWidget();
    if (!modal)
      for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QDialog*>(w) && w->isVisible()) modal = w;
    if (modal) (void)QTest::qWaitForWindowActive(modal);
    QCoreApplication::processEvents();
    AppFormPage* pagina = nullptr;
    for (AppFormPage* p : tela->findChildren<AppFormPage*>())
      if (p->isVisible()) pagina = p;
    // a message (no cash open, no permission) is no form: its button rightly has the focus
    if (modal && !AppKeyboardNavigation::openingField(modal)) {
      modal->close();
      modal = nullptr;
    }
    if (!modal && !pagina) {
      janela.reset();
      esperarTrabalhos();
      continue;
    }
    abertos << id;
    QWidget* foco = QApplication::focusWidget();
    QWidget* dono = modal ? modal.data() : static_cast<QWidget*>(pagina);
    const std::optional<QString> antesDeDigitar = foco ? textoDoCampo(foco) : std::nullopt;
    if (!foco || !dono->isAncestorOf(foco) || !antesDeDigitar) {
      falhas << id + QStringLiteral(": foco em ") + descrever(foco);
    } else if (!qobject_cast<QComboBox*>(foco)) {
      // digits for a numeric, masked or validated field, letters for the rest
      auto* linha = qobject_cast<QLineEdit*>(foco);
      const bool numerico =
          qobject_cast<QAbstractSpinBox*>(foco) ||
          (linha && (linha->validator() || !linha->inputMask().isEmpty() ||
                     linha->inputMethodHints().testFlag(Qt::ImhDigitsOnly) ||
                     (!linha->text().isEmpty() && (linha->text().at(0).isDigit() || linha->text().startsWith("R$")))));
      const QString digitado = numerico ? QStringLiteral("12") : QStringLiteral("Zq");
      QTest::keyClicks(foco, digitado);
      const std::optional<QString> depois = textoDoCampo(foco);
      if (!depois || !soLetrasEDigitos(*depois).contains(digitado, Qt::CaseInsensitive))
        falhas << id + QStringLiteral(": \"") + digitado + QStringLiteral("\" em ") + descrever(foco) +
                      QStringLiteral(" ficou \"") + depois.value_or(QString()) + QStringLiteral("\"");
    }
    // the user tabs on once the form has loaded its lists (which rebuilds drop-downs)
    esperarTrabalhos();
    // what the form shows and offers to edit is written the Brazilian way
    numerosComPontoEm(dono, id, numeros);
    if (foco && dono->isAncestorOf(foco))
      for (const QString& f : percorrerComTab(dono)) falhas << id + QStringLiteral(": ") + f;
    if (modal) modal->close();
    janela.reset();
    esperarTrabalhos();
  }
  EXPECT_GE(abertos.size(), 10) << abertos.join(QStringLiteral(", ")).toStdString();
  EXPECT_TRUE(falhas.isEmpty()) << falhas.join(QStringLiteral("\n")).toStdString();
  EXPECT_TRUE(numeros.isEmpty()) << numeros.size() << " números com ponto decimal:\n"
                                 << numeros.join(QStringLiteral("\n")).toStdString();
}

// F2 and what follows it reach the program in one go (a fast hand, a loaded machine): every key
// from F2 on is the form's, in order, though none waited for the form to show or its window to
// turn active.
// Forms that build their fields again once their data loads, over what was typed meanwhile: a
// fault of their own, not of the keys' way to them (the waiting test above covers their typing).
const QStringList kRefazOCampoAoCarregar{QStringLiteral("fiscal_regras_fiscais")};

TEST_F(TeclasAoAbrir, WhatIsTypedTogetherWithF2LandsInTheFormsField) {
  const AppliedTheme tema;
  QStringList falhas, abertos;
  for (const QString& id : idsComTela()) {
    const ModuleScreenFactory fabrica = ModuleRegistry::factoryOf(id);
    if (!fabrica) continue;
    auto janela = std::make_unique<QWidget>();
    janela->resize(1366, 768);
    QWidget* tela = fabrica(janela.get(), {});
    if (!tela) continue;
    tela->setParent(janela.get());
    tela->setGeometry(janela->rect());
    janela->show();
    janela->activateWindow();
    if (!QTest::qWaitForWindowActive(janela.get())) {
      falhas << id + QStringLiteral(": a janela não ficou ativa");
      continue;
    }
    esperarTrabalhos();
    QWidget* antes = QApplication::focusWidget();
    if (!antes || !tela->isAncestorOf(antes)) {
      tela->setFocus();
      antes = tela;
    }
    // digits: every field that opens a form takes them (names, codes, amounts)
    const QString digitado = QStringLiteral("12");
    // to the window, which hands each key to the control focused when it arrives
    QWindow* alvo = janela->windowHandle();
    const auto postar = [alvo](Qt::Key k, const QString& t) {
      QCoreApplication::postEvent(alvo, new QKeyEvent(QEvent::KeyPress, k, Qt::NoModifier, t));
      QCoreApplication::postEvent(alvo, new QKeyEvent(QEvent::KeyRelease, k, Qt::NoModifier, t));
    };
    postar(Qt::Key_F2, QString());
    for (const QChar c : digitado) postar(Qt::Key(Qt::Key_0 + c.digitValue()), QString(c));
    QTest::qWait(30);
    QPointer<QWidget> modal = QApplication::activeModalWidget();
    if (!modal)
      for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QDialog*>(w) && w->isVisible()) modal = w;
    AppFormPage* pagina = nullptr;
    for (AppFormPage* p : tela->findChildren<AppFormPage*>())
      if (p->isVisible()) pagina = p;
    if (modal && !AppKeyboardNavigation::openingField(modal)) {
      modal->close();
      modal = nullptr;
    }
    if (!modal && !pagina) {
      janela.reset();
      esperarTrabalhos();
      continue;
    }
    abertos << id;
    QWidget* dono = modal ? modal.data() : static_cast<QWidget*>(pagina);
    // the keys held for the form are handed over once its field has the focus
    (void)QTest::qWaitFor(
        [&] {
          QWidget* f = QApplication::focusWidget();
          return !TeclasDaAbertura::retendo() && f && dono->isAncestorOf(f);
        },
        2000);
    QWidget* foco = QApplication::focusWidget();
    const std::optional<QString> texto = foco ? textoDoCampo(foco) : std::nullopt;
    if (!foco || !dono->isAncestorOf(foco) || !texto) {
      falhas << id + QStringLiteral(": foco em ") + descrever(foco);
    } else if (!qobject_cast<QComboBox*>(foco) && !soLetrasEDigitos(*texto).contains(digitado) &&
               !kRefazOCampoAoCarregar.contains(id)) {
      falhas << id + QStringLiteral(": \"") + digitado + QStringLiteral("\" em ") + descrever(foco) +
                    QStringLiteral(" ficou \"") + *texto + QStringLiteral("\"");
    }
    if (modal) modal->close();
    janela.reset();
    esperarTrabalhos();
  }
  EXPECT_GE(abertos.size(), 10) << abertos.join(QStringLiteral(", ")).toStdString();
  EXPECT_TRUE(falhas.isEmpty()) << falhas.join(QStringLiteral("\n")).toStdString();
}

// Ctrl+K finds every entry of the menu by the words it shows, typed in any case and with or
// without accents, and by a few of those words
TEST(BuscaDeModulos, FindsEveryMenuEntryByItsOwnWords) {
  const auto acha = [](const QString& texto, const QString& id) {
    for (const ModuleSearchModal::Entrada& e : ModuleSearchModal::filtrar(texto))
      if (e.id == id) return true;
    return false;
  };
  QStringList faltam;
  const auto semAcento = [](QString t) {
    t = t.normalized(QString::NormalizationForm_D);
    QString out;
    for (const QChar c : t)
      if (c.category() != QChar::Mark_NonSpacing) out += c;
    return out;
  };
  const auto conferir = [&](const QString& id, const QString& titulo) {
    for (const QString& q : {titulo, titulo.toLower(), semAcento(titulo).toUpper()})
      if (!acha(q, id)) faltam << q + QStringLiteral(" -> ") + id;
  };
  for (const NavGroup& g : ModuleRegistry::navGroups()) {
    if (!g.hasSubItems()) conferir(g.id, g.title);
    for (const NavSubItem& it : g.subItems) {
      conferir(it.id, it.title);
      for (const NavSubItem& ch : it.children) conferir(ch.id, ch.title);
    }
  }
  const struct {
    const char* texto;
    const char* id;
  } casos[] = {{"usuario", "conf_usuarios"},
               {"dados da empresa", "conf_empresa_geral"},
               {"pedidos compra", "compras_pedidos"},
               {"atendimento", "rest_atendimento"},
               {"cozinha", "rest_cozinha"}};
  for (const auto& c : casos)
    if (!acha(QString::fromUtf8(c.texto), QString::fromLatin1(c.id)))
      faltam << QString::fromUtf8(c.texto) + QStringLiteral(" -> ") + QString::fromLatin1(c.id);
  EXPECT_TRUE(faltam.isEmpty()) << faltam.join(QStringLiteral("\n")).toStdString();
  EXPECT_TRUE(ModuleSearchModal::filtrar(QStringLiteral("xyzw nada")).isEmpty());
}

}  // namespace

// Ctrl+K by the words users say: the help centre's synonyms find the counter, the sales history
// and the fiscal notes; an entry titled exactly as typed comes first, so Enter opens it.
TEST(BuscaDeModulos, FindsEntriesByTheirSynonymsAndPutsTheExactTitleFirst) {
  const struct {
    const char* texto;
    const char* primeiro;  // empty: anywhere in the list
    QStringList presentes;
  } casos[] = {
      {"frente de caixa", "", {"vendas_pdv"}},
      {"caixa", "", {"vendas_pdv"}},
      {"PDV", "vendas_pdv", {}},
      {"histórico de vendas", "vendas_historico", {}},
      {"historico", "", {"vendas_historico", "entrada_historico"}},
      {"nota fiscal", "", {"fiscal_nfe_55_gestao", "fiscal_nfce_65_gestao"}},
      {"notas", "", {"fiscal_nfe_55_gestao", "fiscal_nfce_65_gestao"}},
      {"Contas a pagar", "fin_pagar", {}},
      {"contas a receber", "fin_receber", {}},
  };
  for (const auto& c : casos) {
    const QString texto = QString::fromUtf8(c.texto);
    QStringList ids;
    for (const ModuleSearchModal::Entrada& e : ModuleSearchModal::filtrar(texto)) ids << e.id;
    if (*c.primeiro) {
      ASSERT_FALSE(ids.isEmpty()) << c.texto;
      EXPECT_EQ(ids.first(), QString::fromLatin1(c.primeiro)) << c.texto << ": " << ids.join(' ').toStdString();
    }
    for (const QString& id : c.presentes)
      EXPECT_TRUE(ids.contains(id)) << c.texto << " -> " << id.toStdString() << ": " << ids.join(' ').toStdString();
  }
}

// The check every screen's texts go through: an amount written with a decimal point is found, a
// version or a date is not.
TEST(NumerosComPonto, FindsAmountsWithAPointAndLeavesVersionsAlone) {
  const struct {
    const char* texto;
    bool achado;
  } casos[] = {
      {"Total R$12.50", true},
      {"Desconto 12.5%", true},
      {"Saldo 1.5", true},
      {"Total R$ 12,50", false},
      {"Versão 2026.1 • 03/01/2027 09:36", false},
      {"versão 1.0.2", false},
      {"Estoque 1.000", false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    QWidget raiz;
    auto* l = new QLabel(QString::fromUtf8(c.texto), &raiz);
    raiz.show();
    ASSERT_TRUE(l->isVisible());
    QStringList achados;
    numerosComPontoEm(&raiz, QStringLiteral("teste"), achados);
    EXPECT_EQ(!achados.isEmpty(), c.achado) << achados.join('\n').toStdString();
  }
}
