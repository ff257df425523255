#include "dia_da_loja_apoio.h"

#include "core/database/database_helper.h"
#include "core/navigation/app_screen_shortcuts.h"
#include "screens/configuracoes/empresa_configuracoes_screen.h"
#include "screens/main_layout/main_layout.h"
#include "screens/pdv/dialogs/abrir_caixa_dialog.h"
#include "shell_test_support.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_text_field.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <algorithm>

qint64 dlValor(const QString& sql, const QVariantList& args) {
  const DbRows r = DatabaseHelper::instance().database()->rawQuery(sql, args);
  return r.isEmpty() || r.first().isEmpty() ? -1 : r.first().first().toLongLong();
}

QString dlTexto(const QString& sql, const QVariantList& args) {
  const DbRows r = DatabaseHelper::instance().database()->rawQuery(sql, args);
  return r.isEmpty() || r.first().isEmpty() ? QString() : r.first().first().toString();
}

QString dlOndeEstaOFoco() {
  QWidget* f = QApplication::focusWidget();
  QWidget* a = QApplication::activeWindow();
  QWidget* m = QApplication::activeModalWidget();
  return QStringLiteral("foco: %1 %2 / janela ativa: %3 %4 / modal: %5 %6")
      .arg(f ? QString::fromLatin1(f->metaObject()->className()) : QStringLiteral("nenhum"),
           f ? f->objectName() : QString(),
           a ? QString::fromLatin1(a->metaObject()->className()) : QStringLiteral("nenhuma"),
           a ? a->objectName() : QString(),
           m ? QString::fromLatin1(m->metaObject()->className()) : QStringLiteral("nenhum"),
           m ? m->objectName() : QString());
}

QWidget* g_janelaPrincipal = nullptr;

// What a window manager does when a window closes: the top window left takes the
// activation. The offscreen platform leaves none active.
void dlComoGerenciadorDeJanelas() {
  if (QApplication::activeWindow()) return;
  QWidget* topo = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : g_janelaPrincipal;
  if (!topo) return;
  topo->activateWindow();
  (void)QTest::qWaitForWindowActive(topo, 2000);
}

// What a keyboard does: the key goes to the focused control of the active window.
QWidget* dlAlvoDoTeclado() {
  dlComoGerenciadorDeJanelas();
  if (QWidget* f = QApplication::focusWidget()) return f;
  return QApplication::activeWindow();
}

// A screen takes one function key per interval of its shortcuts: the next key waits out what is
// left of it (a key inside it is dropped, as a bounced key is).
static void dlPassarIntervaloDasTeclas(QWidget* alvo) {
  static QElapsedTimer ultima;
  int intervalo = 300;
  for (QWidget* w = alvo; w; w = w->parentWidget())
    if (auto* a = w->findChild<AppScreenShortcuts*>(QString(), Qt::FindDirectChildrenOnly)) {
      intervalo = a->debouncer().intervalMs() + 30;
      break;
    }
  if (ultima.isValid() && ultima.elapsed() < intervalo) QTest::qWait(int(intervalo - ultima.elapsed()));
  ultima.start();
}

void dlTeclar(Qt::Key k, Qt::KeyboardModifiers mod) {
  QWidget* alvo = dlAlvoDoTeclado();
  ASSERT_NE(alvo, nullptr) << dlOndeEstaOFoco().toStdString();
  if (k >= Qt::Key_F1 && k <= Qt::Key_F12) dlPassarIntervaloDasTeclas(alvo);
  QTest::keyClick(alvo, k, mod);
}

void dlTeclarAtalho(Qt::Key k, Qt::KeyboardModifiers mod) {
  QWidget* alvo = dlAlvoDoTeclado();
  ASSERT_NE(alvo, nullptr) << dlOndeEstaOFoco().toStdString();
  dlPassarIntervaloDasTeclas(alvo);
  QTest::keyClick(alvo, k, mod);
}

// A hand types: some tens of milliseconds between keys.
void dlDigitar(const QString& t) {
  QWidget* alvo = dlAlvoDoTeclado();
  ASSERT_NE(alvo, nullptr) << dlOndeEstaOFoco().toStdString();
  QTest::keyClicks(alvo, t, Qt::NoModifier, 45);
}

