/*
 * Maintains carriers through a form page and a list screen, with online lookups that fill the form
 * from a CEP or a CNPJ. The form keeps text in named fields, but the two states and the active
 * flag live in members that the dropdowns and the switch update; montar joins both sources into
 * the model to be saved. Lookups run in the background, hold a busy flag meanwhile and signal
 * consultaConcluida when their result has been handled. The list passes its status filter to the
 * repository and takes its totals from separate statistics, so a load must run before the totals
 * mean anything.
 */
#include "screens/transporte/transportadoras_screen.h"

#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/app_exception.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/input_formatters.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_toast.h"
#include "repositories/transportadora_repository.h"
#include "screens/transporte/cadastro_transporte_kit.h"
#include "services/clientes/cep_service.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_preenchimento_consulta.h"
#include "widgets/form/app_search_field.h"
#include "widgets/form/app_text_field.h"
#include "widgets/list/app_data_table.h"
#include "widgets/list/app_filter_row.h"
#include "widgets/list/app_list_bars.h"
#include "widgets/list/app_list_page.h"
#include "widgets/page/app_form_page.h"
#include "widgets/page/app_list_form_stack.h"
#include "widgets/page/app_page_header.h"

namespace ct = CadastroTransporte;

namespace {

// Built once on the first call and shared by reference. It serves both as the dropdown items and
// as the test for states coming from stored records and from lookups.
const QStringList& tpUfs() {
  static const QStringList ufs = {"AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO", "MA", "MT", "MS", "MG", "PA",
                                  "PB", "PR", "PE", "PI", "RJ", "RN", "RS", "RO", "RR", "SC", "SP", "SE", "TO"};
  return ufs;
}

// none when not one of the states: a state not chosen is not stored
QString tpUfOuNada(const std::optional<QString>& uf) {
  // Trimming and uppercasing come before the test, so " sp " is accepted as SP, while "XX" or a
  // missing value gives an empty string.
  const QString u = uf.value_or(QString()).trimmed().toUpper();
  return tpUfs().contains(u) ? u : QString();
}

// Stacks the widgets vertically in the order given. The layout makes them children of the returned
// widget, which has no parent itself until the caller places it in a section.
QWidget* tpColuna(const QList<QWidget*>& itens) {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(14);
  for (QWidget* i : itens) v->addWidget(i);
  return w;
}

}  // namespace

// ---------------------------------------------------------------- form

