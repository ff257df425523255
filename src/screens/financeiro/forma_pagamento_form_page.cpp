/*
 * Edits one payment method, new or existing, through a form that is rebuilt from a state object.
 * Text typed by the user lives in the fields until coletar copies it into that state; switches,
 * dropdowns, icons and colours write to the state and rebuild the page at once. The order is
 * therefore the same everywhere: collect, change, rebuild, and a rebuild without collecting first
 * loses what was typed. Saving collects once more, hands the state to the editing rules together
 * with callbacks for permission and storage, and closes the page only on success.
 */
#include "screens/financeiro/forma_pagamento_form_page.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/icons/material_icons.h"
#include "core/utils/input_formatters.h"
#include "core/utils/log.h"
#include "providers/forma_pagamento_provider.h"
#include "repositories/catalogo_fiscal_repository.h"
#include "screens/cadastro_parte/bloco_parte.h"
#include "widgets/blurred_popup.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_text_field.h"
#include "widgets/list/app_flow_layout.h"
#include "widgets/lookup/app_lookup_field.h"
#include "widgets/lookup/catalogo_fiscal_lookup_source.h"
#include "widgets/page/app_form_page.h"
#include "widgets/page/app_page_header.h"

namespace {

using FormaPagamentoEdicao::Opcao;

// The number beside each widget is its stretch factor, so two items with 1 share the width
// equally. Top alignment keeps neighbours in line when one of them is taller.
QWidget* linhaForma(const QList<QPair<QWidget*, int>>& itens) {
  auto* w = new QWidget;
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(12);
  for (const auto& [widget, peso] : itens) h->addWidget(widget, peso, Qt::AlignTop);
  return w;
}

// Null entries are skipped, which lets a caller list an optional widget in place; the purpose
// warning relies on it.
QWidget* colunaForma(const QList<QWidget*>& itens) {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(14);
  for (QWidget* i : itens)
    if (i) v->addWidget(i);
  return w;
}

// The option's key becomes the item's value, so what a dropdown reports can be stored in the form
// as it is.
QList<AppDropdownItem> itensDe(const QList<Opcao>& opcoes) {
  QList<AppDropdownItem> out;
  for (const Opcao& o : opcoes) out.append({o.chave, o.rotulo, {}});
  return out;
}

QLabel* nota(const QString& texto, const QString& cor = QStringLiteral("#64748B")) {
  auto* l = new QLabel(texto);
  l->setWordWrap(true);
  l->setStyleSheet(QStringLiteral("color:%1; font-size:13px;").arg(cor));
  return l;
}

}  // namespace

// A given method means editing, none means creating; that choice sets the title, the footer and
// whether deletion does anything. The page is built first and the fiscal entry looked up
// afterwards, so the form is there even if the catalogue cannot be read.
FormaPagamentoFormPage::FormaPagamentoFormPage(std::optional<FormaPagamentoModel> forma,
                                               FormasPagamentoDependencias deps, std::function<void()> fechar,
                                               QWidget* parent)
    : QWidget(parent), forma_(std::move(forma)), deps_(std::move(deps)), fechar_(std::move(fechar)) {
  f_ = forma_ ? FormaPagamentoEdicao::deForma(*forma_) : FormaPagamentoEdicao::paraNova();
  raiz_ = new QVBoxLayout(this);
  raiz_->setContentsMargins(0, 0, 0, 0);
  construir();
  // A stored method is looked up by its catalogue id, if it has one. A new one starts from the
  // code in the initial state.
  if (forma_)
    carregarMeioSefaz(forma_->meioPagamentoSefazId, f_.codigoFiscal);
  else
    carregarMeioSefaz(std::nullopt, f_.codigoFiscal);
}

FormaPagamentoFormPage::~FormaPagamentoFormPage() = default;

// Collects first, so the caller sees what is in the fields now. It returns the live state, not a
// copy: a change made through the reference appears on screen only at the next rebuild, and
// changes to text values are overwritten by the next collect while their fields exist. Use definir
// to change the state and the page together.
FormaPagamentoEdicao::Formulario& FormaPagamentoFormPage::formulario() {
  coletar();
  return f_;
}

