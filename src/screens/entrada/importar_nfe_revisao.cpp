// Steps 3 and 4 of the import wizard and its history of imports.
#include "screens/entrada/importar_nfe_screen.h"

#include "core/app_exception.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/document_formatter.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_toast.h"
#include "repositories/pre_entrada_repository.h"
#include "screens/entrada/entrada_ui.h"
#include "services/compras/pre_entrada_service.h"
#include "services/sync_service/sync_outbox_port.h"
#include "widgets/blurred_popup.h"
#include "widgets/button/app_button.h"
#include "widgets/date/custom_date_field.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Decodes what() as UTF-8, so accented Portuguese messages keep their letters in dialogs and logs.
QString inRvTexto(const std::exception& e) { return QString::fromUtf8(e.what()); }

// Returns the frame and hands its layout back through corpo, which callers pass as a null pointer
// and may use as soon as the call returns. The frame has no parent here, so the caller must add it
// to a layout.
QFrame* inRvSecao(const QString& t, QVBoxLayout*& corpo, const QString& nome) {
  auto* f = new QFrame;
  f->setObjectName(nome);
  // The rule is tied to the object name because QLabel derives from QFrame: a bare QFrame selector
  // would draw the border and background on the labels inside too. nome must therefore work as a
  // style sheet id, without spaces.
  f->setStyleSheet(
      QStringLiteral("QFrame#%1{background:white; border:1px solid #E2E8F0; border-radius:12px;}").arg(nome));
  corpo = new QVBoxLayout(f);
  corpo->setContentsMargins(18, 14, 18, 14);
  corpo->setSpacing(8);
  corpo->addWidget(EntradaUi::titulo(t, 14));
  return f;
}

// Centres the page with a width cap. The content has stretch 100 against 0 for the side spacers,
// so it takes the whole width until it reaches 1000 px; past that the spacers share the rest. In a
// 1400 px viewport about 200 px stay free on each side.
QWidget* inRvRolagem(QWidget* conteudo) {
  auto* s = new QScrollArea;
  s->setFrameShape(QFrame::NoFrame);
  s->setWidgetResizable(true);
  conteudo->setMaximumWidth(1000);
  auto* fora = new QWidget;
  auto* h = new QHBoxLayout(fora);
  h->addStretch();
  h->addWidget(conteudo, 100);
  h->addStretch();
  s->setWidget(fora);
  return s;
}

}  // namespace

// Rebuilds because the warehouse choice and the projection grid are created only while the flag is
// on. In the other steps the flag is just stored and read when step 3 is next built.
void ImportarNfeScreen::setGerarEstoque(bool ligado) {
  gerarEstoque_ = ligado;
  if (etapa_ == 3) reconstruir();
}

void ImportarNfeScreen::setGerarContasPagar(bool ligado) {
  gerarContasPagar_ = ligado;
  if (etapa_ == 3) reconstruir();
}

// Only stores the choice. The combo already shows it, and confirmarEntradaDefinitiva reads the
// member later, so no rebuild is needed.
void ImportarNfeScreen::setArmazemSelecionado(const QString& id) { armazemId_ = id; }
void ImportarNfeScreen::setCfopEntradaInternoGeral(const QString& cfop) { cfopGeral_ = cfop; }

// Prices are keyed by product, not by invoice line: if two lines link to the same product they
// share one entry and the last edit replaces the earlier one. Lines without a linked product have
// no key, so their text is ignored.
void ImportarNfeScreen::setNovoPrecoVenda(const PreEntradaItemModel& item, const QString& texto) {
  if (item.temProdutoVinculado()) novosPrecos_.insert(*item.produtoId, lerCentavos(texto));
}

// Amounts are kept in cents. copyWith takes the due date first and the amount second, and nullopt
// is passed for the one not being edited. An index outside the list is ignored, as the fields hold
// the index they were built with. The page is not rebuilt, so the cursor stays in the field while
// typing.
void ImportarNfeScreen::setValorParcela(int i, const QString& texto) {
  if (i < 0 || i >= parcelas_.size()) return;
  parcelas_[i] = parcelas_[i].copyWith(std::nullopt, lerCentavos(texto));
}

