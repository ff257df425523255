/*
 * Shows the idle screen inside a dialog, at a monitor proportion the user picks. exibir() settles
 * the settings and opens the dialog; the constructor hands campaign, settings and store data to
 * the render widget once. After that the proportion is what changes: a chip calls
 * escolherResolucao(), which stores ratio and label, then atualizar() rewrites the texts and has
 * ajustarMoldura() size the render widget. A resize of the surrounding area goes straight to
 * ajustarMoldura().
 */
#include "screens/configuracoes/propagandas/tela_descanso_preview_dialog.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/database/database_helper.h"
#include "screens/pdv/widgets/tela_descanso_overlay.h"
#include "widgets/button/app_button.h"

namespace {

QString tdpModoTexto(const CampanhaPropagandaModel& c) {
  return c.isPreencher() ? QStringLiteral("Preencher toda a tela (cobrir)") : QStringLiteral("Ajustar sem cortar (conter)");
}

}  // namespace

// The position in this list is the index escolherResolucao() takes and the one chips_ follows, so
// an entry added here gets its chip without further changes.
const QList<QPair<QString, double>>& TelaDescansoPreviewDialog::resolucoes() {
  static const QList<QPair<QString, double>> r = {
      {QStringLiteral("16:9 Widescreen (1920×1080 / 1366×768)"), 16.0 / 9.0},
      {QStringLiteral("4:3 Monitor Padrão / Touch (1024×768)"), 4.0 / 3.0},
      {QStringLiteral("21:9 Ultrawide"), 21.0 / 9.0}};
  return r;
}

TelaDescansoPreviewDialog* TelaDescansoPreviewDialog::exibir(QWidget* context,
                                                             std::optional<CampanhaPropagandaModel> campanha,
                                                             std::optional<TelaDescansoConfig> config,
                                                             Contexto contexto) {
  // Holds the defaults until settings are given or read in full; a throw during the read happens
  // before the assignment and leaves them in place.
  TelaDescansoConfig c;
  if (config) {
    c = *config;
  } else {
    try {
      c = TelaDescansoService::carregarConfiguracoes(*DatabaseHelper::instance().database());
    } catch (const std::exception&) {
      // the defaults are drawn; the preview never writes settings
    }
  }
  auto* content = new QWidget;
  auto* d = new TelaDescansoPreviewDialog(context, content, std::move(campanha), c, std::move(contexto));
  // Closing frees the dialog, so a caller must not use the returned pointer after that.
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->openOver();
  return d;
}

// The base class is built first, so the title can still read campanha before it is moved into
// campanha_. The body has to use campanha_, as the parameter is spent by then.
TelaDescansoPreviewDialog::TelaDescansoPreviewDialog(QWidget* context, QWidget* content,
                                                     std::optional<CampanhaPropagandaModel> campanha,
                                                     TelaDescansoConfig config, Contexto contexto)
    : AppDialog(context,
                campanha ? QStringLiteral("Prévia Fiel da Tela de Descanso — ") + campanha->nomeCampanha
                         : QStringLiteral("Prévia Fiel da Tela de Descanso (Sem Propagandas)"),
                content, [this] {
                  Options o;
                  o.maxWidth = 1100;
                  o.actions << AppButton::secondary(QStringLiteral("Fechar"), [this] { close(); });
                  return o;
                }()),
      campanha_(std::move(campanha)) {
  setObjectName(QStringLiteral("TelaDescansoPreviewDialog"));
  auto* root = new QVBoxLayout(content);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(10);
  subtitulo_ = new QLabel(content);
  subtitulo_->setObjectName(QStringLiteral("previaSubtitulo"));
  subtitulo_->setStyleSheet(QStringLiteral("color:#64748B;"));
  root->addWidget(subtitulo_);

  auto* barra = new QHBoxLayout;
  barra->addWidget(new QLabel(QStringLiteral("Simular Resolução:"), content));
  for (int i = 0; i < resolucoes().size(); ++i) {
    auto* chip = AppButton::secondary(resolucoes().at(i).first, [this, i] { escolherResolucao(i); }, content);
    chip->setObjectName(QStringLiteral("previaChip%1").arg(i));
    chips_ << chip;
    barra->addWidget(chip);
  }
  barra->addStretch();
  if (campanha_) {
    auto* selo = new QLabel(campanha_->isPreencher() ? QStringLiteral("Ocupa a tela inteira")
                                                     : QStringLiteral("Ajuste sem corte (fundo preto)"),
                            content);
    selo->setObjectName(QStringLiteral("previaSelo"));
    selo->setStyleSheet(campanha_->isPreencher()
                            ? QStringLiteral("background:#DBEAFE; color:#1D4ED8; border-radius:8px; padding:4px 8px;")
                            : QStringLiteral("background:#F1F5F9; color:#334155; border-radius:8px; padding:4px 8px;"));
    barra->addWidget(selo);
  }
  root->addLayout(barra);

  area_ = new QWidget(content);
  area_->setObjectName(QStringLiteral("previaArea"));
  area_->setMinimumSize(720, 405);
  area_->setAutoFillBackground(true);
  area_->setStyleSheet(QStringLiteral("QWidget#previaArea { background:#0F172A; border-radius:10px; }"));
  // render_ sits in area_ without a layout, so ajustarMoldura() has to place it by hand; this
  // filter tells when area_ has a new size.
  area_->installEventFilter(this);
  render_ = new TelaDescansoRenderWidget(area_);
  render_->definir(campanha_, config, contexto.logoPath, contexto.nomeEmpresa);
  root->addWidget(area_, 1);

  nota_ = new QLabel(content);
  nota_->setObjectName(QStringLiteral("previaNota"));
  nota_->setWordWrap(true);
  nota_->setStyleSheet(QStringLiteral("color:#475569;"));
  root->addWidget(nota_);
  // Must come last: it writes to subtitulo_, nota_, chips_ and render_, which all have to exist.
  atualizar();
}