TransportadoraFormPage::TransportadoraFormPage(std::optional<TransportadoraModel> t, TransportadorasDependencias deps,
                                               std::function<void()> sair, std::function<void()> fechar,
                                               QWidget* parent)
    : CadastroTransporteForm(std::move(t), std::move(deps), std::move(sair), std::move(fechar), parent) {
  // The lambdas below run long after this constructor, from clicks and changes, so they go through
  // a QPointer that turns null once the page is destroyed.
  QPointer<TransportadoraFormPage> self(this);
  const bool novo = !original_;
  const TransportadoraModel o = original_.value_or(TransportadoraModel());
  // The members start with the same values the dropdowns show, so saving without touching a
  // dropdown keeps a recognised state. A stored value outside the list starts as no choice.
  ufAtual_ = tpUfOuNada(o.uf);
  ufPlacaAtual_ = tpUfOuNada(o.ufVeiculo);
  // A new carrier starts active, whatever the default model holds.
  ativoAtual_ = novo ? true : o.ativo;

  // The names given to novoCampo are the keys that validar, montar and both lookups use to find
  // the fields.
  auto campo = [this](const char* nome, const QString& rotulo, const QString& valor, const QString& dica,
                      bool obrigatorio = false, std::shared_ptr<InputFormatter> formato = {}, int max = 0) {
    return novoCampo(nome, rotulo, valor, dica, obrigatorio, std::move(formato), max);
  };
  // Builds one state dropdown; the caller supplies what to do with a change, which lets the
  // address and the plate share the code while writing to different members.
  auto ufs = [](const QString& rotulo, const QString& valor, std::function<void(const QString&)> aoMudar) {
    AppDropdown::Options op;
    op.label = rotulo;
    // No state is passed as an invalid QVariant, because an empty string would be a value that
    // matches none of the items.
    op.value = valor.isEmpty() ? QVariant() : QVariant(valor);
    op.hint = QStringLiteral("Selecione");
    for (const QString& u : tpUfs()) op.items.append({u, u, {}});
    // An invalid value is not passed on, so the member keeps the last state chosen.
    op.onChanged = [aoMudar](const QVariant& v) {
      if (v.isValid()) aoMudar(v.toString());
    };
    return new AppDropdown(op);
  };

  auto* doc =
      campo("documento", QStringLiteral("CNPJ ou CPF"), o.cnpjCpf.isEmpty() ? QString() : o.documentoFormatado(),
            QStringLiteral("00.000.000/0000-00"), true, std::make_shared<CpfCnpjInputFormatter>());
  // The button sits inside the document field and starts the lookup with whatever text the field
  // holds at the time of the click.
  auto* lupa = AppButton::ghost(QStringLiteral("search"), {}, [self] {
    if (self) self->consultarCnpj();
  });
  lupa->setToolTip(QStringLiteral("Buscar dados na Receita Federal"));
  lupa->setObjectName(QStringLiteral("botaoConsultarCnpj"));
  doc->setSuffixWidget(lupa);
  auto* ie = campo("ie", QStringLiteral("Inscrição Estadual (IE)"), o.inscricaoEstadual.value_or(QString()),
                   QStringLiteral("Ex: 123456789 ou ISENTO"));
  auto* rntrc = campo("rntrc", QStringLiteral("Código ANTT (RNTRC)"), o.rntrc.value_or(QString()),
                      QStringLiteral("Ex: 12345678"));
  auto* razao = campo("razao", QStringLiteral("Razão Social / Nome Oficial"), o.razaoSocial,
                      QStringLiteral("Ex: TRANSPORTADORA EXPRESSO LTDA"), true);
  auto* fantasia = campo("fantasia", QStringLiteral("Nome Fantasia"), o.nomeFantasia.value_or(QString()),
                         QStringLiteral("Ex: Expresso Rápido"));
  QList<QWidget*> secoes;
  secoes << new AppFormSection(QStringLiteral("DADOS PRINCIPAIS"),
                               tpColuna({ct::linha({{doc, 3}, {ie, 2}, {rntrc, 2}}), razao, fantasia}),
                               QStringLiteral("Informações cadastrais e documentos fiscais"));

  // The limit of 8 leaves room for a plate typed with its hyphen, as in ABC-1234; montar removes
  // the hyphen.
  auto* placa = campo("placa", QStringLiteral("Placa do Veículo"), o.placaVeiculo.value_or(QString()),
                      QStringLiteral("Ex: BRA2E19 ou ABC1234"), false, {}, 8);
  ufPlaca_ = ufs(QStringLiteral("UF da Placa"), ufPlacaAtual_, [self](const QString& u) {
    if (self) self->ufPlacaAtual_ = u;
  });
  ufPlaca_->setObjectName(QStringLiteral("ufPlaca"));
  auto* nota = new QLabel(
      QStringLiteral("Estes dados são vinculados por padrão no Grupo Transportador dos XMLs de NF-e e MDF-e."));
  nota->setWordWrap(true);
  nota->setStyleSheet(QStringLiteral("color:#64748B;"));
  secoes << new AppFormSection(QStringLiteral("VEÍCULO & LOGÍSTICA"),
                               tpColuna({ct::linha({{placa, 2}, {ufPlaca_, 1}}), nota}),
                               QStringLiteral("Dados do veículo principal utilizado no transporte de mercadorias"));

  auto* cep = campo("cep", QStringLiteral("CEP"), o.cep.value_or(QString()), QStringLiteral("00000-000"), false,
                    std::make_shared<CepInputFormatter>());
  auto* lupaCep = AppButton::ghost(QStringLiteral("search"), {}, [self] {
    if (self) self->consultarCep();
  });
  lupaCep->setToolTip(QStringLiteral("Buscar endereço pelo CEP"));
  lupaCep->setObjectName(QStringLiteral("botaoBuscarCep"));
  cep->setSuffixWidget(lupaCep);
  auto* rua = campo("logradouro", QStringLiteral("Logradouro / Rua"), o.logradouro.value_or(QString()),
                    QStringLiteral("Ex: Rodovia Transamazônica"));
  auto* numero =
      campo("numero", QStringLiteral("Número"), o.numero.value_or(QString()), QStringLiteral("Ex: 100 ou S/N"));
  auto* comp = campo("complemento", QStringLiteral("Complemento"), o.complemento.value_or(QString()),
                     QStringLiteral("Ex: Galpão B"));
  auto* bairro = campo("bairro", QStringLiteral("Bairro"), o.bairro.value_or(QString()),
                       QStringLiteral("Ex: Distrito Industrial"));
  auto* municipio = campo("municipio", QStringLiteral("Município"), o.municipioNome.value_or(QString()),
                          QStringLiteral("Ex: São Paulo"));
  // Kept in a member, unlike the text fields, because setUfEndereco has to change the dropdown
  // after a lookup.
  uf_ = ufs(QStringLiteral("UF"), ufAtual_, [self](const QString& u) {
    if (self) self->ufAtual_ = u;
  });
  uf_->setObjectName(QStringLiteral("ufEndereco"));
  secoes << new AppFormSection(QStringLiteral("ENDEREÇO & LOCALIZAÇÃO"),
                               tpColuna({ct::linha({{cep, 1}, {rua, 3}, {numero, 1}}),
                                         ct::linha({{comp, 1}, {bairro, 1}}), ct::linha({{municipio, 3}, {uf_, 1}})}),
                               QStringLiteral("Endereço da sede ou filial da transportadora"));

  auto* tel = campo("telefone", QStringLiteral("Telefone / WhatsApp"), o.telefone.value_or(QString()),
                    QStringLiteral("(00) 00000-0000"), false, std::make_shared<PhoneInputFormatter>());
  auto* email = campo("email", QStringLiteral("E-mail Comercial / XML"), o.email.value_or(QString()),
                      QStringLiteral("fiscal@transportadora.com.br"));
  secoes << new AppFormSection(QStringLiteral("CONTATO & COMUNICAÇÃO"), ct::linha({{tel, 1}, {email, 2}}),
                               QStringLiteral("Telefone e e-mail para envio de documentos fiscais e DACTE"));

  // The switch is reached through self->ativo_ inside its own callback, since the pointer is not
  // assigned until the constructor call has returned.
  ativo_ = new AppSwitch(
      ativoAtual_,
      [self](bool v) {
        if (!self) return;
        // montar reads this member and not the switch, so a change that skipped this line would
        // not be saved.
        self->ativoAtual_ = v;
        if (self->ativo_) self->ativo_->setValue(v);
      },
      QStringLiteral("Transportadora ativa no sistema"),
      QStringLiteral("Habilitada para seleção nas notas fiscais (NF-e/MDF-e)"),
      QStringLiteral("Bloqueada para novas emissões"));
  ativo_->setObjectName(QStringLiteral("ativo"));
  secoes << new AppFormSection(QStringLiteral("STATUS DA TRANSPORTADORA"), ativo_,
                               QStringLiteral("Disponibilidade para emissão de frete e manifesto"));

  CadastroTransporte::Formulario form;
  form.titulo = novo ? QStringLiteral("Nova Transportadora") : QStringLiteral("Editar Transportadora");
  form.trilha = QStringLiteral("Cadastros > Fiscal > Transportadoras > ") +
                (novo ? QStringLiteral("Nova") : QStringLiteral("Editar"));
  form.rotuloSalvar = novo ? QStringLiteral("Cadastrar Transportadora") : QStringLiteral("Salvar Alterações");
  form.rotuloExcluir = novo ? QString() : QStringLiteral("Excluir Transportadora");
  // Takes the finished sections in display order, so a new section has to be appended to secoes
  // before this call.
  montarPagina(secoes, form);
}