// An invalid date is dropped, so the instalment keeps the due date it had.
void ImportarNfeScreen::setVencimentoParcela(int i, const QDateTime& vencimento) {
  if (i < 0 || i >= parcelas_.size() || !vencimento.isValid()) return;
  parcelas_[i] = parcelas_[i].copyWith(vencimento, std::nullopt);
}

// Builds the step 3 page from the members alone. Each rebuild makes new widgets, so whatever the
// user can change here must be written to a member by its handler or it is lost at the next
// reconstruir().
QWidget* ImportarNfeScreen::construirEtapa3() {
  // Both the stored pre-entry and the parsed XML are dereferenced below; if either is absent the
  // first step's page is returned instead.
  if (!pre_ || !nfe_) return construirEtapa0();
  auto* col = new QWidget;
  auto* v = new QVBoxLayout(col);
  v->setContentsMargins(24, 18, 24, 18);
  v->setSpacing(14);
  // This reference is used only while the page is being built. No handler captures it, so
  // resetting nfe_ later leaves none of them with a dangling reference.
  const NfeXmlModel& n = *nfe_;

  auto* cab = EntradaUi::painel(EntradaUi::kAzul, QStringLiteral("cabecalhoRevisao"));
  auto* ch = new QHBoxLayout(cab);
  auto* cv = new QVBoxLayout;
  cv->addWidget(EntradaUi::titulo(QStringLiteral("NF-e ") + n.numero + QStringLiteral(" • Série ") + n.serie, 16));
  cv->addWidget(EntradaUi::cinza(QStringLiteral("Fornecedor: ") + n.emitente.razaoSocial + QStringLiteral(" (CNPJ: ") +
                                 DocumentFormatter::formatCpfCnpj(n.emitente.cnpjCpf) + QLatin1Char(')')));
  ch->addLayout(cv, 1);
  ch->addWidget(EntradaUi::titulo(EntradaUi::moeda(n.valorTotalCentavos), 18));
  v->addWidget(cab);

  // stock
  QVBoxLayout* ev = nullptr;
  v->addWidget(inRvSecao(QStringLiteral("Estoque e Armazenamento"), ev, QStringLiteral("secaoEstoque")));
  auto* sw = new QCheckBox(QStringLiteral("Gerar entrada no estoque:"));
  sw->setObjectName(QStringLiteral("switchGerarEstoque"));
  sw->setChecked(gerarEstoque_);
  // The setter rebuilds the page this checkbox belongs to. Queuing the call lets the checkbox
  // finish emitting toggled before that happens, and with this as context the call is dropped if
  // the screen is destroyed first.
  connect(sw, &QCheckBox::toggled, this, [this](bool b) {
    QMetaObject::invokeMethod(
        this, [this, b] { setGerarEstoque(b); }, Qt::QueuedConnection);
  });
  ev->addWidget(sw);
  if (gerarEstoque_) {
    auto* ah = new QHBoxLayout;
    ah->addWidget(EntradaUi::cinza(QStringLiteral("Armazém de Destino:"), 13));
    auto* combo = new QComboBox;
    combo->setObjectName(QStringLiteral("comboArmazem"));
    for (const ArmazemModel& a : armazens_)
      combo->addItem(a.nome + (a.isPadrao ? QStringLiteral(" (Padrão)") : QStringLiteral(" ")), a.id);
    // findData gives -1 for an id that is not in armazens_, which leaves the combo with nothing
    // selected.
    if (armazemId_) combo->setCurrentIndex(combo->findData(*armazemId_));
    // activated fires only for a choice made by the user, so the setCurrentIndex above does not
    // write back to armazemId_.
    connect(combo, qOverload<int>(&QComboBox::activated), this,
            [this, combo](int i) { setArmazemSelecionado(combo->itemData(i).toString()); });
    ah->addWidget(combo, 1);
    ev->addLayout(ah);
    ev->addWidget(EntradaUi::cinza(QStringLiteral("Projeção de Entrada de Mercadorias:"), 13));
    auto* g = new QGridLayout;
    const QStringList cols = {QStringLiteral("Produto"), QStringLiteral("Qtd XML"), QStringLiteral("Fator"),
                              QStringLiteral("Qtd Estoque")};
    for (int c = 0; c < cols.size(); ++c)
      g->addWidget(EntradaUi::rotulo(cols[c], QStringLiteral("font-weight:700; color:#475569;")), 0, c);
    int r = 1;
    // Shows the quantities already stored in each item; nothing is multiplied here. The name falls
    // back to the description from the XML when the item has no product description.
    for (const PreEntradaItemModel& i : pre_->itens) {
      g->addWidget(EntradaUi::rotulo(i.produtoDescricao.value_or(i.descricaoXml)), r, 0);
      g->addWidget(EntradaUi::rotulo(EntradaUi::numero(i.quantidadeXml) + QLatin1Char(' ') + i.unidadeXml), r, 1);
      g->addWidget(EntradaUi::rotulo(EntradaUi::numero(i.fatorConversao) + QLatin1Char('x')), r, 2);
      g->addWidget(EntradaUi::rotulo(EntradaUi::numero(i.quantidadeEstoque) + QStringLiteral(" UN")), r, 3);
      ++r;
    }
    g->setColumnStretch(0, 3);
    ev->addLayout(g);
  }

  // costs and prices
  QVBoxLayout* pv = nullptr;
  v->addWidget(inRvSecao(QStringLiteral("Custos e Preços de Venda"), pv, QStringLiteral("secaoPrecos")));
  pv->addWidget(
      EntradaUi::cinza(QStringLiteral("O custo unitário de entrada será gravado automaticamente. Você pode ajustar o "
                                      "preço de venda para cada produto:")));
  for (const PreEntradaItemModel& i : pre_->itens) {
    auto* h = new QHBoxLayout;
    h->addWidget(EntradaUi::rotulo(i.produtoDescricao.value_or(i.descricaoXml)), 3);
    h->addWidget(EntradaUi::cinza(QStringLiteral("Custo: ") + EntradaUi::moeda(i.custoUnitarioEstoqueCentavos)), 1);
    auto* campo = new QLineEdit;
    campo->setObjectName(QStringLiteral("novoPrecoItem%1").arg(i.numeroItem));
    campo->setPlaceholderText(QStringLiteral("Novo Preço Venda"));
    campo->setMaximumWidth(180);
    // A stored price of zero is not written into the field, so the placeholder shows instead of a
    // zero amount.
    if (i.temProdutoVinculado() && novosPrecos_.contains(*i.produtoId) && novosPrecos_.value(*i.produtoId) > 0)
      campo->setText(CurrencyFormatter::formatCentavos(novosPrecos_.value(*i.produtoId), false));
    // The handler outlives this loop and pre_ can be reloaded or reset, so it captures its own
    // copy of the item rather than the loop reference.
    const PreEntradaItemModel it = i;
    // textEdited reports typing only, so filling the field with setText does not count as a price
    // change.
    connect(campo, &QLineEdit::textEdited, this, [this, it](const QString& t) { setNovoPrecoVenda(it, t); });
    h->addWidget(EntradaUi::cinza(QStringLiteral("R$ ")));
    h->addWidget(campo);
    pv->addLayout(h);
  }

  // payables
  QVBoxLayout* fv = nullptr;
  v->addWidget(inRvSecao(QStringLiteral("Contas a Pagar (Obrigações)"), fv, QStringLiteral("secaoContasPagar")));
  auto* sp = new QCheckBox(QStringLiteral("Gerar títulos no Contas a Pagar:"));
  sp->setObjectName(QStringLiteral("switchGerarContasPagar"));
  sp->setChecked(gerarContasPagar_);
  // Queued for the same reason as the stock switch: the setter rebuilds the page that holds the
  // sender.
  connect(sp, &QCheckBox::toggled, this, [this](bool b) {
    QMetaObject::invokeMethod(
        this, [this, b] { setGerarContasPagar(b); }, Qt::QueuedConnection);
  });
  fv->addWidget(sp);
  fv->addWidget(
      EntradaUi::cinza(QStringLiteral("A importação cria títulos a pagar no módulo financeiro. Não debita dinheiro "
                                      "imediato do Livro Caixa.")));
  if (gerarContasPagar_) {
    // The label counts from 1 while handlers and object names use the list index: index 0 is shown
    // as "Parcela 1:" and its field is named valorParcela0.
    for (int i = 0; i < parcelas_.size(); ++i) {
      auto* h = new QHBoxLayout;
      h->addWidget(EntradaUi::rotulo(QStringLiteral("Parcela %1:").arg(i + 1), QStringLiteral("font-weight:600;")));
      auto* dataCampo = new CustomDateField(
          parcelas_[i].dataVencimento,
          [this, i](std::optional<QDateTime> d) {
            // Clearing the date gives nullopt, which is ignored; the instalment keeps its last due
            // date.
            if (d) setVencimentoParcela(i, *d);
          },
          QStringLiteral("Vencimento"));
      dataCampo->setObjectName(QStringLiteral("vencimentoParcela%1").arg(i));
      dataCampo->setMaximumWidth(200);
      h->addWidget(dataCampo);
      h->addWidget(EntradaUi::cinza(QStringLiteral("R$ ")));
      auto* valor = new QLineEdit(CurrencyFormatter::formatCentavos(parcelas_[i].valorCentavos, false));
      valor->setObjectName(QStringLiteral("valorParcela%1").arg(i));
      valor->setMaximumWidth(160);
      connect(valor, &QLineEdit::textEdited, this, [this, i](const QString& t) { setValorParcela(i, t); });
      h->addWidget(valor);
      h->addStretch();
      fv->addLayout(h);
    }
  }

  // fiscal
  QVBoxLayout* rv = nullptr;
  v->addWidget(inRvSecao(QStringLiteral("Revisão Fiscal"), rv, QStringLiteral("secaoFiscal")));
  rv->addWidget(
      EntradaUi::rotulo(QStringLiteral("Importante: O CFOP de saída do fornecedor NÃO é copiado automaticamente como "
                                       "CFOP de entrada da sua empresa."),
                        QStringLiteral("color:#92400E;")));
  auto* fh = new QHBoxLayout;
  fh->addWidget(EntradaUi::cinza(QStringLiteral("CFOP de Entrada Interno Padrão:"), 13));
  auto* cfop = new QComboBox;
  cfop->setObjectName(QStringLiteral("comboCfop"));
  cfop->addItem(QStringLiteral("1.102 (Interno)"), QStringLiteral("1.102"));
  cfop->addItem(QStringLiteral("2.102 (Interestadual)"), QStringLiteral("2.102"));
  cfop->addItem(QStringLiteral("1.403 (ST Interno)"), QStringLiteral("1.403"));
  cfop->addItem(QStringLiteral("2.403 (ST Interestadual)"), QStringLiteral("2.403"));
  // findData returns -1 when cfopGeral_ matches no entry, and max turns that into index 0. With
  // "2.102" it finds index 1; with an unlisted code the first entry is shown.
  cfop->setCurrentIndex(std::max(0, cfop->findData(cfopGeral_)));
  connect(cfop, qOverload<int>(&QComboBox::activated), this,
          [this, cfop](int i) { setCfopEntradaInternoGeral(cfop->itemData(i).toString()); });
  fh->addWidget(cfop);
  fh->addStretch();
  rv->addLayout(fh);

  if (pre_) v->addWidget(EntradaUi::situacaoFiscalParaEntrada(pre_->statusFiscalNfe));
  auto* bh = new QHBoxLayout;
  // Going back keeps the prices, instalments and switches, since they live in members and are
  // shown again when step 3 is rebuilt.
  bh->addWidget(AppButton::secondary(QStringLiteral("⬅ Voltar para Fornecedor e Produtos"), [this] {
    etapa_ = 2;
    reconstruir();
  }));
  bh->addStretch();
  auto* confirmar = AppButton::primary(QStringLiteral("Confirmar e Efetivar Entrada de Mercadorias"),
                                       [this] { confirmarEntradaDefinitiva(); });
  confirmar->setObjectName(QStringLiteral("botaoConfirmarEntrada"));
  bh->addWidget(confirmar);
  v->addLayout(bh);
  v->addStretch();
  return inRvRolagem(col);
}

