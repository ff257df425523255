/*
 * Builds a modal form for one online-billing gateway, tests the typed credentials against that
 * gateway and stores them as the company's row for it. The constructor copies the existing row, if
 * there is one, into the widgets, and montar() turns the widgets back into a model for both the
 * test and the save. The switch, environment, secret visibility, busy flags and last message live
 * in members; handlers change those and then call atualizar(), which pushes them to the widgets.
 * The test runs in the background and may finish after the dialog is gone, while the save runs in
 * the calling thread and closes the dialog only when the row has been read back.
 */
#include "screens/configuracoes/pagamentos/modal_configurar_cobranca_online_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/app_exception.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_toast.h"
#include "core/widgets/payment_provider_links.h"
#include "repositories/cobranca_integracao_repository.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/cobranca/asaas_cobranca_service.h"
#include "services/cobranca/cobranca_hub_service.h"
#include "services/cobranca/efi_bank_cobranca_service.h"
#include "services/cobranca/mercado_pago_cobranca_service.h"
#include "services/cobranca/pagarme_cobranca_service.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_text_field.h"

namespace {

// The label is created without a parent; the layout it is added to gives it one, so the caller has
// to place it in a layout.
QLabel* mcoRotulo(const QString& t, const QString& estilo) {
  auto* l = new QLabel(t);
  l->setWordWrap(true);
  l->setStyleSheet(estilo);
  return l;
}

QString mcoDescricaoDe(CobrancaProvedor p) {
  switch (p) {
    case CobrancaProvedor::ASAAS:
      return QStringLiteral(
          "Emissão de Boleto com QR Code PIX, Cartão Transparente, Links de Pagamento e Assinaturas Recorrentes.");
    case CobrancaProvedor::MERCADO_PAGO:
      return QStringLiteral(
          "Cobranças online com Checkout Transparente, PIX Dinâmico na tela e link de pagamento direto.");
    case CobrancaProvedor::EFI_BANK:
      return QStringLiteral(
          "Especialista em Boleto Híbrido com QR Code PIX, Carnês de cobrança em lote e PIX Oficial Banco Central.");
    case CobrancaProvedor::PAGARME:
      return QStringLiteral(
          "Gateway de alta performance para Cartão de Crédito com antifraude, split de pagamentos e recorrência.");
    // OUTROS is listed instead of using a default branch, so a compiler can warn when a new
    // provider is not handled here. The empty result makes the constructor leave out the
    // description line.
    case CobrancaProvedor::OUTROS:
      break;
  }
  return {};
}

// An empty address means there is no help page: enderecoAjuda() turns it into nullopt, and the
// constructor then adds no help link.
QString mcoAjudaDe(CobrancaProvedor p) {
  switch (p) {
    case CobrancaProvedor::ASAAS:
      return QStringLiteral("https://ajuda.asaas.com/pt-BR/articles/102021-como-gerar-uma-chave-de-api");
    case CobrancaProvedor::MERCADO_PAGO:
      return PaymentProviderLinks::kMercadoPagoCredenciais;
    case CobrancaProvedor::EFI_BANK:
      return QStringLiteral("https://dev.efipay.com.br/docs/api-cobrancas/credenciais");
    case CobrancaProvedor::PAGARME:
      return QStringLiteral("https://docs.pagar.me/reference/chaves-de-acesso");
    case CobrancaProvedor::OUTROS:
      break;
  }
  return {};
}

// Picks the service that testarConexao() calls when the caller passed no adapter of its own.
// OUTROS shares the Asaas one. The Asaas service is a process-wide instance, hence the empty
// deleter; the other services are created for this dialog and freed with the last shared_ptr. The
// null at the end is reached only by a value outside the enum, and testarConexao() reports it as
// an unsupported provider.
std::shared_ptr<CobrancaProvedorInterface> mcoAdaptadorDe(CobrancaProvedor p) {
  switch (p) {
    case CobrancaProvedor::ASAAS:
    case CobrancaProvedor::OUTROS:
      // the shared adapter is not the dialog's to delete
      return std::shared_ptr<CobrancaProvedorInterface>(&AsaasCobrancaService::instance(),
                                                        [](CobrancaProvedorInterface*) {});
    case CobrancaProvedor::EFI_BANK:
      return std::make_shared<EfiBankCobrancaService>();
    case CobrancaProvedor::PAGARME:
      return std::make_shared<PagarMeCobrancaService>();
    case CobrancaProvedor::MERCADO_PAGO:
      return std::make_shared<MercadoPagoCobrancaService>();
  }
  return nullptr;
}

// Keeps "not filled in" distinct from an empty string: "  abc " becomes "abc", while "   " becomes
// nullopt.
std::optional<QString> mcoAparadoOuNada(const QString& t) {
  const QString v = t.trimmed();
  if (v.isEmpty()) return std::nullopt;
  return v;
}

}  // namespace

