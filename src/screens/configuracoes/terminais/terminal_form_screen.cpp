/*
 * Builds the configuration form of one terminal and writes it back. Edits live in e_, a working
 * copy taken from computador_, while the lists of printers, ports, series, integrations and scale
 * models are kept beside it; construir draws the page from that state, so handlers change the
 * state first and then ask for a rebuild. Opening loads the lists through carregarDadosIniciais,
 * and the hardware, TEF and certificate tests set a busy flag, do their slow work elsewhere and
 * come back to store a result and redraw. Saving goes through salvar, which checks the name, the
 * reserved fiscal numbers and series conflicts before gravar stores the record. Callbacks hold the
 * screen through a QPointer, because it may be closed while a dialog or a worker is still open.
 */
#include "screens/configuracoes/terminais/terminal_form_screen.h"

#include "core/database/escopo_de_operacao.h"
#include "screens/fiscal/telas_fiscais.h"
#include "services/auth/guarda_de_acesso.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QThread>
#include <QVBoxLayout>

#include <functional>
#include <memory>

#include "core/audit/audit_context.h"
#include "core/database/database_helper.h"
#include "core/icons/material_icons.h"
#include "core/storage/app_storage_service.h"
#include "core/utils/log.h"
#include "core/utils/plural.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_toast.h"
#include "platform/computador_local.h"
#include "platform/seletor_arquivos.h"
#include "repositories/balanca_catalogo_repository.h"
#include "repositories/filial_repository.h"
#include "repositories/fiscal_config_repository.h"
#include "repositories/pagamento_integracao_repository.h"
#include "repositories/pagamento_terminal_repository.h"
#include "screens/configuracoes/balancas/catalogo_balancas_screen.h"
#include "screens/configuracoes/balancas/configurar_balanca_screen.h"
#include "screens/configuracoes/pagamentos/configuracoes_pagamentos_screen.h"
#include "screens/configuracoes/pagamentos/modal_configurar_tef_dialog.h"
#include "services/fiscal/certificado_digital_service.h"
#include "services/fiscal/criptografia_fiscal_service.h"
#include "services/hardware/balanca/balanca_protocolos.h"
#include "services/hardware/balanca/balanca_service.h"
#include "services/payments/tef/tef_pagamento_service.h"
#include "services/printing/impressao_service.h"
#include "services/terminal/terminal_configuracao_service.h"
#include "services/terminal/terminal_service.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_text_field.h"
#include "widgets/page/app_form_page.h"
#include "widgets/page/app_page_header.h"

namespace {

// Runs a step of the form after the current event: the widget that raised the event may be
// among those the step replaces.
template <typename Passo>
void depois(const QPointer<TerminalFormScreen>& tela, Passo passo) {
  // The pointer is tested twice: here, because invokeMethod needs a live receiver, and again when
  // the queued call is delivered, because the screen may have been closed in between. The queued
  // connection is what postpones the step; a direct call would run it inside the widget's own
  // signal.
  if (!tela) return;
  QMetaObject::invokeMethod(
      tela.data(),
      [tela, passo] {
        // std::invoke accepts both forms the callers use: a pointer to a member function such as
        // &TerminalFormScreen::construir, and a lambda that takes the screen by reference and
        // carries a captured id.
        if (tela) std::invoke(passo, *tela);
      },
      Qt::QueuedConnection);
}

// the system's default printer as this system names it; a default stored by another reads as it
bool ehPadrao(const QString& nome) { return ImpressoraBackend::isNomePadraoSistema(nome); }

// Lays widgets side by side, each with a stretch weight, and the layout takes ownership of them.
// Weight 0 keeps a widget at its natural width, so a row such as {{button, 0}, {new QWidget, 1}}
// lets the empty widget absorb the remaining space and keeps the button from being stretched.
QWidget* linhaTerminal(const QList<QPair<QWidget*, int>>& itens) {
  auto* w = new QWidget;
  auto* l = new QHBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(14);
  for (const auto& [widget, peso] : itens) l->addWidget(widget, peso);
  return w;
}

// Stacks widgets in the order given and hands their ownership to the new container. The margins
// are zero because the spacing around a block comes from whoever encloses it, such as
// caixaTerminal or the form section; espaco sets only the gap between the items.
QWidget* colunaTerminal(const QList<QWidget*>& itens, int espaco = 12) {
  auto* w = new QWidget;
  auto* l = new QVBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(espaco);
  for (QWidget* i : itens) l->addWidget(i);
  return w;
}

// Word wrap is on for every label made here, since many of them carry whole sentences. An empty
// estilo or nome is skipped, so the label then keeps its inherited look and has no object name to
// be found by.
QLabel* rotuloTerminal(const QString& texto, const QString& estilo = {}, const QString& nome = {}) {
  auto* l = new QLabel(texto);
  l->setWordWrap(true);
  if (!estilo.isEmpty()) l->setStyleSheet(estilo);
  if (!nome.isEmpty()) l->setObjectName(nome);
  return l;
}

// The style is written against the frame's own object name, so border and background stay on the
// frame and do not spread to the labels inside it. With nome "caixaEsteComputador" the rule starts
// "#caixaEsteComputador{background:...". The name must therefore be usable as a style sheet id: no
// spaces or punctuation.
QFrame* caixaTerminal(const QString& nome, const QString& fundo, const QString& borda, QWidget* conteudo) {
  auto* f = new QFrame;
  f->setObjectName(nome);
  f->setStyleSheet(
      QStringLiteral("#%1{background:%2; border:1px solid %3; border-radius:10px;}").arg(nome, fundo, borda));
  auto* l = new QVBoxLayout(f);
  l->setContentsMargins(14, 12, 14, 12);
  l->addWidget(conteudo);
  return f;
}

// An entry whose QVariant is invalid stands for "none". Callers pass an invalid QVariant as valor
// when nothing is chosen, and most turn the answer back into an optional with textoOuNada.
AppDropdown* dropdownTerminal(const QString& rotulo, const QVariant& valor, const QList<AppDropdownItem>& itens,
                              std::function<void(const QVariant&)> aoMudar, bool obrigatorio = false) {
  AppDropdown::Options o;
  o.label = rotulo;
  o.value = valor;
  o.items = itens;
  o.onChanged = std::move(aoMudar);
  o.isRequired = obrigatorio;
  // a first entry that means "none" is what an empty choice shows
  if (!itens.isEmpty() && !itens.first().value.isValid()) o.hint = itens.first().label;
  return new AppDropdown(o);
}

// The callbacks passed here write straight into e_ or another member and do not rebuild the form:
// construir replaces every field, including the one being typed in, so a rebuild on each change
// would take the cursor away.
AppTextField* campoTerminal(const QString& rotulo, const QString& valor, const QString& dica,
                            std::function<void(const QString&)> aoMudar, const QString& nome = {}) {
  AppTextField::Options o;
  o.label = rotulo;
  o.initialValue = valor;
  o.hint = dica;
  o.onChanged = std::move(aoMudar);
  auto* f = new AppTextField(o);
  if (!nome.isEmpty()) f->setObjectName(nome);
  return f;
}

// The reverse of the "none" entry in the dropdowns: an invalid, null or empty value becomes
// nullopt, so e_ never receives an empty string as an id by this route. Anything else is returned
// as its text.
std::optional<QString> textoOuNada(const QVariant& v) {
  if (!v.isValid() || v.isNull() || v.toString().isEmpty()) return std::nullopt;
  return v.toString();
}

QString dataBr(const std::optional<QDateTime>& d) { return d ? d->toString(QStringLiteral("dd/MM/yyyy")) : QString(); }

}  // namespace

// The parameters are moved into the members, so the body has to read computador_, filiais_ and
// deps_, not the arguments. Services missing from deps_ are filled in first, because
// isEsteComputador and the loading that follows use them. raiz_ must exist before construir, which
// adds the page to it. Until the real list is read, only the system's default printer is offered.
TerminalFormScreen::TerminalFormScreen(ComputadorModel computador, QList<FilialModel> filiais, Dependencias deps,
                                       QWidget* parent)
    : QWidget(parent), computador_(std::move(computador)), filiais_(std::move(filiais)), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("terminalFormScreen"));
  if (!deps_.terminalService) deps_.terminalService = &TerminalService::instance();
  if (!deps_.sequencias) deps_.sequencias = std::make_shared<FiscalSequenciaRepository>();
  if (!deps_.integracoesPagamento) deps_.integracoesPagamento = std::make_shared<PagamentoIntegracaoRepository>();
  if (!deps_.maquininhas) deps_.maquininhas = std::make_shared<PagamentoTerminalRepository>();
  isEsteComputador_ = deps_.terminalService->isEsteComputador(computador_);
  const QString pastaPadrao = AppStorageService::instance().getBackupsDirPath();
  e_ = TerminalFormEstado::doComputador(computador_, filiais_, pastaPadrao);
  impressorasDisponiveis_ = {ImpressoraBackend::nomePadraoSistema()};
  raiz_ = new QVBoxLayout(this);
  raiz_->setContentsMargins(0, 0, 0, 0);
  construir();
  carregarDadosIniciais();
}

TerminalFormScreen::~TerminalFormScreen() = default;

// Reads all that the form offers, in an order that matters: ambienteFiscal_ and the emission flags
// come before recarregarSequencias, which filters the series by them. It runs on opening and again
// after the scale set-up screen saved. The series, ports and scale catalogue steps catch their own
// errors, so a failure in one of them does not stop the others.
void TerminalFormScreen::carregarDadosIniciais() {
  carregando_ = true;
  try {
    impressorasDisponiveis_ = ImpressaoService::instance().listarImpressorasDisponiveis();
    auto db = DatabaseHelper::instance().database();
    const auto config = FiscalConfigRepository(db).getPorEmpresaId(computador_.empresaId);
    // Only a stored configuration that says producao gives "PRODUCAO". A company without a fiscal
    // configuration falls to "HOMOLOGACAO", the test environment, so a missing row cannot lead the
    // form to list production series.
    ambienteFiscal_ = (config && config->ambiente == AmbienteFiscal::producao) ? QStringLiteral("PRODUCAO")
                                                                               : QStringLiteral("HOMOLOGACAO");
    const bool empresaNfce = config && config->emitirNfce;
    const bool empresaNfe = config && config->emitirNfe;
    // the opening's defaults only: a reload (after the scale set-up) keeps what the user chose since
    if (!padroesFiscaisAplicados_) {
      // A kind of document is switched off when the company does not emit it and this terminal has
      // no stored series for it. With the company's NFC-e off, a terminal holding series "2" keeps
      // its flag, while one without a series loses it. This must precede recarregarSequencias,
      // which assigns a series to each kind still switched on.
      if (!empresaNfce && computador_.serieNfce.value_or(QString()).isEmpty()) e_.emitirNfce = false;
      if (!empresaNfe && computador_.serieNfe.value_or(QString()).isEmpty()) e_.emitirNfe = false;
      padroesFiscaisAplicados_ = true;
    }
    pendenciasFiscais_ = deps_.sequencias->obterPendenciasPorTerminal(computador_.id);
    // carregando_ is still true here, so the readiness check at the end of this call stores its
    // result without redrawing a form whose other lists are not loaded yet.
    recarregarSequencias();
    carregarPortasSeriais();
    carregarCatalogoBalanca();
    carregarIntegracoesEMaquininhas();
    carregando_ = false;
    construir();
    // Evaluated after the form is up, which also covers the case where recarregarSequencias
    // stopped at an error before reaching its own readiness check. With carregando_ now false the
    // call redraws the page with the result.
    recarregarProntidaoFiscal();
  } catch (const std::exception& ex) {
    // The flag is cleared before construir, otherwise the page would stay on "Carregando...". The
    // form opens with whatever had been read up to the failing step, and the toast carries the
    // AppException's own message where there is one.
    carregando_ = false;
    construir();
    const auto* app = dynamic_cast<const AppException*>(&ex);
    AppToast::error(this, QStringLiteral("Erro ao carregar dados do terminal: ") +
                              (app ? app->mensagem() : QString::fromUtf8(ex.what())));
  }
}

void TerminalFormScreen::reconstruir() { construir(); }

// Reads the company's integrations and card machines, then fills the three choices in e_ that are
// still empty from the stored terminal. A choice that already has a value is left alone, so a
// reload after the TEF dialog keeps it. The method does not redraw; its callers do that
// afterwards.
void TerminalFormScreen::carregarIntegracoesEMaquininhas() {
  // the lists show no secret: the credentials are not deciphered here
  const QList<PagamentoIntegracaoModel> todas = deps_.integracoesPagamento->getAll(computador_.empresaId, false);
  maquininhas_ = deps_.maquininhas->getAll(false, computador_.empresaId);
  integracoesPagamento_.clear();
  integracoesTef_.clear();
  // TEF integrations go to their own list because they feed another section and another field of
  // e_. Both lists were cleared just before, since this method runs again after each TEF dialog
  // and would otherwise repeat the entries.
  for (const auto& i : todas) (i.provider == PaymentProviderType::TEF ? integracoesTef_ : integracoesPagamento_) << i;
  auto preenchido = [](const std::optional<QString>& v) { return v && !v->isEmpty(); };
  auto primeiraDe = [&](PaymentProviderType p) -> std::optional<QString> {
    for (const auto& i : integracoesPagamento_)
      if (i.provider == p) return i.id;
    return std::nullopt;
  };
  // A terminal may have a provider name stored but no integration id. The name then selects the
  // first integration of that provider: "STONE" takes the first Stone entry of the company,
  // "MERCADOPAGO" the first Mercado Pago one. When the company has none, the choice stays empty.
  const QString provedor = computador_.tefProvedor.value_or(QString());
  if (!e_.pagamentoIntegracaoId) {
    if (preenchido(computador_.pagamentoIntegracaoId))
      e_.pagamentoIntegracaoId = computador_.pagamentoIntegracaoId;
    else if (provedor == QLatin1String("STONE"))
      e_.pagamentoIntegracaoId = primeiraDe(PaymentProviderType::STONE);
    else if (provedor == QLatin1String("MERCADOPAGO"))
      e_.pagamentoIntegracaoId = primeiraDe(PaymentProviderType::MERCADO_PAGO);
  }
  // The stored machine id wins. Without it, tefEquipamento is compared with both the machine's own
  // id and its external terminal id, and either match is turned into m.id, because the dropdown
  // and the save work with that id alone.
  if (!e_.maquininhaId) {
    if (preenchido(computador_.maquininhaId)) {
      e_.maquininhaId = computador_.maquininhaId;
    } else if (preenchido(computador_.tefEquipamento)) {
      for (const auto& m : maquininhas_)
        if (m.id == *computador_.tefEquipamento || m.terminalIdExterno == *computador_.tefEquipamento) {
          e_.maquininhaId = m.id;
          break;
        }
    }
  }
  // Here too the stored id comes first. Otherwise a provider of "TEF_DEDICADO", "SITEF" or "PAYGO"
  // takes the company's first TEF integration. "TEF_DEDICADO" is also the value gravar passes on
  // when a TEF integration is chosen, so the two places must agree on the text.
  if (!e_.tefIntegracaoId) {
    if (preenchido(computador_.tefIntegracaoId))
      e_.tefIntegracaoId = computador_.tefIntegracaoId;
    else if ((provedor == QLatin1String("TEF_DEDICADO") || provedor == QLatin1String("SITEF") ||
              provedor == QLatin1String("PAYGO")) &&
             !integracoesTef_.isEmpty())
      e_.tefIntegracaoId = integracoesTef_.first().id;
  }
}

// Changes the integration and drops the linked machine when it belongs to another provider. Moving
// from one Stone integration to another keeps a Stone machine; moving to a Mercado Pago one clears
// maquininhaId. A machine that is not in the loaded list cannot be compared, so its id is left as
// it is.
void TerminalFormScreen::escolherIntegracaoPagamento(const std::optional<QString>& id) {
  e_.pagamentoIntegracaoId = id;
  if (!e_.maquininhaId || !id) return;
  const PagamentoTerminalModel* maquina = nullptr;
  for (const auto& m : maquininhas_)
    if (m.id == *e_.maquininhaId) maquina = &m;
  if (!maquina) return;
  for (const auto& i : integracoesPagamento_)
    if (i.id == *id && i.provider != maquina->provider) e_.maquininhaId.reset();
}

// Updates the header in place while the name is being typed; going through construir would destroy
// the name field along with the page. There is no header while the loading notice is shown, hence
// the test. The texts must match those construir writes, or the title would change at the next
// rebuild.
void TerminalFormScreen::atualizarTitulo() {
  if (!header_) return;
  const QString novo = QStringLiteral("Configurações do Terminal: ") + e_.nome;
  header_->setTitle(novo);
  header_->setSubtitle(QStringLiteral("Configurações > Terminais > ") + e_.nome);
  tituloAtual_ = novo;
}