// Runs the final entry, possibly several times, with the parameters carrying the answers gathered
// so far. For example, (false, nullopt) may fail for lack of SEFAZ confirmation; if the user
// accepts, it runs again as (true, nullopt). If that fails because the delivery exceeds the order,
// a "no" leads to (true, false), which is sent as mesmaEntrega. Each retry passes the other answer
// along, so neither question has to be repeated.
void ImportarNfeScreen::confirmarEntradaDefinitiva(bool confirmadaSemSefaz, std::optional<bool> enviouAMais) {
  if (!pre_ || processando_) return;
  // Items without a linked product stop the entry before the service is called. This exit leaves
  // the page as it is, with the pending items listed in the popup.
  if (pre_->temPendencias()) {
    QString m = QStringLiteral("A nota não pode ser confirmada enquanto houver produtos sem vínculo:\n");
    for (const QString& p : pre_->listaPendencias()) m += QStringLiteral("• ") + p + QLatin1Char('\n');
    showBlurredPopup(this, m.trimmed(), QStringLiteral("Pendências Impeditivas Detectadas"), PopupType::warning);
    return;
  }
  try {
    // p lives only inside the try block, so it is destroyed before a catch handler opens a
    // question and before the final reconstruir(). Keep it in this scope: the callbacks re-enter
    // this method, which returns at once while processando_ is set.
    Processo p(this, QStringLiteral("Efetivando entrada, estoque e obrigações financeiras..."));
    OpcoesEntradaDefinitiva o;
    o.armazemId = armazemId_;
    o.filialId = deps_.filialId();
    o.usuarioId = deps_.usuarioId();
    o.usuarioNome = deps_.usuarioNome();
    o.gerarEstoque = gerarEstoque_;
    o.gerarContasPagar = gerarContasPagar_;
    // Instalments edited on the page are sent only when payables are switched on; otherwise the
    // field keeps its default.
    if (gerarContasPagar_) o.parcelasPersonalizadas = parcelas_;
    o.novosPrecosVenda = novosPrecos_;
    o.cfopEntradaInternoGeral = cfopGeral_;
    o.confirmadaSemSefaz = confirmadaSemSefaz;
    // Three states: with no answer alemDoPedido keeps its default, which lets the service raise
    // the question; true and false select one of the two explicit answers.
    if (enviouAMais)
      o.alemDoPedido = *enviouAMais ? OpcoesEntradaDefinitiva::AlemDoPedido::fornecedorEnviouAMais
                                    : OpcoesEntradaDefinitiva::AlemDoPedido::mesmaEntrega;
    // Only a true result moves the wizard to step 4. A false result shows an error and stays on
    // step 3, with the user's choices still in the members.
    if (PreEntradaService::instance().finalizarEntradaDireta(pre_->id, o)) {
      // The result page uses this quantity to tell a real stock entry from one that added no
      // units.
      quantidadeEntrada_ = PreEntradaService::instance().quantidadeEntradaNoEstoque(pre_->id);
      recarregarPreEntradaAtual();
      entradaSemSefaz_ = confirmadaSemSefaz;
      etapa_ = 4;
    } else {
      erro(QStringLiteral("Entrada Não Confirmada"),
           QStringLiteral("A entrada desta NF-e não foi confirmada no banco de dados. Confira o estoque e o histórico "
                          "de importações antes de tentar de novo."));
    }
  } catch (const AppException& e) {
    // The flag check stops a loop: if the same code comes back after the user has already
    // accepted, it falls through to the plain error message.
    if (e.codigo() == PreEntradaService::kCodigoEntradaSemConfirmacao && !confirmadaSemSefaz) {
      // The answer may arrive after the screen is gone, so the callback holds a QPointer and does
      // nothing once it is null.
      QPointer<ImportarNfeScreen> self(this);
      EntradaUi::confirmarEntradaSemSefaz(this, e.mensagem(), [self, enviouAMais] {
        if (self) self->confirmarEntradaDefinitiva(true, enviouAMais);
      });
      reconstruir();
      return;
    }
    // This tests whether the optional holds an answer, not what the answer is: a "no" (false)
    // counts as answered and is not asked again.
    if (e.codigo() == PreEntradaService::kCodigoEntradaAlemDoPedido && !enviouAMais) {
      QPointer<ImportarNfeScreen> self(this);
      EntradaUi::perguntarAlemDoPedido(this, e.mensagem(), [self, confirmadaSemSefaz](bool mais) {
        if (self) self->confirmarEntradaDefinitiva(confirmadaSemSefaz, mais);
      });
      reconstruir();
      return;
    }
    erro(QStringLiteral("Erro ao Confirmar Entrada"), e.mensagem());
  } catch (const std::exception& e) {
    erro(QStringLiteral("Erro ao Confirmar Entrada"), inRvTexto(e));
  }
  // Reached after success, after a false result and after errors that raise no question. It draws
  // step 4 if etapa_ was advanced and step 3 again otherwise.
  reconstruir();
}

