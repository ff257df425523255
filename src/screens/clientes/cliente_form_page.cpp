/*
 * Creates, edits, inactivates and deletes a customer through a form whose values live in e_. The
 * widgets are built from e_ and read back into it by coletar(), so whatever rebuilds the page must
 * collect first or lose what was typed. carregado_ holds the state as first shown, and
 * montarCliente() compares it with e_ to write just the changed fields over the stored row.
 * salvar() validates, stores and leaves the page, while excluir() falls back to inativar() when
 * the policy refuses a deletion. An empty cliente_ means a new customer throughout.
 */
#include "screens/clientes/cliente_form_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include "core/icons/material_icons.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/input_formatters.h"
#include "core/utils/mask_utils.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_toast.h"
#include "providers/cliente_provider.h"
#include "repositories/cliente_repository.h"
#include "widgets/blurred_popup.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_document_field.h"
#include "widgets/form/app_text_field.h"
#include "widgets/page/app_form_page.h"

namespace {

QString textoDoCampo(const std::optional<QString>& t) { return t.value_or(QString()); }

}  // namespace

// The base gets empty arguments because deps_ is completed only in the body. The order matters
// from there: complete the dependencies, copy them into consultas_, fill e_, build the widgets
// from it, then take the snapshot.
ClienteFormPage::ClienteFormPage(std::optional<ClienteModel> cliente, ClientesDependencias deps, QWidget* parent)
    : CadastroParteForm({}, {}, parent), cliente_(std::move(cliente)), deps_(std::move(deps)) {
  deps_.completar();
  // Copied after completar(), so that the lookups receive the completed dependencies and not the
  // ones the caller left blank.
  consultas_ = {deps_.cepBaseUrl, {}, deps_.consultarCnpj, deps_.buscaCidades};
  // a new customer starts with no place: one not typed is not stored
  if (cliente_) {
    const ClienteModel& c = *cliente_;
    e_.nome = c.nome;
    // Document, telephone and postal code are masked for display, so their text in e_ can differ
    // from the stored text even when nobody has edited them.
    e_.doc = MaskUtils::formatarCpfCnpj(textoDoCampo(c.cpfCnpj));
    e_.rgIe = textoDoCampo(c.rgIe);
    e_.email = textoDoCampo(c.email);
    // The form has one telephone field, filled from whatever contato() returns for the row's two
    // columns.
    e_.tel = MaskUtils::formatarTelefone(c.contato());
    e_.cep = MaskUtils::formatarCep(textoDoCampo(c.cep));
    e_.rua = textoDoCampo(c.logradouro);
    e_.num = textoDoCampo(c.numero);
    e_.comp = textoDoCampo(c.complemento);
    e_.bairro = textoDoCampo(c.bairro);
    e_.obs = textoDoCampo(c.observacoes);
    e_.ibge = textoDoCampo(c.codigoMunicipioIbge);
    e_.im = textoDoCampo(c.inscricaoMunicipal);
    // The limit is held as text while it is edited and goes back to centavos in montarCliente().
    e_.limite = CurrencyFormatter::formatCentavos(c.limiteCreditoCentavos, false);
    e_.tipoPessoa = c.tipoPessoa;
    e_.indicadorIe = c.indicadorIe;
    e_.estadoSigla = c.estadoSigla.value_or(QString());
    e_.cidadeNome = c.cidadeNome.value_or(QString());
    e_.municipioId = c.municipioId;
    e_.estadoId = c.estadoId;
    e_.ativo = c.ativo;
  }
  construir();
  // what the form shows of the stored row, as its fields read it back
  coletar();
  // The snapshot is taken after the fields were read back, not straight from the row. If a field
  // reformats its initial text, both sides of the later comparison carry the same reformatting and
  // no false change appears.
  carregado_ = e_;
}

ClienteFormPage::~ClienteFormPage() = default;

// Collects before returning, so the caller sees what is typed now. The reference is to the live
// state, and a later collect changes what it shows.
const ClienteFormPage::Estado& ClienteFormPage::estado() {
  coletar();
  return e_;
}