TransportadoraFormPage::~TransportadoraFormPage() = default;

// Sets the member and the dropdown together, because montar saves the member while the user sees
// the dropdown. The lookups use this instead of touching either one alone.
void TransportadoraFormPage::setUfEndereco(const QString& uf) {
  ufAtual_ = uf;
  if (uf_) uf_->setValue(uf);
}

// Same pairing for the plate's state; the chosen value is saved only when a plate is filled in
// too.
void TransportadoraFormPage::setUfPlaca(const QString& uf) {
  ufPlacaAtual_ = uf;
  if (ufPlaca_) ufPlaca_->setValue(uf);
}

// Checks the document and the legal name and marks both in one pass, so the user sees both errors
// at once. The other fields may stay empty.
bool TransportadoraFormPage::validar() {
  bool ok = true;
  // the canonical document: digits, or the letters an alphanumeric CNPJ keeps
  const QString doc = DocumentNormalizer::documentCharacters(campo("documento")->text());
  QString erro;
  // Cases run from empty to wrong length to wrong characters. "123.456.789-0" leaves 10 characters
  // and is incomplete; 11 characters with a letter among them fail the last test, because reducing
  // to digits changes the text. Letters are accepted in the 14-character form alone.
  if (doc.isEmpty())
    erro = QStringLiteral("Informe o CNPJ ou CPF");
  else if (doc.size() != 11 && doc.size() != 14)
    erro = QStringLiteral("Documento incompleto (11 ou 14 dígitos)");
  else if (doc.size() == 11 && doc != DocumentNormalizer::normalizeDigits(doc))
    erro = QStringLiteral("Documento incompleto (11 ou 14 dígitos)");
  // Set even when erro is empty, which clears the message of an earlier attempt.
  campo("documento")->setErrorText(erro);
  ok = ok && erro.isEmpty();
  const bool semRazao = campo("razao")->text().trimmed().isEmpty();
  campo("razao")->setErrorText(semRazao ? QStringLiteral("Informe a Razão Social") : QString());
  return ok && !semRazao;
}

