// Buttons: the 550 ms guard, inactive states, tooltips and the field glossary.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <vector>

#include "core/icons/material_icons.h"
#include "core/theme/app_style.h"
#include "core/utils/app_field_glossary.h"
#include "widgets/button/app_button.h"

TEST(AppButton, GuardSwallowsSecondActivationWithin550ms) {
  int presses = 0;
  AppButton button(QStringLiteral("Salvar"), [&] { ++presses; });
  button.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
  QTest::mouseClick(&button, Qt::LeftButton);
  QTest::qWait(300);
  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_EQ(presses, 1) << "300 ms apart acts once";
  QTest::qWait(600);
  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_EQ(presses, 2) << "600 ms after the accepted one acts again";

  // keys count too, and a held Enter acts at most once per 550 ms
  QTest::qWait(600);
  button.setFocus();
  QTest::keyClick(&button, Qt::Key_Space);
  EXPECT_EQ(presses, 3);
  for (int i = 0; i < 5; ++i) QTest::keyPress(&button, Qt::Key_Return, Qt::NoModifier, 20);
  EXPECT_EQ(presses, 3);
  QTest::qWait(600);
  QTest::keyClick(&button, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(presses, 4);
}

TEST(AppButton, InactiveButtonsDoNothingAndExplainWhy) {
  struct Case {
    const char* label;
    bool hasAction;
    bool enabled;
    bool loading;
    const char* tooltip;
  };
  const Case cases[] = {
      {"Salvar", false, true, false, "Preencha os campos obrigatórios para prosseguir."},
      {"Emitir NF-e", true, false, false, "Preencha os dados fiscais obrigatórios para emitir."},
      {"Fechar", true, true, true, "Esta ação não está disponível no momento."},
  };
  for (const Case& c : cases) {
    int presses = 0;
    AppButton b(QString::fromUtf8(c.label), c.hasAction ? std::function<void()>([&] { ++presses; }) : nullptr);
    b.setActionEnabled(c.enabled);
    b.setLoading(c.loading);
    b.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&b));
    QTest::mouseClick(&b, Qt::LeftButton);
    QTest::keyClick(&b, Qt::Key_Space);
    EXPECT_EQ(presses, 0) << c.label;
    EXPECT_FALSE(b.isActive());
    EXPECT_EQ(b.focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(b.cursor().shape(), Qt::ForbiddenCursor);
    EXPECT_EQ(b.toolTip(), QString::fromUtf8(c.tooltip)) << c.label;
  }
}

// A button busy under the keyboard's focus (Qt moves the focus off a disabled control) takes it
// back when it can act again; one the user left meanwhile does not pull the focus back.
TEST(AppButton, BusyButtonTakesTheFocusBackUnlessTheUserMovedIt) {
  QWidget janela;
  auto* linha = new QHBoxLayout(&janela);
  auto* emitir = new AppButton(QStringLiteral("Emitir"), [] {});
  auto* outro = new AppButton(QStringLiteral("Alterar"), [] {});
  auto* campo = new QLineEdit;
  linha->addWidget(emitir);
  linha->addWidget(outro);
  linha->addWidget(campo);
  janela.show();
  janela.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
  emitir->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(emitir->hasFocus());

  emitir->setLoading(true);
  emitir->setActionEnabled(false);
  EXPECT_FALSE(emitir->hasFocus());
  emitir->setActionEnabled(true);
  EXPECT_FALSE(emitir->hasFocus()) << "still loading: it cannot act yet";
  emitir->setLoading(false);
  EXPECT_TRUE(emitir->hasFocus());

  emitir->setActionEnabled(false);
  campo->setFocus(Qt::TabFocusReason);
  emitir->setActionEnabled(true);
  EXPECT_TRUE(campo->hasFocus());
  EXPECT_FALSE(emitir->hasFocus());
}