// Replaces the whole page with one drawn from e_ and the loaded lists. No widget survives the
// call, so anything that must last has to be in a member before it. The old page is hidden at once
// and deleted later, because the call may come from inside one of its widgets.
void TerminalFormScreen::construir() {
  // Remembered before pagina_ is overwritten: deleteLater only takes effect back in the event
  // loop, so the old page is still alive when continueFrom reads it below. When the previous page
  // was the loading notice, a plain QWidget, the cast gives null.
  QPointer<AppFormPage> anterior = qobject_cast<AppFormPage*>(pagina_.data());
  if (pagina_) {
    pagina_->hide();
    pagina_->deleteLater();
  }
  QPointer<TerminalFormScreen> self(this);
  // The loading notice is a page of its own and ends the method early, since the sections would
  // read lists that are not filled yet.
  if (carregando_) {
    auto* w = new QWidget;
    w->setStyleSheet(QStringLiteral("background:#F8FAFC;"));
    auto* l = new QVBoxLayout(w);
    l->addWidget(rotuloTerminal(QStringLiteral("Carregando..."), QStringLiteral("color:#476E57;")), 0, Qt::AlignCenter);
    pagina_ = w;
    raiz_->addWidget(w);
    return;
  }

  AppPageHeader::Options h;
  tituloAtual_ = QStringLiteral("Configurações do Terminal: ") + e_.nome;
  h.title = tituloAtual_;
  h.subtitle = QStringLiteral("Configurações > Terminais > ") + e_.nome;
  h.onBack = [self] {
    if (self) self->fechar();
  };
  if (isEsteComputador_) {
    auto* badge = rotuloTerminal(MaterialIcons::glyph(QStringLiteral("computer")) + QStringLiteral(" Este computador"),
                                 QStringLiteral("color:#2E7D32; background:#E8F5E9; border:1px solid #81C784; "
                                                "border-radius:8px; padding:4px 10px;"),
                                 QStringLiteral("badgeEsteComputador"));
    h.extraActions << badge;
  }
  auto* alternar = e_.ativo ? AppButton::secondary(QStringLiteral("Desativar Terminal"), {})
                            : AppButton::secondary(QStringLiteral("Ativar Terminal"), {});
  alternar->setObjectName(QStringLiteral("botaoAlternarAtivo"));
  alternar->setIconName(e_.ativo ? QStringLiteral("block") : QStringLiteral("check_circle"));
  alternar->setForegroundColor(QColor(e_.ativo ? "#DC2626" : "#16A34A"));
  alternar->setBackgroundColor(QColor(e_.ativo ? "#FEF2F2" : "#F0FDF4"));
  // This button only flips e_.ativo; nothing is stored until the user saves, which is what the
  // toast tells them. The footer's deactivation button takes another way:
  // confirmarDesativacaoOuExclusao asks first and then saves or archives at once.
  alternar->setOnPressed([self] {
    if (!self) return;
    self->e_.ativo = !self->e_.ativo;
    AppToast::info(self,
                   self->e_.ativo
                       ? QStringLiteral("Terminal marcado como Ativo. Clique em \"Salvar Alterações\" para gravar.")
                       : QStringLiteral("Terminal marcado como Inativo. Clique em \"Salvar Alterações\" para gravar."));
    depois(self, &TerminalFormScreen::construir);
  });
  h.extraActions << alternar;
  header_ = new AppPageHeader(h);

  AppFormFooter::Options f;
  f.onCancel = [self] {
    if (self) self->fechar();
  };
  f.saveLabel = QStringLiteral("Salvar Alterações");
  f.saveIcon = QStringLiteral("save");
  // done is called as soon as salvar returns, whatever came of it. salvar may have stopped at an
  // empty name or be waiting for the answer to a question, so done means that the call ended, not
  // that the terminal was stored. It is also called when the screen is already gone.
  f.onSave = [self](std::function<void()> done) {
    if (self) self->salvar();
    if (done) done();
  };
  f.onDelete = [self] {
    if (self) self->confirmarDesativacaoOuExclusao();
  };
  f.deleteLabel = e_.ativo ? QStringLiteral("Desativar Terminal") : QStringLiteral("Inativar Terminal");
  f.isSaving = salvando_;
  auto* rodape = new AppFormFooter(f);

  AppFormPage::Options p;
  p.header = header_;
  // The sections appear in this order. Each call reads e_ and the lists and returns a new widget,
  // so they may be rearranged freely as long as none of them changes the state while it is being
  // built.
  p.children = {secaoIdentificacao(), secaoPagamentos(), secaoTef(),   secaoImpressoras(),
                secaoBalanca(),       secaoFiscal(),     secaoBackup()};
  p.footer = rodape;
  p.maxWidth = 1350;
  // The page gets the same handler as the footer, so a save raised by either of them goes through
  // salvar and its checks.
  p.onSave = f.onSave;
  auto* pagina = new AppFormPage(p);
  // a click that rebuilds the form (the scale block, a switch) keeps the place the user was at
  pagina->continueFrom(anterior);
  pagina_ = pagina;
  raiz_->addWidget(pagina);
}

// Holds the name, branch, type, status and description. The green box appears only when the form
// describes the computer the program is running on, since nomeHost names the local machine and
// would be wrong for another terminal.
QWidget* TerminalFormScreen::secaoIdentificacao() {
  QPointer<TerminalFormScreen> self(this);
  QList<QWidget*> itens;
  if (isEsteComputador_) {
    auto* t = colunaTerminal({rotuloTerminal(QStringLiteral("ESTE COMPUTADOR (Máquina Local em Execução)"),
                                             QStringLiteral("color:#2E7D32; font-weight:700;")),
                              // the device id stays in the technical details; here, the name the staff knows
                              rotuloTerminal(QStringLiteral("Nome na rede: %1").arg(ComputadorLocal::nomeHost()))},
                             4);
    itens << caixaTerminal(QStringLiteral("caixaEsteComputador"), QStringLiteral("#E8F5E9"), QStringLiteral("#81C784"),
                           t);
  }
  AppTextField::Options nome;
  nome.label = QStringLiteral("Nome do Terminal");
  nome.isRequired = true;
  nome.initialValue = e_.nome;
  nome.hint = QStringLiteral("Ex: Caixa 01, Balcão, Escritório");
  // Every change goes into e_.nome and the header. The error mark that salvar may have set is
  // lifted only once the text has something other than spaces, the same rule salvar applies: "  "
  // still counts as empty.
  nome.onChanged = [self](const QString& t) {
    if (!self) return;
    self->e_.nome = t;
    self->atualizarTitulo();
    if (self->campoNome_ && !t.trimmed().isEmpty()) self->campoNome_->setErrorText({});
  };
  // Kept in a member so that salvar can put its error text on the field. Each rebuild creates a
  // new field, and the pointer has to follow it.
  campoNome_ = new AppTextField(nome);
  campoNome_->setObjectName(QStringLiteral("campoNomeTerminal"));
  QList<AppDropdownItem> lojas;
  for (const FilialModel& fm : filiais_) lojas << AppDropdownItem{fm.id, fm.nomeExibicao(), {}};
  auto* loja = dropdownTerminal(
      QStringLiteral("Loja / Filial"), e_.filialId, lojas,
      [self](const QVariant& v) {
        // An empty choice is ignored, so this dropdown cannot leave the terminal without a branch.
        // The series belong to the branch, so they are read again right after a change; that
        // reload also picks a series that exists there and evaluates the readiness anew.
        if (!self || v.toString().isEmpty()) return;
        self->e_.filialId = v.toString();
        self->recarregarSequencias();
      },
      true);
  itens << linhaTerminal({{campoNome_, 1}, {loja, 1}});
  auto* tipo = dropdownTerminal(QStringLiteral("Tipo de Terminal"), e_.tipo,
                                {{QStringLiteral("PDV"), QStringLiteral("PDV (Frente de Caixa)"), {}},
                                 {QStringLiteral("ESCRITORIO"), QStringLiteral("Escritório"), {}},
                                 {QStringLiteral("RETAGUARDA"), QStringLiteral("Retaguarda"), {}}},
                                [self](const QVariant& v) {
                                  if (self && !v.toString().isEmpty()) self->e_.tipo = v.toString();
                                });
  auto* situacao = dropdownTerminal(
      QStringLiteral("Situação do Terminal"), e_.ativo,
      {{true, QStringLiteral("● Ativo e Autorizado"), {}}, {false, QStringLiteral("○ Inativo (Desativado)"), {}}},
      [self](const QVariant& v) {
        // The test is for a valid value, not a true one, because false is a real answer here. The
        // header button and the footer labels show the same field, so the form is rebuilt to keep
        // all three in agreement.
        if (!self || !v.isValid()) return;
        self->e_.ativo = v.toBool();
        depois(self, &TerminalFormScreen::construir);
      });
  itens << linhaTerminal({{tipo, 1}, {situacao, 1}});
  itens << campoTerminal(QStringLiteral("Descrição / Posição Física"), e_.descricao,
                         QStringLiteral("Ex: Caixa perto da porta de entrada principal"), [self](const QString& t) {
                           if (self) self->e_.descricao = t;
                         });
  return new AppFormSection(QStringLiteral("IDENTIFICAÇÃO DO TERMINAL"), colunaTerminal(itens),
                            QStringLiteral("Vínculo do computador à unidade física e status operacional."));
}

// Offers the company's integrations, then the machines that fit the chosen one, then the details
// of the linked machine. Each level depends on the one above, which is why both dropdowns rebuild
// the form after a change. With an integration chosen but no fitting machine, a notice takes the
// place of the second dropdown.
QWidget* TerminalFormScreen::secaoPagamentos() {
  QPointer<TerminalFormScreen> self(this);
  auto* acao = AppButton::ghost(QStringLiteral("tune"), QStringLiteral("Configurar integração"), [self] {
    if (self) self->abrirCentralPagamentos();
  });
  QList<AppDropdownItem> itens{
      {QVariant(), QStringLiteral("Nenhuma integração central (Pagamento manual externo)"), {}}};
  // Points into integracoesPagamento_, which does not change while the section is being built. It
  // stays null when the stored id is no longer among the company's integrations; then no machine
  // is offered and the notice speaks of "esta integração" instead of naming a provider.
  const PagamentoIntegracaoModel* escolhida = nullptr;
  for (const auto& i : integracoesPagamento_) {
    const QString texto = PaymentProviderTypeTexto::nomeExibicao(i.provider) +
                          (i.ambiente == QLatin1String("SANDBOX") ? QStringLiteral(" (Testes / Sandbox)")
                                                                  : QStringLiteral(" (Produção)")) +
                          QStringLiteral(" • ") + (i.ativo ? QStringLiteral("Ativa") : QStringLiteral("Inativa"));
    const QString icone = i.provider == PaymentProviderType::STONE          ? QStringLiteral("credit_card")
                          : i.provider == PaymentProviderType::MERCADO_PAGO ? QStringLiteral("shopping_bag")
                                                                            : QStringLiteral("bolt");
    itens << AppDropdownItem{i.id, texto, icone};
    if (e_.pagamentoIntegracaoId && i.id == *e_.pagamentoIntegracaoId) escolhida = &i;
  }
  QList<QWidget*> conteudo;
  conteudo << dropdownTerminal(
      QStringLiteral("Integração de Pagamento Central"),
      e_.pagamentoIntegracaoId ? QVariant(*e_.pagamentoIntegracaoId) : QVariant(), itens,
      [self](const QVariant& v) {
        if (!self) return;
        // The state is changed at once and only the redraw is queued. escolherIntegracaoPagamento
        // may also clear the machine, so the rebuilt section already offers the machines of the
        // new provider.
        self->escolherIntegracaoPagamento(textoOuNada(v));
        depois(self, &TerminalFormScreen::construir);
      },
      true);
  conteudo << rotuloTerminal(QStringLiteral("Configurada uma única vez no nível da empresa (Stone, Mercado Pago, "
                                            "InfinitePay)"),
                             QStringLiteral("color:#64748B; font-size:11px;"));
  if (e_.pagamentoIntegracaoId) {
    // machines of the chosen integration, or of its provider
    QList<const PagamentoTerminalModel*> ofertadas;
    if (escolhida) {
      // A machine is offered when its provider is that of the integration or when it is tied to
      // the integration by id. One with no integrationId is thus still offered to each integration
      // of its provider.
      for (const auto& m : maquininhas_)
        if (m.provider == escolhida->provider || (m.integrationId && *m.integrationId == escolhida->id))
          ofertadas << &m;
    }
    if (!ofertadas.isEmpty()) {
      QList<AppDropdownItem> maquinas{{QVariant(), QStringLiteral("Nenhuma maquininha vinculada a este caixa"), {}}};
      // The dropdown shows the linked machine only if it is among those offered, because a value
      // without an entry would have no text to display. Otherwise the "none" entry is shown, while
      // e_.maquininhaId itself is not touched here.
      bool vinculadaOfertada = false;
      for (const auto* m : ofertadas) {
        // A machine without a serial number is shown by its external terminal id, so two machines
        // with the same nickname and model can still be told apart.
        const QString serial = m->serialNumber && !m->serialNumber->isEmpty() ? *m->serialNumber : m->terminalIdExterno;
        maquinas << AppDropdownItem{m->id,
                                    m->apelido + QStringLiteral(" (") + m->modelo.value_or(QStringLiteral("POS")) +
                                        QStringLiteral(") • Serial: ") + serial + QStringLiteral(" • ") +
                                        (m->isOnline() ? QStringLiteral("Online") : QStringLiteral("Offline")),
                                    QStringLiteral("point_of_sale")};
        if (e_.maquininhaId && m->id == *e_.maquininhaId) vinculadaOfertada = true;
      }
      conteudo << dropdownTerminal(
          QStringLiteral("Maquininha Vinculada a este Caixa"),
          vinculadaOfertada ? QVariant(*e_.maquininhaId) : QVariant(), maquinas,
          [self](const QVariant& v) {
            if (!self) return;
            self->e_.maquininhaId = textoOuNada(v);
            depois(self, &TerminalFormScreen::construir);
          },
          true);
      conteudo << rotuloTerminal(QStringLiteral("Dispositivo físico real cadastrado e disponível na adquirente"),
                                 QStringLiteral("color:#64748B; font-size:11px;"));
      // The details are looked up in the full list rather than among the machines offered, so a
      // linked machine outside the offer is still described. The loop ends at the first match,
      // which keeps it to one box.
      for (const auto& m : maquininhas_) {
        if (!e_.maquininhaId || m.id != *e_.maquininhaId) continue;
        auto* linha = new QWidget;
        auto* h = new QHBoxLayout(linha);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(colunaTerminal(
                         {rotuloTerminal(m.apelido, QStringLiteral("font-weight:700;")),
                          rotuloTerminal(QStringLiteral("Modelo: ") + m.modelo.value_or(QStringLiteral("POS Padrão")) +
                                         QStringLiteral(" | Terminal ID: ") + m.terminalIdExterno +
                                         QStringLiteral(" | Status: ") + m.statusConexao)},
                         2),
                     1);
        h->addWidget(rotuloTerminal(m.isOnline() ? QStringLiteral("Conectado") : QStringLiteral("Desconectado"),
                                    m.isOnline()
                                        ? QStringLiteral("color:#2E7D32; background:#E8F5E9; padding:2px 8px;")
                                        : QStringLiteral("color:#C62828; background:#FDEDED; padding:2px 8px;")));
        conteudo << caixaTerminal(QStringLiteral("detalheMaquininha"), QStringLiteral("#FFFFFF"),
                                  QStringLiteral("#E2E8F0"), linha);
        break;
      }
    } else {
      conteudo << caixaTerminal(
          QStringLiteral("avisoSemMaquininha"), QStringLiteral("#FFFBEB"), QStringLiteral("#FDE68A"),
          colunaTerminal({rotuloTerminal(QStringLiteral("Nenhuma maquininha cadastrada para ") +
                                             (escolhida ? PaymentProviderTypeTexto::nomeExibicao(escolhida->provider)
                                                        : QStringLiteral("esta integração")) +
                                             QStringLiteral("."),
                                         QStringLiteral("font-weight:700; color:#92400E;")),
                          rotuloTerminal(QStringLiteral("Clique em \"Configurar integração\" acima para sincronizar ou "
                                                        "registrar seus dispositivos físicos na conta da empresa."),
                                         QStringLiteral("color:#92400E;"))},
                         4));
    }
  }
  return new AppFormSection(
      QStringLiteral("PAGAMENTOS E MAQUININHAS"), colunaTerminal(conteudo, 6),
      QStringLiteral("Vincule a integração de adquirente central e selecione o dispositivo físico "
                     "utilizado neste caixa."),
      true, acao);
}

// Chooses the company's TEF integration and, once one is chosen, asks for what belongs to this
// computer alone: its TEF terminal id, the capture point and the two local folders. The server's
// address and company code are shown for information and are edited in the dialog behind the
// section's button.
QWidget* TerminalFormScreen::secaoTef() {
  QPointer<TerminalFormScreen> self(this);
  auto* acao =
      AppButton::ghost(QStringLiteral("settings_input_component"), QStringLiteral("Configurar servidor TEF"), [self] {
        if (!self) return;
        // Taken as a copy, not a pointer: the dialog stays open after this handler returns, and
        // carregarIntegracoesEMaquininhas clears and refills the list while it is open.
        std::optional<PagamentoIntegracaoModel> escolhida;
        for (const auto& i : self->integracoesTef_)
          if (self->e_.tefIntegracaoId && i.id == *self->e_.tefIntegracaoId) escolhida = i;
        ModalConfigurarTefDialog::Opcoes o;
        o.atual = escolhida;
        o.aoSalvar = [self](const PagamentoIntegracaoModel&) {
          if (!self) return;
          self->carregarIntegracoesEMaquininhas();
          self->reconstruir();
        };
        // The lists are refreshed both when the dialog saves and when it is destroyed. The second
        // connection has the screen as its context object, so Qt drops it if the screen goes
        // first.
        auto* d = ModalConfigurarTefDialog::show(self, std::move(o));
        // read once more when the dialog has closed
        QObject::connect(d, &QObject::destroyed, self, [self] {
          if (!self) return;
          self->carregarIntegracoesEMaquininhas();
          self->reconstruir();
        });
      });
  QList<AppDropdownItem> itens{{QVariant(), QStringLiteral("Nenhum TEF (Desabilitado neste terminal)"), {}}};
  const PagamentoIntegracaoModel* tefEscolhida = nullptr;
  for (const auto& i : integracoesTef_) {
    itens << AppDropdownItem{
        i.id,
        i.tefSolucao + QStringLiteral(" — Servidor: ") + i.tefIpServidor + QStringLiteral(" (") +
            (i.ambiente == QLatin1String("SANDBOX") ? QStringLiteral("Homologação") : QStringLiteral("Produção")) +
            QStringLiteral(")"),
        {}};
    if (e_.tefIntegracaoId && i.id == *e_.tefIntegracaoId) tefEscolhida = &i;
  }
  QList<QWidget*> conteudo;
  conteudo << dropdownTerminal(
      QStringLiteral("Integração TEF Central"), e_.tefIntegracaoId ? QVariant(*e_.tefIntegracaoId) : QVariant(), itens,
      [self](const QVariant& v) {
        if (!self) return;
        self->e_.tefIntegracaoId = textoOuNada(v);
        depois(self, &TerminalFormScreen::construir);
      },
      true);
  if (e_.tefIntegracaoId) {
    conteudo << caixaTerminal(
        QStringLiteral("infoServidorTef"), QStringLiteral("#EFF6FF"), QStringLiteral("#BFDBFE"),
        rotuloTerminal(QStringLiteral("Servidor TEF central: %1 (Empresa: %2). Informe "
                                      "abaixo apenas os parâmetros deste computador.")
                           .arg(tefEscolhida && !tefEscolhida->tefIpServidor.isEmpty() ? tefEscolhida->tefIpServidor
                                                                                       : QStringLiteral("127.0.0.1"),
                                tefEscolhida && !tefEscolhida->tefCodigoEmpresa.isEmpty()
                                    ? tefEscolhida->tefCodigoEmpresa
                                    : QStringLiteral("00000000"))));
    conteudo << linhaTerminal(
        {{campoTerminal(QStringLiteral("Identificação do Terminal no TEF *"), e_.tefTerminalId,
                        QStringLiteral("Ex: SE000001, CAIXA01, TERM01"),
                        [self](const QString& t) {
                          if (self) self->e_.tefTerminalId = t;
                        }),
          3},
         {campoTerminal(QStringLiteral("Ponto de Captura"), e_.tefPontoCaptura, QStringLiteral("Ex: 0001"),
                        [self](const QString& t) {
                          if (self) self->e_.tefPontoCaptura = t;
                        }),
          2}});
    conteudo << linhaTerminal({{campoTerminal(QStringLiteral("Diretório Local de Requisição (REQ) *"),
                                              e_.tefCaminhoRequisicao, QStringLiteral("Ex: /var/lib/tef/req"),
                                              [self](const QString& t) {
                                                if (self) self->e_.tefCaminhoRequisicao = t;
                                              }),
                                1},
                               {campoTerminal(QStringLiteral("Diretório Local de Resposta (RESP) *"),
                                              e_.tefCaminhoResposta, QStringLiteral("Ex: /var/lib/tef/resp"),
                                              [self](const QString& t) {
                                                if (self) self->e_.tefCaminhoResposta = t;
                                              }),
                                1}});
    // The outcome lives in a member, so it survives the rebuilds that follow the test and stays on
    // view until the next test clears it.
    if (resultadoTesteTef_) {
      conteudo << caixaTerminal(QStringLiteral("resultadoTesteTef"), QStringLiteral("#F8FAFC"),
                                QStringLiteral("#CBD5E1"), rotuloTerminal(*resultadoTesteTef_));
    }
    auto* testar = AppButton::secondary(QStringLiteral("Testar Comunicação TEF Local"), [self] {
      if (self) self->testarComunicacaoTef();
    });
    testar->setObjectName(QStringLiteral("botaoTestarTef"));
    testar->setIconName(QStringLiteral("lan"));
    // The button is disabled and shows its busy state while a test runs. testarComunicacaoTef
    // refuses a second start as well, which covers calls that do not come from this button.
    testar->setActionEnabled(!testandoTef_);
    testar->setLoading(testandoTef_);
    conteudo << linhaTerminal({{testar, 0}, {new QWidget, 1}});
  }
  return new AppFormSection(QStringLiteral("TEF (TRANSFERÊNCIA ELETRÔNICA DE FUNDOS)"), colunaTerminal(conteudo),
                            QStringLiteral("Selecione a configuração central do TEF e informe os parâmetros exclusivos "
                                           "deste caixa."),
                            true, acao);
}