TransportadoraModel TransportadoraFormPage::montar() const {
  // an edit keeps what the form does not show (company, RNTRC data, ids, remark, creation)
  TransportadoraModel t = original_.value_or(TransportadoraModel());
  // A new record takes its company from the dependencies and a single clock reading for both
  // times; an edit leaves these as they were loaded.
  if (!original_) {
    t.empresaId = deps_.empresaId;
    t.criadoEm = t.atualizadoEm = QDateTime::currentDateTime();
  }
  // Reads an optional text field in uppercase, and passes an absent value through as nullopt so
  // that it is not stored as text.
  auto maius = [this](const char* n) {
    const auto v = ct::ouNada(campo(QString::fromLatin1(n))->text());
    return v ? std::optional<QString>(v->toUpper()) : std::nullopt;
  };
  // Punctuation is stripped first, as in validar, so the document saved comes from the same
  // characters that were checked.
  t.cnpjCpf = DocumentNormalizer::normalizeCpfCnpj(DocumentNormalizer::documentCharacters(campo("documento")->text()));
  t.razaoSocial = campo("razao")->text().trimmed().toUpper();
  t.nomeFantasia = maius("fantasia");
  t.inscricaoEstadual = maius("ie");
  t.rntrc = maius("rntrc");
  t.logradouro = maius("logradouro");
  t.numero = maius("numero");
  t.complemento = maius("complemento");
  t.bairro = maius("bairro");
  t.municipioNome = maius("municipio");
  t.telefone = ct::ouNada(campo("telefone")->text());
  // The e-mail is the one text here that is lowercased; the phone keeps the form's own formatting.
  const auto email = ct::ouNada(campo("email")->text());
  t.email = email ? std::optional<QString>(email->toLower()) : std::nullopt;
  t.cep = DocumentNormalizer::normalizeDigits(campo("cep")->text());
  t.uf = ct::ouNada(ufAtual_);
  const auto placa = ct::ouNada(campo("placa")->text());
  // The hyphen is dropped so that both ways of typing a plate are stored alike: "abc-1234" and
  // "ABC1234" give ABC1234.
  t.placaVeiculo = placa ? std::optional<QString>(placa->toUpper().remove(QLatin1Char('-'))) : std::nullopt;
  // A state without a plate is discarded, even if the dropdown shows one, since it would describe
  // no vehicle.
  t.ufVeiculo = placa ? ct::ouNada(ufPlacaAtual_) : std::nullopt;
  t.ativo = ativoAtual_;
  return t;
}

// Positional texts again: the not-found message comes first, the error prefix third, then the
// success messages for a new and an edited carrier.
void TransportadoraFormPage::salvar() {
  gravarConferido<TransportadoraRepository>({QStringLiteral("a transportadora não foi encontrada após a gravação."),
                                             {},
                                             QStringLiteral("Erro ao salvar transportadora: "),
                                             QStringLiteral("Transportadora cadastrada com sucesso!"),
                                             QStringLiteral("Transportadora atualizada com sucesso!")});
}

void TransportadoraFormPage::excluir() {
  if (!original_) return;
  // The copy goes into the dialog's callback, which runs after this method has returned.
  const TransportadoraModel t = *original_;
  QPointer<TransportadoraFormPage> self(this);
  ConfirmDeleteDialog::open(window(), QStringLiteral("Excluir Transportadora?"),
                            QStringLiteral("Deseja realmente excluir a transportadora \"%1\"?").arg(t.nomeExibicao()),
                            [self, t] {
                              if (!self) return;
                              // An exception must end here: the error is shown and the page stays
                              // open with its contents, so the user can try again or leave.
                              try {
                                TransportadoraRepository(ct::repositorio(self->deps_)).excluir(t.id);
                              } catch (const std::exception& e) {
                                AppToast::error(self, QString::fromUtf8(e.what()));
                                return;
                              }
                              // Reached only after the deletion has gone through, because the form
                              // would otherwise go on showing a carrier that is gone. The callback
                              // is optional and is tested before the call.
                              if (self->fechar_) self->fechar_();
                            });
}

