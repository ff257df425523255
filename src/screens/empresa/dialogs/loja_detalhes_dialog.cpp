/*
 * Shows one store for editing, together with its computers and warehouses. Opening it builds the
 * whole form from the given model, then starts a background load of the two lists while a loading
 * page covers the form; the lists are rebuilt after each successful load, including the one that
 * follows adding a computer. Saving overlays the form's values on a copy of the original model and
 * updates the store in the background. Name-keyed fields and the state and city strings live in a
 * block shared with the finished handler, which reports whether changes were saved.
 */
#include "screens/empresa/dialogs/loja_detalhes_dialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/database/database_helper.h"
#include "core/icons/material_icons.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/mask_utils.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_loading_indicator.h"
#include "core/widgets/app_status_badge.h"
#include "core/widgets/app_toast.h"
#include "screens/empresa/dialogs/adicionar_computador_dialog.h"
#include "services/auth/guarda_de_acesso.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_document_field.h"
#include "widgets/form/app_text_field.h"
#include "widgets/page/app_form_page.h"

// Shared by the dialog and its finished handler. The model is the store as it was opened; edits
// stay in the widgets and in uf and cidade until a save collects them.
struct LojaDetalhesDialog::Estado {
  FilialModel filial;
  LojaDialogDependencias deps;
  Resultado done;
  QWidget* conteudo = nullptr;
  QStackedWidget* pilha = nullptr;
  QHash<QString, AppTextField*> campos;
  CidadeEstadoRow* cidadeEstado = nullptr;
  QWidget* listaComputadores = nullptr;
  QWidget* listaArmazens = nullptr;
  QString uf;
  QString cidade;
  QList<ComputadorModel> computadores;
  QList<ArmazemDaFilial> armazens;
  // True from the start, because the first load begins right after the dialog opens.
  bool carregando = true;
  bool salvando = false;
  // Set to true by a successful save alone. Adding a computer does not change it, although that is
  // stored at once.
  bool resultado = false;
  AppButton* cancelar = nullptr;
  AppButton* salvar = nullptr;
};

namespace {

// Lays widgets out in one row; each number is the stretch factor of its widget, so 3 and 1 give
// the first three quarters of the spare width. The items get their parent from the layout.
QWidget* linhaDetalhesLoja(QWidget* parent, QList<std::pair<QWidget*, int>> itens) {
  auto* w = new QWidget(parent);
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(12);
  for (auto& [item, peso] : itens) h->addWidget(item, peso);
  return w;
}

QLabel* glifoDetalhesLoja(const QString& nome, const QColor& cor) {
  // The icon font has to be loaded before the glyph and font below are asked for.
  MaterialIcons::ensureLoaded();
  auto* l = new QLabel(MaterialIcons::glyph(nome));
  l->setFont(MaterialIcons::font(18));
  l->setStyleSheet(QStringLiteral("color:%1;").arg(cor.name()));
  return l;
}

// Placeholder for an empty list. The style selects by object name, so it applies to this label and
// not to others.
QWidget* caixaVaziaDetalhesLoja(const QString& texto) {
  auto* l = new QLabel(texto);
  l->setObjectName(QStringLiteral("caixaVazia"));
  l->setAlignment(Qt::AlignCenter);
  l->setStyleSheet(
      QStringLiteral("QLabel#caixaVazia{background:#F8FAFC;border:1px dashed #CBD5E1;border-radius:8px;"
                     "color:#64748B;padding:14px;}"));
  return l;
}

// One bordered list row: icon, name, then the extra widgets. The name takes the stretch, which
// pushes the extras to the right edge. The layout adopts the widgets passed in.
QWidget* linhaItemDetalhesLoja(QLabel* icone, const QString& nome, QList<QWidget*> extras) {
  auto* w = new QFrame;
  w->setObjectName(QStringLiteral("itemLoja"));
  // Selecting the frame by name keeps its border off the labels inside it.
  w->setStyleSheet(QStringLiteral("QFrame#itemLoja{background:#FFFFFF;border:1px solid #E2E8F0;border-radius:8px;}"));
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(12, 8, 12, 8);
  h->setSpacing(10);
  h->addWidget(icone);
  auto* n = new QLabel(nome);
  n->setStyleSheet(QStringLiteral("font-weight:600;border:none;"));
  h->addWidget(n, 1);
  for (QWidget* e : extras) h->addWidget(e);
  return w;
}

// Empties a list before it is filled again. The widget must already have a layout, and its entries
// are expected to be widgets.
void limparLayoutDetalhesLoja(QWidget* w) {
  auto* lay = w->layout();
  // Taking index 0 repeatedly works because the remaining items move up; an empty layout returns
  // null and ends the loop.
  while (QLayoutItem* it = lay->takeAt(0)) {
    // The widget is deleted later, from the event loop, so pending events for it stay valid. The
    // layout item belongs to the caller after takeAt and is deleted at once.
    if (it->widget()) it->widget()->deleteLater();
    delete it;
  }
}

}  // namespace

