// A plain drop-down under the program's theme: its arrow sits inside the box's own rounded
// border. Unstyled, the style's button drew a sunken bevel at the right that read as the box cut
// off ("Todos os Status" at the end of the fiscal filter bars).
#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>

#include "applied_theme.h"

TEST(CaixaDeListaTema, APlainDropDownDrawsItsArrowInsideItsBorderWithNoBevel) {
  const AppliedTheme tema;
  for (const bool foco : {false, true}) {
    SCOPED_TRACE(foco ? "com foco" : "sem foco");
    QComboBox c;
    c.addItems({QStringLiteral("Todos os Status"), QStringLiteral("Autorizadas")});
    c.resize(220, 46);
    c.show();
    if (foco) c.setFocus();
    QCoreApplication::processEvents();
    const QImage img = c.grab().toImage();
    // the button's end of the box, inside its border
    int escuros = 0, seta = 0;
    for (int x = img.width() - 34; x < img.width() - 2; ++x)
      for (int y = 4; y < img.height() - 4; ++y) {
        const int cinza = qGray(img.pixel(x, y));
        if (cinza < 90) ++escuros;
        if (cinza < 200) ++seta;
      }
    EXPECT_EQ(escuros, 0) << "traços escuros no fim da caixa";
    EXPECT_GT(seta, 6) << "sem a seta da lista";
  }
}