// Copies the text fields into the state and does nothing before the first page exists. Only text
// is read here, because the other controls write to the state themselves.
void FormaPagamentoFormPage::coletar() {
  if (!pagina_) return;
  // A field that is not on the page leaves its value alone. Type 5,00 as the surcharge and switch
  // the surcharge off: the field disappears, the state keeps 5,00, and switching it on again shows
  // 5,00.
  auto ler = [this](const char* k, QString& destino) {
    if (AppTextField* c = campos_.value(QLatin1String(k))) destino = c->text();
  };
  ler("nome", f_.nome);
  ler("atalho", f_.atalho);
  ler("ordem", f_.ordem);
  ler("acrescimo", f_.acrescimo);
  ler("outraOperadora", f_.outraOperadora);
  ler("taxa", f_.taxaOperadora);
  ler("dias", f_.diasRecebimento);
  ler("parcelas", f_.taxasParcelamento);
}

// Finds the SEFAZ entry by id when there is one, otherwise by code, then rebuilds the page to show
// it. A lookup that throws is logged and leaves both the state and the page untouched.
void FormaPagamentoFormPage::carregarMeioSefaz(std::optional<qint64> id, const QString& codigo) {
  try {
    CatalogoFiscalRepository repo(deps_.database);
    f_.meioSefaz = id ? repo.obterPorId(static_cast<int>(*id), CatalogoFiscal::meioPagamentoSefaz)
                      : repo.obterPorCodigo(codigo, CatalogoFiscal::meioPagamentoSefaz);
  } catch (const std::exception& e) {
    // the entry stays as it was
    Log::warn(QStringLiteral("[FORMAS_PAGAMENTO] Catálogo de meios de pagamento indisponível: ") +
              QString::fromUtf8(e.what()));
    return;
  }
  // The user may have typed since the last build, so the fields are collected before they are
  // replaced.
  coletar();
  construir();
}

// The editing rules decide what a new type changes in the state. The page is rebuilt before the
// lookup so that the new type shows even if the catalogue fails; a successful lookup rebuilds it
// again with the matching entry.
void FormaPagamentoFormPage::escolherTipo(const QString& tipo) {
  coletar();
  FormaPagamentoEdicao::escolherTipo(f_, tipo);
  construir();
  carregarMeioSefaz(std::nullopt, f_.codigoFiscal);
}

// The way to change the state from a control: collect, apply the change, rebuild. Collecting comes
// first, so a change to a text value wins over what its field held.
void FormaPagamentoFormPage::definir(const std::function<void(FormaPagamentoEdicao::Formulario&)>& mudar) {
  coletar();
  mudar(f_);
  construir();
}