LojaDetalhesDialog* LojaDetalhesDialog::show(QWidget* context, const FilialModel& filial, Resultado done,
                                             LojaDialogDependencias deps) {
  auto s = std::make_shared<Estado>();
  s->filial = filial;
  s->deps = std::move(deps);
  // Filled in before the constructor, which passes it to the picker.
  if (!s->deps.buscaCidades) s->deps.buscaCidades = buscaCidadesPadrao();
  s->done = std::move(done);
  // Absent, empty and blank states all become "PA", and " SP " becomes "SP". The second branch may
  // read the optional because a non-blank text proves that it holds a value.
  s->uf = filial.uf.value_or(QString()).trimmed().isEmpty() ? QStringLiteral("PA") : filial.uf->trimmed();
  s->cidade = filial.cidade.value_or(QString());
  s->conteudo = new QWidget;
  auto* dialog = new LojaDetalhesDialog(context, s);
  // Accepting and rejecting both report through here; the captured block keeps the result alive.
  QObject::connect(dialog, &QDialog::finished, dialog, [s](int) {
    if (s->done) s->done(s->resultado);
  });
  dialog->openOver();
  // Comes last because it switches pages and fills lists that the constructor has to create first.
  dialog->carregarDados();
  return dialog;
}

// The title and the buttons are built while the base class is initialised, when the parameter
// still holds the block; a head office named "Centro" is titled "Centro  •  Matriz". The body runs
// after the move and works through s_.
LojaDetalhesDialog::LojaDetalhesDialog(QWidget* context, std::shared_ptr<Estado> estado)
    : AppDialog(context, estado->filial.nome + (estado->filial.isMatriz ? QStringLiteral("  •  Matriz") : QString()),
                estado->conteudo,
                [&] {
                  Options o;
                  o.subtitle = estado->filial.enderecoFormatado();
                  o.maxWidth = 760;
                  estado->cancelar = AppButton::secondary(QStringLiteral("Cancelar"), {});
                  estado->salvar = AppButton::primary(QStringLiteral("Salvar Alterações"), {});
                  estado->salvar->setIconName(QStringLiteral("check"));
                  estado->salvar->setLoadingLabel(QStringLiteral("Salvando..."));
                  o.actions = {estado->cancelar, estado->salvar};
                  return o;
                }()),
      s_(std::move(estado)) {
  setObjectName(QStringLiteral("LojaDetalhesDialog"));
  QPointer<LojaDetalhesDialog> self(this);
  s_->cancelar->setOnPressed([self] {
    if (self) self->fechar(false);
  });
  s_->salvar->setOnPressed([self] {
    if (self) self->salvarAlteracoes();
  });

  Estado& s = *s_;
  const FilialModel& f = s.filial;
  auto* raiz = new QVBoxLayout(s.conteudo);
  raiz->setContentsMargins(0, 0, 0, 0);
  s.pilha = new QStackedWidget(s.conteudo);
  raiz->addWidget(s.pilha);
  // Page 0 is the loading indicator and the scroll area added below is page 1; the loading code
  // switches by these numbers, so the order matters.
  s.pilha->addWidget(new AppLoadingIndicator(QStringLiteral("Carregando..."), 28));
  auto* pagina = new QWidget;
  // the whole form scrolls inside the dialog: its fields keep their height on short windows
  auto* rolagem = new QScrollArea;
  rolagem->setWidgetResizable(true);
  rolagem->setFrameShape(QFrame::NoFrame);
  rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  rolagem->setMinimumHeight(520);
  rolagem->setWidget(pagina);
  s.pilha->addWidget(rolagem);
  auto* col = new QVBoxLayout(pagina);
  col->setContentsMargins(0, 0, 8, 0);
  col->setSpacing(14);

  // Stores the field under its plain name and returns it, so creating, registering and placing it
  // fit in one expression. A field left out of the map would not be read when saving.
  auto registrar = [&s](const QString& nome, AppTextField* c) {
    c->setObjectName(QStringLiteral("loja_") + nome);
    s.campos.insert(nome, c);
    return c;
  };
  // The helpers here capture by reference, which is fine because they are used only while the
  // constructor runs.
  auto texto = [&](const QString& nome, const QString& rotulo, const QString& dica, const QString& valor,
                   bool obrigatorio = false) {
    AppTextField::Options o;
    o.label = rotulo;
    o.hint = dica;
    o.initialValue = valor;
    o.isRequired = obrigatorio;
    return registrar(nome, new AppTextField(o));
  };
  auto documento = [&](const QString& nome, AppDocumentType tipo, const QString& rotulo, const QString& dica,
                       const QString& valor) {
    AppDocumentField::Options o;
    o.type = tipo;
    o.label = rotulo;
    o.hint = dica;
    o.initialValue = valor;
    return registrar(nome, AppDocumentField::create(o));
  };

  auto* dados = new QWidget;
  auto* vd = new QVBoxLayout(dados);
  vd->setContentsMargins(0, 0, 0, 0);
  vd->setSpacing(12);
  vd->addWidget(linhaDetalhesLoja(
      dados,
      // half the row for the CNPJ: its refusal names the field and needs the width to be read whole
      {{texto(QStringLiteral("nome"), QStringLiteral("Nome da Unidade / Loja"), {}, f.nome, true), 1},
       {documento(QStringLiteral("cnpj"), AppDocumentType::cnpj, QStringLiteral("CNPJ da Unidade"),
                  QStringLiteral("00.000.000/0000-00"), f.cnpj ? MaskUtils::formatarCpfCnpj(*f.cnpj) : QString()),
        1}}));
  vd->addWidget(linhaDetalhesLoja(
      dados,
      {{texto(QStringLiteral("ie"), QStringLiteral("Inscrição Estadual"), QStringLiteral("Apenas números ou ISENTO"),
              f.inscricaoEstadual.value_or(QString())),
        1},
       {documento(QStringLiteral("telefone"), AppDocumentType::phone, QStringLiteral("Telefone"),
                  QStringLiteral("(00) 00000-0000"), f.telefone ? MaskUtils::formatarTelefone(*f.telefone) : QString()),
        1}}));
  // Added without a row helper, so it takes the full width.
  vd->addWidget(texto(QStringLiteral("email"), QStringLiteral("E-mail da Unidade"),
                      QStringLiteral("loja@suaempresa.com.br"), f.email.value_or(QString())));
  col->addWidget(new AppFormSection(QStringLiteral("DADOS DA UNIDADE"), dados,
                                    QStringLiteral("Identificação principal e dados fiscais da filial")));

  auto* end = new QWidget;
  auto* ve = new QVBoxLayout(end);
  ve->setContentsMargins(0, 0, 0, 0);
  ve->setSpacing(12);
  ve->addWidget(
      linhaDetalhesLoja(end, {{texto(QStringLiteral("logradouro"), QStringLiteral("Logradouro (Rua, Av.)"),
                                     QStringLiteral("Ex: Av. Presidente Vargas"), f.logradouro.value_or(QString())),
                               3},
                              {texto(QStringLiteral("numero"), QStringLiteral("Número"),
                                     QStringLiteral("Ex: 123 ou S/N"), f.numero.value_or(QString())),
                               1}}));
  ve->addWidget(texto(QStringLiteral("bairro"), QStringLiteral("Bairro"), QStringLiteral("Nome do bairro"),
                      f.bairro.value_or(QString())));
  CidadeEstadoRow::Options oce;
  oce.uf = s.uf;
  oce.cidade = s.cidade;
  oce.busca = s.deps.buscaCidades;
  // Keeps the two strings in step with the picker, since saving reads them and not the picker. The
  // raw pointer relies on the dialog holding the block.
  oce.onChanged = [sp = s_.get()](const std::optional<QString>& uf, const std::optional<QString>& cidade) {
    sp->uf = uf.value_or(QString());
    sp->cidade = cidade.value_or(QString());
  };
  s.cidadeEstado = new CidadeEstadoRow(oce, end);
  ve->addWidget(s.cidadeEstado);
  col->addWidget(new AppFormSection(QStringLiteral("ENDEREÇO"), end, QStringLiteral("Localização da loja")));

  // Section title with a small button at its right end. The returned widget has no parent until
  // the column adopts it.
  auto cabecalho = [&](const QString& titulo, AppButton* botao) {
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 6, 0, 0);
    auto* t = new QLabel(titulo, w);
    t->setStyleSheet(QStringLiteral("color:#15803D;font-size:11px;font-weight:800;letter-spacing:0.6px;"));
    h->addWidget(t, 1);
    botao->setButtonSize(AppButtonSize::small);
    h->addWidget(botao);
    return w;
  };
  auto* addPc = AppButton::secondary(QStringLiteral("Adicionar computador"), [self] {
    if (self) self->adicionarComputador();
  });
  addPc->setIconName(QStringLiteral("computer"));
  col->addWidget(cabecalho(QStringLiteral("COMPUTADORES E CAIXAS"), addPc));
  // The vertical layout is installed now, although it is empty, because the list builder clears it
  // and casts it to this type.
  s.listaComputadores = new QWidget;
  (new QVBoxLayout(s.listaComputadores))->setContentsMargins(0, 0, 0, 0);
  col->addWidget(s.listaComputadores);
  auto* gerenciar = AppButton::secondary(QStringLiteral("Gerenciar armazéns"), [self] {
    if (!self || !self->s_->deps.abrirArmazens) return;
    // the warehouses screen is a module of its own: the dialog gives way to it
    const auto abrir = self->s_->deps.abrirArmazens;
    // abrir is a local copy, so it can still be called if closing releases the dialog and its
    // dependencies. Unsaved edits are dropped and the caller is told false.
    self->fechar(false);
    abrir();
  });
  gerenciar->setIconName(QStringLiteral("warehouse"));
  col->addWidget(cabecalho(QStringLiteral("ARMAZÉNS DE ESTOQUE"), gerenciar));
  s.listaArmazens = new QWidget;
  (new QVBoxLayout(s.listaArmazens))->setContentsMargins(0, 0, 0, 0);
  col->addWidget(s.listaArmazens);
}

