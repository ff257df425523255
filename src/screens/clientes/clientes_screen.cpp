/*
 * Lists customers in a table with totals, search, export and a credit dialog, on top of the shared
 * list behaviour of ListaPartesTela. The constructor sets texts and columns;
 * resolverDependencias() then takes the holders from the enclosing MainLayout unless the caller
 * supplied them. Rows, totals and the export all read from the customer provider in deps_, which
 * is held weakly and may be null. Money stays in whole centavos until CurrencyFormatter turns it
 * into text.
 */
#include "screens/clientes/clientes_screen.h"

#include "services/printing/export_service.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "core/constants/app_colors.h"
#include "core/database/texto_dobrado.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/mask_utils.h"
#include "core/widgets/app_dialog.h"
#include "providers/app_state_registry.h"
#include "providers/cidade_provider.h"
#include "providers/cliente_provider.h"
#include "providers/usuario_provider.h"
#include "screens/clientes/cliente_form_page.h"
#include "screens/main_layout/main_layout.h"
#include "widgets/blurred_popup.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_search_field.h"
#include "widgets/list/app_list_page.h"

ClientesScreen::ClientesScreen(ClientesDependencias deps, QWidget* parent)
    : ListaPartesTela(parent), deps_(std::move(deps)) {
  // Runs before anything else so that buscaCidades is filled by the time resolverDependencias()
  // keeps it as its fallback.
  deps_.completar();
  QPointer<ClientesScreen> self(this);
  auto* menu = AppButton::ghost(QStringLiteral("more_vert"), {}, {});
  menu->setToolTip(QStringLiteral("Mais opções"));
  menu->setObjectName(QStringLiteral("menuClientes"));
  menu->setOnPressed([self, menu] {
    if (!self) return;
    QMenu m(menu);
    m.addAction(QStringLiteral("Consulta de Crédito & Fiado"), self, [self] {
      // the menu closes first
      QTimer::singleShot(0, self, [self] {
        if (self) self->abrirConsultaCredito();
      });
    });
    m.exec(menu->mapToGlobal(QPoint(0, menu->height())));
  });
  ListaPartesTextos t;
  t.modulo = QStringLiteral("Clientes");
  t.rotuloNovo = QStringLiteral("Novo Cliente");
  t.acoesExtras = {menu};
  t.dicaBusca = QStringLiteral("Buscar cliente por nome, CPF, CNPJ ou telefone...");
  t.acaoEditar = QStringLiteral("Editar Cliente");
  t.iconeVazio = QStringLiteral("people_outline");
  t.vazio = QStringLiteral("Nenhum cliente cadastrado");
  t.subtituloVazio = QStringLiteral("Clique em \"+ Novo Cliente\" para cadastrar compradores e gerenciar limites.");
  t.itemPlural = QStringLiteral("clientes");
  t.itemSingular = QStringLiteral("cliente");
  t.direitoNovo = QStringLiteral("cadastrar novos clientes");
  t.direitoEditar = QStringLiteral("editar dados de clientes");
  QList<AppDataColumn> c{
      ListaPartes::coluna(QStringLiteral("CLIENTE / NOME"), 4, {}, Qt::AlignLeft, QStringLiteral("nome")),
      ListaPartes::coluna(QStringLiteral("DOCUMENTO (CPF/CNPJ)"), 3, {}, Qt::AlignLeft, QStringLiteral("doc")),
      ListaPartes::coluna(QStringLiteral("TELEFONE / CELULAR"), 3, {}, Qt::AlignLeft, QStringLiteral("fone")),
      ListaPartes::coluna(QStringLiteral("CIDADE / UF"), 3, {}, Qt::AlignLeft, QStringLiteral("cidade")),
      ListaPartes::coluna(QStringLiteral("LIMITE CRÉDITO"), 1, 120.0, Qt::AlignRight, QStringLiteral("limite")),
      ListaPartes::coluna(QStringLiteral("STATUS"), 1, 100.0, Qt::AlignCenter, QStringLiteral("status"))};
  // Index 5 is the STATUS column, so this must move with it if the columns are reordered. The
  // texts compared here are the ones linha() writes.
  c[5].color = [](const QVariantMap& r) {
    const QString s = r.value(QStringLiteral("status")).toString();
    if (s.contains(QStringLiteral("Padrão"))) return AppColors::primary();
    // Needs equality rather than contains(): "INATIVO" also contains "ATIVO" and would turn green.
    return s == QLatin1String("ATIVO") ? QColor(0x16, 0xA3, 0x4A) : QColor(0x94, 0xA3, 0xB8);
  };
  construir(std::move(t), c);
  // With a provider passed in, there is no need to wait for a surrounding layout to supply one.
  if (deps_.clientes) resolver();
}

