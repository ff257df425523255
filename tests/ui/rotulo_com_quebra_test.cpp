// The word-wrapped label that keeps its measured heights: after each change of what a height is
// measured from, it answers what a plain label with the same settings answers.
#include <gtest/gtest.h>

#include <QFont>
#include <QLabel>
#include <QWidget>

#include <functional>

#include "core/widgets/rotulo_com_quebra.h"

namespace {

// A RotuloComQuebra and a plain QLabel go through the same list of changes, and after each one
// their heightForWidth must agree at three widths. The plain label is measured by Qt alone, so no
// pixel heights are written here and the test doesn't depend on the fonts installed.
const QString kTexto = QStringLiteral(
    "Acesse o PDV agora mesmo com produtos, estoque e frente de caixa pré-carregados para testar em 1 clique.");

TEST(RotuloComQuebra, EachChangeGivesTheHeightAPlainLabelGives) {
  QWidget janela;
  auto* rotulo = new RotuloComQuebra(kTexto, &janela);
  auto* referencia = new QLabel(kTexto, &janela);
  // Only the reference is told to wrap; the other label has to do so by itself.
  referencia->setWordWrap(true);
  janela.resize(600, 400);
  janela.show();
  const QList<int> larguras{120, 260, 400};

  // Each change is applied through a QLabel pointer. Setters such as setText aren't virtual, so
  // the label must notice the change even when a setter redeclared in its own class would be
  // bypassed.
  const struct {
    const char* mudanca;
    std::function<void(QLabel*)> aplicar;
  } mudancas[] = {
      {"nada", [](QLabel*) {}},
      {"texto mais longo", [](QLabel* l) { l->setText(kTexto + QStringLiteral(" ") + kTexto); }},
      {"texto curto", [](QLabel* l) { l->setText(QStringLiteral("Cadastrar Nova Empresa")); }},
      {"texto de volta", [](QLabel* l) { l->setText(kTexto); }},
      {"fonte maior",
       [](QLabel* l) {
         QFont f = l->font();
         f.setPixelSize(26);
         l->setFont(f);
       }},
      {"folha de estilo com outra fonte e espaçamento",
       [](QLabel* l) { l->setStyleSheet(QStringLiteral("font-size:9px; padding:14px 30px;")); }},
      {"margens", [](QLabel* l) { l->setContentsMargins(40, 0, 25, 6); }},
      {"margem e recuo",
       [](QLabel* l) {
         l->setMargin(9);
         l->setIndent(30);
       }},
      {"largura mínima", [](QLabel* l) { l->setMinimumWidth(300); }},
      {"texto rico", [](QLabel* l) { l->setText(QStringLiteral("<b>Ambiente de Demonstração</b><br>") + kTexto); }},
      {"sem quebra", [](QLabel* l) { l->setWordWrap(false); }},
  };
  // Changes pile up, since nothing is reset between them: the rich text is measured with the
  // earlier style sheet, margins and minimum width still set. Moving an entry changes what the
  // later ones test.
  for (const auto& m : mudancas) {
    m.aplicar(rotulo);
    m.aplicar(referencia);
    // asked twice: the second answer is the kept one
    for (int vez = 0; vez < 2; ++vez) {
      for (int largura : larguras) {
        EXPECT_EQ(rotulo->heightForWidth(largura), referencia->heightForWidth(largura))
            << m.mudanca << ", largura " << largura << ", vez " << vez;
      }
    }
  }
}

}  // namespace