// Looks up the address for the typed CEP without blocking the page. Street and district go through
// the filling helper, while city and state replace what is there.
void TransportadoraFormPage::consultarCep() {
  const QString cep = DocumentNormalizer::normalizeDigits(campo("cep")->text());
  // "01310-100" gives the 8 digits needed. Anything else, or a second click during a running
  // lookup, returns without a note and without the signal.
  if (cep.size() != 8 || buscandoCep_) return;
  buscandoCep_ = true;
  campo("cep")->setNote(QStringLiteral("Buscando endereço..."));
  // An address given in the dependencies takes precedence over the service's own, and is resolved
  // here so that the worker gets a plain string.
  const QString base = deps_.cepBaseUrl.isEmpty() ? CepService::baseUrl() : deps_.cepBaseUrl;
  QPointer<TransportadoraFormPage> self(this);
  // The worker captures strings by value and no widget. The widgets are touched only in the second
  // function, which receives either a result or the exception.
  runInBackground<std::optional<CepEndereco>>(
      this, [base, cep] { return CepService::consultar(base, cep, CepService::timeoutSegundos()); },
      [self](std::optional<CepEndereco> r, std::exception_ptr erro) {
        if (!self) return;
        // Cleared before the outcome is examined, so a failed lookup can be repeated.
        self->buscandoCep_ = false;
        // not reached is not "not found"
        self->campo("cep")->setNote(erro ? describeException(erro) : QString());
        // An empty optional, from a failure or from a CEP without an address, leaves the address
        // fields as they are.
        if (r) {
          auto por = [&](const char* n, const QString& v) {
            AppPreenchimentoConsulta::preencher(self->campo(QString::fromLatin1(n)), v.toUpper());
          };
          por("logradouro", r->logradouro);
          por("bairro", r->bairro);
          // the city is the CEP's own, over a default
          if (const QString m = r->localidade.value_or(QString()).trimmed(); !m.isEmpty())
            self->campo("municipio")->setText(m.toUpper());
          const QString uf = r->uf.value_or(QString()).toUpper();
          // An unknown or missing state does not overwrite the current choice.
          if (tpUfs().contains(uf)) self->setUfEndereco(uf);
        }
        // Sent after success and failure alike, once the fields have their final values, so a
        // listener can rely on it as the end of the lookup.
        emit self->consultaConcluida();
      });
}

// Fills the form with the registration data of a company. The lookup function comes from the
// dependencies if one is given there, otherwise from ReceitaWsService.
void TransportadoraFormPage::consultarCnpj() {
  const QString doc = DocumentNormalizer::documentCharacters(campo("documento")->text());
  // Needs the 14 characters of a CNPJ, so a CPF with 11 gets the warning. The signal is still
  // sent, because no background work will follow to send it.
  if (doc.size() != 14) {
    AppToast::warning(window(), QStringLiteral("Informe um CNPJ válido com 14 dígitos para consultar online."));
    emit consultaConcluida();
    return;
  }
  // No signal here: the lookup already running sends one when it ends.
  if (buscandoCnpj_) return;
  buscandoCnpj_ = true;
  campo("documento")->setNote(QStringLiteral("Consultando CNPJ..."));
  auto consultar =
      deps_.consultarCnpj ? deps_.consultarCnpj : std::function<ReceitaWsEmpresa(const QString&)>([](const QString& c) {
        return ReceitaWsService::instance().consultarCnpj(c);
      });
  // The page may be closed before the answer arrives; self is then null and the result is dropped.
  QPointer<TransportadoraFormPage> self(this);
  runInBackground<ReceitaWsEmpresa>(
      this, [consultar, doc] { return consultar(doc); },
      [self](ReceitaWsEmpresa r, std::exception_ptr erro) {
        if (!self) return;
        self->buscandoCnpj_ = false;
        // The waiting note and any earlier document error go away on both outcomes; a failure is
        // reported in a toast instead.
        self->campo("documento")->setNote({});
        self->campo("documento")->setErrorText({});
        if (erro) {
          AppToast::error(self->window(), QStringLiteral("Falha na consulta do CNPJ: ") + describeException(erro));
          emit self->consultaConcluida();
          return;
        }
        // only what the user has not typed meanwhile or before
        auto por = [&](const char* n, const QString& v, bool maiusculo = true) {
          AppPreenchimentoConsulta::preencher(self->campo(QString::fromLatin1(n)),
                                              maiusculo ? v.trimmed().toUpper() : v.trimmed());
        };
        por("razao", r.razaoSocial);
        // A company without a trade name gets its legal name in that field, so an answer with just
        // "ACME LTDA" as legal name offers it for both.
        por("fantasia", r.nomeFantasia.trimmed().isEmpty() ? r.razaoSocial : r.nomeFantasia);
        // CEP and phone are trimmed but not uppercased, which the false argument asks for.
        por("cep", r.cep, false);
        por("logradouro", r.logradouro);
        por("numero", r.numero);
        por("complemento", r.complemento);
        por("bairro", r.bairro);
        // The city bypasses the filling helper and replaces the present text, but a blank answer
        // leaves it alone.
        if (!r.cidade.trimmed().isEmpty()) self->campo("municipio")->setText(r.cidade.trimmed().toUpper());
        const QString uf = r.uf.trimmed().toUpper();
        // The company's state is applied to the address and also to the plate, replacing earlier
        // choices in both; a value outside the list changes neither.
        if (tpUfs().contains(uf)) {
          self->setUfEndereco(uf);
          self->setUfPlaca(uf);
        }
        por("telefone", r.telefone, false);
        AppPreenchimentoConsulta::preencher(self->campo("email"), r.email.trimmed().toLower());
        AppToast::success(self->window(),
                          QStringLiteral("Dados da transportadora carregados com sucesso via ReceitaWS!"));
        emit self->consultaConcluida();
      });
}