void ClienteFormPage::coletar() {
  // Before the page is built there are no fields to read, and e_ already holds the values to show.
  if (!pagina_) return;
  // The base class reads the shared fields, and the lines below add the ones particular to
  // customers. The person type and the IE indicator are not read here, because their drop-down
  // callbacks lead to e_ being updated directly.
  CadastroParteForm::coletar();
  lerCampo("nome", e_.nome);
  lerCampo("rgIe", e_.rgIe);
  lerCampo("ibge", e_.ibge);
  lerCampo("im", e_.im);
  if (limite_) e_.limite = limite_->text();
}

void ClienteFormPage::voltar() {
  // Leaving the page is up to the host. Without a callback this does nothing and the form stays
  // open.
  if (deps_.onVoltar) deps_.onVoltar();
}

// Builds from the state; callers collect what was typed first.
void ClienteFormPage::construir() {
  // Clears the previous build first, since this method runs again on each change of person type.
  // Pointers to fields obtained before this call must not be used after it.
  recomecar();
  const bool novo = !cliente_;
  const bool padrao = ePadrao();
  const bool pj = e_.tipoPessoa == QLatin1String("PJ");
  // The callbacks below can run after the page is gone, from a queued call or a late lookup reply.
  // They hold this guarded pointer, which turns null when the page is destroyed, and test it
  // before use.
  QPointer<ClienteFormPage> self(this);

  AppPageHeader::Options h;
  // A new customer is decided first, then the default one, and the remaining case is an ordinary
  // edit. The subtitle follows the same order.
  h.title = novo     ? QStringLiteral("Novo Cliente")
            : padrao ? QStringLiteral("Cliente Padrão do Sistema")
                     : QStringLiteral("Editar Cliente");
  h.subtitle = QStringLiteral("Cadastros > Clientes > ") + (novo     ? QStringLiteral("Novo")
                                                            : padrao ? QStringLiteral("Padrão")
                                                                     : QStringLiteral("Editar"));
  h.onBack = [self] {
    if (self) self->voltar();
  };
  h.backInTitle = true;

  QList<QWidget*> secoes;
  if (padrao) {
    auto* aviso = new QFrame;
    aviso->setObjectName(QStringLiteral("avisoClientePadrao"));
    aviso->setStyleSheet(
        QStringLiteral("#avisoClientePadrao{background:#FFFBEB; border:1px solid #FDE68A; border-radius:10px;}"));
    auto* ah = new QHBoxLayout(aviso);
    ah->setContentsMargins(14, 12, 14, 12);
    auto* cadeado = new QLabel(MaterialIcons::glyph(QStringLiteral("lock")));
    cadeado->setFont(MaterialIcons::font(20));
    cadeado->setStyleSheet(QStringLiteral("color:#B45309;"));
    ah->addWidget(cadeado, 0, Qt::AlignTop);
    auto* t =
        new QLabel(QStringLiteral("Este é o Cliente Padrão do sistema. Ele é utilizado internamente em todas as "
                                  "vendas sem cliente identificado e não pode ser editado ou excluído."));
    t->setObjectName(QStringLiteral("avisoClientePadraoTexto"));
    t->setWordWrap(true);
    t->setStyleSheet(QStringLiteral("color:#92400E;"));
    ah->addWidget(t, 1);
    secoes << aviso;
  }

  // DADOS PRINCIPAIS
  AppDropdown::Options tp;
  tp.label = QStringLiteral("Tipo de Pessoa");
  tp.value = e_.tipoPessoa;
  tp.items = {{QStringLiteral("PF"), QStringLiteral("Física (CPF)"), {}},
              {QStringLiteral("PJ"), QStringLiteral("Jurídica (CNPJ)"), {}}};
  tp.onChanged = [self](const QVariant& v) {
    if (!self) return;
    // The value is copied out because the reference is valid only during this callback, while the
    // rebuild runs later from the event queue.
    const QString tipo = v.toString();
    // rebuilt after the drop-down has finished reporting
    QMetaObject::invokeMethod(
        self,
        [self, tipo] {
          if (self) self->setTipoPessoa(tipo);
        },
        Qt::QueuedConnection);
  };
  tipoPessoa_ = new AppDropdown(tp);

  AppTextField::Options doc;
  // Starts from e_, so a rebuild from PF to PJ shows the document typed so far under the new label
  // and hint.
  doc.initialValue = e_.doc;
  doc.label = pj ? QStringLiteral("CNPJ") : QStringLiteral("CPF");
  doc.hint = pj ? QStringLiteral("00.000.000/0000-00") : QStringLiteral("000.000.000-00");
  doc.autofocus = true;
  // a person's CPF takes digits (a whole numeric CNPJ still turns the form to a company); letters once a CNPJ is asked
  doc.formatters = AppDocumentField::formatters(pj ? AppDocumentType::cnpj : AppDocumentType::cpf);
  doc.onChanged = [self](const QString& t) {
    if (!self) return;
    // a whole CNPJ is stored as a company: the form turns to one as it is typed
    if (DocumentNormalizer::tipoPessoa(t, QString()) != QLatin1String("PJ")) return;
    const QString d = DocumentNormalizer::documentCharacters(t);
    // A form already set to PJ needs no rebuild, so the lookup starts at once. From PF, the
    // fourteenth character of a numeric CNPJ takes the queued path below: switch to PJ, restore
    // the cursor, then look up.
    if (self->e_.tipoPessoa == QLatin1String("PJ")) {
      self->buscarCnpj(d);
      return;
    }
    // rebuilt once the field has finished reporting the key
    QMetaObject::invokeMethod(
        self,
        [self, d] {
          // The page may have been closed between the key press and this queued call.
          if (!self) return;
          // This collects the typed text and replaces the fields, so the document field has to be
          // fetched again afterwards.
          self->setTipoPessoa(QStringLiteral("PJ"));
          // the typing goes on in the rebuilt field
          if (AppTextField* f = self->campo(QStringLiteral("doc"))) {
            f->input()->setFocus(Qt::OtherFocusReason);
            // The cursor goes to the end with nothing selected, otherwise the next key could
            // replace the number or land in the middle of it.
            f->input()->end(false);
          }
          self->buscarCnpj(d);
        },
        Qt::QueuedConnection);
  };
  auto* campoDoc = texto("doc", doc);
  // a person's document is digits: the numeric keyboard, as the kit's document fields
  if (!pj) campoDoc->input()->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhNoAutoUppercase);
  // The lookup button exists only on the company form, since a CPF has no such query.
  if (pj)
    comLupa(
        campoDoc, buscandoCnpj_, QStringLiteral("Consultar CNPJ na Receita Federal"),
        QStringLiteral("botaoConsultarCnpj"),
        [self] {
          // Reads the field itself and not e_, which may be behind the typing until the next
          // collect.
          if (self && self->campo("doc"))
            self->buscarCnpj(DocumentNormalizer::documentCharacters(self->campo("doc")->text()));
        },
        QStringLiteral("Consultando CNPJ..."));

  AppTextField::Options rg;
  rg.initialValue = e_.rgIe;
  rg.label = pj ? QStringLiteral("Inscrição Estadual") : QStringLiteral("RG");
  rg.hint = QStringLiteral("Opcional");

  AppDropdown::Options ind;
  ind.label = QStringLiteral("Indicador IE (SEFAZ)");
  ind.value = e_.indicadorIe;
  ind.items = {{QStringLiteral("9"), QStringLiteral("9 — Não Contribuinte"), {}},
               {QStringLiteral("1"), QStringLiteral("1 — Contribuinte ICMS"), {}},
               {QStringLiteral("2"), QStringLiteral("2 — Contribuinte Isento"), {}}};
  ind.onChanged = [self](const QVariant& v) {
    // Stored at once, because coletar() does not read this drop-down and a rebuild takes its value
    // from e_.
    if (self) self->e_.indicadorIe = v.toString();
  };

  AppTextField::Options nome;
  nome.initialValue = e_.nome;
  nome.label = pj ? QStringLiteral("Razão Social / Nome Fantasia") : QStringLiteral("Nome Completo");
  // The refusal of a blank name happens in salvar(), which trims first, so a name made only of
  // spaces is refused too.
  nome.isRequired = true;
  nome.hint = QStringLiteral("Nome completo ou Razão Social");

  secoes << new AppFormSection(
      QStringLiteral("DADOS PRINCIPAIS"),
      BlocoParte::coluna(
          {BlocoParte::linha({{tipoPessoa_, 2}, {campoDoc, 3}}),
           BlocoParte::linha({{texto("rgIe", rg), 3}, {new AppDropdown(ind), 2}}), texto("nome", nome),
           BlocoParte::linha(
               {{texto("tel", opcoesTelefone(QStringLiteral("Telefone / Celular"))), 1},
                {texto("email", opcoesEmail(QStringLiteral("E-mail"), QStringLiteral("cliente@email.com.br"))), 1}})}),
      QStringLiteral("Informações cadastrais e documentos oficiais"));

  // ENDEREÇO
  auto extras = [this] {
    AppTextField::Options ibge;
    ibge.initialValue = e_.ibge;
    ibge.label = QStringLiteral("Código IBGE do Município");
    ibge.hint = QStringLiteral("7 dígitos (ex: 3550308)");
    // Digits only, up to seven, to match the length of an IBGE municipality code.
    ibge.formatters = {std::make_shared<IntegerInputFormatter>()};
    ibge.maxLength = 7;
    AppTextField::Options im;
    im.initialValue = e_.im;
    im.label = QStringLiteral("Inscrição Municipal (IM)");
    im.hint = QStringLiteral("Opcional");
    return QList<QWidget*>{BlocoParte::linha({{texto("ibge", ibge), 1}, {texto("im", im), 1}})};
  };
  // the city's IBGE code follows the city chosen
  auto semCidade = [self] {
    if (!self) return;
    // State and field are both cleared. With e_ alone, the next coletar() would read the old code
    // back from the field.
    self->e_.ibge.clear();
    if (AppTextField* f = self->campo("ibge")) f->setText({});
  };
  auto cidadeEscolhida = [self](const CidadeModel& c) {
    // A city without a code leaves the current one as it is. With a code such as 3550308, the
    // state and the visible field both receive "3550308".
    if (!self || !c.codigoIbge) return;
    self->e_.ibge = QString::number(*c.codigoIbge);
    if (AppTextField* f = self->campo("ibge")) f->setText(self->e_.ibge);
  };
  secoes << new AppFormSection(QStringLiteral("ENDEREÇO"),
                               colunaEndereco({QStringLiteral("Ex: Av. Paulista"), QStringLiteral("S/N"),
                                               QStringLiteral("Bairro"), QStringLiteral("Apto, Bloco, etc.")},
                                              extras, semCidade, cidadeEscolhida),
                               QStringLiteral("Localização para entregas e cobranças"));

  // FINANCEIRO & CRÉDITO
  AppTextField::Options lim;
  lim.initialValue = e_.limite;
  lim.label = QStringLiteral("Limite de Crédito / Fiado (R$)");
  lim.hint = QStringLiteral("0,00");
  // Kept in a member because coletar() reads this field through the pointer and not by name. It
  // must be assigned again on each build.
  limite_ = new AppCurrencyField(lim);
  auto* nota = new QLabel(
      QStringLiteral("O limite de crédito define o valor máximo permitido para compras a prazo neste cliente."));
  nota->setWordWrap(true);
  nota->setStyleSheet(QStringLiteral("color:#64748B; font-size:13px;"));
  secoes << new AppFormSection(QStringLiteral("FINANCEIRO & CRÉDITO"), BlocoParte::linha({{limite_, 1}, {nota, 1}}),
                               QStringLiteral("Limite concedido para vendas a prazo e fiado"));

  secoes << secaoStatus(QStringLiteral("STATUS DO CLIENTE"), QStringLiteral("Cliente ativo no sistema"),
                        QStringLiteral("Habilitado para vendas e compras no PDV"),
                        QStringLiteral("Bloqueado para novas compras"), QStringLiteral("switchClienteAtivo"));
  secoes << secaoObservacoes(QStringLiteral("Anotações gerais sobre o cliente..."),
                             QStringLiteral("Anotações internas, restrições e preferências"));

  RodapeCadastro r;
  r.novo = novo;
  // The default customer's page is built as not editable, and salvar() and excluir() refuse it as
  // well.
  r.editavel = !padrao;
  r.rotuloCadastrar = QStringLiteral("Cadastrar Cliente");
  r.rotuloExcluir = QStringLiteral("Excluir Cliente");
  r.salvar = [self] {
    if (self) self->salvar();
  };
  r.excluir = [self] {
    if (self) self->excluir();
  };
  // Comes last, as it needs the header, the finished list of sections and the footer together.
  // Sections appear in the order they were added above.
  montarPagina(h, secoes, r);
}