// Null for a name that was not registered, such as "cep", which has no field in this dialog.
AppTextField* LojaDetalhesDialog::campo(const QString& nome) const { return s_->campos.value(nome); }
CidadeEstadoRow* LojaDetalhesDialog::cidadeEstado() const { return s_->cidadeEstado; }
QString LojaDetalhesDialog::uf() const { return s_->uf; }
QString LojaDetalhesDialog::cidade() const { return s_->cidade; }
bool LojaDetalhesDialog::carregando() const { return s_->carregando; }
bool LojaDetalhesDialog::salvando() const { return s_->salvando; }
// A reference into the dialog's state: the next successful load replaces its contents, and it is
// valid only as long as the dialog.
const QList<ComputadorModel>& LojaDetalhesDialog::computadores() const { return s_->computadores; }
const QList<ArmazemDaFilial>& LojaDetalhesDialog::armazens() const { return s_->armazens; }

// Stores the result first, because closing triggers the handler that reports it.
void LojaDetalhesDialog::fechar(bool resultado) {
  s_->resultado = resultado;
  if (resultado)
    accept();
  else
    reject();
}

// Loads both lists in one background task. It runs on opening and again after a computer is added;
// text already typed survives a reload, because the form page is hidden and not rebuilt.
void LojaDetalhesDialog::carregarDados() {
  s_->carregando = true;
  s_->pilha->setCurrentIndex(0);
  auto database = s_->deps.database ? s_->deps.database : DatabaseHelper::instance().database();
  // Copied so that the task does not read the dialog's state.
  const QString id = s_->filial.id;
  using Listas = std::pair<QList<ComputadorModel>, QList<ArmazemDaFilial>>;
  QPointer<LojaDetalhesDialog> self(this);
  runInBackground<Listas>(
      this,
      [database, id] {
        FilialRepository repo(database);
        // Both queries travel in one result: if either throws, neither list is replaced.
        return Listas{repo.listarComputadores(id), repo.listarArmazens(id)};
      },
      [self](Listas listas, std::exception_ptr erro) {
        if (!self) return;
        // After a failed load the lists keep what they held before.
        if (!erro) {
          self->s_->computadores = listas.first;
          self->s_->armazens = listas.second;
          self->montarListas();
        }
        // Done on success and on failure, so the store's own fields can be edited even when the
        // lists could not be read.
        self->s_->carregando = false;
        self->s_->pilha->setCurrentIndex(1);
      });
}