// A scanner: the whole code and Enter at once.
void dlLerCodigo(const QString& codigo) {
  QWidget* alvo = dlAlvoDoTeclado();
  ASSERT_NE(alvo, nullptr) << dlOndeEstaOFoco().toStdString();
  QTest::keyClicks(alvo, codigo);
  QTest::keyClick(alvo, Qt::Key_Return);
}

// A dialog ready for the next key: it is the window on top and the focus is one of its controls.
bool dlProntoParaTeclas(QWidget* dialogo) {
  dlComoGerenciadorDeJanelas();
  QWidget* f = QApplication::focusWidget();
  return dialogo && QApplication::activeModalWidget() == dialogo && f && (f == dialogo || dialogo->isAncestorOf(f));
}

QString dlTextosVisiveis() {
  QStringList out;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible())
      for (QLabel* l : w->findChildren<QLabel*>())
        if (l->isVisible()) out << l->text();
  return out.join(QLatin1Char('\n'));
}

// The popups that report an outcome: closed with Esc, as the cashier does; each one awaited
// until it is no longer the one on top.
void dlFecharAvisos() {
  for (int i = 0; i < 6 && QApplication::activeModalWidget(); ++i) {
    QPointer<QWidget> aviso = QApplication::activeModalWidget();
    QTest::keyClick(aviso, Qt::Key_Escape);
    (void)QTest::qWaitFor([&] { return aviso.isNull() || QApplication::activeModalWidget() != aviso; }, 1000);
  }
}

AppButton* dlBotao(QWidget* raiz, const QString& rotulo) {
  for (AppButton* b : raiz->findChildren<AppButton*>())
    if (b->isVisible() && (b->text() == rotulo || b->label() == rotulo)) return b;
  return nullptr;
}

// A button ignores a second press within its guard time: a button this scenario pressed that
// recently is waited for until the guard lets the press through; any other goes at once.
void dlPassarGuarda(QWidget* b) {
  struct Toque {
    QPointer<QWidget> botao;
    QElapsedTimer quando;
  };
  static QList<Toque> toques;
  const qint64 guarda = AppButton::kGuardMs + 30;
  toques.removeIf([&](const Toque& t) { return t.botao.isNull() || t.quando.elapsed() >= guarda; });
  for (const Toque& t : toques)
    if (t.botao == b) QTest::qWait(int(std::max<qint64>(0, guarda - t.quando.elapsed())));
  toques.removeIf([b](const Toque& t) { return t.botao == b; });
  Toque novo{b, {}};
  novo.quando.start();
  toques << novo;
}

// A button reached and pressed by the keyboard: focus on it, then Space.
void dlPressionar(QWidget* b) {
  ASSERT_NE(b, nullptr);
  dlPassarGuarda(b);
  b->setFocus(Qt::TabFocusReason);
  QTest::keyClick(b, Qt::Key_Space);
}

QString dlRodar(const QString& programa, const QStringList& args) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(programa, args);
  p.waitForFinished(60000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

// A field typed as a hand types it: focus, everything selected, the text.
void dlPreencher(QLineEdit* campo, const QString& texto) {
  ASSERT_NE(campo, nullptr);
  // typed only once its window has the keys (a window manager activates the top window when none
  // is): a dialog just closed gives them back a moment later, and a field that then loses them
  // drops its selection
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        dlComoGerenciadorDeJanelas();
        return campo->window()->isActiveWindow();
      },
      5000))
      << dlOndeEstaOFoco().toStdString();
  campo->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(QTest::qWaitFor([&] { return campo->hasFocus(); }, 2000)) << dlOndeEstaOFoco().toStdString();
  QTest::keyClick(campo, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(campo, texto, Qt::NoModifier, 15);
}

void dlDigitarAoAbrir(QLineEdit* campo, const QString& texto) {
  ASSERT_NE(campo, nullptr);
  ASSERT_EQ(dlAlvoDoTeclado(), campo) << dlOndeEstaOFoco().toStdString();
  QTest::keyClicks(campo, texto);
  QString digitos;
  for (const QChar c : campo->text())
    if (c.isLetterOrNumber()) digitos += c;
  EXPECT_EQ(digitos, texto) << campo->text().toStdString();
}

QWidget* dlVisivel(QWidget* raiz, const char* nome) {
  for (QWidget* w : raiz->findChildren<QWidget*>(QString::fromLatin1(nome)))
    if (w->isVisible()) return w;
  return nullptr;
}