void ClienteFormPage::setTipoPessoa(const QString& tipo) {
  // Choosing the type already shown changes nothing, so the fields and their focus are not rebuilt
  // needlessly.
  if (tipo == e_.tipoPessoa) return;
  // Must come before construir(), which fills the new fields from e_. Without it, a name typed
  // before switching from PF to PJ would vanish.
  coletar();
  e_.tipoPessoa = tipo;
  construir();
}

ClienteModel ClienteFormPage::montarCliente() {
  coletar();
  // An edit starts from a copy of the stored row, so columns the form does not show survive the
  // save. A new customer starts from a model built with an empty string and has no snapshot to
  // compare with.
  ClienteModel c = cliente_ ? *cliente_ : ClienteModel(QString());
  // a save carries what the user changed: a field left as shown (a masked document, the one
  // telephone field over both columns) keeps the stored value, so it never counts as this
  // terminal's edit
  const MudancasParte<Estado> m(e_, cliente_ ? &carregado_ : nullptr);
  if (m.mudou(&Estado::nome)) c.nome = e_.nome.trimmed();
  m.texto(&Estado::doc, c.cpfCnpj);
  m.texto(&Estado::rgIe, c.rgIe);
  m.texto(&Estado::email, c.email);
  m.texto(&Estado::cep, c.cep);
  m.texto(&Estado::rua, c.logradouro);
  m.texto(&Estado::num, c.numero);
  m.texto(&Estado::comp, c.complemento);
  m.texto(&Estado::bairro, c.bairro);
  m.texto(&Estado::obs, c.observacoes);
  m.texto(&Estado::ibge, c.codigoMunicipioIbge);
  m.texto(&Estado::im, c.inscricaoMunicipal);
  // One field feeds both columns. If a row has different numbers in them and only the e-mail is
  // edited, both numbers stay; if the telephone is edited, both columns take the new one.
  m.texto(&Estado::tel, c.telefone);
  m.texto(&Estado::tel, c.celular);
  if (m.mudou(&Estado::tipoPessoa)) c.tipoPessoa = e_.tipoPessoa;
  if (m.mudou(&Estado::indicadorIe)) c.indicadorIe = e_.indicadorIe;
  // The four place values are written together or not at all, so a name from one city is not
  // stored beside the id of another.
  if (m.lugarMudou()) {
    c.cidadeNome = m.ouNada(e_.cidadeNome);
    c.estadoSigla = m.ouNada(e_.estadoSigla);
    c.municipioId = e_.municipioId;
    c.estadoId = e_.estadoId;
  }
  // Copied without a comparison: if the switch was not touched, e_ still holds the value loaded
  // from the row.
  c.ativo = e_.ativo;
  // Parsed only when the text changed, so an untouched limit keeps its exact stored centavos.
  if (m.mudou(&Estado::limite)) c.limiteCreditoCentavos = CurrencyFormatter::parseToCentavos(e_.limite);
  return c;
}