// Builds the result page from nfe_, pre_ and the flags left by the confirmation, so these must
// stay set until importarOutraNota clears them.
QWidget* ImportarNfeScreen::construirEtapa4() {
  if (!pre_ || !nfe_) return construirEtapa0();
  auto* col = new QWidget;
  auto* v = new QVBoxLayout(col);
  v->setContentsMargins(24, 30, 24, 24);
  v->setSpacing(12);
  auto* ok = EntradaUi::rotulo(QStringLiteral("✔"), QStringLiteral("font-size:44px; color:#16A34A;"));
  ok->setAlignment(Qt::AlignCenter);
  v->addWidget(ok);
  auto* t = EntradaUi::titulo(entradaSemSefaz_ ? QStringLiteral("Nota Fiscal Importada sem a Confirmação da SEFAZ")
                                               : QStringLiteral("Nota Fiscal Importada com Sucesso!"),
                              20);
  t->setAlignment(Qt::AlignCenter);
  t->setObjectName(QStringLiteral("tituloResultado"));
  v->addWidget(t);
  auto* s = EntradaUi::cinza(QStringLiteral("NF-e ") + nfe_->numero + QStringLiteral(" • Série ") + nfe_->serie +
                                 QStringLiteral(" • ") + nfe_->emitente.razaoSocial,
                             13);
  s->setAlignment(Qt::AlignCenter);
  v->addWidget(s);
  QVBoxLayout* rv = nullptr;
  v->addWidget(inRvSecao(QStringLiteral("Resumo"), rv, QStringLiteral("resumoResultado")));
  // Captures by reference, including rv, which is fine because it is called only while this
  // function runs. nome becomes the object name of the value label, not of the caption.
  auto linha = [&](const QString& r, const QString& valor, const QString& nome, bool negrito = false) {
    auto* h = new QHBoxLayout;
    h->addWidget(EntradaUi::rotulo(r, negrito ? QStringLiteral("font-weight:700;") : QStringLiteral("color:#475569;")));
    h->addStretch();
    auto* l = EntradaUi::rotulo(valor, negrito ? QStringLiteral("font-weight:700;") : QString());
    l->setObjectName(nome);
    h->addWidget(l);
    rv->addLayout(h);
  };
  linha(QStringLiteral("Valor Total da Nota"), EntradaUi::moeda(nfe_->valorTotalCentavos),
        QStringLiteral("resultadoValor"), true);
  linha(QStringLiteral("Produtos Processados"), QStringLiteral("%1 itens vinculados").arg(pre_->itens.size()),
        QStringLiteral("resultadoProdutos"));
  // The switch is tested first, then the quantity. Switched off, the line says the movement was
  // not applied; switched on with 12 units it reports the entry; switched on with 0 it explains
  // that the delivery had already entered through the order.
  linha(QStringLiteral("Movimentação de Estoque"),
        !gerarEstoque_           ? QStringLiteral("Não aplicada (apenas registro)")
        : quantidadeEntrada_ > 0 ? QStringLiteral("Entrada registrada no armazém")
                                 : QStringLiteral("Nenhuma unidade entrou: a entrega já estava no estoque pelo pedido"),
        QStringLiteral("resultadoEstoque"));
  linha(QStringLiteral("Contas a Pagar"),
        gerarContasPagar_ ? QStringLiteral("%1 parcela(s) gerada(s)").arg(parcelas_.size())
                          : QStringLiteral("Não gerado"),
        QStringLiteral("resultadoContasPagar"));
  linha(QStringLiteral("Vínculos Permanentes"), QStringLiteral("Memorizados para as próximas notas deste fornecedor"),
        QStringLiteral("resultadoVinculos"));
  auto* bh = new QHBoxLayout;
  bh->addStretch();
  bh->addWidget(AppButton::secondary(QStringLiteral("Consultar Histórico"), [this] { abrirHistoricoImportacoes(); }));
  auto* outra = AppButton::primary(QStringLiteral("Importar Outra Nota Fiscal"), [this] { importarOutraNota(); });
  outra->setObjectName(QStringLiteral("botaoImportarOutra"));
  bh->addWidget(outra);
  bh->addStretch();
  v->addLayout(bh);
  v->addStretch();
  return inRvRolagem(col);
}

