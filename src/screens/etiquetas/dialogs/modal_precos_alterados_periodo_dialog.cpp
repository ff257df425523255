/*
 * Lists products whose sale price changed within a period and hands the ticked ones, with a copy
 * count, to a callback. The filter setters store their value, and most of them then start
 * buscarProdutosAlterados(), which runs the search in the background. Its answer replaces
 * produtos_ and ticks everything in selecionados_, and redesenhar() rebuilds the rows, counters
 * and buttons from those two. confirmarEImportar() and fechar() share entregue_, so the callback
 * runs at most once.
 */
#include "screens/etiquetas/dialogs/modal_precos_alterados_periodo_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/icons/material_icons.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/date_formatter.h"
#include "core/utils/log.h"
#include "core/utils/run_in_background.h"
#include "services/labels/etiqueta_selecao_produto_service.h"
#include "widgets/button/app_button.h"
#include "widgets/date/app_date_range_picker.h"
#include "widgets/detail/app_state_panels.h"

namespace {

// The first text of a pair is the code sent in the filters, the second is what the user reads. The
// combo box is filled in this order and its index is used to look the code up here again, so both
// must keep the same order. "CUSTOM" is also compared by name in setPeriodo() and redesenhar().
const QList<QPair<QString, QString>>& periodosPa() {
  static const QList<QPair<QString, QString>> p = {
      {QStringLiteral("HOJE"), QStringLiteral("Hoje")},
      {QStringLiteral("ONTEM"), QStringLiteral("Ontem")},
      {QStringLiteral("3_DIAS"), QStringLiteral("Últimos 3 dias")},
      {QStringLiteral("7_DIAS"), QStringLiteral("Últimos 7 dias")},
      {QStringLiteral("15_DIAS"), QStringLiteral("Últimos 15 dias")},
      {QStringLiteral("30_DIAS"), QStringLiteral("Últimos 30 dias")},
      {QStringLiteral("ESTE_MES"), QStringLiteral("Mês Atual")},
      {QStringLiteral("CUSTOM"), QStringLiteral("Período Personalizado (De / Até)")}};
  return p;
}

// Pairs of filter code and visible text, matched to the combo box by position as with the periods.
const QList<QPair<QString, QString>>& variacoesPa() {
  static const QList<QPair<QString, QString>> v = {{QStringLiteral("TODOS"), QStringLiteral("Todas as alterações")},
                                                   {QStringLiteral("AUMENTOS"), QStringLiteral("Somente Aumentos")},
                                                   {QStringLiteral("REDUCOES"), QStringLiteral("Somente Reduções")}};
  return v;
}

// The label is created without a parent and gets one when its layout is installed on a widget.
QLabel* rotuloPa(const QString& t, const QString& estilo) {
  auto* l = new QLabel(t);
  l->setStyleSheet(estilo);
  return l;
}

// A frame that runs a function on a left click. It only overrides an event handler and declares no
// signals or slots, so it needs no Q_OBJECT.
class LinhaClicavelPa : public QFrame {
 public:
  explicit LinhaClicavelPa(std::function<void()> onTap) : onTap_(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && onTap_) {
      onTap_();
      // Returns without touching the row again, because the tap redraws the list and schedules
      // this very widget for deletion.
      return;
    }
    QFrame::mouseReleaseEvent(e);
  }

 private:
  std::function<void()> onTap_;
};

}  // namespace

void PrecosAlteradosDependencias::completar() {
  // A function that was passed in is kept, which lets a caller replace the product search with its
  // own.
  if (!buscar)
    buscar = [](const QVariantMap& filtros) {
      return EtiquetaSelecaoProdutoService::instance().buscarProdutos(filtros, LabelProductSource::priceChange);
    };
}