void ClienteFormPage::salvar() {
  // The default customer is not saved from here, and a second click while a save is running is
  // ignored.
  if (ePadrao() || salvando_) return;
  // The checks below read e_, so it has to hold the current text first. The type is settled before
  // them because it picks the CPF or CNPJ rule and may rebuild the fields.
  coletar();
  // the kind the document makes is the one stored: the form shows it before it saves
  if (const QString tipo = DocumentNormalizer::tipoPessoa(e_.doc, e_.tipoPessoa); tipo != e_.tipoPessoa)
    setTipoPessoa(tipo);
  if (e_.nome.trimmed().isEmpty()) {
    showBlurredPopup(this, QStringLiteral("Informe o Nome ou Razão Social do cliente."),
                     QStringLiteral("Campo Obrigatório"), PopupType::warning);
    return;
  }
  const QString erroDoc = MaskUtils::erroCpfCnpj(
      e_.doc, e_.tipoPessoa == QLatin1String("PJ") ? QStringLiteral("CNPJ") : QStringLiteral("CPF"));
  // Runs for a valid document too, where the empty text replaces the message of an earlier
  // attempt.
  if (AppTextField* f = campo(QStringLiteral("doc"))) f->setErrorText(erroDoc);
  if (!erroDoc.isEmpty()) {
    showBlurredPopup(this, erroDoc, QStringLiteral("Documento Inválido"), PopupType::warning);
    return;
  }
  // Built only once name and document have passed. It is the same object that is checked below and
  // then stored.
  const ClienteModel c = montarCliente();
  // said on the field before the save, as the store would refuse it
  const bool parMudou = !cliente_ || cliente_->indicadorIe != c.indicadorIe || cliente_->rgIe != c.rgIe;
  // The pair is checked for a new customer or when either half changed. An older row whose
  // untouched pair would fail the rule can therefore still have its telephone or address
  // corrected.
  const QString erroIe = parMudou ? ClienteRepository::erroInscricaoEstadual(c.indicadorIe, c.rgIe) : QString();
  if (AppTextField* f = campo(QStringLiteral("rgIe"))) f->setErrorText(erroIe);
  if (!erroIe.isEmpty()) {
    showBlurredPopup(this, erroIe, QStringLiteral("Inscrição Estadual"), PopupType::warning);
    return;
  }
  const bool novo = !cliente_;
  // A missing provider counts as a failed save, so the user gets the error popup and stays on the
  // form.
  const bool ok = gravando([this, &c] { return deps_.clientes && deps_.clientes->salvarCliente(c); });
  const QString aspas = QLatin1Char('"') + c.nome + QLatin1Char('"');
  if (ok) {
    // Shown over the window and not over the page, because voltar() may remove the page right
    // after. The error popup further down uses the page, which stays open with the typed data.
    showBlurredPopup(window(), QStringLiteral("Os dados de %1 foram salvos com sucesso!").arg(aspas),
                     novo ? QStringLiteral("Cliente Cadastrado") : QStringLiteral("Cliente Atualizado"),
                     PopupType::success);
    voltar();
    return;
  }
  // the reason the save was refused, as the repository gave it
  const QString motivo = deps_.clientes ? deps_.clientes->ultimoErro() : QString();
  showBlurredPopup(
      this,
      QStringLiteral("Não foi possível salvar os dados de %1.").arg(aspas) +
          (motivo.isEmpty() ? QStringLiteral(" Verifique os campos e tente novamente.") : QLatin1Char(' ') + motivo),
      QStringLiteral("Erro ao Salvar"), PopupType::error);
}