// Drops everything tied to the finished invoice. Prices and instalments must go too, since
// confirmarEntradaDefinitiva would otherwise send them with the next one. The warehouse, the CFOP
// and both switches are not touched here and carry over.
void ImportarNfeScreen::importarOutraNota() {
  xml_.reset();
  nfe_.reset();
  pre_.reset();
  fornecedor_.reset();
  novosPrecos_.clear();
  parcelas_.clear();
  entradaSemSefaz_ = false;
  protocoloSefaz_.reset();
  etapa_ = 0;
  reconstruir();
}

// ---------------------------------------------------------------- history

AppOverlayDialog* ImportarNfeScreen::abrirHistoricoImportacoes() {
  // Loaded once per opening; search and status filter work on this list in memory. If loading
  // fails the error is only logged and the list stays empty, so the dialog still opens with its
  // empty message.
  QList<PreEntradaModel> lista;
  try {
    lista = PreEntradaRepository(SyncOutboxPort::padrao()).listarPorEmpresa(deps_.empresaId(), {}, {}, 100);
  } catch (const std::exception& e) {
    qWarning().noquote() << "Erro ao listar pré-entradas: " + inRvTexto(e);
  }
  auto* corpo = new QWidget;
  corpo->setMinimumHeight(520);
  auto* v = new QVBoxLayout(corpo);
  v->setContentsMargins(0, 0, 0, 0);
  auto* topo = new QHBoxLayout;
  auto* busca = new QLineEdit;
  busca->setObjectName(QStringLiteral("buscaHistorico"));
  busca->setPlaceholderText(QStringLiteral("Pesquisar por número da nota, fornecedor ou chave..."));
  busca->setMinimumHeight(34);
  topo->addWidget(busca, 1);
  auto* status = new QComboBox;
  status->setObjectName(QStringLiteral("filtroStatusHistorico"));
  status->addItem(QStringLiteral("Todos os Status"), QStringLiteral("TODOS"));
  status->addItem(QStringLiteral("Em Conferência / Pendentes"), QStringLiteral("PENDENTES"));
  status->addItem(QStringLiteral("Entradas Concluídas"), QStringLiteral("CONCLUIDAS"));
  topo->addWidget(status);
  v->addLayout(topo);
  auto* area = new QScrollArea;
  area->setWidgetResizable(true);
  area->setFrameShape(QFrame::NoFrame);
  v->addWidget(area, 1);
  // Created without a handler because the dialog needs the button among its actions while the
  // handler needs the dialog; setOnPressed joins them once both exist.
  auto* fechar = AppButton::secondary(QStringLiteral("Fechar"), {});
  AppDialog::Options o;
  o.actions = {fechar};
  o.maxWidth = 920;
  o.subtitle = QStringLiteral(" ");
  auto* d = new AppDialog(this, QStringLiteral("Histórico de Notas Fiscais Importadas"), corpo, o);
  d->setObjectName(QStringLiteral("dialogoHistoricoImportacoes"));
  QPointer<AppDialog> pd(d);
  fechar->setOnPressed([pd] {
    if (pd) pd->reject();
  });
  QPointer<ImportarNfeScreen> self(this);
  // Captures by value since it runs again after this function has returned. Every call builds a
  // fresh list widget from lista, using the current search text and status.
  auto desenhar = [=] {
    const QString termo = busca->text().trimmed().toLower();
    const QString filtro = status->currentData().toString();
    auto* w = new QWidget;
    auto* lv = new QVBoxLayout(w);
    int n = 0;
    for (const PreEntradaModel& p : lista) {
      // Any status other than entradaConcluida counts as pending for the filter, the icon, the
      // badge colour and the button text.
      const bool concluida = p.status == StatusPreEntrada::entradaConcluida;
      if (filtro == QLatin1String("CONCLUIDAS") && !concluida) continue;
      if (filtro == QLatin1String("PENDENTES") && concluida) continue;
      // Case-insensitive partial match on key, number or supplier; one hit is enough. Typing " 123
      // " is trimmed to "123" and finds number 51234. An empty search keeps all rows.
      if (!termo.isEmpty() && !p.chaveNfe.toLower().contains(termo) && !p.numeroNfe.toLower().contains(termo) &&
          !p.fornecedorNomeExibicao().toLower().contains(termo))
        continue;
      ++n;
      auto* row = new QFrame;
      row->setObjectName(QStringLiteral("linhaHistorico"));
      row->setStyleSheet(QStringLiteral("QFrame#linhaHistorico{border:none; border-bottom:1px solid #E2E8F0;}"));
      auto* h = new QHBoxLayout(row);
      h->addWidget(EntradaUi::rotulo(concluida ? QStringLiteral("✔") : QStringLiteral("●"),
                                     concluida ? QStringLiteral("color:#16A34A; font-size:18px;")
                                               : QStringLiteral("color:#2563EB; font-size:18px;")));
      auto* tv = new QVBoxLayout;
      auto* th = new QHBoxLayout;
      th->addWidget(
          EntradaUi::titulo(QStringLiteral("NF-e ") + p.numeroNfe + QStringLiteral(" • Série ") + p.serie, 13));
      th->addWidget(
          EntradaUi::badge(EntradaUi::rotuloStatus(p.status), concluida ? EntradaUi::kVerde : EntradaUi::kAmbar));
      th->addStretch();
      tv->addLayout(th);
      tv->addWidget(EntradaUi::cinza(p.fornecedorNomeExibicao() + QStringLiteral(" • Total: ") +
                                     EntradaUi::moeda(p.valorTotalCentavos) + QStringLiteral("\nCriado em: ") +
                                     EntradaUi::dataHora(p.criadoEm) + QStringLiteral(" • Chave: ") + p.chaveNfe));
      h->addLayout(tv, 1);
      const QString id = p.id;
      auto* b = concluida ? AppButton::secondary(QStringLiteral("Visualizar"), {})
                          : AppButton::primary(QStringLiteral("Retomar Conferência"), {});
      b->setObjectName(QStringLiteral("abrirHistorico_") + p.numeroNfe);
      b->setButtonSize(AppButtonSize::small);
      b->setIconName(QStringLiteral("arrow_forward"));
      // Closes the history before resuming, so the wizard is not changed underneath an open
      // dialog. The id is copied, which keeps the handler independent of the list, and both
      // pointers are checked separately because either object may be gone.
      b->setOnPressed([self, pd, id] {
        if (pd) pd->accept();
        if (self) self->retomarPreEntradaPorId(id);
      });
      h->addWidget(b);
      lv->addWidget(row);
    }
    // Covers an empty history, a failed load and filters that match nothing.
    if (n == 0) {
      auto* vazio = EntradaUi::cinza(QStringLiteral("Nenhuma importação encontrada."), 13);
      vazio->setObjectName(QStringLiteral("historicoVazio"));
      vazio->setAlignment(Qt::AlignCenter);
      lv->addWidget(vazio);
    }
    lv->addStretch();
    // QScrollArea takes ownership of w and deletes the widget it held before, so rows from the
    // previous drawing do not pile up.
    area->setWidget(w);
    // The subtitle label is found by object name at each drawing; if it is missing, only the count
    // text is skipped.
    if (auto* sub = pd ? pd->findChild<QLabel*>(QStringLiteral("dialogSubtitle")) : nullptr)
      sub->setText(
          QStringLiteral("%1 importação(ões) encontrada(s) • Pesquise ou selecione para abrir detalhes").arg(n));
    // Publishes the number of rows shown as a dynamic property of the dialog.
    if (pd) pd->setProperty("linhas", n);
  };
  // With d as context, both connections end when the dialog is destroyed, so desenhar is not
  // called through them with dangling widget pointers.
  connect(busca, &QLineEdit::textChanged, d, desenhar);
  connect(status, qOverload<int>(&QComboBox::currentIndexChanged), d, desenhar);
  // Nothing has emitted a signal yet, so the first list is drawn by hand before the dialog opens.
  desenhar();
  d->openOver();
  return d;
}