// Creates the dialog on the heap and opens it over the window of context. It deletes itself on
// closing, so the returned pointer is good only while the dialog is open.
ModalPrecosAlteradosPeriodoDialog* ModalPrecosAlteradosPeriodoDialog::show(
    QWidget* context, std::function<void(std::optional<QList<EtiquetaSelecaoProdutoItem>>)> onResult,
    PrecosAlteradosDependencias deps) {
  auto* d = new ModalPrecosAlteradosPeriodoDialog(context, std::move(onResult), std::move(deps));
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->openOver();
  return d;
}

ModalPrecosAlteradosPeriodoDialog::ModalPrecosAlteradosPeriodoDialog(
    QWidget* context, std::function<void(std::optional<QList<EtiquetaSelecaoProdutoItem>>)> onResult,
    PrecosAlteradosDependencias deps)
    : AppOverlayDialog(context ? context->window() : nullptr, 0.5, false),
      deps_(std::move(deps)),
      onResult_(std::move(onResult)) {
  // Must come before the search at the end of the constructor, which would otherwise call an empty
  // function.
  deps_.completar();
  setObjectName(QStringLiteral("modalPrecosAlterados"));
  setCardSize({980, 680});
  // The lambdas below hold this guarded pointer, which turns null when the dialog is destroyed, so
  // a late call finds nothing to act on.
  QPointer<ModalPrecosAlteradosPeriodoDialog> self(this);
  auto* col = new QVBoxLayout(card());
  col->setContentsMargins(20, 16, 20, 16);
  col->setSpacing(10);

  auto* header = new QHBoxLayout;
  auto* icone = rotuloPa(MaterialIcons::glyph(QStringLiteral("price_change")),
                         QStringLiteral("color:#D97706;background:#FEF3C7;border-radius:8px;"));
  icone->setFont(MaterialIcons::font(22));
  icone->setFixedSize(40, 40);
  icone->setAlignment(Qt::AlignCenter);
  header->addWidget(icone);
  auto* tit = new QVBoxLayout;
  tit->addWidget(rotuloPa(QStringLiteral("Produtos com Alteração de Preço no Período"),
                          QStringLiteral("font-size:17px;font-weight:700;color:#0F172A;")));
  auto* sub = rotuloPa(QStringLiteral("Importe automaticamente produtos cujos preços de venda foram modificados para "
                                      "manter as gôndolas 100% atualizadas."),
                       QStringLiteral("font-size:12px;color:#64748B;"));
  sub->setWordWrap(true);
  tit->addWidget(sub);
  header->addLayout(tit, 1);
  header->addWidget(new AppIconButton(QStringLiteral("close_rounded"), QStringLiteral("Fechar (Esc)"),
                                      [self] {
                                        if (self) self->fechar();
                                      }),
                    0, Qt::AlignTop);
  col->addLayout(header);

  auto* filtros = new QFrame;
  filtros->setObjectName(QStringLiteral("filtrosPrecos"));
  filtros->setStyleSheet(
      QStringLiteral("#filtrosPrecos{background:#F8FAFC;border:1px solid #E2E8F0;border-radius:10px;}"));
  auto* fl = new QVBoxLayout(filtros);
  auto* l1 = new QHBoxLayout;
  l1->addWidget(new QLabel(QStringLiteral("Período: ")));
  periodoBox_ = new QComboBox;
  for (const auto& [c, t] : periodosPa()) periodoBox_->addItem(t, c);
  // activated comes from a user choice and not from setCurrentIndex(), so setPeriodo() can move
  // the combo box without starting over. It also fires when the same entry is picked again, which
  // repeats the search.
  connect(periodoBox_, &QComboBox::activated, this, [self](int i) {
    if (self) self->setPeriodo(periodosPa().value(i).first);
  });
  l1->addWidget(periodoBox_);
  datas_ = new QPushButton;
  datas_->setObjectName(QStringLiteral("datasPrecos"));
  connect(datas_, &QPushButton::clicked, this, [self] {
    if (!self) return;
    // Read on the click, so the last selectable day is right even if the dialog has been open past
    // midnight.
    const QDate hoje = QDate::currentDate();
    AppDateRangeDialog::Range inicial(hoje.addDays(-7), hoje);
    // The picker opens on the range already chosen, and otherwise on the seven days before today
    // up to today.
    if (self->dataInicio_ && self->dataFim_) inicial = {self->dataInicio_->date(), self->dataFim_->date()};
    showAppDateRangePicker(self, QDate(2020, 1, 1), hoje, inicial, [self](std::optional<AppDateRangeDialog::Range> r) {
      // An empty answer leaves the dates and the list as they were.
      if (self && r) self->setPeriodoPersonalizado(r->first, r->second);
    });
  });
  l1->addWidget(datas_);
  l1->addSpacing(12);
  l1->addWidget(new QLabel(QStringLiteral("Variação: ")));
  variacaoBox_ = new QComboBox;
  for (const auto& [c, t] : variacoesPa()) variacaoBox_->addItem(t, c);
  connect(variacaoBox_, &QComboBox::activated, this, [self](int i) {
    if (self) self->setTipoVariacao(variacoesPa().value(i).first);
  });
  l1->addWidget(variacaoBox_);
  pendentes_ = new QPushButton(QStringLiteral("Somente pendentes de etiqueta"));
  pendentes_->setCheckable(true);
  pendentes_->setChecked(true);
  // clicked carries the state after the click and is not sent by setChecked(), so the setter does
  // not call itself through the button.
  connect(pendentes_, &QPushButton::clicked, this, [self](bool v) {
    if (self) self->setSomentePendentes(v);
  });
  l1->addWidget(pendentes_);
  l1->addStretch(1);
  fl->addLayout(l1);
  auto* l2 = new QHBoxLayout;
  busca_ = new QLineEdit;
  busca_->setPlaceholderText(QStringLiteral("Filtrar por nome, código interno ou código de barras..."));
  // textEdited reports typing but not setText(), so setTermo() does not come back through here.
  connect(busca_, &QLineEdit::textEdited, this, [self](const QString& t) {
    if (self) self->termo_ = t;  // typing alone does not search
  });
  connect(busca_, &QLineEdit::returnPressed, this, [self] {
    if (self) self->buscarProdutosAlterados();
  });
  l2->addWidget(busca_, 1);
  atualizar_ = AppButton::secondary(QStringLiteral("Atualizar"), [self] {
    if (self && !self->carregando_) self->buscarProdutosAlterados();
  });
  atualizar_->setIconName(QStringLiteral("refresh"));
  l2->addWidget(atualizar_);
  fl->addLayout(l2);
  col->addWidget(filtros);

  auto* cab = new QHBoxLayout;
  todos_ = new QCheckBox;
  // The box has already flipped itself when this runs. The redraw inside alternarTodos() then sets
  // it to what the selection really is.
  connect(todos_, &QCheckBox::clicked, this, [self] {
    if (self) self->alternarTodos();
  });
  cab->addWidget(todos_);
  contador_ = rotuloPa({}, QStringLiteral("font-weight:600;color:#334155;"));
  cab->addWidget(contador_, 1);
  cab->addWidget(rotuloPa(QStringLiteral("Preço Anterior -> Novo Preço"), QStringLiteral("color:#64748B;")));
  col->addLayout(cab);

  // redesenhar() picks the pages by number: 0 is loading, 1 is empty and 2 is the list. They have
  // to be added in that order.
  area_ = new QStackedWidget;
  area_->addWidget(new AppLoadingState(QStringLiteral("Buscando alterações de preço...")));
  auto* vazio = new QWidget;
  auto* vl = new QVBoxLayout(vazio);
  vl->addStretch(1);
  auto* ok = rotuloPa(MaterialIcons::glyph(QStringLiteral("check_circle")), QStringLiteral("color:#16A34A;"));
  ok->setFont(MaterialIcons::font(40));
  ok->setAlignment(Qt::AlignCenter);
  vl->addWidget(ok);
  vazio1_ = rotuloPa(QStringLiteral("Nenhum produto com preço alterado encontrado no período"),
                     QStringLiteral("font-weight:700;color:#0F172A;"));
  vazio1_->setAlignment(Qt::AlignCenter);
  vl->addWidget(vazio1_);
  vazio2_ = rotuloPa({}, QStringLiteral("color:#64748B;"));
  vazio2_->setAlignment(Qt::AlignCenter);
  vl->addWidget(vazio2_);
  vl->addStretch(1);
  area_->addWidget(vazio);
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* listaW = new QWidget;
  lista_ = new QVBoxLayout(listaW);
  lista_->setContentsMargins(0, 0, 0, 0);
  lista_->setSpacing(0);
  // This stretch stays the last item of the layout and keeps a few rows at the top. redesenhar()
  // counts on it when it clears the list down to one item.
  lista_->addStretch(1);
  scroll->setWidget(listaW);
  area_->addWidget(scroll);
  col->addWidget(area_, 1);

  auto* rodape = new QHBoxLayout;
  rodape->addWidget(new QLabel(QStringLiteral("Cópias por etiqueta: ")));
  auto* copias = new QLineEdit(QStringLiteral("1"));
  copias->setObjectName(QStringLiteral("copiasPrecos"));
  copias->setFixedWidth(60);
  connect(copias, &QLineEdit::textEdited, this, [self](const QString& t) {
    if (self) self->setTextoCopias(t);
  });
  rodape->addWidget(copias);
  rodape->addStretch(1);
  rodape->addWidget(AppButton::secondary(QStringLiteral("Cancelar"), [self] {
    if (self) self->fechar();
  }));
  // Created without text, since redesenhar() writes the number of selected products into the
  // label.
  confirmar_ = AppButton::primary(QString(), [self] {
    if (self) self->confirmarEImportar();
  });
  confirmar_->setIconName(QStringLiteral("print"));
  rodape->addWidget(confirmar_);
  col->addLayout(rodape);

  // These two calls come last because they use the widgets created above. The search ends by
  // filling the list, so the dialog opens already loading.
  redesenhar();
  buscarProdutosAlterados();
}

