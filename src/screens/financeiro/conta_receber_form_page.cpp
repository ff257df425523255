#include "screens/financeiro/conta_receber_form_page.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "core/app_exception.h"
#include "core/icons/material_icons.h"
#include "core/navigation/app_screen_shortcuts.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/log.h"
#include "core/utils/uuid_util.h"
#include "core/widgets/app_dialog.h"
#include "providers/cliente_provider.h"
#include "providers/configuracao_provider.h"
#include "providers/financeiro_provider.h"
#include "screens/clientes/modal_selecionar_cliente.h"
#include "screens/financeiro/cobranca_online_dialog.h"
#include "services/clientes/clientes_repositorio.h"
#include "services/cobranca/cobranca_hub_service.h"
#include "widgets/blurred_popup.h"
#include "widgets/button/app_button.h"
#include "widgets/date/custom_date_field.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_text_area.h"
#include "widgets/form/app_text_field.h"
#include "widgets/page/app_form_page.h"
#include "widgets/page/app_page_header.h"

namespace {

std::optional<QString> crfAparado(const QString& t) {
  const QString v = t.trimmed();
  return v.isEmpty() ? std::nullopt : std::optional<QString>(v);
}

QWidget* crfCampoData(const QString& rotulo, bool obrigatorio, const QDateTime& valor,
                      std::function<void(std::optional<QDateTime>)> aoMudar) {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(6);
  v->addWidget(new FieldLabel(obrigatorio ? rotulo + QStringLiteral(" *") : rotulo));
  v->addWidget(new CustomDateField(valor, std::move(aoMudar), QStringLiteral("dd/mm/aaaa")));
  return w;
}

void crfLimpar(QLayout* l) {
  while (QLayoutItem* item = l->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
}

QString crfErro(const std::exception& e) {
  if (const auto* a = dynamic_cast<const AppException*>(&e)) return a->mensagem();
  return QString::fromUtf8(e.what());
}

}  // namespace

const QList<QPair<QString, QString>>& ContaReceberFormPage::formasPagamento() {
  static const QList<QPair<QString, QString>> f{
      {QStringLiteral("Boleto Bancário"), QStringLiteral("Boleto Bancário")},
      {QStringLiteral("PIX"), QStringLiteral("PIX")},
      {QStringLiteral("Dinheiro"), QStringLiteral("Dinheiro (Espécie)")},
      {QStringLiteral("Cartão de Crédito"), QStringLiteral("Cartão de Crédito")},
      {QStringLiteral("Cartão de Débito"), QStringLiteral("Cartão de Débito")},
      {QStringLiteral("Crediário / Fiado"), QStringLiteral("Crediário / Fiado (Interno)")},
      {QStringLiteral("Transferência Bancária"), QStringLiteral("Transferência Bancária / TED")},
      {QStringLiteral("Cheque"), QStringLiteral("Cheque")},
      {QStringLiteral("Outros"), QStringLiteral("Outros")}};
  return f;
}

bool ContaReceberFormPage::isFormaCompativelComBoleto(const QString& forma) {
  const QString f = forma.trimmed().toUpper();
  return f.contains(QLatin1String("BOLETO")) || f == QLatin1String("PIX") || f.contains(QStringLiteral("COBRANÇA")) ||
         f.contains(QLatin1String("COBRANCA"));
}

QString ContaReceberFormPage::iniciais(const QString& nome) {
  const QString n = nome.trimmed();
  if (n.isEmpty()) return QStringLiteral("CL");
  const QStringList partes = n.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
  if (partes.size() >= 2) return (partes.first().left(1) + partes.last().left(1)).toUpper();
  return n.left(2).toUpper();
}

QString ContaReceberFormPage::detalhesCliente(const std::optional<ClienteModel>& c) {
  if (!c) return QStringLiteral("Cliente selecionado do cadastro");
  QStringList partes;
  if (c->cpfCnpj && !c->cpfCnpj->isEmpty()) partes << QStringLiteral("CPF/CNPJ: ") + *c->cpfCnpj;
  if (c->telefone && !c->telefone->isEmpty())
    partes << QStringLiteral("Tel: ") + *c->telefone;
  else if (c->celular && !c->celular->isEmpty())
    partes << QStringLiteral("Cel: ") + *c->celular;
  if (c->cidadeNome && !c->cidadeNome->isEmpty())
    partes << *c->cidadeNome +
                  (c->estadoSigla && !c->estadoSigla->isEmpty() ? QLatin1Char('/') + *c->estadoSigla : QString());
  return partes.isEmpty() ? QStringLiteral("Cliente cadastrado no sistema") : partes.join(QStringLiteral(" • "));
}

ContaReceberFormPage::ContaReceberFormPage(std::optional<ContaReceberModel> conta, TitulosTelaDeps deps,
                                           std::function<void()> onFechar, QWidget* parent)
    : QWidget(parent), conta_(std::move(conta)), deps_(std::move(deps)), onFechar_(std::move(onFechar)) {
  const bool novo = !conta_;
  FinanceiroProvider* fin = deps_.financeiro;
  ConfiguracaoProvider* cfg = deps_.configuracao;
  const QList<PlanoContaModel> planos = fin ? fin->planoContas() : QList<PlanoContaModel>{};
  const QList<LocalContaModel> locais = fin ? fin->locaisConta() : QList<LocalContaModel>{};
  std::optional<QString> primeiraReceita;
  for (const PlanoContaModel& p : planos)
    if (p.isReceita()) {
      primeiraReceita = p.id;
      break;
    }
  const std::optional<QString> primeiroLocal =
      locais.isEmpty() ? std::nullopt : std::optional<QString>(locais.first().id);
  const QDateTime agora = QDateTime::currentDateTime();
  const int dias = cfg ? cfg->cobrancaDiasVencimentoPadrao() : 30;
  emissao_ = novo ? agora : conta_->dataEmissao;
  vencimento_ = novo ? agora.addDays(dias > 0 ? dias : 30) : conta_->dataVencimento;
  planoContaId_ = novo || !conta_->planoContaId ? primeiraReceita : conta_->planoContaId;
  localContaId_ = novo || !conta_->localContaId ? primeiroLocal : conta_->localContaId;
  if (!novo) {
    forma_ = conta_->formaPagamentoNome.value_or(QStringLiteral("Boleto Bancário"));
    clienteId_ = conta_->clienteId;
    clienteNome_ = conta_->clienteNome.value_or(QString());
    if (clienteId_ && !clienteId_->isEmpty()) {
      try {
        cliente_ = novoClienteRepository().getClienteById(*clienteId_);
      } catch (const std::exception&) {
        // the stored name stays
      }
    }
  }
  emitir_ = novo && isFormaCompativelComBoleto(forma_) && cfg && cfg->cobrancaAutoGerarAoCadastrar();
  const int carregados = fin ? static_cast<int>(fin->contasReceber().size()) : 0;

  QPointer<ContaReceberFormPage> self(this);
  AppPageHeader::Options h;
  h.title = novo ? QStringLiteral("Nova Conta a Receber") : QStringLiteral("Editar Conta a Receber");
  h.subtitle =
      QStringLiteral("Financeiro > Contas a Receber > ") + (novo ? QStringLiteral("Nova") : QStringLiteral("Editar"));
  h.onBack = [self] {
    if (self && self->onFechar_) self->onFechar_();
  };
  h.backInTitle = true;

  QList<QWidget*> secoes;
  AppTextField::Options d;
  d.label = QStringLiteral("Descrição da Receita / Título");
  d.isRequired = true;
  d.hint = QStringLiteral("Ex: Venda de mercadorias, Prestação de serviços");
  d.initialValue = novo ? QString() : conta_->descricao;
  d.autofocus = true;
  descricao_ = new AppTextField(d);
  AppTextField::Options doc;
  doc.label = QStringLiteral("Nº Documento / Venda");
  doc.hint = QStringLiteral("Ex: REC-001, NF 45");
  doc.initialValue =
      novo ? QStringLiteral("REC-000") + QString::number(carregados + 1) : conta_->documentoNumero.value_or(QString());
  documento_ = new AppTextField(doc);
  auto* dados = new QWidget;
  auto* dv = new QVBoxLayout(dados);
  dv->setContentsMargins(0, 0, 0, 0);
  dv->setSpacing(14);
  dv->addWidget(TitulosTela::linha({{descricao_, 3}, {documento_, 2}}));
  auto* cli = new QWidget;
  caixaCliente_ = new QVBoxLayout(cli);
  caixaCliente_->setContentsMargins(0, 0, 0, 0);
  dv->addWidget(cli);
  secoes << new AppFormSection(QStringLiteral("DADOS DO TÍTULO & CLIENTE"), dados,
                               QStringLiteral("Descrição do recebimento, pagador e número do documento"));

  AppTextField::Options vo;
  vo.label = QStringLiteral("Valor Total a Receber");
  vo.isRequired = true;
  vo.hint = QStringLiteral("0,00");
  vo.initialValue = novo ? QString() : CurrencyFormatter::formatCentavos(conta_->valorCentavos, false);
  valor_ = new AppCurrencyField(vo);
  auto* venc =
      crfCampoData(QStringLiteral("Data de Vencimento"), true, vencimento_, [self](std::optional<QDateTime> v) {
        if (self && v) self->vencimento_ = *v;
      });
  auto* emis = crfCampoData(QStringLiteral("Data de Emissão"), false, emissao_, [self](std::optional<QDateTime> v) {
    if (self && v) self->emissao_ = *v;
  });
  AppDropdown::Options fo;
  fo.label = QStringLiteral("Forma de Pagamento Prevista");
  for (const auto& [k, l] : formasPagamento()) fo.items << AppDropdownItem{k, l, {}};
  fo.value = forma_;
  fo.onChanged = [self](const QVariant& v) {
    if (!self || !v.isValid()) return;
    const QString f = v.toString();
    // rebuilt after the drop-down has finished reporting
    QMetaObject::invokeMethod(
        self,
        [self, f] {
          if (self) self->escolherForma(f);
        },
        Qt::QueuedConnection);
  };
  auto* cob = new QWidget;
  caixaCobranca_ = new QVBoxLayout(cob);
  caixaCobranca_->setContentsMargins(0, 0, 0, 0);
  auto* valores = new QWidget;
  auto* vv = new QVBoxLayout(valores);
  vv->setContentsMargins(0, 0, 0, 0);
  vv->setSpacing(14);
  vv->addWidget(TitulosTela::linha({{valor_, 3}, {venc, 2}, {emis, 2}}));
  vv->addWidget(TitulosTela::linha({{new AppDropdown(fo), 3}, {cob, 4}}));
  secoes << new AppFormSection(QStringLiteral("VALORES, VENCIMENTO E FORMA DE PAGAMENTO"), valores,
                               QStringLiteral("Valor a receber, datas e definição da cobrança"));

  AppDropdown::Options po;
  po.label = QStringLiteral("Categoria / Plano de Contas");
  for (const PlanoContaModel& p : planos)
    if (p.isReceita())
      po.items << AppDropdownItem{
          p.id, p.codigo && !p.codigo->isEmpty() ? *p.codigo + QStringLiteral(" - ") + p.nome : p.nome, {}};
  if (po.items.isEmpty()) po.hint = QStringLiteral("Nenhuma opção disponível");
  po.value = planoContaId_ ? QVariant(*planoContaId_) : QVariant();
  po.onChanged = [self](const QVariant& v) {
    if (self && v.isValid()) self->planoContaId_ = v.toString();
  };
  AppDropdown::Options lo;
  lo.label = QStringLiteral("Conta Bancária / Caixa Previsto");
  for (const LocalContaModel& l : locais) lo.items << AppDropdownItem{l.id, l.nome, {}};
  if (lo.items.isEmpty()) lo.hint = QStringLiteral("Nenhuma opção disponível");
  lo.value = localContaId_ ? QVariant(*localContaId_) : QVariant();
  lo.onChanged = [self](const QVariant& v) {
    if (self && v.isValid()) self->localContaId_ = v.toString();
  };
  secoes << new AppFormSection(QStringLiteral("CLASSIFICAÇÃO FINANCEIRA & CONTA"),
                               TitulosTela::linha({{new AppDropdown(po), 1}, {new AppDropdown(lo), 1}}),
                               QStringLiteral("Categoria de receita no plano de contas e conta de depósito"));

  AppTextArea::Options oo;
  oo.label = QStringLiteral("Observações / Detalhes do Recebimento");
  oo.hint = QStringLiteral("Ex: Recebimento programado via PIX ou boleto bancário.");
  oo.minLines = 3;
  oo.maxLines = 3;
  oo.initialValue = novo ? QString() : conta_->observacao.value_or(QString());
  observacao_ = new AppTextArea(oo);
  secoes << new AppFormSection(QStringLiteral("OBSERVAÇÕES E INSTRUÇÕES"), observacao_,
                               QStringLiteral("Detalhes do recebimento, forma de pagamento prevista"));

  AppFormFooter::Options ro;
  ro.onCancel = [self] {
    if (self && self->onFechar_) self->onFechar_();
  };
  ro.saveLabel = novo ? QStringLiteral("Cadastrar Título") : QStringLiteral("Salvar Alterações");
  ro.onSave = [self] {
    if (self) self->salvar();
  };
  if (!novo) {
    ro.deleteLabel = QStringLiteral("Excluir Título");
    ro.onDelete = [self] {
      if (self) self->excluir();
    };
  }
  rodape_ = new AppFormFooter(ro);

  AppFormPage::Options p;
  p.header = new AppPageHeader(h);
  p.children = secoes;
  p.footer = rodape_;
  p.width = AppFormWidth::compact;
  p.onSave = ro.onSave;
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->addWidget(new AppFormPage(p, this));
  // F2 picks the customer wherever the focus is in the window (the menu, the header)
  AppScreenShortcutActions teclas;
  teclas.onNew = AppAction([this] { abrirSelecaoCliente(); });
  new AppScreenShortcuts(this, std::move(teclas));
  construirCliente();
  construirPainelCobranca();
}

QString ContaReceberFormPage::nomeCliente() const { return cliente_ ? cliente_->nome : clienteNome_.trimmed(); }

void ContaReceberFormPage::construirCliente() {
  crfLimpar(caixaCliente_);
  QPointer<ContaReceberFormPage> self(this);
  auto* cab = new QHBoxLayout;
  auto* t = new QLabel(QStringLiteral("Cliente / Pagador <span style='color:#DC2626'>*</span>"));
  t->setStyleSheet(QStringLiteral("font-weight:600;color:#334155;"));
  auto* atalho = new QLabel(QStringLiteral("Atalho: F2"));
  atalho->setStyleSheet(QStringLiteral("color:#94A3B8;font-size:12px;"));
  auto* cabW = new QWidget;
  cabW->setLayout(cab);
  cab->setContentsMargins(0, 0, 0, 0);
  cab->addWidget(t);
  cab->addStretch(1);
  cab->addWidget(atalho);
  caixaCliente_->addWidget(cabW);
  auto* card = new QFrame;
  card->setObjectName(QStringLiteral("cartaoCliente"));
  card->setStyleSheet(
      QStringLiteral("#cartaoCliente{background:#F8FAFC;border:1px solid #E2E8F0;border-radius:10px;}"));
  auto* h = new QHBoxLayout(card);
  h->setContentsMargins(14, 10, 14, 10);
  const QString nome = nomeCliente();
  if (nome.isEmpty()) {
    auto* tv = new QVBoxLayout;
    auto* a = new QLabel(QStringLiteral("Clique para selecionar o cliente..."));
    a->setStyleSheet(QStringLiteral("font-weight:600;color:#0F172A;border:none;"));
    auto* b = new QLabel(QStringLiteral("Pesquise pelo nome, CPF/CNPJ, telefone ou cadastre na hora (F2)"));
    b->setStyleSheet(QStringLiteral("color:#64748B;font-size:12px;border:none;"));
    tv->addWidget(a);
    tv->addWidget(b);
    h->addLayout(tv, 1);
    auto* sel = AppButton::secondary(QStringLiteral("Selecionar (F2)"), [self] {
      if (self) self->abrirSelecaoCliente();
    });
    sel->setIconName(QStringLiteral("search"));
    h->addWidget(sel);
  } else {
    auto* av = new QLabel(iniciais(nome));
    av->setFixedSize(40, 40);
    av->setAlignment(Qt::AlignCenter);
    av->setStyleSheet(
        QStringLiteral("background:#DBEAFE;color:#1D4ED8;border-radius:20px;font-weight:700;border:none;"));
    h->addWidget(av);
    auto* tv = new QVBoxLayout;
    auto* linhaNome = new QHBoxLayout;
    auto* n = new QLabel(nome);
    n->setObjectName(QStringLiteral("nomeClienteSelecionado"));
    n->setStyleSheet(QStringLiteral("font-weight:700;color:#0F172A;border:none;"));
    linhaNome->addWidget(n);
    if (cliente_ && cliente_->cpfCnpj && !cliente_->cpfCnpj->isEmpty()) {
      auto* chip = new QLabel(*cliente_->cpfCnpj);
      chip->setStyleSheet(
          QStringLiteral("background:#E2E8F0;border-radius:6px;padding:1px 6px;font-size:11px;border:none;"));
      linhaNome->addWidget(chip);
    }
    linhaNome->addStretch(1);
    tv->addLayout(linhaNome);
    auto* det = new QLabel(detalhesCliente(cliente_));
    det->setStyleSheet(QStringLiteral("color:#64748B;font-size:12px;border:none;"));
    tv->addWidget(det);
    h->addLayout(tv, 1);
    auto* trocar = AppButton::secondary(QStringLiteral("Trocar (F2)"), [self] {
      if (self) self->abrirSelecaoCliente();
    });
    h->addWidget(trocar);
    auto* remover = AppButton::ghost(QStringLiteral("close"), {}, [self] {
      if (self) self->removerCliente();
    });
    remover->setToolTip(QStringLiteral("Remover Cliente"));
    h->addWidget(remover);
  }
  caixaCliente_->addWidget(card);
}

void ContaReceberFormPage::construirPainelCobranca() {
  crfLimpar(caixaCobranca_);
  auto* painel = new QFrame;
  painel->setObjectName(QStringLiteral("painelCobranca"));
  auto* h = new QHBoxLayout(painel);
  h->setContentsMargins(12, 10, 12, 10);
  if (isFormaCompativelComBoleto(forma_)) {
    painel->setStyleSheet(
        emitir_ ? QStringLiteral("#painelCobranca{background:#F0FDF4;border:1px solid #86EFAC;border-radius:10px;}")
                : QStringLiteral("#painelCobranca{background:#F8FAFC;border:1px solid #E2E8F0;border-radius:10px;}"));
    QPointer<ContaReceberFormPage> self(this);
    auto* sw = new AppSwitch(
        emitir_,
        [self](bool v) {
          if (self)
            QMetaObject::invokeMethod(
                self,
                [self, v] {
                  if (self) self->setEmitirCobrancaOnline(v);
                },
                Qt::QueuedConnection);
        },
        emitir_ ? QStringLiteral("Emitir cobrança bancária online ao salvar")
                : QStringLiteral("Não emitir cobrança online agora (apenas ERP)"),
        emitir_ ? QStringLiteral("Registra o boleto com código de barras e PIX no gateway.")
                : QStringLiteral("Salva o título localmente sem disparar cobrança externa."),
        emitir_ ? QStringLiteral("Registra o boleto com código de barras e PIX no gateway.")
                : QStringLiteral("Salva o título localmente sem disparar cobrança externa."));
    sw->setObjectName(QStringLiteral("switchCobrancaOnline"));
    h->addWidget(sw, 1);
  } else {
    painel->setStyleSheet(
        QStringLiteral("#painelCobranca{background:#F8FAFC;border:1px solid #E2E8F0;border-radius:10px;}"));
    auto* ic = new QLabel(MaterialIcons::glyph(QStringLiteral("info")));
    ic->setFont(MaterialIcons::font(18));
    ic->setStyleSheet(QStringLiteral("color:#64748B;border:none;"));
    h->addWidget(ic, 0, Qt::AlignTop);
    auto* t =
        new QLabel(QStringLiteral("Forma selecionada: ") + forma_ +
                   QStringLiteral(". Este recebimento será controlado internamente, sem emissão de boleto externo."));
    t->setObjectName(QStringLiteral("textoControleInterno"));
    t->setWordWrap(true);
    t->setStyleSheet(QStringLiteral("color:#475569;border:none;"));
    h->addWidget(t, 1);
  }
  caixaCobranca_->addWidget(painel);
}

void ContaReceberFormPage::escolherForma(const QString& forma) {
  forma_ = forma;
  if (!isFormaCompativelComBoleto(forma))
    emitir_ = false;
  else if (deps_.configuracao && deps_.configuracao->cobrancaAutoGerarAoCadastrar())
    emitir_ = true;
  construirPainelCobranca();
}

void ContaReceberFormPage::setEmitirCobrancaOnline(bool v) {
  emitir_ = v && isFormaCompativelComBoleto(forma_);
  construirPainelCobranca();
}

void ContaReceberFormPage::escolherCliente(const ClienteModel& c) {
  cliente_ = c;
  clienteId_ = c.id;
  clienteNome_ = c.nome;
  construirCliente();
}

void ContaReceberFormPage::removerCliente() {
  cliente_.reset();
  clienteId_.reset();
  clienteNome_.clear();
  construirCliente();
}

void ContaReceberFormPage::abrirSelecaoCliente() {
  if (!deps_.clientes) {
    TitulosTela::aviso(this, QStringLiteral("Clientes Indisponíveis"),
                       QStringLiteral("O cadastro de clientes não está disponível neste momento."));
    return;
  }
  QPointer<ContaReceberFormPage> self(this);
  auto* m = new ModalSelecaoClientePDV(window(), deps_.clientes, [self](const std::optional<ClienteModel>& c) {
    if (self && c) self->escolherCliente(*c);
  });
  m->setAttribute(Qt::WA_DeleteOnClose);
  m->openOver();
}

ContaReceberModel ContaReceberFormPage::montar() const {
  ContaReceberModel c;
  if (conta_) {
    c = *conta_;
  } else {
    c.id = UuidUtil::v7();
    c.status = QStringLiteral("PENDENTE");
    c.criadoEm = QDateTime::currentDateTime();
  }
  c.descricao = descricao_->text().trimmed();
  c.clienteNome = nomeCliente();
  c.clienteId = cliente_ ? std::optional<QString>(cliente_->id) : clienteId_;
  c.documentoNumero = crfAparado(documento_->text());
  c.observacao = crfAparado(observacao_->text());
  c.valorCentavos = CurrencyFormatter::parseToCentavos(valor_->text());
  c.dataEmissao = emissao_;
  c.dataVencimento = vencimento_;
  c.planoContaId = planoContaId_;
  c.localContaId = localContaId_;
  c.formaPagamentoNome = forma_;
  return c;
}

bool ContaReceberFormPage::salvar() {
  if (salvando_) return false;
  if (descricao_->text().trimmed().isEmpty()) {
    TitulosTela::aviso(this, QStringLiteral("Descrição Obrigatória"),
                       QStringLiteral("Informe a descrição da conta a receber."));
    return false;
  }
  if (nomeCliente().isEmpty()) {
    TitulosTela::aviso(this, QStringLiteral("Cliente Obrigatório"),
                       QStringLiteral("Selecione o cliente / pagador para este título a receber."));
    return false;
  }
  if (CurrencyFormatter::parseToCentavos(valor_->text()) <= 0) {
    TitulosTela::aviso(this, QStringLiteral("Valor Inválido"),
                       QStringLiteral("O valor da conta deve ser maior que zero."));
    return false;
  }
  if (!deps_.financeiro) return false;
  const ContaReceberModel c = montar();
  const bool novo = !conta_;
  salvando_ = true;
  rodape_->setSaving(true);
  const bool ok = deps_.financeiro->salvarContaReceber(c);
  salvando_ = false;
  rodape_->setSaving(false);
  if (!ok) return false;
  QPointer<ContaReceberFormPage> self(this);
  QPointer<QWidget> janela(window());
  const std::function<void()> fechar = onFechar_;
  if (novo && emitir_ && isFormaCompativelComBoleto(forma_)) {
    const QString modalidade =
        forma_.toUpper().contains(QLatin1String("PIX")) ? QStringLiteral("PIX") : QStringLiteral("BOLETO");
    try {
      const std::optional<CobrancaTransacaoModel> t = deps_.hub().emitirCobrancaAutomatica(c, modalidade);
      if (t) {
        if (self && self->deps_.financeiro) self->deps_.financeiro->carregarContasReceber();
        if (janela) ModalSucessoCobrancaDialog::exibir(janela, c, *t);
        if (fechar) fechar();
        return true;
      }
    } catch (const std::exception& e) {
      const QString erro = crfErro(e);
      Log::warn(QStringLiteral("[ContasReceber] Falha na emissão de cobrança bancária online: ") + erro);
      if (janela)
        TitulosTela::aviso(
            janela, QStringLiteral("Título Salvo (Boleto Online Pendente)"),
            QStringLiteral("O título financeiro foi gravado com sucesso no sistema local!\n\nPorém, não foi "
                           "possível emitir a cobrança no gateway neste momento (") +
                erro +
                QStringLiteral("). Verifique a internet e as credenciais em Configurações. Você poderá "
                               "gerar o boleto a qualquer momento pela lista de títulos."));
      if (fechar) fechar();
      return true;
    }
  }
  bool lido = false;
  if (deps_.financeiro)
    for (const ContaReceberModel& x : deps_.financeiro->contasReceber()) lido = lido || x.id == c.id;
  if (lido && janela)
    showBlurredPopup(janela, QStringLiteral("Título a receber registrado com sucesso!"),
                     novo ? QStringLiteral("Título Cadastrado") : QStringLiteral("Título Atualizado"),
                     PopupType::success);
  if (fechar) fechar();
  return true;
}

void ContaReceberFormPage::excluir() {
  if (!conta_) return;
  if (!deps_.verificar(this, QStringLiteral("cancelar_financeiro"), QStringLiteral("excluir contas a receber"))) return;
  QPointer<ContaReceberFormPage> self(this);
  const QString id = conta_->id;
  ConfirmDeleteDialog::open(this, QStringLiteral("Excluir \"") + conta_->descricao + QStringLiteral("\"?"),
                            QStringLiteral("Tem certeza que deseja excluir esta conta a receber?"), [self, id] {
                              if (!self) return;
                              if (self->deps_.financeiro) self->deps_.financeiro->excluirContaReceber(id);
                              if (self && self->onFechar_) self->onFechar_();
                            });
}
