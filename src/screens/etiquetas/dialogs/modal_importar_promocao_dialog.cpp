/*
 * Lets the user pick one promotion, mark some of its products and hand them back with label prices
 * and a copy count. A load of promotions fills the left list and, when nothing is chosen yet,
 * selects the first, which in turn loads its items and marks them. Each change updates the members
 * first and then rebuilds the affected panel from them, so the widgets hold no state of their own
 * that matters. The marks are a set of product ids shared by the rows, the header and the confirm
 * button. The callback fires once, with a result or nullopt, guarded by entregue_.
 */
#include "screens/etiquetas/dialogs/modal_importar_promocao_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "core/icons/material_icons.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/date_formatter.h"
#include "core/utils/log.h"
#include "core/widgets/product_image_widget.h"
#include "repositories/produto_repository.h"
#include "repositories/promocao_repository.h"
#include "services/pricing/promocao_edicao.h"
#include "services/sync_service/sync_outbox_port.h"
#include "widgets/button/app_button.h"
#include "widgets/detail/app_state_panels.h"
#include "widgets/form/app_search_field.h"

namespace {

// The label is created without a parent; it gets one when the caller's layout is installed on a
// widget, so each label must be put into a layout.
QLabel* rotuloImportar(const QString& texto, const QString& estilo) {
  auto* l = new QLabel(texto);
  l->setStyleSheet(estilo);
  return l;
}

QString erroImportar(const std::exception& e) { return QString::fromUtf8(e.what()); }

// There is no default branch, so a compiler can warn when a new status is added without a text. A
// value outside the enum gives an empty string.
QString rotuloStatusImportar(StatusPromocao s) {
  switch (s) {
    case StatusPromocao::draft:
      return QStringLiteral("Rascunho");
    case StatusPromocao::scheduled:
      return QStringLiteral("Programada");
    case StatusPromocao::active:
      return QStringLiteral("Ativa");
    case StatusPromocao::finished:
      return QStringLiteral("Finalizada");
    case StatusPromocao::canceled:
      return QStringLiteral("Cancelada");
    case StatusPromocao::inactive:
      return QStringLiteral("Inativa");
  }
  return {};
}

// A frame that acts as a button, used for both promotion cards and item rows. The callback lives
// inside the widget, so the widget has to outlive the call even when the callback rebuilds the
// list it sits in.
class CartaoClicavelImportar : public QFrame {
 public:
  explicit CartaoClicavelImportar(std::function<void()> onTap) : onTap_(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && onTap_) {
      // The handler usually rebuilds the list and schedules this widget for deletion, so nothing
      // more is done with the event afterwards.
      onTap_();
      return;
    }
    QFrame::mouseReleaseEvent(e);
  }

 private:
  std::function<void()> onTap_;
};

// Empties a list before it is rebuilt. A click on a row leads through alternarMarca and
// redesenharItens to here while that row's own handler is still running, so the widgets go through
// deleteLater; a plain delete would destroy the object in the middle of its event.
void esvaziarImportar(QVBoxLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // Deletion waits for the event loop, so the old row is hidden at once to keep it from
      // showing beside the new ones.
      w->hide();
      w->deleteLater();
    }
    // takeAt hands over the layout item but not its widget, so the two are released separately.
    // The trailing stretch has no widget and only needs this delete.
    delete item;
  }
}

}  // namespace

// Fills in only the functions the caller left unset, so a test or another screen can replace one
// source and keep the repositories for the others. Each default builds its repository at the time
// of the call.
void ImportarPromocaoDependencias::completar() {
  if (!listarTodas)
    listarTodas = [](const QString& situacao, const QString& busca) {
      return PromocaoRepository(SyncOutboxPort::padrao()).listarTodas(situacao, busca);
    };
  if (!obterPorId)
    obterPorId = [](const QString& id) { return PromocaoRepository(SyncOutboxPort::padrao()).obterPorId(id); };
  if (!produtoPorId)
    produtoPorId = [](const QString& id) { return ProdutoRepository(SyncOutboxPort::padrao()).getById(id); };
}

// The dialog deletes itself on close, so the returned pointer is valid only until then; callers
// that keep it need a QPointer.
ModalImportarPromocaoDialog* ModalImportarPromocaoDialog::show(
    QWidget* context, std::function<void(std::optional<PromocaoItensSelecaoResultado>)> onResult,
    ImportarPromocaoDependencias deps) {
  auto* d = new ModalImportarPromocaoDialog(context, std::move(onResult), std::move(deps));
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->openOver();
  return d;
}