// The dialog deletes itself on close, so a caller that keeps the returned pointer needs a QPointer
// or must drop it once the dialog closes.
ModalConfigurarCobrancaOnlineDialog* ModalConfigurarCobrancaOnlineDialog::show(QWidget* contexto, Opcoes opcoes) {
  auto* d = new ModalConfigurarCobrancaOnlineDialog(contexto, std::move(opcoes));
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->openOver();
  return d;
}

// The name shown in the title, the help link and the success toast. A provider without its own
// wording here falls back to the general name from CobrancaNomes.
QString ModalConfigurarCobrancaOnlineDialog::nomeExibicao(CobrancaProvedor p) {
  switch (p) {
    case CobrancaProvedor::ASAAS:
      return QStringLiteral("Asaas");
    case CobrancaProvedor::MERCADO_PAGO:
      return QStringLiteral("Mercado Pago (Online)");
    case CobrancaProvedor::EFI_BANK:
      return QStringLiteral("Efí Bank (Gerencianet)");
    case CobrancaProvedor::PAGARME:
      return QStringLiteral("Pagar.me / Stone");
    case CobrancaProvedor::OUTROS:
      break;
  }
  return CobrancaNomes::nome(p);
}

ModalConfigurarCobrancaOnlineDialog::~ModalConfigurarCobrancaOnlineDialog() = default;

