#include "screens/configuracoes/pagamentos/modal_configurar_stone_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/database/database_helper.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_toast.h"
#include "core/widgets/payment_provider_links.h"
#include "repositories/empresa_repository.h"
#include "repositories/pagamento_integracao_repository.h"
#include "screens/configuracoes/pagamentos/payment_provider_help_dialog.h"
#include "screens/configuracoes/pagamentos/provedor_dialog_kit.h"
#include "services/payments/pagamento_erro_helper.h"
#include "services/payments/pagamento_hub_service.h"
#include "services/payments/stone_payment_service.h"
#include "services/sync_service/sync_outbox_port.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_text_field.h"

ModalConfigurarStoneDialog* ModalConfigurarStoneDialog::show(QWidget* contexto, Opcoes opcoes) {
  auto* d = new ModalConfigurarStoneDialog(contexto, std::move(opcoes));
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->openOver();
  return d;
}

ModalConfigurarStoneDialog::~ModalConfigurarStoneDialog() = default;

ModalConfigurarStoneDialog::ModalConfigurarStoneDialog(QWidget* contexto, Opcoes opcoes)
    : AppOverlayDialog(contexto ? contexto->window() : nullptr, 0.5, true), op_(std::move(opcoes)) {
  namespace K = ProvedorDialogKit;
  setObjectName(QStringLiteral("configurarStoneDialog"));
  setCardMaxWidth(820);
  QString account, chave, codigo;
  if (op_.atual) {
    const PagamentoIntegracaoModel& a = *op_.atual;
    ativo_ = a.ativo;
    ambiente_ = a.ambiente;
    account = a.stoneAccountId.value_or(QString());
    codigo = a.merchantCode.value_or(QString());
    chave = a.stoneApiKey;
    referer_ = a.serviceRefererName;
    debito_ = a.suportaForma(QStringLiteral("DEBITO"));
    creditoVista_ = a.suportaForma(QStringLiteral("CREDITO_VISTA"));
    creditoParcelado_ = a.suportaForma(QStringLiteral("CREDITO_PARCELADO"));
    pix_ = a.suportaForma(QStringLiteral("PIX"));
    voucher_ = a.suportaForma(QStringLiteral("VOUCHER")) || a.suportaForma(QStringLiteral("ALIMENTACAO"));
  }
  auto* raiz = new QVBoxLayout(card());
  raiz->setContentsMargins(24, 18, 24, 16);
  K::cabecalho(card(), raiz, QStringLiteral("Configure os dados da sua conta na Stone para conectar as maquininhas."), &ativo_, "stoneAtivo");

  auto* rolagem = new QScrollArea(card());
  rolagem->setWidgetResizable(true);
  rolagem->setFrameShape(QFrame::NoFrame);
  rolagem->setMinimumHeight(320);
  rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* corpo = new QWidget(rolagem);
  auto* c = new QVBoxLayout(corpo);
  c->addWidget(K::caixaAjuda(
      corpo, QStringLiteral("#e8f5e9"), QStringLiteral("Veja o passo a passo ou acesse o site oficial da Stone."), "stoneVerPassoAPasso",
      [this] { PaymentProviderHelpDialog::show(this, 1, PaymentProviderType::STONE); },
      [this] { PaymentProviderLinks::abrirUrlOuCopiar(this, PaymentProviderLinks::kStoneConnect); }));

  c->addWidget(K::titulo(QStringLiteral("DADOS DA INTEGRAÇÃO"), corpo));
  c->addWidget(K::rotulo(QStringLiteral("Informe os dados fornecidos pela Stone para a sua integração."), "secaoSubtitulo", corpo));
  resultado_ = K::rotulo(QString(), "stoneResultadoTeste", corpo);
  resultado_->hide();
  c->addWidget(resultado_);
  comoObter_ = AppButton::ghost(QString(), QStringLiteral("Como obter credenciais?"), [this] {
    PaymentProviderHelpDialog::show(this, 3, PaymentProviderType::STONE);
  }, corpo);
  comoObter_->setObjectName(QStringLiteral("stoneComoObterCredenciais"));
  comoObter_->hide();
  c->addWidget(comoObter_, 0, Qt::AlignLeft);
  AppDropdown::Options amb;
  amb.label = QStringLiteral("Ambiente");
  amb.items = {{QStringLiteral("PRODUCAO"), QStringLiteral("Produção"), {}},
               {QStringLiteral("SANDBOX"), QStringLiteral("Sandbox (Testes)"), {}}};
  amb.value = ambiente_;
  amb.onChanged = [this](const QVariant& v) {
    if (v.isValid()) ambiente_ = v.toString();
  };
  c->addWidget(new AppDropdown(amb, corpo));
  AppTextField::Options ao;
  ao.label = QStringLiteral("Account (Stone)");
  ao.hint = QStringLiteral("Ex.: 197654");
  ao.note = QStringLiteral("É o identificador da sua conta na Stone, fornecido pela Stone durante o processo de integração.");
  ao.initialValue = account;
  account_ = new AppTextField(ao, corpo);
  account_->setObjectName(QStringLiteral("stoneAccount"));
  {
    auto* guia = AppButton::ghost(QString(), QStringLiteral("Como obter?"), [this] {
      PaymentProviderHelpDialog::show(this, 3, PaymentProviderType::STONE);
    }, corpo);
    guia->setObjectName(QStringLiteral("stoneComoObterAccount"));
    c->addWidget(guia, 0, Qt::AlignRight);
  }
  c->addWidget(account_);
  chave_ = new K::CampoSegredo(QStringLiteral("Secret Key (Stone)"), QStringLiteral("Informe a Secret Key fornecida pela Stone"),
                               chave, QStringLiteral("Mostrar chave"), QStringLiteral("Ocultar chave"), corpo);
  chave_->setObjectName(QStringLiteral("stoneChave"));
  {
    auto* guia = AppButton::ghost(QString(), QStringLiteral("Como obter?"), [this] {
      PaymentProviderHelpDialog::show(this, 3, PaymentProviderType::STONE);
    }, corpo);
    guia->setObjectName(QStringLiteral("stoneComoObterChave"));
    c->addWidget(guia, 0, Qt::AlignRight);
  }
  c->addWidget(chave_);
  c->addWidget(K::rotulo(QStringLiteral("É a chave secreta da integração, fornecida pela Stone."), "notaCampo", corpo));
  AppTextField::Options so;
  so.label = QStringLiteral("Stonecode");
  so.hint = QStringLiteral("Ex.: 000000");
  so.note = QStringLiteral("Código do seu estabelecimento na Stone.");
  so.initialValue = codigo;
  stonecode_ = new AppTextField(so, corpo);
  stonecode_->setObjectName(QStringLiteral("stoneStonecode"));
  stonecode_->input()->setInputMethodHints(Qt::ImhDigitsOnly);
  {
    auto* guia = AppButton::ghost(QString(), QStringLiteral("Como obter?"), [this] {
      PaymentProviderHelpDialog::show(this, 3, PaymentProviderType::STONE);
    }, corpo);
    guia->setObjectName(QStringLiteral("stoneComoObterStonecode"));
    c->addWidget(guia, 0, Qt::AlignRight);
  }
  c->addWidget(stonecode_);
  auto* nota = K::rotulo(QStringLiteral("🔒 Suas credenciais são armazenadas localmente para comunicação direta com a API.\n"
                                        "Nunca compartilhe suas credenciais com outras pessoas."),
                         "notaSeguranca", corpo);
  nota->setStyleSheet(QStringLiteral("background:#f5f5f5;padding:8px;border-radius:6px;"));
  c->addWidget(nota);
  c->addWidget(K::titulo(QStringLiteral("FORMAS DE PAGAMENTO"), corpo));
  c->addWidget(K::rotulo(QStringLiteral("Selecione quais formas de pagamento serão processadas por esta integração. As formas "
                                        "habilitadas ficarão disponíveis no PDV."),
                         "secaoSubtitulo", corpo));
  c->addWidget(K::linhaSwitch(corpo, "stoneFormaDebito", QStringLiteral("Débito"),
                              QStringLiteral("Processar pagamentos de débito nas maquininhas Stone"), &debito_));
  c->addWidget(K::linhaSwitch(corpo, "stoneFormaCreditoVista", QStringLiteral("Crédito à vista"),
                              QStringLiteral("Processar pagamentos de crédito à vista nas maquininhas Stone"), &creditoVista_));
  c->addWidget(K::linhaSwitch(corpo, "stoneFormaCreditoParcelado", QStringLiteral("Crédito parcelado"),
                              QStringLiteral("Processar pagamentos parcelados nas maquininhas Stone"), &creditoParcelado_));
  c->addWidget(K::linhaSwitch(corpo, "stoneFormaPix", QStringLiteral("Pix na Maquininha Stone"),
                              QStringLiteral("Gerar QR Code Pix na tela do terminal Stone Connect"), &pix_));
  c->addWidget(K::linhaSwitch(corpo, "stoneFormaVoucher", QStringLiteral("Voucher / Benefício"),
                              QStringLiteral("Processar cartões de refeição e alimentação habilitados na Stone"), &voucher_));
  c->addStretch(1);
  rolagem->setWidget(corpo);
  raiz->addWidget(rolagem, 1);

  auto* rodape = new QHBoxLayout();
  testar_ = AppButton::secondary(QStringLiteral("Testar conexão"), [this] { testarConexao(); }, card());
  testar_->setObjectName(QStringLiteral("stoneTestar"));
  rodape->addWidget(testar_);
  rodape->addStretch(1);
  rodape->addWidget(AppButton::secondary(QStringLiteral("Cancelar"), [this] { close(); }, card()));
  salvar_ = AppButton::primary(QStringLiteral("Salvar alterações"), [this] { salvar(); }, card());
  salvar_->setObjectName(QStringLiteral("stoneSalvar"));
  rodape->addWidget(salvar_);
  raiz->addLayout(rodape);
}