// Builds the widgets once; later changes only refill the two inner lists and update labels. A null
// context is accepted and gives a dialog without a parent window.
ModalImportarPromocaoDialog::ModalImportarPromocaoDialog(
    QWidget* context, std::function<void(std::optional<PromocaoItensSelecaoResultado>)> onResult,
    ImportarPromocaoDependencias deps)
    : AppOverlayDialog(context ? context->window() : nullptr, 0.5, false),
      deps_(std::move(deps)),
      onResult_(std::move(onResult)) {
  // Must come before any load, because the loaders call these functions without testing whether
  // they are set.
  deps_.completar();
  setObjectName(QStringLiteral("modalImportarPromocao"));
  setCardSize({1040, 680});
  // The lambdas below hold this guarded pointer, which turns null when the dialog is destroyed, so
  // a late call does nothing.
  QPointer<ModalImportarPromocaoDialog> self(this);
  auto* col = new QVBoxLayout(card());
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);

  auto* header = new QWidget;
  auto* hh = new QHBoxLayout(header);
  hh->setContentsMargins(20, 16, 12, 12);
  auto* icone = rotuloImportar(MaterialIcons::glyph(QStringLiteral("campaign")),
                               QStringLiteral("color:#EA580C; background:#FFEDD5; border-radius:8px;"));
  icone->setFont(MaterialIcons::font(22));
  icone->setFixedSize(40, 40);
  icone->setAlignment(Qt::AlignCenter);
  hh->addWidget(icone);
  auto* titulos = new QVBoxLayout;
  titulos->addWidget(rotuloImportar(QStringLiteral("Importar Produtos de Promoção para Etiquetas"),
                                    QStringLiteral("font-size:17px; font-weight:700; color:#0F172A;")));
  auto* sub = rotuloImportar(QStringLiteral("Selecione uma campanha para carregar todos os itens com seus preços "
                                            "promocionais e economia para impressão imediata."),
                             QStringLiteral("font-size:12px; color:#64748B;"));
  sub->setWordWrap(true);
  titulos->addWidget(sub);
  hh->addLayout(titulos, 1);
  auto* fecharBt = new AppIconButton(QStringLiteral("close_rounded"), QStringLiteral("Fechar (Esc)"), [self] {
    if (self) self->fechar();
  });
  fecharBt->setObjectName(QStringLiteral("fecharImportar"));
  hh->addWidget(fecharBt, 0, Qt::AlignTop);
  col->addWidget(header);

  auto* corpo = new QHBoxLayout;
  corpo->setContentsMargins(20, 0, 20, 0);
  corpo->setSpacing(16);
  // left: the promotions
  auto* esquerda = new QWidget;
  esquerda->setFixedWidth(360);
  auto* ev = new QVBoxLayout(esquerda);
  ev->setContentsMargins(0, 0, 0, 0);
  ev->setSpacing(8);
  AppSearchField::Options so;
  so.hint = QStringLiteral("Filtrar promoção por nome...");
  so.f1Prefix = false;
  so.debounceMs = 0;  // one load per keystroke
  so.onChanged = [self](const QString& t) {
    if (self) self->setBusca(t);
  };
  buscaCampo_ = new AppSearchField(so);
  buscaCampo_->setObjectName(QStringLiteral("buscaPromocaoImportar"));
  buscaCampo_->input()->setObjectName(QStringLiteral("BuscaPromoDialogFocus"));
  ev->addWidget(buscaCampo_);
  auto* sitRow = new QHBoxLayout;
  sitRow->addWidget(rotuloImportar(QStringLiteral("Situação: "), QStringLiteral("color:#334155; font-weight:600;")));
  situacaoBox_ = new QComboBox;
  situacaoBox_->setObjectName(QStringLiteral("situacaoImportar"));
  situacaoBox_->addItem(QStringLiteral("Todas"), QStringLiteral("TODAS"));
  situacaoBox_->addItem(QStringLiteral("Ativas Agora"), QStringLiteral("ACTIVE"));
  situacaoBox_->addItem(QStringLiteral("Programadas"), QStringLiteral("SCHEDULED"));
  situacaoBox_->addItem(QStringLiteral("Encerradas"), QStringLiteral("FINISHED"));
  // activated fires only on a user's choice, not on setCurrentIndex, so setSituacao can move the
  // selection without starting a second load.
  connect(situacaoBox_, &QComboBox::activated, this, [self](int i) {
    if (self) self->setSituacao(self->situacaoBox_->itemData(i).toString());
  });
  sitRow->addWidget(situacaoBox_, 1);
  ev->addLayout(sitRow);
  // The page order is fixed and the redraw methods select by index: 0 is loading, 1 is the empty
  // message, 2 is the scrollable list. The items stack on the right follows the same order.
  promocoesArea_ = new QStackedWidget;
  promocoesArea_->addWidget(new AppLoadingState(QStringLiteral("Carregando promoções...")));
  promocoesVazio_ = rotuloImportar(QStringLiteral("Nenhuma promoção encontrada"), QStringLiteral("color:#64748B;"));
  promocoesVazio_->setAlignment(Qt::AlignCenter);
  promocoesArea_->addWidget(promocoesVazio_);
  auto* ps = new QScrollArea;
  ps->setWidgetResizable(true);
  ps->setFrameShape(QFrame::NoFrame);
  auto* pw = new QWidget;
  promocoesLayout_ = new QVBoxLayout(pw);
  promocoesLayout_->setContentsMargins(0, 0, 0, 0);
  promocoesLayout_->setSpacing(6);
  ps->setWidget(pw);
  promocoesArea_->addWidget(ps);
  ev->addWidget(promocoesArea_, 1);
  corpo->addWidget(esquerda);

  // right: the chosen promotion's items
  auto* direita = new QWidget;
  auto* dv = new QVBoxLayout(direita);
  dv->setContentsMargins(0, 0, 0, 0);
  dv->setSpacing(6);
  auto* cab = new QHBoxLayout;
  todos_ = new QCheckBox;
  todos_->setObjectName(QStringLiteral("marcarTodosImportar"));
  // clicked is used instead of toggled because atualizarCabecalho calls setChecked on this box;
  // with toggled, that refresh would call alternarTodos again.
  connect(todos_, &QCheckBox::clicked, this, [self] {
    if (self) self->alternarTodos();
  });
  cab->addWidget(todos_);
  marcadosLabel_ = rotuloImportar(QString(), QStringLiteral("color:#334155; font-weight:600;"));
  marcadosLabel_->setObjectName(QStringLiteral("marcadosImportar"));
  cab->addWidget(marcadosLabel_);
  cab->addStretch(1);
  promocaoLabel_ = rotuloImportar(QString(), QStringLiteral("color:#64748B;"));
  cab->addWidget(promocaoLabel_);
  dv->addLayout(cab);
  itensArea_ = new QStackedWidget;
  itensArea_->addWidget(new AppLoadingState(QStringLiteral("Carregando itens...")));
  itensVazio_ = rotuloImportar(QString(), QStringLiteral("color:#64748B;"));
  itensVazio_->setObjectName(QStringLiteral("itensImportarVazio"));
  itensVazio_->setAlignment(Qt::AlignCenter);
  itensArea_->addWidget(itensVazio_);
  auto* is = new QScrollArea;
  is->setWidgetResizable(true);
  is->setFrameShape(QFrame::NoFrame);
  auto* iw = new QWidget;
  itensLayout_ = new QVBoxLayout(iw);
  itensLayout_->setContentsMargins(0, 0, 0, 0);
  itensLayout_->setSpacing(0);
  is->setWidget(iw);
  itensArea_->addWidget(is);
  dv->addWidget(itensArea_, 1);
  corpo->addWidget(direita, 1);
  col->addLayout(corpo, 1);

  auto* rodape = new QHBoxLayout;
  rodape->setContentsMargins(20, 10, 20, 14);
  rodape->addWidget(rotuloImportar(QStringLiteral("Cópias por etiqueta: "), QStringLiteral("color:#334155;")));
  copiasCampo_ = new QLineEdit(QStringLiteral("1"));
  copiasCampo_->setObjectName(QStringLiteral("copiasImportar"));
  copiasCampo_->setAlignment(Qt::AlignCenter);
  copiasCampo_->setFixedWidth(60);
  connect(copiasCampo_, &QLineEdit::textEdited, this, [self](const QString& t) {
    if (self) self->setTextoCopias(t);
  });
  rodape->addWidget(copiasCampo_);
  rodape->addStretch(1);
  rodape->addWidget(AppButton::secondary(QStringLiteral("Cancelar"), [self] {
    if (self) self->fechar();
  }));
  confirmar_ = AppButton::primary(QString(), [self] {
    if (self) self->confirmarEImportar();
  });
  confirmar_->setIconName(QStringLiteral("print"));
  confirmar_->setObjectName(QStringLiteral("confirmarImportar"));
  rodape->addWidget(confirmar_);
  col->addLayout(rodape);

  // Covers every way of closing that did not deliver a result, such as the close button or
  // Cancelar. After a confirmation entregue_ is already true, so the caller does not get a nullopt
  // on top of the result.
  connect(this, &QDialog::finished, this, [self](int) {
    if (self && !self->entregue_) {
      self->entregue_ = true;
      if (self->onResult_) self->onResult_(std::nullopt);
    }
  });
  // The first draw uses the members' initial values: the left side shows its loading page and the
  // right side asks for a promotion to be selected.
  redesenharPromocoes();
  redesenharItens();
  // The first load waits until control returns to the event loop, so the constructor finishes
  // before any dependency is called or any error is handled.
  QTimer::singleShot(0, this, [self] {
    if (self) self->carregarPromocoes();
  });
}

