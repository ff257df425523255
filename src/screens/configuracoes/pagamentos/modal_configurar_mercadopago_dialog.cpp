#include "screens/configuracoes/pagamentos/modal_configurar_mercadopago_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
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
#include "services/payments/mercado_pago_payment_service.h"
#include "services/payments/pagamento_erro_helper.h"
#include "services/payments/pagamento_hub_service.h"
#include "services/sync_service/sync_outbox_port.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_text_field.h"

namespace K = ProvedorDialogKit;

ModalConfigurarMercadoPagoDialog* ModalConfigurarMercadoPagoDialog::show(QWidget* contexto, Opcoes opcoes) {
  auto* d = new ModalConfigurarMercadoPagoDialog(contexto, std::move(opcoes));
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->openOver();
  return d;
}

ModalConfigurarMercadoPagoDialog::~ModalConfigurarMercadoPagoDialog() = default;

ModalConfigurarMercadoPagoDialog::ModalConfigurarMercadoPagoDialog(QWidget* contexto, Opcoes opcoes)
    : AppOverlayDialog(contexto ? contexto->window() : nullptr, 0.5, true), op_(std::move(opcoes)) {
  setObjectName(QStringLiteral("configurarMercadoPagoDialog"));
  setCardMaxWidth(820);
  QString token, store, conta;
  if (op_.atual) {
    const PagamentoIntegracaoModel& a = *op_.atual;
    ativo_ = a.ativo;
    point_ = a.mpPointAtivo;
    pix_ = a.mpPixAtivo;
    ambiente_ = a.ambiente;
    store = a.mpStoreId.value_or(QString());
    conta = a.mpContaNome.value_or(QString());
    token = a.mpAccessToken;
    debito_ = a.suportaForma(QStringLiteral("DEBITO"));
    creditoVista_ = a.suportaForma(QStringLiteral("CREDITO_VISTA"));
    creditoParcelado_ = a.suportaForma(QStringLiteral("CREDITO_PARCELADO"));
    pixForma_ = a.suportaForma(QStringLiteral("PIX"));
    aproximacao_ = a.suportaForma(QStringLiteral("NFC")) || a.suportaForma(QStringLiteral("APROXIMACAO"));
  }
  auto* raiz = new QVBoxLayout(card());
  raiz->setContentsMargins(24, 18, 24, 16);
  K::cabecalho(card(), raiz, QStringLiteral("Configure sua conta do Mercado Pago para conectar as maquininhas Point"), &ativo_, "mpAtivo");

  auto* rolagem = new QScrollArea(card());
  rolagem->setWidgetResizable(true);
  rolagem->setFrameShape(QFrame::NoFrame);
  rolagem->setMinimumHeight(320);
  rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* corpo = new QWidget(rolagem);
  auto* c = new QVBoxLayout(corpo);
  c->addWidget(K::caixaAjuda(
      corpo, QStringLiteral("#e3f2fd"), QStringLiteral("Veja onde encontrar os dados solicitados pelo Balcora."), "mpVerPassoAPasso",
      [this] { PaymentProviderHelpDialog::show(this, 1, PaymentProviderType::MERCADO_PAGO); },
      [this] { PaymentProviderLinks::abrirUrlOuCopiar(this, PaymentProviderLinks::kMercadoPagoDevelopers); }));

  c->addWidget(K::titulo(QStringLiteral("DADOS DA INTEGRAÇÃO"), corpo));
  c->addWidget(K::rotulo(QStringLiteral("Informações fornecidas pelo Mercado Pago para autenticação da sua conta."),
                         "secaoSubtitulo", corpo));
  resultado_ = K::rotulo(QString(), "mpResultadoTeste", corpo);
  resultado_->hide();
  c->addWidget(resultado_);
  comoObter_ = AppButton::ghost(QString(), QStringLiteral("Como obter credenciais?"), [this] {
    PaymentProviderHelpDialog::show(this, 3, PaymentProviderType::MERCADO_PAGO);
  }, corpo);
  comoObter_->setObjectName(QStringLiteral("mpComoObterCredenciais"));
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
  token_ = new K::CampoSegredo(QStringLiteral("Access Token (Mercado Pago)"),
                               QStringLiteral("APP_USR-... (produção) ou TEST-... (testes)"), token,
                               QStringLiteral("Mostrar token"), QStringLiteral("Ocultar token"), corpo);
  token_->setObjectName(QStringLiteral("mpToken"));
  {
    auto* guia = AppButton::ghost(QString(), QStringLiteral("Como obter?"), [this] {
      PaymentProviderHelpDialog::show(this, 3, PaymentProviderType::MERCADO_PAGO);
    }, corpo);
    guia->setObjectName(QStringLiteral("mpComoObterToken"));
    c->addWidget(guia, 0, Qt::AlignRight);
  }
  c->addWidget(token_);
  AppTextField::Options so;
  so.label = QStringLiteral("Store ID (Loja)");
  so.hint = QStringLiteral("Ex: 123456789 (opcional para Point)");
  so.note = QStringLiteral("É o identificador da loja criada na sua conta do Mercado Pago.");
  so.initialValue = store;
  store_ = new AppTextField(so, corpo);
  store_->setObjectName(QStringLiteral("mpStore"));
  {
    auto* guia = AppButton::ghost(QString(), QStringLiteral("Como obter?"), [this] {
      PaymentProviderHelpDialog::show(this, 2, PaymentProviderType::MERCADO_PAGO);
    }, corpo);
    guia->setObjectName(QStringLiteral("mpComoObterStore"));
    c->addWidget(guia, 0, Qt::AlignRight);
  }
  c->addWidget(store_);
  AppTextField::Options co;
  co.label = QStringLiteral("Conta / Nome do Estabelecimento");
  co.hint = QStringLiteral("Preenchido automaticamente ao testar conexão");
  co.note = QStringLiteral("Informe um nome para identificar esta conta no Balcora. Você pode usar o nome do seu "
                           "estabelecimento.");
  co.initialValue = conta;
  conta_ = new AppTextField(co, corpo);
  conta_->setObjectName(QStringLiteral("mpConta"));
  {
    auto* guia = AppButton::ghost(QString(), QStringLiteral("Como encontrar?"), [this] {
      PaymentProviderHelpDialog::show(this, 4, PaymentProviderType::MERCADO_PAGO);
    }, corpo);
    guia->setObjectName(QStringLiteral("mpComoEncontrarConta"));
    c->addWidget(guia, 0, Qt::AlignRight);
  }
  c->addWidget(conta_);
  auto* nota = K::rotulo(QStringLiteral("🔒 Seu Access Token é armazenado localmente para comunicação direta com a API.\n"
                                        "Nunca compartilhe suas credenciais com outras pessoas."),
                         "notaSeguranca", corpo);
  nota->setStyleSheet(QStringLiteral("background:#f5f5f5;padding:8px;border-radius:6px;"));
  c->addWidget(nota);

  c->addWidget(K::titulo(QStringLiteral("CANAIS DE INTEGRAÇÃO MERCADO PAGO"), corpo));
  c->addWidget(K::rotulo(QStringLiteral("Ative ou desative individualmente as maquininhas Point e o Pix QR Code gerado na tela."),
                         "secaoSubtitulo", corpo));
  c->addWidget(K::linhaSwitch(corpo, "mpCanalPoint", QStringLiteral("Mercado Pago Point (Maquininhas físicas)"),
                              QStringLiteral("Permite enviar pagamentos com cartão diretamente para as maquininhas Point "
                                             "integradas"),
                              &point_));
  c->addWidget(K::linhaSwitch(corpo, "mpCanalPix", QStringLiteral("Mercado Pago Pix na Tela (Monitor do PDV)"),
                              QStringLiteral("Exibe QR Code Pix dinâmico no PDV com confirmação instantânea na tela"), &pix_));
  c->addWidget(K::titulo(QStringLiteral("FORMAS DE PAGAMENTO"), corpo));
  c->addWidget(K::rotulo(QStringLiteral("Selecione quais formas de pagamento serão processadas por esta integração no PDV."),
                         "secaoSubtitulo", corpo));
  c->addWidget(K::linhaSwitch(corpo, "mpFormaDebito", QStringLiteral("Débito"),
                              QStringLiteral("Processar pagamentos de débito pelo Mercado Pago Point"), &debito_));
  c->addWidget(K::linhaSwitch(corpo, "mpFormaCreditoVista", QStringLiteral("Crédito à vista"),
                              QStringLiteral("Processar pagamentos de crédito à vista pelo Mercado Pago Point"),
                              &creditoVista_));
  c->addWidget(K::linhaSwitch(corpo, "mpFormaCreditoParcelado", QStringLiteral("Crédito parcelado"),
                              QStringLiteral("Processar pagamentos de crédito parcelado pelo Mercado Pago Point"),
                              &creditoParcelado_));
  c->addWidget(K::linhaSwitch(corpo, "mpFormaPix", QStringLiteral("Pix Integrado (QR Code no Monitor PDV)"),
                              QStringLiteral("Exibe QR Code no Balcora com Pix Copia e Cola, impressão térmica e confirmação "
                                             "automática"),
                              &pixForma_));
  c->addStretch(1);
  rolagem->setWidget(corpo);
  raiz->addWidget(rolagem, 1);

  auto* rodape = new QHBoxLayout();
  testar_ = AppButton::secondary(QStringLiteral("Testar conexão"), [this] { testarConexao(); }, card());
  testar_->setObjectName(QStringLiteral("mpTestar"));
  rodape->addWidget(testar_);
  rodape->addStretch(1);
  rodape->addWidget(AppButton::secondary(QStringLiteral("Cancelar"), [this] { close(); }, card()));
  salvar_ = AppButton::primary(QStringLiteral("Salvar alterações"), [this] { salvar(); }, card());
  salvar_->setObjectName(QStringLiteral("mpSalvar"));
  rodape->addWidget(salvar_);
  raiz->addLayout(rodape);
}