ClientesScreen::~ClientesScreen() = default;

// Climbs the parent chain to the nearest MainLayout. Holders already set by the caller win over
// those of the registry, and without a layout everything stays as it was.
void ClientesScreen::resolverDependencias() {
  MainLayout* layout = nullptr;
  for (QWidget* w = parentWidget(); w && !layout; w = w->parentWidget()) layout = qobject_cast<MainLayout*>(w);
  if (layout && layout->registry()) {
    if (!deps_.clientes) deps_.clientes = layout->registry()->as<ClienteProvider>(HolderId::cliente);
    if (!deps_.usuarios) deps_.usuarios = layout->registry()->as<UsuarioProvider>(HolderId::usuario);
    // the pickers search through the app-wide localities holder
    if (QPointer<CidadeProvider> cidades = layout->registry()->as<CidadeProvider>(HolderId::cidade)) {
      // The earlier search is copied before being replaced, because the new lambda falls back to
      // it once the localities holder is gone. Capturing deps_.buscaCidades by reference would
      // make the lambda call itself.
      BuscaCidades reserva = deps_.buscaCidades;
      deps_.buscaCidades = [cidades, reserva](const QString& t, const std::optional<QString>& uf) {
        return cidades ? cidades->buscarCidades(t, uf) : reserva(t, uf);
      };
    }
  }
  if (!deps_.onVoltar && layout) {
    // The callback is also copied into other objects, so it holds the layout weakly and does
    // nothing after the layout is destroyed.
    QPointer<MainLayout> l(layout);
    deps_.onVoltar = [l] {
      if (l) l->voltarNavegacao();
    };
  }
}

AppStateHolder* ClientesScreen::provedor() const { return deps_.clientes; }

// Loads the customers and the credit summaries; totais() needs both, the first for the counts and
// the second for pending and open amounts.
void ClientesScreen::carregar() {
  if (!deps_.clientes) return;
  deps_.clientes->carregarClientes();
  deps_.clientes->carregarResumosCredito();
}

// Refreshes the customers alone; the credit summaries keep their last loaded values until
// carregar() or abrirConsultaCredito() asks for them again.
void ClientesScreen::recarregar() {
  if (deps_.clientes) deps_.clientes->carregarClientes();
}

void ClientesScreen::carregarMais() {
  // Stops asking for further pages once the provider reports that it has everything.
  if (deps_.clientes && !deps_.clientes->carregouTudo()) deps_.clientes->carregarMaisClientes();
}

QList<ClienteModel> ClientesScreen::carregados() const {
  return deps_.clientes ? deps_.clientes->clientesCarregados() : QList<ClienteModel>{};
}

// A customer passes when any one of name, document, city or contact contains q. Absent values
// count as empty text, and an empty q matches everyone.
bool ClientesScreen::passaBusca(const ClienteModel& c, const QString& q) const {
  // q is folded (lista_partes): the names accents and case aside as the other lists
  using TextoDobrado::dobrar;
  return dobrar(c.nome).contains(q) || c.cpfCnpj.value_or(QString()).toLower().contains(q) ||
         dobrar(c.cidadeNome.value_or(QString())).contains(q) || c.contato().toLower().contains(q);
}