ModalImportarPromocaoDialog::~ModalImportarPromocaoDialog() = default;

// Reloads the left list with the current situation and search text. On failure the previous list
// stays and is drawn again; the error goes to the log only.
void ModalImportarPromocaoDialog::carregarPromocoes() {
  carregandoPromocoes_ = true;
  redesenharPromocoes();
  QPointer<ModalImportarPromocaoDialog> self(this);
  try {
    QList<PromocaoModel> lista = deps_.listarTodas(situacao_, busca_.trimmed());
    // The result is kept in a local until this check, since the dialog may have been destroyed or
    // answered by the time the call returns. Touching a member before it could use a dead object.
    if (!self || entregue_) return;
    promocoes_ = std::move(lista);
    carregandoPromocoes_ = false;
    redesenharPromocoes();
    // Only the first successful load with results selects by itself. Later searches keep the
    // chosen promotion and its marks, even when the new list no longer contains it.
    if (!escolhida_ && !promocoes_.isEmpty()) selecionarPromocao(promocoes_.first());
  } catch (const std::exception& e) {
    Log::error(QStringLiteral("[ModalImportarPromocao] Erro ao carregar: ") + erroImportar(e));
    if (!self || entregue_) return;
    carregandoPromocoes_ = false;
    redesenharPromocoes();
  }
}

