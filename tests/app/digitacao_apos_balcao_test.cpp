// What is typed into a back-office form after the counter was open stays in that form: the
// counter, still built but hidden, never takes the keyboard back (its idle screen included).
#include "core/audit/audit_context.h"
#include "core/database/database_helper.h"
#include "providers/app_state_registry.h"
#include "repositories/configuracao_repository.h"
#include "screens/main_layout/main_layout.h"
#include "screens/pdv/pdv_screen.h"
#include "screens/usuarios/usuarios_screen.h"
#include "shell2_fixture.h"
#include "support/banco_modelo.h"
#include "support/guarda_outbox.h"
#include "support/preparo_do_teste.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_text_field.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A keyboard: each key goes to the control that has the focus when it is pressed, with the
// event loop turning between keys as it does between real key presses.
void teclar(const QString& texto) {
  for (const QChar c : texto) {
    QWidget* alvo = QApplication::focusWidget();
    ASSERT_NE(alvo, nullptr);
    QTest::keyClick(alvo, c.toLatin1());
    QCoreApplication::processEvents();
  }
}

std::string ondeEstaOFoco() {
  QWidget* f = QApplication::focusWidget();
  QWidget* a = QApplication::activeWindow();
  QString caminho;
  for (QWidget* w = f; w; w = w->parentWidget())
    caminho +=
        QString::fromLatin1(w->metaObject()->className()) + QLatin1Char('#') + w->objectName() + QLatin1Char('<');
  return QStringLiteral("foco %1 / janela ativa %2")
      .arg(f ? caminho : QStringLiteral("nenhum"),
           a ? QString::fromLatin1(a->metaObject()->className()) + QLatin1Char('#') + a->objectName()
             : QStringLiteral("nenhuma"))
      .toStdString();
}

AppTextField* campoPelaDica(QWidget* raiz, const QString& dica) {
  for (AppTextField* f : raiz->findChildren<AppTextField*>())
    if (f->isVisible() && f->input()->placeholderText() == dica) return f;
  return nullptr;
}

TEST(DigitacaoAposBalcao, WhatIsTypedInABackOfficeFormNeverReachesTheCounterLeftBehind) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  AuditContext::clear();
  BancoModelo::usarCopia(dir.filePath("pdv.db"));
  // the counter's idle screen after one second: the moment the keyboard used to move
  constexpr int kInatividadeSeg = 1;
  {
    const auto preparo = preparoDoTeste();
    ConfiguracaoRepository cfg;
    cfg.set(QStringLiteral("tela_descanso_empresa_ativa"), QStringLiteral("1"));
    cfg.set(QStringLiteral("tela_descanso_tempo_inatividade_seg"), QString::number(kInatividadeSeg));
  }
  // the counter and the back office write nothing here that the other terminals would miss
  GuardaDoTeste guarda;
  guarda.armar(DatabaseHelper::instance().database());
  {
    auto* usuarios = new UsuariosShell2;
    usuarios->lista = {
        usuarioShell2(QStringLiteral("u-admin"), QStringLiteral("Ana Souza"), QStringLiteral("ana"), true)};
    usuarios->logado = usuarios->lista.first();
    usuarios->permitidos = {"pdv", "vendas", "configuracoes", "usuarios", "dashboard"};
    std::array<AppStateRegistry::Factory, kHolderCount> f{};
    const auto padrao = AppStateRegistry::fabricasPadrao();
    f[static_cast<int>(HolderId::configuracao)] = padrao[static_cast<int>(HolderId::configuracao)];
    f[static_cast<int>(HolderId::usuario)] = [usuarios](QObject* p) -> QObject* {
      usuarios->setParent(p);
      return usuarios;
    };
    BalcaoNoLayoutShell2 balcaoNoLayout(f);
    QMainWindow& window = balcaoNoLayout.window;
    QPointer<MainLayout> layout = balcaoNoLayout.layout;
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_TRUE(waitUntil([&] { return layout && layout->modoPdvAtivo() && layout->telaPdv(); }));
    QPointer<PDVScreen> balcao = layout->telaPdv();
    ASSERT_TRUE(waitUntil([&] { return balcao->campoCodigo()->hasFocus(); }));

    // to the back office, the counter kept (hidden) for the way back
    auto* sair = balcao->findChild<AppButton*>(QStringLiteral("pdvSair"));
    ASSERT_NE(sair, nullptr);
    QTest::mouseClick(sair, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !layout->modoPdvAtivo(); }));
    ASSERT_TRUE(balcao);
    layout->navegarPara(QStringLiteral("conf_usuarios"));
    UsuariosScreen* usuariosTela = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (usuariosTela = layout->findChild<UsuariosScreen*>()) != nullptr; }));
    usuariosTela->abrirNovo();
    AppTextField* nome = nullptr;
    AppTextField* login = nullptr;
    ASSERT_TRUE(waitUntil([&] {
      nome = campoPelaDica(usuariosTela, QStringLiteral("ex: Maria da Silva Souza"));
      login = campoPelaDica(usuariosTela, QStringLiteral("ex: operador"));
      return nome && login;
    }));
    EXPECT_FALSE(balcao->isVisible());
    // the form puts the focus on its first control once shown; the click comes after, as a hand's does
    ASSERT_TRUE(waitUntil([&] {
      QWidget* f = QApplication::focusWidget();
      return f && usuariosTela->isAncestorOf(f);
    })) << ondeEstaOFoco();
    QTest::mouseClick(nome->input(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return nome->input()->hasFocus(); }));

    // the idle time of the hidden counter runs out while the form is on screen: the fault
    // only shows once it has, so this waits for that time to pass
    QElapsedTimer desde;
    desde.start();
    ASSERT_TRUE(waitUntil([&] { return desde.elapsed() > kInatividadeSeg * 1000 + 600; }));
    EXPECT_TRUE(nome->input()->hasFocus()) << "the focus left the form by itself: " << ondeEstaOFoco();

    teclar(QStringLiteral("Ana Caixa"));
    EXPECT_EQ(nome->text().toStdString(), "Ana Caixa");
    EXPECT_EQ(balcao->campoCodigo()->text().toStdString(), "");

    // a scanner's burst into the next field: the whole code, nothing to the counter
    QTest::mouseClick(login->input(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return login->input()->hasFocus(); }));
    teclar(QStringLiteral("7891000000038"));
    EXPECT_EQ(login->text().toStdString(), "7891000000038");
    EXPECT_EQ(balcao->campoCodigo()->text().toStdString(), "");
    EXPECT_EQ(nome->text().toStdString(), "Ana Caixa");

    // and the counter, opened again, starts with an empty scan field; the typed form asks first
    layout->navegarPara(QStringLiteral("pdv"));
    QWidget* pergunta = nullptr;
    ASSERT_TRUE(waitUntil([&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == QLatin1String("formDescartarAlteracoes")) pergunta = w;
      return pergunta != nullptr;
    }));
    auto* descartar = pergunta->findChild<AppButton*>(QStringLiteral("formDescartarESair"));
    ASSERT_NE(descartar, nullptr);
    QTest::qWait(AppButton::kGuardMs + 30);
    QTest::mouseClick(descartar, Qt::LeftButton);
    ASSERT_TRUE(
        waitUntil([&] { return layout->modoPdvAtivo() && layout->telaPdv() && layout->telaPdv()->isVisible(); }));
    EXPECT_EQ(layout->telaPdv()->campoCodigo()->text().toStdString(), "");
  }
  guarda.verificar();
  DatabaseHelper::instance().close();
  AuditContext::clear();
}

}  // namespace