QVariantMap ClientesScreen::linha(const ClienteModel& c) const {
  return {{QStringLiteral("nome"), c.nome},
          {QStringLiteral("doc"), ListaPartes::traco(MaskUtils::formatarCpfCnpj(c.cpfCnpj.value_or(QString())))},
          {QStringLiteral("fone"), ListaPartes::traco(MaskUtils::formatarTelefone(c.contato()))},
          {QStringLiteral("cidade"), ListaPartes::cidadeUf(c.cidadeNome, c.estadoSigla)},
          {QStringLiteral("limite"), CurrencyFormatter::formatCentavos(c.limiteCreditoCentavos)},
          {QStringLiteral("status"), c.isPadrao ? QStringLiteral("🔒 Padrão")
                                     : c.ativo  ? QStringLiteral("ATIVO")
                                                : QStringLiteral("INATIVO")}};
}

// Dereferences the provider without a check, so it may be called only while deps_.clientes is set.
void ClientesScreen::mostrarCarga(AppDataTable* t, int linhas) const {
  // The full loading state is for an empty table; with rows already shown, a reload leaves them
  // visible.
  t->setLoading(deps_.clientes->isLoading() && linhas == 0);
  t->setLoadingMore(deps_.clientes->isLoadingMore());
  t->setHasReachedEnd(deps_.clientes->carregouTudo());
  const int total = deps_.clientes->totalClientes();
  // Falls back to the number of rows when the provider has no positive total: a total of 0 with 12
  // rows shows 12.
  t->setTotalCount(total < 1 ? linhas : total);
}

// Counts over the customers the provider has loaded, not over the filtered rows. Without a
// provider it returns a default Totais.
ClientesScreen::Totais ClientesScreen::totais() const {
  Totais t;
  if (!deps_.clientes) return t;
  const auto& todos = deps_.clientes->clientesCarregados();
  t.total = static_cast<int>(todos.size());
  for (const ClienteModel& c : todos) t.ativos += c.ativo ? 1 : 0;
  t.inativos = t.total - t.ativos;
  for (const ClienteCreditoResumo& r : deps_.clientes->resumosCredito()) {
    // Either condition is enough and a customer counts once: -500 centavos available with 0 titles
    // is pending, and so is 1 title with credit left.
    if (r.creditoDisponivelCentavos < 0 || r.qtdTitulos > 0) ++t.comPendencias;
    t.emAbertoCentavos += r.totalAbertoCentavos;
  }
  return t;
}

void ClientesScreen::resumir(QVBoxLayout* resumo) const {
  const Totais t = totais();
  resumo->addWidget(new SummaryHeader(
      {{QStringLiteral("Total de Clientes"), QString::number(t.total), QStringLiteral("cadastros no sistema"), {}, {}},
       {QStringLiteral("Clientes Ativos"),
        QString::number(t.ativos),
        QStringLiteral("habilitados para vendas"),
        QColor(0x16, 0xA3, 0x4A),
        {}},
       {QStringLiteral("Clientes Inativos"),
        QString::number(t.inativos),
        QStringLiteral("bloqueados para compras"),
        {},
        {}},
       {QStringLiteral("Com Pendências"),
        QString::number(t.comPendencias),
        t.comPendencias == 0 ? QStringLiteral("em dia") : QStringLiteral("requer atenção"),
        t.comPendencias > 0 ? std::optional<QColor>(QColor(0xDC, 0x26, 0x26)) : std::nullopt,
        {}},
       {QStringLiteral("Total em Aberto / Fiado"),
        CurrencyFormatter::formatCentavos(t.emAbertoCentavos),
        QStringLiteral("títulos pendentes"),
        {},
        {}}},
      QStringLiteral("TOTALIZADORES")));
}

bool ClientesScreen::verificar(const QString& acao, const QString& descricao) {
  return deps_.verificar(this, acao, descricao);
}

ClienteFormPage* ClientesScreen::novoFormulario(const std::optional<ClienteModel>& cliente,
                                                std::function<void()> voltar) {
  // Works on a copy, so the form gets the same holders and services while the screen's own
  // onVoltar stays untouched. The form is created without a parent, which leaves its ownership to
  // the caller.
  ClientesDependencias d = deps_;
  d.onVoltar = std::move(voltar);
  return new ClienteFormPage(cliente, d);
}