// Builds the dropdown for one of the three printers. campo points at a field of e_, so one method
// serves all of them; the callback may keep that raw pointer because the field lives inside the
// screen, and self is tested before campo is used.
QWidget* TerminalFormScreen::seletorImpressora(const QString& rotulo, const QString& dica, QString* campo,
                                               bool obrigatorio) {
  QPointer<TerminalFormScreen> self(this);
  const QString atual = *campo;
  // The system default counts as present even if the list does not contain it, since its name may
  // have been stored by another system and then differ from the one listed here.
  const bool encontrada = ehPadrao(atual) || impressorasDisponiveis_.contains(atual);
  QList<AppDropdownItem> itens;
  QStringList vistos;
  // Names that come twice are offered once, in the order of their first appearance: {"A", "B",
  // "A"} gives A and B. Two entries with the same value could not be told apart in the dropdown.
  for (const QString& n : impressorasDisponiveis_) {
    if (vistos.contains(n)) continue;
    vistos << n;
    itens << AppDropdownItem{n, n, ehPadrao(n) ? QStringLiteral("settings") : QStringLiteral("print")};
  }
  // A stored printer that this computer does not list still gets an entry, so the choice is
  // visible and is not lost on saving. Only the label has the suffix: for "Caixa" the text is
  // "Caixa (Não encontrada)" and the value remains "Caixa".
  if (!atual.isEmpty() && !encontrada) {
    itens << AppDropdownItem{atual, atual + QStringLiteral(" (Não encontrada)"), QStringLiteral("print")};
  }
  auto* d = dropdownTerminal(
      rotulo, atual, itens,
      [self, campo](const QVariant& v) {
        if (!self || v.toString().isEmpty()) return;
        *campo = v.toString();
        depois(self, &TerminalFormScreen::construir);
      },
      obrigatorio);
  d->setToolTip(dica);
  if (atual.isEmpty() || encontrada) return d;
  return colunaTerminal(
      {d, caixaTerminal(QStringLiteral("avisoImpressoraNaoEncontrada"), QStringLiteral("#FFFBEB"),
                        QStringLiteral("#FDE68A"),
                        rotuloTerminal(QStringLiteral("Esta impressora não foi encontrada neste computador. Selecione "
                                                      "outra impressora."),
                                       QStringLiteral("color:#B45309;")))},
      6);
}

// Gathers the receipt, A4 and label printers, the receipt's layout options and the test buttons.
// Choosing a printer rebuilds the form, because the warning about a missing printer and the names
// on the test buttons depend on it; paper size, copies and line feed only update e_.
QWidget* TerminalFormScreen::secaoImpressoras() {
  QPointer<TerminalFormScreen> self(this);
  auto* acao = AppButton::ghost(QStringLiteral("refresh"), QStringLiteral("Atualizar impressoras"), [self] {
    if (self) self->carregarImpressoras(true);
  });
  acao->setLoading(carregandoImpressoras_);
  QList<QWidget*> c;
  // The value stored for the wide roll is the full text "80mm (Bobina Padrão)", not "80mm", while
  // the narrow one is stored as "58mm" and merely labelled with more words. Changing the first
  // text would stop stored terminals from matching their entry.
  c << linhaTerminal(
      {{seletorImpressora(QStringLiteral("Impressora Térmica de Cupom"),
                          QStringLiteral("Utilizada na emissão de cupons fiscais NFC-e, comprovantes e fechamento de "
                                         "caixa"),
                          &e_.impressoraComprovante, true),
        3},
       {dropdownTerminal(QStringLiteral("Formato da Bobina"), e_.tamanhoPapel,
                         {{QStringLiteral("80mm (Bobina Padrão)"), QStringLiteral("80mm (Bobina Padrão)"), {}},
                          {QStringLiteral("58mm"), QStringLiteral("58mm (Bobina Estreita)"), {}}},
                         [self](const QVariant& v) {
                           if (self && !v.toString().isEmpty()) self->e_.tamanhoPapel = v.toString();
                         }),
        2}});
  c << linhaTerminal({{dropdownTerminal(QStringLiteral("Vias de Impressão do Cupom"), e_.viasImpressao,
                                        {{1, QStringLiteral("1 via (Apenas Cliente)"), {}},
                                         {2, QStringLiteral("2 vias (Cliente + Caixa)"), {}},
                                         {3, QStringLiteral("3 vias"), {}}},
                                        [self](const QVariant& v) {
                                          if (self && v.isValid()) self->e_.viasImpressao = v.toInt();
                                        }),
                       1},
                      {dropdownTerminal(QStringLiteral("Avanço de Linhas pós-impressão"), e_.avancoPapel,
                                        {{2, QStringLiteral("2 linhas"), {}},
                                         {3, QStringLiteral("3 linhas (Padrão)"), {}},
                                         {5, QStringLiteral("5 linhas"), {}},
                                         {7, QStringLiteral("7 linhas"), {}}},
                                        [self](const QVariant& v) {
                                          if (self && v.isValid()) self->e_.avancoPapel = v.toInt();
                                        }),
                       1}});
  c << linhaTerminal({{AppSwitch::showingPresses(
                           e_.cortarPapel,
                           [self](bool v) {
                             if (self) self->e_.cortarPapel = v;
                           },
                           QStringLiteral("Corte Automático de Papel (Guilhotina)"), QStringLiteral("Ativado"),
                           QStringLiteral("Desativado")),
                       1},
                      {AppSwitch::showingPresses(
                           e_.imprimirAutomatico,
                           [self](bool v) {
                             if (self) self->e_.imprimirAutomatico = v;
                           },
                           QStringLiteral("Impressão Automática ao Finalizar Venda"), QStringLiteral("Ativado"),
                           QStringLiteral("Desativado")),
                       1}});
  c << linhaTerminal(
      {{seletorImpressora(QStringLiteral("Impressora A4 Padrão (Relatórios / DANFE)"),
                          QStringLiteral("Utilizada para relatórios gerenciais, espelhos de venda e DANFE em folha A4"),
                          &e_.impressoraA4, false),
        1},
       {seletorImpressora(QStringLiteral("Impressora de Etiquetas de Gôndola"),
                          QStringLiteral("Utilizada para emissão de etiquetas adesivas de produtos e gôndolas"),
                          &e_.impressoraEtiquetas, false),
        1}});
  // The printer is read from e_ when the button is pressed, so the test goes to the one currently
  // chosen, saved or not.
  auto* testar = AppButton::primary(QStringLiteral("Testar Impressão Local Agora"), [self] {
    if (self) self->testarImpressoraAlvo(self->e_.impressoraComprovante, QStringLiteral("Cupom Térmico"));
  });
  testar->setObjectName(QStringLiteral("botaoTestarImpressao"));
  testar->setIconName(QStringLiteral("print"));
  // A test page can only come out of the machine the program runs on. For other terminals the
  // button stays visible but disabled and grey, and the A4 and label tests are not added at all.
  testar->setActionEnabled(isEsteComputador_ && !testandoImpressora_);
  testar->setLoading(testandoImpressora_);
  if (!isEsteComputador_) testar->setBackgroundColor(QColor("#BDBDBD"));
  QList<QPair<QWidget*, int>> linhaTeste{{testar, 0}};
  if (isEsteComputador_) {
    auto* a4 =
        AppButton::ghost(QStringLiteral("description"), QStringLiteral("Testar A4 (") + e_.impressoraA4 + ")", [self] {
          if (self) {
            self->testarImpressoraAlvo(self->e_.impressoraA4, QStringLiteral("A4 (Relatórios / DANFE)"));
          }
        });
    auto* et = AppButton::ghost(
        QStringLiteral("label"), QStringLiteral("Testar Etiquetas (") + e_.impressoraEtiquetas + ")", [self] {
          if (self) {
            self->testarImpressoraAlvo(self->e_.impressoraEtiquetas, QStringLiteral("Etiquetas de Gôndola"));
          }
        });
    a4->setActionEnabled(!testandoImpressora_);
    et->setActionEnabled(!testandoImpressora_);
    linhaTeste << qMakePair(static_cast<QWidget*>(a4), 0) << qMakePair(static_cast<QWidget*>(et), 0);
  }
  linhaTeste << qMakePair(new QWidget, 1);
  c << linhaTerminal(linhaTeste);
  return new AppFormSection(QStringLiteral("IMPRESSORAS"), colunaTerminal(c),
                            QStringLiteral("Dispositivos de impressão físicos configurados para este computador."),
                            true, acao);
}

// Lists the printers on a worker, so a slow print system does not freeze the form. The first
// construir shows the busy state and the last one the outcome. On failure the previous list is
// kept, and avisar decides only whether success is announced.
void TerminalFormScreen::carregarImpressoras(bool avisar) {
  carregandoImpressoras_ = true;
  construir();
  QPointer<TerminalFormScreen> self(this);
  runInBackground<QStringList>(
      this, [] { return ImpressaoService::instance().listarImpressorasDisponiveis(); },
      [self, avisar](QStringList nomes, std::exception_ptr erro) {
        if (!self) return;
        self->carregandoImpressoras_ = false;
        if (erro) {
          AppToast::error(self, QStringLiteral("Falha ao atualizar impressoras: ") + describeException(erro));
        } else {
          self->impressorasDisponiveis_ = nomes;
          if (avisar) {
            AppToast::info(self,
                           QStringLiteral("Impressoras atualizadas! %1 dispositivos encontrados.").arg(nomes.size()));
          }
        }
        self->construir();
      });
}

// Prints a test page on the given printer after two checks: the form must describe this computer,
// and the printer must be the system default or be in the list last loaded. rotulo only names the
// printer's role in the message.
void TerminalFormScreen::testarImpressoraAlvo(const QString& impressora, const QString& rotulo) {
  if (!isEsteComputador_) {
    AppToast::error(this, QStringLiteral("O teste físico de impressão só pode ser executado diretamente neste "
                                         "computador físico."));
    return;
  }
  if (!ehPadrao(impressora) && !impressorasDisponiveis_.contains(impressora)) {
    AppToast::error(this, QStringLiteral("A impressora para %1 (\"%2\") não foi encontrada neste computador. Selecione "
                                         "outra impressora antes de testar.")
                              .arg(rotulo, impressora));
    return;
  }
  // One flag covers all three test buttons, so a second test cannot be started from the form while
  // one is still printing. It is cleared when the worker reports back.
  testandoImpressora_ = true;
  construir();
  // The page follows the settings in force on this computer (its saved row), not the edits.
  const ComputadorModel salvo = deps_.terminalService->computadorAtual().value_or(computador_);
  QPointer<TerminalFormScreen> self(this);
  // The printer name and the saved row are captured by value, because the worker must not read e_
  // or computador_ while the user goes on editing them in the interface thread.
  runInBackground<ResultadoImpressaoRaw>(
      this,
      [impressora, salvo] {
        return ImpressaoService::instance().imprimirTesteConfiguracao(impressora, salvo.tamanhoPapel,
                                                                      salvo.cortarPapel);
      },
      [self, impressora](ResultadoImpressaoRaw r, std::exception_ptr erro) {
        if (!self) return;
        self->testandoImpressora_ = false;
        if (erro) {
          AppToast::error(
              self, QStringLiteral("Erro ao testar impressora \"%1\": %2").arg(impressora, describeException(erro)));
        } else if (r.sucesso()) {
          AppToast::info(self, QStringLiteral("Página de teste enviada com sucesso para \"%1\"!").arg(impressora));
        } else if (r.aceito()) {
          AppToast::info(self, r.mensagem);
        } else {
          AppToast::error(self,
                          QStringLiteral("Falha ao despachar impressão para \"%1\". Verifique se o equipamento "
                                         "está ligado.")
                              .arg(impressora),
                          r.mensagem);
        }
        self->construir();
        // Emitted after the rebuild, so a listener finds the form in its final state. An accepted
        // job that was not confirmed is reported as false, the same as a failure.
        emit self->testeImpressoraTerminado(!erro && r.sucesso());
      });
}

// Runs one of two tests. With a chosen integration whose solution is SITEF, the service contacts
// the server; in all other cases the test just looks whether the local folders exist. Both store a
// text in resultadoTesteTef_, redraw, and emit testeTefTerminado.
void TerminalFormScreen::testarComunicacaoTef() {
  if (testandoTef_) return;
  const QString codigo = e_.tefTerminalId.trimmed();
  if (codigo.isEmpty()) {
    AppToast::error(this, QStringLiteral("Informe o ID ou Código do Terminal TEF antes de testar."));
    return;
  }
  testandoTef_ = true;
  resultadoTesteTef_.reset();
  std::optional<PagamentoIntegracaoModel> integracao;
  for (const auto& i : integracoesTef_)
    if (e_.tefIntegracaoId && i.id == *e_.tefIntegracaoId) integracao = i;
  // A blank solution, or no integration found, is treated as "SITEF". The server test below also
  // requires the integration itself, so in the second case the folder test runs and names SITEF in
  // its message.
  const QString solucao =
      integracao && !integracao->tefSolucao.isEmpty() ? integracao->tefSolucao : QStringLiteral("SITEF");
  const QString req = e_.tefCaminhoRequisicao.trimmed();
  const QString resp = e_.tefCaminhoResposta.trimmed();
  construir();
  QPointer<TerminalFormScreen> self(this);
  // Shared by both completion handlers. It uses self without testing it, so it must be called only
  // after the handler's own test.
  auto falhou = [self](std::exception_ptr erro) {
    const QString texto = describeException(erro);
    self->resultadoTesteTef_ = QStringLiteral("Erro no teste TEF: ") + texto;
    AppToast::error(self, QStringLiteral("Falha no teste TEF: ") + texto);
  };
  if (solucao == QStringLiteral("SITEF") && integracao) {
    // The service comes from deps_ when one was given, otherwise it is the process-wide instance.
    // The worker captures the bare pointer, so a service passed in deps_ has to live until the
    // test has ended. The integration is captured as a copy.
    TefPagamentoService* tef = deps_.tef ? deps_.tef : &TefPagamentoService::instance();
    runInBackground<TefDiagnosticResult>(
        this, [tef, i = *integracao] { return tef->diagnosticarConexao(i); },
        [self, codigo, falhou](TefDiagnosticResult r, std::exception_ptr erro) {
          if (!self) return;
          self->testandoTef_ = false;
          if (erro) {
            falhou(erro);
          } else {
            self->resultadoTesteTef_ = QStringLiteral("SiTef: %1 (Terminal: %2)").arg(r.mensagem, codigo);
            if (r.sucesso)
              AppToast::info(self, QStringLiteral("Comunicação SiTef confirmada com sucesso!"));
            else
              AppToast::error(self, QStringLiteral("SiTef: ") + r.mensagem);
          }
          self->construir();
          emit self->testeTefTerminado();
        });
    return;
  }
  // the local test only looks at the folders; it creates nothing
  runInBackground<bool>(
      this,
      [req, resp] {
        // One existing folder is enough for a positive answer, and a blank path counts as missing.
        // With a valid request folder and an empty response path the result is true.
        const bool algumaExiste =
            (!req.isEmpty() && QFileInfo(req).isDir()) || (!resp.isEmpty() && QFileInfo(resp).isDir());
        // The pause is on the worker, so the form keeps responding during it.
        QThread::msleep(600);
        return algumaExiste;
      },
      [self, solucao, codigo, falhou](bool algumaExiste, std::exception_ptr erro) {
        if (!self) return;
        self->testandoTef_ = false;
        if (erro) {
          falhou(erro);
        } else {
          // A missing folder is not an error in this test: the text then says that the folders
          // will be created with the first transaction, and the same success toast follows. Only
          // an exception leads to the failure text.
          self->resultadoTesteTef_ =
              algumaExiste ? QStringLiteral(
                                 "TEF (%1): Diretórios locais acessíveis e gerenciador operacional para o terminal "
                                 "\"%2\".")
                                 .arg(solucao, codigo)
                           : QStringLiteral(
                                 "TEF (%1): Terminal \"%2\" configurado. Os diretórios locais serão criados na "
                                 "inicialização da primeira transação.")
                                 .arg(solucao, codigo);
          AppToast::info(self, QStringLiteral("Configuração local do TEF validada com sucesso!"));
        }
        self->construir();
        emit self->testeTefTerminado();
      });
}