QStringList ModalConfigurarMercadoPagoDialog::formas() const {
  QStringList f;
  if (debito_) f << QStringLiteral("DEBITO");
  if (creditoVista_) f << QStringLiteral("CREDITO_VISTA");
  if (creditoParcelado_) f << QStringLiteral("CREDITO_PARCELADO");
  if (pixForma_) f << QStringLiteral("PIX");
  if (aproximacao_) f << QStringLiteral("NFC") << QStringLiteral("APROXIMACAO");
  return f;
}

QString ModalConfigurarMercadoPagoDialog::empresaId() const {
  auto db = op_.database ? op_.database : DatabaseHelper::instance().database();
  if (const auto emp = EmpresaRepository(db).getEmpresaPrincipal(); emp && !emp->id.isEmpty()) return emp->id;
  return op_.atual ? op_.atual->empresaId : QString();
}

void ModalConfigurarMercadoPagoDialog::atualizar() {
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

void ModalConfigurarMercadoPagoDialog::testarConexao() {
  if (testando_) return;
  const QString token = token_->texto().trimmed();
  if (token.isEmpty()) {
    AppToast::warning(this, QStringLiteral("Informe o Access Token do Mercado Pago antes de testar."));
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
  PagamentoIntegracaoModel m = op_.atual ? *op_.atual : PagamentoIntegracaoModel(empresa, PaymentProviderType::MERCADO_PAGO);
  m.empresaId = empresa;
  m.ambiente = ambiente_;
  m.mpStoreId = store_->text().trimmed();
  m.mpContaNome = conta_->text().trimmed();
  m.mpAccessToken = token;
  PagamentoProvedorContexto ctx;
  ctx.database = op_.database;
  ctx.outbox = op_.outbox;
  struct Saida {
    std::optional<PagamentoIntegracaoLogModel> log;
    std::optional<QVariantMap> conta;
  };
  runInBackground<Saida>(
      this,
      [ctx, m] {
        MercadoPagoPaymentService mp(ctx);
        Saida s;
        s.log = mp.testarConexaoDetalhado(m);
        if (s.log && s.log->success) s.conta = mp.obterDadosConta(m);
        return s;
      },
      [this](Saida s, std::exception_ptr) {
        testando_ = false;
        if (!s.log || !s.log->success) {
          sucesso_ = false;
          mensagem_ = PagamentoErroHelper::formatarErroConexao(s.log ? s.log->httpStatus : std::nullopt,
                                                               QStringLiteral("Mercado Pago"), s.log && s.log->isTimeout(),
                                                               s.log ? s.log->errorMessage : std::nullopt);
          atualizar();
          return;
        }
        QString nome;
        if (s.conta) {
          const QVariantMap& c = *s.conta;
          if (!c.value(QStringLiteral("business_name")).toString().isEmpty())
            nome = c.value(QStringLiteral("business_name")).toString();
          else if (!c.value(QStringLiteral("nickname")).toString().isEmpty())
            nome = c.value(QStringLiteral("nickname")).toString();
          else if (!c.value(QStringLiteral("first_name")).toString().isEmpty())
            nome = (c.value(QStringLiteral("first_name")).toString() + QLatin1Char(' ') +
                    c.value(QStringLiteral("last_name")).toString())
                       .trimmed();
        }
        sucesso_ = true;
        if (!nome.isEmpty()) {
          conta_->setText(nome);
          mensagem_ = QStringLiteral("Conexão realizada com sucesso! Conta: ") + nome;
        } else {
          mensagem_ = QStringLiteral("Conexão realizada com sucesso! Credenciais ativas.");
        }
        atualizar();
      });
}

void ModalConfigurarMercadoPagoDialog::salvar() {
  if (salvando_) return;
  salvando_ = true;
  atualizar();
  try {
    const QString empresa = empresaId();
    PagamentoIntegracaoModel m = op_.atual ? *op_.atual : PagamentoIntegracaoModel(empresa, PaymentProviderType::MERCADO_PAGO);
    m.empresaId = empresa;
    m.ativo = ativo_;
    m.ambiente = ambiente_;
    m.mpStoreId = store_->text().trimmed();
    m.mpContaNome = conta_->text().trimmed();
    m.mpAccessToken = token_->texto().trimmed();
    m.mpPointAtivo = point_;
    m.mpPixAtivo = pix_;
    m.formasHabilitadas = formas();
    m.atualizadoEm = QDateTime::currentDateTime();
    auto db = op_.database ? op_.database : DatabaseHelper::instance().database();
    PagamentoIntegracaoRepository repo(db, op_.outbox ? op_.outbox : &SyncOutboxPort::padrao());
    repo.save(m);
    const auto lido = repo.getByProvider(empresa, PaymentProviderType::MERCADO_PAGO);
    if (!lido || lido->id != m.id) throw std::runtime_error("o registro gravado não foi encontrado");
    PagamentoHubService::instance().invalidarCache();
    if (op_.aoSalvar) op_.aoSalvar(*lido);
  } catch (const std::exception& ex) {
    salvando_ = false;
    atualizar();
    AppToast::error(this, QStringLiteral("Não foi possível salvar as configurações do Mercado Pago."),
                    QString::fromUtf8(ex.what()));
    return;
  }
  salvando_ = false;
  AppToast::success(parentWidget() ? parentWidget() : this, QStringLiteral("Configurações do Mercado Pago salvas com sucesso!"));
  close();
}