ModalConfigurarCobrancaOnlineDialog::ModalConfigurarCobrancaOnlineDialog(QWidget* contexto, Opcoes opcoes)
    : AppOverlayDialog(contexto ? contexto->window() : nullptr, 0.5, true), op_(std::move(opcoes)) {
  // From here on only op_ may be read: opcoes was moved into it by the initializer list.
  setObjectName(QStringLiteral("configurarCobrancaOnlineDialog"));
  setCardMaxWidth(620);
  // An adapter given in the options wins over the built-in choice, which lets a caller replace the
  // gateway the test talks to.
  adaptador_ = op_.adaptador ? op_.adaptador : mcoAdaptadorDe(op_.provedor);
  const bool efi = op_.provedor == CobrancaProvedor::EFI_BANK;
  // The client id and secret are shown for Efí and Pagar.me, but only Efí marks them as required,
  // and only when the integration is active as the dialog opens.
  const bool comCliente = efi || op_.provedor == CobrancaProvedor::PAGARME;
  QString chave, id, segredo, pix;
  // The order is boleto, PIX, link, card. The same positions are used by nomes, padrao_ and
  // montar(), so a change of order has to be made in all of them.
  bool padroes[4] = {false, false, false, false};
  // Without a stored row the fields start blank, no default is ticked, and ativo_ and sandbox_
  // keep their initial member values.
  if (op_.atual) {
    ativo_ = op_.atual->ativo;
    sandbox_ = op_.atual->isSandbox();
    chave = op_.atual->apiKey.value_or(QString()).trimmed();
    id = op_.atual->clientId.value_or(QString());
    segredo = op_.atual->clientSecret.value_or(QString());
    pix = op_.atual->walletId.value_or(QString());
    padroes[0] = op_.atual->provedorPadraoBoleto;
    padroes[1] = op_.atual->provedorPadraoPix;
    padroes[2] = op_.atual->provedorPadraoLink;
    padroes[3] = op_.atual->provedorPadraoCartao;
  }
  // The callbacks below hold this guarded pointer and test it first, so one that fires after the
  // dialog was deleted does nothing.
  QPointer<ModalConfigurarCobrancaOnlineDialog> self(this);
  auto* v = new QVBoxLayout(card());
  v->setContentsMargins(24, 20, 24, 18);
  v->setSpacing(12);

  auto* topo = new QHBoxLayout;
  auto* titulos = new QVBoxLayout;
  titulos->addWidget(mcoRotulo(QStringLiteral("Configurar ") + nomeExibicao(op_.provedor),
                               QStringLiteral("font-size:18px;font-weight:700;color:#0F172A;")));
  if (const QString d = mcoDescricaoDe(op_.provedor); !d.isEmpty())
    titulos->addWidget(mcoRotulo(d, QStringLiteral("color:#64748B;")));
  topo->addLayout(titulos, 1);
  auto* fechar = AppButton::ghost(QStringLiteral("close"), {}, [self] {
    if (self) self->reject();
  });
  fechar->setToolTip(QStringLiteral("Fechar"));
  topo->addWidget(fechar, 0, Qt::AlignTop);
  v->addLayout(topo);

  auto* ativacao = new QFrame;
  ativacao->setObjectName(QStringLiteral("painelAtivacao"));
  ativacao->setStyleSheet(
      QStringLiteral("#painelAtivacao{background:#F8FAFC;border:1px solid #E2E8F0;border-radius:10px;}"));
  auto* ah = new QHBoxLayout(ativacao);
  auto* av = new QVBoxLayout;
  interruptor_ = new AppSwitch(
      ativo_,
      [self](bool x) {
        if (self) self->setAtivo(x);
      },
      QString(), QStringLiteral("Integração Ativada"), QStringLiteral("Integração Desativada"));
  av->addWidget(interruptor_);
  av->addWidget(mcoRotulo(QStringLiteral("Habilita o processamento de cobranças por este provedor."),
                          QStringLiteral("color:#64748B;font-size:12px;")));
  ah->addLayout(av, 1);
  ah->addWidget(new QLabel(QStringLiteral("Ambiente: ")));
  producao_ = new QRadioButton(QStringLiteral("Produção"));
  sandboxBotao_ = new QRadioButton(QStringLiteral("Sandbox"));
  // each choice is tapped, not toggled through a group: a tap on the chosen one swaps them
  for (QRadioButton* b : {producao_, sandboxBotao_}) {
    // Radio buttons under one parent are exclusive by default, and a click on the checked one
    // would then leave it checked. With that off, Qt toggles only the clicked button and
    // atualizar() sets both again from sandbox_.
    b->setAutoExclusive(false);
    ah->addWidget(b);
  }
  // clicked is used because setChecked() does not emit it; with toggled, the setChecked() calls in
  // atualizar() would come back into escolherAmbiente().
  connect(producao_, &QRadioButton::clicked, this, [self] {
    if (self) self->escolherAmbiente(false);
  });
  connect(sandboxBotao_, &QRadioButton::clicked, this, [self] {
    if (self) self->escolherAmbiente(true);
  });
  v->addWidget(ativacao);

  AppTextField::Options ok;
  ok.label = efi ? QStringLiteral("Certificado / Chave de API") : QStringLiteral("Chave de API / Access Token");
  ok.hint = efi ? QStringLiteral("Insira a chave ou token da API")
                : QStringLiteral("Insira o token ou API Key fornecido pelo gateway");
  ok.initialValue = chave;
  ok.obscure = true;
  // Efí may go without this key; testarConexao() and salvar() also let an empty one through for
  // that provider.
  ok.isRequired = ativo_ && !efi;
  apiKey_ = new AppTextField(ok);
  apiKey_->setObjectName(QStringLiteral("campoApiKey"));
  auto* olho = AppButton::ghost(QStringLiteral("visibility"), {}, [self] {
    if (self) self->alternarSegredos();
  });
  olho->setObjectName(QStringLiteral("botaoMostrarSegredos"));
  olho->setToolTip(QStringLiteral("Mostrar ou ocultar"));
  apiKey_->setSuffixWidget(olho);
  v->addWidget(apiKey_);

  if (comCliente) {
    auto* linha = new QHBoxLayout;
    AppTextField::Options oi;
    oi.label = QStringLiteral("Client ID");
    oi.hint = QStringLiteral("Identificador do aplicativo");
    oi.initialValue = id;
    oi.isRequired = efi && ativo_;
    clientId_ = new AppTextField(oi);
    AppTextField::Options os;
    os.label = QStringLiteral("Client Secret");
    os.hint = QStringLiteral("Chave secreta do aplicativo");
    os.initialValue = segredo;
    os.isRequired = efi && ativo_;
    os.obscure = true;
    clientSecret_ = new AppTextField(os);
    linha->addWidget(clientId_);
    linha->addWidget(clientSecret_);
    v->addLayout(linha);
  } else {
    // not shown for this gateway: what it had is saved back as it was
    clientId_ = new AppTextField({.initialValue = id}, this);
    clientSecret_ = new AppTextField({.initialValue = segredo}, this);
    clientId_->hide();
    clientSecret_->hide();
  }
  AppTextField::Options op;
  op.label = QStringLiteral("Chave PIX Cadastrada na Conta");
  op.hint = QStringLiteral("CNPJ, CPF, E-mail, Telefone ou Chave Aleatória");
  op.initialValue = pix;
  // This field is loaded from walletId and montar() writes it back there.
  chavePix_ = new AppTextField(op);
  v->addWidget(chavePix_);

  auto* painel = new QFrame;
  painel->setObjectName(QStringLiteral("painelPadroes"));
  painel->setStyleSheet(QStringLiteral("#painelPadroes{border:1px solid #E2E8F0;border-radius:10px;}"));
  auto* pv = new QVBoxLayout(painel);
  pv->addWidget(mcoRotulo(QStringLiteral("DEFINIR COMO PROVEDOR PADRÃO:"),
                          QStringLiteral("font-size:11px;font-weight:700;color:#475569;")));
  auto* grade = new QHBoxLayout;
  const QString nomes[4] = {QStringLiteral("Boleto Bancário"), QStringLiteral("PIX Cobrança"),
                            QStringLiteral("Link de Pagamento"), QStringLiteral("Cartão Online / Recorrência")};
  for (int i = 0; i < 4; ++i) {
    padrao_[i] = new QCheckBox(nomes[i]);
    padrao_[i]->setChecked(padroes[i]);
    grade->addWidget(padrao_[i]);
  }
  pv->addLayout(grade);
  v->addWidget(painel);

  // Stays hidden until mostrar() sets a message; atualizar() decides its visibility afterwards.
  resultado_ = new QLabel;
  resultado_->setObjectName(QStringLiteral("resultadoConfiguracao"));
  resultado_->setWordWrap(true);
  resultado_->hide();
  v->addWidget(resultado_);

  if (enderecoAjuda()) {
    auto* ajuda = AppButton::ghost(
        QStringLiteral("help"),
        QStringLiteral("Como obter as credenciais na sua conta ") + nomeExibicao(op_.provedor) + QStringLiteral("?"),
        [self] {
          if (self) self->abrirAjuda();
        });
    ajuda->setObjectName(QStringLiteral("linkAjudaCredenciais"));
    v->addWidget(ajuda, 0, Qt::AlignLeft);
  }

  auto* rodape = new QHBoxLayout;
  testar_ = AppButton::secondary(QStringLiteral("Testar Conexão"), [self] {
    if (self) self->testarConexao();
  });
  testar_->setLoadingLabel(QStringLiteral("Testando conexão..."));
  rodape->addWidget(testar_);
  rodape->addStretch(1);
  cancelar_ = AppButton::ghost({}, QStringLiteral("Cancelar"), [self] {
    if (self) self->reject();
  });
  rodape->addWidget(cancelar_);
  salvar_ = AppButton::primary(QStringLiteral("Salvar Configuração"), [self] {
    if (self) self->salvar();
  });
  rodape->addWidget(salvar_);
  v->addLayout(rodape);
  // Has to come last: atualizar() dereferences the switch, the radio buttons, the fields and the
  // footer buttons, so all of them must have been created.
  atualizar();
}