// ---- scale ----

void TerminalFormScreen::carregarPortasSeriais() {
  // The first port found is proposed for the scale and for the cash drawer, but only where no port
  // is set: with "COM3" listed first, a blank field becomes "COM3", while a stored port that is
  // not plugged in stays as stored. If listing fails, the previous list remains and the form goes
  // on.
  try {
    portasSeriais_ = PortasSeriais::listarPortasDisponiveis();
    if (e_.balancaPorta.trimmed().isEmpty() && !portasSeriais_.isEmpty())
      e_.balancaPorta = portasSeriais_.first().portaNome;
    if (e_.gavetaPorta.trimmed().isEmpty() && !portasSeriais_.isEmpty())
      e_.gavetaPorta = portasSeriais_.first().portaNome;
  } catch (const std::exception& ex) {
    Log::warn(QStringLiteral("[TerminalFormScreen] Falha ao listar portas: ") + QString::fromUtf8(ex.what()));
  }
}

// Copies a profile's communication settings into the form, replacing any values set by hand. The
// model's name is taken along when the model is in the loaded list. balancaPerfilId is not set
// here; each caller does that itself.
void TerminalFormScreen::aplicarPerfil(const BalancaPerfilModel& perfil) {
  e_.balancaBaudRate = perfil.baudRate;
  e_.balancaDataBits = perfil.dataBits;
  e_.balancaParidade = perfil.paridade;
  e_.balancaStopBits = perfil.stopBits;
  e_.balancaTimeoutMs = perfil.timeoutMs;
  e_.balancaTipoConexao = perfil.tipoConexao;
  e_.balancaProtocolo = perfil.protocoloId;
  for (const auto& m : modelos_) {
    if (m.id == perfil.modeloId) e_.balancaModelo = m.nomeModelo;
  }
}

// Takes over what the scale set-up screen has stored. Only the scale's fields are copied into
// computador_, so the rest of it stays as this form loaded it. e_ is updated before the reload,
// because the reload fills gaps in e_ from the catalogue and must not work from the old scale
// choice.
void TerminalFormScreen::adotarBalancaSalva(const ComputadorModel& salvo) {
  ComputadorModel c = computador_;
  c.balancaHabilitada = salvo.balancaHabilitada;
  c.balancaFabricanteId = salvo.balancaFabricanteId;
  c.balancaModeloId = salvo.balancaModeloId;
  c.balancaPerfilId = salvo.balancaPerfilId;
  c.balancaPorta = salvo.balancaPorta;
  c.balancaBaudRate = salvo.balancaBaudRate;
  c.balancaModelo = salvo.balancaModelo;
  c.balancaTipoConexao = salvo.balancaTipoConexao;
  c.balancaDataBits = salvo.balancaDataBits;
  c.balancaParidade = salvo.balancaParidade;
  c.balancaStopBits = salvo.balancaStopBits;
  c.balancaProtocolo = salvo.balancaProtocolo;
  c.balancaTimeoutMs = salvo.balancaTimeoutMs;
  computador_ = c;
  e_.adotarBalanca(c);
  e_.configBalancaTerminal.reset();
  carregarDadosIniciais();
}

// Loads makes, models and profiles and settles which of them the form shows. The order of
// preference is the set-up stored for this terminal, the model already in e_, a model whose name
// fits the stored one, and last the first model of the first make. An unreadable catalogue is only
// logged, so the form can still be used.
void TerminalFormScreen::carregarCatalogoBalanca() {
  try {
    BalancaCatalogoRepository repo;
    fabricantes_ = repo.obterFabricantes(true);
    modelos_ = repo.obterModelos(true, true);
    // Profiles are read model by model and appended, so the list has to be emptied first: this
    // method runs again each time the catalogue page closes.
    perfis_.clear();
    for (const auto& m : modelos_) perfis_ << repo.obterPerfisPorModelo(m.id, true);
    e_.configBalancaTerminal = repo.obterConfiguracaoPorTerminal(computador_.id);
    // The stored set-up replaces the model and profile held in e_ whenever this runs. Its port is
    // taken only when it is not blank, so a set-up without a port keeps the one already in the
    // form.
    if (e_.configBalancaTerminal) {
      e_.balancaModeloId = e_.configBalancaTerminal->modeloId;
      e_.balancaPerfilId = e_.configBalancaTerminal->perfilComunicacaoId;
      if (!e_.configBalancaTerminal->portaCom.value_or(QString()).isEmpty()) {
        e_.balancaPorta = *e_.configBalancaTerminal->portaCom;
      }
    }
    if (!e_.balancaModeloId && !modelos_.isEmpty()) {
      // Matches by name, ignoring case, when the stored text contains the model's name: "Marca X
      // Modelo 3" fits a model called "modelo 3". The first fit in catalogue order wins, so a
      // short name listed early can win over a longer one.
      const QString nome = computador_.balancaModelo.value_or(QString()).toLower();
      for (const auto& m : modelos_) {
        if (!nome.isEmpty() && nome.contains(m.nomeModelo.toLower())) {
          e_.balancaModeloId = m.id;
          e_.balancaFabricanteId = m.fabricanteId;
          break;
        }
      }
      // With no match by name the form proposes the first make and the first of its models. When
      // the catalogue has no make, or that make has no model in the list, the model stays empty
      // and no profile is chosen below.
      if (!e_.balancaModeloId) {
        e_.balancaFabricanteId = fabricantes_.isEmpty() ? std::nullopt : std::optional(fabricantes_.first().id);
        for (const auto& m : modelos_) {
          if (e_.balancaFabricanteId && m.fabricanteId == *e_.balancaFabricanteId) {
            e_.balancaModeloId = m.id;
            break;
          }
        }
      }
    } else if (e_.balancaModeloId) {
      // the make and the name are the model's: never another make's left over from before
      for (const auto& m : modelos_) {
        if (m.id != *e_.balancaModeloId) continue;
        e_.balancaFabricanteId = m.fabricanteId;
        e_.balancaModelo = m.nomeModelo;
      }
    }
    // A profile is chosen only when none is set, because applying one overwrites the communication
    // settings in e_; a terminal that already has a profile keeps its own values.
    if (!e_.balancaPerfilId && e_.balancaModeloId) {
      std::optional<BalancaPerfilModel> escolhido;
      for (const auto& p : perfis_) {
        if (p.modeloId != *e_.balancaModeloId) continue;
        // Takes the model's first profile and replaces it once, by the first one marked as
        // default. For A, B (default) and C (default) the choice goes from A to B and stays there,
        // since C does not replace another default. escolherModelo applies the same rule.
        if (!escolhido || (p.perfilPadrao && !escolhido->perfilPadrao)) escolhido = p;
      }
      if (escolhido) {
        e_.balancaPerfilId = escolhido->id;
        aplicarPerfil(*escolhido);
      }
    }
  } catch (const std::exception& ex) {
    Log::warn(QStringLiteral("[TerminalFormScreen] Catálogo de balanças indisponível: ") +
              QString::fromUtf8(ex.what()));
  }
}

// A new make brings its first model with it, and escolherModelo then settles the profile and
// redraws. With no make, or a make without models, the model and profile are cleared too, so a
// model of the previous make does not remain chosen.
void TerminalFormScreen::escolherFabricante(const std::optional<QString>& id) {
  e_.balancaFabricanteId = id;
  e_.balancaModeloId.reset();
  for (const auto& m : modelos_) {
    if (id && m.fabricanteId == *id) {
      e_.balancaModeloId = m.id;
      break;
    }
  }
  escolherModelo(e_.balancaModeloId);
}

// Sets the model, picks its default profile or else its first one, and applies it. id may refer to
// e_.balancaModeloId itself, as it does when escolherFabricante calls this, so that field must not
// be reset before the loop has read id. A model without profiles leaves the communication settings
// as they were.
void TerminalFormScreen::escolherModelo(const std::optional<QString>& id) {
  e_.balancaModeloId = id;
  e_.balancaPerfilId.reset();
  std::optional<BalancaPerfilModel> escolhido;
  for (const auto& p : perfis_) {
    if (!id || p.modeloId != *id) continue;
    if (!escolhido || (p.perfilPadrao && !escolhido->perfilPadrao)) escolhido = p;
  }
  if (escolhido) {
    e_.balancaPerfilId = escolhido->id;
    aplicarPerfil(*escolhido);
  }
  construir();
}

// Applies the chosen profile's settings. Choosing none clears only the profile's id; the baud rate
// and the other values stay in the form and can be adjusted by hand.
void TerminalFormScreen::escolherPerfil(const std::optional<QString>& id) {
  e_.balancaPerfilId = id;
  for (const auto& p : perfis_) {
    if (id && p.id == *id) aplicarPerfil(p);
  }
  construir();
}

// Draws the scale's set-up next to its test panel, followed by the cash drawer and the barcode
// reader. While the scale is switched off, only its switch and the explanation are drawn; the
// values in e_ are kept and return when it is switched on again.
QWidget* TerminalFormScreen::secaoBalanca() {
  QPointer<TerminalFormScreen> self(this);
  auto* acao = AppButton::ghost(QStringLiteral("menu_book"), QStringLiteral("Catálogo de Balanças"), [self] {
    if (!self) return;
    // what the page changed is offered once it closes
    CatalogoBalancasScreen::abrir(self, [self] {
      if (!self) return;
      self->carregarCatalogoBalanca();
      self->construir();
    });
  });
  acao->setObjectName(QStringLiteral("abrirCatalogoBalancas"));
  // A shorthand for the queued rebuild that many handlers of this section end with. It captures
  // only the guarded pointer, so it can be copied into each of them.
  auto queue = [self] { depois(self, &TerminalFormScreen::construir); };

  QList<QWidget*> card;
  card << new AppSwitch(
      e_.balancaHabilitada,
      [self, queue](bool v) {
        if (!self) return;
        self->e_.balancaHabilitada = v;
        queue();
      },
      QStringLiteral("Balança de Pesagem"), QStringLiteral("Habilitada"), QStringLiteral("Desabilitada"));
  card << rotuloTerminal(QStringLiteral("Utilize a balança para capturar automaticamente o peso dos produtos no PDV."),
                         QStringLiteral("color:#64748B;"));
  if (e_.balancaHabilitada) {
    auto* assistente =
        AppButton::ghost(QStringLiteral("auto_fix_high"), QStringLiteral("Abrir Assistente Completo"), [self] {
          if (!self) return;
          // the set-up screen wrote the scale: the form takes what it stored, not its own choices
          auto tela = std::make_shared<QPointer<ConfigurarBalancaScreen>>();
          *tela = ConfigurarBalancaScreen::abrir(self, self->computador_, [self, tela] {
            if (self && *tela) self->adotarBalancaSalva((*tela)->computador());
          });
        });
    assistente->setObjectName(QStringLiteral("abrirAssistenteBalanca"));
    card << assistente;
    QList<AppDropdownItem> fabs{{QVariant(), QStringLiteral("Selecione a marca"), {}}};
    for (const auto& f : fabricantes_) fabs << AppDropdownItem{f.id, f.nome, {}};
    QList<AppDropdownItem> mods{{QVariant(), QStringLiteral("Selecione o modelo"), {}}};
    for (const auto& m : modelos_) {
      // The list shows only the chosen make's models, or all of them while no make is chosen.
      if (!e_.balancaFabricanteId || m.fabricanteId == *e_.balancaFabricanteId) {
        mods << AppDropdownItem{m.id, m.nomeComVariante(), {}};
      }
    }
    card << rotuloTerminal(QStringLiteral("1. Qual é a sua balança?"), QStringLiteral("font-weight:700;"));
    // The two modes edit the same fields of e_: catalogue mode sets them through a model and its
    // profile, manual mode directly. Switching between them changes only which controls are drawn
    // and converts nothing.
    if (!modoManualBalanca_) {
      card << linhaTerminal(
          {{dropdownTerminal(
                QStringLiteral("Marca"), e_.balancaFabricanteId ? QVariant(*e_.balancaFabricanteId) : QVariant(), fabs,
                [self](const QVariant& v) {
                  if (self) {
                    // The id is read now and captured by value, because the queued step runs after
                    // this handler has returned, when v may no longer exist.
                    const auto id = textoOuNada(v);
                    depois(self, [id](TerminalFormScreen& t) { t.escolherFabricante(id); });
                  }
                },
                true),
            1},
           {dropdownTerminal(
                QStringLiteral("Modelo"), e_.balancaModeloId ? QVariant(*e_.balancaModeloId) : QVariant(), mods,
                [self](const QVariant& v) {
                  if (self) {
                    const auto id = textoOuNada(v);
                    depois(self, [id](TerminalFormScreen& t) { t.escolherModelo(id); });
                  }
                },
                true),
            1}});
      card << AppButton::ghost(QStringLiteral("edit"), QStringLiteral("Configurar manualmente"), [self, queue] {
        if (!self) return;
        self->modoManualBalanca_ = true;
        queue();
      });
    } else {
      card << AppButton::ghost(QStringLiteral("list"), QStringLiteral("Usar modelo do catálogo"), [self, queue] {
        if (!self) return;
        self->modoManualBalanca_ = false;
        queue();
      });
      QList<AppDropdownItem> protocolos;
      for (const auto& p : BalancaProtocolRegistry::todos()) protocolos << AppDropdownItem{p.codigo, p.nome, {}};
      card << linhaTerminal(
          {{campoTerminal(QStringLiteral("Identificação do Modelo"), e_.balancaModelo,
                          QStringLiteral("Ex: Toledo Prix 3, Filizola BP-15"),
                          [self](const QString& t) {
                            if (self) self->e_.balancaModelo = t;
                          }),
            1},
           {dropdownTerminal(QStringLiteral("Tipo de Conexão"), e_.balancaTipoConexao,
                             {{QStringLiteral("SERIAL_COM"), QStringLiteral("Serial COM (RS-232)"), {}},
                              {QStringLiteral("USB_SERIAL"), QStringLiteral("USB Serial / Virtual"), {}}},
                             [self](const QVariant& v) {
                               if (self && !v.toString().isEmpty()) self->e_.balancaTipoConexao = v.toString();
                             }),
            1}});
      card << dropdownTerminal(QStringLiteral("Protocolo de Comunicação"), e_.balancaProtocolo, protocolos,
                               [self](const QVariant& v) {
                                 if (self && !v.toString().isEmpty()) self->e_.balancaProtocolo = v.toString();
                               });
    }
    card << rotuloTerminal(QStringLiteral("2. Conecte a balança — Porta da Balança"),
                           QStringLiteral("font-weight:700;"));
    auto* atualizar = AppButton::secondary(QStringLiteral("Atualizar Portas"), [self, queue] {
      if (!self) return;
      self->carregarPortasSeriais();
      queue();
    });
    card << linhaTerminal({{atualizar, 0}, {new QWidget, 1}});
    const QString portaAtual = e_.balancaPorta.trimmed();
    for (int i = 0; i < portasSeriais_.size(); ++i) {
      const PortaSerialInfo& p = portasSeriais_.at(i);
      // A port name is compared exactly, and once more in upper case unless it starts with a
      // slash: a stored "com3" selects "COM3", while "/dev/ttyUSB0" has to match as written, since
      // device paths distinguish case.
      const bool selecionada = p.portaNome == portaAtual ||
                               (!portaAtual.startsWith(QLatin1Char('/')) && p.portaNome == portaAtual.toUpper());
      // No port is called recommended or answering until a real test said so. The description
      // is already in the port's name: on one line it is not said twice.
      QString texto = p.nomeExibicao();
      if (progressoTesteBalanca_ && progressoTesteBalanca_->isSucesso() && selecionada) {
        texto += QStringLiteral(" — Resposta válida recebida no último teste");
      }
      auto* entrada =
          AppButton::ghost(selecionada ? QStringLiteral("check_circle") : QStringLiteral("radio_button_unchecked"),
                           texto, [self, nome = p.portaNome, queue] {
                             // The port's name was captured as a copy, because p refers to an
                             // element of portasSeriais_, a list that "Atualizar Portas" replaces.
                             if (!self) return;
                             self->e_.balancaPorta = nome;
                             queue();
                           });
      // The object name carries the position in the list, not the port, so portaBalanca_0 may be a
      // different port after a refresh.
      entrada->setObjectName(QStringLiteral("portaBalanca_%1").arg(i));
      card << entrada;
    }
    QList<AppDropdownItem> perfis{{QVariant(), QStringLiteral("Selecione o perfil"), {}}};
    // Only the chosen model's profiles are offered; without a model the list holds just the
    // prompt.
    for (const auto& p : perfis_) {
      if (e_.balancaModeloId && p.modeloId == *e_.balancaModeloId) {
        perfis << AppDropdownItem{p.id, p.nomePerfil + (p.perfilPadrao ? QStringLiteral(" (Padrão)") : QString()), {}};
      }
    }
    card << rotuloTerminal(QStringLiteral("Configurações Avançadas (Opcional)"), QStringLiteral("font-weight:700;"));
    card << dropdownTerminal(QStringLiteral("Perfil de comunicação"),
                             e_.balancaPerfilId ? QVariant(*e_.balancaPerfilId) : QVariant(), perfis,
                             [self](const QVariant& v) {
                               if (self) {
                                 const auto id = textoOuNada(v);
                                 depois(self, [id](TerminalFormScreen& t) { t.escolherPerfil(id); });
                               }
                             });
    QList<AppDropdownItem> bauds;
    for (int b : {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200})
      bauds << AppDropdownItem{b, QString::number(b), {}};
    card << linhaTerminal({{dropdownTerminal(QStringLiteral("Baud Rate"), e_.balancaBaudRate, bauds,
                                             [self](const QVariant& v) {
                                               if (self && v.isValid()) self->e_.balancaBaudRate = v.toInt();
                                             }),
                            1},
                           {dropdownTerminal(QStringLiteral("Bits de dados"), e_.balancaDataBits,
                                             {{8, QStringLiteral("8"), {}}, {7, QStringLiteral("7"), {}}},
                                             [self](const QVariant& v) {
                                               if (self && v.isValid()) self->e_.balancaDataBits = v.toInt();
                                             }),
                            1},
                           {dropdownTerminal(QStringLiteral("Paridade"), e_.balancaParidade,
                                             {{QStringLiteral("NONE"), QStringLiteral("Nenhuma"), {}},
                                              {QStringLiteral("EVEN"), QStringLiteral("Par (Even)"), {}},
                                              {QStringLiteral("ODD"), QStringLiteral("Ímpar (Odd)"), {}}},
                                             [self](const QVariant& v) {
                                               if (self && !v.toString().isEmpty())
                                                 self->e_.balancaParidade = v.toString();
                                             }),
                            1},
                           {dropdownTerminal(QStringLiteral("Stop Bits"), e_.balancaStopBits,
                                             {{1, QStringLiteral("1"), {}}, {2, QStringLiteral("2"), {}}},
                                             [self](const QVariant& v) {
                                               if (self && v.isValid()) self->e_.balancaStopBits = v.toInt();
                                             }),
                            1}});
    QList<AppDropdownItem> tempos;
    for (int t : {500, 1000, 1500, 2000, 2500, 3000, 4000, 5000}) {
      tempos << AppDropdownItem{t, t == 1500 ? QStringLiteral("1500 ms (Padrão)") : QStringLiteral("%1 ms").arg(t), {}};
    }
    card << dropdownTerminal(QStringLiteral("Tempo limite de leitura (ms)"), e_.balancaTimeoutMs, tempos,
                             [self](const QVariant& v) {
                               if (self && v.isValid()) self->e_.balancaTimeoutMs = v.toInt();
                             });
  }
  // With the scale enabled, the set-up and the test panel share the width 6 to 5. The panel is
  // left out otherwise, so a test cannot be started from here for a scale that is switched off.
  QWidget* bloco = e_.balancaHabilitada ? linhaTerminal({{colunaTerminal(card, 8), 6}, {painelTesteBalanca(), 5}})
                                        : colunaTerminal(card, 8);

  QList<QWidget*> c{bloco};
  c << rotuloTerminal(QStringLiteral("Gaveta de Dinheiro e Leitor"), QStringLiteral("font-weight:700;"));
  c << rotuloTerminal(QStringLiteral("Defina o método físico de acionamento para abertura automática da gaveta ao "
                                     "receber pagamentos em dinheiro."),
                      QStringLiteral("color:#64748B;"));
  auto* modo = dropdownTerminal(
      QStringLiteral("Modo de Acionamento da Gaveta"), e_.gavetaTipoAcionamento,
      {{QStringLiteral("IMPRESSORA"), QStringLiteral("Pela Impressora de Cupom (Comando ESC/POS via RJ11)"), {}},
       {QStringLiteral("PORTA_SERIAL"), QStringLiteral("Porta Serial COM Dedicada"), {}},
       {QStringLiteral("NENHUMA"), QStringLiteral("Nenhuma / Abertura manual com chave"), {}}},
      [self, queue](const QVariant& v) {
        if (!self || v.toString().isEmpty()) return;
        self->e_.gavetaTipoAcionamento = v.toString();
        queue();
      },
      true);
  QList<QPair<QWidget*, int>> linhaGaveta{{modo, 3}};
  // The port matters only when the drawer has a serial line of its own, so its dropdown appears
  // just for "PORTA_SERIAL"; the choice of mode rebuilds the form to add or remove it.
  if (e_.gavetaTipoAcionamento == QLatin1String("PORTA_SERIAL")) {
    QList<AppDropdownItem> portas;
    QVariant mostrada;
    for (const auto& p : portasSeriais_) {
      portas << AppDropdownItem{p.portaNome, p.nomeExibicao(), {}};
      if (p.portaNome == e_.gavetaPorta.trimmed()) mostrada = p.portaNome;
    }
    // When the stored port is not among those found, the dropdown displays the first one. This
    // sets only what is shown: e_.gavetaPorta changes when the user picks an entry.
    if (!mostrada.isValid() && !portasSeriais_.isEmpty()) mostrada = portasSeriais_.first().portaNome;
    linhaGaveta << qMakePair(static_cast<QWidget*>(dropdownTerminal(
                                 QStringLiteral("Porta da Gaveta"), mostrada, portas,
                                 [self](const QVariant& v) {
                                   if (self && !v.toString().isEmpty()) {
                                     self->e_.gavetaPorta = v.toString();
                                   }
                                 },
                                 true)),
                             2);
  }
  c << linhaTerminal(linhaGaveta);
  c << AppSwitch::showingPresses(
      e_.leitorHabilitado,
      [self](bool v) {
        if (self) self->e_.leitorHabilitado = v;
      },
      QStringLiteral("Leitor de Código de Barras Habilitado"), QStringLiteral("Ativo"), QStringLiteral("Inativo"));
  return new AppFormSection(QStringLiteral("BALANÇA E EQUIPAMENTOS"), colunaTerminal(c),
                            QStringLiteral("Balança de checkout, modo de acionamento da gaveta e leitor óptico "
                                           "(PERIFÉRICOS E CONFIGURAÇÕES DO TERMINAL)."),
                            true, acao);
}