QStringList ModalConfigurarStoneDialog::formas() const {
  QStringList f;
  if (debito_) f << QStringLiteral("DEBITO");
  if (creditoVista_) f << QStringLiteral("CREDITO_VISTA");
  if (creditoParcelado_) f << QStringLiteral("CREDITO_PARCELADO");
  if (pix_) f << QStringLiteral("PIX");
  if (voucher_) f << QStringLiteral("VOUCHER");
  return f;
}

QString ModalConfigurarStoneDialog::empresaId() const {
  auto db = op_.database ? op_.database : DatabaseHelper::instance().database();
  if (const auto emp = EmpresaRepository(db).getEmpresaPrincipal(); emp && !emp->id.isEmpty()) return emp->id;
  return op_.atual ? op_.atual->empresaId : QString();
}

PagamentoIntegracaoModel ModalConfigurarStoneDialog::montar(const QString& empresa) const {
  PagamentoIntegracaoModel m = op_.atual ? *op_.atual : PagamentoIntegracaoModel(empresa, PaymentProviderType::STONE);
  m.empresaId = empresa;
  m.ambiente = ambiente_;
  m.stoneAccountId = account_->text().trimmed();
  m.merchantCode = stonecode_->text().trimmed();
  m.serviceRefererName = referer_.trimmed().isEmpty() ? QStringLiteral("BALCORA") : referer_.trimmed();
  m.stoneApiKey = chave_->texto().trimmed();
  return m;
}