std::optional<QString> ModalConfigurarCobrancaOnlineDialog::enderecoAjuda() const {
  const QString a = mcoAjudaDe(op_.provedor);
  if (a.isEmpty()) return std::nullopt;
  return a;
}

void ModalConfigurarCobrancaOnlineDialog::setAtivo(bool v) {
  ativo_ = v;
  atualizar();
}

// Either button flips the environment. With production chosen (sandbox_ false), a tap on Produção
// gives escolhido = true and sandbox_ = true; a tap on Sandbox gives escolhido = false and also
// sandbox_ = true. The handler depends on sandbox_ alone, since Qt has already changed the clicked
// button's own check mark.
void ModalConfigurarCobrancaOnlineDialog::escolherAmbiente(bool sandboxTocado) {
  // tapping the chosen environment deselects it, which chooses the other one
  const bool escolhido = sandboxTocado ? sandbox_ : !sandbox_;
  sandbox_ = escolhido ? !sandboxTocado : sandboxTocado;
  atualizar();
}

// One flag drives both the API key and the client secret, so the eye button in the key field
// reveals or hides the two together.
void ModalConfigurarCobrancaOnlineDialog::alternarSegredos() {
  mostrarSegredos_ = !mostrarSegredos_;
  atualizar();
}

void ModalConfigurarCobrancaOnlineDialog::abrirAjuda() {
  if (auto a = enderecoAjuda()) PaymentProviderLinks::abrirUrlOuCopiar(this, *a);
}

