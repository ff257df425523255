// Step 2 of the import wizard: the supplier card, the note's items and their dialogs.
#include "screens/entrada/importar_nfe_screen.h"

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/database/texto_dobrado_sql.h"
#include "core/navigation/app_keyboard_navigation.h"
#include "core/utils/document_formatter.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/uuid_util.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_toast.h"
#include "models/produto_embalagem_model.h"
#include "providers/categoria_provider.h"
#include "providers/fornecedor_provider.h"
#include "repositories/empresa_repository.h"
#include "repositories/fornecedor_repository.h"
#include "repositories/produto_repository.h"
#include "screens/entrada/entrada_ui.h"
#include "screens/fiscal/pagina_sobreposta.h"
#include "screens/produtos/produto_form_page.h"
#include "services/compras/pre_entrada_produto_fiscal.h"
#include "services/compras/pre_entrada_service.h"
#include "services/sync_service/sync_outbox_port.h"
#include "widgets/blurred_popup.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_product_search_autocomplete.h"
#include "widgets/form/app_search_field.h"

#include <QDebug>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

// what() holds bytes; reading them as UTF-8 keeps the accents of the Portuguese messages.
QString inItTexto(const std::exception& e) { return QString::fromUtf8(e.what()); }

bool inItVinculado(const PreEntradaItemModel& i) { return i.temProdutoVinculado(); }

// a conversion the list shows: a factor other than 1, or one the entry still waits for
bool inItComConversao(const PreEntradaItemModel& i) {
  return i.fatorConversao != 1 || i.statusItem == StatusPreEntradaItem::conversaoPendente;
}

QLineEdit* inItCampo(const QString& nome, const QString& texto) {
  auto* c = new QLineEdit(texto);
  c->setObjectName(nome);
  c->setMinimumHeight(34);
  return c;
}

QWidget* inItComRotulo(const QString& r, QWidget* campo) {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(4);
  v->addWidget(EntradaUi::cinza(r, 11));
  v->addWidget(campo);
  return w;
}

}  // namespace

QList<PreEntradaItemModel> ImportarNfeScreen::filtrar(const QList<PreEntradaItemModel>& itens, const QString& codigo,
                                                      const QString& texto) {
  const QString t = texto.trimmed().toLower();
  QList<PreEntradaItemModel> r;
  for (const PreEntradaItemModel& i : itens) {
    if (codigo == QLatin1String("PENDENTES") && inItVinculado(i)) continue;
    if (codigo == QLatin1String("VINCULADOS") && !inItVinculado(i)) continue;
    if (codigo == QLatin1String("CONVERSAO") && !inItComConversao(i)) continue;
    if (!t.isEmpty()) {
      // Absent optional fields become empty strings. As `t` is not empty at this point, such a
      // field can never match.
      const QStringList campos = {i.descricaoXml,
                                  i.codigoProdutoFornecedor,
                                  i.eanXml.value_or(QString()),
                                  i.ncmXml.value_or(QString()),
                                  i.produtoDescricao.value_or(QString()),
                                  i.produtoCodigoInterno.value_or(QString())};
      bool achou = false;
      for (const QString& c : campos)
        if (c.toLower().contains(t)) achou = true;
      if (!achou) continue;
    }
    r << i;
  }
  return r;
}

// Filters again at each call and returns copies. itemIndex_ and the "posicao" of the cards are
// positions in this result, not in pre_->itens: with the first two items filtered out, position 0
// is the third item of the note.
QList<PreEntradaItemModel> ImportarNfeScreen::itensFiltrados() const {
  return pre_ ? filtrar(pre_->itens, filtroItens_, filtroTexto_) : QList<PreEntradaItemModel>();
}

void ImportarNfeScreen::setFiltroItens(const QString& codigo) {
  filtroItens_ = codigo;
  // A position belongs to the list it was chosen in, so each change of filter starts again at the
  // first item.
  itemIndex_ = 0;
  // The whole step is rebuilt, not just the list, because the chip in force is drawn with a
  // different emphasis.
  if (etapa_ == 2) reconstruir();
}

void ImportarNfeScreen::setFiltroTexto(const QString& texto) {
  filtroTexto_ = texto.trimmed();
  itemIndex_ = 0;
  // filtroTexto_ is already updated when the field receives the text, so an onChanged coming from
  // setText finds both equal and returns without a second rebuild. Comparing the trimmed texts
  // leaves a field alone when it differs only by outer spaces.
  if (filtroCampo_ && filtroCampo_->text().trimmed() != filtroTexto_) filtroCampo_->setText(filtroTexto_);
  if (etapa_ == 2) reconstruirListaItens();
}

// Gives the position that can be used now without changing itemIndex_: with itemIndex_ at 9 and
// four items left the answer is 3. The empty list is answered apart because std::clamp with an
// upper bound of -1 below a lower bound of 0 is undefined.
int ImportarNfeScreen::itemSelecionado() const {
  const int n = itensFiltrados().size();
  return n == 0 ? 0 : std::clamp(itemIndex_, 0, n - 1);
}

void ImportarNfeScreen::setItemSelecionado(int indice) {
  // Only the lower end is held here; itemSelecionado() limits the upper one against the list as it
  // stands when the cards are drawn.
  itemIndex_ = std::max(0, indice);
  if (etapa_ == 2) reconstruirListaItens();
}

// Finds the XML line behind a pre-entry item by its item number. Callers must cope with nullopt,
// which comes back when no note is loaded or the number is not in it.
std::optional<NfeItemXmlModel> ImportarNfeScreen::itemDaNota(const PreEntradaItemModel& item) const {
  if (!nfe_) return std::nullopt;
  for (const NfeItemXmlModel& i : nfe_->itens)
    if (i.numeroItem == item.numeroItem) return i;
  return std::nullopt;
}