// Rebuilds both lists from the loaded data. Clearing first is what keeps a reload from showing the
// old rows next to the new ones.
void LojaDetalhesDialog::montarListas() {
  Estado& s = *s_;
  limparLayoutDetalhesLoja(s.listaComputadores);
  // The cast depends on the constructor having given this widget a vertical layout.
  auto* lc = static_cast<QVBoxLayout*>(s.listaComputadores->layout());
  lc->setSpacing(6);
  if (s.computadores.isEmpty())
    lc->addWidget(caixaVaziaDetalhesLoja(QStringLiteral("Nenhum computador cadastrado nesta unidade.")));
  for (const ComputadorModel& c : s.computadores) {
    auto* estado = new QLabel(c.ativo ? QStringLiteral("● Ativo") : QStringLiteral("● Inativo"));
    estado->setStyleSheet(c.ativo ? QStringLiteral("color:#16A34A;font-weight:600;border:none;")
                                  : QStringLiteral("color:#DC2626;font-weight:600;border:none;"));
    lc->addWidget(linhaItemDetalhesLoja(glifoDetalhesLoja(QStringLiteral("computer"), QColor(0x47, 0x55, 0x69)), c.nome,
                                        {AppStatusBadge::neutral(c.tipoFormatado()), estado}));
  }
  limparLayoutDetalhesLoja(s.listaArmazens);
  auto* la = static_cast<QVBoxLayout*>(s.listaArmazens->layout());
  la->setSpacing(6);
  if (s.armazens.isEmpty()) la->addWidget(caixaVaziaDetalhesLoja(QStringLiteral("Nenhum armazém vinculado.")));
  for (const ArmazemDaFilial& a : s.armazens) {
    QList<QWidget*> extras;
    // The default warehouse gets a badge; the others pass an empty list and show just icon and
    // name.
    if (a.isPadrao) extras.append(AppStatusBadge::success(QStringLiteral("Padrão")));
    la->addWidget(linhaItemDetalhesLoja(glifoDetalhesLoja(QStringLiteral("warehouse"), QColor(0x47, 0x55, 0x69)),
                                        a.nome, extras));
  }
}