// Builds the whole page from the state and replaces the previous one. It does not read the old
// fields, so callers collect before calling it. Sections that depend on a switch or a choice are
// simply left out, which is why such changes need a rebuild.
void FormaPagamentoFormPage::construir() {
  // The old page is hidden now and deleted later, because this may run from a click on one of its
  // own buttons, which must stay alive until that handler returns.
  if (pagina_) {
    pagina_->hide();
    pagina_->deleteLater();
  }
  // The map holds pointers into the old page; emptying it keeps coletar from reading fields that
  // are about to be deleted or that the new page lacks.
  campos_.clear();
  const bool novo = !forma_;
  QPointer<FormaPagamentoFormPage> self(this);
  // Registers a field under the key coletar reads it by and returns it for use in a layout. A text
  // field added without this is shown, but its content does not reach the state.
  auto texto = [this](const char* chave, AppTextField* campo) {
    campos_.insert(QLatin1String(chave), campo);
    return campo;
  };
  // Makes a switch bound to one boolean of the state through a pointer to member, so every switch
  // shares the same handler.
  auto interruptor = [self](bool valor, bool FormaPagamentoEdicao::Formulario::*campo, const QString& rotulo,
                            const QString& sim, const QString& nao, const char* nome) {
    auto* s = new AppSwitch(
        valor,
        [self, campo](bool v) {
          if (!self) return;
          // Queued, because definir replaces the page that holds this switch and the switch's own
          // callback should finish first. The state thus changes only when the event loop runs the
          // call, and the pointer is checked again since the page may be gone by then.
          QMetaObject::invokeMethod(
              self,
              [self, campo, v] {
                if (self) self->definir([campo, v](FormaPagamentoEdicao::Formulario& f) { f.*campo = v; });
              },
              Qt::QueuedConnection);
        },
        rotulo, sim, nao);
    s->setObjectName(QLatin1String(nome));
    return s;
  };

  AppPageHeader::Options h;
  h.title = novo ? QStringLiteral("Nova Forma de Pagamento") : QStringLiteral("Editar Forma de Pagamento");
  h.subtitle = QStringLiteral("Cadastros > Formas de Pagamento > ") +
               (novo ? QStringLiteral("Incluir") : QStringLiteral("Editar"));
  h.onBack = [self] {
    if (self && self->fechar_) self->fechar_();
  };
  h.backInTitle = true;

  QList<QWidget*> secoes;
  // DADOS
  AppTextField::Options nome;
  nome.initialValue = f_.nome;
  nome.label = QStringLiteral("Nome da Forma de Pagamento");
  nome.hint = QStringLiteral("Ex: Dinheiro, PIX, Cartão Débito Mastercard");
  nome.isRequired = true;
  nome.autofocus = true;
  AppDropdown::Options tipo;
  tipo.label = QStringLiteral("Tipo Base");
  tipo.isRequired = true;
  tipo.value = f_.tipo;
  tipo.items = itensDe(FormaPagamentoEdicao::tipos());
  tipo.onChanged = [self](const QVariant& v) {
    if (!self || !v.isValid()) return;
    const QString t = v.toString();
    // Queued for the same reason as the switches. A new type goes through escolherTipo, not
    // definir, because the fiscal code is looked up again.
    QMetaObject::invokeMethod(
        self,
        [self, t] {
          if (self) self->escolherTipo(t);
        },
        Qt::QueuedConnection);
  };
  auto* tipoBox = new AppDropdown(tipo);
  tipoBox->setObjectName(QStringLiteral("tipoBase"));
  AppLookupField::Options lk;
  lk.label = QStringLiteral("Código Fiscal SEFAZ (tPag)");
  lk.isRequired = true;
  lk.value = f_.meioSefaz;
  // Shows the catalogue entry if it was found, otherwise the bare code. With code 17 and no entry
  // the field reads Código 17, so the user still sees which code is set.
  lk.displayText = f_.meioSefaz                ? f_.meioSefaz->labelExibicao()
                   : f_.codigoFiscal.isEmpty() ? QString()
                                               : QStringLiteral("Código ") + f_.codigoFiscal;
  lk.source = std::make_shared<CatalogoFiscalLookupSource>(CatalogoFiscal::meioPagamentoSefaz, deps_.database);
  lk.modalTitle = QStringLiteral("Catálogo de Meios de Pagamento SEFAZ (tPag)");
  lk.searchHint = QStringLiteral("Buscar por código (01, 17, 03...) ou descrição...");
  // An emptied selection is ignored, so the last fiscal entry stays in force.
  lk.onChanged = [self](std::optional<CatalogoItemModel> item) {
    if (!self || !item) return;
    const CatalogoItemModel escolhido = *item;
    QMetaObject::invokeMethod(
        self,
        [self, escolhido] {
          if (self)
            self->definir([escolhido](FormaPagamentoEdicao::Formulario& f) {
              // The entry and its code are set together: the field shows the entry, while later
              // lookups go by the code.
              f.meioSefaz = escolhido;
              f.codigoFiscal = escolhido.codigo;
            });
        },
        Qt::QueuedConnection);
  };
  meioSefaz_ = new AppLookupField(lk);
  meioSefaz_->setObjectName(QStringLiteral("meioSefaz"));
  // The field is required and its handler ignores an empty value, so the clear button is not
  // offered.
  if (meioSefaz_->clearButton()) meioSefaz_->clearButton()->hide();

  auto* icones = new QWidget;
  // the chips wrap on narrow windows instead of cutting their labels
  auto* ih = new AppFlowLayout(icones, 6);
  ih->setContentsMargins(0, 0, 0, 0);
  for (const Opcao& o : FormaPagamentoEdicao::icones()) {
    auto* b = new QPushButton(MaterialIcons::glyph(o.chave) + QLatin1Char(' ') + o.rotulo);
    b->setObjectName(QStringLiteral("icone_") + o.chave);
    b->setCursor(Qt::PointingHandCursor);
    // The selected icon is marked by its style alone, which is why a click rebuilds the page.
    const bool atual = o.chave == f_.icone;
    b->setStyleSheet(atual ? QStringLiteral("QPushButton{background:#2563EB; color:white; border-radius:14px; "
                                            "padding:4px 10px;}")
                           : QStringLiteral("QPushButton{background:#F1F5F9; color:#334155; border-radius:14px; "
                                            "padding:4px 10px;}"));
    const QString chave = o.chave;
    // Calls definir directly, without queueing: the clicked button belongs to the page that
    // construir deletes later, so it is still valid when this returns.
    connect(b, &QPushButton::clicked, this, [self, chave] {
      if (self) self->definir([chave](FormaPagamentoEdicao::Formulario& f) { f.icone = chave; });
    });
    ih->addWidget(b);
  }
  auto* cores = new QWidget;
  auto* ch = new QHBoxLayout(cores);
  ch->setContentsMargins(0, 0, 0, 0);
  ch->setSpacing(8);
  // Offers one round button per colour, with a tick and a dark border on the current one. The
  // colour text is used unchanged in the style sheet.
  for (const QString& cor : FormaPagamentoEdicao::cores()) {
    auto* b = new QPushButton(cor == f_.cor ? QStringLiteral("✓") : QString());
    // Drops the first character, the number sign of the colour, so #2563EB would give the name
    // cor_2563EB.
    b->setObjectName(QStringLiteral("cor_") + cor.mid(1));
    b->setFixedSize(30, 30);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton{background:%1; color:white; font-weight:700; border-radius:15px; "
                                    "border:%2;}")
                         .arg(cor, cor == f_.cor ? QStringLiteral("3px solid #0F172A") : QStringLiteral("none")));
    connect(b, &QPushButton::clicked, this, [self, cor] {
      if (self) self->definir([cor](FormaPagamentoEdicao::Formulario& f) { f.cor = cor; });
    });
    ch->addWidget(b);
  }
  ch->addStretch(1);
  secoes << new AppFormSection(
      QStringLiteral("DADOS DA FORMA DE PAGAMENTO"),
      colunaForma({texto("nome", new AppTextField(nome)), linhaForma({{tipoBox, 1}, {meioSefaz_, 1}}),
                   nota(QStringLiteral("Ícone no PDV:"), QStringLiteral("#334155")), icones,
                   nota(QStringLiteral("Cor de Destaque no PDV:"), QStringLiteral("#334155")), cores}),
      QStringLiteral("Nome, tipo, ícone e cor de identificação visual"));

  // PDV
  AppTextField::Options atalho;
  atalho.initialValue = f_.atalho;
  atalho.label = QStringLiteral("Atalho no Teclado (PDV)");
  atalho.hint = QStringLiteral("Ex: F1, F2, F3, D, C");
  AppTextField::Options ordem;
  ordem.initialValue = f_.ordem;
  ordem.label = QStringLiteral("Ordem de Exibição");
  ordem.hint = QStringLiteral("Ex: 1, 2, 3...");
  // The order is kept as text in the form state like the other fields; the formatter limits what
  // can be typed to whole numbers.
  ordem.formatters = {std::make_shared<IntegerInputFormatter>()};
  secoes << new AppFormSection(
      QStringLiteral("CONFIGURAÇÕES NO PDV"),
      colunaForma(
          {linhaForma({{texto("atalho", new AppTextField(atalho)), 1}, {texto("ordem", new AppTextField(ordem)), 1}}),
           interruptor(f_.permiteTroco, &FormaPagamentoEdicao::Formulario::permiteTroco,
                       QStringLiteral("Permite Troco? (Devolução ao cliente)"), QStringLiteral("Sim"),
                       QStringLiteral("Não"), "switchTroco"),
           interruptor(f_.exigeCliente, &FormaPagamentoEdicao::Formulario::exigeCliente,
                       QStringLiteral("Exige Cliente? (Obrigatório vincular cliente)"), QStringLiteral("Sim"),
                       QStringLiteral("Não"), "switchCliente"),
           interruptor(f_.ativo, &FormaPagamentoEdicao::Formulario::ativo, QStringLiteral("Status da Forma no PDV"),
                       QStringLiteral("Ativa"), QStringLiteral("Inativa"), "switchAtiva")}),
      QStringLiteral("Atalhos de teclado, ordem de exibição e regras operacionais"));

  // FINALIDADE
  auto cartao = [&](const QString& titulo, const QString& texto, bool valor,
                    bool FormaPagamentoEdicao::Formulario::*campo, const char* nomeSwitch) {
    // Draws one purpose as a card with its own switch, green when on and grey when off. Both cards
    // share an object name, and the style is tied to it so that the border does not spread to the
    // labels inside.
    auto* c = new QFrame;
    c->setObjectName(QStringLiteral("cartaoFinalidade"));
    c->setStyleSheet(valor ? QStringLiteral("#cartaoFinalidade{background:#F0FDF4; border:1px solid #86EFAC; "
                                            "border-radius:10px;}")
                           : QStringLiteral("#cartaoFinalidade{background:#F8FAFC; border:1px solid #E2E8F0; "
                                            "border-radius:10px;}"));
    auto* v = new QVBoxLayout(c);
    auto* t = new QLabel(titulo);
    t->setStyleSheet(QStringLiteral("font-weight:700; color:#0F172A;"));
    v->addWidget(t);
    v->addWidget(nota(texto));
    v->addWidget(interruptor(valor, campo, QString(), QStringLiteral("Sim"), QStringLiteral("Não"), nomeSwitch));
    return c;
  };
  // Shown while the state has no purpose selected. It is only a notice: the same condition is
  // refused when saving, through the semFinalidade result. When a purpose is set it is null and
  // colunaForma leaves it out.
  QWidget* avisoFinalidade =
      FormaPagamentoEdicao::temFinalidade(f_)
          ? nullptr
          : nota(
                QStringLiteral("Atenção: Sem selecionar Vendas ou Compras, esta forma não aparecerá em nenhum processo "
                               "operacional."),
                QStringLiteral("#DC2626"));
  if (avisoFinalidade) avisoFinalidade->setObjectName(QStringLiteral("avisoFinalidade"));
  secoes << new AppFormSection(
      QStringLiteral("FINALIDADE E DISPONIBILIDADE (ONDE UTILIZAR)"),
      colunaForma({linhaForma({{cartao(QStringLiteral("Disponível em Vendas (PDV / Caixa)"),
                                       QStringLiteral("Aparece no grid de pagamentos do PDV para receber de clientes."),
                                       f_.usarVenda, &FormaPagamentoEdicao::Formulario::usarVenda, "switchVendas"),
                                1},
                               {cartao(QStringLiteral("Disponível em Compras (Pedidos / Fornecedores)"),
                                       QStringLiteral("Aparece nos Pedidos de Compra e pagamentos a fornecedores."),
                                       f_.usarCompra, &FormaPagamentoEdicao::Formulario::usarCompra, "switchCompras"),
                                1}}),
                   avisoFinalidade}),
      QStringLiteral("Defina em quais módulos do sistema esta forma de pagamento estará disponível"));

  // ACRÉSCIMO
  auto campoValor = [&](const char* chave, const QString& tipoValor, const QString& valor, const QString& rotuloPct,
                        const QString& hintPct) -> AppTextField* {
    // Makes the value field for the surcharge or the operator's fee. A percentage gets a plain
    // text field with a % suffix, a fixed amount a currency field; both are registered under the
    // same key, so coletar reads either one.
    AppTextField::Options o;
    o.initialValue = valor;
    if (tipoValor == QLatin1String("PERCENTUAL")) {
      o.label = rotuloPct;
      o.hint = hintPct;
      o.suffixText = QStringLiteral("%");
      return texto(chave, new AppTextField(o));
    }
    // The percentage label also tells the two uses apart: exactly Acréscimo (%) gives Valor Fixo
    // (R$), and any other text gives Taxa Fixa (R$). Changing that label at the call means
    // changing it here too.
    o.label = rotuloPct == QStringLiteral("Acréscimo (%)") ? QStringLiteral("Valor Fixo (R$)")
                                                           : QStringLiteral("Taxa Fixa (R$)");
    o.hint = QStringLiteral("0,00");
    return texto(chave, new AppCurrencyField(o));
  };
  QList<QWidget*> acrescimo{interruptor(f_.acrescimoAtivo, &FormaPagamentoEdicao::Formulario::acrescimoAtivo,
                                        QStringLiteral("Cobrar acréscimo do cliente nesta forma de pagamento?"),
                                        QStringLiteral("Acréscimo Ativo"), QStringLiteral("Sem Acréscimo"),
                                        "switchAcrescimo")};
  // The type and value exist on the page only while the surcharge is on. Their contents stay in
  // the state when it is off.
  if (f_.acrescimoAtivo) {
    AppDropdown::Options k;
    k.label = QStringLiteral("Tipo de Acréscimo");
    k.value = f_.tipoAcrescimo;
    k.items = itensDe(FormaPagamentoEdicao::tiposValor());
    // The type decides which field is built beside it and which note is shown below, so a change
    // goes through definir and a queued rebuild.
    k.onChanged = [self](const QVariant& v) {
      if (!self || !v.isValid()) return;
      const QString t = v.toString();
      QMetaObject::invokeMethod(
          self,
          [self, t] {
            if (self) self->definir([t](FormaPagamentoEdicao::Formulario& f) { f.tipoAcrescimo = t; });
          },
          Qt::QueuedConnection);
    };
    acrescimo << linhaForma({{new AppDropdown(k), 1},
                             {campoValor("acrescimo", f_.tipoAcrescimo, f_.acrescimo, QStringLiteral("Acréscimo (%)"),
                                         QStringLiteral("Ex: 5,00")),
                              1}});
    acrescimo << nota(f_.tipoAcrescimo == QLatin1String("PERCENTUAL")
                          ? QStringLiteral("O percentual configurado será calculado sobre a base da parcela paga nesta "
                                           "forma e somado automaticamente ao total da venda e saldo restante no PDV.")
                          : QStringLiteral("O valor fixo configurado será adicionado ao total da venda quando esta "
                                           "forma for utilizada no pagamento."),
                      QStringLiteral("#1E40AF"));
  }
  secoes << new AppFormSection(
      QStringLiteral("ACRÉSCIMO AO CLIENTE"), colunaForma(acrescimo),
      QStringLiteral("Valor adicional cobrado do cliente quando selecionar esta forma (compõe o total da venda)"));

  // TAXA DA OPERADORA
  QList<QWidget*> taxa{interruptor(f_.taxaOperadoraAtiva, &FormaPagamentoEdicao::Formulario::taxaOperadoraAtiva,
                                   QStringLiteral("Configurar taxa cobrada pela operadora/adquirente?"),
                                   QStringLiteral("Taxa Configurada"), QStringLiteral("Não Configurada"),
                                   "switchTaxa")};
  // As with the surcharge, the fee fields exist only while the switch is on.
  if (f_.taxaOperadoraAtiva) {
    // Makes a dropdown bound to one text member of the state, the counterpart of interruptor for
    // choices. The member pointer is captured by value, so the handler stays valid after construir
    // returns.
    auto escolha = [&](const QString& rotulo, const QString& valor, const QList<Opcao>& opcoes,
                       QString FormaPagamentoEdicao::Formulario::*campo) {
      AppDropdown::Options o;
      o.label = rotulo;
      o.value = valor;
      o.items = itensDe(opcoes);
      o.onChanged = [self, campo](const QVariant& v) {
        if (!self || !v.isValid()) return;
        const QString t = v.toString();
        QMetaObject::invokeMethod(
            self,
            [self, campo, t] {
              if (self) self->definir([campo, t](FormaPagamentoEdicao::Formulario& f) { f.*campo = t; });
            },
            Qt::QueuedConnection);
      };
      return new AppDropdown(o);
    };
    QList<QPair<QWidget*, int>> linhaOperadora{
        {escolha(QStringLiteral("Operadora / Adquirente"), f_.operadora, FormaPagamentoEdicao::operadoras(),
                 &FormaPagamentoEdicao::Formulario::operadora),
         1}};
    // The name field appears only for the operator OUTRA, between the operator and the type of
    // operation. With another operator the typed name stays in the state, unshown.
    if (f_.operadora == QLatin1String("OUTRA")) {
      AppTextField::Options o;
      o.initialValue = f_.outraOperadora;
      o.label = QStringLiteral("Nome da Operadora");
      o.hint = QStringLiteral("Ex: SafraPay, InfinitePay...");
      linhaOperadora.append({texto("outraOperadora", new AppTextField(o)), 1});
    }
    linhaOperadora.append({escolha(QStringLiteral("Modalidade"), f_.modalidade, FormaPagamentoEdicao::modalidades(),
                                   &FormaPagamentoEdicao::Formulario::modalidade),
                           1});
    taxa << linhaForma(linhaOperadora);
    AppTextField::Options dias;
    dias.initialValue = f_.diasRecebimento;
    dias.label = QStringLiteral("Prazo Recebimento (Dias)");
    dias.hint = QStringLiteral("Ex: 1 ou 30");
    dias.formatters = {std::make_shared<IntegerInputFormatter>()};
    taxa << linhaForma(
        {{escolha(QStringLiteral("Tipo de Taxa"), f_.tipoTaxaOperadora, FormaPagamentoEdicao::tiposValor(),
                  &FormaPagamentoEdicao::Formulario::tipoTaxaOperadora),
          1},
         {campoValor("taxa", f_.tipoTaxaOperadora, f_.taxaOperadora, QStringLiteral("Taxa Padrão / À Vista (%)"),
                     QStringLiteral("Ex: 3,15")),
          1},
         {texto("dias", new AppTextField(dias)), 1}});
    // Rates per number of instalments are offered only for credit paid in instalments. The text is
    // kept as typed; nothing here parses it.
    if (f_.modalidade == QLatin1String("CREDITO_PARCELADO")) {
      AppTextField::Options p;
      p.initialValue = f_.taxasParcelamento;
      p.label = QStringLiteral("Taxas por Faixa de Parcelas (JSON opcional)");
      p.hint = QStringLiteral("Ex: {\"2\": 3.49, \"3\": 4.19, \"4-6\": 5.50, \"7-12\": 7.90}");
      p.note = QStringLiteral(
          "Se informado, o sistema aplicará a taxa específica conforme a quantidade de parcelas no PDV.");
      taxa << texto("parcelas", new AppTextField(p));
    }
    taxa << nota(
        QStringLiteral("A taxa da operadora é uma despesa financeira da empresa. Ela NÃO é cobrada do cliente e "
                       "NÃO altera o total da venda. Os lançamentos calculam o valor bruto, a despesa com MDR "
                       "e o valor líquido a receber no contas a receber e relatórios."),
        QStringLiteral("#1E40AF"));
  }
  secoes << new AppFormSection(
      QStringLiteral("TAXA DA MAQUININHA / OPERADORA"), colunaForma(taxa),
      QStringLiteral("Custo financeiro da empresa (MDR) descontado pela adquirente — NÃO é cobrado do cliente"));

  // The footer shares its cancel action with the header's back button: both call fechar_ without
  // collecting or saving.
  RodapeCadastro r;
  r.novo = novo;
  r.rotuloCadastrar = QStringLiteral("Cadastrar Forma");
  r.rotuloExcluir = QStringLiteral("Excluir Forma");
  // Carries the saving state into a newly built footer, so a rebuild during a save does not enable
  // it again.
  r.salvando = salvando_;
  r.cancelar = [self] {
    if (self && self->fechar_) self->fechar_();
  };
  r.salvar = [self] {
    if (self) self->salvar();
  };
  r.excluir = [self] {
    if (self) self->excluir();
  };
  // Assembles header, sections and footer inside the page's root layout. The returned footer is
  // kept because salvar switches its saving state.
  rodape_ = BlocoParte::montarPagina(this, raiz_, h, secoes, r, pagina_);
}