QWidget* ImportarNfeScreen::construirEtapa2() {
  // Everything below reads both the pre-entry and the parsed note, so without either of them the
  // step falls back to the first one.
  if (!pre_ || !nfe_) return construirEtapa0();
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(20, 14, 20, 14);
  v->setSpacing(10);

  // supplier card
  const bool temFornecedor = fornecedor_.has_value();
  auto* card =
      EntradaUi::painel(temFornecedor ? EntradaUi::kVerde : EntradaUi::kAmbar, QStringLiteral("cartaoFornecedor"));
  auto* ch = new QHBoxLayout(card);
  auto* cv = new QVBoxLayout;
  auto* th = new QHBoxLayout;
  // The registered supplier's name is shown once there is one; until then the name comes from the
  // issuer in the XML, and the two buttons below offer to register or link it.
  auto* tf =
      EntradaUi::titulo(temFornecedor ? QStringLiteral("Fornecedor: ") + fornecedor_->razaoSocial
                                      : QStringLiteral("Fornecedor Não Cadastrado: ") + nfe_->emitente.razaoSocial,
                        14);
  tf->setObjectName(QStringLiteral("tituloFornecedor"));
  th->addWidget(tf);
  th->addWidget(
      EntradaUi::badge(temFornecedor ? QStringLiteral("Identificado") : QStringLiteral("Pendente de Cadastro"),
                       temFornecedor ? EntradaUi::kVerde : EntradaUi::kAmbar));
  th->addStretch();
  cv->addLayout(th);
  cv->addWidget(EntradaUi::cinza(QStringLiteral("CNPJ: ") + DocumentFormatter::formatCpfCnpj(nfe_->emitente.cnpjCpf) +
                                 QStringLiteral(" • ") + nfe_->emitente.municipio.value_or(QString()) +
                                 QLatin1Char('/') + nfe_->emitente.uf.value_or(QString())));
  ch->addLayout(cv, 1);
  if (!temFornecedor) {
    auto* cad =
        AppButton::primary(QStringLiteral("Cadastrar Fornecedor"), [this] { abrirCadastroFornecedorAssistido(); });
    cad->setObjectName(QStringLiteral("botaoCadastrarFornecedor"));
    cad->setButtonSize(AppButtonSize::small);
    auto* vinc = AppButton::secondary(QStringLiteral("Vincular Existente"), [this] { vincularFornecedorExistente(); });
    vinc->setObjectName(QStringLiteral("botaoVincularFornecedor"));
    vinc->setButtonSize(AppButtonSize::small);
    ch->addWidget(cad);
    ch->addWidget(vinc);
  }
  v->addWidget(card);

  // counters
  int vinculados = 0, conversoes = 0;
  for (const PreEntradaItemModel& i : pre_->itens) {
    if (inItVinculado(i)) ++vinculados;
    if (inItComConversao(i)) ++conversoes;
  }
  const int total = pre_->itens.size();
  const int pendentes = total - vinculados;
  auto* cont = new QHBoxLayout;
  auto contador = [&](const QString& r, int n, const QColor& cor, const QString& nome) {
    auto* b = EntradaUi::badge(r + QStringLiteral(": ") + QString::number(n), cor);
    b->setObjectName(nome);
    cont->addWidget(b);
  };
  contador(QStringLiteral("Total"), total, EntradaUi::kCinza, QStringLiteral("contadorTotal"));
  contador(QStringLiteral("Vinculados"), vinculados, EntradaUi::kVerde, QStringLiteral("contadorVinculados"));
  contador(QStringLiteral("Pendentes"), pendentes, EntradaUi::kAmbar, QStringLiteral("contadorPendentes"));
  contador(QStringLiteral("Conversões"), conversoes, QColor(0x7C, 0x3A, 0xED), QStringLiteral("contadorConversoes"));
  cont->addStretch();
  if (pendentes > 0) {
    auto* lote = AppButton::primary(QStringLiteral("Cadastrar Todos os Pendentes (%1)").arg(pendentes),
                                    [this] { cadastrarTodosPendentesEmLote(); });
    lote->setObjectName(QStringLiteral("botaoCadastrarTodos"));
    lote->setButtonSize(AppButtonSize::small);
    cont->addWidget(lote);
  }
  v->addLayout(cont);

  // search and chips
  auto* fh = new QHBoxLayout;
  AppSearchField::Options so;
  so.hint = QStringLiteral("Buscar itens da NF-e por descrição, cProd, EAN, NCM ou vínculo... (F1)");
  so.f1Prefix = false;
  so.onChanged = [this](const QString& t) {
    // A space typed at the end changes nothing in the trimmed text and costs no rebuild. The same
    // test stops the setText below, which runs before the new list area exists, from touching the
    // list.
    if (t.trimmed() == filtroTexto_) return;
    filtroTexto_ = t.trimmed();
    itemIndex_ = 0;
    // Only the list is redrawn: rebuilding the step would replace the very field being typed in,
    // with its focus and cursor.
    reconstruirListaItens();
  };
  // Enter and the down arrow pass the focus to the list, since eventFilter() reads the movement
  // keys only when they arrive at listaScroll_.
  so.onSubmitted = [this](const QString&) {
    if (listaScroll_) listaScroll_->setFocus();
  };
  so.onArrowDown = [this] {
    if (listaScroll_) listaScroll_->setFocus();
  };
  so.onClear = [this] {
    filtroTexto_.clear();
    itemIndex_ = 0;
    reconstruirListaItens();
  };
  auto* busca = new AppSearchField(so);
  busca->setObjectName(QStringLiteral("filtroItensNfe"));
  busca->setText(filtroTexto_);
  filtroCampo_ = busca;
  fh->addWidget(busca, 1);
  // The code serves both as filter and as end of the object name, so "PENDENTES" gives
  // "chipPENDENTES". An alert chip is drawn as danger while selected and with red text otherwise;
  // the pending one is an alert only while something is pending.
  auto chip = [&](const QString& codigo, const QString& r, bool alerta) {
    auto* b = new AppButton(r, [this, codigo] { setFiltroItens(codigo); });
    b->setObjectName(QStringLiteral("chip") + codigo);
    b->setButtonSize(AppButtonSize::small);
    if (filtroItens_ == codigo) {
      b->setEmphasis(alerta ? AppButtonEmphasis::danger : AppButtonEmphasis::primary);
    } else {
      b->setEmphasis(AppButtonEmphasis::standard);
      if (alerta) b->setForegroundColor(EntradaUi::kVermelho);
    }
    fh->addWidget(b);
  };
  chip(QStringLiteral("TODOS"), QStringLiteral("Todos (%1)").arg(total), false);
  chip(QStringLiteral("PENDENTES"), QStringLiteral("Pendentes (%1)").arg(pendentes), pendentes > 0);
  chip(QStringLiteral("VINCULADOS"), QStringLiteral("Vinculados (%1)").arg(vinculados), false);
  chip(QStringLiteral("CONVERSAO"), QStringLiteral("Conversão (%1)").arg(conversoes), false);
  v->addLayout(fh);

  // key legend
  auto* legenda = new QHBoxLayout;
  const QList<QPair<QString, QString>> teclas = {{QStringLiteral("↑/↓"), QStringLiteral("Navegar Itens")},
                                                 {QStringLiteral("ENTER"), QStringLiteral("Vincular / Ajustar")},
                                                 {QStringLiteral("F1"), QStringLiteral("Buscar")},
                                                 {QStringLiteral("F2"), QStringLiteral("Novo Produto (Padrão)")},
                                                 {QStringLiteral("F3"), QStringLiteral("Vincular Existente")},
                                                 {QStringLiteral("F4"), QStringLiteral("Conversão")},
                                                 {QStringLiteral("F5"), QStringLiteral("Recarregar")},
                                                 {QStringLiteral("Ctrl+S"), QStringLiteral("Avançar")},
                                                 {QStringLiteral("ESC"), QStringLiteral("Voltar")}};
  for (const auto& [k, d] : teclas) {
    legenda->addWidget(EntradaUi::rotulo(
        k, QStringLiteral("background:white; border:1px solid #CBD5E1; border-radius:4px; "
                          "padding:1px 5px; font-family:monospace; font-weight:700; font-size:10px;")));
    legenda->addWidget(EntradaUi::cinza(d, 11));
  }
  legenda->addStretch();
  v->addLayout(legenda);

  // the item list
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("listaItensNfe"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  // The area needs focus of its own to receive the arrow keys; a click or Tab gives it.
  scroll->setFocusPolicy(Qt::StrongFocus);
  // a list the arrows walk: Tab stops on it
  scroll->setProperty(AppKeyboardNavigation::kListaDoTecladoProperty, true);
  // Set before reconstruirListaItens() is called below, which returns at once without a list area.
  listaScroll_ = scroll;
  // The filter sees the keys ahead of the scroll area, which would otherwise use the arrows and
  // page keys to scroll the view.
  scroll->installEventFilter(this);
  v->addWidget(scroll, 1);
  reconstruirListaItens();

  // footer
  auto* rod = new QHBoxLayout;
  auto* volta = AppButton::secondary(QStringLiteral("⬅ Voltar para Validação da Nota (ESC)"), [this] {
    etapa_ = 1;
    reconstruir();
  });
  rod->addWidget(volta);
  rod->addStretch();
  if (pendentes > 0) {
    auto* aviso = EntradaUi::rotulo(QStringLiteral("Atenção: %1 item(ns) aguardando vínculo.").arg(pendentes),
                                    QStringLiteral("color:#DC2626; font-weight:700;"));
    aviso->setObjectName(QStringLiteral("avisoPendentes"));
    rod->addWidget(aviso);
  }
  auto* avanca = new AppButton(QStringLiteral("Avançar para Revisão de Entrada (Ctrl+S) →"),
                               [this] { executarAvancarOuSalvar(); });
  avanca->setObjectName(QStringLiteral("botaoAvancarEtapa2"));
  // Pending items do not disable the button; they only take away its emphasis, and the warning
  // beside it tells why.
  avanca->setEmphasis(pendentes == 0 ? AppButtonEmphasis::primary : AppButtonEmphasis::standard);
  rod->addWidget(avanca);
  v->addLayout(rod);
  return w;
}

// Replaces the cards and leaves the search field, chips and counters as they are. It serves
// changes of text and of selection; whatever alters the counters or the active chip needs
// reconstruir().
void ImportarNfeScreen::reconstruirListaItens() {
  if (!listaScroll_) return;
  auto* lista = new QWidget;
  lista->setObjectName(QStringLiteral("conteudoListaItens"));
  auto* lv = new QVBoxLayout(lista);
  lv->setContentsMargins(0, 0, 6, 0);
  lv->setSpacing(10);
  const QList<PreEntradaItemModel> itens = itensFiltrados();
  // The clamped position is used, so a card is marked even when the list has become shorter than
  // the stored index.
  const int foco = itemSelecionado();
  QWidget* focado = nullptr;
  if (itens.isEmpty()) {
    lv->addStretch();
    auto* t = EntradaUi::titulo(filtroTexto_.isEmpty() ? QStringLiteral("Nenhum item com o filtro selecionado.")
                                                       : QStringLiteral("Nenhum item encontrado para \"") +
                                                             filtroTexto_ + QStringLiteral("\"."),
                                14);
    t->setObjectName(QStringLiteral("listaItensVazia"));
    t->setAlignment(Qt::AlignCenter);
    lv->addWidget(t);
    // Clears the text and the chip together, and therefore rebuilds the whole step so that the
    // field and the chips follow.
    auto* limpar = AppButton::ghost(QString(), QStringLiteral("Limpar Filtro e Busca (ESC)"), [this] {
      filtroTexto_.clear();
      filtroItens_ = QStringLiteral("TODOS");
      itemIndex_ = 0;
      reconstruir();
    });
    lv->addWidget(limpar, 0, Qt::AlignCenter);
  } else {
    for (int i = 0; i < itens.size(); ++i) {
      QWidget* c = construirCardItem(itens[i], i, i == foco);
      if (i == foco) focado = c;
      lv->addWidget(c);
    }
  }
  lv->addStretch();
  // Read before the old content leaves, as an area without content has nothing to scroll and loses
  // the position. takeWidget() hands the ownership over, which allows a deferred deletion;
  // setWidget() alone would delete the old cards on the spot.
  const int rolagem = listaScroll_->verticalScrollBar()->value();
  // the old list may be handling the click that asked for this one
  if (QWidget* antiga = listaScroll_->takeWidget()) {
    antiga->hide();
    antiga->deleteLater();
  }
  listaScroll_->setWidget(lista);
  listaScroll_->verticalScrollBar()->setValue(rolagem);
  listaItens_ = lista;
  // Comes after the old position is restored, so the view moves only as far as the selected card
  // requires. The 20 is the vertical margin kept around it.
  if (focado) listaScroll_->ensureWidgetVisible(focado, 0, 20);
}

// Draws one item in three columns: the XML data, the link with the product and the actions. Focus
// wins over the link state in the colours: a focused card is violet all round with a 2px border, a
// linked one has a grey border with a green left edge, and a pending one is amber.
QWidget* ImportarNfeScreen::construirCardItem(const PreEntradaItemModel& item, int posicao, bool focado) {
  const bool vinc = inItVinculado(item);
  const QColor cor = focado ? QColor(0x7C, 0x3A, 0xED) : vinc ? EntradaUi::kVerde : EntradaUi::kAmbar;
  auto* card = new QFrame;
  card->setObjectName(QStringLiteral("cardItem%1").arg(item.numeroItem));
  card->setProperty("focado", focado);
  card->setStyleSheet(QStringLiteral("QFrame#%1{background:white; border:%2px solid %3; border-left:6px solid %4; "
                                     "border-radius:10px;}")
                          .arg(card->objectName())
                          .arg(focado ? 2 : 1)
                          .arg(focado ? cor.name()
                               : vinc ? QStringLiteral("#CBD5E1")
                                      : EntradaUi::kAmbar.name())
                          .arg(cor.name()));
  auto* h = new QHBoxLayout(card);
  h->setContentsMargins(12, 10, 12, 10);
  // Width and height are fixed at 28px and the radius is half of that, 14px, which turns the label
  // into a disc.
  auto* num = EntradaUi::rotulo(
      QString::number(item.numeroItem),
      QStringLiteral("background:%1; color:white; border-radius:14px; min-width:28px; max-width:28px; "
                     "min-height:28px; max-height:28px; font-weight:700; qproperty-alignment:AlignCenter;")
          .arg(cor.name()));
  h->addWidget(num, 0, Qt::AlignTop);
  auto* dv = new QVBoxLayout;
  auto* dh = new QHBoxLayout;
  dh->addWidget(EntradaUi::titulo(item.descricaoXml, 13), 1);
  if (focado) dh->addWidget(EntradaUi::badge(QStringLiteral("⌨ EM FOCO"), cor));
  dv->addLayout(dh);
  dv->addWidget(EntradaUi::cinza(QStringLiteral("cProd: ") + item.codigoProdutoFornecedor + QStringLiteral(" • NCM: ") +
                                     item.ncmXml.value_or(QStringLiteral("---")) + QStringLiteral(" • CFOP: ") +
                                     item.cfopXml.value_or(QStringLiteral("---")) + QStringLiteral(" • GTIN: ") +
                                     item.eanXml.value_or(QStringLiteral("SEM GTIN")),
                                 11));
  dv->addWidget(EntradaUi::cinza(QStringLiteral("Qtd XML: ") + EntradaUi::numero(item.quantidadeXml) +
                                     QLatin1Char(' ') + item.unidadeXml + QStringLiteral(" • Unit: ") +
                                     EntradaUi::moeda(item.valorUnitarioXmlCentavos) + QStringLiteral(" • Total: ") +
                                     EntradaUi::moeda(item.valorTotalXmlCentavos),
                                 11));
  h->addLayout(dv, 5);
  auto* painelVinculo =
      EntradaUi::painel(vinc ? EntradaUi::kCinza : EntradaUi::kAmbar, QStringLiteral("painelVinculo"));
  auto* pv = new QVBoxLayout(painelVinculo);
  if (vinc) {
    auto* pd =
        EntradaUi::rotulo(QStringLiteral("✔ ") + item.produtoDescricao.value_or(QStringLiteral("Produto Vinculado")),
                          QStringLiteral("font-weight:700; color:#166534;"));
    // Takes back the wrapping that rotulo() switches on, so the product name stays on one line.
    pd->setWordWrap(false);
    pv->addWidget(pd);
    pv->addWidget(EntradaUi::cinza(QStringLiteral("Cód: ") + item.produtoCodigoInterno.value_or(QStringLiteral("---")) +
                                       QStringLiteral(" • UN Estoque: ") + item.unidadeEstoque,
                                   11));
    // Tested before the factor: an item still waiting for its conversion must not show a converted
    // quantity as settled, whatever factor it holds. Otherwise a factor of 12 with
    // quantidadeEstoque at 24 reads "1 CX = 12 UN → Entrada: 24 UN".
    if (item.statusItem == StatusPreEntradaItem::conversaoPendente) {
      auto* pendente = EntradaUi::rotulo(QStringLiteral("⚠ Conversão de embalagem pendente: informe o fator (F4)"),
                                         QStringLiteral("color:#B45309; font-weight:600; font-size:11px;"));
      pendente->setObjectName(QStringLiteral("conversaoPendente%1").arg(item.numeroItem));
      pv->addWidget(pendente);
    } else if (item.fatorConversao != 1)
      pv->addWidget(EntradaUi::rotulo(QStringLiteral("Conversão: 1 ") + item.unidadeXml + QStringLiteral(" = ") +
                                          EntradaUi::numero(item.fatorConversao) + QStringLiteral(" UN → Entrada: ") +
                                          EntradaUi::numero(item.quantidadeEstoque) + QStringLiteral(" UN"),
                                      QStringLiteral("color:#7C3AED; font-size:11px;")));
    else
      pv->addWidget(EntradaUi::rotulo(
          QStringLiteral("Entrada no Estoque: ") + EntradaUi::numero(item.quantidadeEstoque) + QStringLiteral(" UN"),
          QStringLiteral("color:#16A34A; font-size:11px;")));
  } else {
    pv->addWidget(EntradaUi::rotulo(QStringLiteral("⛓ Pendente de vínculo com produto interno"),
                                    QStringLiteral("color:#92400E; font-weight:600;")));
  }
  h->addWidget(painelVinculo, 5);
  auto* av = new QVBoxLayout;
  // The buttons capture this copy because `item` refers into the list local to
  // reconstruirListaItens(), which is gone long before a click.
  const PreEntradaItemModel it = item;
  if (vinc) {
    auto* conv = AppButton::secondary(focado ? QStringLiteral("Conversão (ENTER / F4)") : QStringLiteral("Conversão"),
                                      [this, it] { abrirModalConversaoEmbalagem(it); });
    conv->setButtonSize(AppButtonSize::small);
    auto* desv = AppButton::secondary(QStringLiteral("Desvincular"), [this, it] { desvincularItem(it); });
    desv->setButtonSize(AppButtonSize::small);
    desv->setObjectName(QStringLiteral("botaoDesvincular%1").arg(item.numeroItem));
    av->addWidget(conv);
    av->addWidget(desv);
  } else {
    auto* vb = AppButton::primary(focado ? QStringLiteral("Vincular (ENTER / F3)") : QStringLiteral("Vincular"),
                                  [this, it] { abrirModalVincularProduto(it); });
    vb->setButtonSize(AppButtonSize::small);
    auto* novo = AppButton::secondary(focado ? QStringLiteral("Novo (F2)") : QStringLiteral("Novo"),
                                      [this, it] { abrirModalCadastrarNovoProduto(it); });
    novo->setButtonSize(AppButtonSize::small);
    av->addWidget(vb);
    av->addWidget(novo);
  }
  auto* comp =
      AppButton::ghost(QStringLiteral("compare_arrows"), QString(), [this, it] { abrirComparativoLadoALado(it); });
  comp->setTooltipText(QStringLiteral("Comparar XML vs PDV"));
  av->addWidget(comp);
  h->addLayout(av);
  // A press on a label in the card travels up to the card, where the filter turns it into a
  // selection.
  card->installEventFilter(this);
  // Both the position passed to setItemSelecionado() and the mark by which eventFilter() tells a
  // card from other watched objects.
  card->setProperty("posicao", posicao);
  return card;
}

// Serves two kinds of watched objects: the list area, for the movement keys, and the cards, for
// mouse presses. Everything else goes on to the base class.
bool ImportarNfeScreen::eventFilter(QObject* watched, QEvent* event) {
  // the item list's own keys: the selection moves, PgUp/PgDn by 8
  if (event->type() == QEvent::KeyPress && watched == listaScroll_) {
    const int n = itensFiltrados().size();
    const int atual = itemSelecionado();
    int novo = -1;
    switch (static_cast<QKeyEvent*>(event)->key()) {
      case Qt::Key_Down:
        novo = atual + 1;
        break;
      case Qt::Key_Up:
        novo = atual - 1;
        break;
      case Qt::Key_PageDown:
        novo = atual + 8;
        break;
      case Qt::Key_PageUp:
        novo = atual - 8;
        break;
      case Qt::Key_Home:
        novo = 0;
        break;
      case Qt::Key_End:
        novo = n - 1;
        break;
      default:
        break;
    }
    if (novo != -1 && n > 0) {
      // Jumps past either end stop at it: from position 15 of 20, PgDn asks for 23 and gets 19.
      // Returning true keeps the area from scrolling for the same key.
      setItemSelecionado(std::clamp(novo, 0, n - 1));
      return true;
    }
  }
  if (event->type() == QEvent::MouseButtonPress && watched->property("posicao").isValid()) {
    // Selecting rebuilds the list, yet `watched` is still valid when this returns, because the old
    // cards are only scheduled for deletion. The focus moves to the list so that the arrows carry
    // on from the clicked card.
    setItemSelecionado(watched->property("posicao").toInt());
    if (listaScroll_) listaScroll_->setFocus();
    // The press is not consumed and goes on to the card as usual.
    return false;
  }
  return QWidget::eventFilter(watched, event);
}

// The choice made here must agree with the labels on the focused card, where the ENTER hint stands
// on Conversão for a linked item and on Vincular for a pending one.
void ImportarNfeScreen::executarAcaoPrincipalItem(const PreEntradaItemModel& item) {
  if (inItVinculado(item))
    abrirModalConversaoEmbalagem(item);
  else
    abrirModalVincularProduto(item);
}

void ImportarNfeScreen::executarNovoItemSelecionado() {
  const auto l = itensFiltrados();
  if (l.isEmpty() || itemIndex_ >= l.size()) {
    AppToast::info(this, QStringLiteral("Selecione um item com as setas para cadastrar novo produto (F2)."));
    return;
  }
  // a second product with the linked one's barcode would split one product's stock in two
  if (inItVinculado(l[itemIndex_])) {
    AppToast::info(this,
                   QStringLiteral("O item %1 já está vinculado a \"%2\". Desvincule-o para cadastrar outro produto.")
                       .arg(l[itemIndex_].numeroItem)
                       .arg(l[itemIndex_].produtoDescricao.value_or(QString())));
    return;
  }
  abrirModalCadastrarNovoProduto(l[itemIndex_]);
}

// Does not refuse a linked item as the F2 action does: the search opens for it too, and the
// product chosen there is sent to the link service for that same item.
void ImportarNfeScreen::executarVincularItemSelecionado() {
  const auto l = itensFiltrados();
  if (l.isEmpty() || itemIndex_ >= l.size()) {
    AppToast::info(this, QStringLiteral("Selecione um item com as setas para vincular produto (F3)."));
    return;
  }
  abrirModalVincularProduto(l[itemIndex_]);
}

// Opens for an unlinked item as well; aplicarConversao() then records the factor and has no
// product to link again.
void ImportarNfeScreen::executarConversaoItemSelecionado() {
  const auto l = itensFiltrados();
  if (l.isEmpty() || itemIndex_ >= l.size()) {
    AppToast::info(this, QStringLiteral("Selecione um item com as setas para ajustar conversão (F4)."));
    return;
  }
  abrirModalConversaoEmbalagem(l[itemIndex_]);
}

// The actions on an item follow one pattern: the service makes the change, the pre-entry is read
// again, and the step is rebuilt whether or not it worked, so the screen shows the stored state.
// An exception becomes an error message.
void ImportarNfeScreen::desvincularItem(const PreEntradaItemModel& item) {
  if (!pre_) return;
  try {
    // Lives only inside the try block, so it is already destroyed when erro() or reconstruir()
    // runs.
    Processo p(this, QStringLiteral("Removendo vínculo..."));
    PreEntradaService::instance().desvincularItem(item, *pre_, false);
    recarregarPreEntradaAtual();
    AppToast::info(this, QStringLiteral("Vínculo do item %1 desfeito.").arg(item.numeroItem));
  } catch (const std::exception& e) {
    erro(QStringLiteral("Erro ao Desvincular"), inItTexto(e));
  }
  reconstruir();
}

void ImportarNfeScreen::cadastrarTodosPendentesEmLote() {
  if (!pre_) return;
  // Counted here to name the number in the progress text and to stop when nothing is pending. The
  // success message uses the number the service returns instead, which may differ.
  int n = 0;
  for (const PreEntradaItemModel& i : pre_->itens)
    if (!inItVinculado(i)) ++n;
  if (n == 0) {
    AppToast::info(this, QStringLiteral("Todos os itens já estão vinculados!"));
    return;
  }
  try {
    Processo p(this, QStringLiteral("Cadastrando e vinculando %1 produto(s)...").arg(n));
    const int feitos = PreEntradaService::instance().cadastrarTodosProdutosNaoVinculados(pre_->id);
    recarregarPreEntradaAtual();
    AppToast::success(this, QStringLiteral("%1 produto(s) cadastrado(s) e vinculado(s) com sucesso!").arg(feitos));
  } catch (const std::exception& e) {
    // The batch may have registered some products before it failed, so the pre-entry is read again
    // here too. A failure of that second read is swallowed, leaving the first error as the one the
    // user sees.
    try {
      recarregarPreEntradaAtual();
    } catch (const std::exception&) {
    }
    erro(QStringLiteral("Erro no Cadastro em Lote"), inItTexto(e));
  }
  reconstruir();
}

// Links with the factor the item already carries; changing it is left to the conversion dialog.
void ImportarNfeScreen::vincularProduto(const PreEntradaItemModel& item, const ProdutoModel& produto) {
  if (!pre_) return;
  try {
    Processo p(this, QStringLiteral("Vinculando produto..."));
    PreEntradaService::instance().vincularProdutoExistente(item, *pre_, produto, item.fatorConversao);
    recarregarPreEntradaAtual();
    AppToast::success(this, QStringLiteral("Item %1 vinculado a \"").arg(item.numeroItem) + produto.descricao +
                                QStringLiteral("\"!"));
  } catch (const std::exception& e) {
    erro(QStringLiteral("Erro ao Vincular"), inItTexto(e));
  }
  reconstruir();
}

// Opens the product search for one item and returns the dialog, or null without a pre-entry. The
// choice is not returned: it reaches vincularProduto() through the event loop.
AppOverlayDialog* ImportarNfeScreen::abrirModalVincularProduto(const PreEntradaItemModel& item) {
  if (!pre_) return nullptr;
  auto* corpo = new QWidget;
  auto* v = new QVBoxLayout(corpo);
  v->setContentsMargins(0, 0, 0, 0);
  v->addWidget(
      EntradaUi::rotulo(QStringLiteral("Pesquise pelo nome, código de barras ou código interno. Use ↑ e ↓ para navegar "
                                       "nas sugestões e ENTER para confirmar:"),
                        QStringLiteral("color:#334155;")));
  // The callbacks below are written before the dialog exists. They share this holder, which is
  // filled once the dialog is built, so each copy of them finds it; a plain QPointer captured now
  // would stay null.
  auto dialogo = std::make_shared<QPointer<AppDialog>>();
  const PreEntradaItemModel it = item;
  QPointer<ImportarNfeScreen> self(this);
  AppProductSearchAutocomplete::Options o;
  o.hint = QStringLiteral("Digite descrição, código de barras ou código interno...");
  o.autofocus = true;
  o.onSelected = [self, dialogo, it](const ProdutoModel& p) {
    if (*dialogo) (*dialogo)->accept();
    if (self) {
      // The product is copied because the reference need not outlive this callback. The link runs
      // queued, after the search field has finished its selection and the dialog has been
      // accepted, since it rebuilds the step.
      const ProdutoModel copia = p;
      QMetaObject::invokeMethod(
          self,
          [self, it, copia] {
            if (self) self->vincularProduto(it, copia);
          },
          Qt::QueuedConnection);
    }
  };
  auto* busca = new AppProductSearchAutocomplete(o);
  busca->setObjectName(QStringLiteral("buscaProdutoVinculo"));
  v->addWidget(busca);
  auto* linha = new QHBoxLayout;
  linha->addWidget(EntradaUi::cinza(QStringLiteral("Não encontrou o produto cadastrado?")));
  auto* cadastrar = AppButton::secondary(QStringLiteral("Cadastrar na Tela Padrão"), [self, dialogo, it] {
    // The search closes first, so the product form does not open beneath it.
    if (*dialogo) (*dialogo)->accept();
    if (self) self->abrirModalCadastrarNovoProduto(it);
  });
  cadastrar->setButtonSize(AppButtonSize::small);
  linha->addWidget(cadastrar);
  linha->addStretch();
  v->addLayout(linha);
  auto* cancelar = AppButton::secondary(QStringLiteral("Cancelar"), {});
  AppDialog::Options opts;
  opts.subtitle = QStringLiteral("Item %1: ").arg(item.numeroItem) + item.descricaoXml + QStringLiteral(" (cProd: ") +
                  item.codigoProdutoFornecedor + QLatin1Char(')');
  opts.actions = {cancelar};
  opts.maxWidth = 720;
  auto* d = new AppDialog(this, QStringLiteral("Vincular Item ao Produto Cadastrado"), corpo, opts);
  d->setObjectName(QStringLiteral("dialogoVincularProduto"));
  *dialogo = d;
  QPointer<AppDialog> pd(d);
  cancelar->setOnPressed([pd] {
    if (pd) pd->reject();
  });
  d->openOver();
  return d;
}

// Saves a new factor and, for a linked item, links the same product again with it. An unlinked
// item, or a factor of zero or less, goes through the first service call alone.
void ImportarNfeScreen::aplicarConversao(const PreEntradaItemModel& item, const QString& textoFator) {
  if (!pre_) return;
  const double fator = lerFator(textoFator);
  try {
    Processo p(this, QStringLiteral("Atualizando conversão..."));
    PreEntradaService::instance().atualizarFatorConversaoItem(item, *pre_, fator);
    recarregarPreEntradaAtual();
    // the factor alone leaves the item waiting for it: the link again to the same product with
    // that factor settles it
    if (pre_ && item.produtoId && fator > 0) {
      const auto produto = ProdutoRepository(SyncOutboxPort::padrao()).getById(*item.produtoId);
      // The reload may have replaced the items, so the current one is looked up by id instead of
      // using the caller's copy, which still holds the old factor. If the product is no longer
      // found, no link is made.
      for (const PreEntradaItemModel& atual : pre_->itens) {
        if (atual.id != item.id || !produto) continue;
        PreEntradaService::instance().vincularProdutoExistente(atual, *pre_, *produto, fator);
        // May replace the very list this loop walks, so the break has to follow at once.
        recarregarPreEntradaAtual();
        break;
      }
    }
    AppToast::success(
        this, QStringLiteral("Fator de conversão atualizado para ") + EntradaUi::numero(fator) + QStringLiteral("!"));
  } catch (const std::exception& e) {
    erro(QStringLiteral("Erro ao Atualizar"), inItTexto(e));
  }
  reconstruir();
}

// Shows live what a factor does to quantity and cost, and stores nothing until Aplicar Conversão
// is pressed. Returns null without a pre-entry.
AppOverlayDialog* ImportarNfeScreen::abrirModalConversaoEmbalagem(const PreEntradaItemModel& item) {
  if (!pre_) return nullptr;
  const QString u = item.unidadeXml.toUpper();
  auto* corpo = new QWidget;
  auto* v = new QVBoxLayout(corpo);
  v->setContentsMargins(0, 0, 0, 0);
  auto* info = EntradaUi::painel(EntradaUi::kAzul, QStringLiteral("infoConversao"));
  auto* ih = new QHBoxLayout(info);
  ih->addWidget(EntradaUi::rotulo(
      QStringLiteral("Quantidade no XML\n") + EntradaUi::numero(item.quantidadeXml) + QLatin1Char(' ') + u,
      QStringLiteral("color:#1E3A8A; font-weight:600;")));
  ih->addWidget(
      EntradaUi::rotulo(QStringLiteral("Custo Unitário XML\n") + EntradaUi::moeda(item.valorUnitarioXmlCentavos),
                        QStringLiteral("color:#1E3A8A; font-weight:600;")));
  v->addWidget(info);
  auto* campos = new QHBoxLayout;
  auto* unidade = inItCampo(QStringLiteral("campoUnidadeEstoque"), u == QLatin1String("CX") ? QStringLiteral("UN") : u);
  auto* fator = inItCampo(QStringLiteral("campoFator"), EntradaUi::numero(item.fatorConversao));
  campos->addWidget(inItComRotulo(QStringLiteral("Unidade de Estoque"), unidade));
  campos->addWidget(inItComRotulo(QStringLiteral("Fator (Qtd por Embalagem)"), fator));
  v->addLayout(campos);
  auto* res = EntradaUi::painel(EntradaUi::kVerde, QStringLiteral("resultadoConversao"));
  auto* rv = new QVBoxLayout(res);
  rv->addWidget(EntradaUi::rotulo(QStringLiteral("Resultado da Conversão no Estoque:"),
                                  QStringLiteral("font-weight:700; color:#166534;")));
  auto* linhaQtd = EntradaUi::rotulo({}, QStringLiteral("color:#166534;"));
  linhaQtd->setObjectName(QStringLiteral("previaQuantidade"));
  auto* linhaCusto = EntradaUi::rotulo({}, QStringLiteral("color:#166534;"));
  linhaCusto->setObjectName(QStringLiteral("previaCusto"));
  rv->addWidget(linhaQtd);
  rv->addWidget(linhaCusto);
  v->addWidget(res);
  const PreEntradaItemModel it = item;
  QPointer<QLineEdit> pu(unidade);
  // Quantity is multiplied and unit cost divided by the factor: 2 CX at 12000 centavos with factor
  // 12 become 24 at 1000 centavos. The cost is rounded to the nearest centavo, so 1000 divided by
  // 3 gives 333. A factor of zero or less, as while the field is being edited, shows the XML
  // values unchanged and avoids the division.
  auto previa = [it, pu, linhaQtd, linhaCusto](double f) {
    const double q = f > 0 ? it.quantidadeXml * f : it.quantidadeXml;
    const qint64 c = f > 0 ? static_cast<qint64>(std::llround(static_cast<double>(it.valorUnitarioXmlCentavos) / f))
                           : it.valorUnitarioXmlCentavos;
    const QString s = pu ? pu->text().trimmed().toUpper() : QString();
    linhaQtd->setText(QStringLiteral("Entrada no estoque: ") + EntradaUi::numero(q) + QLatin1Char(' ') + s);
    linhaCusto->setText(QStringLiteral("Custo unitário recalculado: ") + EntradaUi::moeda(c) + QStringLiteral(" / ") +
                        s);
  };
  // Fills the two lines before the first edit, as textChanged does not fire for the text the field
  // was created with.
  previa(item.fatorConversao);
  // The label is the context of the connection, so it ends when the label is destroyed and the
  // lambda no longer uses it. The text is read with lerFator(), the same reader aplicarConversao()
  // uses, so preview and stored factor agree.
  connect(fator, &QLineEdit::textChanged, linhaQtd, [previa](const QString& t) { previa(lerFator(t)); });
  auto* cancelar = AppButton::secondary(QStringLiteral("Cancelar"), {});
  auto* aplicar = AppButton::primary(QStringLiteral("Aplicar Conversão"), {});
  aplicar->setObjectName(QStringLiteral("botaoAplicarConversao"));
  AppDialog::Options o;
  o.subtitle = QStringLiteral("Item %1: ").arg(item.numeroItem) + item.descricaoXml;
  o.actions = {cancelar, aplicar};
  o.maxWidth = 580;
  auto* d = new AppDialog(this, QStringLiteral("Conversão de Embalagem"), corpo, o);
  d->setObjectName(QStringLiteral("dialogoConversao"));
  QPointer<AppDialog> pd(d);
  cancelar->setOnPressed([pd] {
    if (pd) pd->reject();
  });
  QPointer<QLineEdit> pf(fator);
  QPointer<ImportarNfeScreen> self(this);
  aplicar->setOnPressed([self, pd, pf, it] {
    // Read before the dialog is accepted, because the field belongs to its body and may go with
    // it.
    const QString texto = pf ? pf->text() : QString();
    if (pd) pd->accept();
    if (self) self->aplicarConversao(it, texto);
  });
  d->openOver();
  // The focus is set once the dialog is open, and the selected text lets the first digit typed
  // replace the old factor.
  fator->setFocus();
  fator->selectAll();
  return d;
}

// Only reads the item it is given and calls no service, so it needs no pre-entry and leads to no
// rebuild.
AppOverlayDialog* ImportarNfeScreen::abrirComparativoLadoALado(const PreEntradaItemModel& item) {
  auto* corpo = new QWidget;
  auto* h = new QHBoxLayout(corpo);
  h->setContentsMargins(0, 0, 0, 0);
  // Builds one column from a heading and its lines. Both columns get the same stretch, which keeps
  // them equally wide.
  auto lado = [&](const QString& cab, const QStringList& linhas, const QColor& cor) {
    auto* p = EntradaUi::painel(cor);
    auto* pv = new QVBoxLayout(p);
    pv->addWidget(EntradaUi::rotulo(cab, QStringLiteral("font-weight:700; color:%1;").arg(cor.name())));
    for (const QString& l : linhas) pv->addWidget(EntradaUi::rotulo(l, QStringLiteral("color:#0F172A;")));
    pv->addStretch();
    h->addWidget(p, 1);
  };
  lado(QStringLiteral("DADOS DO XML (FORNECEDOR)"),
       {QStringLiteral("Código: ") + item.codigoProdutoFornecedor, QStringLiteral("Descrição: ") + item.descricaoXml,
        QStringLiteral("GTIN: ") + item.eanXml.value_or(QStringLiteral("NÃO INFORMADO")),
        QStringLiteral("Unidade: ") + item.unidadeXml, QStringLiteral("Qtd: ") + EntradaUi::numero(item.quantidadeXml),
        QStringLiteral("Vlr Unit: ") + EntradaUi::moeda(item.valorUnitarioXmlCentavos)},
       EntradaUi::kAzul);
  lado(QStringLiteral("DADOS DO CADASTRO (BALCORA)"),
       {QStringLiteral("Código: ") + item.produtoCodigoInterno.value_or(QStringLiteral("NÃO VINCULADO")),
        QStringLiteral("Descrição: ") + item.produtoDescricao.value_or(QStringLiteral("NÃO VINCULADO")),
        QStringLiteral("Unidade Estoque: ") + item.unidadeEstoque,
        QStringLiteral("Fator: ") + EntradaUi::numero(item.fatorConversao) + QStringLiteral("x (Entrada: ") +
            EntradaUi::numero(item.quantidadeEstoque) + QLatin1Char(')'),
        QStringLiteral("Custo Estoque: ") + EntradaUi::moeda(item.custoUnitarioEstoqueCentavos)},
       EntradaUi::kVerde);
  auto* fechar = AppButton::secondary(QStringLiteral("Fechar"), {});
  AppDialog::Options o;
  o.subtitle = QStringLiteral("Item %1").arg(item.numeroItem);
  o.actions = {fechar};
  o.maxWidth = 620;
  auto* d = new AppDialog(this, QStringLiteral("Comparativo: XML vs Cadastro Interno"), corpo, o);
  d->setObjectName(QStringLiteral("dialogoComparativo"));
  QPointer<AppDialog> pd(d);
  fechar->setOnPressed([pd] {
    if (pd) pd->reject();
  });
  d->openOver();
  return d;
}

// Gathers the fiscal codes as the supplier wrote them. The CFOP of the pre-entry item wins over
// that of the XML line, while the CST or CSOSN can come only from the line. A missing code is an
// empty string, which callers test with isEmpty().
ImportarNfeScreen::CodigosFiscaisFornecedor ImportarNfeScreen::codigosFiscaisFornecedor(
    const PreEntradaItemModel& item, const std::optional<NfeItemXmlModel>& ni) {
  CodigosFiscaisFornecedor c;
  c.cfop = item.cfopXml.value_or(ni ? ni->cfop.value_or(QString()) : QString()).trimmed();
  c.icms = ni && ni->csosnCst ? ni->csosnCst->trimmed() : QString();
  return c;
}

// Turns a note item into a product draft for the form and saves nothing. Where both sources hold a
// value, the pre-entry item usually goes first and the XML line fills the gaps; `ni` may be
// absent, so each use of it needs a fallback.
ProdutoModel ImportarNfeScreen::produtoPreenchido(const PreEntradaItemModel& item,
                                                  const std::optional<NfeItemXmlModel>& ni,
                                                  const std::optional<FornecedorModel>& fornecedor,
                                                  const QString& crtEmpresa) {
  const QString un = (ni && !ni->unidade.trimmed().isEmpty() ? ni->unidade : item.unidadeXml).trimmed().toUpper();
  // The item holds centavos, but the XML line holds a decimal amount in whole currency units:
  // 12.34 becomes 1234. Rounding matters because such a product can land just under the whole
  // number in floating point.
  const qint64 custo = item.valorUnitarioXmlCentavos > 0 ? item.valorUnitarioXmlCentavos
                       : ni                              ? static_cast<qint64>(std::llround(ni->valorUnitario * 100))
                                                         : 0;
  ProdutoModel p;
  p.codigoInterno.clear();
  p.descricao = !item.descricaoXml.isEmpty() ? item.descricaoXml : ni ? ni->descricao : QString();
  p.precoCustoCentavos = custo;
  // Suggests a sale price 40% above cost: 1000 centavos give 1400, and 999 give 1398.6, rounded to
  // 1399.
  p.precoVendaCentavos = static_cast<qint64>(std::llround(static_cast<double>(custo) * 1.4));
  // NF-e files carry this text where a product has no barcode. Storing it would give unrelated
  // products the same code, so it counts as absent, and so does an empty string. The item's code
  // is tried first, then that of the XML line; failing both, the product gets none.
  const QString sem = QStringLiteral("SEM GTIN");
  if (item.eanXml && *item.eanXml != sem && !item.eanXml->isEmpty())
    p.codigoBarras = item.eanXml;
  else if (ni && ni->codigoBarras && *ni->codigoBarras != sem && !ni->codigoBarras->isEmpty())
    p.codigoBarras = ni->codigoBarras;
  if (fornecedor) {
    p.fornecedorId = fornecedor->id;
    p.fornecedorNome = fornecedor->nomeExibicao();
  }
  // A box is not kept as the stock unit: CX, like a missing unit, becomes UN, and the box itself
  // is described as a packaging further down.
  p.unidade = un == QLatin1String("CX") || un.isEmpty() ? QStringLiteral("UN") : un;
  // NCM, CEST and the shop's own sale codes, as the classification's "register all" gives them
  const CodigosFiscaisFornecedor codigos = codigosFiscaisFornecedor(item, ni);
  // The supplier's codes go in as input only. What the product keeps is the result of
  // paraProduto(), which also receives the tax regime of the company.
  const FiscalProdutoDaNota fiscal =
      PreEntradaProdutoFiscal::paraProduto({}, crtEmpresa,
                                           item.ncmXml ? item.ncmXml
                                           : ni        ? ni->ncm
                                                       : std::nullopt,
                                           ni ? ni->cest : std::nullopt, codigos.icms, codigos.cfop);
  p.ncm = fiscal.ncm;
  p.cest = fiscal.cest;
  // This field and the PIS and COFINS codes below fall back to fixed values when the XML line
  // lacks them.
  p.origem = ni && ni->origem ? *ni->origem : QStringLiteral("0");
  p.cfopPadrao = fiscal.cfop;
  p.csosnCst = fiscal.icms;
  p.cstPis = ni && ni->cstPis ? *ni->cstPis : QStringLiteral("49");
  p.cstCofins = ni && ni->cstCofins ? *ni->cstCofins : QStringLiteral("49");
  if (ni) {
    p.cstIpi = ni->cstIpi;
    p.aliquotaIcms = ni->aliquotaIcms;
    p.aliquotaPis = ni->aliquotaPis;
    p.aliquotaCofins = ni->aliquotaCofins;
    p.aliquotaIpi = ni->aliquotaIpi;
    p.gtinTributavel = ni->codigoBarrasTributavel;
  }
  p.unidadeTributavel = ni && ni->unidadeTributavel ? *ni->unidadeTributavel : p.unidade;
  // A packaging is added for a CX or for any factor above 1. A CX with factor 1 gets 12, an FD
  // with factor 6 gets 6, and a missing unit with factor 6 is recorded as type CX. The 12 must
  // match the one in aposProdutoCadastrado(), or the product and its link would disagree on the
  // size of the box.
  if (un == QLatin1String("CX") || item.fatorConversao > 1) {
    ProdutoEmbalagemModel e;
    e.codigoBarras = item.eanXml && *item.eanXml != sem ? *item.eanXml : QString();
    e.descricaoEmbalagem = QStringLiteral("Embalagem do Fornecedor (") + un + QLatin1Char(')');
    e.tipoEmbalagem = un.isEmpty() ? QStringLiteral("CX") : un;
    e.fatorConversao = item.fatorConversao > 1 ? item.fatorConversao : 12;
    p.embalagens = {e};
    p.temGrade = true;
  }
  return p;
}

// Opens the product form over this screen, filled from the note. Once saved, the product goes to
// aposProdutoCadastrado(), which links it to the item; cancelling leaves the item as it was.
void ImportarNfeScreen::abrirModalCadastrarNovoProduto(const PreEntradaItemModel& item) {
  if (!pre_) return;
  ProdutoFormPage::Entrada e;
  QString crt;
  // A failure to read the company is only logged: `crt` stays empty and the form still opens.
  try {
    if (const auto empresa = EmpresaRepository().getEmpresaPrincipal()) crt = empresa->crt;
  } catch (const std::exception& ex) {
    qWarning().noquote() << "[PRE-ENTRADA] regime da empresa:" << inItTexto(ex);
  }
  const std::optional<NfeItemXmlModel> ni = itemDaNota(item);
  e.preenchido = produtoPreenchido(item, ni, fornecedor_, crt);
  const CodigosFiscaisFornecedor codigos = codigosFiscaisFornecedor(item, ni);
  // Text for the user to compare with, holding only the codes that exist: 102 and 5102 read
  // "CST/CSOSN 102 · CFOP 5102". With neither, the form gets no reference at all.
  QStringList partes;
  if (!codigos.icms.isEmpty()) partes << QStringLiteral("CST/CSOSN ") + codigos.icms;
  if (!codigos.cfop.isEmpty()) partes << QStringLiteral("CFOP ") + codigos.cfop;
  if (!partes.isEmpty())
    e.referenciaFiscal = QStringLiteral("Na NF-e do fornecedor: ") + partes.join(QStringLiteral(" · ")) +
                         QStringLiteral(" (referência; o cadastro usa os códigos de venda desta empresa).");
  e.breadcrumb = QStringLiteral("Estoque > Importação de NF-e > Cadastrar Produto (Item %1)").arg(item.numeroItem);
  QPointer<ImportarNfeScreen> self(this);
  const PreEntradaItemModel it = item;
  // Raised before the page is built and lowered by the last callback passed below, so it covers
  // the whole time the form is open.
  paginaFilha_ = true;
  abrirPaginaSobreposta(
      this,
      [self, e, it](std::function<void()> fechar) mutable -> QWidget* {
        e.onCancelar = fechar;
        e.onSalvo = [self, it](const ProdutoModel& salvo) {
          if (!self) return;
          const ProdutoModel copia = salvo;
          // Queued so that the form can finish its save before the link shows progress and
          // rebuilds this screen. `salvo` is copied first, as the reference may be gone by then.
          QMetaObject::invokeMethod(
              self,
              [self, it, copia] {
                if (self) self->aposProdutoCadastrado(it, copia);
              },
              Qt::QueuedConnection);
        };
        ProdutosDependencias d;
        // The form works with the same providers as this screen, so both share what is already
        // loaded.
        if (self) {
          d.produtos = self->deps_.produtos;
          d.usuarios = self->deps_.usuarios;
          d.filiais = self->deps_.filiais;
          d.categorias = self->deps_.categorias;
          d.fornecedores = self->deps_.fornecedores;
        }
        d.completar();
        auto* pagina = new ProdutoFormPage(e, d);
        // the lists as the product screen loads them: the form redraws when they arrive
        QPointer<CategoriaProvider> categorias = d.categorias;
        QPointer<FornecedorProvider> fornecedores = d.fornecedores;
        // Starts only after the factory has returned the page. The page is the timer's context, so
        // closing it first cancels the loading, and the guarded pointers cover providers that have
        // gone.
        QTimer::singleShot(0, pagina, [categorias, fornecedores] {
          if (categorias) categorias->carregarCategorias();
          if (fornecedores) fornecedores->carregarFornecedores();
        });
        return pagina;
      },
      [self] {
        if (self) self->paginaFilha_ = false;
      });
}

void ImportarNfeScreen::aposProdutoCadastrado(const PreEntradaItemModel& item, const ProdutoModel& salvo) {
  if (!pre_) return;
  const QString un = item.unidadeXml.trimmed().toUpper();
  // A CX still at factor 1 is linked with 12, the size produtoPreenchido() gave its packaging; a
  // CX already at 24 keeps 24, and any other unit keeps its own factor.
  const double fator = un == QLatin1String("CX") && item.fatorConversao == 1 ? 12 : item.fatorConversao;
  try {
    Processo p(this, QStringLiteral("Vinculando produto \"") + salvo.descricao +
                         QStringLiteral("\" ao item %1...").arg(item.numeroItem));
    // The supplier's id goes along when the supplier is known; without one the product is linked
    // all the same.
    PreEntradaService::instance().vincularProdutoExistente(
        item, *pre_, salvo, fator, fornecedor_ ? std::optional<QString>(fornecedor_->id) : std::nullopt);
    recarregarPreEntradaAtual();
    AppToast::success(this,
                      QStringLiteral("Produto \"") + salvo.descricao +
                          QStringLiteral("\" cadastrado e vinculado ao item %1 com sucesso!").arg(item.numeroItem));
  } catch (const std::exception& e) {
    erro(QStringLiteral("Erro ao Vincular Produto"), inItTexto(e));
  }
  reconstruir();
}

// Offers the issuer of the note as a new supplier, with each field open to correction before
// saving. Needs both the note and the pre-entry, and returns null without them.
AppOverlayDialog* ImportarNfeScreen::abrirCadastroFornecedorAssistido() {
  if (!nfe_ || !pre_) return nullptr;
  const NfeEmitenteXmlModel& em = nfe_->emitente;
  auto* corpo = new QWidget;
  auto* g = new QGridLayout(corpo);
  g->setContentsMargins(0, 0, 0, 0);
  auto* razao = inItCampo(QStringLiteral("campoRazaoSocial"), em.razaoSocial);
  auto* fantasia = inItCampo(QStringLiteral("campoNomeFantasia"), em.nomeFantasia.value_or(QString()));
  auto* doc = inItCampo(QStringLiteral("campoCnpjCpf"), DocumentFormatter::formatCpfCnpj(em.cnpjCpf));
  auto* ie = inItCampo(QStringLiteral("campoIe"), em.inscricaoEstadual.value_or(QString()));
  auto* logr = inItCampo(QStringLiteral("campoLogradouro"), em.logradouro.value_or(QString()));
  auto* num = inItCampo(QStringLiteral("campoNumero"), em.numero.value_or(QString()));
  auto* compl_ = inItCampo(QStringLiteral("campoComplemento"), QString());
  auto* bairro = inItCampo(QStringLiteral("campoBairro"), em.bairro.value_or(QString()));
  auto* mun = inItCampo(QStringLiteral("campoMunicipio"), em.municipio.value_or(QString()));
  auto* uf = inItCampo(QStringLiteral("campoUf"), em.uf.value_or(QString()));
  uf->setMaximumWidth(70);
  auto* cep = inItCampo(QStringLiteral("campoCep"), em.cep.value_or(QString()));
  g->addWidget(inItComRotulo(QStringLiteral("Razão Social *"), razao), 0, 0, 1, 2);
  g->addWidget(inItComRotulo(QStringLiteral("Nome Fantasia"), fantasia), 0, 2, 1, 2);
  g->addWidget(inItComRotulo(QStringLiteral("CNPJ / CPF *"), doc), 1, 0, 1, 2);
  g->addWidget(inItComRotulo(QStringLiteral("Inscrição Estadual"), ie), 1, 2, 1, 2);
  g->addWidget(inItComRotulo(QStringLiteral("Logradouro"), logr), 2, 0, 1, 2);
  g->addWidget(inItComRotulo(QStringLiteral("Número"), num), 2, 2);
  g->addWidget(inItComRotulo(QStringLiteral("Complemento"), compl_), 2, 3);
  g->addWidget(inItComRotulo(QStringLiteral("Bairro"), bairro), 3, 0);
  g->addWidget(inItComRotulo(QStringLiteral("Município"), mun), 3, 1);
  g->addWidget(inItComRotulo(QStringLiteral("UF"), uf), 3, 2);
  g->addWidget(inItComRotulo(QStringLiteral("CEP"), cep), 3, 3);
  auto* cancelar = AppButton::secondary(QStringLiteral("Cancelar"), {});
  auto* salvar = AppButton::primary(QStringLiteral("Salvar Fornecedor e Vincular"), {});
  salvar->setObjectName(QStringLiteral("botaoSalvarFornecedor"));
  AppDialog::Options o;
  o.subtitle = QStringLiteral("Confira os dados do emitente antes de salvar na empresa ativa");
  o.actions = {cancelar, salvar};
  o.maxWidth = 720;
  auto* d = new AppDialog(this, QStringLiteral("Cadastrar Fornecedor (Pré-preenchido do XML)"), corpo, o);
  d->setObjectName(QStringLiteral("dialogoCadastrarFornecedor"));
  QPointer<AppDialog> pd(d);
  cancelar->setOnPressed([pd] {
    if (pd) pd->reject();
  });
  QPointer<ImportarNfeScreen> self(this);
  salvar->setOnPressed([=] {
    // The fields are captured as plain pointers and live in the dialog's body, so they may be read
    // only while the dialog exists.
    if (!self || !pd) return;
    const QString rs = razao->text().trimmed();
    if (rs.isEmpty()) {
      // Returns before accept(), leaving the dialog open with everything typed so far.
      AppToast::warning(pd, QStringLiteral("Informe a Razão Social."));
      return;
    }
    // A field left blank or holding only spaces is stored as absent, not as an empty string.
    auto opc = [](QLineEdit* c) {
      const QString t = c->text().trimmed();
      return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
    };
    // The id is created here, before the service is called, so the supplier already has its
    // identity when it is saved and linked.
    FornecedorModel f(rs, UuidUtil::v7());
    f.nomeFantasia = opc(fantasia);
    f.ieRg = opc(ie);
    f.logradouro = opc(logr);
    f.numero = opc(num);
    f.complemento = opc(compl_);
    f.bairro = opc(bairro);
    f.cidadeNome = opc(mun);
    // letters of a new-format CNPJ are kept
    f.cnpjCpf = DocumentNormalizer::normalizeCpfCnpj(doc->text());
    f.cep = DocumentNormalizer::normalizeDigits(cep->text());
    f.estadoSigla = uf->text().trimmed().toUpper();
    // Closed only now, after the last field has been read. From here on the work uses `f` and
    // `rs`, which are values of their own.
    pd->accept();
    try {
      Processo p(self, QStringLiteral("Cadastrando fornecedor na empresa ativa..."));
      PreEntradaService::instance().cadastrarFornecedor(f, self->pre_->id);
      self->recarregarPreEntradaAtual();
      AppToast::success(self,
                        QStringLiteral("Fornecedor ") + rs + QStringLiteral(" cadastrado e vinculado com sucesso!"));
    } catch (const std::exception& e) {
      self->erro(QStringLiteral("Erro ao Cadastrar Fornecedor"), inItTexto(e));
    }
    self->reconstruir();
  });
  d->openOver();
  return d;
}

// Unlike the actions on a single item, a failure here is written to the log as well as shown. The
// rebuild follows either way and redraws the supplier card from the current state.
void ImportarNfeScreen::vincularFornecedorAoPreEntrada(const FornecedorModel& f) {
  if (!pre_) return;
  try {
    PreEntradaService::instance().vincularFornecedorExistente(f, pre_->id);
    recarregarPreEntradaAtual();
  } catch (const std::exception& e) {
    qWarning().noquote() << "[PRE-ENTRADA] vínculo de fornecedor:" << inItTexto(e);
    erro(QStringLiteral("Erro ao Vincular Fornecedor"), inItTexto(e));
  }
  reconstruir();
}

// Searches the registered suppliers by name or document and links the chosen one. The result area
// is redrawn for each search while the dialog itself stays the same.
AppOverlayDialog* ImportarNfeScreen::vincularFornecedorExistente() {
  if (!pre_) return nullptr;
  auto* corpo = new QWidget;
  corpo->setMinimumHeight(380);
  auto* v = new QVBoxLayout(corpo);
  v->setContentsMargins(0, 0, 0, 0);
  auto* linha = new QHBoxLayout;
  auto* campo = inItCampo(QStringLiteral("campoBuscaFornecedor"), QString());
  campo->setPlaceholderText(QStringLiteral("Digite para buscar fornecedor..."));
  linha->addWidget(campo, 1);
  auto* ir = AppButton::secondary(QStringLiteral("→"), {});
  ir->setObjectName(QStringLiteral("botaoBuscarFornecedor"));
  linha->addWidget(ir);
  v->addLayout(linha);
  auto* area = new QScrollArea;
  area->setWidgetResizable(true);
  area->setFrameShape(QFrame::NoFrame);
  v->addWidget(area, 1);
  auto dialogo = std::make_shared<QPointer<AppDialog>>();
  QPointer<ImportarNfeScreen> self(this);
  // Draws a result list, or a notice when it is empty. It takes the dialog through the shared
  // holder because the first call comes before the dialog is created.
  auto mostrar = [area, dialogo, self](const QList<FornecedorModel>& lista) {
    auto* w = new QWidget;
    auto* lv = new QVBoxLayout(w);
    if (lista.isEmpty()) {
      lv->addStretch();
      auto* t = EntradaUi::cinza(QStringLiteral("Nenhum fornecedor localizado para o termo pesquisado."), 13);
      t->setObjectName(QStringLiteral("semFornecedores"));
      t->setAlignment(Qt::AlignCenter);
      lv->addWidget(t);
    }
    for (const FornecedorModel& f : lista) {
      auto* row = new QFrame;
      row->setObjectName(QStringLiteral("linhaFornecedor"));
      row->setStyleSheet(QStringLiteral("QFrame#linhaFornecedor{border:none; border-bottom:1px solid #E2E8F0;}"));
      auto* h = new QHBoxLayout(row);
      auto* tv = new QVBoxLayout;
      tv->addWidget(EntradaUi::titulo(f.razaoSocial, 13));
      tv->addWidget(EntradaUi::cinza(QStringLiteral("CNPJ: ") +
                                     DocumentFormatter::formatCpfCnpj(f.cnpjCpf.value_or(QString())) +
                                     QStringLiteral(" • ") + f.cidadeNome.value_or(QString()) + QLatin1Char('/') +
                                     f.estadoSigla.value_or(QString())));
      h->addLayout(tv, 1);
      // The supplier is captured by value, since the result list it comes from ends with the
      // search.
      auto* sel = AppButton::primary(QStringLiteral("Selecionar"), [self, dialogo, f] {
        if (*dialogo) (*dialogo)->accept();
        if (self) self->vincularFornecedorAoPreEntrada(f);
      });
      sel->setButtonSize(AppButtonSize::small);
      h->addWidget(sel);
      lv->addWidget(row);
    }
    lv->addStretch();
    // Deletes the previous rows at once. That works because a search starts from the field or the
    // arrow button, and neither of them is inside this area.
    area->setWidget(w);
  };
  mostrar({});
  auto buscar = [campo, mostrar] {
    const QString termo = campo->text().trimmed();
    // An empty term leaves the current results on show instead of listing every supplier.
    if (termo.isEmpty()) return;
    QList<FornecedorModel> r;
    try {
      // the term goes as a bound argument; a document typed with its mask still finds the
      // supplier through its canonical form
      const QString like = QStringLiteral("%") + termo + QStringLiteral("%");
      const QString nome = TextoDobradoSql::contendo(termo);
      // Keeps only the characters a document can have, to match the stored form without its mask.
      // If none remain, the query below uses the term as typed: an empty `doc` would give the
      // pattern "%%", which matches every supplier with a document.
      const QString doc = DocumentNormalizer::documentCharacters(termo);
      const auto db = DatabaseHelper::instance().database();
      // Suppliers marked as deleted are left out and at most 20 rows come back. The values are
      // bound in the order of the conditions: legal name, trade name, document.
      const auto linhas = db->rawQuery(
          QStringLiteral(
              "SELECT * FROM fornecedores WHERE (%1 OR %2 OR cnpj_cpf LIKE ?) AND deletado_em IS NULL LIMIT 20")
              .arg(TextoDobradoSql::contem(*db, QStringLiteral("razao_social")),
                   TextoDobradoSql::contem(*db, QStringLiteral("nome_fantasia"))),
          {nome, nome, doc.isEmpty() ? like : QStringLiteral("%") + doc + QStringLiteral("%")});
      for (const QVariantMap& l : linhas) r << FornecedorModel::fromMap(l);
    } catch (const std::exception& e) {
      // A failed query is logged and `r` stays empty, so the user sees the same notice as for a
      // search without results.
      qWarning().noquote() << "[PRE-ENTRADA] busca de fornecedor:" << inItTexto(e);
    }
    mostrar(r);
  };
  // Enter in the field and the arrow button run the same search. The field is the connection's
  // context, so it ends when the field is destroyed.
  connect(campo, &QLineEdit::returnPressed, campo, buscar);
  ir->setOnPressed(buscar);
  auto* fechar = AppButton::secondary(QStringLiteral("Fechar"), {});
  AppDialog::Options o;
  o.subtitle = QStringLiteral("Pesquise pelo nome, razão social ou CNPJ");
  o.actions = {fechar};
  o.maxWidth = 620;
  auto* d = new AppDialog(this, QStringLiteral("Vincular a Fornecedor Existente"), corpo, o);
  d->setObjectName(QStringLiteral("dialogoBuscarFornecedor"));
  *dialogo = d;
  QPointer<AppDialog> pd(d);
  fechar->setOnPressed([pd] {
    if (pd) pd->reject();
  });
  d->openOver();
  campo->setFocus();
  return d;
}
