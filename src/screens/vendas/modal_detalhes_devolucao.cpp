/*
 * Lays out one stored return for reading, with a reprint of its receipt. The constructor builds
 * the whole view in one pass from its own copy of the record: a fixed header, a scrolling body
 * with the facts and the item table, and a fixed footer. Small static helpers turn stored values
 * into the texts shown. Nothing is refreshed afterwards, so a changed record needs a new dialog.
 */
#include "screens/vendas/modal_detalhes_devolucao.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

#include "core/utils/currency_formatter.h"
#include "core/utils/mask_utils.h"
#include "core/utils/plural.h"
#include "core/widgets/product_image_widget.h"
#include "repositories/caixa_repository.h"
#include "repositories/outbox_port.h"
#include "screens/vendas/devolucao_venda_acoes.h"
#include "widgets/button/app_button.h"

namespace {

// The object name is set only when one is given, so labels without a name stay out of findChild
// lookups and "#name" style rules.
QLabel* mddRotulo(const QString& texto, const QString& css, const QString& nome = {}) {
  auto* l = new QLabel(texto);
  l->setStyleSheet(css);
  l->setWordWrap(true);
  if (!nome.isEmpty()) l->setObjectName(nome);
  return l;
}

QWidget* mddInfoItem(const QString& rotuloTexto, const QString& valor, bool negrito = false, const QString& nome = {}) {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(2);
  v->addWidget(mddRotulo(rotuloTexto, QStringLiteral("color:#64748B;font-size:10px;font-weight:700;")));
  v->addWidget(mddRotulo(
      valor, negrito ? QStringLiteral("color:#0F172A;font-weight:700;") : QStringLiteral("color:#0F172A;"), nome));
  return w;
}

}  // namespace

ModalDetalhesDevolucao* ModalDetalhesDevolucao::abrir(QWidget* contexto, const DevolucaoVendaModel& devolucao,
                                                      Imprimir imprimir) {
  // The dialog deletes itself on close, so the pointer returned is good only until then. A caller
  // that keeps it longer should hold it in a QPointer.
  auto* d = new ModalDetalhesDevolucao(contexto, devolucao, std::move(imprimir));
  d->openOver();
  return d;
}

QString ModalDetalhesDevolucao::formatarFormaReembolso(const QString& forma, bool devolverAoCaixa,
                                                       const std::optional<QString>& caixaId) {
  // Only the comparison uses upper case: "pix" and "PIX" both become "Transferência PIX", while a
  // code outside the four below is shown exactly as it was stored.
  const QString f = forma.toUpper();
  QString texto = forma;
  if (f == QStringLiteral("DINHEIRO"))
    texto = QStringLiteral("Dinheiro em Espécie");
  else if (f == QStringLiteral("PIX"))
    texto = QStringLiteral("Transferência PIX");
  else if (f == QStringLiteral("CREDITO_CLIENTE"))
    texto = QStringLiteral("Crédito em Conta do Cliente");
  else if (f == QStringLiteral("ESTORNO_CREDIARIO"))
    texto = QStringLiteral("Abatimento em Crediário / Fiado");
  // Both are needed. ModalDevolucaoVenda records a register id on returns that do not go through
  // the register too, so the id alone must not add the suffix.
  if (devolverAoCaixa && caixaId) {
    // Set before the lookup so that a label is there if the repository throws. A failed lookup
    // then costs the fuller label, not the whole dialog.
    QString rotulo = CaixaModel::rotuloDe({}, *caixaId);
    try {
      OutboxNulo semFila;
      rotulo = CaixaRepository(nullptr, semFila).rotuloSessao(*caixaId);
    } catch (const std::exception&) {
      // the short id stands in
    }
    texto += QStringLiteral(" (Estorno no Caixa #%1)").arg(rotulo);
  }
  return texto;
}

QString ModalDetalhesDevolucao::responsavel(const DevolucaoVendaModel& d) {
  // A name that is present but empty counts as missing and falls through to the id.
  if (d.usuarioNome && !d.usuarioNome->isEmpty()) return *d.usuarioNome;
  if (d.usuarioId) return QStringLiteral("Usuário #") + *d.usuarioId;
  return QStringLiteral("Não informado");
}

QString ModalDetalhesDevolucao::quantidade(double q) {
  // Rounding down leaves only whole numbers unchanged: 2.0 stays 2 and takes no decimals, while
  // 1.5 becomes 1, differs, and takes two.
  const bool inteira = std::floor(q) == q;
  return MaskUtils::formatarQuantidade(q, inteira ? 0 : 2) + QStringLiteral(" UN");
}