// Replaces the right panel with the items of this promotion. escolhida_ keeps the model as it was
// listed, while the items come from a fresh read by id.
void ModalImportarPromocaoDialog::selecionarPromocao(const PromocaoModel& promocao) {
  escolhida_ = promocao;
  carregandoItens_ = true;
  // Old marks and items go before the redraw, so during the load the header counts 0 of 0 and the
  // confirm button is disabled.
  marcados_.clear();
  itens_.clear();
  redesenharPromocoes();
  redesenharItens();
  QPointer<ModalImportarPromocaoDialog> self(this);
  QList<PromocaoItemModel> itens;
  QHash<QString, ProdutoModel> produtos;
  try {
    if (std::optional<PromocaoModel> lida = deps_.obterPorId(promocao.id)) {
      for (const PromocaoItemModel& i : lida->itens)
        if (!i.deletado()) itens.append(i);
    }
    // Products are looked up once per id, so two items with the same product cost one read. A
    // product that is not found simply has no entry; its row then falls back on the data stored in
    // the item.
    for (const PromocaoItemModel& i : itens) {
      if (produtos.contains(i.produtoId)) continue;
      if (std::optional<ProdutoModel> p = deps_.produtoPorId(i.produtoId)) produtos.insert(i.produtoId, *p);
    }
  } catch (const std::exception& e) {
    Log::error(QStringLiteral("[ModalImportarPromocao] Erro ao carregar itens: ") + erroImportar(e));
    if (!self || entregue_) return;
    carregandoItens_ = false;
    redesenharItens();
    return;
  }
  // The members are assigned only after all reads have succeeded, so a failure halfway never
  // leaves items without their products.
  if (!self || entregue_) return;
  itens_ = itens;
  produtos_ = produtos;
  for (const PromocaoItemModel& i : itens_) marcados_.insert(i.produtoId);
  carregandoItens_ = false;
  redesenharItens();
}

