/*
 * Builds the Mercado Pago settings form on top of ProvedorPagamentoDialog and turns it back into a
 * PagamentoIntegracaoModel. The constructor loads the stored record into members and locals, then
 * creates the fields between abrirCorpo and fecharCorpo. The switches work on the bool members by
 * address, while the text fields are read when a record is built. montar, completar and formas
 * each supply a different part of that record, and testar checks the credentials on a worker
 * before reporting through concluirTeste.
 */
#include "screens/configuracoes/pagamentos/modal_configurar_mercadopago_dialog.h"

#include <QLabel>
#include <QVBoxLayout>

#include "core/utils/run_in_background.h"
#include "core/widgets/payment_provider_links.h"
#include "services/payments/mercado_pago_payment_service.h"
#include "widgets/form/app_text_field.h"

namespace K = ProvedorDialogKit;

// WA_DeleteOnClose makes Qt delete the dialog when it closes, so it must be created with new, and
// the returned pointer must not be used after that.
ModalConfigurarMercadoPagoDialog* ModalConfigurarMercadoPagoDialog::show(QWidget* contexto, Opcoes opcoes) {
  auto* d = new ModalConfigurarMercadoPagoDialog(contexto, std::move(opcoes));
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->openOver();
  return d;
}

ModalConfigurarMercadoPagoDialog::~ModalConfigurarMercadoPagoDialog() = default;

