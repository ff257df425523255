/*
 * Builds the shared pages of the transport registers and runs their writes. A list screen passes
 * its texts and callbacks to montarLista and keeps the returned pieces to refill them later; a
 * form builds its fields with campoTexto, then places them through montarFormulario. Saves go
 * through gravar and deletions through confirmarExclusao: both take the act from exigirCadastro
 * first, run the caller's function while holding it, and turn a thrown std::exception into a
 * message. Nothing is kept here between calls, so the busy flag, the field map and the footer stay
 * with the form.
 */
#include "screens/transporte/cadastro_transporte_kit.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "core/database/database_helper.h"
#include "core/utils/log.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_toast.h"
#include "repositories/empresa_repository.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/policy/politica_exclusao_transporte.h"
#include "services/sync_service/sync_outbox_port.h"
#include "widgets/blurred_popup.h"
#include "widgets/form/app_text_field.h"
#include "widgets/list/app_list_bars.h"
#include "widgets/list/app_list_page.h"
#include "widgets/page/app_form_page.h"
#include "widgets/page/app_list_form_stack.h"

namespace CadastroTransporte {

// The transport registers (fleet, drivers, carriers, insurers, routes) are the company's.
GuardaDeAcesso::Resultado exigirCadastro() {
  return GuardaDeAcesso::exigirGestaoDaEmpresa(QStringLiteral("alterar os cadastros de transporte"));
}

std::shared_ptr<Database> banco(const std::shared_ptr<Database>& database) {
  // The fallback is looked up at each call, not kept, so dependencies without a database follow
  // whatever the helper returns then.
  return database ? database : DatabaseHelper::instance().database();
}

TransporteDependencias repositorio(const std::shared_ptr<Database>& database, OutboxPort* outbox,
                                   PoliticaExclusaoTransporte* politica) {
  // Both defaults are addresses of shared instances, and a given pointer is only borrowed, so
  // nothing here frees either.
  return {banco(database), outbox ? outbox : &SyncOutboxPort::padrao(),
          politica ? politica : &PoliticaExclusaoOperacional::padrao()};
}

void resolverEmpresa(std::optional<QString>& empresaId, const std::shared_ptr<Database>& database,
                     const QString& tela) {
  // Only the presence of a value counts: an id already set is kept, even an empty string.
  if (empresaId) return;
  try {
    if (const auto e = EmpresaRepository(banco(database)).getEmpresaPrincipal()) empresaId = e->id;
  } catch (const std::exception& e) {
    // The list screen calls this from its constructor, so a failed read is logged, leaving the id
    // unset, instead of stopping the screen from being built.
    Log::warn(QStringLiteral("[%1] Empresa não lida: ").arg(tela) + QString::fromUtf8(e.what()));
  }
}

QWidget* linha(const QList<QPair<QWidget*, int>>& itens) {
  auto* w = new QWidget;
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(12);
  // Top alignment keeps neighbours level when one field is taller than the other. With weights 2
  // and 1, the first gets about two thirds of the free width.
  for (const auto& [widget, peso] : itens) h->addWidget(widget, peso, Qt::AlignTop);
  return w;
}

std::optional<QString> ouNada(const QString& texto) {
  const QString v = texto.trimmed();
  // "  ab " gives "ab"; "   " gives none, so blank input is never stored as an empty text.
  return v.isEmpty() ? std::nullopt : std::optional<QString>(v);
}

AppDataColumn coluna(const QString& rotulo, int flex, std::optional<double> largura, Qt::Alignment alinhamento,
                     const QString& chave) {
  return AppDataColumn::of(rotulo, flex, largura, alinhamento, chave);
}

AppDataColumn colunaEditarExcluir(const QString& dicaEditar, const QString& dicaExcluir,
                                  std::function<void(int)> editar, std::function<void(int)> excluir) {
  AppDataColumn acoes = coluna(QStringLiteral("AÇÕES"), 1, 90.0, Qt::AlignRight, {});
  acoes.actions = {AppRowAction{QStringLiteral("edit"), dicaEditar, std::move(editar), QColor(0x25, 0x63, 0xEB)},
                   AppRowAction{QStringLiteral("delete"), dicaExcluir, std::move(excluir), QColor(0xDC, 0x26, 0x26)}};
  return acoes;
}

void confirmarExclusao(QWidget* tela, const QString& titulo, const QString& mensagem, const QString& tituloErro,
                       std::function<void()> excluir, std::function<void()> depois) {
  QPointer<QWidget> self(tela);
  ConfirmDeleteDialog::open(tela->window(), titulo, mensagem, [self, tituloErro, excluir, depois] {
    // The dialog hangs from the window and can outlive `tela`. The screens' `depois` captures a
    // raw `this`, so this check has to come before anything else runs.
    if (!self) return;
    try {
      // Held in a named local so that it lasts until `excluir` returns; a temporary would end on
      // this line.
      const auto ato = exigirCadastro();
      excluir();
    } catch (const std::exception& e) {
      // a failed deletion is said, and the screen stays as it was
      showBlurredPopup(self, QString::fromUtf8(e.what()), tituloErro, PopupType::error);
      return;
    }
    // Outside the try, so an error while reloading or closing is not reported as a failed
    // deletion.
    if (depois) depois();
  });
}

AppFormFooter* montarFormulario(QWidget* pagina, const QList<QWidget*>& secoes, const Formulario& f) {
  AppPageHeader::Options h;
  h.title = f.titulo;
  h.subtitle = f.trilha;
  h.onBack = f.voltar;
  h.backInTitle = true;
  AppFormFooter::Options o;
  o.onCancel = f.voltar;
  o.saveLabel = f.rotuloSalvar;
  o.onSave = f.salvar;
  // The label decides, not the callback: the form base fills `excluir` even for forms that offer
  // no deletion.
  if (!f.rotuloExcluir.isEmpty()) {
    o.onDelete = f.excluir;
    o.deleteLabel = f.rotuloExcluir;
  }
  auto* rodape = new AppFormFooter(o);
  AppFormPage::Options p;
  p.header = new AppPageHeader(h);
  p.children = secoes;
  p.footer = rodape;
  p.width = AppFormWidth::compact;
  p.onSave = f.salvar;
  auto* raiz = new QVBoxLayout(pagina);
  raiz->setContentsMargins(0, 0, 0, 0);
  raiz->addWidget(new AppFormPage(p, pagina));
  return rodape;
}

AppTextField* campoTexto(QHash<QString, AppTextField*>& campos, const char* nome, const QString& rotulo,
                         const QString& valor, const QString& dica, bool obrigatorio,
                         std::shared_ptr<InputFormatter> formato, int maximo) {
  AppTextField::Options op;
  op.label = rotulo;
  op.initialValue = valor;
  op.hint = dica;
  op.isRequired = obrigatorio;
  op.maxLength = maximo;
  if (formato) op.formatters = {formato};
  auto* f = new AppTextField(op);
  // The field is also the connection's context, so the lambda goes away with the field it
  // captures.
  QObject::connect(f, &AppTextField::edited, f, [f] { f->setErrorText({}); });
  f->setObjectName(QString::fromLatin1(nome));
  // Names must be unique within a form: a repeated one replaces the earlier entry, and lookups
  // then find only the newer field.
  campos.insert(QString::fromLatin1(nome), f);
  return f;
}

bool gravar(QWidget* form, AppFormFooter* rodape, bool& salvando, bool novo, const std::function<void()>& gravarELer,
            const Gravacao& t) {
  // `salvando` is the form's own flag, tested by gravarConferido before it calls here; set first,
  // it turns away a second save while this one runs.
  salvando = true;
  rodape->setSaving(true);
  try {
    const auto ato = exigirCadastro();
    gravarELer();
  } catch (const std::exception& e) {
    // Flag and footer are released before the message, so the user can correct the form and save
    // again.
    salvando = false;
    rodape->setSaving(false);
    if (!t.prefixoToast.isEmpty())
      AppToast::error(form, t.prefixoToast + QString::fromUtf8(e.what()));
    else
      showBlurredPopup(form, QString::fromUtf8(e.what()), t.tituloErro, PopupType::error);
    return false;
  }
  // Shown over the window because the caller closes the form next. The footer is left in its
  // saving state on this path.
  AppToast::success(form->window(), novo ? t.criado : t.atualizado);
  salvando = false;
  return true;
}

PecasLista montarLista(QStackedWidget* pilha, const Lista& l, AcoesLista a) {
  PecasLista p;
  AppPageHeader::Options h;
  h.title = l.titulo;
  h.subtitle = l.trilha;
  h.onNew = std::move(a.novo);
  h.newLabel = l.rotuloNovo;
  QWidget* resumo = AppListBars::summaryBox(p.resumo);
  ListActionBar::Options b;
  b.searchHint = l.dicaBusca;
  b.onSearchChanged = std::move(a.buscar);
  // The list screen tests the same flag before showing or hiding the clear button, so the two must
  // agree.
  if (l.limparFiltros) b.onClearFilters = std::move(a.limpar);
  b.filters = l.filtros;
  p.barra = new ListActionBar(b);
  AppDataTable::Options t;
  t.columns = l.colunas;
  // Appended to the table's own copy, so the actions come last and `l` keeps its columns
  // unchanged.
  t.columns.append(std::move(a.acoes));
  t.emptyIcon = l.iconeVazio;
  t.emptyTitle = l.tituloVazio;
  t.emptySubtitle = l.subtituloVazio;
  if (!l.itemPlural.isEmpty()) t.itemLabel = l.itemPlural;
  if (!l.itemSingular.isEmpty()) t.itemLabelSingular = l.itemSingular;
  t.onRowTap = std::move(a.abrir);
  p.tabela = new AppDataTable(t);
  AppAction recarregar;
  // The list screen always supplies the callback, so `recarregavel` decides; otherwise an empty
  // action is passed on.
  if (l.recarregavel && a.recarregar) recarregar = std::move(a.recarregar);
  p.pagina = AppListFormStack::addList(pilha, h, resumo, p.barra, p.tabela, std::move(recarregar));
  return p;
}

}  // namespace CadastroTransporte