void ModalImportarPromocaoDialog::setBusca(const QString& texto) {
  // Stored as typed; the surrounding spaces are trimmed only when the query is made.
  busca_ = texto;
  carregarPromocoes();
}

// An empty code is ignored. A code the box does not offer still becomes the filter, but the box
// keeps its previous entry.
void ModalImportarPromocaoDialog::setSituacao(const QString& codigo) {
  if (codigo.isEmpty()) return;
  situacao_ = codigo;
  for (int i = 0; i < situacaoBox_->count(); ++i)
    if (situacaoBox_->itemData(i).toString() == codigo) situacaoBox_->setCurrentIndex(i);
  carregarPromocoes();
}

// The mark belongs to the product id, not to the row, so rows with the same product change
// together.
void ModalImportarPromocaoDialog::alternarMarca(const QString& produtoId) {
  if (marcados_.contains(produtoId))
    marcados_.remove(produtoId);
  else
    marcados_.insert(produtoId);
  redesenharItens();
}

// Clears the marks only when all are set; otherwise it completes them. With 5 items, 2 marked
// become 5, and 5 marked become 0.
void ModalImportarPromocaoDialog::alternarTodos() {
  if (!itens_.isEmpty() && marcados_.size() == itens_.size()) {
    marcados_.clear();
  } else {
    for (const PromocaoItemModel& i : itens_) marcados_.insert(i.produtoId);
  }
  redesenharItens();
}

void ModalImportarPromocaoDialog::setTextoCopias(const QString& texto) {
  bool ok = false;
  // Text that does not fit an int also fails the conversion. Typing " 3 " gives 3, as the spaces
  // are trimmed first.
  const int n = texto.trimmed().toInt(&ok);
  // zero, negatives, text and an empty field keep the previous count
  if (ok && n > 0) copias_ = n;
}

// In centavos. The price of the product just read wins over the copy stored in the item, and an
// item with neither counts as 0.
qint64 ModalImportarPromocaoDialog::precoNormal(const PromocaoItemModel& item) const {
  if (produtos_.contains(item.produtoId)) return produtos_.value(item.produtoId).precoVendaCentavos;
  return item.precoVendaCentavos.value_or(0);
}

QString ModalImportarPromocaoDialog::textoConfirmar() const {
  return QStringLiteral("Adicionar ") + QString::number(marcados_.size()) + QStringLiteral(" Produtos à Impressão");
}

QString ModalImportarPromocaoDialog::textoMarcados() const {
  return QString::number(marcados_.size()) + QStringLiteral(" de ") + QString::number(itens_.size()) +
         QStringLiteral(" produtos marcados");
}

// Empty while loading or when there are items, because then the message page is not shown.
// Otherwise the text depends on whether a promotion has been chosen.
QString ModalImportarPromocaoDialog::textoPainelItens() const {
  if (carregandoItens_ || !itens_.isEmpty()) return {};
  return escolhida_ ? QStringLiteral("Esta promoção não possui produtos vinculados.")
                    : QStringLiteral("Selecione uma promoção à esquerda");
}

QString ModalImportarPromocaoDialog::textoPainelPromocoes() const {
  return !carregandoPromocoes_ && promocoes_.isEmpty() ? QStringLiteral("Nenhuma promoção encontrada") : QString();
}