// The braced list fills the base class's description of the provider by position, so its texts
// cannot be reordered. opcoes is moved into the base here; from this point the settings are read
// through op_.
ModalConfigurarMercadoPagoDialog::ModalConfigurarMercadoPagoDialog(QWidget* contexto, Opcoes opcoes)
    : ProvedorPagamentoDialog(
          contexto, std::move(opcoes),
          {PaymentProviderType::MERCADO_PAGO, QStringLiteral("Mercado Pago"), QStringLiteral("mp"),
           QStringLiteral("Configure sua conta do Mercado Pago para conectar as maquininhas Point"),
           QStringLiteral("#e3f2fd"), QStringLiteral("Veja onde encontrar os dados solicitados pelo Balcora."),
           PaymentProviderLinks::kMercadoPagoDevelopers,
           QStringLiteral("Informações fornecidas pelo Mercado Pago para autenticação da sua conta."),
           QStringLiteral("Informe o Access Token do Mercado Pago antes de testar."),
           QStringLiteral("Não foi possível salvar as configurações do Mercado Pago."),
           QStringLiteral("Configurações do Mercado Pago salvas com sucesso!")},
          QStringLiteral("configurarMercadoPagoDialog")) {
  // Holds the stored texts until the widgets that show them exist. Without a stored record they
  // stay empty and the switches keep their member defaults, which are all on.
  QString token, store, conta;
  if (op_.atual) {
    const PagamentoIntegracaoModel& a = *op_.atual;
    point_ = a.mpPointAtivo;
    pix_ = a.mpPixAtivo;
    store = a.mpStoreId.value_or(QString());
    conta = a.mpContaNome.value_or(QString());
    token = a.mpAccessToken;
    debito_ = a.suportaForma(QStringLiteral("DEBITO"));
    creditoVista_ = a.suportaForma(QStringLiteral("CREDITO_VISTA"));
    creditoParcelado_ = a.suportaForma(QStringLiteral("CREDITO_PARCELADO"));
    pixForma_ = a.suportaForma(QStringLiteral("PIX"));
    // Either name turns the flag on, and formas() writes both back, so a record with only NFC
    // comes out with NFC and APROXIMACAO. The form has no switch for it: the flag just carries the
    // stored choice through a save.
    aproximacao_ = a.suportaForma(QStringLiteral("NFC")) || a.suportaForma(QStringLiteral("APROXIMACAO"));
  }
  // abrirCorpo comes before corpo() and secoes() are asked for the parent widget and the layout
  // used below; fecharCorpo ends the sequence once the last row is in.
  abrirCorpo();
  QWidget* corpo = this->corpo();
  QVBoxLayout* c = secoes();
  token_ = new K::CampoSegredo(QStringLiteral("Access Token (Mercado Pago)"),
                               QStringLiteral("APP_USR-... (produção) ou TEST-... (testes)"), token,
                               QStringLiteral("Mostrar token"), QStringLiteral("Ocultar token"), corpo);
  token_->setObjectName(QStringLiteral("mpToken"));
  guia(QStringLiteral("Como obter?"), 3, "mpComoObterToken");
  c->addWidget(token_);
  AppTextField::Options so;
  so.label = QStringLiteral("Store ID (Loja)");
  so.hint = QStringLiteral("Ex: 123456789 (opcional para Point)");
  so.note = QStringLiteral("É o identificador da loja criada na sua conta do Mercado Pago.");
  so.initialValue = store;
  store_ = new AppTextField(so, corpo);
  store_->setObjectName(QStringLiteral("mpStore"));
  guia(QStringLiteral("Como obter?"), 2, "mpComoObterStore");
  c->addWidget(store_);
  AppTextField::Options co;
  co.label = QStringLiteral("Conta / Nome do Estabelecimento");
  co.hint = QStringLiteral("Preenchido automaticamente ao testar conexão");
  co.note = QStringLiteral(
      "Informe um nome para identificar esta conta no Balcora. Você pode usar o nome do seu "
      "estabelecimento.");
  co.initialValue = conta;
  conta_ = new AppTextField(co, corpo);
  conta_->setObjectName(QStringLiteral("mpConta"));
  guia(QStringLiteral("Como encontrar?"), 4, "mpComoEncontrarConta");
  c->addWidget(conta_);
  notaSeguranca(
      QStringLiteral("🔒 Seu Access Token é armazenado localmente para comunicação direta com a API.\n"
                     "Nunca compartilhe suas credenciais com outras pessoas."));
  c->addWidget(K::titulo(QStringLiteral("CANAIS DE INTEGRAÇÃO MERCADO PAGO"), corpo));
  c->addWidget(K::rotulo(
      QStringLiteral("Ative ou desative individualmente as maquininhas Point e o Pix QR Code gerado na tela."),
      "secaoSubtitulo", corpo));
  // The row receives the address of the member, so there is no step that copies the switch back:
  // completar() and formas() read the same bools. The members must therefore outlive the rows,
  // which they do as part of the dialog.
  c->addWidget(
      K::linhaSwitch(corpo, "mpCanalPoint", QStringLiteral("Mercado Pago Point (Maquininhas físicas)"),
                     QStringLiteral("Permite enviar pagamentos com cartão diretamente para as maquininhas Point "
                                    "integradas"),
                     &point_));
  c->addWidget(K::linhaSwitch(corpo, "mpCanalPix", QStringLiteral("Mercado Pago Pix na Tela (Monitor do PDV)"),
                              QStringLiteral("Exibe QR Code Pix dinâmico no PDV com confirmação instantânea na tela"),
                              &pix_));
  c->addWidget(K::titulo(QStringLiteral("FORMAS DE PAGAMENTO"), corpo));
  c->addWidget(
      K::rotulo(QStringLiteral("Selecione quais formas de pagamento serão processadas por esta integração no PDV."),
                "secaoSubtitulo", corpo));
  c->addWidget(K::linhaSwitch(corpo, "mpFormaDebito", QStringLiteral("Débito"),
                              QStringLiteral("Processar pagamentos de débito pelo Mercado Pago Point"), &debito_));
  c->addWidget(K::linhaSwitch(corpo, "mpFormaCreditoVista", QStringLiteral("Crédito à vista"),
                              QStringLiteral("Processar pagamentos de crédito à vista pelo Mercado Pago Point"),
                              &creditoVista_));
  c->addWidget(K::linhaSwitch(corpo, "mpFormaCreditoParcelado", QStringLiteral("Crédito parcelado"),
                              QStringLiteral("Processar pagamentos de crédito parcelado pelo Mercado Pago Point"),
                              &creditoParcelado_));
  // This is pixForma_, not the pix_ of the channel switch above. pix_ ends up in mpPixAtivo, while
  // pixForma_ decides whether PIX is in the list of methods; one can be on with the other off.
  c->addWidget(
      K::linhaSwitch(corpo, "mpFormaPix", QStringLiteral("Pix Integrado (QR Code no Monitor PDV)"),
                     QStringLiteral("Exibe QR Code no Balcora com Pix Copia e Cola, impressão térmica e confirmação "
                                    "automática"),
                     &pixForma_));
  fecharCorpo();
}