// Turns progressoTesteBalanca_ into a badge, a list of steps, a result box and a log. It is drawn
// again for each progress report of a running test, so it keeps no state of its own.
QWidget* TerminalFormScreen::painelTesteBalanca() {
  QPointer<TerminalFormScreen> self(this);
  // Running takes precedence: success and failure are looked at only when no test is under way. A
  // failure is any result type other than sucesso, which includes the cancelado that
  // cancelarTesteBalanca sets, so a cancelled test shows the "Erro" badge and its own title.
  const bool rodando = testandoBalanca_ || (progressoTesteBalanca_ && progressoTesteBalanca_->emAndamento);
  const bool sucesso = !rodando && progressoTesteBalanca_ && progressoTesteBalanca_->isSucesso();
  const bool falha = !rodando && progressoTesteBalanca_ && progressoTesteBalanca_->tipoResultado &&
                     *progressoTesteBalanca_->tipoResultado != BalancaResultadoTipo::sucesso;
  QString badge = QStringLiteral("Pronto");
  QString cor = QStringLiteral("#64748B");
  if (rodando) {
    badge = QStringLiteral("Testando...");
    cor = QStringLiteral("#476E57");
  } else if (sucesso) {
    badge = QStringLiteral("Conectada");
    cor = QStringLiteral("#16A34A");
  } else if (falha) {
    badge = QStringLiteral("Erro");
    cor = QStringLiteral("#DC2626");
  }
  QList<QWidget*> c;
  c << linhaTerminal({{rotuloTerminal(QStringLiteral("Teste de Comunicação"), QStringLiteral("font-weight:700;")), 1},
                      {rotuloTerminal(badge, QStringLiteral("color:%1; font-weight:600;").arg(cor),
                                      QStringLiteral("badgeTesteBalanca")),
                       0}});
  // Without a test that is running or has a result, the initial steps are shown, all still to be
  // done. The value is a copy, so what is drawn stays consistent throughout the method.
  const BalancaProgressoTeste mostrado = (progressoTesteBalanca_ && (rodando || falha || sucesso))
                                             ? *progressoTesteBalanca_
                                             : BalancaProgressoTeste::inicial();
  for (const BalancaEtapaTeste& e : mostrado.etapas) {
    QString status;
    QString corStatus = QStringLiteral("#94A3B8");
    switch (e.status) {
      case BalancaEtapaStatus::aguardando:
        status = QStringLiteral("Aguardando...");
        break;
      case BalancaEtapaStatus::emAndamento:
        status = QStringLiteral("Em andamento");
        corStatus = QStringLiteral("#476E57");
        break;
      case BalancaEtapaStatus::concluida:
        status = QStringLiteral("Concluído");
        corStatus = QStringLiteral("#16A34A");
        break;
      case BalancaEtapaStatus::falhou:
        status = QStringLiteral("Falhou");
        corStatus = QStringLiteral("#DC2626");
        break;
      case BalancaEtapaStatus::naoExecutado:
        status = QStringLiteral("Não executado");
        corStatus = QStringLiteral("#CBD5E1");
        break;
    }
    QString texto = QStringLiteral("%1. %2").arg(e.numero).arg(e.titulo);
    // The step's detail goes on a second line, except for the text "Aguardando...", which the
    // status column may already be showing.
    if (!e.detalhe.isEmpty() && e.detalhe != QLatin1String("Aguardando..."))
      texto += QStringLiteral("\n   ") + e.detalhe;
    c << linhaTerminal(
        {{rotuloTerminal(texto), 1}, {rotuloTerminal(status, QStringLiteral("color:%1;").arg(corStatus)), 0}});
  }
  if (rodando) {
    c << AppButton::danger(QStringLiteral("Cancelar Teste"), [self] {
      if (self) self->cancelarTesteBalanca();
    });
  } else if (falha) {
    // The result type is present here: falha is true only when progressoTesteBalanca_ has one, and
    // mostrado is then a copy of it. The service's own title and description are preferred, with
    // the general texts for that type as the fallback.
    const auto tipo = *mostrado.tipoResultado;
    c << caixaTerminal(
        QStringLiteral("falhaTesteBalanca"), QStringLiteral("#FEF2F2"), QStringLiteral("#FCA5A5"),
        colunaTerminal({rotuloTerminal(mostrado.mensagemFalhaTitulo.value_or(balancaResultadoTitulo(tipo)),
                                       QStringLiteral("color:#B91C1C; font-weight:700;")),
                        rotuloTerminal(mostrado.mensagemFalhaDescricao.value_or(balancaResultadoDescricao(tipo)),
                                       QStringLiteral("color:#B91C1C;"))},
                       4));
  } else if (sucesso) {
    c << caixaTerminal(
        QStringLiteral("sucessoTesteBalanca"), QStringLiteral("#F0FDF4"), QStringLiteral("#86EFAC"),
        colunaTerminal({rotuloTerminal(QStringLiteral("Peso recebido")),
                        rotuloTerminal(mostrado.resultadoLeitura ? mostrado.resultadoLeitura->pesoFormatado()
                                                                 : QStringLiteral("0,000 kg"),
                                       QStringLiteral("font-size:22px; font-weight:800;"))},
                       2));
  }
  if (!rodando) {
    auto* testar = AppButton::primary(
        progressoTesteBalanca_ ? QStringLiteral("Testar Novamente") : QStringLiteral("Testar Pesagem"), [self] {
          if (self) self->testarBalanca();
        });
    testar->setObjectName(QStringLiteral("botaoTestarBalanca"));
    c << testar;
  }
  if (!mostrado.logs.isEmpty()) {
    QStringList linhas;
    for (const auto& ev : mostrado.logs) {
      // The tag is found by the numeric value of ev.nivel, so the five texts must stay in the
      // order of the enumeration. A new level needs a new entry here, or the index would run past
      // the end of the array.
      static const char* tags[] = {"INFO", "COMANDO", "RESPOSTA", "SUCESSO", "ERRO"};
      QString l = ev.horarioFormatado() + QStringLiteral(" [") + QLatin1String(tags[static_cast<int>(ev.nivel)]) +
                  QStringLiteral("] ") + ev.texto;
      if (ev.detalhe) l += QStringLiteral("\n  > ") + *ev.detalhe;
      linhas << l;
    }
    auto* log = new QPlainTextEdit(linhas.join(QLatin1Char('\n')));
    log->setReadOnly(true);
    log->setMaximumHeight(140);
    log->setStyleSheet(QStringLiteral("background:#0F172A; color:#E2E8F0; font-family:monospace; font-size:11px;"));
    c << rotuloTerminal(QStringLiteral("Detalhes da Comunicação"), QStringLiteral("font-weight:600;")) << log;
  }
  return caixaTerminal(QStringLiteral("painelTesteBalanca"), QStringLiteral("#FFFFFF"), QStringLiteral("#E2E8F0"),
                       colunaTerminal(c, 6));
}

// Tests the scale with the settings now in the form, which lets the user try them before saving.
// It needs the form to be that of this computer and a port that is not blank. Progress arrives
// from the worker step by step and the final result comes once at the end.
void TerminalFormScreen::testarBalanca() {
  if (!isEsteComputador_) {
    AppToast::error(this,
                    QStringLiteral("O teste físico da balança só pode ser executado no computador físico onde ela "
                                   "está conectada."));
    return;
  }
  const QString porta = e_.balancaPorta.trimmed();
  if (porta.isEmpty()) {
    AppToast::error(this, QStringLiteral("Selecione ou informe a porta serial da balança."));
    return;
  }
  // The flag and a first progress marked as running are set before the worker starts, so the panel
  // offers "Cancelar Teste" at once instead of waiting for the first report.
  testandoBalanca_ = true;
  BalancaProgressoTeste inicial = BalancaProgressoTeste::inicial();
  inicial.emAndamento = true;
  progressoTesteBalanca_ = inicial;
  construir();
  // The worker gets its own copy of the terminal with the edited connection settings on top.
  // Unlike the printer test, which follows the saved row, this one follows the edits.
  // balancaHabilitada is forced on in the copy; computador_ is not changed.
  ComputadorModel copia = computador_;
  copia.balancaHabilitada = true;
  copia.balancaPorta = porta;
  copia.balancaBaudRate = e_.balancaBaudRate;
  copia.balancaDataBits = e_.balancaDataBits;
  copia.balancaParidade = e_.balancaParidade;
  copia.balancaStopBits = e_.balancaStopBits;
  copia.balancaProtocolo = e_.balancaProtocolo;
  copia.balancaTimeoutMs = e_.balancaTimeoutMs;
  QPointer<TerminalFormScreen> self(this);
  const QString terminalId = computador_.id;
  runInBackground<BalancaProgressoTeste>(
      this,
      [copia, self] {
        // The service reports progress while it is at work on the worker, so each report is posted
        // to the application object and handled in the interface thread. The pointer to the screen
        // is tested there, because that is the thread in which the screen is destroyed.
        return BalancaService::instance().testarComunicacaoComEtapas(copia, [self](const BalancaProgressoTeste& p) {
          QMetaObject::invokeMethod(
              qApp,
              [self, p] {
                // Reports may still be queued when the user cancels. cancelarTesteBalanca clears
                // testandoBalanca_, and this test then drops them, so they do not overwrite the
                // cancelled state on the panel.
                if (!self || !self->testandoBalanca_) return;
                self->progressoTesteBalanca_ = p;
                self->construir();
              },
              Qt::QueuedConnection);
        });
      },
      [self, terminalId](BalancaProgressoTeste fim, std::exception_ptr erro) {
        if (!self) return;
        self->testandoBalanca_ = false;
        if (!erro) {
          // The text kept with the terminal's set-up reads, for example, "CONECTADA: 1,250 kg
          // (85ms)" after a success, or the result's title and description joined by a colon after
          // a failure. A missing response time is written as 0.
          QString texto;
          if (fim.isSucesso()) {
            texto = QStringLiteral("CONECTADA: %1 (%2ms)")
                        .arg(fim.resultadoLeitura ? fim.resultadoLeitura->pesoFormatado() : QStringLiteral("OK"))
                        .arg(fim.tempoRespostaMs.value_or(0));
          } else {
            texto = (fim.tipoResultado ? balancaResultadoTitulo(*fim.tipoResultado) : QStringLiteral("FALHA")) +
                    QStringLiteral(": ") + fim.mensagemFalhaDescricao.value_or(QStringLiteral("Erro"));
          }
          // Recording the result is secondary: an exception from the guard or from the database is
          // logged, and the weighing result still reaches the panel. The guard's object stays in
          // scope until the write is done.
          try {
            // the result is kept on the terminal's scale set-up: written as its form's other saves are
            const auto ato = GuardaDeAcesso::exigirGestaoDaEmpresa(QStringLiteral("registrar o teste da balança"));
            BalancaCatalogoRepository().registrarResultadoTesteTerminal(texto, terminalId);
          } catch (const std::exception& ex) {
            Log::warn(QStringLiteral("[TerminalFormScreen] Resultado do teste da balança não gravado: ") +
                      QString::fromUtf8(ex.what()));
          }
          self->progressoTesteBalanca_ = fim;
          // Each test that returned a reading adds a line to the readings kept by this form. The
          // time is cut to 19 characters, which is date and time down to the second, with the T
          // replaced by a space. A weight above zero is labelled stable; zero or no weight counts
          // as no product.
          if (fim.resultadoLeitura) {
            self->leiturasBalanca_.append(
                {{QStringLiteral("horario"),
                  QDateTime::currentDateTime().toString(Qt::ISODate).left(19).replace('T', ' ')},
                 {QStringLiteral("peso"), fim.resultadoLeitura->pesoFormatado()},
                 {QStringLiteral("situacao"), fim.resultadoLeitura->pesoKg.value_or(0) > 0
                                                  ? QStringLiteral("Estável")
                                                  : QStringLiteral("Sem produto")}});
          }
          // The set-up held by the form gets the same text and time, so it shows the new result
          // without being read from the database again.
          if (self->e_.configBalancaTerminal) {
            self->e_.configBalancaTerminal->ultimoTesteEm = QDateTime::currentDateTime();
            self->e_.configBalancaTerminal->resultadoUltimoTeste = texto;
          }
        }
        self->construir();
        emit self->testeBalancaTerminado();
      });
}

void TerminalFormScreen::cancelarTesteBalanca() {
  // From a worker: the service waits until the test has closed the port.
  runInBackground<bool>(this,
                        [] {
                          BalancaService::instance().cancelarOperacao();
                          return true;
                        },
                        {});
  // The interface does not wait for the worker that is stopping the service. Clearing the flag
  // first makes progress reports still in the queue fall away, and the result type set below puts
  // the panel into its failed state with the texts given here.
  testandoBalanca_ = false;
  if (progressoTesteBalanca_) {
    progressoTesteBalanca_->emAndamento = false;
    progressoTesteBalanca_->cancelado = true;
    progressoTesteBalanca_->tipoResultado = BalancaResultadoTipo::cancelado;
    progressoTesteBalanca_->mensagemFalhaTitulo = QStringLiteral("Teste cancelado pelo operador");
    progressoTesteBalanca_->mensagemFalhaDescricao =
        QStringLiteral("A operação de teste foi interrompida pelo operador e a porta serial foi liberada.");
  }
  construir();
}

// ---- fiscal ----