// Rebuilds the left list from promocoes_. Loading is tested before emptiness, so a running load
// does not show the "none found" message.
void ModalImportarPromocaoDialog::redesenharPromocoes() {
  esvaziarImportar(promocoesLayout_);
  if (carregandoPromocoes_) {
    promocoesArea_->setCurrentIndex(0);
    return;
  }
  if (promocoes_.isEmpty()) {
    promocoesArea_->setCurrentIndex(1);
    return;
  }
  promocoesArea_->setCurrentIndex(2);
  QPointer<ModalImportarPromocaoDialog> self(this);
  for (const PromocaoModel& p : promocoes_) {
    const bool escolhida = escolhida_ && escolhida_->id == p.id;
    // The promotion is captured by value, since promocoes_ may be replaced while the card still
    // exists.
    auto* card = new CartaoClicavelImportar([self, p] {
      if (self) self->selecionarPromocao(p);
    });
    card->setObjectName(QStringLiteral("cartaoPromocao"));
    card->setProperty("promocaoId", p.id);
    card->setStyleSheet(QStringLiteral("#cartaoPromocao{background:%1; border:1px solid %2; border-radius:8px;}")
                            .arg(escolhida ? QStringLiteral("#EFF6FF") : QStringLiteral("#FFFFFF"),
                                 escolhida ? QStringLiteral("#2563EB") : QStringLiteral("#E2E8F0")));
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(10, 8, 10, 8);
    v->setSpacing(4);
    auto* topo = new QHBoxLayout;
    auto* nome = rotuloImportar(QString(), QStringLiteral("font-weight:700; color:#0F172A;"));
    // The name is cut to 230 pixels with an ellipsis, so a long one does not push the status badge
    // out of the 360-pixel column.
    nome->setText(nome->fontMetrics().elidedText(p.nome, Qt::ElideRight, 230));
    topo->addWidget(nome, 1);
    const bool ativa = p.status == StatusPromocao::active;
    topo->addWidget(rotuloImportar(rotuloStatusImportar(p.status),
                                   QStringLiteral("background:%1; color:%2; border-radius:6px; padding:1px 6px; "
                                                  "font-size:10px; font-weight:700;")
                                       .arg(ativa ? QStringLiteral("#DCFCE7") : QStringLiteral("#F1F5F9"),
                                            ativa ? QStringLiteral("#16A34A") : QStringLiteral("#64748B"))));
    v->addLayout(topo);
    // Converted to local time before the day is taken: 02:00 UTC on the 10th is still the 9th at
    // UTC-3.
    v->addWidget(rotuloImportar(DateFormatter::formatDate(p.dataInicio.toLocalTime()) + QStringLiteral(" até ") +
                                    DateFormatter::formatDate(p.dataFim.toLocalTime()),
                                QStringLiteral("color:#64748B; font-size:11px;")));
    promocoesLayout_->addWidget(card);
  }
  promocoesLayout_->addStretch(1);
}

// Derives the "all" box, the counter and the confirm button from the same set, so it has to run
// after each change to the marks or the items.
void ModalImportarPromocaoDialog::atualizarCabecalho() {
  // An empty list would otherwise compare 0 with 0 and show the box as checked.
  todos_->setChecked(!itens_.isEmpty() && marcados_.size() == itens_.size());
  marcadosLabel_->setText(textoMarcados());
  promocaoLabel_->setText(escolhida_ ? QStringLiteral("Promoção: \"") + escolhida_->nome + QStringLiteral("\"")
                                     : QString());
  confirmar_->setLabel(textoConfirmar());
  confirmar_->setActionEnabled(!marcados_.isEmpty());
}