// The single place where state reaches the widgets. It can be called repeatedly: it reads members
// and changes none, so a handler sets its member first and calls this after.
void ModalConfigurarCobrancaOnlineDialog::atualizar() {
  interruptor_->setValue(ativo_);
  producao_->setChecked(!sandbox_);
  sandboxBotao_->setChecked(sandbox_);
  apiKey_->setObscure(!mostrarSegredos_);
  clientSecret_->setObscure(!mostrarSegredos_);
  if (resultado_) {
    // The message stays through unrelated redraws, such as a change of the switch, until another
    // one replaces it or a new test clears it.
    resultado_->setVisible(mensagem_.has_value());
    if (mensagem_) {
      resultado_->setText((sucesso_ ? QStringLiteral("✔ ") : QStringLiteral("✖ ")) + *mensagem_);
      resultado_->setStyleSheet(
          sucesso_ ? QStringLiteral("background:#DCFCE7;color:#166534;border-radius:8px;padding:8px;")
                   : QStringLiteral("background:#FEE2E2;color:#991B1B;border-radius:8px;padding:8px;"));
    }
  }
  testar_->setLoading(testando_);
  testar_->setEnabled(!testando_);
  salvar_->setLoading(salvando_);
  salvar_->setEnabled(!salvando_);
  // Cancelar is blocked during a save but not during a test, whose late result is dropped if the
  // dialog is gone.
  cancelar_->setEnabled(!salvando_);
}

void ModalConfigurarCobrancaOnlineDialog::mostrar(const QString& texto, bool sucesso) {
  mensagem_ = texto;
  sucesso_ = sucesso;
  atualizar();
}

// Reads the widgets, so it must run in the GUI thread; the test therefore builds its model before
// starting the worker.
CobrancaIntegracaoModel ModalConfigurarCobrancaOnlineDialog::montar(bool paraSalvar) const {
  CobrancaIntegracaoModel::Campos c;
  c.empresaId = op_.empresaId;
  c.provedor = op_.provedor;
  c.ativo = ativo_;
  // The stored id is carried over only for a save, so that the existing row keeps its identity. A
  // model built for a test does not carry it.
  if (paraSalvar && op_.atual) c.id = op_.atual->id;
  c.ambiente = sandbox_ ? QStringLiteral("SANDBOX") : QStringLiteral("PRODUCAO");
  // Unlike the three optional fields below, a blank key is passed on as an empty string and not as
  // nullopt.
  c.apiKey = apiKey_->text().trimmed();
  c.clientId = mcoAparadoOuNada(clientId_->text());
  c.clientSecret = mcoAparadoOuNada(clientSecret_->text());
  c.walletId = mcoAparadoOuNada(chavePix_->text());
  c.provedorPadraoBoleto = padrao_[0]->isChecked();
  c.provedorPadraoPix = padrao_[1]->isChecked();
  c.provedorPadraoLink = padrao_[2]->isChecked();
  c.provedorPadraoCartao = padrao_[3]->isChecked();
  return CobrancaIntegracaoModel::criar(c);
}

