/*
 * Builds the Stone settings form on top of ProvedorPagamentoDialog and turns it back into a
 * PagamentoIntegracaoModel. The constructor copies the stored record into members and locals, then
 * lays out the text fields and a switch for each payment method. montar reads the text fields,
 * formas reads the bools that the switches share by address, and testar reports the outcome of a
 * worker call through concluirTeste. One value, referer_, has no widget and only travels from the
 * loaded record to the built one.
 */
#include "screens/configuracoes/pagamentos/modal_configurar_stone_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/utils/run_in_background.h"
#include "core/widgets/payment_provider_links.h"
#include "services/payments/stone_payment_service.h"
#include "widgets/form/app_text_field.h"

// Opens the dialog over contexto and hands back a pointer the caller does not own: with
// WA_DeleteOnClose set, Qt destroys the object on close.
ModalConfigurarStoneDialog* ModalConfigurarStoneDialog::show(QWidget* contexto, Opcoes opcoes) {
  auto* d = new ModalConfigurarStoneDialog(contexto, std::move(opcoes));
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->openOver();
  return d;
}

ModalConfigurarStoneDialog::~ModalConfigurarStoneDialog() = default;

// The provider's texts are matched by position with the base class's description. Since opcoes is
// moved away in this call, the body below uses op_.
ModalConfigurarStoneDialog::ModalConfigurarStoneDialog(QWidget* contexto, Opcoes opcoes)
    : ProvedorPagamentoDialog(
          contexto, std::move(opcoes),
          {PaymentProviderType::STONE, QStringLiteral("Stone"), QStringLiteral("stone"),
           QStringLiteral("Configure os dados da sua conta na Stone para conectar as maquininhas."),
           QStringLiteral("#e8f5e9"), QStringLiteral("Veja o passo a passo ou acesse o site oficial da Stone."),
           PaymentProviderLinks::kStoneConnect,
           QStringLiteral("Informe os dados fornecidos pela Stone para a sua integração."),
           QStringLiteral("Informe a Chave de API da Stone antes de testar a conexão."),
           QStringLiteral("Não foi possível salvar as configurações da Stone."),
           QStringLiteral("Configurações da Stone salvas com sucesso!")},
          QStringLiteral("configurarStoneDialog")) {
  namespace K = ProvedorDialogKit;
  QString account, chave, codigo;
  // Without a stored record this block is skipped: the texts stay empty, debit and both credit
  // kinds start on, and Pix and voucher start off.
  if (op_.atual) {
    const PagamentoIntegracaoModel& a = *op_.atual;
    account = a.stoneAccountId.value_or(QString());
    codigo = a.merchantCode.value_or(QString());
    chave = a.stoneApiKey;
    // Kept in a member because no field shows it; montar writes it back, so saving does not lose a
    // stored name.
    referer_ = a.serviceRefererName;
    debito_ = a.suportaForma(QStringLiteral("DEBITO"));
    creditoVista_ = a.suportaForma(QStringLiteral("CREDITO_VISTA"));
    creditoParcelado_ = a.suportaForma(QStringLiteral("CREDITO_PARCELADO"));
    pix_ = a.suportaForma(QStringLiteral("PIX"));
    // Either name switches the single voucher flag on. formas() writes only VOUCHER, so a record
    // that held just ALIMENTACAO yields VOUCHER instead.
    voucher_ = a.suportaForma(QStringLiteral("VOUCHER")) || a.suportaForma(QStringLiteral("ALIMENTACAO"));
  }
  // Opens the body before corpo() and secoes() are used; the widgets below take the first as
  // parent and go into the second, until fecharCorpo.
  abrirCorpo();
  QWidget* corpo = this->corpo();
  QVBoxLayout* c = secoes();
  AppTextField::Options ao;
  ao.label = QStringLiteral("Account (Stone)");
  ao.hint = QStringLiteral("Ex.: 197654");
  ao.note =
      QStringLiteral("É o identificador da sua conta na Stone, fornecido pela Stone durante o processo de integração.");
  ao.initialValue = account;
  account_ = new AppTextField(ao, corpo);
  account_->setObjectName(QStringLiteral("stoneAccount"));
  guia(QStringLiteral("Como obter?"), 3, "stoneComoObterAccount");
  c->addWidget(account_);
  chave_ = new K::CampoSegredo(QStringLiteral("Secret Key (Stone)"),
                               QStringLiteral("Informe a Secret Key fornecida pela Stone"), chave,
                               QStringLiteral("Mostrar chave"), QStringLiteral("Ocultar chave"), corpo);
  chave_->setObjectName(QStringLiteral("stoneChave"));
  guia(QStringLiteral("Como obter?"), 3, "stoneComoObterChave");
  c->addWidget(chave_);
  c->addWidget(K::rotulo(QStringLiteral("É a chave secreta da integração, fornecida pela Stone."), "notaCampo", corpo));
  AppTextField::Options so;
  so.label = QStringLiteral("Stonecode");
  so.hint = QStringLiteral("Ex.: 000000");
  so.note = QStringLiteral("Código do seu estabelecimento na Stone.");
  so.initialValue = codigo;
  stonecode_ = new AppTextField(so, corpo);
  stonecode_->setObjectName(QStringLiteral("stoneStonecode"));
  // This is a hint for input methods such as on-screen keyboards, not a validator: a physical
  // keyboard can still enter letters, and montar takes the text as it is apart from trimming.
  stonecode_->input()->setInputMethodHints(Qt::ImhDigitsOnly);
  guia(QStringLiteral("Como obter?"), 3, "stoneComoObterStonecode");
  c->addWidget(stonecode_);
  notaSeguranca(
      QStringLiteral("🔒 Suas credenciais são armazenadas localmente para comunicação direta com a API.\n"
                     "Nunca compartilhe suas credenciais com outras pessoas."));
  c->addWidget(K::titulo(QStringLiteral("FORMAS DE PAGAMENTO"), corpo));
  c->addWidget(
      K::rotulo(QStringLiteral("Selecione quais formas de pagamento serão processadas por esta integração. As formas "
                               "habilitadas ficarão disponíveis no PDV."),
                "secaoSubtitulo", corpo));
  // Each of these rows is given a member's address, so formas() sees the current position of the
  // switch without asking a widget. A new method needs a flag, a row here, a line in formas() and
  // one in the loading block.
  c->addWidget(K::linhaSwitch(corpo, "stoneFormaDebito", QStringLiteral("Débito"),
                              QStringLiteral("Processar pagamentos de débito nas maquininhas Stone"), &debito_));
  c->addWidget(K::linhaSwitch(corpo, "stoneFormaCreditoVista", QStringLiteral("Crédito à vista"),
                              QStringLiteral("Processar pagamentos de crédito à vista nas maquininhas Stone"),
                              &creditoVista_));
  c->addWidget(K::linhaSwitch(corpo, "stoneFormaCreditoParcelado", QStringLiteral("Crédito parcelado"),
                              QStringLiteral("Processar pagamentos parcelados nas maquininhas Stone"),
                              &creditoParcelado_));
  c->addWidget(K::linhaSwitch(corpo, "stoneFormaPix", QStringLiteral("Pix na Maquininha Stone"),
                              QStringLiteral("Gerar QR Code Pix na tela do terminal Stone Connect"), &pix_));
  c->addWidget(K::linhaSwitch(corpo, "stoneFormaVoucher", QStringLiteral("Voucher / Benefício"),
                              QStringLiteral("Processar cartões de refeição e alimentação habilitados na Stone"),
                              &voucher_));
  fecharCorpo();
}