ClientesScreen::Exportacao ClientesScreen::exportacao() const {
  Exportacao e;
  e.colunas = {QStringLiteral("Nome / Razão Social"), QStringLiteral("CPF / CNPJ"),
               QStringLiteral("Telefone / Celular"),  QStringLiteral("Cidade/UF"),
               QStringLiteral("Limite de Crédito"),   QStringLiteral("Status")};
  int ativos = 0;
  // Goes through filtrados(), so the file and its two totals follow the current filter, unlike
  // totais().
  for (const ClienteModel& c : filtrados()) {
    ativos += c.ativo ? 1 : 0;
    // The document goes out as stored, without the mask linha() applies, and the status comes from
    // ativo alone, even for the default customer.
    e.linhas.append({c.nome, c.cpfCnpj.value_or(QString()), c.contato(),
                     c.cidadeNome.value_or(QString()) + QLatin1Char('/') + c.estadoSigla.value_or(QString()),
                     CurrencyFormatter::formatCentavos(c.limiteCreditoCentavos),
                     c.ativo ? QStringLiteral("Ativo") : QStringLiteral("Inativo")});
  }
  e.totais = {{QStringLiteral("Total de Clientes"), QString::number(e.linhas.size())},
              {QStringLiteral("Clientes Ativos"), QString::number(ativos)}};
  return e;
}

void ClientesScreen::exportar() {
  const Exportacao e = exportacao();
  ExportService::exportarListagem(
      this, {QStringLiteral("clientes"), QStringLiteral("Listagem de Clientes"), e.colunas, e.linhas, e.totais});
}