// Rebuilds the list from the flags in a fixed order. With only debit and Pix on, the result is
// DEBITO, PIX; with every flag off it is empty.
QStringList ModalConfigurarMercadoPagoDialog::formas() const {
  QStringList f;
  if (debito_) f << QStringLiteral("DEBITO");
  if (creditoVista_) f << QStringLiteral("CREDITO_VISTA");
  if (creditoParcelado_) f << QStringLiteral("CREDITO_PARCELADO");
  if (pixForma_) f << QStringLiteral("PIX");
  if (aproximacao_) f << QStringLiteral("NFC") << QStringLiteral("APROXIMACAO");
  return f;
}

// Starts from a copy of the stored record, so values that this form does not show survive an edit;
// a new record is made only when there is none. The channel flags and the list of methods are not
// set here.
PagamentoIntegracaoModel ModalConfigurarMercadoPagoDialog::montar(const QString& empresa) const {
  PagamentoIntegracaoModel m =
      op_.atual ? *op_.atual : PagamentoIntegracaoModel(empresa, PaymentProviderType::MERCADO_PAGO);
  m.empresaId = empresa;
  m.ambiente = ambiente_;
  // Assigning the trimmed text gives the optional a value even when the field is blank, so a
  // cleared store becomes an empty string and not an absent one.
  m.mpStoreId = store_->text().trimmed();
  m.mpContaNome = conta_->text().trimmed();
  m.mpAccessToken = token_->texto().trimmed();
  return m;
}

// Adds the two channel flags that montar leaves as they were in the copied record.
void ModalConfigurarMercadoPagoDialog::completar(PagamentoIntegracaoModel& m) const {
  m.mpPointAtivo = point_;
  m.mpPixAtivo = pix_;
}

QString ModalConfigurarMercadoPagoDialog::chave() const { return token_->texto(); }

// ctx and m are captured by value, so the worker has its own data and reads no widget. The result
// lambda is the part that touches the form.
void ModalConfigurarMercadoPagoDialog::testar(const PagamentoProvedorContexto& ctx, const PagamentoIntegracaoModel& m) {
  // Carries both answers from the worker to the result lambda. conta is filled only after a
  // successful log, so an empty conta beside a good log means that the connection works but no
  // account data came back.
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
        // A missing log counts as a failure just like an unsuccessful one, and erroDeConexao
        // receives it in either case. The account name is left untouched on this path.
        if (!s.log || !s.log->success) {
          concluirTeste(false, erroDeConexao(s.log));
          return;
        }
        QString nome;
        if (s.conta) {
          const QVariantMap& c = *s.conta;
          // Takes the first name that is not empty: business_name, then nickname, then first and
          // last name. A missing key reads as an empty string, so it simply falls through. With
          // first_name "Ana" and no last_name the joined text is "Ana " and trimmed() makes it
          // "Ana".
          if (!c.value(QStringLiteral("business_name")).toString().isEmpty())
            nome = c.value(QStringLiteral("business_name")).toString();
          else if (!c.value(QStringLiteral("nickname")).toString().isEmpty())
            nome = c.value(QStringLiteral("nickname")).toString();
          else if (!c.value(QStringLiteral("first_name")).toString().isEmpty())
            nome = (c.value(QStringLiteral("first_name")).toString() + QLatin1Char(' ') +
                    c.value(QStringLiteral("last_name")).toString())
                       .trimmed();
        }
        if (!nome.isEmpty()) {
          // Replaces whatever was typed in the field, but only on screen; montar picks the new
          // name up when the record is next built. Without a name the typed text stays.
          conta_->setText(nome);
          concluirTeste(true, QStringLiteral("Conexão realizada com sucesso! Conta: ") + nome);
        } else {
          concluirTeste(true, QStringLiteral("Conexão realizada com sucesso! Credenciais ativas."));
        }
      });
}