// Translates the flags into method names in a fixed order. With the defaults of a new record the
// result is DEBITO, CREDITO_VISTA, CREDITO_PARCELADO.
QStringList ModalConfigurarStoneDialog::formas() const {
  QStringList f;
  if (debito_) f << QStringLiteral("DEBITO");
  if (creditoVista_) f << QStringLiteral("CREDITO_VISTA");
  if (creditoParcelado_) f << QStringLiteral("CREDITO_PARCELADO");
  if (pix_) f << QStringLiteral("PIX");
  if (voucher_) f << QStringLiteral("VOUCHER");
  return f;
}

// Copies the stored record when there is one, so values without a field here are kept, and then
// overwrites what the form edits. The list of methods is not filled in here; formas() supplies it
// separately.
PagamentoIntegracaoModel ModalConfigurarStoneDialog::montar(const QString& empresa) const {
  PagamentoIntegracaoModel m = op_.atual ? *op_.atual : PagamentoIntegracaoModel(empresa, PaymentProviderType::STONE);
  m.empresaId = empresa;
  m.ambiente = ambiente_;
  m.stoneAccountId = account_->text().trimmed();
  m.merchantCode = stonecode_->text().trimmed();
  // The name is never left blank: one made only of spaces becomes BALCORA, while " LOJA " becomes
  // LOJA.
  m.serviceRefererName = referer_.trimmed().isEmpty() ? QStringLiteral("BALCORA") : referer_.trimmed();
  m.stoneApiKey = chave_->texto().trimmed();
  return m;
}

QString ModalConfigurarStoneDialog::chave() const { return chave_->texto(); }

// The worker owns copies of ctx and m and creates its service for this single call, so it shares
// nothing with the form. The second lambda turns the log into the message.
void ModalConfigurarStoneDialog::testar(const PagamentoProvedorContexto& ctx, const PagamentoIntegracaoModel& m) {
  runInBackground<std::optional<PagamentoIntegracaoLogModel>>(
      this, [ctx, m] { return StonePaymentService(ctx).testarConexaoDetalhado(m); },
      [this](std::optional<PagamentoIntegracaoLogModel> log, std::exception_ptr) {
        // An empty log is treated as a failed test. The same log goes to erroDeConexao, which
        // therefore has to cope with having no value.
        const bool ok = log && log->success;
        concluirTeste(ok,
                      ok ? QStringLiteral("Stone: Conectado com sucesso! Afiliação validada.") : erroDeConexao(log));
      });
}