// Opens the registration dialog on top of this one. The new computer is stored by that dialog and
// does not wait for this form to be saved.
void LojaDetalhesDialog::adicionarComputador() {
  QPointer<LojaDetalhesDialog> self(this);
  AdicionarComputadorDialog::show(
      this, s_->filial.empresaId, s_->filial.id, s_->filial.nome,
      [self](std::optional<bool> r) {
        // A cancel (false) and a plain dismissal (absent) both skip the reload; only a registered
        // computer triggers it.
        if (self && r.value_or(false)) self->carregarDados();
      },
      s_->deps.database);
}

// Produces the model to save without changing the one the dialog was opened with, so a failed save
// leaves the original intact.
FilialModel LojaDetalhesDialog::montarFilial() const {
  const Estado& s = *s_;
  auto val = [&s](const char* n) {
    AppTextField* f = s.campos.value(QString::fromLatin1(n));
    return f ? f->text().trimmed() : QString();
  };
  // Turns an empty text into an absent value, so "" is stored as nothing while "ISENTO" is kept.
  auto ouNada = [](const QString& t) { return t.isEmpty() ? std::nullopt : std::optional<QString>(t); };
  // Starting from a copy preserves what the form does not edit, such as the id, the head office
  // flag and the postal code.
  FilialModel f = s.filial;
  f.nome = val("nome");
  // Address texts are assigned directly, so a cleared one becomes an empty string and not an
  // absent value.
  f.logradouro = val("logradouro");
  f.numero = val("numero");
  f.bairro = val("bairro");
  f.cidade = s.cidade.trimmed();
  const QString uf = s.uf.trimmed().toUpper();
  // A cleared state falls back to the same default used on opening; a lowercase "sp" has already
  // become "SP".
  f.uf = uf.isEmpty() ? QStringLiteral("PA") : uf;
  // a field emptied by the user clears the stored value
  f.cnpj = ouNada(DocumentNormalizer::normalizeCpfCnpj(val("cnpj")));
  f.inscricaoEstadual = ouNada(val("ie"));
  // Shown with its mask but stored as digits, so "(11) 2345-6789" is saved as "1123456789".
  f.telefone = ouNada(DocumentNormalizer::normalizeDigits(val("telefone")));
  f.email = ouNada(val("email"));
  return f;
}