void ClienteFormPage::buscarCnpj(const QString& digitos) {
  // Ignores a partial or empty document, so the lookup button and the typing callback can call
  // this without checking the length themselves.
  if (digitos.size() != 14) return;
  QPointer<ClienteFormPage> self(this);
  consultarCnpj(digitos, QStringLiteral("Não foi possível consultar os dados do CNPJ: "),
                QStringLiteral("Os dados da empresa foram preenchidos via ReceitaWS!"),
                [self](const ReceitaWsEmpresa& r) {
                  // The reply may arrive after the page has been closed.
                  if (!self) return;
                  self->e_.tipoPessoa = QStringLiteral("PJ");
                  // The trade name is preferred and the registered name is the fallback. A trade
                  // name made only of spaces is empty once trimmed, so razaoSocial is used.
                  self->preencherDaConsulta(QStringLiteral("nome"), self->e_.nome,
                                            !r.nomeFantasia.trimmed().isEmpty() ? r.nomeFantasia : r.razaoSocial);
                });
}

void ClienteFormPage::excluir() {
  // A customer not yet stored has nothing to delete. The permission comes next, then the default
  // customer, and the deletion policy is asked only after those have passed.
  if (!cliente_) return;
  if (!deps_.verificar(this, QStringLiteral("excluir"), QStringLiteral("excluir clientes"))) return;
  if (cliente_->isPadrao) {
    AppToast::warning(this, QStringLiteral("O Cliente Padrão é utilizado internamente pelo sistema e não pode ser "
                                           "excluído."));
    return;
  }
  // The dialogs receive a copy of the customer, so their callbacks do not depend on the page's
  // member still existing.
  const ClienteModel c = *cliente_;
  const OperationPolicyDecision d = deps_.politicaExclusao(c.id);
  QPointer<ClienteFormPage> self(this);
  if (d.canDelete) {
    ConfirmDeleteDialog::open(window(), QStringLiteral("Excluir \"%1\"?").arg(c.nome),
                              QStringLiteral("Tem certeza que deseja excluir permanentemente este cliente do sistema?"),
                              [self, c] {
                                if (!self) return;
                                if (self->deps_.clientes) self->deps_.clientes->excluirCliente(c.id);
                                // Tested again because the deletion just above can lead to the
                                // page being closed before it returns.
                                if (self) self->voltar();
                              });
    return;
  }
  // refused: the reasons, and inactivation offered instead
  RecusaExclusao t;
  t.titulo = QStringLiteral("Cliente possui movimentações");
  t.principal = QStringLiteral("Cliente possui movimentações. Utilize Inativar.");
  t.rotuloInativar = QStringLiteral("Inativar Cliente");
  t.nomeDialogo = QStringLiteral("dialogoInativarCliente");
  // The window hosts this dialog as well, and its callback runs only if the user accepts
  // inactivation.
  BlocoParte::recusarComInativacao(window(), d, t, [self, c] {
    if (self) self->inativar(c.nome);
  });
}

