// Renders the cards, a page with header and totals, and a form page with the application
// style sheet. With BALCORA_GALLERY_PNG set, the pictures are saved beside that path.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "applied_theme.h"
#include "core/theme/app_style.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_loading_indicator.h"
#include "core/widgets/app_status_badge.h"
#include "core/widgets/app_toggle_card.h"
#include "core/widgets/product_image_widget.h"
#include "widgets/button/app_button.h"
#include "widgets/page/app_form_page.h"
#include "widgets/page/app_page.h"
#include "widgets/page/app_page_header.h"

namespace {

// Returns a null image when the window is not exposed in time, which is why callers assert on
// isNull() before they keep the picture.
QImage render(QWidget& w, QSize size) {
  w.resize(size);
  w.show();
  if (!QTest::qWaitForWindowExposed(&w)) return {};
  QTest::qWait(250);  // let the look animations settle
  return w.grab().toImage();
}

// Does nothing unless the variable is set. The suffix goes in front of the extension: "/tmp/g.png"
// with "-cards" becomes "/tmp/g-cards.png". The path has to contain ".png" in lower case, as that
// is the text being replaced.
void keep(const QImage& image, const char* suffix) {
  QString out = qEnvironmentVariable("BALCORA_GALLERY_PNG");
  if (out.isEmpty()) return;
  out.replace(QStringLiteral(".png"), QString::fromLatin1(suffix) + QStringLiteral(".png"));
  EXPECT_TRUE(image.save(out));
}

// Builds a caption above a filled line edit. The widget is returned without a parent, so the
// caller has to put it into a layout or section that takes it over.
QWidget* field(const QString& caption, const QString& value) {
  auto* w = new QWidget();
  auto* col = new QVBoxLayout(w);
  col->setContentsMargins(0, 0, 0, 0);
  col->addWidget(new FieldLabel(caption));
  auto* edit = new QLineEdit(value);
  col->addWidget(edit);
  return w;
}

}  // namespace

// No pixels are compared: the test passes once the window is exposed and the grab is not null. How
// the widgets look is judged by eye from the saved picture.
TEST(Gallery, CardsAndSmallWidgets) {
  const AppliedTheme theme;  // as the running program shows them
  QWidget page;
  // The style sheet can select the page by this name, and the attribute on the next line has the
  // background painted from the style sheet.
  page.setObjectName(QStringLiteral("appPageBody"));
  page.setAttribute(Qt::WA_StyledBackground);
  auto* grid = new QGridLayout(&page);
  grid->setContentsMargins(24, 24, 24, 24);
  grid->setSpacing(16);
  grid->addWidget(new AppCard(new QLabel(QStringLiteral("Cartão simples")), {}), 0, 0);
  // Unlike the first card this one gets a callback, even if an empty one. The pointer is kept
  // because the card receives the focus before the grab.
  auto* tile = new AppCard(new QLabel(QStringLiteral("Cartão com ação (foco)")), [] {});
  grid->addWidget(tile, 0, 1);
  auto* badges = new QHBoxLayout();
  badges->addWidget(AppStatusBadge::active(QStringLiteral("Ativo")));
  badges->addWidget(AppStatusBadge::warning(QStringLiteral("Em Conferência")));
  badges->addWidget(AppStatusBadge::danger(QStringLiteral("Cancelada")));
  badges->addWidget(AppStatusBadge::info(QStringLiteral("Aberta")));
  badges->addWidget(AppStatusBadge::inactive(QStringLiteral("Encerrada")));
  // The stretch takes up the spare width, so the badges stay together on the left at their own
  // size.
  badges->addStretch(1);
  grid->addLayout(badges, 1, 0, 1, 2);
  AppToggleCard::Options on;
  on.title = QStringLiteral("Cliente Ativo");
  on.activeDescription = QStringLiteral("Este cliente está ativo e pode realizar operações.");
  on.inactiveDescription = QStringLiteral("Este cliente está inativo e não pode realizar operações.");
  on.value = true;
  on.icon = QStringLiteral("person_rounded");
  on.activeLabel = QStringLiteral("Ativo");
  on.inactiveLabel = QStringLiteral("Inativo");
  on.onChanged = [](bool) {};
  grid->addWidget(new AppToggleCard(on), 2, 0);
  // A copy that differs in value alone, so the two cards side by side show the on and off states
  // of otherwise equal options.
  AppToggleCard::Options off = on;
  off.value = false;
  grid->addWidget(new AppToggleCard(off), 2, 1);
  auto* pictures = new QHBoxLayout();
  pictures->addWidget(new ProductImageWidget({QString(), 64, 64}));
  // The picture is made in memory, encoded as PNG and passed as a base64 data URL, so the test
  // needs no image file and no network. At 80 by 50 it is wider than the 64 by 64 asked of the
  // widget, which shows how another shape is fitted.
  QImage img(80, 50, QImage::Format_ARGB32);
  img.fill(QColor(0x25, 0x63, 0xEB));
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  pictures->addWidget(new ProductImageWidget(
      {QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64()), 64, 64}));
  pictures->addWidget(new AppLoadingIndicator(QStringLiteral("Carregando produtos..."), 28));
  pictures->addStretch(1);
  grid->addLayout(pictures, 3, 0);
  grid->addWidget(new EmptyState({QStringLiteral("inventory_2_outlined"), QStringLiteral("Nenhum produto encontrado"),
                                  QStringLiteral("Cadastre o primeiro produto para começar."),
                                  QStringLiteral("Novo Produto"), [] {}}),
                  3, 1);
  // Shown here already, before render() does it again, so that the card is in an exposed window
  // when it gets the focus. The Tab reason makes it count as keyboard focus, and render() then
  // resizes the page with the focus in place.
  page.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  tile->setFocus(Qt::TabFocusReason);
  const QImage image = render(page, {900, 560});
  ASSERT_FALSE(image.isNull());
  keep(image, "-cards");
}