// Checks the name and the document, locks the form, then updates the store in the background. The
// lock is set after the checks, so a refusal leaves the button usable.
void LojaDetalhesDialog::salvarAlteracoes() {
  Estado& s = *s_;
  if (s.salvando) return;
  // Used without a null test: the constructor registers this field under the same name.
  AppTextField* nome = s.campos.value(QStringLiteral("nome"));
  if (nome->text().trimmed().isEmpty()) {
    nome->setErrorText(QStringLiteral("Informe o nome"));
    return;
  }
  nome->setErrorText({});
  // checked as typed: the stored form would cut a 15th character
  if (AppTextField* cnpj = s.campos.value(QStringLiteral("cnpj"))) {
    const QString erro = MaskUtils::erroCpfCnpj(cnpj->text(), QStringLiteral("CNPJ da unidade"));
    // An empty message removes the one from an earlier attempt, so this runs for valid input too.
    cnpj->setErrorText(erro);
    if (!erro.isEmpty()) return;
  }
  s.salvando = true;
  s.salvar->setLoading(true);
  // Taken before the task starts: the worker gets a finished copy and does not touch widgets, and
  // text typed while saving is not part of it.
  const FilialModel f = montarFilial();
  auto database = s.deps.database ? s.deps.database : DatabaseHelper::instance().database();
  QPointer<LojaDetalhesDialog> self(this);
  runInBackground<bool>(
      this,
      [database, f] {
        // Held in a variable until the update returns. An exception here prevents the update and
        // is shown by the callback below.
        const auto ato = GuardaDeAcesso::exigir(
            {.codigo = QStringLiteral("BRANCH_MANAGE"), .descricao = QStringLiteral("cadastrar lojas e terminais")},
            database);
        FilialRepository(database).update(f);
        return true;
      },
      [self](bool, std::exception_ptr erro) {
        // The task can outlive the dialog; the guarded pointer is then null and there is nothing
        // left to update.
        if (!self) return;
        Estado& s = *self->s_;
        // Unlocks on both outcomes. After an error the dialog stays open with the edits, ready for
        // another try.
        s.salvando = false;
        s.salvar->setLoading(false);
        if (erro) {
          AppToast::error(self, QStringLiteral("Erro ao salvar alterações: ") + describeException(erro));
          return;
        }
        self->fechar(true);
      });
}
