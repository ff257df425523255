/*
 * Builds the form for a new store, optionally fills its address from a postal code lookup, and
 * inserts the store as a background task. Text inputs are registered by name in a map, and the
 * lookup and the save step reach them through it, while state and city are kept as separate
 * strings that the picker and the lookup both update. The state block is shared with the finished
 * handler, which reports the result once the dialog closes. Closing by code goes through one
 * method that records the result first.
 */
#include "screens/empresa/dialogs/adicionar_loja_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "core/database/database_helper.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/mask_utils.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_toast.h"
#include "models/filial_model.h"
#include "repositories/filial_repository.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/clientes/cep_service.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_document_field.h"
#include "widgets/form/app_text_field.h"
#include "widgets/page/app_form_page.h"

// Held by the dialog and by its finished handler, so the result is still there when the caller is
// told about it. The widget pointers are non-owning.
struct AdicionarLojaDialog::Estado {
  QString empresaId;
  LojaDialogDependencias deps;
  Resultado done;
  QWidget* conteudo = nullptr;
  QHash<QString, AppTextField*> campos;
  CidadeEstadoRow* cidadeEstado = nullptr;
  // Used as the picker's starting value, and repeated as the fallback when saving.
  QString uf = QStringLiteral("PA");
  QString cidade;
  bool salvando = false;
  // False from the start, so closing the window without pressing a button reports the same as a
  // cancel.
  bool resultado = false;
  AppButton* cancelar = nullptr;
  AppButton* criar = nullptr;
};

namespace {

// Puts widgets side by side, with the number in each pair as its stretch factor: weights 1 and 2
// share the spare width as one third and two thirds. The layout also gives the items their parent,
// which is why callers can create them without one.
QWidget* linhaLojaDialog(QWidget* parent, QList<std::pair<QWidget*, int>> itens) {
  auto* w = new QWidget(parent);
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(12);
  for (auto& [item, peso] : itens) h->addWidget(item, peso);
  return w;
}

}  // namespace

AdicionarLojaDialog* AdicionarLojaDialog::show(QWidget* context, const QString& empresaId, Resultado done,
                                               LojaDialogDependencias deps) {
  auto s = std::make_shared<Estado>();
  s->empresaId = empresaId;
  s->deps = std::move(deps);
  // Missing dependencies are filled in before the constructor runs, because it hands the city
  // search to the picker and the lookup calls the address function without testing it.
  if (!s->deps.cepBaseUrl) s->deps.cepBaseUrl = [] { return CepService::baseUrl(); };
  if (!s->deps.buscaCidades) s->deps.buscaCidades = buscaCidadesPadrao();
  s->done = std::move(done);
  s->conteudo = new QWidget;
  auto* dialog = new AdicionarLojaDialog(context, s);
  // Runs for accept and reject alike. It captures the block and not the dialog, so it needs
  // nothing else from the dialog.
  QObject::connect(dialog, &QDialog::finished, dialog, [s](int) {
    if (s->done) s->done(s->resultado);
  });
  dialog->openOver();
  if (AppTextField* nome = s->campos.value(QStringLiteral("nome"))) nome->input()->setFocus();
  return dialog;
}

