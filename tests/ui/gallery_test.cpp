// Renders a small gallery of the kit with the application style sheet. With
// BALCORA_GALLERY_PNG set, the picture is saved there for a look by eye.
#include <gtest/gtest.h>

#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include "applied_theme.h"
#include "core/icons/material_icons.h"
#include "core/theme/app_style.h"
#include "core/widgets/app_dialog.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_search_field.h"
#include "widgets/form/app_text_area.h"
#include "widgets/form/app_text_field.h"

// Lays the controls out on a two-column grid and grabs the page as an image. The checks cover only
// the window, the image and one background pixel; how the controls look is left to the eye. The
// page is declared after the theme, so it is destroyed while the theme is still applied.
TEST(Gallery, RendersTheControls) {
  const AppliedTheme theme;  // as the running program shows them
  QWidget page;
  page.setObjectName(QStringLiteral("gallery"));
  // The rule selects by object name, so it colours the page without painting every child QWidget.
  // The name must match the one set above, or the pixel check at the end fails.
  page.setStyleSheet(QStringLiteral("QWidget#gallery { background: #F8FAFC; }"));
  auto* grid = new QGridLayout(&page);
  grid->setContentsMargins(24, 24, 24, 24);
  grid->setHorizontalSpacing(16);
  grid->setVerticalSpacing(16);

  auto* buttons = new QHBoxLayout();
  auto* save = AppButton::primary(QStringLiteral("Salvar"), [] {});
  save->setIconName(QStringLiteral("check_rounded"));
  save->setShortcutLabel(QStringLiteral("Ctrl+S"));
  buttons->addWidget(save);
  auto* cancel = AppButton::secondary(QStringLiteral("Cancelar"), [] {});
  cancel->setShortcutLabel(QStringLiteral("ESC"));
  buttons->addWidget(cancel);
  buttons->addWidget(AppButton::danger(QStringLiteral("Excluir"), [] {}));
  buttons->addWidget(AppButton::ghost(QStringLiteral("refresh_rounded"), QStringLiteral("Atualizar"), [] {}));
  // The same button as "Salvar" above, now in its loading state with the text that goes with it.
  auto* loading = AppButton::primary(QStringLiteral("Salvar"), [] {});
  loading->setLoadingLabel(QStringLiteral("Salvando..."));
  loading->setLoading(true);
  buttons->addWidget(loading);
  // A null handler, where the buttons above take an empty lambda, adds the case of a button with
  // nothing to run.
  buttons->addWidget(new AppButton(QStringLiteral("Emitir NF-e"), nullptr));
  buttons->addWidget(new AppIconButton(QStringLiteral("edit_outlined"), {}, [] {}));
  buttons->addWidget(new AppIconButton(
      QStringLiteral("delete_outline_rounded"), {}, [] {}, AppButtonSize::small, AppButtonEmphasis::danger));
  // The stretch takes up the spare width, so the buttons stay together on the left.
  buttons->addStretch(1);
  grid->addLayout(buttons, 0, 0, 1, 2);

  AppTextField::Options name;
  name.label = QStringLiteral("Descrição");
  name.isRequired = true;
  name.hint = QStringLiteral("Nome do produto");
  name.note = QStringLiteral("Como aparece no cupom");
  grid->addWidget(new AppTextField(name), 1, 0);
  AppTextField::Options cfop;
  cfop.label = QStringLiteral("CFOP");
  // The third character is the letter O and not a zero, which fits the error text set on the next
  // line.
  cfop.initialValue = QStringLiteral("51O2");
  cfop.errorText = QStringLiteral("CFOP inválido");
  grid->addWidget(new AppTextField(cfop), 1, 1);
  AppTextField::Options money;
  money.label = QStringLiteral("Preço de venda");
  auto* price = new AppCurrencyField(money);
  // The value is in centavos: 250075 stands for R$ 2.500,75.
  price->setCentavos(250075);
  grid->addWidget(price, 2, 0);
  AppTextField::Options qty;
  qty.label = QStringLiteral("Estoque mínimo");
  auto* quantity = new AppQuantityField(qty, QStringLiteral("UN"));
  // The raw text has a dot as its decimal mark, not the comma used in Brazilian notation.
  quantity->setRawText(QStringLiteral("12.5"));
  grid->addWidget(quantity, 2, 1);
  AppTextField::Options pass;
  pass.label = QStringLiteral("Senha");
  pass.initialValue = QStringLiteral("segredo");
  grid->addWidget(new AppPasswordField(pass), 3, 0);
  AppSearchField::Options search;
  search.hint = QStringLiteral("Buscar produto");
  auto* searchField = new AppSearchField(search);
  searchField->setText(QStringLiteral("arroz"));
  // This field has no label, unlike the password field beside it, so it is aligned to the bottom
  // of its cell to line up with that field's input.
  grid->addWidget(searchField, 3, 1, Qt::AlignBottom);

  AppDropdown::Options drop;
  drop.label = QStringLiteral("Forma de pagamento");
  drop.isRequired = true;
  drop.items = {{1, QStringLiteral("Dinheiro"), {}}, {2, QStringLiteral("Pix"), {}}};
  // Matches the first member of an item, not its position in the list, so "Pix" is the one
  // selected.
  drop.value = 2;
  drop.onChanged = [](const QVariant&) {};
  grid->addWidget(new AppDropdown(drop), 4, 0);
  auto* choices = new QVBoxLayout();
  // Both radios are given 1 as the current choice. The first has the value 1 and is selected; the
  // second has 2 and is not.
  choices->addWidget(
      new AppRadio(1, 1, QStringLiteral("Pessoa jurídica"), QStringLiteral("Com CNPJ"), [](const QVariant&) {}));
  choices->addWidget(new AppRadio(2, 1, QStringLiteral("Pessoa física"), {}, [](const QVariant&) {}));
  choices->addWidget(new AppSwitch(
      true, [](bool) {}, QStringLiteral("Situação"), QStringLiteral("Ativa no Catálogo"),
      QStringLiteral("Inativa / Oculta")));
  grid->addLayout(choices, 4, 1);

  AppTextArea::Options notes;
  notes.label = QStringLiteral("Observações ao Fornecedor");
  notes.hint = QStringLiteral("Ex: Contatar antes, descarregar portão 2, horário 8h-16h...");
  auto* notesArea = new AppTextArea(notes);
  // Aligned to the top, so the text area is not stretched or centred when the column of buttons
  // beside it is taller.
  grid->addWidget(notesArea, 5, 0, Qt::AlignTop);
  auto* confirms = new QVBoxLayout();
  confirms->setSpacing(8);
  confirms->addWidget(new AppLoadingButton(QStringLiteral("CONFIRMAR SUPRIMENTO"), QStringLiteral("add_rounded"),
                                           QColor(0x16, 0xA3, 0x4A), [] {}));
  // Again a null handler, to set beside the same kind of button with an action above it and the
  // loading one below.
  confirms->addWidget(new AppLoadingButton(QStringLiteral("CONFIRMAR SANGRIA"), QStringLiteral("remove_rounded"),
                                           QColor(0xDC, 0x26, 0x26), nullptr));
  auto* busy = new AppLoadingButton(QStringLiteral("ENCERRAR DIA"), QStringLiteral("check_rounded"),
                                    QColor(0x16, 0xA3, 0x4A), [] {});
  busy->setLoading(true);
  confirms->addWidget(busy);
  grid->addLayout(confirms, 5, 1);

  page.resize(900, 660);
  page.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  notesArea->setFocus(Qt::TabFocusReason);  // shows the focus border and glow
  // Runs the event loop, so the focus change and whatever it animates are painted before the grab.
  QTest::qWait(250);
  const QImage image = page.grab().toImage();
  ASSERT_FALSE(image.isNull());
  // The layout margin is 24 pixels, so no control covers the point (4, 4) and only the page's own
  // background can show there.
  EXPECT_EQ(image.pixelColor(4, 4), QColor(0xF8, 0xFA, 0xFC)) << "the page background comes from the sheet";
  // Unset and empty are treated alike: no file is written and the test ends here.
  const QString out = qEnvironmentVariable("BALCORA_GALLERY_PNG");
  if (!out.isEmpty()) {
    EXPECT_TRUE(image.save(out));
  }
}