ModalPrecosAlteradosPeriodoDialog::~ModalPrecosAlteradosPeriodoDialog() = default;

// The keys are the agreement with the search function. A date that was not chosen goes in as an
// invalid QVariant, and the search term is trimmed here, so termo_ itself keeps the text as typed.
QVariantMap ModalPrecosAlteradosPeriodoDialog::filtros() const {
  return {{QStringLiteral("periodo"), periodo_},
          {QStringLiteral("dataInicio"), dataInicio_ ? QVariant(*dataInicio_) : QVariant()},
          {QStringLiteral("dataFim"), dataFim_ ? QVariant(*dataFim_) : QVariant()},
          {QStringLiteral("somentePendentes"), somentePendentes_},
          {QStringLiteral("tipoVariacao"), tipoVariacao_},
          {QStringLiteral("termoBusca"), termo_.trimmed()}};
}

// Shows the loading page, runs the search in the background and rebuilds the list from its answer.
void ModalPrecosAlteradosPeriodoDialog::buscarProdutosAlterados() {
  carregando_ = true;
  redesenhar();
  QPointer<ModalPrecosAlteradosPeriodoDialog> self(this);
  // The filters and the function are copied before the work starts, so the background task reads
  // nothing from the dialog while the user goes on changing it.
  const QVariantMap f = filtros();
  auto buscar = deps_.buscar;
  runInBackground<QList<EtiquetaSelecaoProdutoItem>>(
      this, [buscar, f] { return buscar(f); },
      [self](QList<EtiquetaSelecaoProdutoItem> itens, std::exception_ptr erro) {
        if (!self || self->entregue_) return;  // an answer after closing is dropped
        self->carregando_ = false;
        // After a failure the previous products and their selection stay, and the redraw below
        // shows them again in place of the loading page.
        if (erro) {
          Log::error(QStringLiteral("[ModalPrecosAlterados] Erro ao buscar: ") + describeException(erro));
        } else {
          self->produtos_ = itens;
          // Each successful answer starts with every product ticked, so ticks removed before a new
          // search are not carried over.
          self->selecionados_.clear();
          for (const EtiquetaSelecaoProdutoItem& i : self->produtos_) self->selecionados_.insert(i.uniqueKey());
        }
        self->redesenhar();
      });
}