void TerminalFormScreen::recarregarProntidaoFiscal() {
  // Evaluates the terminal as it would be with the form's edits, without saving them: a copy of
  // computador_ takes the emission flags, branch, printer and certificate origin from e_. Optional
  // values replace the stored ones only when the form has them.
  ComputadorModel candidato = computador_;
  candidato.filialId = e_.filialId;
  candidato.emitirNfce = e_.emitirNfce;
  candidato.emitirNfe = e_.emitirNfe;
  if (e_.serieNfce) candidato.serieNfce = e_.serieNfce;
  if (e_.serieNfe) candidato.serieNfe = e_.serieNfe;
  candidato.impressoraComprovante = e_.impressoraComprovante;
  candidato.origemCertificado = e_.origemCertificado;
  // The local certificate's details count only while the origin is local; with the company's
  // certificate the copy keeps what the terminal has stored.
  if (e_.isOrigemLocal()) {
    candidato.certificadoLocalTipo = e_.certificadoLocalTipo;
    if (e_.certificadoLocalCaminho) candidato.certificadoLocalCaminho = e_.certificadoLocalCaminho;
    if (e_.certificadoLocalTitular) candidato.certificadoLocalTitular = e_.certificadoLocalTitular;
    if (e_.certificadoLocalCnpj) candidato.certificadoLocalCnpj = e_.certificadoLocalCnpj;
    if (e_.certificadoLocalValidade) candidato.certificadoLocalValidade = e_.certificadoLocalValidade;
  }
  try {
    // If the evaluation fails, prontidao_ keeps its earlier value, or stays empty when there was
    // none, in which case the card says "Verificando...".
    prontidao_ = FiscalConfigService::instance().avaliarProntidaoFiscalTerminal(candidato);
  } catch (const std::exception& ex) {
    Log::warn(QStringLiteral("[TerminalFormScreen] Prontidão fiscal não avaliada: ") + QString::fromUtf8(ex.what()));
  }
  // During the initial load the result is only stored, since carregarDadosIniciais draws the form
  // itself when all is ready. At other times this call redraws it, so handlers that end here need
  // no construir of their own.
  if (!carregando_) construir();
}

// Reads the branch's series for both kinds of document and makes sure that each kind in use has
// one assigned. It depends on ambienteFiscal_ and e_.filialId, so it must run again whenever the
// branch changes. It ends with the readiness check, which also redraws the form.
void TerminalFormScreen::recarregarSequencias() {
  try {
    // A terminal without a company uses the fixed id "empresa-principal". salvarNovaSerie has the
    // same fallback, and the two must stay alike, or a new series would be created under one
    // company and looked for under another.
    const QString empresa =
        computador_.empresaId.isEmpty() ? QStringLiteral("empresa-principal") : computador_.empresaId;
    {
      // the terminal's default series exist whoever opens its form
      const EscopoDeOperacao padroes = EscopoDeOperacao::sistema(QStringLiteral("séries padrão do terminal"));
      // The system scope covers this one call and ends with the block, so the reads that follow
      // run under the user's own scope again. The default series have to be created before the
      // lists are read, otherwise a new terminal would find them empty.
      deps_.sequencias->garantirSequenciasPadrao(empresa, e_.filialId, computador_.id);
    }
    // "65" is the fiscal model of the NFC-e and "55" that of the NF-e; the two kinds are numbered
    // separately, hence two lists.
    sequenciasNfce_ = deps_.sequencias->listarPorFilialEMunicipio(ambienteFiscal_, empresa, e_.filialId, "65");
    sequenciasNfe_ = deps_.sequencias->listarPorFilialEMunicipio(ambienteFiscal_, empresa, e_.filialId, "55");
    QSet<QString> usadasNfce, usadasNfe;
    // Collects the series already assigned to the branch's other computers, so that the choice
    // below can avoid them. They are normalised on both sides, since the same series may be
    // written in different ways; this terminal is left out, or it would avoid its own series.
    for (const auto& c : FilialRepository().listarComputadores(e_.filialId, true)) {
      if (c.id == computador_.id) continue;
      if (!c.serieNfce.value_or(QString()).isEmpty()) usadasNfce << FiscalSequenciaModel::normalizarSerie(*c.serieNfce);
      if (!c.serieNfe.value_or(QString()).isEmpty()) usadasNfe << FiscalSequenciaModel::normalizarSerie(*c.serieNfe);
    }
    // Settles one kind's series: nothing changes if the kind is not emitted or the list is empty,
    // and a choice found in the list is kept. Otherwise the first series no other terminal uses is
    // taken: from 1, 2 and 3 with 1 in use, it is 2. If all are in use the first is taken, and for
    // NFC-e salvar then checks for the conflict.
    auto escolher = [](bool emitir, std::optional<QString>& serie, const QList<FiscalSequenciaModel>& lista,
                       const QSet<QString>& usadas) {
      if (!emitir || lista.isEmpty()) return;
      const auto n = [](const QString& s) { return FiscalSequenciaModel::normalizarSerie(s); };
      for (const auto& s : lista) {
        if (serie && n(s.serie) == n(*serie)) return;
      }
      for (const auto& s : lista) {
        if (!usadas.contains(n(s.serie))) {
          serie = n(s.serie);
          return;
        }
      }
      serie = n(lista.first().serie);
    };
    escolher(e_.emitirNfce, e_.serieNfce, sequenciasNfce_, usadasNfce);
    escolher(e_.emitirNfe, e_.serieNfe, sequenciasNfe_, usadasNfe);
    recarregarProntidaoFiscal();
  } catch (const std::exception& ex) {
    // the lists and the chosen series stay as they were
    Log::info(QStringLiteral("[TerminalFormScreen] Séries não recarregadas: ") + QString::fromUtf8(ex.what()));
  }
}

// Fills the same members as the fields of the "Nova Série" panel and then takes the same path as
// its button, so both ways of creating a series obey the same checks.
void TerminalFormScreen::cadastrarSerie(bool nfce, const QString& serie, const QString& primeiroNumero) {
  (nfce ? novaSerieNfce_ : novaSerieNfe_) = serie;
  (nfce ? numeroInicialNfce_ : numeroInicialNfe_) = primeiroNumero;
  salvarNovaSerie(nfce);
}

// Creates a series, or takes an existing one, and assigns it to this terminal. A series that
// belongs exclusively to another terminal is refused, and the form is then left as it was, so the
// user can correct the number and try again.
void TerminalFormScreen::salvarNovaSerie(bool nfce) {
  const QString serie = (nfce ? novaSerieNfce_ : novaSerieNfe_).trimmed();
  bool ok = false;
  // A first number that is blank or not a number counts as 1, the start of a new series. Since
  // only values above 1 lead to an adjustment below, it then has no effect.
  qint64 primeiro = (nfce ? numeroInicialNfce_ : numeroInicialNfe_).trimmed().toLongLong(&ok);
  if (!ok) primeiro = 1;
  const QString modelo = nfce ? QStringLiteral("NFC-e") : QStringLiteral("NF-e");
  if (serie.isEmpty()) {
    AppToast::error(this, QStringLiteral("Informe o número da série %1 (ex: 1, 2).").arg(modelo));
    return;
  }
  try {
    const auto ato = GuardaDeAcesso::exigirGestaoDaEmpresa(QStringLiteral("alterar a numeração fiscal"));
    const QString empresa =
        computador_.empresaId.isEmpty() ? QStringLiteral("empresa-principal") : computador_.empresaId;
    // An NFC-e series is requested as exclusive to this terminal, while an NF-e series is shared.
    // The result also says whether this call created the series, and the decisions below rest on
    // that.
    const auto obtida = deps_.sequencias->obterOuCriarSequencia(
        ambienteFiscal_, empresa, nfce ? QStringLiteral("65") : QStringLiteral("55"), serie, e_.filialId,
        computador_.id, nfce ? QStringLiteral("EXCLUSIVA_TERMINAL") : QStringLiteral("COMPARTILHADA"),
        QStringLiteral("Série %1 cadastrada para o terminal %2").arg(modelo, computador_.nome));
    // an existing series may belong to another computer: "configurada para este terminal" only
    // when the stored series is this one's (or shared)
    const QString dono = obtida.sequencia.terminalId.value_or(QString()).trimmed();
    // Refused only when all of it holds: the series existed before, it is exclusive, it has an
    // owner, and that owner is another terminal. An exclusive series without an owner, or a shared
    // one, goes through.
    if (!obtida.criada && obtida.sequencia.isExclusivaTerminal() && !dono.isEmpty() && dono != computador_.id) {
      AppToast::error(this, QStringLiteral("A série %1 %2 já é exclusiva de outro terminal. Escolha outra série ou "
                                           "transfira-a na Administração Central de Séries.")
                                .arg(modelo, serie));
      return;
    }
    // The first number is set only on a series this call created: an existing counter is
    // never moved, and never back.
    if (primeiro > 1 && obtida.criada && obtida.sequencia.ultimoNumero == 0) {
      // The repository stores the last number used, while the user enters the first one to use,
      // hence the minus one: entering 101 stores 100, and painelSerie then shows 101 as the next
      // number.
      deps_.sequencias->ajustarNumeroInicial(ambienteFiscal_, empresa,
                                             QStringLiteral("Definição de número inicial na configuração do terminal."),
                                             obtida.sequencia.modelo, primeiro - 1, obtida.sequencia.serie);
    } else if (primeiro > 1 && !obtida.criada) {
      AppToast::info(this, QStringLiteral("A série %1 já existia: o primeiro número informado não foi aplicado. Ajuste "
                                          "a numeração na Administração Central de Séries.")
                               .arg(serie));
    }
    // The reload comes before the assignment below, because it may choose a series on its own;
    // done in this order, the series the user has just registered has the last word. The reload
    // has already redrawn the form with its own choice, so construir is needed once more
    // afterwards.
    recarregarSequencias();
    (nfce ? e_.serieNfce : e_.serieNfe) = FiscalSequenciaModel::normalizarSerie(obtida.sequencia.serie);
    (nfce ? criandoSerieNfce_ : criandoSerieNfe_) = false;
    (nfce ? novaSerieNfce_ : novaSerieNfe_).clear();
    construir();
    AppToast::info(this, nfce ? QStringLiteral("Série NFC-e %1 configurada com sucesso para este terminal!").arg(serie)
                              : QStringLiteral("Série NF-e %1 vinculada com sucesso!").arg(serie));
  } catch (const std::exception& ex) {
    const auto* app = dynamic_cast<const AppException*>(&ex);
    AppToast::error(this, QStringLiteral("Erro ao criar série %1: ").arg(modelo) +
                              (app ? app->mensagem() : QString::fromUtf8(ex.what())));
  }
}

// Shows one of two cards. A terminal that emits neither kind of document gets the non-fiscal card,
// with an offer to discard numbers still reserved; otherwise the card lists the conditions for
// emitting and the adjustments still needed.
QWidget* TerminalFormScreen::cardProntidao() {
  QPointer<TerminalFormScreen> self(this);
  auto* atualizar = AppButton::ghost(QStringLiteral("refresh"), {}, [self] {
    if (self) self->recarregarProntidaoFiscal();
  });
  atualizar->setToolTip(QStringLiteral("Reavaliar prontidão fiscal agora"));
  const bool naoFiscal = !e_.emitirNfce && !e_.emitirNfe;
  if (naoFiscal) {
    QList<QWidget*> c{
        linhaTerminal({{rotuloTerminal(QStringLiteral("Operação do Terminal: Modo Não Fiscal"),
                                       QStringLiteral("font-weight:700;")),
                        1},
                       {rotuloTerminal(QStringLiteral("Modo Não Fiscal")), 0},
                       {atualizar, 0}}),
        rotuloTerminal(QStringLiteral("Este terminal está operando em Modo Não Fiscal. Vendas e pedidos "
                                      "emitirão comprovantes internos não fiscais na impressora configurada "
                                      "sem necessidade de Certificado Digital, CSC ou transmissão para a "
                                      "SEFAZ."))};
    if (pendenciasFiscais_ > 0) {
      c << linhaTerminal(
          {{rotuloTerminal(QStringLiteral("Existem %1 reserva(s) de numeração fiscal órfã(s) de testes anteriores.")
                               .arg(pendenciasFiscais_),
                           QStringLiteral("color:#B45309;")),
            1},
           {AppButton::secondary(QStringLiteral("Descartar Reservas"),
                                 [self] {
                                   if (self) self->mostrarPendencias();
                                 }),
            0}});
    }
    return caixaTerminal(QStringLiteral("cardModoNaoFiscal"), QStringLiteral("#F8FAFC"), QStringLiteral("#E2E8F0"),
                         colunaTerminal(c, 8));
  }
  // prontidao_ is empty until an evaluation has succeeded, so every use below tests p first. An
  // evaluation can also exist without having been verified, and then the conditions are shown as
  // unknown.
  const auto& p = prontidao_;
  const bool verificado = p && p->verificado;
  const QString status = !p ? QStringLiteral("Verificando...") : p->statusDescricao();
  // A condition has three looks. Met, with a detail, gives "✓ Série NFC-e atribuída (Série 1)";
  // not met gives the same text with ✗; and without a check it is "? Série NFC-e atribuída (não
  // verificado)", where the detail is left out.
  auto chip = [verificado](const QString& rotulo, bool atendido, const QString& detalhe = {},
                           bool itemVerificado = true) {
    // Without a real check nothing is shown as met or failed.
    const bool checado = verificado && itemVerificado;
    QString marca = !checado ? QStringLiteral("?") : atendido ? QStringLiteral("✓") : QStringLiteral("✗");
    QString cor = !checado   ? QStringLiteral("#64748B")
                  : atendido ? QStringLiteral("#166534")
                             : QStringLiteral("#B91C1C");
    QString texto = marca + QLatin1Char(' ') + rotulo;
    if (!checado) {
      texto += QStringLiteral(" (não verificado)");
    } else if (!detalhe.isEmpty()) {
      texto += QStringLiteral(" (") + detalhe + QLatin1Char(')');
    }
    return rotuloTerminal(
        texto, QStringLiteral("color:%1; border:1px solid #E2E8F0; border-radius:8px; padding:4px 8px;").arg(cor));
  };
  auto* grade = new QWidget;
  auto* g = new QGridLayout(grade);
  g->setContentsMargins(0, 0, 0, 0);
  // There are nine conditions, and the card's text names that number, so the two have to change
  // together. The environment has no check to fail, because ambienteFiscal_ always holds one of
  // two values. Communication with SEFAZ has a flag of its own, so it can be unverified while the
  // others are known.
  const QList<QLabel*> chips{
      chip(QStringLiteral("Empresa e Filial vinculadas"), p && p->empresaFilialVinculadas),
      rotuloTerminal(QStringLiteral("✓ Ambiente: ") + ambienteFiscal_,
                     QStringLiteral("color:#166534; border:1px solid #E2E8F0; border-radius:8px; padding:4px 8px;")),
      chip(QStringLiteral("Série NFC-e atribuída"), p && p->serieNfcePresente,
           p && p->serieNfceAvaliada ? QStringLiteral("Série ") + *p->serieNfceAvaliada : QString()),
      chip(QStringLiteral("Certificado digital disponível"), p && p->certificadoDisponivel,
           p && p->origemCertificado == QLatin1String("LOCAL") ? QStringLiteral("Local") : QStringLiteral("Empresa")),
      chip(QStringLiteral("Assinatura digital validada"), p && p->assinaturaValidada),
      chip(QStringLiteral("CSC / ID Token configurados"), p && p->cscConfigurado),
      chip(QStringLiteral("Impressora de comprovante"), p && p->impressoraConfigurada, e_.impressoraComprovante),
      chip(QStringLiteral("Comunicação SEFAZ disponível"), p && p->comunicacaoSefaz, {},
           p && p->comunicacaoSefazTestada),
      chip(QStringLiteral("Pendências fiscais"), p && p->pendencias == 0,
           QStringLiteral("%1 pendentes").arg(p ? p->pendencias : 0)),
  };
  // Three to a row, filled from left to right: index 4 lands in row 1, column 1, and nine entries
  // make three full rows.
  for (int i = 0; i < chips.size(); ++i) g->addWidget(chips[i], i / 3, i % 3);
  QList<QWidget*> c{
      linhaTerminal(
          {{rotuloTerminal(QStringLiteral("Prontidão Fiscal do Terminal"), QStringLiteral("font-weight:700;")), 1},
           {rotuloTerminal(status, QStringLiteral("font-weight:600; color:#92400E;"), QStringLiteral("badgeProntidao")),
            0},
           {atualizar, 0}}),
      rotuloTerminal(QStringLiteral("Verificação objetiva das 9 condições para emissão fiscal regular "
                                    "neste terminal:")),
      grade};
  if (p && !p->ajustes.isEmpty()) {
    QStringList linhas;
    for (const QString& a : p->ajustes) linhas << QStringLiteral("• ") + a;
    c << rotuloTerminal(QStringLiteral("Ajustes necessários para emissão:\n") + linhas.join(QLatin1Char('\n')),
                        QStringLiteral("color:#92400E;"));
  }
  return caixaTerminal(QStringLiteral("cardProntidaoFiscal"), QStringLiteral("#FFFFFF"), QStringLiteral("#E2E8F0"),
                       colunaTerminal(c, 8));
}