// However it was disabled (setEnabled, as a screen disables its buttons while it works, or
// setActionEnabled), and though another window was active then (the administrator's release
// that starts the act is closing), a button holding its window's focus gets it back.
TEST(AppButton, DisabledButtonGetsItsWindowsFocusBackEitherWayAndUnderAnotherWindow) {
  struct Caso {
    const char* nome;
    bool porSetEnabled;
    bool outraJanelaAtiva;
  };
  const Caso casos[] = {
      {"setEnabled", true, false},
      {"setEnabled sob outra janela", true, true},
      {"setActionEnabled sob outra janela", false, true},
  };
  for (const Caso& c : casos) {
    QWidget janela;
    auto* linha = new QHBoxLayout(&janela);
    auto* iniciar = new AppButton(QStringLiteral("Iniciar"), [] {});
    auto* proximo = new AppButton(QStringLiteral("Abrir Log"), [] {});
    linha->addWidget(iniciar);
    linha->addWidget(proximo);
    janela.show();
    janela.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&janela)) << c.nome;
    iniciar->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(iniciar->hasFocus()) << c.nome;

    QWidget liberacao;
    if (c.outraJanelaAtiva) {
      liberacao.show();
      liberacao.activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(&liberacao)) << c.nome;
      ASSERT_EQ(janela.focusWidget(), iniciar) << c.nome;
    }
    auto habilitar = [&](bool sim) {
      if (c.porSetEnabled)
        iniciar->setEnabled(sim);
      else
        iniciar->setActionEnabled(sim);
    };
    habilitar(false);
    EXPECT_FALSE(iniciar->isEnabled()) << c.nome;
    EXPECT_FALSE(iniciar->isActive()) << c.nome;
    if (c.outraJanelaAtiva) {
      liberacao.hide();
      janela.activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(&janela)) << c.nome;
    }
    EXPECT_FALSE(iniciar->hasFocus()) << c.nome;
    habilitar(true);
    EXPECT_TRUE(iniciar->hasFocus()) << c.nome << ": Enter would act on the next control";
    EXPECT_TRUE(iniciar->isActive()) << c.nome;
  }
}

// A screen busy with one of its buttons disables the whole row, then enables it again in order:
// the focus Qt passed along the row goes back to the button that had it.
TEST(AppButton, ARowDisabledTogetherGivesTheFocusBackToTheButtonThatHadIt) {
  // an icon button among them (a panel's refresh) is disabled by a screen the same way
  QWidget janela;
  auto* linha = new QHBoxLayout(&janela);
  std::vector<QPushButton*> botoes;
  for (const char* rotulo : {"Testar conexão", "Migrar dados", "Salvar e ativar"}) {
    botoes.push_back(new AppButton(QString::fromUtf8(rotulo), [] {}));
    linha->addWidget(botoes.back());
  }
  botoes.insert(botoes.begin() + 1, new AppIconButton(QStringLiteral("refresh"), {}, [] {}));
  linha->insertWidget(1, botoes[1]);
  auto habilitar = [&](bool sim) {
    for (QPushButton* b : botoes) {
      if (auto* a = qobject_cast<AppButton*>(b))
        a->setEnabled(sim);
      else
        static_cast<AppIconButton*>(b)->setEnabled(sim);
    }
  };
  auto* lista = new QLineEdit;
  auto* outro = new QLineEdit;
  linha->addWidget(lista);
  linha->addWidget(outro);
  janela.show();
  janela.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
  for (std::size_t focado = 0; focado < botoes.size(); ++focado) {
    SCOPED_TRACE(focado);
    botoes[focado]->setFocus(Qt::TabFocusReason);
    habilitar(false);
    EXPECT_EQ(janela.focusWidget(), lista);
    habilitar(true);
    EXPECT_TRUE(botoes[focado]->hasFocus());
  }
  // the user moved on meanwhile: no button takes it back
  botoes[1]->setFocus(Qt::TabFocusReason);
  habilitar(false);
  outro->setFocus(Qt::TabFocusReason);
  habilitar(true);
  EXPECT_TRUE(outro->hasFocus());
}