// Stores the code, moves the combo box to it and redraws, which also shows or hides the date
// button.
void ModalPrecosAlteradosPeriodoDialog::setPeriodo(const QString& codigo) {
  periodo_ = codigo;
  periodoBox_->setCurrentIndex(periodoBox_->findData(codigo));
  redesenhar();
  // A custom period still needs its dates, so the search waits for setPeriodoPersonalizado().
  if (codigo != QLatin1String("CUSTOM")) buscarProdutosAlterados();
}

// Covers both days in full: 1 to 7 March runs from 00:00:00 on the 1st to 23:59:59 on the 7th.
// Without the end time, changes made during the last day would fall outside the range.
void ModalPrecosAlteradosPeriodoDialog::setPeriodoPersonalizado(const QDate& inicio, const QDate& fim) {
  dataInicio_ = QDateTime(inicio, QTime(0, 0));
  dataFim_ = QDateTime(fim, QTime(23, 59, 59));
  buscarProdutosAlterados();
}

void ModalPrecosAlteradosPeriodoDialog::setTipoVariacao(const QString& codigo) {
  tipoVariacao_ = codigo;
  variacaoBox_->setCurrentIndex(variacaoBox_->findData(codigo));
  buscarProdutosAlterados();
}

void ModalPrecosAlteradosPeriodoDialog::setSomentePendentes(bool v) {
  somentePendentes_ = v;
  pendentes_->setChecked(v);
  buscarProdutosAlterados();
}