// The buttons are created inside the base class initialiser and stored in the block; they get
// their actions in the body, once the object exists and the block has moved to s_.
AdicionarLojaDialog::AdicionarLojaDialog(QWidget* context, std::shared_ptr<Estado> estado)
    : AppDialog(context, QStringLiteral("NOVA LOJA / FILIAL"), estado->conteudo,
                [&] {
                  Options o;
                  o.subtitle =
                      QStringLiteral("Cadastre uma nova filial, quiosque ou ponto de venda integrado à empresa");
                  o.maxWidth = 720;
                  estado->cancelar = AppButton::secondary(QStringLiteral("Cancelar"), {});
                  estado->criar = AppButton::primary(QStringLiteral("Criar Unidade"), {});
                  estado->criar->setIconName(QStringLiteral("check"));
                  estado->criar->setLoadingLabel(QStringLiteral("Criando..."));
                  o.actions = {estado->cancelar, estado->criar};
                  return o;
                }()),
      s_(std::move(estado)) {
  setObjectName(QStringLiteral("AdicionarLojaDialog"));
  // Guarded pointer for the callbacks below: it turns null when the dialog is destroyed, and they
  // then do nothing.
  QPointer<AdicionarLojaDialog> self(this);
  s_->cancelar->setOnPressed([self] {
    if (self) self->fechar(false);
  });
  s_->criar->setOnPressed([self] {
    if (self) self->salvarLoja();
  });

  Estado& s = *s_;
  auto* col = new QVBoxLayout(s.conteudo);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(14);
  // Adds a field to the map and gives it a prefixed object name, so "cep" becomes "loja_cep". The
  // map key stays unprefixed, and it is the one the other methods look up. Returning the field
  // lets the call sit inside a row list.
  auto registrar = [&s](const QString& nome, AppTextField* f) {
    f->setObjectName(QStringLiteral("loja_") + nome);
    s.campos.insert(nome, f);
    return f;
  };

  auto* ident = new QWidget;
  AppTextField::Options on;
  on.label = QStringLiteral("Nome da Unidade / Loja");
  on.hint = QStringLiteral("Ex: Filial Shopping, Loja Centro 02");
  on.isRequired = true;
  // Looks the field up at call time because it is not yet in the map when the options are built.
  on.onChanged = [sp = s_.get()](const QString&) {
    if (AppTextField* f = sp->campos.value(QStringLiteral("nome"))) f->setErrorText({});
  };
  AppDocumentField::Options oc;
  oc.type = AppDocumentType::cnpj;
  oc.label = QStringLiteral("CNPJ da Unidade");
  oc.hint = QStringLiteral("00.000.000/0000-00");
  auto* vi = new QVBoxLayout(ident);
  vi->setContentsMargins(0, 0, 0, 0);
  // half the row for the CNPJ: its refusal names the field and needs the width to be read whole
  vi->addWidget(linhaLojaDialog(ident, {{registrar(QStringLiteral("nome"), new AppTextField(on)), 1},
                                        {registrar(QStringLiteral("cnpj"), AppDocumentField::create(oc)), 1}}));
  col->addWidget(new AppFormSection(QStringLiteral("IDENTIFICAÇÃO DA UNIDADE"), ident,
                                    QStringLiteral("Nome e documento da filial")));

  auto* end = new QWidget;
  auto* ve = new QVBoxLayout(end);
  ve->setContentsMargins(0, 0, 0, 0);
  ve->setSpacing(12);
  AppDocumentField::Options ocep;
  ocep.type = AppDocumentType::cep;
  ocep.label = QStringLiteral("CEP");
  ocep.hint = QStringLiteral("00000-000");
  // Called with the field's text on its changes; the length test in the called method decides
  // whether a request goes out.
  ocep.onChanged = [self](const QString& t) {
    if (self) self->buscarCep(t);
  };
  AppTextField::Options ob;
  ob.label = QStringLiteral("Bairro");
  ob.hint = QStringLiteral("Nome do bairro");
  ve->addWidget(linhaLojaDialog(end, {{registrar(QStringLiteral("cep"), AppDocumentField::create(ocep)), 1},
                                      {registrar(QStringLiteral("bairro"), new AppTextField(ob)), 2}}));
  AppTextField::Options ol;
  ol.label = QStringLiteral("Logradouro (Rua, Av.)");
  ol.hint = QStringLiteral("Ex: Av. Presidente Vargas");
  AppTextField::Options onum;
  onum.label = QStringLiteral("Número");
  onum.hint = QStringLiteral("Ex: 123 ou S/N");
  ve->addWidget(linhaLojaDialog(end, {{registrar(QStringLiteral("logradouro"), new AppTextField(ol)), 3},
                                      {registrar(QStringLiteral("numero"), new AppTextField(onum)), 1}}));
  CidadeEstadoRow::Options oce;
  oce.uf = s.uf;
  oce.cidade = s.cidade;
  oce.busca = s.deps.buscaCidades;
  // A cleared choice arrives as an absent value and is stored as an empty string, which the save
  // step replaces for the state.
  oce.onChanged = [sp = s_.get()](const std::optional<QString>& uf, const std::optional<QString>& cidade) {
    sp->uf = uf.value_or(QString());
    sp->cidade = cidade.value_or(QString());
  };
  s.cidadeEstado = new CidadeEstadoRow(oce, end);
  ve->addWidget(s.cidadeEstado);
  col->addWidget(new AppFormSection(QStringLiteral("ENDEREÇO DA UNIDADE"), end,
                                    QStringLiteral("Localização física da loja para emissão de comprovantes e notas")));
}

// Returns null for a name that was not registered.
AppTextField* AdicionarLojaDialog::campo(const QString& nome) const { return s_->campos.value(nome); }
CidadeEstadoRow* AdicionarLojaDialog::cidadeEstado() const { return s_->cidadeEstado; }
QString AdicionarLojaDialog::uf() const { return s_->uf; }
QString AdicionarLojaDialog::cidade() const { return s_->cidade; }
bool AdicionarLojaDialog::salvando() const { return s_->salvando; }

// The result has to be stored before accept() or reject(), since closing triggers the handler that
// reads it.
void AdicionarLojaDialog::fechar(bool resultado) {
  s_->resultado = resultado;
  if (resultado)
    accept();
  else
    reject();
}

