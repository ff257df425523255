/*
 * Collects the name, description and type of a new terminal for one store and inserts it through
 * the repository as a background task. The static entry point builds the input widgets into a
 * shared state block, the constructor adds the buttons to that block, and the save step reads its
 * values back from there. The outcome travels in the same block: it has to be written before the
 * dialog closes, because the finished handler reads it at that moment and passes it to the caller.
 */
#include "screens/empresa/dialogs/adicionar_computador_dialog.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "core/database/database_helper.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_toast.h"
#include "models/computador_model.h"
#include "repositories/filial_repository.h"
#include "services/auth/guarda_de_acesso.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_text_field.h"

// Shared by the dialog and its finished handler. The widget pointers are non-owning; the widgets
// belong to the Qt parent tree.
struct AdicionarComputadorDialog::Campos {
  QString empresaId;
  QString filialId;
  std::shared_ptr<Database> database;
  QWidget* conteudo = nullptr;
  AppTextField* nome = nullptr;
  AppTextField* descricao = nullptr;
  AppDropdown* tipo = nullptr;
  // Starts equal to the dropdown's initial value, so saving without touching the dropdown stores
  // PDV.
  QString tipoEscolhido = QStringLiteral("PDV");
  AppButton* salvar = nullptr;
  bool salvando = false;
  // Stays empty until Cancelar or a successful save writes it; that is how closing the dialog
  // another way is told apart from a cancel.
  std::optional<bool> resultado;
};

AdicionarComputadorDialog* AdicionarComputadorDialog::show(QWidget* context, const QString& empresaId,
                                                           const QString& filialId, const QString& filialNome,
                                                           Resultado done, std::shared_ptr<Database> database) {
  auto campos = std::make_shared<Campos>();
  campos->empresaId = empresaId;
  campos->filialId = filialId;
  campos->database = std::move(database);

  campos->conteudo = new QWidget;
  auto* col = new QVBoxLayout(campos->conteudo);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(14);

  AppTextField::Options no;
  no.label = QStringLiteral("Nome do computador");
  no.hint = QStringLiteral("Ex: Caixa 02, Escritório, Balcão 01");
  no.initialValue = QStringLiteral("Caixa 02");
  no.isRequired = true;
  no.autofocus = true;
  no.prefixIcon = QStringLiteral("computer");
  no.maxLength = 60;
  // Typing removes an earlier refusal. The raw pointer is enough because the dialog holds the
  // block while the field exists; the null test covers a change reported before the field is
  // assigned below.
  no.onChanged = [c = campos.get()](const QString&) {
    if (c->nome) c->nome->setErrorText({});
  };
  campos->nome = new AppTextField(no, campos->conteudo);
  campos->nome->setObjectName(QStringLiteral("computadorNome"));
  col->addWidget(campos->nome);

  AppTextField::Options de;
  de.label = QStringLiteral("Descrição ou função");
  de.hint = QStringLiteral("Ex: Frente de caixa, Faturamento, Retaguarda");
  de.initialValue = QStringLiteral("Frente de caixa");
  de.maxLength = 120;
  campos->descricao = new AppTextField(de, campos->conteudo);
  campos->descricao->setObjectName(QStringLiteral("computadorDescricao"));
  col->addWidget(campos->descricao);

  AppDropdown::Options to;
  to.label = QStringLiteral("Tipo de computador");
  to.value = QStringLiteral("PDV");
  to.items = {{QStringLiteral("PDV"), QStringLiteral("PDV (Frente de Caixa)"), QStringLiteral("point_of_sale")},
              {QStringLiteral("ESCRITORIO"), QStringLiteral("Escritório / Administrativo"), QStringLiteral("business")},
              {QStringLiteral("RETAGUARDA"), QStringLiteral("Retaguarda / Estoque"), QStringLiteral("inventory_2")}};
  to.onChanged = [c = campos.get()](const QVariant& v) {
    // An empty value keeps the previous choice, so the saved type cannot become blank.
    if (!v.toString().isEmpty()) c->tipoEscolhido = v.toString();
  };
  campos->tipo = new AppDropdown(to, campos->conteudo);
  campos->tipo->setObjectName(QStringLiteral("computadorTipo"));
  col->addWidget(campos->tipo);

  auto* dialog = new AdicionarComputadorDialog(context, filialNome, campos);
  // Accepting and rejecting both end here. The captured shared pointer keeps the result readable,
  // and connecting before the dialog opens means no close is missed.
  QObject::connect(dialog, &QDialog::finished, dialog, [campos, done = std::move(done)](int) {
    if (done) done(campos->resultado);
  });
  dialog->openOver();
  campos->nome->input()->setFocus();
  return dialog;
}