// Sets the term without searching, as typing does. The search comes with Enter, the update button
// or a change of another filter.
void ModalPrecosAlteradosPeriodoDialog::setTermo(const QString& t) {
  termo_ = t;
  busca_->setText(t);
}

// Flips one product in the selection and rebuilds the rows, since the colour and tick of a row are
// set when it is created.
void ModalPrecosAlteradosPeriodoDialog::alternar(const QString& chave) {
  if (selecionados_.contains(chave))
    selecionados_.remove(chave);
  else
    selecionados_.insert(chave);
  redesenhar();
}

void ModalPrecosAlteradosPeriodoDialog::alternarTodos() {
  // Comparing the counts is enough because the selection holds keys of listed products, as long as
  // uniqueKey() differs between them. With 3 of 5 ticked, a click selects all 5. With 5 of 5 it
  // clears them.
  const bool todos = !produtos_.isEmpty() && selecionados_.size() == produtos_.size();
  selecionados_.clear();
  if (!todos)
    for (const EtiquetaSelecaoProdutoItem& i : produtos_) selecionados_.insert(i.uniqueKey());
  redesenhar();
}

void ModalPrecosAlteradosPeriodoDialog::setTextoCopias(const QString& t) {
  bool ok = false;
  const int n = t.trimmed().toInt(&ok);
  // Every edit passes through here, so typing 12 and erasing it leaves 1: the field goes from "12"
  // to "1" to empty, and the empty text changes nothing.
  if (ok && n > 0) copias_ = n;  // anything else keeps the previous number
}

void ModalPrecosAlteradosPeriodoDialog::confirmarEImportar() {
  // Does nothing when an outcome was already given or no product is ticked, so the callback does
  // not receive an empty list from here.
  if (entregue_ || selecionados_.isEmpty()) return;
  QList<EtiquetaSelecaoProdutoItem> out;
  // Goes through produtos_ and not through the selection, so the result keeps the order shown on
  // screen. Each item is a copy carrying the chosen number of copies.
  for (const EtiquetaSelecaoProdutoItem& i : produtos_)
    if (selecionados_.contains(i.uniqueKey())) out << i.copyWith(copias_);
  // Set before the callback, so a fechar() called from inside it returns at once and does not
  // deliver a second outcome.
  entregue_ = true;
  if (onResult_) onResult_(out);
  accept();
}