void AdicionarLojaDialog::buscarCep(const QString& texto) {
  const QString digitos = DocumentNormalizer::normalizeDigits(texto);
  // Waits for a complete code: "12345-67" gives 7 digits and stops here, "12345-678" gives 8 and
  // goes on.
  if (digitos.size() != 8) return;
  // Read here so that the task receives plain strings and does not touch the dialog's state.
  const QString base = s_->deps.cepBaseUrl();
  QPointer<AdicionarLojaDialog> self(this);
  if (AppTextField* f = s_->campos.value(QStringLiteral("cep"))) f->setNote(QStringLiteral("Buscando endereço..."));
  runInBackground<std::optional<CepEndereco>>(
      this, [base, digitos] { return CepService::consultar(base, digitos, 4); },
      [self](std::optional<CepEndereco> r, std::exception_ptr erro) {
        if (!self) return;
        Estado& s = *self->s_;
        AppTextField* campoCep = s.campos.value(QStringLiteral("cep"));
        // Replaces the searching note in both cases. erro is null when the lookup ended normally
        // but found no address.
        if (campoCep) campoCep->setNote(r ? QString() : CepService::textoSemEndereco(erro));
        if (!r) return;
        // A found address overwrites what was typed in these two fields; the number is left for
        // the user.
        if (AppTextField* f = s.campos.value(QStringLiteral("logradouro"))) f->setText(r->logradouro);
        if (AppTextField* f = s.campos.value(QStringLiteral("bairro"))) f->setText(r->bairro);
        // City and state are replaced only when the answer has them, so a partial answer keeps the
        // earlier choice.
        if (r->localidade) s.cidade = *r->localidade;
        if (r->uf) s.uf = r->uf->toUpper();
        // The strings are updated before the picker, so saving uses the new values whether or not
        // the picker reports the change back.
        s.cidadeEstado->setValores(s.uf, s.cidade);
      });
}

// Validates, locks the form, builds the model from the fields and inserts it in the background.
// The checks come before the lock, so a refused form stays usable.
void AdicionarLojaDialog::salvarLoja() {
  Estado& s = *s_;
  if (s.salvando) return;
  // Trimmed text of a named field, or an empty string when there is no such field.
  auto val = [&s](const char* n) {
    AppTextField* f = s.campos.value(QString::fromLatin1(n));
    return f ? f->text().trimmed() : QString();
  };
  const QString nome = val("nome");
  if (nome.isEmpty()) {
    s.campos.value(QStringLiteral("nome"))->setErrorText(QStringLiteral("Informe o nome da unidade"));
    return;
  }
  // checked as typed: the stored form would cut a 15th character
  const QString erroCnpj = MaskUtils::erroCpfCnpj(val("cnpj"), QStringLiteral("CNPJ da unidade"));
  // Set in both cases: an empty message clears the one left by an earlier attempt.
  s.campos.value(QStringLiteral("cnpj"))->setErrorText(erroCnpj);
  if (!erroCnpj.isEmpty()) return;
  s.salvando = true;
  s.criar->setLoading(true);
  // Cancelling is blocked while the insert runs, since it would report false for a store that may
  // still be created.
  s.cancelar->setActionEnabled(false);

  // the model's defaults: a new id, code and creation time
  FilialModel f = FilialModel::fromMap({});
  f.empresaId = s.empresaId;
  f.nome = nome;
  // A store created here is a branch and starts active, whatever the model's defaults are.
  f.isMatriz = false;
  f.ativo = true;
  const QString cnpj = DocumentNormalizer::normalizeCpfCnpj(val("cnpj"));
  // A blank document is stored as absent and not as an empty string.
  f.cnpj = cnpj.isEmpty() ? std::nullopt : std::optional<QString>(cnpj);
  f.cep = DocumentNormalizer::normalizeDigits(val("cep"));
  f.logradouro = val("logradouro");
  f.numero = val("numero");
  f.bairro = val("bairro");
  f.cidade = s.cidade.trimmed();
  const QString uf = s.uf.trimmed().toUpper();
  // The state is not left blank: "" becomes "PA", while " sp " was already turned into "SP" above.
  f.uf = uf.isEmpty() ? QStringLiteral("PA") : uf;

  // The caller's database takes precedence over the process-wide one. The shared pointer is copied
  // into the task and keeps it open to use even if the dialog goes away.
  auto database = s.deps.database ? s.deps.database : DatabaseHelper::instance().database();
  QPointer<AdicionarLojaDialog> self(this);
  runInBackground<bool>(
      this,
      [database, f] {
        // Kept in a variable so that it lives through the insert. If it throws, nothing is
        // inserted and the error reaches the callback.
        const auto ato = GuardaDeAcesso::exigir(
            {.codigo = QStringLiteral("BRANCH_MANAGE"), .descricao = QStringLiteral("cadastrar lojas e terminais")},
            database);
        FilialRepository(database).insert(f);
        return true;
      },
      [self](bool, std::exception_ptr erro) {
        if (!self) return;
        Estado& s = *self->s_;
        // The form is unlocked before the error is looked at, so a failed save can be corrected
        // and repeated with the typed values intact.
        s.salvando = false;
        s.criar->setLoading(false);
        s.cancelar->setActionEnabled(true);
        if (erro) {
          AppToast::error(self, QStringLiteral("Erro ao salvar loja: ") + describeException(erro));
          return;
        }
        self->fechar(true);
      });
}