TEST(AppButton, TooltipRules) {
  EXPECT_EQ(AppButton::tooltipFor(QStringLiteral("Sincronizar agora"), {}, {}, true),
            QStringLiteral("Envia as alterações pendentes e consulta atualizações disponíveis."));
  EXPECT_EQ(AppButton::tooltipFor(QStringLiteral("Salvar"), {}, {}, true), QString());
  EXPECT_EQ(AppButton::tooltipFor(QStringLiteral("Salvar"), {}, QStringLiteral("Ctrl+S"), true),
            QStringLiteral("Salvar (Ctrl+S)"));
  EXPECT_EQ(
      AppButton::tooltipFor(QStringLiteral("Salvar"), QStringLiteral("Grava (Ctrl+S)"), QStringLiteral("Ctrl+S"), true),
      QStringLiteral("Grava (Ctrl+S)"));
  EXPECT_EQ(AppButton::tooltipFor(QStringLiteral("Salvar"), {}, QStringLiteral("Ctrl+S"), false),
            QStringLiteral("Preencha os campos obrigatórios para prosseguir. (Ctrl+S)"));

  EXPECT_DOUBLE_EQ(AppButtonMetrics::of(AppButtonSize::compact).shortcutFontSize(), 9.5);
  EXPECT_DOUBLE_EQ(AppButtonMetrics::of(AppButtonSize::large).shortcutFontSize(), 12.0);

  EXPECT_EQ(AppIconButton::standardTooltip(QStringLiteral("edit_outlined")), QStringLiteral("Editar registro"));
  EXPECT_EQ(AppIconButton::standardTooltip(QStringLiteral("rocket")), QStringLiteral("Ação"));
}

TEST(AppButton, LoadingShowsLoadingLabelAndEmptyButtonKeepsItsHeight) {
  AppButton b(QStringLiteral("Salvar"), [] {});
  b.setEmphasis(AppButtonEmphasis::primary);
  b.setLoadingLabel(QStringLiteral("Salvando..."));
  b.setLoading(true);
  b.show();
  auto* text = b.findChild<QLabel*>(QStringLiteral("appButtonText"));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(), QStringLiteral("Salvando..."));
  EXPECT_TRUE(b.findChild<QWidget*>(QStringLiteral("appButtonSpinner"))->isVisible());

  AppButton empty(QString(), [] {});
  empty.setButtonSize(AppButtonSize::large);
  EXPECT_EQ(empty.sizeHint().height(), 48);
  EXPECT_GE(empty.sizeHint().width(), 40);
}

// The label's colour comes from the kit's sheet by the button's emphasis and state: set before the
// button is first shown or changed on one already shown, the same state paints the same colour.
TEST(AppButton, LabelColourFollowsEmphasisAndStateSetBeforeOrAfterShown) {
  AppStyle::apply();
  struct Case {
    const char* nome;
    AppButtonEmphasis emphasis;
    bool enabled;
  };
  const Case cases[] = {{"primary", AppButtonEmphasis::primary, true},
                        {"primary inactive", AppButtonEmphasis::primary, false},
                        {"danger", AppButtonEmphasis::danger, true},
                        {"standard inactive", AppButtonEmphasis::standard, false}};
  const auto cor = [](AppButton& b) {
    return b.findChild<QLabel*>(QStringLiteral("appButtonText"))->palette().color(QPalette::WindowText);
  };
  QList<QColor> cores;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nome);
    AppButton antes(QStringLiteral("Salvar"), [] {});
    antes.setEmphasis(c.emphasis);
    antes.setActionEnabled(c.enabled);
    antes.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&antes));
    AppButton depois(QStringLiteral("Salvar"), [] {});
    depois.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&depois));
    depois.setEmphasis(c.emphasis);
    depois.setActionEnabled(c.enabled);
    EXPECT_EQ(cor(depois).name(QColor::HexArgb), cor(antes).name(QColor::HexArgb));
    cores << cor(antes);
  }
  EXPECT_EQ(cores[2], QColor(0xDC, 0x26, 0x26));
  EXPECT_EQ(cores[3], QColor(0x94, 0xA3, 0xB8));
  EXPECT_NE(cores[0], cores[1]);
}