void ModalPrecosAlteradosPeriodoDialog::fechar() {
  // The same flag guards this path, so closing after a confirmation reports nothing more.
  if (entregue_) return;
  entregue_ = true;
  // An empty optional tells the caller that the dialog was closed without importing, and it comes
  // before reject() ends the dialog.
  if (onResult_) onResult_(std::nullopt);
  reject();
}

QString ModalPrecosAlteradosPeriodoDialog::textoContador() const {
  return QString::number(selecionados_.size()) + QStringLiteral(" de ") + QString::number(produtos_.size()) +
         QStringLiteral(" produtos selecionados");
}

QString ModalPrecosAlteradosPeriodoDialog::textoBotaoDatas() const {
  if (!dataInicio_) return QStringLiteral("Selecionar Datas");
  // With a start but no end, the text runs up to the present day.
  const QDateTime fim = dataFim_ ? *dataFim_ : QDateTime::currentDateTime();
  return DateFormatter::formatDate(*dataInicio_) + QStringLiteral(" até ") + DateFormatter::formatDate(fim);
}

QStringList ModalPrecosAlteradosPeriodoDialog::textosVazio() const {
  // The second text depends on the pending filter: with it on, an empty list is put down to labels
  // already printed, and with it off a longer period is suggested. The first is read from its
  // label, so that widget must already exist.
  return {vazio1_->text(), somentePendentes_
                               ? QStringLiteral("Todas as alterações do período já tiveram suas etiquetas impressas.")
                               : QStringLiteral("Experimente selecionar um período maior (ex: últimos 7 ou 30 dias).")};
}

// Builds one row from the item and the current selection. A row is not updated later: redesenhar()
// throws it away and calls this again.
QWidget* ModalPrecosAlteradosPeriodoDialog::linha(const EtiquetaSelecaoProdutoItem& item) {
  QPointer<ModalPrecosAlteradosPeriodoDialog> self(this);
  // Captured by value in the handlers below, because a new search replaces the items while an old
  // row may still be waiting for deletion.
  const QString chave = item.uniqueKey();
  const bool marcado = selecionados_.contains(chave);
  auto* f = new LinhaClicavelPa([self, chave] {
    if (self) self->alternar(chave);
  });
  f->setObjectName(QStringLiteral("linhaPreco"));
  f->setStyleSheet(marcado ? QStringLiteral("#linhaPreco{background:#FFFBEB;border-bottom:1px solid #E2E8F0;}")
                           : QStringLiteral("#linhaPreco{background:white;border-bottom:1px solid #E2E8F0;}"));
  auto* h = new QHBoxLayout(f);
  auto* box = new QCheckBox;
  box->setChecked(marcado);
  connect(box, &QCheckBox::clicked, this, [self, chave](bool v) {
    if (!self) return;
    // The click has already changed the box, so v is the state wanted. Toggling only when the
    // selection differs keeps the two from ending up opposite.
    if (v != self->selecionados_.contains(chave)) self->alternar(chave);
  });
  h->addWidget(box);
  auto* textos = new QVBoxLayout;
  auto* nome = rotuloPa(item.descricao, QStringLiteral("font-weight:700;color:#0F172A;"));
  // QLabel detects rich text by default, so a product name that contains markup would be rendered
  // as such without this.
  nome->setTextFormat(Qt::PlainText);
  textos->addWidget(nome);
  QString info = QStringLiteral("Cód: ") + item.codigoInterno;
  // The barcode and the date of change are optional, so the line may hold nothing but the internal
  // code.
  if (item.codigoBarras && !item.codigoBarras->isEmpty()) info += QStringLiteral(" • ") + *item.codigoBarras;
  if (item.changedAt.isValid())
    info += QStringLiteral(" • Alterado em ") + DateFormatter::formatDateTime(item.changedAt);
  auto* infoL = rotuloPa(info, QStringLiteral("font-size:11px;color:#64748B;"));
  infoL->setTextFormat(Qt::PlainText);
  textos->addWidget(infoL);
  h->addLayout(textos, 1);
  // False as well when there is no previous price, and the test for it comes first so that an
  // empty optional is not read. A change from 1000 to 1250 centavos shows in red and one from 1250
  // to 1000 in green. An item without a previous price is also green.
  const bool subiu = item.precoAnteriorCentavos && item.precoCentavos > *item.precoAnteriorCentavos;
  if (item.precoAnteriorCentavos) {
    // the old price struck through by the label's own font: the text stays plain
    auto* anterior =
        rotuloPa(CurrencyFormatter::formatCentavos(*item.precoAnteriorCentavos), QStringLiteral("color:#94A3B8;"));
    anterior->setObjectName(QStringLiteral("precoAnteriorRiscado"));
    QFont riscada = anterior->font();
    riscada.setStrikeOut(true);
    anterior->setFont(riscada);
    h->addWidget(anterior);
    h->addWidget(rotuloPa(QStringLiteral("→"), QStringLiteral("color:#94A3B8;")));
  }
  h->addWidget(rotuloPa(
      CurrencyFormatter::formatCentavos(item.precoCentavos),
      subiu ? QStringLiteral("font-weight:700;color:#DC2626;") : QStringLiteral("font-weight:700;color:#16A34A;")));
  h->addWidget(rotuloPa(item.formattedChange(), subiu ? QStringLiteral("background:#FEE2E2;color:#B91C1C;"
                                                                       "border-radius:6px;padding:1px 6px;")
                                                      : QStringLiteral("background:#DCFCE7;color:#15803D;"
                                                                       "border-radius:6px;padding:1px 6px;")));
  return f;
}