void ModalConfigurarStoneDialog::atualizar() {
  testar_->setText(testando_ ? QStringLiteral("Testando conexão...") : QStringLiteral("Testar conexão"));
  testar_->setEnabled(!testando_);
  salvar_->setText(salvando_ ? QStringLiteral("Salvando...") : QStringLiteral("Salvar alterações"));
  salvar_->setEnabled(!salvando_);
  resultado_->setVisible(mensagem_.has_value());
  comoObter_->setVisible(mensagem_.has_value() && !sucesso_);
  if (mensagem_) {
    resultado_->setText((sucesso_ ? QStringLiteral("✓ ") : QStringLiteral("✗ ")) + *mensagem_);
    resultado_->setStyleSheet(sucesso_ ? QStringLiteral("background:#e8f5e9;color:#2e7d32;padding:8px;border-radius:6px;")
                                       : QStringLiteral("background:#ffebee;color:#c62828;padding:8px;border-radius:6px;"));
  }
}

void ModalConfigurarStoneDialog::testarConexao() {
  if (testando_) return;
  if (chave_->texto().trimmed().isEmpty()) {
    AppToast::warning(this, QStringLiteral("Informe a Chave de API da Stone antes de testar a conexão."));
    return;
  }
  testando_ = true;
  mensagem_.reset();
  atualizar();
  QString empresa;
  try {
    empresa = op_.atual && !op_.atual->empresaId.isEmpty() ? op_.atual->empresaId : empresaId();
  } catch (const std::exception&) {
  }
  const PagamentoIntegracaoModel m = montar(empresa);
  PagamentoProvedorContexto ctx;
  ctx.database = op_.database;
  ctx.outbox = op_.outbox;
  runInBackground<std::optional<PagamentoIntegracaoLogModel>>(
      this, [ctx, m] { return StonePaymentService(ctx).testarConexaoDetalhado(m); },
      [this](std::optional<PagamentoIntegracaoLogModel> log, std::exception_ptr) {
        testando_ = false;
        sucesso_ = log && log->success;
        mensagem_ = sucesso_ ? QStringLiteral("Stone: Conectado com sucesso! Afiliação validada.")
                             : PagamentoErroHelper::formatarErroConexao(log ? log->httpStatus : std::nullopt,
                                                                        QStringLiteral("Stone"), log && log->isTimeout(),
                                                                        log ? log->errorMessage : std::nullopt);
        atualizar();
      });
}

void ModalConfigurarStoneDialog::salvar() {
  if (salvando_) return;
  salvando_ = true;
  atualizar();
  try {
    const QString empresa = empresaId();
    PagamentoIntegracaoModel m = montar(empresa);
    m.ativo = ativo_;
    m.formasHabilitadas = formas();
    m.atualizadoEm = QDateTime::currentDateTime();
    auto db = op_.database ? op_.database : DatabaseHelper::instance().database();
    PagamentoIntegracaoRepository repo(db, op_.outbox ? op_.outbox : &SyncOutboxPort::padrao());
    repo.save(m);
    const auto lido = repo.getByProvider(empresa, PaymentProviderType::STONE);
    if (!lido || lido->id != m.id) throw std::runtime_error("o registro gravado não foi encontrado");
    PagamentoHubService::instance().invalidarCache();
    if (op_.aoSalvar) op_.aoSalvar(*lido);
  } catch (const std::exception& ex) {
    salvando_ = false;
    atualizar();
    AppToast::error(this, QStringLiteral("Não foi possível salvar as configurações da Stone."), QString::fromUtf8(ex.what()));
    return;
  }
  salvando_ = false;
  AppToast::success(parentWidget() ? parentWidget() : this, QStringLiteral("Configurações da Stone salvas com sucesso!"));
  close();
}