// Every kind of kit button, disabled by its own state, by a container holding a row of actions
// back, or through QWidget's own setEnabled, looks the same disabled (not as it looks enabled, and
// with the cursor that says so), and looks enabled again once it can act.
TEST(AppButton, EveryKindLooksDisabledHoweverItWasDisabled) {
  AppStyle::apply();
  const QList<AppButtonKind> tipos = appButtonKinds();
  ASSERT_FALSE(tipos.isEmpty());
  for (const AppButtonKind& tipo : tipos) {
    SCOPED_TRACE(tipo.nome.toStdString());
    QWidget janela;
    auto* v = new QVBoxLayout(&janela);
    QWidget* linhas[4];
    QPushButton* botoes[4];
    for (int i = 0; i < 4; ++i) {
      linhas[i] = new QWidget(&janela);
      auto* h = new QHBoxLayout(linhas[i]);
      botoes[i] = tipo.criar(linhas[i]);
      h->addWidget(botoes[i]);
      v->addWidget(linhas[i]);
    }
    janela.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
    // none holds the focus: its ring would tell one button from another
    if (QWidget* f = janela.focusWidget()) f->clearFocus();
    QPushButton* ativo = botoes[0];
    tipo.habilitar(botoes[1], false);
    linhas[2]->setEnabled(false);
    static_cast<QWidget*>(botoes[3])->setEnabled(false);
    QCoreApplication::processEvents();
    const auto aparencia = [](QPushButton* b) { return b->grab().toImage(); };
    const QImage desativado = aparencia(botoes[1]);
    ASSERT_FALSE(desativado == aparencia(ativo)) << "disabled looks as enabled";
    const char* modos[] = {"", "its own state", "a container", "QWidget::setEnabled"};
    for (int i = 1; i < 4; ++i) {
      EXPECT_FALSE(botoes[i]->isEnabled()) << modos[i];
      EXPECT_TRUE(aparencia(botoes[i]) == desativado) << modos[i];
      EXPECT_EQ(botoes[i]->cursor().shape(), Qt::ForbiddenCursor) << modos[i];
    }
    EXPECT_EQ(ativo->cursor().shape(), Qt::PointingHandCursor);
    // given back its container, it looks as it acts again
    linhas[2]->setEnabled(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(aparencia(botoes[2]) == aparencia(ativo));
    EXPECT_EQ(botoes[2]->cursor().shape(), Qt::PointingHandCursor);
  }
}

TEST(AppIconButton, SharesTheGuard) {
  int presses = 0;
  AppIconButton b(QStringLiteral("edit_outlined"), QString(), [&] { ++presses; });
  b.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&b));
  EXPECT_EQ(b.toolTip(), QStringLiteral("Editar registro"));
  QTest::mouseClick(&b, Qt::LeftButton);
  QTest::mouseClick(&b, Qt::LeftButton);
  EXPECT_EQ(presses, 1);
}

// A page header takes over buttons made without a parent; the glyph must keep the icon font,
// else the text font draws the private-use code point as another sign.
TEST(AppButton, IconKeepsGlyphFontWhenPlacedAfterCreation) {
  if (!MaterialIcons::ensureLoaded()) GTEST_SKIP() << "icon font not installed";
  const QFont antes = QApplication::font();
  QFont texto(QStringLiteral("DejaVu Sans"));
  texto.setFamilies({QStringLiteral("DejaVu Sans")});
  QApplication::setFont(texto);
  AppStyle::apply();
  QWidget page;
  auto* b = AppButton::primary(QStringLiteral("Nova Natureza"), [] {});
  b->setIconName(QStringLiteral("add_rounded"));
  auto* row = new QHBoxLayout(&page);
  b->setParent(&page);
  row->addWidget(b);
  page.show();
  auto* icon = b->findChild<QLabel*>(QStringLiteral("appButtonIcon"));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->text(), MaterialIcons::glyph(QStringLiteral("add")));
  EXPECT_EQ(icon->font().family().toStdString(), MaterialIcons::family().toStdString());
  QApplication::setFont(antes);
}

TEST(AppFieldGlossary, LooksUpExactThenLoosely) {
  struct Case {
    const char* label;
    const char* startOfHint;  // "" means none
  };
  const Case cases[] = {
      {"CFOP *", "Código que identifica a natureza"},
      {"Código IBGE do Município", "Código oficial que identifica o município."},
      {"Série NFC-e Atribuída *", "Identificação da sequência"},
      {"NCM/SH", "Classificação fiscal"},
      {"CSOSN/CST: ", "Código de Situação da Operação no Simples"},
      {"CST PIS", "Código de Situação Tributária do PIS."},
      {"Margem Líquida (%)", ""},
      {" * * ", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    const QString hint = AppFieldGlossary::getHintFor(QString::fromUtf8(c.label));
    if (*c.startOfHint == '\0') {
      EXPECT_TRUE(hint.isEmpty()) << c.label << " -> " << hint.toStdString();
    } else {
      EXPECT_TRUE(hint.startsWith(QString::fromUtf8(c.startOfHint))) << c.label << " -> " << hint.toStdString();
    }
  }
}