// Lets the user choose between the company's certificate and one of this machine, and draws the
// fields for the second only when it is chosen. The fields depend on the type: a file with its
// password, or the Windows store.
QWidget* TerminalFormScreen::cardCertificado() {
  QPointer<TerminalFormScreen> self(this);
  auto queue = [self] { depois(self, &TerminalFormScreen::construir); };
  const bool local = e_.isOrigemLocal();
  // Works like a radio button: the marked tile is the one whose value equals e_.origemCertificado.
  // The lambda borrows its surroundings by reference because it runs only while the card is being
  // built, whereas the click handler inside copies what it needs.
  auto tile = [&](const QString& titulo, const QString& linha, const QString& valor) {
    const bool marcado = e_.origemCertificado == valor;
    auto* b = AppButton::secondary(
        QStringLiteral("%1 %2\n%3").arg(marcado ? QStringLiteral("◉") : QStringLiteral("○"), titulo, linha),
        [self, valor] {
          if (!self) return;
          self->e_.origemCertificado = valor;
          // The origin decides which certificate the readiness check looks at, so it is evaluated
          // again at once; that call also redraws the card with the other fields.
          self->recarregarProntidaoFiscal();
        });
    b->setObjectName(QStringLiteral("origem_") + valor);
    if (marcado) b->setBackgroundColor(QColor("#E8F5E9"));
    return b;
  };
  QList<QWidget*> c{
      rotuloTerminal(QStringLiteral("Origem do Certificado Digital"), QStringLiteral("font-weight:700;")),
      rotuloTerminal(QStringLiteral("Defina se este terminal utiliza o certificado digital centralizado da empresa ou "
                                    "um certificado local desta máquina."),
                     QStringLiteral("color:#64748B;")),
      linhaTerminal(
          {{tile(QStringLiteral("Certificado Padrão da Empresa"),
                 QStringLiteral("Compartilhado com segurança via cofre central da empresa."),
                 QStringLiteral("EMPRESA")),
            1},
           {tile(QStringLiteral("Certificado Local deste Terminal"),
                 QStringLiteral("Arquivo A1 local ou certificado instalado no sistema."), QStringLiteral("LOCAL")),
            1}})};
  if (local) {
    auto* tipo = dropdownTerminal(
        QStringLiteral("Tipo de Certificado Local"), e_.certificadoLocalTipo,
        {{QStringLiteral("A1_ARQUIVO"), QStringLiteral("Arquivo A1 (.pfx / .p12)"), {}},
         {QStringLiteral("WINDOWS_STORE"), QStringLiteral("Repositório Pessoal do Windows (Cert:\\CurrentUser)"), {}}},
        [self](const QVariant& v) {
          if (!self || v.toString().isEmpty()) return;
          self->e_.certificadoLocalTipo = v.toString();
          // certificadoLocalCaminho serves both types, so a value chosen for one means nothing for
          // the other and is cleared. The last test's message and outcome go with it, since they
          // spoke of the previous certificate.
          self->e_.certificadoLocalCaminho.reset();
          self->mensagemTesteCertificado_.reset();
          self->certificadoTesteOk_.reset();
          depois(self, &TerminalFormScreen::recarregarProntidaoFiscal);
        },
        true);
    const bool a1 = e_.certificadoLocalTipo == QLatin1String("A1_ARQUIVO");
    if (a1) {
      AppTextField::Options arq;
      arq.label = QStringLiteral("Arquivo A1 Selecionado");
      arq.isRequired = true;
      // The path can only be set through the file picker; the field just displays it.
      arq.readOnly = true;
      arq.initialValue = e_.certificadoLocalCaminho.value_or(QString());
      arq.hint = QStringLiteral("Nenhum arquivo selecionado");
      auto* campo = new AppTextField(arq);
      auto* pasta = AppButton::ghost(QStringLiteral("folder_open"), {}, [self] {
        if (self) self->selecionarArquivoCertificado();
      });
      pasta->setToolTip(QStringLiteral("Selecionar arquivo .pfx ou .p12"));
      campo->setSuffixWidget(pasta);
      c << linhaTerminal({{tipo, 1}, {campo, 2}});
      AppTextField::Options senha;
      senha.label = QStringLiteral("Senha do Certificado A1");
      senha.obscure = !mostrarSenhaCertificado_;
      // The field holds only what was typed in this form. A password already stored is not put
      // here; the hint says that there is one, and leaving the field empty makes the test use it.
      senha.initialValue = e_.certificadoLocalSenhaDigitada;
      senha.hint = computador_.certificadoLocalSenha.value_or(QString()).isEmpty()
                       ? QStringLiteral("Digite a senha do certificado")
                       : QStringLiteral("•••••••• (Senha gravada com segurança)");
      senha.onChanged = [self](const QString& t) {
        if (self) self->e_.certificadoLocalSenhaDigitada = t;
      };
      auto* campoSenha = new AppTextField(senha);
      campoSenha->setObjectName(QStringLiteral("campoSenhaCertificado"));
      auto* olho =
          AppButton::ghost(mostrarSenhaCertificado_ ? QStringLiteral("visibility_off") : QStringLiteral("visibility"),
                           {}, [self, queue] {
                             if (!self) return;
                             // The typed password is kept in e_, so it survives the rebuild that
                             // switches the field between hidden and visible.
                             self->mostrarSenhaCertificado_ = !self->mostrarSenhaCertificado_;
                             queue();
                           });
      campoSenha->setSuffixWidget(olho);
      auto* testar = AppButton::primary(QStringLiteral("Testar e Validar Certificado"), [self] {
        if (self) self->testarEValidarCertificadoLocal();
      });
      testar->setIconName(QStringLiteral("verified_user"));
      testar->setLoading(validandoCertificado_);
      c << linhaTerminal({{campoSenha, 2}, {testar, 1}});
    } else {
      c << linhaTerminal(
          {{tipo, 1},
           {colunaTerminal(
                {dropdownTerminal(QStringLiteral("Certificado Instalado no Windows"), QVariant(), {}, {}, true),
                 rotuloTerminal(QStringLiteral("Nenhum certificado com chave privada detectado"),
                                QStringLiteral("color:#64748B;"))},
                4),
            2}});
      c << AppButton::primary(QStringLiteral("Testar Certificado Selecionado"), [self] {
        if (self) self->testarEValidarCertificadoLocal();
      });
    }
    if (mensagemTesteCertificado_) {
      // The box appears once there is a message. An outcome that was not recorded is shown as a
      // failure.
      const bool ok = certificadoTesteOk_.value_or(false);
      c << caixaTerminal(QStringLiteral("resultadoTesteCertificado"),
                         ok ? QStringLiteral("#F0FDF4") : QStringLiteral("#FEF2F2"),
                         ok ? QStringLiteral("#86EFAC") : QStringLiteral("#FCA5A5"),
                         rotuloTerminal((ok ? QStringLiteral("✓ ") : QStringLiteral("✗ ")) + *mensagemTesteCertificado_,
                                        ok ? QStringLiteral("color:#166534;") : QStringLiteral("color:#B91C1C;")));
    }
  }
  return caixaTerminal(QStringLiteral("cardOrigemCertificado"), QStringLiteral("#FFFFFF"), QStringLiteral("#E2E8F0"),
                       colunaTerminal(c, 8));
}

// Cancelling the picker returns an empty path and changes nothing. A new file makes the previous
// test result meaningless, so the message and the outcome are cleared before the redraw.
void TerminalFormScreen::selecionarArquivoCertificado() {
  const QString arquivo = SeletorArquivos::escolherArquivo(QStringLiteral("Selecionar certificado A1"),
                                                           QStringLiteral("Certificado Digital (*.pfx *.p12)"))
                              .value_or(QString());
  if (arquivo.isEmpty()) return;
  e_.certificadoLocalCaminho = arquivo;
  mensagemTesteCertificado_.reset();
  certificadoTesteOk_.reset();
  construir();
}

// Checks the chosen certificate: the file must exist and be readable, a password must be at hand,
// and the service must be able to open it. Each failure goes through falhar, which ends the busy
// state, keeps the message for the card and redraws; success also stores the holder's data in e_.
void TerminalFormScreen::testarEValidarCertificadoLocal() {
  QPointer<TerminalFormScreen> self(this);
  auto falhar = [self](const QString& msg) {
    if (!self) return;
    self->validandoCertificado_ = false;
    self->certificadoTesteOk_ = false;
    self->mensagemTesteCertificado_ = QStringLiteral("Erro: ") + msg;
    self->construir();
    AppToast::error(self, QStringLiteral("Falha no teste: ") + msg);
  };
  // Set before the checks, and falhar clears it again, so each early return must go through falhar
  // or the button would stay busy.
  validandoCertificado_ = true;
  mensagemTesteCertificado_.reset();
  if (e_.certificadoLocalTipo != QLatin1String("A1_ARQUIVO")) {
    // The user's personal store exists only on Windows.
    falhar(e_.certificadoLocalCaminho.value_or(QString()).isEmpty()
               ? QStringLiteral("Selecione um certificado instalado no Windows")
               : QStringLiteral("Certificado não encontrado no repositório do Windows"));
    return;
  }
  const QString caminho = e_.certificadoLocalCaminho.value_or(QString());
  if (caminho.isEmpty()) return falhar(QStringLiteral("Selecione o arquivo do certificado (.pfx ou .p12)"));
  QFile arquivo(caminho);
  if (!arquivo.exists()) return falhar(QStringLiteral("Arquivo não encontrado no caminho especificado: ") + caminho);
  if (!arquivo.open(QIODevice::ReadOnly)) return falhar(QStringLiteral("Não foi possível ler o arquivo: ") + caminho);
  const QByteArray bytes = arquivo.readAll();
  // The typed password takes precedence over the stored one, without spaces at its ends. With
  // neither, the test stops here; the stored one is deciphered only when it is needed. If that
  // yields nothing, an empty password goes to the service, which then decides.
  QString senha = e_.certificadoLocalSenhaDigitada.trimmed();
  if (senha.isEmpty()) {
    if (computador_.certificadoLocalSenha.value_or(QString()).isEmpty()) {
      return falhar(QStringLiteral("Informe a senha do certificado para validação"));
    }
    senha = CriptografiaFiscalService::instance()
                .descriptografarSenhaBase64(computador_.certificadoLocalSenha,
                                            computador_.certificadoLocalNonce.value_or(QString()))
                .value_or(QString());
  }
  // Redrawn before the service is called, so the button shows its busy state while the certificate
  // is examined.
  construir();
  CertificadoDigitalService::instance().validarEParsearCertificadoPfxAsync(
      this, bytes, senha, [self, falhar](CertificadoParseResult r) {
        if (!self) return;
        if (!r.sucesso) return falhar(r.mensagemErro.value_or(QStringLiteral("Falha ao validar certificado")));
        // The holder, CNPJ and expiry date go into e_ before the readiness check, which copies
        // them into the terminal it evaluates. They are also there for the later save; the test
        // itself stores nothing in the database.
        self->e_.certificadoLocalTitular = r.titular;
        self->e_.certificadoLocalCnpj = r.cnpj;
        self->e_.certificadoLocalValidade = r.dataValidade;
        self->certificadoTesteOk_ = true;
        self->mensagemTesteCertificado_ =
            QStringLiteral("Certificado validado com sucesso! Titular: %1 | Validade: %2")
                .arg(r.titular, r.dataValidade ? dataBr(r.dataValidade) : QStringLiteral("N/D"));
        self->validandoCertificado_ = false;
        self->recarregarProntidaoFiscal();
        self->construir();
        AppToast::info(self, QStringLiteral("Certificado local validado com sucesso!"));
      });
}

// One panel serves both kinds: nfce selects the members it reads and writes, so each kind has its
// own list, choice and entry fields. It shows the assigned series with its next number and, on
// request, the fields for registering a new one.
QWidget* TerminalFormScreen::painelSerie(bool nfce) {
  QPointer<TerminalFormScreen> self(this);
  const QString modelo = nfce ? QStringLiteral("NFC-e") : QStringLiteral("NF-e");
  const auto& lista = nfce ? sequenciasNfce_ : sequenciasNfe_;
  const std::optional<QString>& serie = nfce ? e_.serieNfce : e_.serieNfe;
  const bool criando = nfce ? criandoSerieNfce_ : criandoSerieNfe_;
  QList<QWidget*> c;
  auto* alternar =
      AppButton::ghost(criando ? QStringLiteral("close") : QStringLiteral("add"),
                       criando ? QStringLiteral("Cancelar") : QStringLiteral("Nova Série ") + modelo, [self, nfce] {
                         if (!self) return;
                         (nfce ? self->criandoSerieNfce_ : self->criandoSerieNfe_) =
                             !(nfce ? self->criandoSerieNfce_ : self->criandoSerieNfe_);
                         depois(self, &TerminalFormScreen::construir);
                       });
  c << linhaTerminal({{rotuloTerminal(nfce ? QStringLiteral("Série Atribuída para NFC-e (Modelo 65)")
                                           : QStringLiteral("Série Atribuída para NF-e (Modelo 55)"),
                                      QStringLiteral("font-weight:700;")),
                       1},
                      {alternar, 0}});
  if (criando) {
    c << linhaTerminal({{campoTerminal(QStringLiteral("Número da Série *"), nfce ? novaSerieNfce_ : novaSerieNfe_,
                                       nfce ? QStringLiteral("Ex: 1, 2, 10") : QStringLiteral("Ex: 1, 2"),
                                       [self, nfce](const QString& t) {
                                         if (self) (nfce ? self->novaSerieNfce_ : self->novaSerieNfe_) = t;
                                       }),
                         2},
                        {campoTerminal(QStringLiteral("Primeiro Número"), nfce ? numeroInicialNfce_ : numeroInicialNfe_,
                                       QStringLiteral("Ex: 1"),
                                       [self, nfce](const QString& t) {
                                         if (self) (nfce ? self->numeroInicialNfce_ : self->numeroInicialNfe_) = t;
                                       }),
                         1},
                        {AppButton::primary(QStringLiteral("Cadastrar Série"),
                                            [self, nfce] {
                                              if (self) self->salvarNovaSerie(nfce);
                                            }),
                         0}});
  }
  QList<AppDropdownItem> itens{{QVariant(), QStringLiteral("Nenhuma série vinculada (Não emitir)"), {}}};
  // The initial text doubles as the sign that no series has matched yet. With series "1" chosen
  // and 41 as its last number, it becomes "42"; the first match counts. It is for information
  // only: opening the panel reserves no number.
  QString proximo = QStringLiteral("Não definida");
  for (const auto& s : lista) {
    itens << AppDropdownItem{
        s.serie, QStringLiteral("Série %1 (Último emitido: %2)").arg(s.serie).arg(s.ultimoNumero), {}};
    if (serie && s.serie == *serie && proximo == QLatin1String("Não definida"))
      proximo = QString::number(s.ultimoNumero + 1);
  }
  // A chosen series that is missing from the list gets an entry of its own, without a last number,
  // so the dropdown can still show what is assigned. Its next number then stays "Não definida".
  if (serie && proximo == QLatin1String("Não definida"))
    itens << AppDropdownItem{*serie, QStringLiteral("Série ") + *serie, {}};
  auto* d = dropdownTerminal(
      QStringLiteral("Série %1 Atribuída").arg(modelo), serie ? QVariant(*serie) : QVariant(), itens,
      [self, nfce](const QVariant& v) {
        if (!self) return;
        (nfce ? self->e_.serieNfce : self->e_.serieNfe) = textoOuNada(v);
        // The assigned series is one of the conditions on the readiness card, so a change leads to
        // a new evaluation, queued because it replaces this dropdown. Choosing "none" stores
        // nullopt.
        depois(self, &TerminalFormScreen::recarregarProntidaoFiscal);
      },
      true);
  d->setObjectName(nfce ? QStringLiteral("dropdownSerieNfce") : QStringLiteral("dropdownSerieNfe"));
  c << linhaTerminal({{d, 3},
                      {colunaTerminal({rotuloTerminal(QStringLiteral("Próximo Número %1 (Consulta)").arg(modelo),
                                                      QStringLiteral("color:#64748B;")),
                                       rotuloTerminal(proximo, QStringLiteral("font-weight:700;"))},
                                      2),
                       2}});
  return caixaTerminal(nfce ? QStringLiteral("painelSerieNfce") : QStringLiteral("painelSerieNfe"),
                       QStringLiteral("#F8FAFC"), QStringLiteral("#E2E8F0"), colunaTerminal(c, 8));
}

// Puts together the readiness card, the environment banner, the certificate, the two emission
// boxes and a series panel for each kind switched on. A terminal in non-fiscal mode sees neither
// banner nor certificate, because it has no use for them.
QWidget* TerminalFormScreen::secaoFiscal() {
  QPointer<TerminalFormScreen> self(this);
  auto* acao = AppButton::ghost(QStringLiteral("push_pin"), QStringLiteral("Administração Central de Séries"), [self] {
    if (!self) return;
    // Empty ids are passed on as nullopt, so the central page is not asked for a company or branch
    // with an empty id. The callback reads the series again, since they may have been changed
    // there.
    const std::optional<QString> empresa =
        self->computador_.empresaId.isEmpty() ? std::nullopt : std::optional<QString>(self->computador_.empresaId);
    const std::optional<QString> loja =
        self->e_.filialId.isEmpty() ? std::nullopt : std::optional<QString>(self->e_.filialId);
    abrirNumeracaoFiscal(self, empresa, loja, [self] {
      if (self) self->recarregarSequencias();
    });
  });
  QList<QWidget*> c{cardProntidao()};
  if (e_.emitirNfce || e_.emitirNfe) {
    const bool producao = ambienteFiscal_ == QLatin1String("PRODUCAO");
    c << caixaTerminal(QStringLiteral("bannerAmbienteFiscal"),
                       producao ? QStringLiteral("#F8FAFC") : QStringLiteral("#FFFBEB"),
                       producao ? QStringLiteral("#E2E8F0") : QStringLiteral("#FDE68A"),
                       rotuloTerminal(QStringLiteral("Ambiente Fiscal Herdado da Empresa: ") +
                                          (producao ? QStringLiteral("PRODUÇÃO (Com validade jurídica real)")
                                                    : QStringLiteral("HOMOLOGAÇÃO (Ambiente de Testes da SEFAZ)")),
                                      producao ? QString() : QStringLiteral("color:#B45309;")));
    c << cardCertificado();
  }
  auto caixa = [self](const QString& texto, const QString& linha, bool valor, bool nfce) {
    auto* cb = new QCheckBox(texto);
    cb->setObjectName(nfce ? QStringLiteral("checkEmitirNfce") : QStringLiteral("checkEmitirNfe"));
    cb->setChecked(valor);
    // The box itself is the connection's context, so the connection ends with it when the form is
    // rebuilt.
    QObject::connect(cb, &QCheckBox::toggled, cb, [self, nfce](bool v) {
      if (!self) return;
      (nfce ? self->e_.emitirNfce : self->e_.emitirNfe) = v;
      auto& serie = nfce ? self->e_.serieNfce : self->e_.serieNfe;
      const auto& lista = nfce ? self->sequenciasNfce_ : self->sequenciasNfe_;
      // Switching a kind on without a series takes the first of the list, so the terminal does not
      // start without one. A series chosen earlier is kept, and switching off does not clear it,
      // so it is back when the box is ticked again.
      if (v && !serie && !lista.isEmpty()) serie = lista.first().serie;
      depois(self, &TerminalFormScreen::recarregarProntidaoFiscal);
    });
    return colunaTerminal({cb, rotuloTerminal(linha, QStringLiteral("color:#64748B;"))}, 2);
  };
  c << caixaTerminal(
      QStringLiteral("caixaEmissao"), QStringLiteral("#FFFFFF"), QStringLiteral("#E2E8F0"),
      colunaTerminal(
          {caixa(QStringLiteral("Emitir NFC-e (Cupom Fiscal Eletrônico - Modelo 65)"),
                 QStringLiteral("Recomendado para caixas de frente de loja com emissão direta ao consumidor."),
                 e_.emitirNfce, true),
           caixa(QStringLiteral("Emitir NF-e (Nota Fiscal Eletrônica - Modelo 55)"),
                 QStringLiteral("Recomendado para computadores do escritório que faturam notas grandes em "
                                "folha A4."),
                 e_.emitirNfe, false)}));
  if (e_.emitirNfce) c << painelSerie(true);
  if (e_.emitirNfe) c << painelSerie(false);
  c << caixaTerminal(
      QStringLiteral("notaDuplicidade"), QStringLiteral("#F1F5F9"), QStringLiteral("#E2E8F0"),
      rotuloTerminal(QStringLiteral("Proteção Real contra Duplicidade: A numeração fiscal é controlada "
                                    "atomicamente com trava transacional no banco e reserva sequencial "
                                    "exclusiva. Mesmo em contingência offline ou queda de energia, as séries "
                                    "atribuídas operam de forma isolada sem sobreposição de números."),
                     QStringLiteral("color:#475569;")));
  return new AppFormSection(QStringLiteral("FISCAL E SEFAZ"), colunaTerminal(c),
                            QStringLiteral("Emissão fiscal, séries autorizadas, origem do certificado digital e "
                                           "prontidão fiscal deste terminal."),
                            true, acao);
}