QString TelaDescansoPreviewDialog::subtitulo() const {
  if (!campanha_) return QStringLiteral("Visualização institucional comercial com logo real e relógio discreto");
  return QStringLiteral("Modo: ") + tdpModoTexto(*campanha_) + QStringLiteral(" • ") + resolucao_;
}

QString TelaDescansoPreviewDialog::nota() const {
  if (!campanha_)
    return QStringLiteral("Quando nenhuma propaganda estiver vigente, o PDV exibe a tela institucional com a logo e "
                          "dados reais da sua empresa.");
  if (campanha_->isPreencher())
    return QStringLiteral("No modo \"Preencher toda a tela\", a propaganda cobre exatamente 100% da tela sem bordas. "
                          "Em monitores com proporção diferente, ocorrerá recorte proporcional seguro.");
  return QStringLiteral("No modo \"Ajustar sem cortar\", a imagem é preservada 100% sem recortes, com barras pretas "
                        "discretas nas sobras.");
}

void TelaDescansoPreviewDialog::escolherResolucao(int indice) {
  if (indice < 0 || indice >= resolucoes().size()) return;
  proporcao_ = resolucoes().at(indice).second;
  resolucao_ = resolucoes().at(indice).first;
  atualizar();
}

void TelaDescansoPreviewDialog::atualizar() {
  subtitulo_->setText(subtitulo());
  nota_->setText(nota());
  for (int i = 0; i < chips_.size(); ++i) {
    // Compares ratios and not labels, because resolucao_ starts with a text that is not in the
    // list; 16/9 still marks chip 0. The ratios 1.78, 1.33 and 2.33 lie far more than 0.01 apart,
    // so one chip matches at a time.
    const bool marcado = std::abs(proporcao_ - resolucoes().at(i).second) < 0.01;
    chips_.at(i)->setProperty("selecionado", marcado);
    chips_.at(i)->setStyleSheet(marcado ? QStringLiteral("color:#1D4ED8; font-weight:700;") : QString());
  }
  ajustarMoldura();
}

// Fits by width first, leaving 8 pixels on each side, and goes by height when the result is too
// tall. An area of 720×405 at 4:3 gives w = 704 and h = 528, above the 389 allowed, so h = 389 and
// w = 518. At 21:9, h = 301 fits and w stays 704.
void TelaDescansoPreviewDialog::ajustarMoldura() {
  // as large as the area allows, kept at the simulated proportion
  const QSize a = area_->size();
  int w = a.width() - 16;
  int h = static_cast<int>(w / proporcao_);
  if (h > a.height() - 16) {
    h = a.height() - 16;
    w = static_cast<int>(h * proporcao_);
  }
  // An area under 16 pixels wide or high would give a negative size; the floor of 1 prevents that.
  render_->setGeometry((a.width() - w) / 2, (a.height() - h) / 2, std::max(1, w), std::max(1, h));
  render_->update();
}

bool TelaDescansoPreviewDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == area_ && event->type() == QEvent::Resize) ajustarMoldura();
  return AppDialog::eventFilter(watched, event);
}