TEST(Gallery, PageAndFormPage) {
  const AppliedTheme theme;  // as the running program shows them
  // The callbacks do nothing when called; they are passed so that the options are not empty.
  auto noop = [] {};
  AppPageHeader::Options h;
  h.title = QStringLiteral("Contas a Receber");
  h.subtitle = QStringLiteral("Financeiro > Contas a Receber");
  h.onBack = noop;
  h.onPrint = noop;
  h.onExport = noop;
  h.onNew = noop;
  h.newLabel = QStringLiteral("+ Nova Conta");
  // The four items cover the colour combinations in use: both colours set for the overdue total,
  // just the first for the received one, and none for the other two. The third and fourth also go
  // without the small count text.
  QList<SummaryCardItem> items = {
      {QStringLiteral("EM ABERTO"), QStringLiteral("R$ 12.480,00"), QStringLiteral("38 títulos"), {}, {}},
      {QStringLiteral("VENCIDOS"), QStringLiteral("R$ 1.920,50"), QStringLiteral("5 títulos"), QColor(0xDC, 0x26, 0x26),
       QColor(0xDC, 0x26, 0x26)},
      {QStringLiteral("RECEBIDO NO MÊS"), QStringLiteral("R$ 48.300,00"), {}, QColor(0x16, 0xA3, 0x4A), {}},
      {QStringLiteral("TICKET MÉDIO"), QStringLiteral("R$ 328,42"), {}, {}, {}},
  };
  // The page lives on the stack while its parts are created with new and handed over to it.
  AppPage page(new AppPageHeader(h), new SummaryHeader(items, QStringLiteral("TOTALIZADORES")),
               new QLabel(QStringLiteral("   corpo da página")));
  const QImage pageImage = render(page, {1000, 360});
  ASSERT_FALSE(pageImage.isNull());
  keep(pageImage, "-page");

  // Sets just the back action, so next to the header above, which has print, export and new as
  // well, the pictures show both a full and a sparse header.
  AppPageHeader::Options fh;
  fh.title = QStringLiteral("Nova Categoria");
  fh.subtitle = QStringLiteral("Cadastros > Categorias");
  fh.onBack = noop;
  AppFormFooter::Options f;
  f.saveLabel = QStringLiteral("Cadastrar Categoria");
  f.onSave = noop;
  f.onCancel = noop;
  f.onDelete = noop;
  f.deleteLabel = QStringLiteral("Excluir Categoria");
  auto* fields = new QWidget();
  auto* row = new QHBoxLayout(fields);
  // Without margins the two fields line up with the edges of the section around them.
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(field(QStringLiteral("Descrição *"), QStringLiteral("Bebidas")));
  row->addWidget(field(QStringLiteral("Código"), QStringLiteral("0007")));
  AppFormPage::Options fo;
  fo.header = new AppPageHeader(fh);
  // The two sections differ on purpose in their options: the first has a help text, while the
  // second leaves it empty and passes false as its last argument.
  fo.children = {new AppFormSection(QStringLiteral("Dados principais"), fields,
                                    QStringLiteral("Como a categoria aparece nas listas")),
                 new AppFormSection(QStringLiteral("Observações"), field(QStringLiteral("Notas"), {}), {}, false)};
  fo.footer = new AppFormFooter(f);
  fo.width = AppFormWidth::compact;
  AppFormPage form(fo);
  // The window is 1100 wide while the form asks for the compact width, so the picture also shows
  // how the form sits in a wider window.
  const QImage formImage = render(form, {1100, 560});
  ASSERT_FALSE(formImage.isNull());
  keep(formImage, "-form");
}