// The option lambda runs while the base class is being initialised, so it can create the buttons
// but not bind them to this object. The block is moved into the member after that, and the body
// therefore has to use campos_ and not the emptied parameter.
AdicionarComputadorDialog::AdicionarComputadorDialog(QWidget* context, const QString& filialNome,
                                                     std::shared_ptr<Campos> campos)
    : AppDialog(context, QStringLiteral("Adicionar Computador — ") + filialNome, campos->conteudo,
                [&] {
                  Options o;
                  o.subtitle = QStringLiteral("O computador passa a aparecer na lista de terminais da loja");
                  o.maxWidth = 480;
                  auto* cancelar = AppButton::secondary(QStringLiteral("Cancelar"), {});
                  cancelar->setObjectName(QStringLiteral("computadorCancelar"));
                  auto* salvar = AppButton::primary(QStringLiteral("Salvar"), {});
                  salvar->setObjectName(QStringLiteral("computadorSalvar"));
                  salvar->setIconName(QStringLiteral("check"));
                  campos->salvar = salvar;
                  o.actions = {cancelar, salvar};
                  return o;
                }()),
      campos_(std::move(campos)) {
  setObjectName(QStringLiteral("AdicionarComputadorDialog"));
  QPointer<AdicionarComputadorDialog> self(this);
  // Found by object name because the block keeps a pointer to the save button alone.
  if (auto* cancelar = findChild<AppButton*>(QStringLiteral("computadorCancelar"))) {
    cancelar->setOnPressed([self] {
      if (!self) return;
      // Written before reject(), which triggers the handler that reads it.
      self->campos_->resultado = false;
      self->reject();
    });
  }
  campos_->salvar->setOnPressed([self] {
    if (self) self->salvar();
  });
}

void AdicionarComputadorDialog::salvar() {
  Campos& c = *campos_;
  // A second press while an insert is running is ignored, so one form does not create two
  // terminals.
  if (c.salvando) return;
  // Trimming comes first, so a name made of spaces is refused like an empty one.
  const QString nome = c.nome->text().trimmed();
  if (nome.isEmpty()) {
    c.nome->setErrorText(QStringLiteral("Informe o nome do computador"));
    c.nome->input()->setFocus();
    return;
  }
  c.salvando = true;
  c.salvar->setLoading(true);

  ComputadorModel novo(c.empresaId, c.filialId, nome);
  const QString descricao = c.descricao->text().trimmed();
  // A blank description leaves the model's own default in place.
  if (!descricao.isEmpty()) novo.descricao = descricao;
  novo.tipo = c.tipoEscolhido;
  novo.ativo = true;

  QPointer<AdicionarComputadorDialog> self(this);
  // A database given by the caller wins over the process-wide one; the choice is made before the
  // task starts.
  auto database = c.database ? c.database : DatabaseHelper::instance().database();
  runInBackground<bool>(
      this,
      [database, novo] {
        // The returned object is named so that it lives until the insert is done. An exception
        // here skips the insert and arrives in the callback as erro.
        const auto ato = GuardaDeAcesso::exigir(
            {.codigo = QStringLiteral("BRANCH_MANAGE"), .descricao = QStringLiteral("cadastrar lojas e terminais")},
            database);
        FilialRepository(database).adicionarComputador(novo);
        return true;
      },
      [self](bool, std::exception_ptr erro) {
        // The dialog may have been destroyed while the task ran.
        if (!self) return;
        Campos& c = *self->campos_;
        // Reset on both outcomes: after an error the dialog stays open with the typed values and
        // can be saved again.
        c.salvando = false;
        c.salvar->setLoading(false);
        if (erro) {
          AppToast::error(self, QStringLiteral("Erro ao adicionar computador: ") + describeException(erro));
          return;
        }
        c.resultado = true;
        self->accept();
      });
}