// Saves the stored row with the active flag off, not the result of montarCliente(), so edits typed
// but not saved are left out. Success leaves the page, and failure keeps it open with the reason.
void ClienteFormPage::inativar(const QString& nome) {
  if (!cliente_) return;
  // With no provider the result is false and the error popup below appears with its general
  // advice, since there is no reason to quote.
  const bool ok = deps_.clientes && deps_.clientes->salvarCliente(cliente_->copyWith(false));
  const QString aspas = QLatin1Char('"') + nome + QLatin1Char('"');
  if (ok) {
    showBlurredPopup(window(),
                     QStringLiteral("O cliente %1 foi inativado com sucesso mantendo o histórico de vendas e "
                                    "financeiro.")
                         .arg(aspas),
                     QStringLiteral("Cliente Inativado"), PopupType::success);
    voltar();
    return;
  }
  // the reason the save was refused, as the repository gave it
  const QString motivo = deps_.clientes ? deps_.clientes->ultimoErro() : QString();
  showBlurredPopup(
      this,
      QStringLiteral("Não foi possível salvar os dados de %1.").arg(aspas) +
          (motivo.isEmpty() ? QStringLiteral(" Verifique os campos e tente novamente.") : QLatin1Char(' ') + motivo),
      QStringLiteral("Erro ao Salvar"), PopupType::error);
}