// Checks the name, lets the editing rules do the rest, and turns their result into a message. The
// page stays open with the user's input unless the result is salvo.
void FormaPagamentoFormPage::salvar() {
  // A second call while a save is running is ignored.
  if (salvando_) return;
  coletar();
  const auto erro = FormaPagamentoEdicao::erroNome(f_.nome);
  // Runs in both cases: the message is set when there is an error and cleared when there is none,
  // so an old one disappears after the name is corrected.
  if (AppTextField* n = campo(QStringLiteral("nome"))) n->setErrorText(erro.value_or(QString()));
  if (erro) return;
  QPointer<FormaPagamentoFormPage> self(this);
  // Passed to the editing rules, which decide which permission to ask for. It answers no once the
  // page is gone.
  auto permitir = [self](const QString& acao, const QString& descricao) {
    return self && self->deps_.verificar(self, acao, descricao);
  };
  // Passed to the editing rules as the way to store the result. Without a provider it reports
  // failure and leaves the saving state alone.
  auto gravar = [self](const FormaPagamentoModel& forma) {
    if (!self || !self->deps_.formas) return false;
    self->salvando_ = true;
    if (self->rodape_) self->rodape_->setSaving(true);
    const bool ok = self->deps_.formas->salvarForma(forma);
    // The page may have been destroyed during the save, so the pointer is checked again before the
    // flag and the footer are reset.
    if (self) {
      self->salvando_ = false;
      if (self->rodape_) self->rodape_->setSaving(false);
    }
    return ok;
  };
  const auto r = FormaPagamentoEdicao::salvar(f_, forma_, permitir, gravar, QDateTime::currentDateTimeUtc());
  // Everything below uses members, and the page may have gone while the permission or the save was
  // handled.
  if (!self) return;
  // No purpose is chosen, neither sales nor purchases; the user is told and the form stays as it
  // is.
  if (r == FormaPagamentoEdicao::Resultado::semFinalidade) {
    showBlurredPopup(this, FormaPagamentoEdicao::kMensagemSemFinalidade, FormaPagamentoEdicao::kTituloSemFinalidade,
                     PopupType::warning);
    return;
  }
  // A message appears only if the provider has an error text to show.
  if (r == FormaPagamentoEdicao::Resultado::falhou && deps_.formas && deps_.formas->erro()) {
    showBlurredPopup(this, *deps_.formas->erro(), QStringLiteral("Forma Não Salva"), PopupType::error);
    return;
  }
  // Any remaining result, or a failure without a text, ends here silently and leaves the page
  // open.
  if (r != FormaPagamentoEdicao::Resultado::salvo) return;
  // The window is taken before fechar_, which may remove this page. From there on only the local
  // pointer is used, and the message appears over the window instead of the page.
  QWidget* janela = window();
  if (fechar_) fechar_();
  showBlurredPopup(janela, QStringLiteral("A forma de pagamento foi salva com sucesso e atualizada no sistema."),
                   QStringLiteral("Forma Salva!"), PopupType::success);
}

// Works only on an existing method. Permission is asked before the provider is touched, and a
// refusal ends the action without a message from here.
void FormaPagamentoFormPage::excluir() {
  if (!forma_) return;
  if (!deps_.verificar(this, QStringLiteral("excluir"), QStringLiteral("excluir formas de pagamento"))) return;
  if (!deps_.formas) return;
  // On failure the page stays open, and a popup appears only if the provider gives an error text.
  if (!deps_.formas->excluirForma(forma_->id)) {
    if (deps_.formas->erro())
      showBlurredPopup(this, *deps_.formas->erro(), QStringLiteral("Forma Não Desativada"), PopupType::error);
    return;
  }
  // Same order as after saving: take the window, close, then show the message without using
  // members.
  QWidget* janela = window();
  if (fechar_) fechar_();
  showBlurredPopup(janela, QStringLiteral("A forma de pagamento foi desativada com sucesso."),
                   QStringLiteral("Forma Excluída"), PopupType::success);
}