bool dlPressionarBotao(QWidget* raiz, const QString& rotulo) {
  AppButton* b = nullptr;
  if (!waitUntil([&] { return (b = dlBotao(raiz, rotulo)) != nullptr; })) return false;
  dlPressionar(b);
  return true;
}

bool dlAbrirCaixaPorF11(const QString& valor) {
  dlTeclar(Qt::Key_F11);
  AbrirCaixaDialog* abertura = nullptr;
  if (!waitUntil([&] { return (abertura = dlModal<AbrirCaixaDialog>()) != nullptr; })) {
    ADD_FAILURE() << "F11 não abriu o caixa; " << dlOndeEstaOFoco().toStdString();
    return false;
  }
  if (!waitUntil([&] { return abertura->campoValor()->input()->hasFocus(); })) {
    ADD_FAILURE() << "o valor da abertura não recebeu o foco";
    return false;
  }
  dlDigitar(valor);
  dlTeclar(Qt::Key_Return);
  return waitUntil([] { return dlValor("SELECT COUNT(*) FROM caixas WHERE status = 'ABERTO'") == 1; });
}

MainLayout* dlEntrarNaRetaguardaDaDemonstracao(QWidget& janela) {
  QPushButton* demo = nullptr;
  if (!waitUntil([&] { return (demo = janela.findChild<QPushButton*>("semEmpresaDemo")) && demo->isVisible(); },
                 15000)) {
    ADD_FAILURE() << "a demonstração não foi oferecida; " << dlTextosVisiveis().toStdString();
    return nullptr;
  }
  demo->click();
  if (!waitUntil(
          [&] {
            auto* senha = janela.findChild<QLineEdit*>("loginSenha");
            return senha && senha->isVisible() && !senha->text().isEmpty();
          },
          60000)) {
    ADD_FAILURE() << "o login da demonstração não foi preenchido; " << dlTextosVisiveis().toStdString();
    return nullptr;
  }
  dlPressionar(janela.findChild<QPushButton*>("loginEntrar"));
  MainLayout* layout = nullptr;
  if (!waitUntil(
          [&] {
            layout = janela.findChild<MainLayout*>();
            return layout && layout->isVisible() && !layout->modoPdvAtivo();
          },
          30000)) {
    ADD_FAILURE() << "a retaguarda não abriu; " << dlTextosVisiveis().toStdString();
    return nullptr;
  }
  dlFecharAvisos();
  return layout;
}

bool dlAbrirModulo(MainLayout* layout, const QStringList& caminho) {
  for (int i = 0; i < caminho.size(); ++i) {
    dlComoGerenciadorDeJanelas();
    if (i + 1 < caminho.size() && dlVisivel(layout, caminho.at(i + 1).toLatin1().constData())) continue;
    QWidget* w = nullptr;
    if (!waitUntil([&] { return (w = dlVisivel(layout, caminho.at(i).toLatin1().constData())) != nullptr; }))
      return false;
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
  }
  return true;
}

bool dlTornarRestaurante(MainLayout* layout) {
  if (!dlAbrirModulo(layout, {QStringLiteral("navGrupo_configuracoes"), QStringLiteral("navItem_conf_empresa_geral")}))
    return false;
  EmpresaConfiguracoesScreen* config = nullptr;
  if (!waitUntil([&] { return (config = qobject_cast<EmpresaConfiguracoesScreen*>(layout->telaAtual())) != nullptr; }))
    return false;
  AppRadio* restaurante = nullptr;
  if (!waitUntil([&] {
        for (AppRadio* r : config->findChildren<AppRadio*>())
          if (r->isVisible() && !r->isSelected()) restaurante = r;
        return restaurante != nullptr;
      }))
    return false;
  dlComoGerenciadorDeJanelas();
  restaurante->setFocus(Qt::TabFocusReason);
  dlTeclar(Qt::Key_Space);
  AppButton* salvar = nullptr;
  for (AppButton* b : config->findChildren<AppButton*>())
    if (b->isVisible() && b->text().contains(QStringLiteral("Salvar Alterações"))) salvar = b;
  if (!salvar) return false;
  dlPressionar(salvar);
  const bool feito = waitUntil([] {
    return dlTexto(QStringLiteral("SELECT valor FROM configuracoes WHERE chave = 'tipo_estabelecimento'")) ==
           QStringLiteral("RESTAURANTE");
  });
  dlFecharAvisos();
  return feito;
}