// Offers to discard the numbers this terminal has reserved. The count is read again rather than
// taken from pendenciasFiscais_, because reservations may have changed since the form was opened.
// With none left, a notice takes the place of the question.
void TerminalFormScreen::mostrarPendencias() {
  QPointer<TerminalFormScreen> self(this);
  int total = 0;
  try {
    total = deps_.sequencias->obterPendenciasPorTerminal(computador_.id);
  } catch (const std::exception&) {
    return;
  }
  Pergunta p;
  p.titulo = QStringLiteral("Pendências Fiscais (%1)").arg(total);
  p.texto = total == 0 ? QStringLiteral("Nenhuma pendência fiscal registrada para este terminal.")
                       : QStringLiteral(
                             "Se você não opera em modo fiscal ou estas notas foram testes, você pode descartar "
                             "as reservas para regularizar o terminal.");
  p.confirmar = QStringLiteral("Descartar Reservas Órfãs");
  p.perigo = true;
  if (total == 0) {
    AppToast::info(this, p.texto);
    return;
  }
  // The outcome is shown by the count read after the discard: the field, the readiness card and
  // the message all follow it, so reservations that could not be discarded stay visible.
  perguntar(p, [self](bool sim) {
    if (!self || !sim) return;
    try {
      TerminalConfiguracaoService().descartarReservasOrfas(self->computador_.id,
                                                           QStringLiteral("Descarte manual pelo operador"));
      // what is left is read from the reservations, not assumed to be none
      const int restantes = self->deps_.sequencias->obterPendenciasPorTerminal(self->computador_.id);
      self->pendenciasFiscais_ = restantes;
      self->recarregarProntidaoFiscal();
      if (restantes > 0)
        AppToast::error(self, QStringLiteral("Ainda há %1 neste terminal.")
                                  .arg(Plural::contagem(restantes, QStringLiteral("pendência fiscal"),
                                                        QStringLiteral("pendências fiscais"))));
      else
        AppToast::info(self, QStringLiteral("Pendências fiscais descartadas com sucesso."));
    } catch (const AppException& ex) {
      AppToast::error(self, ex.mensagem());
    } catch (const std::exception& ex) {
      AppToast::error(self,
                      QStringLiteral("Não foi possível descartar as pendências: ") + QString::fromUtf8(ex.what()));
    }
  });
}

// ---- backup ----

QWidget* TerminalFormScreen::secaoBackup() {
  // Holds the backup folder, which can be typed or picked, and below it facts about the computer
  // that are only displayed.
  QPointer<TerminalFormScreen> self(this);
  QList<QWidget*> c;
  c << rotuloTerminal(QStringLiteral("Cópia de Segurança Local (Backup)"), QStringLiteral("font-weight:700;"));
  AppTextField::Options pasta;
  pasta.label = QStringLiteral("Diretório de Backup Local");
  pasta.isRequired = true;
  pasta.initialValue = e_.pastaBackup;
  pasta.hint = QStringLiteral("Ex: /home/loja/backups");
  pasta.onChanged = [self](const QString& t) {
    if (self) self->e_.pastaBackup = t;
  };
  c << linhaTerminal({{new AppTextField(pasta), 1},
                      {AppButton::primary(QStringLiteral("Selecionar Pasta"),
                                          [self] {
                                            if (self) self->selecionarPastaBackup();
                                          }),
                       0}});
  c << rotuloTerminal(QStringLiteral("Informações de Rede e Hardware do Computador"),
                      QStringLiteral("font-weight:700;"));
  auto item = [](const QString& rotulo, const QString& valor) {
    return colunaTerminal({rotuloTerminal(rotulo, QStringLiteral("color:#64748B; font-size:11px; font-weight:600;")),
                           rotuloTerminal(valor, QStringLiteral("color:#0F172A; font-size:13px; font-weight:600;"))},
                          2);
  };
  auto* grade = new QWidget;
  auto* g = new QGridLayout(grade);
  g->setHorizontalSpacing(28);
  g->setVerticalSpacing(14);
  const QList<QWidget*> itens{
      item(QStringLiteral("Sistema Operacional"), computador_.sistemaOperacional.value_or(QStringLiteral("windows"))),
      item(QStringLiteral("Endereço IP Local"), computador_.ipLocal.value_or(QStringLiteral("127.0.0.1"))),
      item(QStringLiteral("Hostname na Rede"), computador_.hostname.value_or(ComputadorLocal::nomeHost())),
      item(QStringLiteral("Identificador do Terminal (Device ID)"),
           computador_.deviceId.value_or(QStringLiteral("Gerado automaticamente"))),
      item(QStringLiteral("Versão do Balcora"), computador_.versaoApp.value_or(QStringLiteral("1.0.0"))),
      item(QStringLiteral("Última Comunicação"),
           computador_.ultimaComunicacao
               ? computador_.ultimaComunicacao->toString(Qt::ISODate).left(19).replace('T', ' ')
               : QStringLiteral("Sem registro")),
  };
  for (int i = 0; i < itens.size(); ++i) g->addWidget(itens[i], i / 3, i % 3);
  c << caixaTerminal(QStringLiteral("caixaInfoHardware"), QStringLiteral("#F8FAFC"), QStringLiteral("#E2E8F0"), grade);
  return new AppFormSection(QStringLiteral("BACKUP E INFORMAÇÕES DO COMPUTADOR"), colunaTerminal(c),
                            QStringLiteral("Cópia de segurança local e telemetria operacional deste computador."));
}

// A cancelled picker gives an empty path, which is ignored so that the present folder is not lost.
// The rebuild is needed to bring the chosen path into the text field.
void TerminalFormScreen::selecionarPastaBackup() {
  const QString pasta =
      SeletorArquivos::escolherPasta(QStringLiteral("Diretório de Backup Local"), e_.pastaBackup).value_or(QString());
  if (pasta.isEmpty()) return;
  e_.pastaBackup = pasta;
  construir();
}

// ---- save and deactivation ----

void TerminalFormScreen::perguntar(const Pergunta& p, std::function<void(bool)> responder) {
  // A function given in deps_ replaces the dialog. The answer may come after this call has
  // returned, so callers leave their own method right after asking and put the rest of the work
  // into responder.
  if (deps_.perguntar) {
    deps_.perguntar(p, std::move(responder));
    return;
  }
  AppConfirmDialog::show(this, p.titulo, p.texto, p.confirmar, std::move(responder), {}, p.perigo);
}

void TerminalFormScreen::abrirCentralPagamentos() {
  if (deps_.abrirCentralPagamentos) {
    deps_.abrirCentralPagamentos();
    return;
  }
  // no page stack given: the settings open as a window of their own
  auto* tela = new ConfiguracoesPagamentosScreen({}, this);
  // Without the window flag a widget with a parent would be drawn inside the form. The parent
  // still owns it, so it closes with this screen, and WA_DeleteOnClose frees it when the user
  // closes it earlier.
  tela->setWindowFlag(Qt::Window);
  tela->setAttribute(Qt::WA_DeleteOnClose);
  tela->resize(1200, 800);
  tela->show();
}

// The screen does not remove itself; it tells its host, which decides what to show next. Without
// onFechar nothing happens.
void TerminalFormScreen::fechar() {
  if (deps_.onFechar) deps_.onFechar();
}

// Runs the checks that come before a save and ends in gravar. Each check either stops with a
// message or asks a question, and in the latter case the method returns and the answer carries on.
// Nothing is stored until gravar, apart from reservations discarded at the operator's word.
void TerminalFormScreen::salvar() {
  Log::info(QStringLiteral("[TerminalFormScreen] Solicitado salvamento do terminal %1...").arg(computador_.id));
  if (salvando_) return;
  if (e_.nome.trimmed().isEmpty()) {
    if (campoNome_) campoNome_->setErrorText(QStringLiteral("Informe o nome do terminal"));
    AppToast::error(this, QStringLiteral("Por favor, preencha os campos obrigatórios destacados."));
    return;
  }
  QPointer<TerminalFormScreen> self(this);
  TerminalConfiguracaoService servico;
  const auto anterior = computador_.serieNfce;
  // A change of series counts only when there was one before and another is chosen now: from "1"
  // to "2" it holds, while assigning the first series to a terminal does not count, since no
  // numbers of an earlier series can be left behind.
  const bool trocaSerie =
      e_.emitirNfce && anterior && !anterior->isEmpty() && e_.serieNfce && *e_.serieNfce != *anterior;
  const bool naoFiscal = !e_.emitirNfce && !e_.emitirNfe;

  // Numbers still reserved: discarded only on the operator's answer, never while documents wait.
  if ((trocaSerie || naoFiscal) && pendenciasFiscais_ > 0) {
    // Documents that still wait for transmission block the change altogether, as their numbers are
    // in use; mere reservations can be given up. If the count cannot be read, the save stops
    // rather than going on without knowing.
    int documentos = 0;
    try {
      documentos = servico.documentosAguardandoTransmissao(computador_.id);
    } catch (const std::exception& ex) {
      AppToast::error(this, QStringLiteral("Erro ao verificar pendências fiscais: ") + QString::fromUtf8(ex.what()));
      return;
    }
    if (documentos > 0) {
      AppToast::error(
          this, QStringLiteral("Este caixa possui %1 documento(s) fiscal(is) aguardando transmissão. "
                               "Transmita-os antes de %2.")
                    .arg(documentos)
                    .arg(naoFiscal ? QStringLiteral("desligar a emissão fiscal") : QStringLiteral("trocar a série")));
      return;
    }
    Pergunta p;
    p.titulo = QStringLiteral("Documentos Pendentes de Transmissão");
    p.texto = naoFiscal ? QStringLiteral(
                              "Este caixa possui %1 reserva(s) de numeração pendente(s).\n\nAo configurar o terminal "
                              "em Modo Não Fiscal estas reservas serão descartadas.")
                              .arg(pendenciasFiscais_)
                        : QStringLiteral(
                              "Este caixa possui %1 documento(s) fiscal(is) ou reserva(s) de numeração "
                              "pendente(s).\n\nSe estes documentos forem testes anteriores ou vendas canceladas, você "
                              "pode descartar as reservas pendentes para prosseguir com a série \"%2\".")
                              .arg(pendenciasFiscais_)
                              .arg(e_.serieNfce.value_or(QString()));
    p.confirmar = QStringLiteral("Descartar Pendências e Salvar");
    p.perigo = true;
    perguntar(p, [self, naoFiscal](bool sim) {
      // A refusal ends here: nothing is discarded or saved, and the form stays open with its
      // edits.
      if (!self || !sim) return;
      try {
        TerminalConfiguracaoService().descartarReservasOrfas(
            self->computador_.id, naoFiscal ? QStringLiteral("Terminal configurado em Modo Não Fiscal")
                                            : QStringLiteral("Descarte pelo operador na alteração de série"));
      } catch (const AppException& ex) {
        AppToast::error(self, ex.mensagem());
        return;
      }
      // The count must be zero before salvar is called again. The second pass starts from the top
      // with all its checks, and with no reservations left it skips this block; otherwise the same
      // question would come back.
      self->pendenciasFiscais_ = 0;
      self->recarregarProntidaoFiscal();
      self->salvar();
    });
    return;
  }

  // Two terminals issuing under one NFC-e series would compete for the same numbers, so another
  // holder of the series in this branch stops the save. The user may go on without the series and
  // still keep the changes to printers, scale and the rest.
  if (e_.emitirNfce && e_.serieNfce) {
    std::optional<ComputadorModel> outro;
    try {
      outro = servico.terminalComMesmaSerieNfce(e_.filialId, computador_.id, *e_.serieNfce);
    } catch (const std::exception& ex) {
      AppToast::error(this, QStringLiteral("Erro ao verificar séries: ") + QString::fromUtf8(ex.what()));
      return;
    }
    if (outro) {
      Pergunta p;
      p.titulo = QStringLiteral("Conflito de Série Fiscal");
      p.texto = QStringLiteral(
                    "A série NFC-e \"%1\" já está configurada no terminal \"%2\".\n\nDeseja salvar as "
                    "configurações do terminal (balança, impressoras, periféricos) sem atribuir esta série "
                    "duplicada?")
                    .arg(*e_.serieNfce, outro->nome);
      p.confirmar = QStringLiteral("Salvar sem esta série");
      perguntar(p, [self](bool sim) {
        if (!self || !sim) return;
        // Only the series is given up here. The remaining checks have been made by this point, so
        // gravar is called directly, after a redraw that shows the terminal without the series.
        self->e_.serieNfce.reset();
        self->construir();
        self->gravar();
      });
      return;
    }
  }
  gravar();
}

// Writes the terminal and its scale set-up, and then lets the running program know. It makes no
// checks of its own, so it should be reached through salvar.
void TerminalFormScreen::gravar() {
  salvando_ = true;
  // The provider follows from the TEF choice alone: "TEF_DEDICADO" with an integration, "NENHUM"
  // without. carregarIntegracoesEMaquininhas recognises the first of these when a terminal is
  // opened without a stored TEF id.
  QString provedor = QStringLiteral("NENHUM");
  if (e_.tefIntegracaoId && !e_.tefIntegracaoId->isEmpty()) provedor = QStringLiteral("TEF_DEDICADO");
  try {
    // The record and the scale set-up are built from the edits on top of computador_. The third
    // value is the NFC-e series held before this save, so computador_ must not be replaced until
    // the service has run.
    TerminalConfiguracaoService::Salvamento s{e_.montarRegistro(computador_, provedor),
                                              e_.montarConfiguracaoBalanca(computador_), computador_.serieNfce};
    TerminalConfiguracaoService().salvar(s);
    // The service learns of the new record only after it has been stored, so a failed write leaves
    // the program on its old settings. computador_ follows, so that a later comparison is made
    // with what is now saved.
    deps_.terminalService->aplicarComputadorSalvo(s.registro);
    computador_ = s.registro;
    salvando_ = false;
    AppToast::info(this, QStringLiteral("Configurações do terminal \"%1\" salvas com sucesso!").arg(s.registro.nome));
    if (deps_.onSaved) deps_.onSaved();
    // Closing comes last, because the host may dispose of the screen in response; nothing after it
    // touches a member. onSaved is called before it, while the screen is still in place.
    fechar();
  } catch (const std::exception& ex) {
    const auto* app = dynamic_cast<const AppException*>(&ex);
    const QString erro = app ? app->mensagem() : QString::fromUtf8(ex.what());
    Log::warn(QStringLiteral("[TerminalFormScreen] ERRO AO SALVAR TERMINAL: ") + erro);
    salvando_ = false;
    // After a failure the form is drawn again with the edits still in e_, and salvando_ is already
    // false, so the user can correct the cause and save once more.
    construir();
    AppToast::error(this, QStringLiteral("Erro ao salvar configurações do terminal: ") + erro);
  }
}

// What the footer's button does depends on the state in the form. An active terminal is switched
// off and saved; one that is already inactive is archived. Going from active to archived therefore
// takes two confirmations, one for each step.
void TerminalFormScreen::confirmarDesativacaoOuExclusao() {
  QPointer<TerminalFormScreen> self(this);
  // The question uses the name as edited, or the stored one while the field is blank.
  const QString nome = e_.nome.trimmed().isEmpty() ? computador_.nome : e_.nome.trimmed();
  Pergunta p;
  p.perigo = true;
  if (e_.ativo) {
    p.titulo = QStringLiteral("Desativar Terminal");
    p.texto = QStringLiteral(
                  "Deseja desativar o terminal \"%1\"?\n\nTerminais inativos não podem abrir o PDV nem emitir "
                  "documentos fiscais até serem reativados.")
                  .arg(nome);
    p.confirmar = QStringLiteral("Sim, Desativar");
    perguntar(p, [self](bool sim) {
      if (!self || !sim) return;
      // The deactivation goes through the normal save, so all other edits are stored with it and
      // the same checks apply. If one of them stops the save, the form shows the terminal as
      // inactive while the stored row is still unchanged.
      self->e_.ativo = false;
      self->construir();
      self->salvar();
    });
    return;
  }
  p.titulo = QStringLiteral("Inativar Permanentemente");
  p.texto = QStringLiteral("Deseja arquivar e desvincular o terminal \"%1\"?").arg(nome);
  p.confirmar = QStringLiteral("Confirmar");
  perguntar(p, [self, nome](bool sim) {
    if (!self || !sim) return;
    try {
      // Archiving works directly on the stored terminal by its id and does not pass through
      // salvar, so unsaved edits in the form are not written. On failure the form stays open.
      TerminalConfiguracaoService().arquivar(self->computador_.id);
    } catch (const std::exception& ex) {
      AppToast::error(self, QStringLiteral("Erro ao inativar terminal: ") + QString::fromUtf8(ex.what()));
      return;
    }
    // The host is told first, so that it can refresh its list, and the screen closes only at the
    // end.
    if (self->deps_.onSaved) self->deps_.onSaved();
    AppToast::info(self, QStringLiteral("Terminal \"%1\" inativado com sucesso.").arg(nome));
    self->fechar();
  });
}