// ---------------------------------------------------------------- list

TransportadorasScreen::TransportadorasScreen(Dependencias deps, QWidget* parent)
    : CadastroTransporteLista(std::move(deps), QStringLiteral("Transportadoras"), parent) {
  QPointer<TransportadorasScreen> self(this);
  status_ = new AppFilterDropdown({QStringLiteral("TODOS"),
                                   {{QStringLiteral("TODOS"), QStringLiteral("Status: Todas")},
                                    {QStringLiteral("ATIVOS"), QStringLiteral("Status: Ativas")},
                                    {QStringLiteral("INATIVOS"), QStringLiteral("Status: Inativas")}},
                                   [self](const QVariant& v) {
                                     if (self)
                                       self->setFiltroStatus(v.isValid() ? v.toString() : QStringLiteral("TODOS"));
                                   },
                                   QStringLiteral("Status: Todas")});
  ct::Lista l;
  l.titulo = QStringLiteral("Transportadoras");
  l.trilha = QStringLiteral("Cadastros > Fiscal > Transportadoras");
  l.rotuloNovo = QStringLiteral("Nova Transportadora");
  l.dicaBusca = QStringLiteral("Pesquise por razão social, nome fantasia, CNPJ/CPF ou placa...");
  // The dropdown has to exist before the description is passed to construir, which is why it is
  // created first.
  l.filtros = status_;
  l.colunas = {ct::coluna(QStringLiteral("EMPRESA / RAZÃO SOCIAL"), 4, {}, Qt::AlignLeft, QStringLiteral("nome")),
               ct::coluna(QStringLiteral("CNPJ / CPF"), 2, {}, Qt::AlignLeft, QStringLiteral("doc")),
               ct::coluna(QStringLiteral("MUNICÍPIO / UF"), 2, {}, Qt::AlignLeft, QStringLiteral("municipio")),
               ct::coluna(QStringLiteral("VEÍCULO"), 2, {}, Qt::AlignLeft, QStringLiteral("veiculo")),
               ct::coluna(QStringLiteral("STATUS"), 1, 100.0, Qt::AlignCenter, QStringLiteral("status"))};
  // Index 4 is the status column, so inserting a column before it means changing the index. The
  // colour depends on the exact text "Ativa" that linha writes; any other text gets the grey.
  l.colunas[4].color = [](const QVariantMap& r) {
    return r.value(QStringLiteral("status")).toString() == QLatin1String("Ativa") ? QColor(0x16, 0xA3, 0x4A)
                                                                                  : QColor(0x94, 0xA3, 0xB8);
  };
  l.iconeVazio = QStringLiteral("local_shipping");
  l.tituloVazio = QStringLiteral("Nenhuma transportadora cadastrada");
  l.subtituloVazio =
      QStringLiteral("Clique no botão acima para adicionar uma nova empresa transportadora para emissão fiscal.");
  l.itemPlural = QStringLiteral("registros");
  l.itemSingular = QStringLiteral("registro");
  l.recarregavel = true;
  // Built first and loaded second, and both in this constructor so that virtual calls find the
  // overrides of this class.
  construir(l);
  carregar();
}