// The record is copied into devolucao_ because the print buttons read it long after the caller's
// object may be gone.
ModalDetalhesDevolucao::ModalDetalhesDevolucao(QWidget* contexto, const DevolucaoVendaModel& devolucao,
                                               Imprimir imprimir)
    : AppOverlayDialog(contexto, 0.55, true), devolucao_(devolucao), imprimir_(std::move(imprimir)) {
  setObjectName(QStringLiteral("ModalDetalhesDevolucao"));
  setAttribute(Qt::WA_DeleteOnClose);
  setCardMaxWidth(780);
  // Without a callback from the caller the standard receipt is printed. The lambda fits that
  // function to the two arguments Imprimir passes.
  if (!imprimir_)
    imprimir_ = [](QWidget* c, const DevolucaoVendaModel& d) { DevolucaoVendaAcoes::imprimirComprovante(c, d); };
  const DevolucaoVendaModel& d = devolucao_;
  // Shared by the header icon and the footer button. It reads the members when pressed, so it
  // relies on the dialog being alive, which holds for buttons that are its children.
  auto reimprimir = [this] { imprimir_(this, devolucao_); };

  auto* col = new QVBoxLayout(card());
  col->setContentsMargins(24, 20, 24, 16);
  col->setSpacing(12);
  auto* topo = new QHBoxLayout;
  auto* titulos = new QVBoxLayout;
  auto* t = new QHBoxLayout;
  t->addWidget(mddRotulo(QStringLiteral("Registro de Devolução & Estorno"),
                         QStringLiteral("font-size:18px;font-weight:800;color:#0F172A;")));
  t->addWidget(mddRotulo(d.isTotal ? QStringLiteral("Devolução Total") : QStringLiteral("Devolução Parcial"),
                         d.isTotal
                             ? QStringLiteral("background:#FEE2E2;color:#B91C1C;border-radius:6px;padding:2px 8px;")
                             : QStringLiteral("background:#FEF3C7;color:#B45309;border-radius:6px;padding:2px 8px;"),
                         QStringLiteral("detalheTipo")));
  t->addStretch(1);
  titulos->addLayout(t);
  // Giving both values to a single arg call fills them in one pass, so a "%2" inside the id would
  // not be taken for the second placeholder.
  titulos->addWidget(mddRotulo(QStringLiteral("ID da Operação: %1 • Venda Original #%2").arg(d.id, d.numeroVenda),
                               QStringLiteral("color:#64748B;font-size:11px;")));
  topo->addLayout(titulos, 1);
  topo->addWidget(
      new AppIconButton(QStringLiteral("print"), QStringLiteral("Imprimir / Reimprimir Comprovante"), reimprimir), 0,
      Qt::AlignTop);
  auto* fechar = new AppIconButton(QStringLiteral("close"), QStringLiteral("Fechar"), [this] { close(); });
  fechar->setObjectName(QStringLiteral("detalheFecharTopo"));
  topo->addWidget(fechar, 0, Qt::AlignTop);
  col->addLayout(topo);

  // Only the body scrolls. The header and the footer sit outside this area, so closing and
  // reprinting stay in reach however many items there are.
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setMaximumHeight(520);
  auto* corpo = new QWidget;
  auto* cv = new QVBoxLayout(corpo);
  cv->setContentsMargins(0, 0, 8, 0);
  cv->setSpacing(12);

  auto* info = new QFrame;
  info->setObjectName(QStringLiteral("detalheInfo"));
  info->setStyleSheet(QStringLiteral("#detalheInfo{background:#F8FAFC;border:1px solid #E2E8F0;border-radius:10px;}"));
  auto* ig = new QGridLayout(info);
  ig->addWidget(
      mddInfoItem(QStringLiteral("RESPONSÁVEL / QUEM FEZ"), responsavel(d), true, QStringLiteral("detalheResponsavel")),
      0, 0);
  // Converted to the machine's time zone for display; the stored moment is left as it is.
  ig->addWidget(mddInfoItem(QStringLiteral("DATA E HORA DO ESTORNO"),
                            d.dataHora.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")), true),
                0, 1);
  ig->addWidget(mddInfoItem(QStringLiteral("FORMA DE REEMBOLSO / DESTINO"),
                            formatarFormaReembolso(d.formaReembolso, d.devolverAoCaixa, d.caixaId), false,
                            QStringLiteral("detalheForma")),
                0, 2);
  auto* div = new QFrame;
  div->setFrameShape(QFrame::HLine);
  div->setStyleSheet(QStringLiteral("color:#E2E8F0;"));
  // The grid has three columns: three facts in row 0, this line across all of row 1, then in row 2
  // the reason over two columns with the total in the third.
  ig->addWidget(div, 1, 0, 1, 3);
  ig->addWidget(mddInfoItem(QStringLiteral("MOTIVO DECLARADO DA DEVOLUÇÃO"),
                            d.motivo.isEmpty() ? QStringLiteral("Sem observações") : d.motivo),
                2, 0, 1, 2);
  auto* valor = new QWidget;
  auto* vv = new QVBoxLayout(valor);
  vv->setContentsMargins(0, 0, 0, 0);
  vv->addWidget(mddRotulo(QStringLiteral("VALOR TOTAL ESTORNADO"),
                          QStringLiteral("color:#64748B;font-size:10px;font-weight:700;")));
  // Amounts are whole cents held as integers, so 1250 stands for R$ 12,50 and no rounding creeps
  // in before formatting.
  vv->addWidget(mddRotulo(CurrencyFormatter::formatCentavos(d.valorTotalCentavos),
                          QStringLiteral("color:#DC2626;font-size:22px;font-weight:800;"),
                          QStringLiteral("detalheValor")));
  ig->addWidget(valor, 2, 2);
  cv->addWidget(info);

  auto* cab = new QHBoxLayout;
  cab->addWidget(
      mddRotulo(QStringLiteral("ITENS DEVOLVIDOS AO ESTOQUE"), QStringLiteral("font-weight:800;color:#334155;")));
  cab->addStretch(1);
  cab->addWidget(mddRotulo(
      Plural::contagem(d.itens.size(), QStringLiteral("produto devolvido"), QStringLiteral("produtos devolvidos")),
      QStringLiteral("color:#64748B;")));
  cv->addLayout(cab);
  auto* tabela = new QFrame;
  tabela->setObjectName(QStringLiteral("detalheItens"));
  tabela->setStyleSheet(
      QStringLiteral("#detalheItens{border:1px solid #E2E8F0;border-radius:10px;background:#FFFFFF;}"));
  auto* tg = new QGridLayout(tabela);
  const QString cabCss = QStringLiteral("color:#64748B;font-size:10px;font-weight:700;");
  const QStringList cabecalhos = {QStringLiteral("PRODUTO"), QStringLiteral("QTD VENDIDA"),
                                  QStringLiteral("QTD DEVOLVIDA"), QStringLiteral("UNITÁRIO"),
                                  QStringLiteral("VALOR ESTORNO")};
  // The headings take row 0, which is why the items and the empty notice start at row 1.
  for (int c = 0; c < cabecalhos.size(); ++c) tg->addWidget(mddRotulo(cabecalhos.at(c), cabCss), 0, c);
  tg->setColumnStretch(0, 4);
  // The notice spans all five columns of row 1. The loop below then has nothing to add, so the two
  // never share that row.
  if (d.itens.isEmpty()) {
    tg->addWidget(mddRotulo(QStringLiteral("Nenhum item individual listado nesta devolução."),
                            QStringLiteral("color:#64748B;"), QStringLiteral("detalheSemItens")),
                  1, 0, 1, 5);
  }
  int r = 1;
  for (const ItemDevolucaoModel& i : d.itens) {
    auto* prod = new QWidget;
    auto* ph = new QHBoxLayout(prod);
    ph->setContentsMargins(0, 0, 0, 0);
    ProductImageWidget::Options io;
    // An item without a photo passes an empty reference; the image widget is still created, so the
    // descriptions stay aligned.
    io.imageRef = i.fotoPath.value_or(QString());
    io.width = 32;
    io.height = 32;
    ph->addWidget(new ProductImageWidget(io));
    auto* pv = new QVBoxLayout;
    pv->addWidget(mddRotulo(i.descricaoProduto, QStringLiteral("font-weight:700;color:#0F172A;")));
    if (!i.codigoProduto.isEmpty())
      pv->addWidget(
          mddRotulo(QStringLiteral("Cód: ") + i.codigoProduto, QStringLiteral("color:#64748B;font-size:11px;")));
    ph->addLayout(pv, 1);
    // The five cells of an item share r, which must advance exactly once per item or rows would
    // overlap.
    tg->addWidget(prod, r, 0);
    tg->addWidget(mddRotulo(quantidade(i.quantidadeVendida), QStringLiteral("color:#0F172A;")), r, 1);
    tg->addWidget(mddRotulo(quantidade(i.quantidadeDevolver),
                            QStringLiteral("background:#FEE2E2;color:#B91C1C;border-radius:6px;padding:1px 6px;"),
                            QStringLiteral("detalheQtdDevolvida")),
                  r, 2);
    tg->addWidget(
        mddRotulo(CurrencyFormatter::formatCentavos(i.precoUnitarioCentavos), QStringLiteral("color:#0F172A;")), r, 3);
    tg->addWidget(
        mddRotulo(CurrencyFormatter::formatCentavos(i.totalCentavos), QStringLiteral("color:#DC2626;font-weight:700;")),
        r, 4);
    ++r;
  }
  cv->addWidget(tabela);
  cv->addStretch(1);
  // The scroll area takes ownership of corpo here, and with it of everything laid out inside.
  scroll->setWidget(corpo);
  col->addWidget(scroll, 1);

  auto* rodape = new QHBoxLayout;
  auto* reimp = AppButton::secondary(QStringLiteral("Reimprimir Comprovante"), reimprimir);
  reimp->setIconName(QStringLiteral("print"));
  reimp->setObjectName(QStringLiteral("detalheReimprimir"));
  rodape->addWidget(reimp);
  rodape->addStretch(1);
  auto* fecharRodape = AppButton::secondary(QStringLiteral("Fechar"), [this] { close(); });
  fecharRodape->setObjectName(QStringLiteral("detalheFechar"));
  rodape->addWidget(fecharRodape);
  col->addLayout(rodape);
}