void ModalImportarPromocaoDialog::redesenharItens() {
  esvaziarImportar(itensLayout_);
  // Runs before the early returns below, so the header and button are also right on the loading
  // and empty pages.
  atualizarCabecalho();
  if (carregandoItens_) {
    itensArea_->setCurrentIndex(0);
    return;
  }
  if (itens_.isEmpty()) {
    itensVazio_->setText(textoPainelItens());
    itensArea_->setCurrentIndex(1);
    return;
  }
  itensArea_->setCurrentIndex(2);
  QPointer<ModalImportarPromocaoDialog> self(this);
  for (const PromocaoItemModel& item : itens_) {
    const QString pid = item.produtoId;
    const bool marcado = marcados_.contains(pid);
    const std::optional<ProdutoModel> produto =
        produtos_.contains(pid) ? std::optional<ProdutoModel>(produtos_.value(pid)) : std::nullopt;
    auto* row = new CartaoClicavelImportar([self, pid] {
      if (self) self->alternarMarca(pid);
    });
    row->setObjectName(QStringLiteral("linhaItemImportar"));
    row->setStyleSheet(QStringLiteral("#linhaItemImportar{background:%1; border-bottom:1px solid #F1F5F9;}")
                           .arg(marcado ? QStringLiteral("#F0F9FF") : QStringLiteral("#FFFFFF")));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(6, 6, 6, 6);
    h->setSpacing(10);
    auto* check = new QCheckBox;
    check->setChecked(marcado);
    // The box has already switched when this runs, so the new state is compared with the set and
    // the mark is toggled only if they differ. The redraw that follows replaces this box.
    connect(check, &QCheckBox::clicked, this, [self, pid](bool on) {
      if (self && on != self->marcados_.contains(pid)) self->alternarMarca(pid);
    });
    h->addWidget(check);
    ProductImageWidget::Options io;
    // The product's own photo comes first, then the one stored in the item, then an empty
    // reference. Name and code below fall back in the same way.
    io.imageRef = produto && produto->fotoPath ? *produto->fotoPath : item.produtoFotoPath.value_or(QString());
    io.width = 36;
    io.height = 36;
    h->addWidget(new ProductImageWidget(io));
    auto* textos = new QVBoxLayout;
    textos->setSpacing(2);
    QString nome = produto ? produto->descricao : item.produtoDescricao.value_or(QString());
    if (nome.isEmpty()) nome = QStringLiteral("Produto");
    textos->addWidget(rotuloImportar(nome, QStringLiteral("font-weight:700; color:#0F172A;")));
    QString det = QStringLiteral("Cód: ") + (produto ? produto->codigoInterno : item.produtoCodigo.value_or(QString()));
    if (produto && produto->codigoBarras && !produto->codigoBarras->isEmpty())
      det += QStringLiteral(" • ") + *produto->codigoBarras;
    // Shown without decimals, so a stock of 12.6 reads 13; an item whose product was not found
    // shows 0.
    det += QStringLiteral(" • Estoque: ") + (produto ? QString::number(produto->estoque, 'f', 0) : QStringLiteral("0"));
    textos->addWidget(rotuloImportar(det, QStringLiteral("color:#64748B; font-size:11px; font-family:monospace;")));
    h->addLayout(textos, 1);
    const qint64 n = precoNormal(item);
    // With n = 1000 and p = 800 the row shows 1000 struck through, 800 in green and a saving of
    // 200, all in centavos. When p is not below n, only the green price appears.
    const qint64 p = PromocaoEdicao::precoPromocionalEtiqueta(item, n);
    auto* precos = new QHBoxLayout;
    precos->setSpacing(6);
    if (p < n)
      precos->addWidget(rotuloImportar(CurrencyFormatter::formatCentavos(n),
                                       QStringLiteral("color:#94A3B8; text-decoration:line-through;")));
    precos->addWidget(
        rotuloImportar(CurrencyFormatter::formatCentavos(p), QStringLiteral("color:#16A34A; font-weight:700;")));
    if (n - p > 0)
      precos->addWidget(rotuloImportar(QStringLiteral("Econ: ") + CurrencyFormatter::formatCentavos(n - p),
                                       QStringLiteral("background:#DCFCE7; color:#15803D; border-radius:4px; "
                                                      "padding:0 4px; font-size:10px; font-weight:700;")),
                        0, Qt::AlignVCenter);
    h->addLayout(precos);
    itensLayout_->addWidget(row);
  }
  itensLayout_->addStretch(1);
}

// Does nothing without a promotion or marks, or once an answer has been given, so a second click
// cannot deliver twice.
void ModalImportarPromocaoDialog::confirmarEImportar() {
  if (!escolhida_ || marcados_.isEmpty() || entregue_) return;
  PromocaoItensSelecaoResultado r;
  r.promocao = *escolhida_;
  for (const PromocaoItemModel& item : itens_) {
    // Walks the items, not the set, so the result keeps the order of the list. Marked items whose
    // product was not found are left out, as there is no model to return.
    if (!marcados_.contains(item.produtoId) || !produtos_.contains(item.produtoId)) continue;
    const ProdutoModel& produto = produtos_[item.produtoId];
    r.produtosSelecionados.append(produto);
    // Uses the same function and the same base price as the row, so the label price equals the one
    // the user saw.
    r.precoPromocionalPorProduto.insert(item.produtoId,
                                        PromocaoEdicao::precoPromocionalEtiqueta(item, produto.precoVendaCentavos));
    r.copiasPorProduto.insert(item.produtoId, copias_);
  }
  // Set before the callback and accept(), because accept() emits finished and its handler would
  // otherwise report a cancellation. The callback must not delete the dialog, which is still used
  // on the next line.
  entregue_ = true;
  if (onResult_) onResult_(r);
  accept();
}

// Goes through reject(), so the finished handler reports nullopt to the caller.
void ModalImportarPromocaoDialog::fechar() { reject(); }