// Brings every widget in line with the stored state, so the methods that change state call it
// instead of adjusting widgets one by one. The rows are rebuilt from scratch on each call.
void ModalPrecosAlteradosPeriodoDialog::redesenhar() {
  datas_->setVisible(periodo_ == QLatin1String("CUSTOM"));
  datas_->setText(textoBotaoDatas());
  atualizar_->setActionEnabled(!carregando_);
  // setChecked() does not send clicked, so this does not run alternarTodos(). The box is ticked
  // only when there are products and all of them are selected.
  todos_->setChecked(!produtos_.isEmpty() && selecionados_.size() == produtos_.size());
  contador_->setText(textoContador());
  confirmar_->setLabel(QStringLiteral("Adicionar ") + QString::number(selecionados_.size()) +
                       QStringLiteral(" Produtos à Impressão"));
  confirmar_->setActionEnabled(!selecionados_.isEmpty());
  vazio2_->setText(textosVazio().at(1));
  // Takes items from the front until only the closing stretch is left.
  while (lista_->count() > 1) {
    QLayoutItem* it = lista_->takeAt(0);
    // Deletion is put off because this may be running inside the click handler of one of these
    // rows, and deleting that row at once would destroy it while its code is still running.
    if (it->widget()) it->widget()->deleteLater();
    // takeAt() hands the layout item over to the caller. Deleting it does not delete the widget,
    // hence the separate step above.
    delete it;
  }
  // Tested before the empty case, so a first search shows the loading page and not the message
  // that nothing was found.
  if (carregando_) {
    area_->setCurrentIndex(0);
    return;
  }
  if (produtos_.isEmpty()) {
    area_->setCurrentIndex(1);
    return;
  }
  // Inserting at index i keeps the rows in the order of produtos_ and ahead of the stretch.
  for (int i = 0; i < produtos_.size(); ++i) lista_->insertWidget(i, linha(produtos_.at(i)));
  area_->setCurrentIndex(2);
}