AppDialog* ClientesScreen::abrirConsultaCredito() {
  if (deps_.clientes) deps_.clientes->carregarResumosCredito();
  // This copy is what the dialog works on: later changes in the provider don't reach the open
  // dialog. Without a provider the list is empty and the totals are zero.
  const QList<ClienteCreditoResumo> resumos =
      deps_.clientes ? deps_.clientes->resumosCredito() : QList<ClienteCreditoResumo>{};
  qint64 limite = 0;
  qint64 aberto = 0;
  for (const ClienteCreditoResumo& r : resumos) {
    limite += r.limiteCreditoCentavos;
    aberto += r.totalAbertoCentavos;
  }
  auto* conteudo = new QWidget;
  auto* v = new QVBoxLayout(conteudo);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(12);
  auto cartao = [](const QString& titulo, const QString& valor, const QString& cor) {
    auto* f = new QFrame;
    f->setObjectName(QStringLiteral("cartaoCredito"));
    // The id selector keeps the border on the card itself; a QFrame selector would also match the
    // labels inside, since QLabel derives from QFrame.
    f->setStyleSheet(
        QStringLiteral("#cartaoCredito{background:#F8FAFC; border:1px solid #E2E8F0; border-radius:10px;}"));
    auto* l = new QVBoxLayout(f);
    auto* t = new QLabel(titulo);
    t->setStyleSheet(QStringLiteral("color:#64748B; font-size:12px;"));
    auto* n = new QLabel(valor);
    n->setStyleSheet(QStringLiteral("color:%1; font-size:18px; font-weight:700;").arg(cor));
    l->addWidget(t);
    l->addWidget(n);
    return f;
  };
  auto* linhaTotais = new QHBoxLayout;
  linhaTotais->addWidget(cartao(QStringLiteral("Total Limite Concedido"), CurrencyFormatter::formatCentavos(limite),
                                QStringLiteral("#0F172A")));
  linhaTotais->addWidget(cartao(QStringLiteral("Total em Aberto / Fiado"), CurrencyFormatter::formatCentavos(aberto),
                                QStringLiteral("#DC2626")));
  // Derived from the two sums: 100000 granted and 25000 open leave 75000 centavos.
  linhaTotais->addWidget(cartao(QStringLiteral("Total Crédito Disponível"),
                                CurrencyFormatter::formatCentavos(limite - aberto), QStringLiteral("#16A34A")));
  v->addLayout(linhaTotais);
  auto* listaWidget = new QWidget;
  auto* lista = new QVBoxLayout(listaWidget);
  lista->setContentsMargins(0, 0, 0, 0);
  lista->setSpacing(0);
  // Rebuilds all rows for a filter text. It captures the layout pointer and its own copy of the
  // summaries, because the search field keeps calling it after this method has returned.
  auto preencher = [lista, resumos](const QString& filtro) {
    // takeAt() hands over the layout item but not its widget, so both are disposed of separately.
    // deleteLater() waits for the event loop, hence hide() to make old rows vanish at once. The
    // trailing stretch has no widget and only its item is deleted.
    while (QLayoutItem* item = lista->takeAt(0)) {
      if (QWidget* w = item->widget()) {
        w->hide();
        w->deleteLater();
      }
      delete item;
    }
    const QString f = filtro.trimmed().toLower();
    int n = 0;
    for (const ClienteCreditoResumo& r : resumos) {
      // An empty filter keeps every row. Names are compared without regard to case; document and
      // phone must contain the typed text exactly as stored.
      if (!f.isEmpty() && !r.nome.toLower().contains(f) && !r.cpfCnpj.value_or(QString()).contains(f) &&
          !r.celular.value_or(QString()).contains(f))
        continue;
      auto* linha = new QFrame;
      linha->setObjectName(QStringLiteral("linhaCredito"));
      linha->setStyleSheet(QStringLiteral("#linhaCredito{border-bottom:1px solid #F1F5F9;}"));
      auto* h = new QHBoxLayout(linha);
      auto* textos = new QVBoxLayout;
      auto* nome = new QLabel(r.nome);
      nome->setStyleSheet(QStringLiteral("font-weight:700; color:#0F172A;"));
      // The first arg() call fills %1 and %2 together, leaving %3 as the lowest marker for the
      // count.
      auto* det = new QLabel(QStringLiteral("Limite: %1  |  Utilizado: %2 (%3 títulos)")
                                 .arg(CurrencyFormatter::formatCentavos(r.limiteCreditoCentavos),
                                      CurrencyFormatter::formatCentavos(r.totalAbertoCentavos))
                                 .arg(r.qtdTitulos));
      det->setStyleSheet(QStringLiteral("color:#64748B; font-size:12px;"));
      textos->addWidget(nome);
      textos->addWidget(det);
      h->addLayout(textos, 1);
      auto* disp =
          new QLabel(QStringLiteral("Disponível: ") + CurrencyFormatter::formatCentavos(r.creditoDisponivelCentavos));
      disp->setStyleSheet(
          QStringLiteral("font-weight:700; color:%1;")
              .arg(r.creditoDisponivelCentavos < 0 ? QStringLiteral("#DC2626") : QStringLiteral("#16A34A")));
      h->addWidget(disp);
      lista->addWidget(linha);
      ++n;
    }
    if (n == 0) {
      auto* vazio = new QLabel(QStringLiteral("Nenhum cliente com limite encontrado."));
      vazio->setAlignment(Qt::AlignCenter);
      vazio->setStyleSheet(QStringLiteral("color:#64748B;"));
      lista->addWidget(vazio);
    }
    // Takes up the spare height so that a few rows stay at the top instead of spreading out.
    lista->addStretch(1);
  };
  AppSearchField::Options so;
  so.hint = QStringLiteral("Filtrar cliente por nome ou CPF/CNPJ...");
  so.f1Prefix = false;
  // Filtering only walks the copied list, so there is no query to hold back while typing.
  so.debounceMs = 0;
  so.onChanged = preencher;
  auto* filtro = new AppSearchField(so);
  filtro->setObjectName(QStringLiteral("filtroCredito"));
  v->addWidget(filtro);
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setFixedHeight(300);
  // The scroll area takes ownership of listaWidget, and with it the layout that preencher fills.
  scroll->setWidget(listaWidget);
  v->addWidget(scroll);
  // The first fill is done by hand, so the dialog opens with the complete list before anything is
  // typed.
  preencher({});
  AppDialog::Options o;
  o.maxWidth = 820;
  o.subtitle = QStringLiteral("Acompanhamento de limites concedidos, saldo utilizado e disponível em tempo real");
  auto* d = new AppDialog(window(), QStringLiteral("Consulta Global de Crédito & Fiado"), conteudo, o);
  d->setObjectName(QStringLiteral("consultaCreditoGlobal"));
  // The dialog deletes itself when closed, so the returned pointer is valid only until then.
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->openOver();
  return d;
}