void ModalConfigurarCobrancaOnlineDialog::testarConexao() {
  if (testando_) return;
  // The key is demanded here even when the integration is switched off, because without it there
  // is nothing to test. salvar() demands it only for an active integration.
  if (apiKey_->text().trimmed().isEmpty() && op_.provedor != CobrancaProvedor::EFI_BANK) {
    mostrar(QStringLiteral("Informe a Chave de API / Token antes de testar."), false);
    return;
  }
  testando_ = true;
  // Clears the previous outcome, so an old success or failure is not on display while the new test
  // runs.
  mensagem_.reset();
  atualizar();
  const CobrancaIntegracaoModel config = montar(false);
  // The worker gets its own copies of the adapter pointer, the model and the provider. It touches
  // no member or widget, and the adapter stays alive even if the dialog is closed meanwhile.
  const std::shared_ptr<CobrancaProvedorInterface> adaptador = adaptador_;
  const CobrancaProvedor provedor = op_.provedor;
  QPointer<ModalConfigurarCobrancaOnlineDialog> self(this);
  runInBackground<bool>(
      this,
      [adaptador, config, provedor]() -> bool {
        // Thrown inside the worker so that it reaches the user through the same error branch as a
        // failed connection.
        if (!adaptador) throw AppException(CobrancaHubService::kNaoSuportado + CobrancaNomes::nome(provedor));
        return adaptador->testarConexao(config);
      },
      [self](bool ok, std::exception_ptr erro) {
        if (!self) return;
        self->testando_ = false;
        // The exception is checked before ok, because ok says nothing about the credentials when
        // the call threw. A plain false means that the adapter answered but did not accept them.
        if (erro)
          self->mostrar(QStringLiteral("Erro ao conectar: ") + describeException(erro), false);
        else if (ok)
          self->mostrar(QStringLiteral("Conexão efetuada com sucesso! Credenciais válidas."), true);
        else
          self->mostrar(QStringLiteral("Não foi possível validar as credenciais. Verifique a chave e tente novamente."),
                        false);
      });
}

void ModalConfigurarCobrancaOnlineDialog::salvar() {
  if (salvando_) return;
  // An integration that is switched off can be saved without a key, so it can be disabled or
  // prepared before the credentials are at hand.
  if (apiKey_->text().trimmed().isEmpty() && op_.provedor != CobrancaProvedor::EFI_BANK && ativo_) {
    mostrar(QStringLiteral("A Chave de API / Token não pode ficar vazia com a integração ativa."), false);
    return;
  }
  salvando_ = true;
  atualizar();
  const CobrancaIntegracaoModel config = montar(true);
  try {
    // Comes before the repository is used: if this check throws, nothing is written and the catch
    // below shows the reason. The returned object is held until the write and the read-back are
    // done.
    const auto ato = GuardaDeAcesso::exigirGestaoDaEmpresa(QStringLiteral("alterar as configurações de pagamento"));
    const CobrancaIntegracaoRepository repo(op_.database);
    repo.save(config);
    // the success is told only once the row reads back
    const auto lido = repo.getByProvedor(config.empresaId, config.provedor);
    // The lookup goes by company and provider, so comparing the id also catches the case where a
    // different row answers for that pair.
    if (!lido || lido->id != config.id)
      throw AppException(QStringLiteral("a configuração não foi encontrada após salvar."));
  } catch (const std::exception& e) {
    // Releases the buttons and leaves the dialog open with everything typed, so the user can try
    // again.
    salvando_ = false;
    mostrar(QStringLiteral("Erro ao salvar no banco local: ") + QString::fromUtf8(e.what()), false);
    return;
  }
  // The caller is told only after a confirmed write, and while the dialog is still open. salvando_
  // stays true on this path, so a second click cannot start another save.
  if (op_.aoSalvar) op_.aoSalvar(config);
  // The parent and the name are taken before accept(), because the dialog is set to delete itself
  // on close and nothing after that call should read its members. The toast goes over the parent,
  // which outlives the dialog.
  QWidget* onde = parentWidget();
  const QString nome = nomeExibicao(op_.provedor);
  accept();
  AppToast::success(onde, QStringLiteral("Configurações de ") + nome + QStringLiteral(" atualizadas com sucesso."));
}