TransportadorasScreen::~TransportadorasScreen() = default;

// Supplies the action column with a status toggle beside edit and delete. The buttons are made per
// row, because icon and tooltip of the toggle depend on whether that carrier is active.
std::optional<AppDataColumn> TransportadorasScreen::colunaAcoes() {
  QPointer<TransportadorasScreen> self(this);
  AppDataColumn acoes = ct::coluna(QStringLiteral("AÇÕES"), 1, 130.0, Qt::AlignRight, {});
  acoes.rowActions = [self](int i) -> QList<AppRowAction> {
    // Table rows correspond to positions in lista_. An index outside the list, or a screen already
    // destroyed, gives a row without buttons instead of an invalid access.
    if (!self || i < 0 || i >= self->lista_.size()) return {};
    const bool ativa = self->lista_.at(i).ativo;
    return {AppRowAction{ativa ? QStringLiteral("toggle_on") : QStringLiteral("toggle_off"),
                         ativa ? QStringLiteral("Desativar") : QStringLiteral("Ativar"),
                         self->naLinha([self](const TransportadoraModel& t) {
                           if (self) self->alternarStatus(t);
                         }),
                         QColor(0x64, 0x74, 0x8B)},
            AppRowAction{QStringLiteral("edit"), QStringLiteral("Editar"),
                         self->naLinha([self](const TransportadoraModel& t) {
                           if (self) self->abrirFormulario(t);
                         }),
                         QColor(0x25, 0x63, 0xEB)},
            AppRowAction{QStringLiteral("delete"), QStringLiteral("Excluir"),
                         self->naLinha([self](const TransportadoraModel& t) {
                           if (self) self->excluir(t);
                         }),
                         QColor(0xDC, 0x26, 0x26)}};
  };
  return acoes;
}

// Reads the filtered list and, in the same load, the statistics that totais shows later. Keeping
// the two reads together makes the cards change whenever the table is reloaded.
QList<TransportadoraModel> TransportadorasScreen::ler(const QString& termo) {
  const TransportadoraRepository repo(ct::repositorio(deps_));
  // Three states are needed: true for active, false for inactive and nullopt for no restriction.
  // Any text other than the two known ones counts as no restriction.
  const std::optional<bool> filtro = filtro_ == QLatin1String("ATIVOS")     ? std::optional<bool>(true)
                                     : filtro_ == QLatin1String("INATIVOS") ? std::optional<bool>(false)
                                                                            : std::nullopt;
  QList<TransportadoraModel> lista = repo.listar(filtro, termo);
  // The statistics call takes neither the filter nor the search term, so the cards are not derived
  // from the rows on display.
  const auto e = repo.obterEstatisticas();
  total_ = e.total;
  ativas_ = e.ativas;
  inativas_ = e.inativas;
  return lista;
}

void TransportadorasScreen::falhaCarga(const QString& motivo) {
  AppToast::error(this, QStringLiteral("Erro ao carregar transportadoras: ") + motivo);
}

// The filter is stored before carregar because ler reads filtro_ during the load; the other order
// would load with the previous filter.
void TransportadorasScreen::setFiltroStatus(const QString& filtro) {
  filtro_ = filtro;
  if (status_) status_->setValue(filtro);
  carregar();
}

bool TransportadorasScreen::filtrando() const {
  return !busca_.trimmed().isEmpty() || filtro_ != QLatin1String("TODOS");
}

// Goes through setFiltroStatus, so the dropdown follows and the list is loaded again. The search
// text is not touched here.
void TransportadorasScreen::redefinirFiltros() { setFiltroStatus(QStringLiteral("TODOS")); }

// Builds the cells under the keys given to the columns. Optional values are tested for being both
// present and non-empty before they are dereferenced, so a stored empty string reads like a
// missing one.
QVariantMap TransportadorasScreen::linha(const TransportadoraModel& t) const {
  QString nome = t.razaoSocial;
  // The trade name goes on a second line of the same cell, and is left out with its line break
  // when there is none.
  if (!t.nomeFantasia.value_or(QString()).isEmpty()) nome += QLatin1Char('\n') + *t.nomeFantasia;
  QString doc = t.documentoFormatado();
  if (!t.inscricaoEstadual.value_or(QString()).isEmpty()) doc += QStringLiteral("\nIE: ") + *t.inscricaoEstadual;
  QString municipio = QStringLiteral("Não informado");
  // "SANTOS" with SP gives "SANTOS - SP", and without a state just "SANTOS". A state without a
  // city still shows the placeholder.
  if (!t.municipioNome.value_or(QString()).isEmpty())
    municipio = *t.municipioNome + (t.uf && !t.uf->isEmpty() ? QStringLiteral(" - ") + *t.uf : QString());
  QString veiculo = QStringLiteral("Não informado");
  // The same pattern for the vehicle: ABC1234 with SP gives "ABC1234 (SP)", and without a plate
  // the state is not shown.
  if (!t.placaVeiculo.value_or(QString()).isEmpty())
    veiculo = *t.placaVeiculo +
              (t.ufVeiculo && !t.ufVeiculo->isEmpty() ? QStringLiteral(" (%1)").arg(*t.ufVeiculo) : QString());
  return {{QStringLiteral("nome"), nome},
          {QStringLiteral("doc"), doc},
          {QStringLiteral("municipio"), municipio},
          {QStringLiteral("veiculo"), veiculo},
          {QStringLiteral("status"), t.ativo ? QStringLiteral("Ativa") : QStringLiteral("Inativa")}};
}

// Uses the members filled by ler instead of counting lista_, which holds the filtered rows alone.
QList<SummaryCardItem> TransportadorasScreen::totais() const {
  return {
      {QStringLiteral("Total Cadastradas"), QString::number(total_), QStringLiteral("empresas registradas"), {}, {}},
      {QStringLiteral("Ativas"),
       QString::number(ativas_),
       QStringLiteral("disponíveis para emissão"),
       QColor(0x16, 0xA3, 0x4A),
       {}},
      {QStringLiteral("Inativas / Bloqueadas"),
       QString::number(inativas_),
       QStringLiteral("suspensas no sistema"),
       {},
       {}}};
}

// Writes the opposite of the status held by the row's model, then reloads. On failure it returns
// before the reload, leaving the table as it was.
void TransportadorasScreen::alternarStatus(const TransportadoraModel& t) {
  const bool novo = !t.ativo;
  try {
    // Stands inside the try so that a refusal thrown here is reported like a failed write. The
    // named variable keeps the result alive until the write has finished.
    const auto ato = ct::exigirCadastro();
    TransportadoraRepository(ct::repositorio(deps_)).alternarStatus(t.id, novo);
  } catch (const std::exception& e) {
    AppToast::error(this, QStringLiteral("Erro ao alterar status: ") + QString::fromUtf8(e.what()));
    return;
  }
  // The row, the cards and the toggle icon all come from loaded data, and with a status filter on,
  // the carrier may leave the list altogether.
  carregar();
  const QString msg = QStringLiteral("Transportadora \"%1\" %2")
                          .arg(t.nomeExibicao(), novo ? QStringLiteral("ativada!") : QStringLiteral("desativada!"));
  if (novo)
    AppToast::success(this, msg);
  else
    AppToast::info(this, msg);
}

// Deletes from the list after confirmation. The model is captured by value, since the reference
// may point into a list that is reloaded before the user answers.
void TransportadorasScreen::excluir(const TransportadoraModel& t) {
  QPointer<TransportadorasScreen> self(this);
  ConfirmDeleteDialog::open(
      window(), QStringLiteral("Excluir Transportadora?"),
      QStringLiteral("Deseja realmente excluir a transportadora \"%1\"?\nEsta operação não poderá ser desfeita caso "
                     "não haja notas fiscais vinculadas.")
          .arg(t.nomeExibicao()),
      [self, t] {
        if (!self) return;
        try {
          TransportadoraRepository(ct::repositorio(self->deps_)).excluir(t.id);
        } catch (const std::exception& e) {
          QString m = QString::fromUtf8(e.what());
          // "Exception: " has 11 characters, so "Exception: em uso" is shown as "em uso"; other
          // messages stay whole.
          if (m.startsWith(QStringLiteral("Exception: "))) m = m.mid(11);
          AppToast::error(self, m);
          return;
        }
        // The reload happens only after a successful deletion. The name in the message comes from
        // the captured copy, as the carrier is no longer in the list.
        self->carregar();
        AppToast::success(self, QStringLiteral("Transportadora \"%1\" excluída com sucesso!").arg(t.nomeExibicao()));
      });
}
